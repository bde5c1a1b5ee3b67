// Small helpers that many actions, getters and services of the engine share.
#pragma once

#include "db/AcDb.h"

class AcDbEntity;
class AcRxClass;
class CorvaneEntityProtocols;
struct resbuf;

// True when `appName` equals (case and all) one of the loaded applications.
bool IsArxAppLoaded(const wchar_t* appName);
// Sets FILEDIA to 0; nested calls keep the value saved by the outermost.
void SuppressFileDia();
// Ends one SuppressFileDia; the outermost writes the saved value back.
void RestoreFileDia();
// Asks with catalogue text `number` for yes (text 32) or no (text 33);
// Enter takes the default (1 yes). 1 for yes, 0 for no or cancel.
int AskYesNo(int number, int defaultAnswer);
// Writes OSMODE back from a saved value with running snaps switched on.
void RestoreOsmode(const resbuf* saved);

// The protocol class when cvacaddb24 has registered it with the interface
// this engine was built for; null otherwise (treated as not loaded).
AcRxClass* EngineProtocolClass();
// The protocol object of an open entity, or null.
CorvaneEntityProtocols* EngineProtocolsOf(const AcDbEntity* entity);
// Whether the library's protocol interface version matches this engine's;
// a mismatch is reported once on the command line.
bool AcceptProtocolVersion(int libraryVersion);

// Process-wide state back to the module's start (tests).
void ResetEngineUtilitiesForTests();
