/*
 * Asks the host for a distance, a point or an entity, and lets the user type a keyword or a Lisp
 * expression instead. The three input functions hand a host call and a text evaluator to one loop,
 * which gives 1 for a value, 2 for the keyword, 0 for empty or failed input and -1 for any other
 * end. Caller outputs are written only on 1. Separately, a point filter registers itself with the
 * current document and leaves points as they are.
 */
#include "kmdhost/TypedInput.h"

#include <cwchar>
#include <string>

#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/LispRegistry.h"

namespace {

constexpr std::size_t kTypedChars = 555;

int MapStatus(int rc) {
    if (rc == RTNORM) return 1;
    if (rc == RTNONE || rc == RTERROR) return 0;
    return -1;
}

// The common loop: the host input is asked again until it gives a value, the
// keyword, or an end; typed text that is neither the keyword nor a usable
// expression asks again. `ask` calls the host, `evaluate` tries the text.
template <typename Ask, typename Evaluate> int InputLoop(const wchar_t* keyword, Ask ask, Evaluate evaluate) {
    while (true) {
        // The host drops these settings after one input call, so they are set again on each pass;
        // RSG_OTHER lets free text through.
        acedInitGet(RSG_OTHER, keyword);
        const int rc = ask();
        if (rc != RTKWORD && rc != RTSTR) return MapStatus(rc);
        wchar_t typed[kTypedChars] = {};
        if (acedGetInput(typed, kTypedChars) != RTNORM) return -1;
        // The keyword is tested first, so it wins over an expression of the same spelling.
        if (keyword && std::wcscmp(typed, keyword) == 0) return 2;
        if (evaluate(typed)) return 1;
    }
}

} // namespace

OwnPoints::OwnPoints() {
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    if (doc && doc->inputPointManager()->registerPointFilter(this) == Acad::eOk)
        m_manager = doc->inputPointManager();
}

OwnPoints::~OwnPoints() {
    // Reverts only while this filter is the current one; otherwise a filter registered later would
    // be removed instead.
    if (m_manager && m_manager->currentPointFilter() == this) m_manager->revertPointFilter();
}

Acad::ErrorStatus OwnPoints::processInputPoint(const AcEdInputPoint&, AcEdInputPointFilterResult&) {
    return Acad::eOk;
}

bool TypeInList(const wchar_t* type, const wchar_t* types) {
    if (!types || !*types) return true;
    if (!type || !*type) return false;
    const std::wstring list(types);
    const std::wstring t(type);
    std::size_t at = 0;
    // A hit counts only as a whole word. "LINE" in "POLYLINE LINE" is found at 4, rejected because
    // a Y precedes it, then accepted at 9.
    while ((at = list.find(t, at)) != std::wstring::npos) {
        const std::size_t end = at + t.size();
        const bool startOk = at == 0 || list[at - 1] == L' ';
        if (startOk && (end == list.size() || list[end] == L' ')) return true;
        ++at;
    }
    return false;
}

int GetDistanceOrKeyword(const wchar_t* prompt, const wchar_t* keyword, double* distance) {
    double value = 0;
    const int r = InputLoop(
        keyword, [&] { return acedGetDist(nullptr, prompt, &value); },
        [&](const wchar_t* text) { return EvalLispReal(text, &value) == 1; });
    if (r == 1 && distance) *distance = value;
    return r;
}

int GetPointOrExpression(const double* base, const wchar_t* prompt, const wchar_t* keyword, ads_point point) {
    ads_point value = {0, 0, 0};
    const int r = InputLoop(
        keyword, [&] { return acedGetPoint(base, prompt, value); },
        [&](const wchar_t* text) { return EvalLispPoint(text, value) == 1; });
    if (r == 1 && point) {
        point[0] = value[0];
        point[1] = value[1];
        point[2] = value[2];
    }
    return r;
}

int PickEntityOfType(const wchar_t* prompt, const wchar_t* types, const wchar_t* keyword, ads_name entity,
                     double* pickPoint) {
    ads_name picked = {0, 0};
    ads_point at = {0, 0, 0};
    const int r = InputLoop(
        keyword, [&] { return acedEntSel(prompt, picked, at); },
        [&](const wchar_t* text) { return EvalLispEntity(text, picked) == 1; });
    if (r != 1) return r;
    resbuf* data = CadSysEntGetUcs(picked);
    std::wstring type;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if ((rb->restype == 0 || rb->restype == RTDXF0) && rb->resval.rstring) {
            // The type is copied because releasing the chain also frees its strings.
            type = rb->resval.rstring;
            break;
        }
    acutRelRb(data);
    // A wrong type leaves the outputs untouched and returns the same -1 as a cancelled input.
    if (!TypeInList(type.c_str(), types)) {
        acutPrintf(L"\n<invalid>");
        return -1;
    }
    if (entity) {
        entity[0] = picked[0];
        entity[1] = picked[1];
    }
    if (pickPoint)
        for (int i = 0; i < 3; ++i)
            pickPoint[i] = at[i];
    return 1;
}
