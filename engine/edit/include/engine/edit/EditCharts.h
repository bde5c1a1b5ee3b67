// The editing commands that change geometry: move, rotate, mirror, copy and
// rescale entities (each as a chart that picks first and one that works on
// the entities its builder put into the record), repeat the last transform,
// place inserted symbols, stretch by window, polygon or a dimension's new
// value, trim curve ends, break entities where others cross them and divide
// curves into equal parts. RegisterEditCharts puts the charts of ExeId 1000
// into the request table; the transform service and the symbol insertions
// build the others with their own records.
#pragma once

#include "engine/core/ChartAction.h"
#include "engine/input/ActionSelEntity.h"
#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGeVector3d.h"

class AcDbCurve;
class InputDataScale;
class InputDataSymbol;
class InputDataTrans;

// Puts the charts of ExeId 1000 of this family into the request table.
void RegisterEditCharts();

// The entity types every transform command picks.
inline constexpr const wchar_t* kTransformFilter =
    L"LINE,ARC,CIRCLE,ELLIPSE,TEXT,MTEXT,INSERT,HATCH,POLYLINE,LWPOLYLINE,CV_REGION";

// ---------------------------------------------------------------- transforms
// Picks a line and mirrors the record's entities at the plane through it
// and the UCS normal; -1 back to the selection.
class ActionMirrorEntities : public ActionSelEntity {
public:
    ActionMirrorEntities();
    int Perform(InputData* input) override;
};

// Moves the record's entities from the world origin to its one point.
class ActionMoveEntities : public Action {
public:
    int Perform(InputData* input) override;
};

// Base point, target, rotation point (or typed angle): moves, then turns
// about the target; back to the drag of the next target (-3).
class ActionMoveRotEntities : public Action {
public:
    int Perform(InputData* input) override;
};

// Centre, reference point, target point (or typed angle); stays (-2).
class ActionRotateEntities : public Action {
public:
    int Perform(InputData* input) override;
};

// Base point and target, then the angle and the number of copies asked.
class ActionNCopyEntities : public Action {
public:
    int Perform(InputData* input) override;
};

// The same, then the picked entities are let go for the next selection.
class ActionNCopySingleEntity : public ActionNCopyEntities {
public:
    int Perform(InputData* input) override;
};

// Sets the record's scale on the entities and resizes them about the base
// point by their old scale over the new one; -2.
class ActionScaleEntities : public Action {
public:
    int Perform(InputData* input) override;
};

// The chart constructors take the builder's record and own it.
class MoveEntChart : public ChartAction {
public:
    explicit MoveEntChart(InputDataTrans* input);
};
class MoveListChart : public ChartAction {
public:
    explicit MoveListChart(InputDataTrans* input);
    // A copying list move ends the group editor's copy: its group is forgotten.
    ~MoveListChart() override;
};
// Drags the record's entities from the world origin to their place, once.
class MoveSingleEntChart : public ChartAction {
public:
    explicit MoveSingleEntChart(InputDataTrans* input);
};
class RotateEntChart : public ChartAction {
public:
    explicit RotateEntChart(InputDataTrans* input);
};
class RotateListChart : public ChartAction {
public:
    explicit RotateListChart(InputDataTrans* input);
};
class MirrorEntChart : public ChartAction {
public:
    explicit MirrorEntChart(InputDataTrans* input);
};
class MirrorListChart : public ChartAction {
public:
    explicit MirrorListChart(InputDataTrans* input);
};
class NCopyChart : public ChartAction {
public:
    explicit NCopyChart(InputDataTrans* input);
};
class NCopyListChart : public ChartAction {
public:
    explicit NCopyListChart(InputDataTrans* input);
};
// The scale charts set the record's scale value to the drawing's scale.
class ScaleChart : public ChartAction {
public:
    explicit ScaleChart(InputDataScale* input);
};
class ScaleListChart : public ChartAction {
public:
    explicit ScaleListChart(InputDataScale* input);
};

// ---------------------------------------------------------------- repeat and symbols
// Replays the drawing's remembered transform on the picked entities.
class ActionRepeat : public ActionSelEntity {
public:
    ActionRepeat();
    int Perform(InputData* input) override;
};

// A move-and-rotate drop after which the entities are kept and copied.
class ActionSymbol : public ActionMoveRotEntities {
public:
    int Perform(InputData* input) override;
};

class RepeatChart : public ChartAction {
public:
    explicit RepeatChart(InputDataTrans* input);
};

// The record holds the inserted entities and the base point at which they
// lie; while nothing was dropped the record erases them when it dies.
class SymbolChart : public ChartAction {
public:
    explicit SymbolChart(InputDataSymbol* input);
    // Empties the LISP symbol cv_setgroupname, then the record goes.
    ~SymbolChart() override;
};

// Replays the remembered transform (matrix, copy flag, signed count) on the
// ids, copy mode off meanwhile; a count of 0 or the smallest int replays
// nothing.
void ReplayRepeatTransform(const AcDbObjectIdArray& ids);

// ---------------------------------------------------------------- stretch
// The polygon (WCS) of a window between two corners: a rectangle whose sides
// follow the perpendicular of the UCS normal and its own perpendicular.
AcGePoint3dArray StretchWindow(const AcGePoint3d& c1, const AcGePoint3d& c2);

class ActionStretchBox : public Action {
public:
    int Perform(InputData* input) override;
    // Moves the stretch points inside the polygon by the displacement, for
    // each id of the list and for the ids it gathers on the way (the
    // boundaries of hatches, the first attribute of block references).
    static void StretchEntities(AcDbObjectIdArray& ids, const AcGeVector3d& offset,
                                const AcGePoint3dArray& polygon);
};
class ActionStretchDimBox : public ActionStretchBox {
public:
    int Perform(InputData* input) override;
};
class ActionStretchDimPoly : public ActionStretchDimBox {
public:
    int Perform(InputData* input) override;
};
// Picks an aligned, rotated or ordinate dimension and asks its new value.
class ActionSelDimToStretch : public ActionSelEntity {
public:
    ActionSelDimToStretch();
    int Perform(InputData* input) override;
};

class StretchBoxChart : public ChartAction {
public:
    static constexpr int kSubId = 18;
    StretchBoxChart();
};
class StretchPolyChart : public ChartAction {
public:
    static constexpr int kSubId = 43;
    StretchPolyChart();
};
class StretchDimBoxChart : public ChartAction {
public:
    static constexpr int kSubId = 19;
    StretchDimBoxChart();
};
class StretchDimPolyChart : public ChartAction {
public:
    static constexpr int kSubId = 44;
    StretchDimPolyChart();
};

// ---------------------------------------------------------------- trim
// Picks an open line, arc or elliptical arc; a closed one is refused (-2).
class ActionSelTrimEntity : public ActionSelEntity {
public:
    ActionSelTrimEntity();
    int Perform(InputData* input) override;
};
// Fixes the dragged end at the point or the typed length.
class ActionTrim : public Action {
public:
    int Perform(InputData* input) override;
};
class TrimChart : public ChartAction {
public:
    static constexpr int kSubId = 42;
    TrimChart();
};

// ---------------------------------------------------------------- break and divide
// Cuts a gap of the break width to each side of the cutting entity (the
// record's first id) into each entity picked.
class ActionBreakEnt : public ActionSelEntity {
public:
    ActionBreakEnt();
    ~ActionBreakEnt() override;
    int Perform(InputData* input) override;

    void DeleteOffsetCurves();
    // Copies of the line moved by `offset` and by its negative.
    static void OffsetLineCopies(const AcDbCurve* line, const AcGeVector3d& offset, AcDbCurve*& first,
                                 AcDbCurve*& second);
    // The first point at the smallest distance from `to`; `to` without points.
    static AcGePoint3d NearestPoint(const AcGePoint3dArray& points, const AcGePoint3d& to);

    const AcDbCurve* FirstOffset() const { return m_first; }
    const AcDbCurve* SecondOffset() const { return m_second; }
    const AcDbCurve* ThirdOffset() const { return m_third; }

private:
    // Builds the offset curves of the cutting entity; false for a class
    // that has none.
    bool BuildOffsetCurves(const AcDbCurve* cutter);

    AcDbCurve* m_first = nullptr;
    AcDbCurve* m_second = nullptr;
    AcDbCurve* m_third = nullptr;
    double m_width = -99999999.0;
    // The cutting entity the curves were built from.
    AcDbObjectId m_cutter;
};

// Divides the picked curve into the drawing's number of equal parts.
class ActionDivideEnt : public ActionSelEntity {
public:
    ActionDivideEnt();
    int Perform(InputData* input) override;
};

class BreakEntChart : public ChartAction {
public:
    static constexpr int kSubId = 86;
    BreakEntChart();
};
class DivideEntChart : public ChartAction {
public:
    static constexpr int kSubId = 69;
    DivideEntChart();
};
