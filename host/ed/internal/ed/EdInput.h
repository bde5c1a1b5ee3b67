// The engine behind the acedGetXxx functions: one request at a time, with
// the flags and keywords of the preceding acedInitGet.
#pragma once

#include <cstdint>

#include <string>

#include "ed/Keywords.h"
#include "ge/AcGePoint3d.h"

namespace ed {

enum class Want { Point, Corner, Dist, Angle, Orient, Real, Int, String, Kword, EntSel };

struct InputOutcome {
    int rc = 0;
    AcGePoint3d point; // UCS (Point, Corner, EntSel pick point)
    double real = 0;
    long ival = 0;
    std::wstring text; // string, keyword or arbitrary text
    // EntSel given an entity by name, as (entsel) returns it: (ename point).
    bool named = false;
    std::int64_t name[2] = {0, 0};
};

struct InitGet {
    int flags = 0;
    Keywords keywords;
};

// Takes (and clears) the pending acedInitGet settings.
InitGet takeInitGet();
void setInitGet(int flags, const std::wstring& keywords);

// Reads answers until one fits the request (or Enter / Esc / a keyword);
// answers that do not fit are reported and asked again.
InputOutcome requestInput(Want want, const std::wstring& prompt, const AcGePoint3d* baseUcs, bool blanks,
                          const InitGet& ig);

// The last point entered (UCS), the base of "@" entries.
AcGePoint3d lastPointUcs();
void setLastPointUcs(const AcGePoint3d& p);
// Passes a point given in the UCS through the current document's point
// filter (typed points and a jig's samples alike); the point to use. An
// object snap gives the cursor's own point (raw) and its tooltip.
AcGePoint3d filterPoint(const AcGePoint3d& ucsPoint, const std::wstring& snapTooltip = std::wstring(),
                        const AcGePoint3d* rawUcsPoint = nullptr);
// Hands a cursor position (UCS text of a motion sample) to the current
// document's point monitors.
void monitorCursor(const std::wstring& ucsText);

} // namespace ed
