#include "ed/AcEdCommandStack.h"

#include <algorithm>

#include "ed/AcRxApp.h"
#include "ed/EdText.h"

namespace {

bool validName(const ACHAR* s) {
  if (!s || !*s) return false;
  for (const ACHAR* p = s; *p; ++p)
    if (*p == L' ' || *p == L'\t' || *p == L'\n') return false;
  return true;
}

bool same(const std::wstring& a, const ACHAR* b) { return ed::upper(a) == ed::upper(b ? b : L""); }

}  // namespace

AcEdCommandStack* acedRegCmdsPtr() {
  static AcEdCommandStack stack;
  return &stack;
}

AcEdCommandStack::~AcEdCommandStack() {
  for (Group& g : groups_)
    for (AcEdCommand* c : g.cmds) delete c;
}

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* group, const ACHAR* globalName, const ACHAR* localName, int flags,
                                 AcRxFunctionPtr fn, void* uiContext, int fcode, void* resourceHandle,
                                 AcEdCommand** cmdOut) {
  if (!validName(group) || !validName(globalName) || !fn) return (Acad::eInvalidInput);
  if (!localName || !*localName) localName = globalName;
  if (!validName(localName)) return (Acad::eInvalidInput);
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return same(g.name, group); });
  if (it == groups_.end()) {
    groups_.push_back(Group{group, {}});
    it = groups_.end() - 1;
  }
  for (AcEdCommand* c : it->cmds)
    if (same(c->global_, globalName) || same(c->local_, localName))
      return (Acad::eDuplicateKey);
  auto* cmd = new AcEdCommand;
  cmd->group_ = it->name;
  cmd->global_ = globalName;
  cmd->local_ = localName;
  cmd->flags_ = flags;
  cmd->fn_ = fn;
  cmd->fcode_ = fcode;
  cmd->resource_ = resourceHandle;
  cmd->ui_ = uiContext;
  cmd->app_ = acrxCurrentAppId();
  it->cmds.push_back(cmd);
  if (cmdOut) *cmdOut = cmd;
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* group, const ACHAR* globalName) {
  for (Group& g : groups_) {
    if (!same(g.name, group)) continue;
    for (auto c = g.cmds.begin(); c != g.cmds.end(); ++c) {
      if (same((*c)->global_, globalName)) {
        delete *c;
        g.cmds.erase(c);
        return Acad::eOk;
      }
    }
  }
  return (Acad::eKeyNotFound);
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* group) {
  auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return same(g.name, group); });
  if (it == groups_.end()) return (Acad::eKeyNotFound);
  for (AcEdCommand* c : it->cmds) delete c;
  groups_.erase(it);
  return Acad::eOk;
}

AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* name, bool globalFlag) const {
  for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
    for (AcEdCommand* c : g->cmds)
      if (same(globalFlag ? c->global_ : c->local_, name)) return c;
  return nullptr;
}

AcEdCommand* AcEdCommandStack::lookupGlobalCmd(const ACHAR* name) const { return lookupCmd(name, true); }
AcEdCommand* AcEdCommandStack::lookupLocalCmd(const ACHAR* name) const { return lookupCmd(name, false); }

std::vector<AcEdCommand*> AcEdCommandStack::commands(const ACHAR* group) const {
  std::vector<AcEdCommand*> out;
  for (const Group& g : groups_)
    if (!group || !*group || same(g.name, group)) out.insert(out.end(), g.cmds.begin(), g.cmds.end());
  return out;
}

std::vector<std::wstring> AcEdCommandStack::groupNames() const {
  std::vector<std::wstring> out;
  for (const Group& g : groups_) out.push_back(g.name);
  return out;
}
