// The view and UCS commands (zoom by window, centre or object, UCS by
// origin, three points or a picked line, text and dimension angles by a
// picked line) and the single-entity commands (erase an entity or the part
// between its neighbouring crossings, current properties onto entities or
// from one, linetype scales, projection onto the UCS plane, text edit, a
// line moved tangent to a circle). Each chart builds its own record;
// RegisterEditCharts puts those of ExeId 1000 into the request table, the
// services build the others without arguments.
#pragma once

#include "engine/core/ChartAction.h"
#include "engine/input/ActionSelEntity.h"

// ---------------------------------------------------------------- view and UCS
// Each issues its host command with the record's points in user coordinates,
// running object snaps off meanwhile; with another number of points nothing.
class ActionZoomWin : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionZoomCenter : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionUCSOrigin : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionUCS3Point : public Action {
public:
    int Perform(InputData* input) override;
};

// Zooms to the picked entities (whole groups) with a margin of 5 units.
class ActionZoomObject : public ActionSelEntity {
public:
    ActionZoomObject();
    int Perform(InputData* input) override;
};

// The angle of a picked line in the UCS plane becomes the UCS rotation
// (mode 0), the text angle (1) or the dimension angle (2).
class ActionSetAngle : public ActionSelEntity {
public:
    enum Mode { kUcsRotation = 0, kTextAngle = 1, kDimAngle = 2 };
    ActionSetAngle();
    int Perform(InputData* input) override;
    int mode = kUcsRotation;
};

// The text and dimension angles fold lines pointing to the left onto the
// right half; a downward line stays as text angle, not as dimension angle.
double FoldTextAngle(double angle);
double FoldDimAngle(double angle);

class ZoomWinChart : public ChartAction {
public:
    static constexpr int kSubId = 3;
    ZoomWinChart();
};
class ZoomCenterChart : public ChartAction {
public:
    static constexpr int kSubId = 20;
    ZoomCenterChart();
};
class UCSOriginChart : public ChartAction {
public:
    static constexpr int kSubId = 33;
    UCSOriginChart();
};
class UCSRotateChart : public ChartAction {
public:
    static constexpr int kSubId = 34;
    UCSRotateChart();
};
class TextAngleChart : public ChartAction {
public:
    static constexpr int kSubId = 81;
    TextAngleChart();
};
class DimAngleChart : public ChartAction {
public:
    static constexpr int kSubId = 82;
    DimAngleChart();
};
class UCS3PointChart : public ChartAction {
public:
    static constexpr int kSubId = 93;
    UCS3PointChart();
};
// Built by the work-list service.
class ZoomObjectChart : public ChartAction {
public:
    ZoomObjectChart();
};

// ---------------------------------------------------------------- single entities
// Erases the picked entity; one of a group takes the whole group with it,
// which comes back as one item when the erasure is undone.
class ActionEraseEnt : public ActionSelEntity {
public:
    ActionEraseEnt();
    int Perform(InputData* input) override;
};

// Erases the piece of the picked curve between the crossings around the pick.
class ActionErasePartEnt : public ActionSelEntity {
public:
    ActionErasePartEnt();
    int Perform(InputData* input) override;
};

// The drawing's current properties (as its mask chooses) onto the entities.
class ActionGetActualProps : public ActionSelEntity {
public:
    ActionGetActualProps();
    int Perform(InputData* input) override;
};

// The picked entity's properties become the drawing's current ones.
class ActionSetActualProps : public ActionSelEntity {
public:
    ActionSetActualProps();
    int Perform(InputData* input) override;
};

// The linetype scales of lines, arcs and circles recomputed.
class ActionSetLTScale : public ActionSelEntity {
public:
    ActionSetLTScale();
    int Perform(InputData* input) override;
};

// A line, arc, circle or ellipse moved into the UCS plane.
class ActionProjectEntToUCSPlane : public ActionSelEntity {
public:
    ActionProjectEntToUCSPlane();
    int Perform(InputData* input) override;
};

// The host's editor for a text or an MText.
class ActionTextEdit : public ActionSelEntity {
public:
    ActionTextEdit();
    int Perform(InputData* input) override;
};

// The record's arc or circle and the picked line: the line is moved so that
// it touches the curve.
class ActionLine2Tangent : public ActionSelEntity {
public:
    ActionLine2Tangent();
    int Perform(InputData* input) override;
};

class EraseEntChart : public ChartAction {
public:
    static constexpr int kSubId = 12;
    EraseEntChart();
};
// Empties the work list when built.
class ErasePartEntChart : public ChartAction {
public:
    static constexpr int kSubId = 13;
    ErasePartEntChart();
};
// Built by the work-list service.
class GetActualPropsChart : public ChartAction {
public:
    GetActualPropsChart();
};
class SetActualPropsChart : public ChartAction {
public:
    static constexpr int kSubId = 98;
    SetActualPropsChart();
};
// Built by the work-list service.
class SetLTScaleChart : public ChartAction {
public:
    SetLTScaleChart();
};
class ProjectEntToUCSPlaneChart : public ChartAction {
public:
    static constexpr int kSubId = 102;
    ProjectEntToUCSPlaneChart();
};
class TextEditChart : public ChartAction {
public:
    static constexpr int kSubId = 71;
    TextEditChart();
};
class Line2TangentChart : public ChartAction {
public:
    static constexpr int kSubId = 77;
    Line2TangentChart();
};
