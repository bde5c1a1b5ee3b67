// The command stack ("ACAD_REGISTERED_COMMANDS"): commands that modules
// register under a group with a global and a local name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/AcadErrorStatus.h"
typedef void (*AcRxFunctionPtr)();

#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
#define ACRX_CMD_NOTILEMODE 0x00000020
#define ACRX_CMD_NOPAPERSPACE 0x00000040
#define ACRX_CMD_NOOEM 0x00000100
#define ACRX_CMD_UNDEFINED 0x00000200
#define ACRX_CMD_INPROGRESS 0x00000400
#define ACRX_CMD_DEFUN 0x00000800
#define ACRX_CMD_NOINTERNALLOCK 0x00004000
#define ACRX_CMD_DOCREADLOCK 0x00080000
#define ACRX_CMD_DOCEXCLUSIVELOCK 0x00100000
#define ACRX_CMD_SESSION 0x00200000
#define ACRX_CMD_INTERRUPTIBLE 0x00400000

class AcEdCommand {
public:
    const ACHAR* globalName() const { return m_global.c_str(); }
    const ACHAR* localName() const { return m_local.c_str(); }
    const ACHAR* groupName() const { return m_group.c_str(); }
    int commandFlags() const { return m_flags; }
    AcRxFunctionPtr functionAddr() const { return m_fn; }
    int functionCode() const { return m_fcode; }
    void* resourceHandle() const { return m_resource; }
    void* uiContext() const { return m_ui; }
    // The application that registered the command.
    void* appId() const { return m_app; }

private:
    friend class AcEdCommandStack;
    std::wstring m_group, m_global, m_local;
    int m_flags = 0;
    AcRxFunctionPtr m_fn = nullptr;
    int m_fcode = -1;
    void* m_resource = nullptr;
    void* m_ui = nullptr;
    void* m_app = nullptr;
};

class AcEdCommandStack {
public:
    ~AcEdCommandStack();
    // Adds a command; a global or local name already used in the group is a
    // duplicate (eDuplicateKey), names may not be empty or hold blanks.
    Acad::ErrorStatus addCommand(const ACHAR* group, const ACHAR* globalName, const ACHAR* localName,
                                 int flags, AcRxFunctionPtr fn, void* uiContext = nullptr, int fcode = -1,
                                 void* resourceHandle = nullptr, AcEdCommand** cmdOut = nullptr);
    Acad::ErrorStatus removeCmd(const ACHAR* group, const ACHAR* globalName);
    Acad::ErrorStatus removeGroup(const ACHAR* group);

    // Look-ups (names compared without regard to case). The most recently
    // added group wins when several define a name.
    AcEdCommand* lookupGlobalCmd(const ACHAR* name) const;
    AcEdCommand* lookupLocalCmd(const ACHAR* name) const;
    AcEdCommand* lookupCmd(const ACHAR* name, bool globalFlag) const;
    // Every command of a group (empty group name: all).
    std::vector<AcEdCommand*> commands(const ACHAR* group = L"") const;
    std::vector<std::wstring> groupNames() const;

private:
    struct Group {
        std::wstring name;
        std::vector<AcEdCommand*> cmds;
    };
    std::vector<Group> m_groups; // in order of first registration
};

AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds acedRegCmdsPtr()
