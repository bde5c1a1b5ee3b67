// The work-list commands: add and remove by pick, window and polygon, and
// the piece of a curve between its crossings as a temporary entity. With
// the select mode at 0 the host's pick-first set takes the work list's
// place and each command ends after its first pass.
#include <limits>

#include "GroupSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CurvePieces.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/PiecePick.h"
#include "cvacaddb/SelectionSet.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/groups/WorkListCharts.h"
#include "engine/input/Sampler.h"
#include "db/AcDbCurve.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

// Half the side of the removal's pick box, as a fraction of VIEWSIZE: wider
// than the default, so that a listed entity behind another is found.
constexpr double kRemovePickFactor = 0.04;

bool SelectModeOff() {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    return vars && vars->GetSelectMode(true) == 0;
}

// The selection of these commands: the host filter of "newtmp" joins it
// when the drawing's filter flag is set.
void AddHostFilter(SelectionSet& selection) {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    if (vars && vars->GetFilterFlag(true) != 0) selection.SetAcadFilter();
}

// The common end of a pass: the record emptied, the work list shown, back
// to the first state.
int FinishPass(InputData* input) {
    input->ResetAll();
    grpsteps::Redraw();
    if (AcadDb* adb = TheAcadDb()) adb->HighlightWorkList(true);
    return kNextState;
}

// The entities of a window or polygon selection, whole groups only.
void WholeGroups(SelectionSet& selection, AcDbObjectIdArray& ids) {
    if (GroupManager* groups = TheGroupMgr()) {
        AcDbObjectIdArray picked = *selection.GetEntities();
        groups->GetGroupEntities(picked, ids, true);
    } else {
        ids.append(*selection.GetEntities());
    }
}

// Window and polygon passes: add or remove `ids`; with the select mode at 0
// the pick-first set changes and the chart ends.
int ApplyToList(InputData* input, AcDbObjectIdArray& ids, bool add) {
    if (SelectModeOff()) {
        SelectionSet pickfirst;
        if (add)
            pickfirst.AddToPickfirstSet(ids, 1, 1);
        else
            pickfirst.RemoveFromPickfirstSet(ids);
        return kAbortChart;
    }
    if (AcadDb* adb = TheAcadDb()) {
        const int before = adb->NumWorkListEntities();
        if (add)
            adb->AddToWorkList(&ids);
        else
            adb->RemoveFromWorkList(&ids);
        // What the window did, since the list is not always shown.
        const int after = adb->NumWorkListEntities();
        acutPrintf(add ? L"\nIn die Arbeitsliste aufgenommen: %d, in der Arbeitsliste: %d.\n"
                       : L"\nAus der Arbeitsliste genommen: %d, in der Arbeitsliste: %d.\n",
                   add ? after - before : before - after, after);
    }
    return FinishPass(input);
}

int BoxPass(InputData* input, bool add) {
    if (input->m_points->length() != 2) return FinishPass(input);
    SelectionSet selection(L'W');
    AddHostFilter(selection);
    selection.SelectByBox((*input->m_points)[0], (*input->m_points)[1]);
    AcDbObjectIdArray ids;
    WholeGroups(selection, ids);
    return ApplyToList(input, ids, add);
}

// 1: the polygon state asks for its next point; a point given twice closes it.
int PolyPass(InputData* input, bool add) {
    AcGePoint3dArray& points = *input->m_points;
    if (points.length() < 3) return 1;
    if (!points.last().isEqualTo(points[points.length() - 2], AcGeContext::gTol)) return 1;
    points.removeLast();
    SelectionSet selection(L'W');
    AddHostFilter(selection);
    AcGePoint3dArray polygon = points;
    selection.SelectByPoly(polygon);
    AcDbObjectIdArray ids;
    WholeGroups(selection, ids);
    return ApplyToList(input, ids, add);
}

} // namespace

int ActionWorkListAdd::Perform(InputData* input) {
    if (input->m_points->length() != 1) return FinishPass(input);
    const AcGePoint3d point = input->m_points->first();
    SelectionSet selection;
    AddHostFilter(selection);
    selection.SelectByPoint(point, 1);
    const AcDbObjectId entity = selection.GetClosestEntity(point, nullptr);
    if (!entity.isNull()) {
        AcDbObjectIdArray ids;
        if (GroupManager* groups = TheGroupMgr())
            groups->GetGroupEntities(entity, ids);
        else
            ids.append(entity);
        if (SelectModeOff()) {
            selection.AddToPickfirstSet(ids, 1, 1);
            return kAbortChart;
        }
        if (AcadDb* adb = TheAcadDb()) adb->AddToWorkList(&ids);
    }
    return FinishPass(input);
}

int ActionWorkListAddBox::Perform(InputData* input) {
    return BoxPass(input, true);
}

int ActionWorkListRemoveBox::Perform(InputData* input) {
    return BoxPass(input, false);
}

int ActionWorkListAddPoly::Perform(InputData* input) {
    return PolyPass(input, true);
}

int ActionWorkListRemovePoly::Perform(InputData* input) {
    return PolyPass(input, false);
}

int ActionWorkListRemove::Perform(InputData* input) {
    if (input->m_points->length() != 1) return FinishPass(input);
    const AcGePoint3d point = input->m_points->first();
    SelectionSet selection;
    selection.SetPickFactor(kRemovePickFactor);
    AddHostFilter(selection);
    selection.SelectByPoint(point, 0);
    AcDbObjectIdArray candidates;
    const AcDbObjectId closest = selection.GetClosestEntity(point, &candidates);
    GroupManager* groups = TheGroupMgr();
    if (SelectModeOff()) {
        AcDbObjectIdArray ids;
        if (!closest.isNull()) {
            if (groups)
                groups->GetGroupEntities(closest, ids);
            else
                ids.append(closest);
        }
        selection.RemoveFromPickfirstSet(ids);
        return kAbortChart;
    }
    // The nearest entity that is listed goes, with its group; one only.
    if (AcadDb* adb = TheAcadDb()) {
        for (const AcDbObjectId& id : candidates) {
            if (!adb->IsInWorkList(id)) continue;
            AcDbObjectIdArray ids;
            if (groups)
                groups->GetGroupEntities(id, ids);
            else
                ids.append(id);
            adb->RemoveFromWorkList(&ids);
            break;
        }
    }
    return FinishPass(input);
}

int ActionWorkListAddPartEnt::Perform(InputData* input) {
    AcadDb* adb = TheAcadDb();
    if (input->m_points->length() != 1 || !adb) return FinishPass(input);
    const AcGePoint3d point = input->m_points->first();
    SelectionSet selection;
    selection.SetEntityFilter(L"LINE,ARC,CIRCLE");
    selection.SelectByPoint(point, 1);
    const AcDbObjectId picked = selection.GetClosestEntity(point, nullptr);
    AcDbEntity* ent = nullptr;
    if (picked.isNull() || acdbOpenObject(ent, picked, AcDb::kForRead) != Acad::eOk) return FinishPass(input);
    CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
    AcDbVoidPtrArray pieces;
    if (proto) {
        AcGePoint3dArray crossings;
        proto->GetIntersectionPoints(ent, crossings);
        proto->SplitAtPoints(ent, crossings, pieces);
    }
    // A piece keeps the entity's scale and the rest of its data.
    for (void* p : pieces)
        if (auto* piece = AcDbEntity::cast(static_cast<AcRxObject*>(p))) CvKeepEntityData(ent, piece);
    ent->close();

    // The piece under the cursor as the view shows it (not along the UCS
    // normal: a UCS steep or edge-on to the view shows its plane
    // foreshortened or as a stroke); on equal distances the earlier one.
    PiecePick nearest(point);
    AcDbCurve* best = nullptr;
    for (void* p : pieces) {
        auto* obj = static_cast<AcRxObject*>(p);
        AcDbCurve* curve = obj ? AcDbCurve::cast(obj) : nullptr;
        if (curve && nearest.Offer(curve)) {
            delete best;
            best = curve;
        } else {
            delete obj;
        }
    }
    if (best) {
        if (CorvaneEntityProtocols* own = EngineProtocolsOf(best)) {
            own->RemoveAllPersistentReactors(best);
            own->AdjustLinetypeScale(best);
        }
        AcDbObjectId id;
        if (adb->AppendEntity(id, best, false) != Acad::eOk) {
            delete best;
        } else {
            adb->AddToTmpEntities(id);
            adb->AddTmpEntitiesToWorkList();
        }
    }
    return FinishPass(input);
}

WorkListAddChart::WorkListAddChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Point(new ActionWorkListAdd, 12).List()) {}

WorkListChart::WorkListChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Point(new ActionWorkListAdd, 12).List()) {
    grpsteps::EmptyWorkList();
}

WorkListAddBoxChart::WorkListAddBoxChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 13)
                      .Point(new ActionWorkListAddBox, 14, new SamplerSelectRect)
                      .List()) {}

WorkListBoxChart::WorkListBoxChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 13)
                      .Point(new ActionWorkListAddBox, 14, new SamplerSelectRect)
                      .List()) {
    grpsteps::EmptyWorkList();
}

WorkListAddPolyChart::WorkListAddPolyChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 19)
                      .Point(new ActionWorkListAddPoly, 20, new SamplerSelectPoly)
                      .List()) {}

WorkListPolyChart::WorkListPolyChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 19)
                      .Point(new ActionWorkListAddPoly, 20, new SamplerSelectPoly)
                      .List()) {
    grpsteps::EmptyWorkList();
}

WorkListAddPartEntChart::WorkListAddPartEntChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Point(new ActionWorkListAddPartEnt, 244).List()) {}

WorkListRemoveChart::WorkListRemoveChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Point(new ActionWorkListRemove, 16).List()) {}

WorkListRemoveBoxChart::WorkListRemoveBoxChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 17)
                      .Point(new ActionWorkListRemoveBox, 18, new SamplerSelectRect)
                      .List()) {}

WorkListRemovePolyChart::WorkListRemovePolyChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Point(new Action, 21)
                      .Point(new ActionWorkListRemovePoly, 22, new SamplerSelectPoly)
                      .List()) {}
