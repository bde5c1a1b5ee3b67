/*
 * Keeps commands in named groups and finds them by global or local name, comparing names through
 * ed::upper. The stack owns its command objects: addCommand allocates them, while removeCmd,
 * removeGroup and the destructor delete them. Pointers handed out by addCommand, the lookups or
 * commands are therefore good only until the command is removed.
 */
#include "ed/AcEdCommandStack.h"

#include <algorithm>

#include "ed/AcRxApp.h"
#include "ed/EdText.h"

namespace {

bool validName(const ACHAR* s) {
    // Null and empty names fail, as does a name with a space, tab or newline inside: "MY CMD" is
    // refused, "MYCMD" passes.
    if (!s || !*s) return false;
    for (const ACHAR* p = s; *p; ++p)
        if (*p == L' ' || *p == L'\t' || *p == L'\n') return false;
    return true;
}

bool same(const std::wstring& a, const ACHAR* b) {
    // A null name compares as an empty string, so it matches no registered group or command, whose
    // names cannot be empty.
    return ed::upper(a) == ed::upper(b ? b : L"");
}

} // namespace

AcEdCommandStack* acedRegCmdsPtr() {
    static AcEdCommandStack stack;
    return &stack;
}

AcEdCommandStack::~AcEdCommandStack() {
    for (Group& g : m_groups)
        for (AcEdCommand* c : g.cmds)
            delete c;
}

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* group, const ACHAR* globalName,
                                               const ACHAR* localName, int flags, AcRxFunctionPtr fn,
                                               void* uiContext, int fcode, void* resourceHandle,
                                               AcEdCommand** cmdOut) {
    if (!validName(group) || !validName(globalName) || !fn) return (Acad::eInvalidInput);
    // Without a local name the command answers to its global name in both kinds of lookup.
    if (!localName || !*localName) localName = globalName;
    if (!validName(localName)) return (Acad::eInvalidInput);
    auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const Group& g) { return same(g.name, group); });
    if (it == m_groups.end()) {
        m_groups.push_back(Group{group, {}});
        // push_back may move the groups, so the iterator is taken afresh.
        it = m_groups.end() - 1;
    }
    // A clash of either name is enough to refuse, but only within this group; another group may
    // hold the same names.
    for (AcEdCommand* c : it->cmds)
        if (same(c->m_global, globalName) || same(c->m_local, localName)) return (Acad::eDuplicateKey);
    auto* cmd = new AcEdCommand;
    cmd->m_group = it->name;
    cmd->m_global = globalName;
    cmd->m_local = localName;
    cmd->m_flags = flags;
    cmd->m_fn = fn;
    cmd->m_fcode = fcode;
    cmd->m_resource = resourceHandle;
    cmd->m_ui = uiContext;
    // Records the application id current at the time of registration.
    cmd->m_app = acrxCurrentAppId();
    it->cmds.push_back(cmd);
    if (cmdOut) *cmdOut = cmd;
    return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* group, const ACHAR* globalName) {
    for (Group& g : m_groups) {
        if (!same(g.name, group)) continue;
        for (auto c = g.cmds.begin(); c != g.cmds.end(); ++c) {
            if (same((*c)->m_global, globalName)) {
                delete *c;
                // Erasing invalidates the loop's iterator, which is harmless because the method
                // returns at once. A group emptied this way stays and is still listed by
                // groupNames.
                g.cmds.erase(c);
                return Acad::eOk;
            }
        }
    }
    return (Acad::eKeyNotFound);
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* group) {
    auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const Group& g) { return same(g.name, group); });
    if (it == m_groups.end()) return (Acad::eKeyNotFound);
    for (AcEdCommand* c : it->cmds)
        delete c;
    m_groups.erase(it);
    return Acad::eOk;
}

AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* name, bool globalFlag) const {
    // Groups are searched newest first, so with LINE in group A and then in a later group B, B's
    // command is found; once B is removed, A's is found again.
    for (auto g = m_groups.rbegin(); g != m_groups.rend(); ++g)
        for (AcEdCommand* c : g->cmds)
            if (same(globalFlag ? c->m_global : c->m_local, name)) return c;
    return nullptr;
}

AcEdCommand* AcEdCommandStack::lookupGlobalCmd(const ACHAR* name) const {
    return lookupCmd(name, true);
}
AcEdCommand* AcEdCommandStack::lookupLocalCmd(const ACHAR* name) const {
    return lookupCmd(name, false);
}

std::vector<AcEdCommand*> AcEdCommandStack::commands(const ACHAR* group) const {
    std::vector<AcEdCommand*> out;
    // A null or empty group name selects the commands of every group, in order of group creation.
    for (const Group& g : m_groups)
        if (!group || !*group || same(g.name, group)) out.insert(out.end(), g.cmds.begin(), g.cmds.end());
    return out;
}

std::vector<std::wstring> AcEdCommandStack::groupNames() const {
    std::vector<std::wstring> out;
    for (const Group& g : m_groups)
        out.push_back(g.name);
    return out;
}
