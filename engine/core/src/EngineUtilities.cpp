/*
 * Wraps host system variables, user prompts and the entity protocol lookup. The readers accept a
 * variable only when the host returns it with the expected type. The prompts pass their return
 * codes through `NotePrompt`, which latches a cancel in one shared flag, and the ranged ones ask
 * again until the value fits. File dialog suppression nests on a depth counter, so each suppress
 * needs its restore. The protocol class is cached once its version matches.
 */
#include "engine/core/EngineUtilities.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "engine/core/EngineCatalog.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxClass.h"
#include "ed/aced.h"

namespace {

// FILEDIA as the outermost SuppressFileDia found it, and the nesting depth.
short gSavedFileDia = 1;
int gFileDiaDepth = 0;

// The protocol class, once its interface version was checked.
AcRxClass* gProtocolClass = nullptr;
bool gVersionReported = false;

} // namespace

double RealVar(const wchar_t* name, double fallback) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTREAL) return fallback;
    return rb.resval.rreal;
}

int ShortVar(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTSHORT) return fallback;
    return rb.resval.rint;
}

std::wstring TextVar(const wchar_t* name) {
    // The host fills a text value into a list node of its own making.
    resbuf* rb = acutNewRb(RTSTR);
    std::wstring text;
    if (acedGetVar(name, rb) == RTNORM && rb->restype == RTSTR && rb->resval.rstring)
        text = rb->resval.rstring;
    // Releasing the node also frees the string in it, so the text is copied out first.
    acutRelRb(rb);
    return text;
}

void SetRealVar(const wchar_t* name, double value) {
    resbuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = value;
    acedSetVar(name, &rb);
}

void SetShortVar(const wchar_t* name, short value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = value;
    acedSetVar(name, &rb);
}

void SetTextVar(const wchar_t* name, const wchar_t* value) {
    resbuf rb{};
    rb.restype = RTSTR;
    rb.resval.rstring = const_cast<wchar_t*>(value);
    acedSetVar(name, &rb);
}

bool IsArxAppLoaded(const wchar_t* appName) {
    if (!appName) return false;
    resbuf* apps = acedArxLoaded();
    bool found = false;
    for (const resbuf* rb = apps; rb && !found; rb = rb->rbnext) {
        if (rb->restype == RTSTR && rb->resval.rstring && std::wstring(rb->resval.rstring) == appName)
            found = true;
    }
    acutRelRb(apps);
    return found;
}

void SuppressFileDia() {
    // Only the outermost call reads FILEDIA; a nested one would save the 0 already set here. With
    // FILEDIA at 1, two suppressions and two restores take the depth through 1, 2, 1, 0, and the 1
    // is written back at the end.
    if (gFileDiaDepth++ == 0) {
        resbuf rb{};
        gSavedFileDia = acedGetVar(L"_filedia", &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : 1;
    }
    SetShortVar(L"_filedia", 0);
}

void RestoreFileDia() {
    if (gFileDiaDepth == 0) return;
    if (--gFileDiaDepth == 0) SetShortVar(L"_filedia", gSavedFileDia);
}

// Returned by reference so that a caller can clear it; `NotePrompt` only sets it.
bool& PromptCancelled() {
    static bool cancelled = false;
    return cancelled;
}

int NotePrompt(int rc) {
    if (rc == RTCAN) PromptCancelled() = true;
    return rc;
}

int AskYesNo(int number, int defaultAnswer) {
    const std::wstring yes = DrafterText(32);
    const std::wstring no = DrafterText(33);
    acutPrintf(L"\n");
    const std::wstring keywords = yes + L" " + no;
    // Flag 0 leaves empty input allowed: Enter comes back as RTNONE and selects the default.
    acedInitGet(0, keywords.c_str());
    // Room for the longer keyword, however long the catalogue makes them.
    std::wstring answer(std::max<std::size_t>(keywords.size(), 20) + 1, L'\0');
    const int rc = NotePrompt(acedGetKword(DrafterText(number).c_str(), answer.data(), answer.size()));
    if (rc == RTNONE) return defaultAnswer == 1 ? 1 : 0;
    if (rc != RTNORM) return 0;
    // The buffer is longer than the answer, and the comparison counts the padding nulls, so the
    // text is cut at its terminator first.
    answer.resize(answer.find(L'\0') == std::wstring::npos ? answer.size() : answer.find(L'\0'));
    return answer == yes ? 1 : 0;
}

void RestoreOsmode(const resbuf* saved) {
    if (!saved) return;
    // Keeps the low 14 bits: a saved 16417 is written back as 33.
    SetShortVar(L"OSMODE", static_cast<short>(saved->resval.rint & 0x3FFF));
}

bool AcceptProtocolVersion(int libraryVersion) {
    if (libraryVersion == kCorvaneEntityProtocolsVersion) return true;
    if (!gVersionReported) {
        acutPrintf(L"\nCorvaneEntityProtocols: interface version %d, expected %d; the library is not used.\n",
                   libraryVersion, kCorvaneEntityProtocolsVersion);
        gVersionReported = true;
    }
    return false;
}

AcRxClass* EngineProtocolClass() {
    if (gProtocolClass) return gProtocolClass;
    AcRxClass* cls = CorvaneEntityProtocols::desc();
    // A refusal is not cached, so later calls check again, while the mismatch message is printed
    // once.
    if (!cls || !AcceptProtocolVersion(CorvaneEntityProtocolsInterfaceVersion())) return nullptr;
    gProtocolClass = cls;
    return cls;
}

CorvaneEntityProtocols* EngineProtocolsOf(const AcDbEntity* entity) {
    AcRxClass* cls = EngineProtocolClass();
    if (!entity || !cls) return nullptr;
    AcRxObject* impl = entity->x(cls);
    // The static cast below checks nothing itself, so the object must prove to be of the protocol
    // class here.
    if (!impl || !impl->isA() || !impl->isA()->isDerivedFrom(cls)) return nullptr;
    return static_cast<CorvaneEntityProtocols*>(impl);
}

void ResetEngineUtilitiesForTests() {
    gSavedFileDia = 1;
    gFileDiaDepth = 0;
    gProtocolClass = nullptr;
    gVersionReported = false;
}

bool IsValueInRange(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxDrawingValue;
}

bool IsPointInRange(const AcGePoint3d& point) {
    return IsValueInRange(point.x) && IsValueInRange(point.y) && IsValueInRange(point.z);
}

int AskScale(const wchar_t* prompt, int initFlags, double* value) {
    while (true) {
        // The host applies these flags to the next input only, so they are set again on each
        // round. Zero and negative entries are refused by the host; the loop checks the scale
        // limits, both inclusive. On any code but RTNORM `value` stays as it was.
        acedInitGet(initFlags | RSG_NOZERO | RSG_NONEG, nullptr);
        double entered = 0.0;
        const int rc = NotePrompt(acedGetReal(prompt, &entered));
        if (rc != RTNORM) return rc;
        if (entered >= kMinDrawingScale && entered <= kMaxDrawingScale) {
            *value = entered;
            return rc;
        }
        ReportValueOutOfRange();
    }
}

int AskIntInRange(const wchar_t* prompt, int low, int high, int* value) {
    while (true) {
        acedInitGet(0, nullptr);
        int entered = 0;
        const int rc = NotePrompt(acedGetInt(prompt, &entered));
        if (rc != RTNORM) return rc;
        if (entered >= low && entered <= high) {
            *value = entered;
            return rc;
        }
        ReportValueOutOfRange();
    }
}

void ReportValueOutOfRange() {
    acutPrintf(L"Value out of range.");
}

std::wstring ShortNumber(double value) {
    wchar_t buf[64];
    const double magnitude = std::fabs(value);
    // Fixed notation would print 1e-7 as 0.000000 and could overrun the buffer for huge values, so
    // these use %g; 2.5 gives 2.500000. NaN fails both comparisons and also takes %g.
    const bool usual = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e15);
    std::swprintf(buf, 64, usual ? L"%f" : L"%g", value);
    return buf;
}
