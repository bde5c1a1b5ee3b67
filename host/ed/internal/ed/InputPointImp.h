// The host's own record of one input point and of a filter's answer, behind
// the views AcEdInputPoint and AcEdInputPointFilterResult that filters see.
// The editor fills them for every point it filters; tests build them to call
// a filter directly.
#pragma once

#include <string>

#include "db/AcDbObjectId.h"
#include "ed/AcEdInputPointManager.h"
#include "ge/AcGePoint3d.h"

class AcEdImpInputPoint {
public:
    AcApDocument* document = nullptr;
    bool pointComputed = true;
    int history = 0;
    AcGePoint3d lastPoint;      // WCS
    AcGePoint3d rawPoint;       // WCS
    AcGePoint3d grippedPoint;   // WCS
    AcGePoint3d cartesianPoint; // WCS
    AcGePoint3d osnappedPoint;  // WCS
    AcGePoint3d computedPoint;  // WCS
    AcDbObjectIdArray pickedEntities;
    std::wstring tooltip;
    AcGiViewportDraw* drawContext = nullptr;
};

class AcEdImpInputPointFilterResult {
public:
    AcGePoint3d newPoint;
    bool changedPoint = false;
    bool displayOsnapGlyph = false;
    std::wstring newTooltip;
    bool retry = false;
};
