// Small helpers that many actions, getters and services of the engine share.
#pragma once

#include <string>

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

// System variables: the value, or `fallback` when the variable cannot be
// read or has another type; writing ignores a refusal.
double RealVar(const wchar_t* name, double fallback);
int ShortVar(const wchar_t* name, int fallback);
std::wstring TextVar(const wchar_t* name);
void SetRealVar(const wchar_t* name, double value);
void SetShortVar(const wchar_t* name, short value);
void SetTextVar(const wchar_t* name, const wchar_t* value);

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
