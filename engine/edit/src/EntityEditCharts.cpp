// Commands on single picked entities: erase (with the rest of the group),
// erase a piece, current properties onto entities and from one, linetype
// scales, projection onto the UCS plane, text edit, a line made tangent.
#include "EditSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/edit/EntityCharts.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

// The pick's code after the record has let go of its points and ids.
int Done(InputData* input, int picked) {
    // Callers work out picked first, since the ids and points are gone afterwards. An edit that
    // was refused, say by a locked layer, does not change the code.
    input->ResetAll();
    return picked;
}

} // namespace

ActionEraseEnt::ActionEraseEnt() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// Erases the first picked id or the group it belongs to. An empty member list and a list of one go
// through EraseEntity with true, while a longer list is registered here as a group and its members
// are erased with false. Without a group manager the list stays empty and the entity goes alone.
int ActionEraseEnt::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    AcadDb* adb = TheAcadDb();
    if (picked == kNextState && adb && !input->m_ids->isEmpty() && !input->m_ids->first().isNull()) {
        const AcDbObjectId picked0 = input->m_ids->first();
        AcDbObjectIdArray members;
        if (GroupManager* groups = TheGroupMgr()) groups->GetGroupEntities(picked0, members);
        int locked = 0;
        // Counts eOnLockedLayer and lets other errors pass. If one of five members gives that
        // status, locked ends at 1 and the loop still goes through the other four.
        auto count = [&locked](Acad::ErrorStatus es) { locked += es == Acad::eOnLockedLayer ? 1 : 0; };
        if (members.length() == 0) {
            count(adb->EraseEntity(picked0, true));
        } else if (members.length() == 1) {
            count(adb->EraseEntity(members.first(), true));
        } else {
            // The group is registered once with its members, so that one
            // recovery brings the whole group back.
            const AcDbObjectId group = TheGroupMgr()->GetTopGroup(members.first());
            adb->RegisterErasedEntity(group);
            adb->AddToErasedGroupArray(group, members);
            for (const AcDbObjectId& id : members)
                count(adb->EraseEntity(id, false));
        }
        // What lies on a locked layer stays, and the user is told how much.
        ReportLockedLayerUnchanged(locked);
    }
    return Done(input, picked);
}

ActionErasePartEnt::ActionErasePartEnt() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// Cuts the picked curve at its crossings and hands the pieces to TrimAtPoint with the pick point.
// That needs exactly one point and one id; otherwise the record is just reset.
int ActionErasePartEnt::Perform(InputData* input) {
    // Set before the base call, because the test below wants the pick point still in the record.
    m_keepPickPoint = 1;
    const int picked = ActionSelEntity::Perform(input);
    AcDbEntity* ent = nullptr;
    if (picked == kNextState && input->m_points->length() == 1 && input->m_ids->length() == 1 &&
        acdbOpenObject(ent, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) {
            AcGePoint3dArray crossings;
            proto->GetIntersectionPoints(ent, crossings);
            AcDbVoidPtrArray pieces;
            proto->SplitAtPoints(ent, crossings, pieces);
            // A curve on a locked layer stays whole, and the user is told.
            if (proto->TrimAtPoint(ent, input->m_points->first(), pieces) == Acad::eOnLockedLayer)
                ReportLockedLayerUnchanged(1);
            // Pieces the trim did not take belong to nobody.
            for (void* piece : pieces)
                delete static_cast<AcRxObject*>(piece);
        }
        ent->close();
    }
    return Done(input, picked);
}

ActionGetActualProps::ActionGetActualProps() : ActionSelEntity(L"", 1, 1, 0, 0) {}

// Changes the picked entities, as the count of locked-layer refusals shows; ActionSetActualProps
// goes the other way and takes from one entity.
int ActionGetActualProps::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    AcadDb* adb = TheAcadDb();
    if (picked == kNextState && adb) {
        int locked = 0;
        for (AcDbObjectId id : *input->m_ids)
            locked += adb->GetDatabaseProperties(id) == Acad::eOnLockedLayer ? 1 : 0;
        ReportLockedLayerUnchanged(locked);
    }
    return Done(input, picked);
}

ActionSetActualProps::ActionSetActualProps() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// Needs exactly one source entity; with none or several the current properties stay as they are.
int ActionSetActualProps::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    AcadDb* adb = TheAcadDb();
    if (picked == kNextState && adb && input->m_ids->length() == 1) {
        AcDbObjectId id = input->m_ids->first();
        adb->SetDatabaseProperties(id);
    }
    return Done(input, picked);
}

ActionSetLTScale::ActionSetLTScale() : ActionSelEntity(L"LINE,ARC,CIRCLE", 1, 1, 0, 0) {}

int ActionSetLTScale::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState) {
        int locked = 0;
        for (const AcDbObjectId& id : *input->m_ids) {
            AcDbEntity* ent = nullptr;
            const Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
            // Locked ones are counted before the skip below, which also passes over ids that fail
            // for other reasons. With five ids, one locked and one erased, the report gets 1.
            locked += es == Acad::eOnLockedLayer ? 1 : 0;
            if (es != Acad::eOk) continue;
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->AdjustLinetypeScale(ent);
            ent->close();
        }
        ReportLockedLayerUnchanged(locked);
    }
    return Done(input, picked);
}

ActionProjectEntToUCSPlane::ActionProjectEntToUCSPlane()
    : ActionSelEntity(L"LINE,ARC,CIRCLE,ELLIPSE", 0, 0, 0, 0) {}

int ActionProjectEntToUCSPlane::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    AcadDb* adb = TheAcadDb();
    AcDbEntity* ent = nullptr;
    // eInvalidInput stands for an open that was not tried: it matches neither test below, so
    // nothing is reported and ent, still null, is not touched.
    const Acad::ErrorStatus opened = picked == kNextState && adb && input->m_ids->length() == 1
                                         ? acdbOpenObject(ent, input->m_ids->first(), AcDb::kForWrite)
                                         : Acad::eInvalidInput;
    if (opened == Acad::eOnLockedLayer) ReportLockedLayerUnchanged(1);
    if (opened == Acad::eOk) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) {
            const AcGePlane plane = adb->GetUcsPlane();
            if (proto->ProjectToPlane(ent, plane) == Acad::eGeometryNotAllowed) acedAlert(edit::Prompt(280));
        }
        ent->close();
    }
    return Done(input, picked);
}

ActionTextEdit::ActionTextEdit() : ActionSelEntity(L"TEXT,MTEXT", 1, 0, 0, 0) {}

// A text on a locked layer is reported, an MTEXT goes to the interactive editor, and what cannot
// be opened as a writable MTEXT goes to the _ddedit command. The lock is tested first, so that
// neither editor starts on such a text.
int ActionTextEdit::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && input->m_ids->length() == 1 && CountOnLockedLayers(*input->m_ids) > 0) {
        // A text on a locked layer is not edited, and the user is told.
        AcDbEntity* ent = nullptr;
        // Read access is enough to take the highlight off, and a locked layer does not refuse it
        // as it would write access.
        if (acdbOpenObject(ent, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
            ent->unhighlight();
            ent->close();
        }
        ReportLockedLayerUnchanged(1);
    } else if (picked == kNextState && input->m_ids->length() == 1) {
        const AcDbObjectId id = input->m_ids->first();
        AcDbMText* mtext = nullptr;
        // The typed open also sorts the two kinds: a TEXT is no AcDbMText, so the open fails and
        // the else branch takes it.
        if (acdbOpenObject(mtext, id, AcDb::kForWrite) == Acad::eOk) {
            bool tabs = false;
            bool newUi = false;
            if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) {
                tabs = vars->GetMTextAllowTabs(false);
                newUi = vars->GetMTextUseNewUI(true);
            }
            acedEditMTextInteractive(mtext, newUi, tabs);
            if (mtext->downgradeOpen() == Acad::eOk) mtext->unhighlight();
            mtext->close();
        } else {
            ads_name name = {0, 0};
            if (acdbGetAdsName(name, id) == Acad::eOk) {
                // The text is not open here, because the open above failed, so the command can
                // open it for itself. A fresh open afterwards takes the highlight off.
                acedCommandS(RTSTR, L"_ddedit", RTENAME, name, RTSTR, L"", RTNONE);
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
                    ent->unhighlight();
                    ent->close();
                }
            }
        }
    }
    return Done(input, picked);
}

ActionLine2Tangent::ActionLine2Tangent() : ActionSelEntity(L"LINE", 0, 0, 0, 0) {}

// Moves the line parallel to itself until it touches the arc or circle. The perpendicular from the
// centre gives the direction, the radius gives the tangent point on it, and the line's nearest
// point is shifted there. If a step fails, the line stays put.
int ActionLine2Tangent::Perform(InputData* input) {
    // Where the line was picked decides the side for a line through the centre.
    const bool hasPick = !input->m_points->isEmpty();
    // Read before the base call, which may change the points. The origin is a filler that hasPick
    // keeps from being used.
    const AcGePoint3d pick = hasPick ? input->m_points->last() : AcGePoint3d::kOrigin;
    const int picked = ActionSelEntity::Perform(input);
    // A miss asks for the line again: the arc or circle stays in the record.
    if (picked == kStayState && input->m_ids->length() == 1) return picked;
    if (picked != kNextState || input->m_ids->length() != 2) return Done(input, picked);

    AcDbCurve* curve = nullptr;
    AcDbLine* line = nullptr;
    const bool curveOpen = acdbOpenObject(curve, (*input->m_ids)[0], AcDb::kForRead) == Acad::eOk;
    const bool lineOpen = acdbOpenObject(line, (*input->m_ids)[1], AcDb::kForRead) == Acad::eOk;
    AcGePoint3d centre;
    double radius = 0.0;
    bool round = false;
    if (curveOpen) {
        if (auto* arc = AcDbArc::cast(curve)) {
            centre = arc->center();
            radius = arc->radius();
            round = true;
        } else if (auto* circle = AcDbCircle::cast(curve)) {
            centre = circle->center();
            radius = circle->radius();
            round = true;
        }
    }
    if (curveOpen && lineOpen && round) {
        const double tol = AcGeContext::gTol.equalPoint();
        AcGePoint3d foot;
        // With true the line counts as endless, so foot is the foot of the perpendicular even
        // beyond its ends.
        if (line->getClosestPointTo(centre, foot, true) == Acad::eOk) {
            AcGeVector3d d = foot - centre;
            // A line through the centre gives no usable direction from centre to foot. A
            // perpendicular of the line is taken instead, and turned round if the pick lies nearer
            // the other side.
            if (centre.distanceTo(foot) < tol) {
                d = (line->endPoint() - line->startPoint()).perpVector();
                if (hasPick && (centre + d).distanceTo(pick) > (centre - d).distanceTo(pick)) d = -d;
            }
            if (d.length() > 0.0) {
                // For centre (0,0), radius 5 and a line from (-10,8) to (10,8), foot is (0,8),
                // tangent is (0,5) and the line moves by (0,-3).
                const AcGePoint3d tangent = centre + d.normal() * radius;
                AcGePoint3d onCurve;
                // With false an arc counts only as far as it is drawn. If the arc of the example
                // is the lower half, its nearest point to (0,5) is an end about 7.07 away, so the
                // line stays.
                if (curve->getClosestPointTo(tangent, onCurve, false) == Acad::eOk &&
                    tangent.distanceTo(onCurve) < tol) {
                    AcGePoint3d onLine;
                    // Here the line ends where it is drawn. From (2,8) to (10,8) its nearest point
                    // is the end (2,8), so the shift is (-2,-3) and that end lands on (0,5).
                    if (line->getClosestPointTo(tangent, onLine, false) == Acad::eOk) {
                        const Acad::ErrorStatus es = line->upgradeOpen();
                        if (es == Acad::eOk) line->transformBy(AcGeMatrix3d::translation(tangent - onLine));
                        if (es == Acad::eOnLockedLayer) ReportLockedLayerUnchanged(1);
                    }
                }
            }
        }
    }
    if (curveOpen) {
        curve->unhighlight();
        curve->close();
    }
    if (lineOpen) line->close();
    return Done(input, picked);
}

// The States object is a temporary that lives until the ChartAction constructor returns, so the
// pointer from List() is good during that call and no longer. The other charts here are built the
// same way.
EraseEntChart::EraseEntChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionEraseEnt, 15).List()) {}

ErasePartEntChart::ErasePartEntChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionErasePartEnt, 23).List()) {
    if (AcadDb* adb = TheAcadDb()) adb->ClearWorkList(false);
    acedCommandS(RTSTR, L"_redraw", RTNONE);
}

GetActualPropsChart::GetActualPropsChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionGetActualProps, 323).List()) {}

SetActualPropsChart::SetActualPropsChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionSetActualProps, 322).List()) {}

SetLTScaleChart::SetLTScaleChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionSetLTScale, 325).List()) {}

ProjectEntToUCSPlaneChart::ProjectEntToUCSPlaneChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionProjectEntToUCSPlane, 330).List()) {}

TextEditChart::TextEditChart()
    : ChartAction(1, new InputData, edit::States().Pick(new ActionTextEdit, 196).List()) {}

// The curve is picked first and the line second, since ActionLine2Tangent tells them apart by
// their place in the record. The curve's id has to stay there through the second state.
Line2TangentChart::Line2TangentChart()
    : ChartAction(1, new InputData,
                  edit::States()
                      .Pick(new ActionSelEntity(L"ARC,CIRCLE", 1, 0, 0, 0), 186)
                      .Pick(new ActionLine2Tangent, 227)
                      .List()) {
    HighlightsPicks();
}
