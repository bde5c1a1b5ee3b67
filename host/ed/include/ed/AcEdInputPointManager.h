// Input point filters and input context reactors of a document: a filter
// may change every point the user gives; context reactors hear when a
// point request starts and ends.
#pragma once

#include <string>
#include <vector>

#include "db/AcadErrorStatus.h"
#include "db/Adesk.h"
#include "ge/AcGePoint3d.h"

class AcDbObjectId;
class AcGiViewportDraw;

// What the host hands a point filter for one point.
struct AcEdInputPoint {
    bool pointComputed = true;
    AcGePoint3d computedPoint;                // WCS, after snapping
    AcGePoint3d rawPoint;                     // WCS, as given
    AcGePoint3d lastPoint;                    // WCS
    std::vector<std::int64_t> pickedEntities; // object id values under the cursor
    std::wstring tooltip;
    // Draw context: the viewport's lower-left and upper-right corners (DCS).
    AcGePoint3d viewLowerLeft, viewUpperRight;
    AcGiViewportDraw* viewportDraw = nullptr;

    // The draw context of the point: its viewport and geometry for drawing
    // next to the cursor.
    AcGiViewportDraw* drawContext() const { return viewportDraw; }
};

struct AcEdInputPointFilterResult {
    AcGePoint3d newPoint;
    bool changedPoint = false;
    std::wstring newTooltip;
    bool displayOsnapGlyph = false;
};

class AcEdInputPointFilter {
public:
    virtual ~AcEdInputPointFilter() = default;
    virtual Acad::ErrorStatus processInputPoint(const AcEdInputPoint& input,
                                                AcEdInputPointFilterResult& result) = 0;
};

class AcEdInputContextReactor {
public:
    virtual ~AcEdInputContextReactor() = default;
    virtual void beginGetPoint(const AcGePoint3d* pointIn, const ACHAR* promptString, int initGetFlags,
                               const ACHAR* keywords) {
        (void)pointIn, (void)promptString, (void)initGetFlags, (void)keywords;
    }
    virtual void endGetPoint(int returnStatus, const AcGePoint3d& pointOut, const ACHAR* keyword) {
        (void)returnStatus, (void)pointOut, (void)keyword;
    }
    virtual void beginGetAngle(const AcGePoint3d* pointIn, const ACHAR* promptString, int initGetFlags,
                               const ACHAR* keywords) {
        (void)pointIn, (void)promptString, (void)initGetFlags, (void)keywords;
    }
    virtual void endGetAngle(int returnStatus, double angle, const ACHAR* keyword) {
        (void)returnStatus, (void)angle, (void)keyword;
    }
    virtual void beginEntsel(const ACHAR* promptString, int initGetFlags, const ACHAR* keywords) {
        (void)promptString, (void)initGetFlags, (void)keywords;
    }
    virtual void endEntsel(int returnStatus) { (void)returnStatus; }
};

class AcEdInputPointManager {
public:
    // One filter at a time: a second registration is refused
    // (eIllegalReplacement) until the first is reverted.
    Acad::ErrorStatus registerPointFilter(AcEdInputPointFilter* filter);
    Acad::ErrorStatus revertPointFilter();
    AcEdInputPointFilter* currentPointFilter() const { return m_filter; }
    Acad::ErrorStatus addInputContextReactor(AcEdInputContextReactor* r);
    Acad::ErrorStatus removeInputContextReactor(AcEdInputContextReactor* r);
    const std::vector<AcEdInputContextReactor*>& contextReactors() const { return m_reactors; }

private:
    AcEdInputPointFilter* m_filter = nullptr;
    std::vector<AcEdInputContextReactor*> m_reactors;
};
