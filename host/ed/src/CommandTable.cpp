// The host's command table and the one way a command name is resolved,
// for the command line, transparent commands and acedCommandS alike.
#include <map>

#include "ed/AcEdCommandStack.h"
#include "ed/AppLoading.h"
#include "ed/EdText.h"
#include "ed/HostCommand.h"

namespace ed {

namespace {

// A function-local static is built on first use, so a registration made while other statics are
// being initialized still finds a constructed map.
std::map<std::wstring, HostCommandDef>& table() {
    static std::map<std::wstring, HostCommandDef> t;
    return t;
}

} // namespace

// Names are stored in upper case, and a second registration under the same name replaces the
// first.
void registerHostCommand(HostCommandDef def) {
    def.name = upper(def.name);
    // The key is a separate copy because def, its name included, is moved into the map on the next
    // line.
    std::wstring key = def.name;
    table()[key] = std::move(def);
}

void registerHostCommand(const std::wstring& name, HostCommandFactory make) {
    registerHostCommand(HostCommandDef{.name = name, .make = std::move(make)});
}

// The lookup is exact, so the caller must pass the name in upper case. The pointer refers to the
// map's own entry and stays valid while other commands are added.
const HostCommandDef* findHostCommand(const std::wstring& upperName) {
    auto it = table().find(upperName);
    return it == table().end() ? nullptr : &it->second;
}

std::vector<std::wstring> hostCommandNames() {
    std::vector<std::wstring> out;
    for (const auto& [n, d] : table())
        out.push_back(n);
    return out;
}

std::wstring ResolvedCommand::globalName() const {
    if (registered) return registered->globalName();
    return host ? host->name : name;
}

bool ResolvedCommand::transparent() const {
    if (registered) return (registered->commandFlags() & ACRX_CMD_TRANSPARENT) != 0;
    return host && host->transparent;
}

// Prefix characters may come in any number and order: "_.line" sets both flags, leaves "line" as
// bare, skips the registered commands and looks up LINE in the host table.
ResolvedCommand resolveCommand(const std::wstring& typed) {
    bool global = false, hostOnly = false;
    size_t i = 0;
    while (i < typed.size() && (typed[i] == L'_' || typed[i] == L'.' || typed[i] == L'\'')) {
        if (typed[i] == L'_') global = true;
        if (typed[i] == L'.') hostOnly = true;
        ++i;
    }
    std::wstring bare = typed.substr(i);
    ResolvedCommand r;
    r.name = upper(bare);
    // Text made of prefixes alone resolves to nothing, with an empty name.
    if (bare.empty()) return r;
    if (!hostOnly) {
        if (!global) r.registered = acedRegCmds->lookupLocalCmd(bare.c_str());
        if (!r.registered) r.registered = acedRegCmds->lookupGlobalCmd(bare.c_str());
        if (r.registered) return r;
    }
    r.host = findHostCommand(r.name);
    if (r.host) return r;
    // An application registered to load on this command comes in now.
    if (!hostOnly && demandLoadForCommand(r.name)) r.registered = acedRegCmds->lookupGlobalCmd(bare.c_str());
    if (!r.registered) r.host = variableCommand(r.name);
    return r;
}

} // namespace ed
