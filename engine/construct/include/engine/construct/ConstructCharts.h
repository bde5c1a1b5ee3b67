// The basic construction commands, each a repeating chart of ExeId 1000:
// lines, rectangles and chains; circles; arcs and ellipses; polygons,
// texts and markers; construction lines; tangents and bisectors; centre
// axes. RegisterConstructCharts puts them into the request table.
#pragma once

#include "engine/core/ChartAction.h"
#include "engine/input/ActionSelEntity.h"
#include "ge/AcGePoint3d.h"

class AcDbBlockReference;
class AcDbBlockTableRecord;

// Puts every chart of this family into the request table by its SubId.
void RegisterConstructCharts();

// ---------------------------------------------------------------- lines
class ActionLine : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionPolyLine : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionRect : public Action {
public:
    int Perform(InputData* input) override;
};

class LineChart : public ChartAction {
public:
    LineChart();
};
class RectChart : public ChartAction {
public:
    RectChart();
};
class PolyLineChart : public ChartAction {
public:
    PolyLineChart();
};

// ---------------------------------------------------------------- circles
class ActionCircle : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionCircle2PointRad : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionCircle3Point : public Action {
public:
    int Perform(InputData* input) override;
};
// The second point of a three-point circle or arc: refused (alert 10, the
// point dropped, -2) on the first point.
class ActionArc3PointTest : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionCircle3Ent : public ActionSelEntity {
public:
    ActionCircle3Ent();
    int Perform(InputData* input) override;
};
class ActionCircle2EntRad : public ActionSelEntity {
public:
    ActionCircle2EntRad();
    int Perform(InputData* input) override;
};

class CircleChart : public ChartAction {
public:
    CircleChart();
};
class Circle2PointRadChart : public ChartAction {
public:
    Circle2PointRadChart();
};
class Circle3PointChart : public ChartAction {
public:
    Circle3PointChart();
};
class Circle3EntChart : public ChartAction {
public:
    Circle3EntChart();
};
class Circle2EntRadChart : public ChartAction {
public:
    Circle2EntRadChart();
};

// ---------------------------------------------------------------- arcs and ellipses
class ActionArc : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionArc3Point : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionEllipseOrtho : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionEllipse : public Action {
public:
    int Perform(InputData* input) override;
};

class ArcChart : public ChartAction {
public:
    ArcChart();
};
class Arc3PointChart : public ChartAction {
public:
    Arc3PointChart();
};
class EllipseChart : public ChartAction {
public:
    EllipseChart();
};

// ---------------------------------------------------------------- polygons, texts, markers
class ActionPolygon : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionText : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionMText : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionMarker : public Action {
public:
    int Perform(InputData* input) override;
};

class PolygonChart : public ChartAction {
public:
    PolygonChart();
};
class TextChart : public ChartAction {
public:
    TextChart();
};
class MarkerChart : public ChartAction {
public:
    MarkerChart();
};
class MTextChart : public ChartAction {
public:
    MTextChart();
};
class MText2Chart : public ChartAction {
public:
    MText2Chart();
};

// ---------------------------------------------------------------- construction lines
class ActionXLine : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionLineFromXLine : public ActionSelEntity {
public:
    ActionLineFromXLine();
    int Perform(InputData* input) override;
};

class XLineChart : public ChartAction {
public:
    XLineChart();
};
class LineFromXLineChart : public ChartAction {
public:
    LineFromXLineChart();
};

// ---------------------------------------------------------------- tangents and bisectors
class ActionTangent1 : public ActionSelEntity {
public:
    ActionTangent1();
    int Perform(InputData* input) override;
};
class ActionTangent2 : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionTangent2Ent : public ActionSelEntity {
public:
    ActionTangent2Ent();
    int Perform(InputData* input) override;
};
class ActionBisector1 : public ActionSelEntity {
public:
    ActionBisector1();
    int Perform(InputData* input) override;
};
class ActionBisector2 : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionBisector3 : public Action {
public:
    int Perform(InputData* input) override;
};

class TangentChart : public ChartAction {
public:
    TangentChart();
};
class Tangent2EntChart : public ChartAction {
public:
    Tangent2EntChart();
};
class BisectorChart : public ChartAction {
public:
    BisectorChart();
};

// ---------------------------------------------------------------- centre axis
// The element's pick: one without a middle perpendicular is refused here
// (alert 279), the record is reset and the element asked for again.
class ActionCenterAxis0 : public ActionSelEntity {
public:
    ActionCenterAxis0();
    int Perform(InputData* input) override;
};
class ActionCenterAxis1 : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionCenterAxis2 : public Action {
public:
    int Perform(InputData* input) override;
};

class CenterAxisChart : public ChartAction {
public:
    CenterAxisChart();
};

// ---------------------------------------------------------------- parallels and perpendiculars
// The offsets hand the curve and the side point to the host's offset
// command with the distance (OFFSETDIST, real-world units) divided by the
// length factor; the equidistants work on the single entity of the work
// list and leave the result there, so that they can be chained.
class ActionParallel : public ActionSelEntity {
public:
    ActionParallel();
    int Perform(InputData* input) override;
};
class ActionParallelThruPoint : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionPerpendicular : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionEquidistant : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionEquidistantThruPoint : public Action {
public:
    int Perform(InputData* input) override;
};

class PerpendicularChart : public ChartAction {
public:
    PerpendicularChart();
};
// Asks for the distance once, when built.
class ParallelChart : public ChartAction {
public:
    ParallelChart();
};
class ParallelThruPointChart : public ChartAction {
public:
    ParallelThruPointChart();
};
// Built by the work-list service, which leaves exactly one entity in the
// work list first; asks for the distance once, when built.
class EquidistantChart : public ChartAction {
public:
    EquidistantChart();
};
class EquidistantThruPointChart : public ChartAction {
public:
    EquidistantThruPointChart();
};

// ---------------------------------------------------------------- chamfers and fillets
// The curves go to the host's chamfer and fillet commands with the points
// on them nearest the picks; the distances and the radius (real-world
// units) are divided by the length factor for the one command only.
class ActionChamfer : public ActionSelEntity {
public:
    ActionChamfer();
    int Perform(InputData* input) override;
};
class ActionFillet2Ent1 : public ActionSelEntity {
public:
    ActionFillet2Ent1();
    int Perform(InputData* input) override;
};
class ActionFillet2Ent2 : public ActionSelEntity {
public:
    ActionFillet2Ent2();
    int Perform(InputData* input) override;
};
// One pick at a corner: the two curves nearest the point.
class ActionFillet : public ActionSelEntity {
public:
    ActionFillet();
    int Perform(InputData* input) override;
};

// Each asks for its settings once, when built.
class ChamferChart : public ChartAction {
public:
    ChamferChart();
};
class Fillet2EntChart : public ChartAction {
public:
    Fillet2EntChart();
};
class FilletChart : public ChartAction {
public:
    FilletChart();
};

// ---------------------------------------------------------------- areas
// The mass properties of the area around a picked point, added (+1) to or
// subtracted (-1) from the running total of the process.
class ActionMassProp : public Action {
public:
    explicit ActionMassProp(int sign);
    int Perform(InputData* input) override;

private:
    int m_sign;
};
class MassPropPlusChart : public ChartAction {
public:
    MassPropPlusChart();
};
class MassPropMinusChart : public ChartAction {
public:
    MassPropMinusChart();
};

// The host traces a closed polyline around the picked point; the
// boundaries are temporary entities and join the work list, which the
// chart empties when built.
class ActionCreateBoundary : public Action {
public:
    int Perform(InputData* input) override;
};
class CreateBoundaryChart : public ChartAction {
public:
    CreateBoundaryChart();
};

// Steps the colour of a picked solid-filled hatch through 1 to 9.
class ActionChangeSolidHatchColor : public ActionSelEntity {
public:
    ActionChangeSolidHatchColor();
    int Perform(InputData* input) override;
};
class ChangeSolidHatchColorChart : public ChartAction {
public:
    ChangeSolidHatchColorChart();
};

// ---------------------------------------------------------------- coordinate markers
// What the labelled-point commands share: the attribute definitions of a
// marker's block and the attributes of its reference, in the dimension
// text colour and style.
class ActionPosNr : public Action {
public:
    // The balloon of a position number (see PosNrChart).
    int Perform(InputData* input) override;
    static void AddAttributeDefinition(const AcGePoint3d& position, const wchar_t* tag, const wchar_t* prompt,
                                       AcDbBlockTableRecord* block, bool visible);
    static void AddAttribute(const AcGePoint3d& position, const wchar_t* value, const wchar_t* tag,
                             AcDbBlockReference* reference, bool visible);
};
// Opens the attribute dialog of a picked block reference.
class ActionChangePosNr : public ActionSelEntity {
public:
    ActionChangePosNr();
    int Perform(InputData* input) override;
};

// A running number at a point with the point's real-world coordinates in
// invisible attributes; only in a UCS parallel to the world axes and on
// entities drawn at the coordinate scale.
class ActionCoordListFirstPoint : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionCoordList : public ActionPosNr {
public:
    int Perform(InputData* input) override;
};
class CoordListChart : public ChartAction {
public:
    CoordListChart();
};
class ChangeCoordNrChart : public ChartAction {
public:
    ChangeCoordNrChart();
};

// ---------------------------------------------------------------- position numbers
// A numbered balloon with a leader from the part, its invisible attributes
// defined by the layout file "cvposnr.txt" (home folder first, then the
// library); the part's group name fills the attribute "CV_POS_ARTNR".
class ActionPosNrFirstPoint : public Action {
public:
    int Perform(InputData* input) override;
};
class PosNrChart : public ChartAction {
public:
    PosNrChart();
};
class ChangePosNrChart : public ChartAction {
public:
    ChangePosNrChart();
};
