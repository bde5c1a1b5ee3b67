// The work-list commands: entities added to the work list and removed from
// it by a pick, a window or a polygon (or, with the select mode at 0, to and
// from the host's pick-first set), and a piece of a curve between its
// crossings added as a temporary entity; the cut of a window or polygon
// into the cut-and-paste drawing; the contour drawing a calling program
// asked for; the transfer of cut pieces to the 3D modeller.
#pragma once

#include "db/AcArray.h"
#include "engine/core/ChartAction.h"
#include "ge/AcGePoint3d.h"

// ---------------------------------------------------------------- work list
class ActionWorkListAdd : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionWorkListAddBox : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionWorkListRemoveBox : public Action {
public:
    int Perform(InputData* input) override;
};
// Gathers polygon points (1: ask for the next one) until the last is given twice.
class ActionWorkListAddPoly : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionWorkListRemovePoly : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionWorkListRemove : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionWorkListAddPartEnt : public Action {
public:
    int Perform(InputData* input) override;
};

class WorkListAddChart : public ChartAction {
public:
    static constexpr int kSubId = 5;
    WorkListAddChart();
};
// The work-list charts that empty the work list when built.
class WorkListChart : public ChartAction {
public:
    static constexpr int kSubId = 79;
    WorkListChart();
};
class WorkListAddBoxChart : public ChartAction {
public:
    static constexpr int kSubId = 6;
    WorkListAddBoxChart();
};
class WorkListBoxChart : public ChartAction {
public:
    static constexpr int kSubId = 7;
    WorkListBoxChart();
};
class WorkListAddPolyChart : public ChartAction {
public:
    static constexpr int kSubId = 10;
    WorkListAddPolyChart();
};
class WorkListPolyChart : public ChartAction {
public:
    static constexpr int kSubId = 78;
    WorkListPolyChart();
};
class WorkListAddPartEntChart : public ChartAction {
public:
    static constexpr int kSubId = 83;
    WorkListAddPartEntChart();
};
class WorkListRemoveChart : public ChartAction {
public:
    static constexpr int kSubId = 8;
    WorkListRemoveChart();
};
class WorkListRemoveBoxChart : public ChartAction {
public:
    static constexpr int kSubId = 9;
    WorkListRemoveBoxChart();
};
class WorkListRemovePolyChart : public ChartAction {
public:
    static constexpr int kSubId = 11;
    WorkListRemovePolyChart();
};

// ---------------------------------------------------------------- cutting out
class ActionBoxCut : public Action {
public:
    int Perform(InputData* input) override;
    // Copies what lies inside the closed polygon (WCS) into the work list as
    // temporary entities: entities inside whole, crossing lines, arcs,
    // circles and ellipses by their inside pieces.
    void CutOut(const AcGePoint3dArray& polygon);
};
class ActionPolyCut : public ActionBoxCut {
public:
    int Perform(InputData* input) override;
};
// Writes the work list with the base point to the cut-and-paste drawing.
class ActionListCut : public Action {
public:
    int Perform(InputData* input) override;
};

class BoxCutChart : public ChartAction {
public:
    static constexpr int kSubId = 52;
    BoxCutChart();
};
class PolyCutChart : public ChartAction {
public:
    static constexpr int kSubId = 53;
    PolyCutChart();
};
class ListCutChart : public ChartAction {
public:
    static constexpr int kSubId = 54;
    ListCutChart();
};

// ---------------------------------------------------------------- contour and modeller
class ActionListCompassContour : public Action {
public:
    int Perform(InputData* input) override;
};
class ActionDwg2Inv : public Action {
public:
    int Perform(InputData* input) override;
};

class ListCompassContourChart : public ChartAction {
public:
    static constexpr int kSubId = 1001;
    ListCompassContourChart();
};
class Dwg2InvChart : public ChartAction {
public:
    static constexpr int kSubId = 103;
    Dwg2InvChart();
};

// Whether the contour file name may be written: a regular file or a new
// name in an existing folder; not a folder, device or other special file.
bool IsWritableFileName(const wchar_t* name);
