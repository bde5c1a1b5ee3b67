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
  const ACHAR* globalName() const { return global_.c_str(); }
  const ACHAR* localName() const { return local_.c_str(); }
  const ACHAR* groupName() const { return group_.c_str(); }
  int commandFlags() const { return flags_; }
  AcRxFunctionPtr functionAddr() const { return fn_; }
  int functionCode() const { return fcode_; }
  void* resourceHandle() const { return resource_; }
  void* uiContext() const { return ui_; }
  // The application that registered the command.
  void* appId() const { return app_; }

 private:
  friend class AcEdCommandStack;
  std::wstring group_, global_, local_;
  int flags_ = 0;
  AcRxFunctionPtr fn_ = nullptr;
  int fcode_ = -1;
  void* resource_ = nullptr;
  void* ui_ = nullptr;
  void* app_ = nullptr;
};

class AcEdCommandStack {
 public:
  ~AcEdCommandStack();
  // Adds a command; a global or local name already used in the group is a
  // duplicate (eDuplicateKey), names may not be empty or hold blanks.
  Acad::ErrorStatus addCommand(const ACHAR* group, const ACHAR* globalName, const ACHAR* localName, int flags,
                 AcRxFunctionPtr fn, void* uiContext = nullptr, int fcode = -1, void* resourceHandle = nullptr,
                 AcEdCommand** cmdOut = nullptr);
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
  std::vector<Group> groups_;  // in order of first registration
};

AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds acedRegCmdsPtr()
