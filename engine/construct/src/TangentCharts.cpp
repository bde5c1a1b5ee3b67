// Tangents from a point to a circle or arc, common tangents of two of
// them, angle bisectors between two lines, and the centre axis of a line,
// arc or ellipse. The jigs append the preview line; the actions cut it to
// what was picked, finish it or erase it.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/PiecePick.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/construct/HostCommand.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLines.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbLine.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

void Unhighlight(const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    ent->unhighlight();
    ent->close();
}

// The foot of `point` on the line S + t d, the point first projected on
// the plane through S with `normal`; S itself for a line of no length.
AcGePoint3d FootOnLine(const AcGePoint3d& s, const AcGeVector3d& d, const AcGePoint3d& point,
                       const AcGeVector3d& normal) {
    const double dd = d.dotProduct(d);
    if (dd == 0.0) return s;
    const AcGePoint3d g = construct::Project(point, s, normal);
    return s + d * ((g - s).dotProduct(d) / dd);
}

// The start of a stretch on the preview line: the line runs from the foot
// of the pick to the line's start (the middle or the crossing point); a
// pick whose foot is the start leaves the end where it was.
void CutStart(AcDbLine* line, const AcGePoint3d& pick) {
    const AcGePoint3d s = line->startPoint();
    const AcGePoint3d foot = FootOnLine(s, line->endPoint() - s, pick, line->normal());
    if (!(foot - s).isZeroLength()) line->setEndPoint(s);
    line->setStartPoint(foot);
}

// The end of the stretch: refused with alert 10 on the start, else the
// line is finished.
void CutEnd(AcDbLine* line, const AcGePoint3d& pick) {
    const AcGePoint3d s = line->startPoint();
    const AcGePoint3d end = FootOnLine(s, line->endPoint() - s, pick, line->normal());
    if (s.isEqualTo(end, AcGeContext::gTol)) {
        construct::Alert(10);
        line->erase();
        line->close();
        return;
    }
    line->setEndPoint(end);
    construct::FinishJigEntity(line);
}

AcGePoint3d ToUcs(const AcGePoint3d& p) {
    const ads_point w = {p.x, p.y, p.z};
    ads_point u = {0, 0, 0};
    acdbWcs2Ucs(w, u, false);
    return AcGePoint3d(u[0], u[1], u[2]);
}

// Of the two tangent points from `from` to a circle or arc, the one the
// view shows nearer to the pick: `tangent` (the one nearer in the plane)
// unless the view shows the other nearer, as a UCS standing steep or
// edge-on to the view does.
AcGePoint3d TangentShownAtPick(AcDbEntity* curve, CorvaneEntityProtocols* proto, const AcGePoint3d& from,
                               const AcGePoint3d& tangent, const AcGePoint3d& pick) {
    AcGePoint3d center;
    if (const AcDbArc* arc = AcDbArc::cast(curve))
        center = arc->center();
    else if (const AcDbCircle* circle = AcDbCircle::cast(curve))
        center = circle->center();
    else
        return tangent;
    if (from.isEqualTo(center)) return tangent;
    // The other tangent point lies mirrored about the line through `from`
    // and the centre.
    const AcGeVector3d axis = (center - from).normalize();
    const AcGeVector3d w = tangent - from;
    AcGePoint3d from2 = from, nearOther = from + axis * (2.0 * w.dotProduct(axis)) - w, other;
    if (!proto->GetTangentPoints(curve, from2, nearOther, other) || other.isEqualTo(tangent)) return tangent;
    PiecePick under(pick);
    under.Offer(tangent);
    return under.Offer(other) ? other : tangent;
}

} // namespace

// ---------------------------------------------------------------- tangents

ActionTangent1::ActionTangent1() : ActionSelEntity(L"ARC,CIRCLE", 0, 0, 0, 0) {}

int ActionTangent1::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = ActionSelEntity::Perform(input);
    if (r == kStayState && !input->m_points->isEmpty()) input->m_points->removeLast();
    return r;
}

int ActionTangent2::Perform(InputData* input) {
    AcDbLine* line = nullptr;
    if (input->m_points->length() > 1 && input->m_ids->length() == 2 &&
        OpenDrawnForWrite(line, (*input->m_ids)[1]) == Acad::eOk) {
        AcDbEntity* curve = nullptr;
        bool ok = false;
        AcGePoint3d from = input->m_points->last();
        AcGePoint3d tangent;
        if (acdbOpenObject(curve, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
            const AcGePoint3d pick = input->m_points->first();
            AcGePoint3d nearTo = pick;
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve)) {
                ok = proto->GetTangentPoints(curve, from, nearTo, tangent);
                if (ok) tangent = TangentShownAtPick(curve, proto, from, tangent, pick);
            }
            curve->close();
        }
        if (ok) {
            line->setStartPoint(from);
            line->setEndPoint(tangent);
            construct::FinishJigEntity(line);
        } else {
            construct::Alert(190);
            line->erase();
            line->close();
        }
    }
    input->ResetAll();
    return kNextState;
}

ActionTangent2Ent::ActionTangent2Ent() : ActionSelEntity(L"ARC,CIRCLE", 0, 0, 0, 0) {}

int ActionTangent2Ent::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = ActionSelEntity::Perform(input);
    if (r == kStayState) {
        if (!input->m_points->isEmpty()) input->m_points->removeLast();
        return kStayState;
    }
    if (input->m_ids->length() != 3 || input->m_points->length() < 2) return kStayState;
    const AcDbObjectId jigLine = (*input->m_ids)[1];
    input->m_ids->removeAt(1);
    TheGroupMgr()->RemoveFromNewEntities(jigLine);

    AcGePoint3d q[2];
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        AcDbCurve* curve = nullptr;
        if (acdbOpenObject(curve, (*input->m_ids)[i], AcDb::kForRead) != Acad::eOk) {
            ok = false;
            continue;
        }
        const AcGePoint3d pick = i == 0 ? input->m_points->first() : input->m_points->last();
        AcGePoint3d closest = pick;
        // The point nearest the pick, as the view shows it.
        if (curve->getClosestPointTo(pick, closest, false) == Acad::eOk)
            closest = construct::ShownAtPick(curve, pick, closest);
        curve->close();
        q[i] = ToUcs(closest);
    }
    {
        construct::ApertureScope aperture;
        if (ok) {
            const ads_point a = {q[0].x, q[0].y, q[0].z};
            const ads_point b = {q[1].x, q[1].y, q[1].z};
            acedCommandS(RTSTR, L"_line", RTSTR, L"_tan", RT3DPOINT, a, RTSTR, L"_tan", RT3DPOINT, b, RTSTR,
                         L"", RTNONE);
            if (PostProcessNewEntities() == 0) construct::Alert(190);
        }
        AcDbEntity* line = nullptr;
        if (OpenDrawnForWrite(line, jigLine) == Acad::eOk) {
            line->erase();
            line->close();
        }
    }
    input->ResetAll();
    return r;
}

// ---------------------------------------------------------------- bisectors

ActionBisector1::ActionBisector1() : ActionSelEntity(L"LINE", 1, 0, 0, 0) {}

int ActionBisector1::Perform(InputData* input) {
    m_keepPickPoint = 1;
    int r = ActionSelEntity::Perform(input);
    if (r != kNextState) return r;
    const AcGeVector3d normal = construct::UcsNormal();
    const int count = input->m_ids->length();
    if (count == 1) {
        AcDbLine* line = nullptr;
        if (acdbOpenObject(line, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) {
            r = 0;
        } else {
            if ((line->endPoint() - line->startPoint()).isParallelTo(normal)) {
                construct::Alert(279);
                line->unhighlight();
                r = 0;
            }
            line->close();
        }
    } else if (count == 2) {
        AcDbLine* first = nullptr;
        AcDbLine* second = nullptr;
        if (acdbOpenObject(first, (*input->m_ids)[0], AcDb::kForRead) != Acad::eOk) first = nullptr;
        if (acdbOpenObject(second, (*input->m_ids)[1], AcDb::kForRead) != Acad::eOk) second = nullptr;
        if (!first || !second) {
            r = 0;
        } else if ((second->endPoint() - second->startPoint()).isParallelTo(normal)) {
            construct::Alert(279);
            r = 0;
        } else {
            AcGePoint3dArray crossing;
            const AcGePlane plane(first->startPoint(), normal);
            if (first->intersectWith(second, AcDb::kExtendBoth, plane, crossing) != Acad::eOk ||
                crossing.length() != 1) {
                construct::Alert(92);
                r = 0;
            } else {
                input->m_points->append(crossing[0]);
            }
        }
        if (r == 0) {
            if (first) first->unhighlight();
            if (second) second->unhighlight();
        }
        if (first) first->close();
        if (second) second->close();
    }
    if (r == 0) input->ResetAll();
    return r;
}

int ActionBisector2::Perform(InputData* input) {
    AcDbLine* line = nullptr;
    if (input->m_points->length() != 4 || input->m_ids->length() != 3 ||
        OpenDrawnForWrite(line, (*input->m_ids)[2]) != Acad::eOk) {
        input->ResetAll();
        return 0;
    }
    CutStart(line, input->m_points->last());
    Unhighlight((*input->m_ids)[0]);
    Unhighlight((*input->m_ids)[1]);
    input->m_points->removeLast();
    line->close();
    return kNextState;
}

int ActionBisector3::Perform(InputData* input) {
    AcDbLine* line = nullptr;
    if (input->m_points->length() == 4 && input->m_ids->length() == 3 &&
        OpenDrawnForWrite(line, (*input->m_ids)[2]) == Acad::eOk)
        CutEnd(line, input->m_points->last());
    input->ResetAll();
    return kNextState;
}

// ---------------------------------------------------------------- centre axis

ActionCenterAxis0::ActionCenterAxis0() : ActionSelEntity(L"LINE,ARC,ELLIPSE", 1, 0, 0, 0) {}

int ActionCenterAxis0::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState || input->m_ids->length() != 1) return picked;
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) return picked;
    AcGePoint3d mid, on;
    CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
    const bool axis = proto && proto->GetMidPerpendicular(ent, mid, on) == Acad::eOk;
    if (!axis) ent->unhighlight();
    ent->close();
    if (axis) return picked;
    // Without a perpendicular the axis state could never begin: the chart
    // starts over rather than keep an element it cannot use.
    construct::Alert(279);
    input->ResetAll();
    return kStayState;
}

int ActionCenterAxis1::Perform(InputData* input) {
    AcDbLine* line = nullptr;
    if (input->m_points->length() != 1 || input->m_ids->length() != 2 ||
        OpenDrawnForWrite(line, (*input->m_ids)[1]) != Acad::eOk) {
        input->ResetAll();
        return 0;
    }
    CutStart(line, input->m_points->first());
    Unhighlight(input->m_ids->first());
    input->ClearPoints();
    line->close();
    return kNextState;
}

int ActionCenterAxis2::Perform(InputData* input) {
    AcDbLine* line = nullptr;
    if (input->m_points->length() == 1 && input->m_ids->length() == 2 &&
        OpenDrawnForWrite(line, (*input->m_ids)[1]) == Acad::eOk)
        CutEnd(line, input->m_points->first());
    input->ResetAll();
    return kNextState;
}

// ---------------------------------------------------------------- charts

TangentChart::TangentChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Pick(new ActionTangent1, 186)
                      .JigTM(new ActionTangent2, new JigTangent, 187)
                      .List()) {}

Tangent2EntChart::Tangent2EntChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Point(new ActionTangent1, 188)
                      .Jig(new ActionTangent2Ent, new JigTangent, 189)
                      .List()) {}

BisectorChart::BisectorChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Pick(new ActionBisector1, 88)
                      .Pick(new ActionBisector1, 89)
                      .JigTM(new ActionBisector2, new JigBisector, 90)
                      .JigTM(new ActionBisector3, new JigBisector, 91)
                      .List()) {}

CenterAxisChart::CenterAxisChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Pick(new ActionCenterAxis0, 95)
                      .JigTM(new ActionCenterAxis1, new JigCenterAxis, 96)
                      .JigTM(new ActionCenterAxis2, new JigCenterAxis, 97)
                      .List()) {}
