// Small helpers that many actions, getters and services of the engine share.
#pragma once

#include <string>

#include "cvacaddb/AcadDb.h"
#include "db/AcDb.h"
#include "db/AcDbEntity.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"

class AcRxClass;
class CorvaneEntityProtocols;
struct resbuf;

// True when `appName` equals (case and all) one of the loaded applications.
bool IsArxAppLoaded(const wchar_t* appName);
// Sets FILEDIA to 0; nested calls keep the value saved by the outermost.
void SuppressFileDia();
// Ends one SuppressFileDia; the outermost writes the saved value back.
void RestoreFileDia();
// Whether the user cancelled a prompt of the request that runs: the
// dispatcher clears it before a service and resumes no chart after a
// cancelled one. NotePrompt passes an input function's result through and
// notes a cancel; the services' prompts go through it.
bool& PromptCancelled();
int NotePrompt(int rc);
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

// The range of coordinates, lengths and factors the engine makes geometry
// from, as the host takes them at its prompts: a magnitude of at most
// 1e150, so that lengths, areas and extents stay finite numbers.
constexpr double kMaxDrawingValue = 1e150;
// The drawing scale and the scales of entities: from 1:1000000 to 1000000:1;
// beyond, typed lengths become too small or too large to draw.
constexpr double kMinDrawingScale = 1e-6;
constexpr double kMaxDrawingScale = 1e6;
// Asks a scale with `prompt` until it lies in that range: the host refuses
// zero and negatives ("Value must be positive and nonzero."), a scale beyond
// the range is refused with the host's words for a value out of range. The
// host's result (RTNORM with `value` set, RTNONE, RTCAN ...).
int AskScale(const wchar_t* prompt, int initFlags, double* value);
// Asks an integer with `prompt` until it lies within [low, high]; a number
// outside is refused with the host's words and asked again. The host's result.
int AskIntInRange(const wchar_t* prompt, int low, int high, int* value);
bool IsValueInRange(double value);
bool IsPointInRange(const AcGePoint3d& point);
// The host's answer to a value out of range, on the command line.
void ReportValueOutOfRange();
// A number as prompts show it: "%f" for the usual magnitudes, the short
// exponent form ("1e+150") for huge and tiny ones, never hundreds of digits.
std::wstring ShortNumber(double value);

// The protocol class when cvacaddb24 has registered it with the interface
// this engine was built for; null otherwise (treated as not loaded).
AcRxClass* EngineProtocolClass();
// The protocol object of an open entity, or null.
CorvaneEntityProtocols* EngineProtocolsOf(const AcDbEntity* entity);
// Whether the library's protocol interface version matches this engine's;
// a mismatch is reported once on the command line.
bool AcceptProtocolVersion(int libraryVersion);

// Opens for write, as `T`, an entity the running request has drawn and not
// yet finished, also on a locked current layer (OpenEntityPastLock). Never
// for entities the user picked.
template <class T> Acad::ErrorStatus OpenDrawnForWrite(T*& object, AcDbObjectId id, bool openErased = false) {
    object = nullptr;
    AcDbEntity* entity = nullptr;
    const Acad::ErrorStatus es = OpenEntityPastLock(entity, id, openErased);
    if (es != Acad::eOk) return es;
    object = T::cast(entity);
    if (object) return Acad::eOk;
    entity->close();
    return Acad::eNotThatKindOfClass;
}

// Process-wide state back to the module's start (tests).
void ResetEngineUtilitiesForTests();
