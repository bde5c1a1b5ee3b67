// Input point filters and input context reactors of a document: a filter
// may change every point the user gives, draw next to the cursor and set
// the cursor's tooltip; context reactors hear when a point request starts
// and ends.
#pragma once

#include <string>
#include <vector>

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "db/Adesk.h"
#include "ge/AcGePoint3d.h"

class AcApDocument;
class AcGiViewportDraw;
class AcEdImpInputPoint;
class AcEdImpInputPointFilterResult;

// What the host hands a point filter for one point (a view of the host's
// own record of it).
class AcEdInputPoint {
public:
    explicit AcEdInputPoint(const AcEdImpInputPoint& inputPoint);

    AcApDocument* document() const;
    // False while the host has no point (the cursor is outside the drawing).
    bool pointComputed() const;
    int history() const;
    const AcGePoint3d& lastPoint() const;             // WCS
    const AcGePoint3d& rawPoint() const;              // WCS, as given
    const AcGePoint3d& grippedPoint() const;          // WCS
    const AcGePoint3d& cartesianSnappedPoint() const; // WCS
    const AcGePoint3d& osnappedPoint() const;         // WCS
    const AcDbObjectIdArray& pickedEntities() const;  // under the cursor's aperture
    const AcGePoint3d& computedPoint() const;         // WCS, after snapping
    // The tooltip the host shows for the point so far ("" when none).
    const ACHAR* tooltipString() const;
    // The draw context of the point: its viewport and geometry for drawing
    // next to the cursor.
    AcGiViewportDraw* drawContext() const;

private:
    const AcEdImpInputPoint& m_inputPoint;
};

// What a point filter gives back.
class AcEdInputPointFilterResult {
public:
    explicit AcEdInputPointFilterResult(AcEdImpInputPointFilterResult& result);

    void setNewPoint(const AcGePoint3d& newValue);
    const AcGePoint3d& newPoint() const;
    void setDisplayOsnapGlyph(bool newValue);
    bool displayOsnapGlyph() const;
    void setNewTooltipString(const ACHAR* newValue);
    const ACHAR* newTooltipString() const;
    void setRetry(bool newValue);
    bool retry() const;

private:
    AcEdImpInputPointFilterResult& m_result;
};

class AcEdInputPointFilter {
public:
    virtual ~AcEdInputPointFilter() = default;
    virtual Acad::ErrorStatus processInputPoint(const AcEdInputPoint& input,
                                                AcEdInputPointFilterResult& output) = 0;
};

// What a point monitor gives back: a line of its own for the cursor's
// tooltip. A monitor never changes the point.
class AcEdInputPointMonitorResult {
public:
    void setAdditionalTooltipString(const ACHAR* newValue) { m_tooltip = newValue ? newValue : L""; }
    const ACHAR* additionalTooltipString() const { return m_tooltip.c_str(); }

private:
    std::wstring m_tooltip;
};

// Hears every cursor position while the user is asked for a point, the
// positions the user only moves over included.
class AcEdInputPointMonitor {
public:
    virtual ~AcEdInputPointMonitor() = default;
    virtual Acad::ErrorStatus monitorInputPoint(const AcEdInputPoint& input,
                                                AcEdInputPointMonitorResult& output) = 0;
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
    Acad::ErrorStatus addPointMonitor(AcEdInputPointMonitor* monitor);
    Acad::ErrorStatus removePointMonitor(AcEdInputPointMonitor* monitor);
    const std::vector<AcEdInputPointMonitor*>& pointMonitors() const { return m_monitors; }

private:
    AcEdInputPointFilter* m_filter = nullptr;
    std::vector<AcEdInputContextReactor*> m_reactors;
    std::vector<AcEdInputPointMonitor*> m_monitors;
};
