// What the PDM link's host plug-in keeps for the whole module: its instance,
// the application profile read at load, its records, its editor reactor and
// the count of live COM objects and locks.
#pragma once

#include "common/CVApplicationManager.h"
#include "win/WinTypes.h"

class CRVNCmpEditorReactor;

// The PDM's DDE service and topic.
inline constexpr const wchar_t* kPdmDdeService = L"AIM.COMPASS5.DDE";
inline constexpr const wchar_t* kPdmDdeTopic = L"System";
// Caption of the link's messages.
inline constexpr const wchar_t* kLinkCaption = L"Corvane 2007 Integration in COMPASS 2000";

HINSTANCE CmpInstance();
// The application profile as it stood when the module was loaded.
CVApplicationManager& CmpAppManager();
// The module's records and editor reactor, made on first use and destroyed
// when the module is unloaded (a pending attachment gets FILEDIA back).
CRVNCmpEditorReactor* CmpEditorReactor();
void CmpDestroyModuleObjects();
// Drops what the module keeps for the process, as its unload does (tests
// keep the module mapped from one case to the next).
void CmpResetForTests();

// Live objects and server locks, which DllCanUnloadNow answers from.
void CmpObjectMade();
void CmpObjectGone();
void CmpLock(bool lock);
