// Parallels at a distance or through a point, the same on the work list's
// single entity (equidistants), and perpendiculars onto a curve. The
// offsets are the host's offset command; the perpendicular's foot is found
// here and the jig's preview line is cut to it.
#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/construct/HostCommand.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLines.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"

namespace {

const wchar_t kOffsetCurves[] = L"LINE,POLYLINE,LWPOLYLINE,ARC,CIRCLE,ELLIPSE,SPLINE";

// OFFSETDIST when it holds a distance; the host keeps -1 there for the
// through mode, which shows and offsets as 1.
double OffsetDistance() {
    const double d = RealVar(L"OFFSETDIST", -1.0);
    return d > 0.0 ? d : 1.0;
}

// Asked once by the distance charts: a distance above 0 is stored; 0 and
// negatives are refused with the host's words and asked again.
void AskOffsetDistance(int text) {
    double answer = 0.0;
    if (construct::AskReal(text, OffsetDistance(), answer, RSG_NOZERO | RSG_NONEG) == RTNORM)
        SetRealVar(L"OFFSETDIST", answer);
}

void UnhighlightEntity(const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    ent->unhighlight();
    ent->close();
}

// A parallel is a copy: of an entity on a locked layer (not the current
// one) none is made, and the user is told.
bool LeftOnLockedLayer(const AcDbObjectId& id) {
    if (!IsLockedForCopy(id)) return false;
    ReportLockedLayerUnchanged(1);
    return true;
}

// "_offset" by distance: OFFSETDIST (real-world) divided by the length
// factor for the host, the real-world distance written back afterwards,
// also when the host refuses. APERTURE is 1 meanwhile.
void OffsetByDistance(const ads_name name, const AcGePoint3d& sideWcs) {
    const double d = OffsetDistance();
    construct::RealVarScope distance(L"OFFSETDIST", d);
    construct::ApertureScope aperture;
    const AcGePoint3d u = construct::WcsToUcs(sideWcs);
    const ads_point side = {u.x, u.y, u.z};
    acedCommandS(RTSTR, L"_offset", RTREAL, d / construct::LengthFactor(), RTENAME, name, RT3DPOINT, side,
                 RTSTR, L"", RTNONE);
}

// "_offset" through a point; OFFSETDIST stays as it was.
void OffsetThrough(const ads_name name, const AcGePoint3d& throughWcs) {
    construct::RealVarScope distance(L"OFFSETDIST");
    const AcGePoint3d u = construct::WcsToUcs(throughWcs);
    const ads_point through = {u.x, u.y, u.z};
    acedCommandS(RTSTR, L"_offset", RTSTR, L"_t", RTENAME, name, RT3DPOINT, through, RTSTR, L"", RTNONE);
}

// The work list's only entity as an entity name; false when the list does
// not hold exactly one.
bool SingleWorkListEntity(ads_name& name) {
    AcDbObjectIdArray* list = TheAcadDb()->GetWorkListEntities();
    return list && list->length() == 1 && !LeftOnLockedLayer(list->first()) &&
           acdbGetAdsName(name, list->first()) == Acad::eOk;
}

// The entities just made replace the work list and join the actual group.
void NewEntitiesBecomeWorkList() {
    AcDbObjectIdArray made;
    TheGroupMgr()->GetNewEntities(made);
    AcadDb* adb = TheAcadDb();
    adb->ClearWorkList(false);
    if (!made.isEmpty()) adb->AddToWorkList(&made);
    PostProcessNewEntities();
}

void ShowWorkList() {
    acedCommandS(RTSTR, L"_redraw", RTNONE);
    TheAcadDb()->HighlightWorkList(true);
}

// The foot of `pick` on `curve` seen along `normal`, lifted back onto the
// curve itself along the normal.
AcGePoint3d PerpendicularFoot(AcDbCurve* curve, const AcGePoint3d& pick, const AcGeVector3d& normal) {
    AcDbCurve* made = nullptr;
    std::unique_ptr<AcDbCurve> projected;
    if (curve->getOrthoProjectedCurve(AcGePlane(pick, normal), made) == Acad::eOk && made != curve)
        projected.reset(made);
    AcDbCurve* flat = projected ? projected.get() : curve;
    AcGePoint3d foot = pick;
    AcGePoint3d closest;
    if (AcDb2dPolyline::cast(flat)) {
        CorvaneEntityProtocols* proto = EngineProtocolsOf(flat);
        if (proto && proto->GetClosestPoint(flat, pick, normal, closest, true) == Acad::eOk) foot = closest;
    } else if (flat->getClosestPointTo(pick, closest, true) == Acad::eOk) {
        foot = closest;
    }
    AcDbLine along(foot, foot + normal);
    AcGePoint3dArray hits;
    if (curve->intersectWith(&along, AcDb::kExtendBoth, hits) == Acad::eOk && hits.length() > 0)
        foot = hits[0];
    return foot;
}

} // namespace

// ---------------------------------------------------------------- parallels

ActionParallel::ActionParallel() : ActionSelEntity(kOffsetCurves, 0, 0, 0, 0) {}

int ActionParallel::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = ActionSelEntity::Perform(input);
    ads_name name = {0, 0};
    if (r == kNextState && input->m_ids->length() == 1 && input->m_points->length() == 1 &&
        !LeftOnLockedLayer(input->m_ids->first()) &&
        acdbGetAdsName(name, input->m_ids->first()) == Acad::eOk) {
        OffsetByDistance(name, input->m_points->first());
        PostProcessNewEntities();
    }
    input->ResetAll();
    return r;
}

int ActionParallelThruPoint::Perform(InputData* input) {
    if (input->m_ids->length() == 1 && input->m_points->length() == 1) {
        UnhighlightEntity(input->m_ids->first());
        ads_name name = {0, 0};
        if (!LeftOnLockedLayer(input->m_ids->first()) &&
            acdbGetAdsName(name, input->m_ids->first()) == Acad::eOk) {
            OffsetThrough(name, input->m_points->first());
            PostProcessNewEntities();
        }
    }
    input->ResetAll();
    return kNextState;
}

// ---------------------------------------------------------------- equidistants

int ActionEquidistant::Perform(InputData* input) {
    ads_name name = {0, 0};
    if (input->m_points->length() == 1 && SingleWorkListEntity(name)) {
        OffsetByDistance(name, input->m_points->first());
        NewEntitiesBecomeWorkList();
    }
    input->ResetAll();
    ShowWorkList();
    return kNextState;
}

int ActionEquidistantThruPoint::Perform(InputData* input) {
    ads_name name = {0, 0};
    if (input->m_points->length() == 1 && SingleWorkListEntity(name)) {
        OffsetThrough(name, input->m_points->first());
        NewEntitiesBecomeWorkList();
    }
    input->ResetAll();
    ShowWorkList();
    return kNextState;
}

// ---------------------------------------------------------------- perpendiculars

int ActionPerpendicular::Perform(InputData* input) {
    AcDbLine* line = nullptr;
    if (input->m_points->length() == 1 && input->m_ids->length() == 2 &&
        OpenDrawnForWrite(line, (*input->m_ids)[1]) == Acad::eOk) {
        AcGePoint3d pick = input->m_points->first();
        AcGePoint3d foot = pick;
        const AcGeVector3d normal = TheAcadDb()->GetUcsNormal();
        AcDbCurve* curve = nullptr;
        if (acdbOpenObject(curve, input->m_ids->first(), AcDb::kForRead) == Acad::eOk) {
            foot = PerpendicularFoot(curve, pick, normal);
            curve->close();
        }
        pick = TheAcadDb()->GetOrthoProjectPoint(pick, AcGePlane(foot, normal));
        line->setStartPoint(pick);
        line->setEndPoint(foot);
        if (pick.isEqualTo(foot, AcGeContext::gTol)) {
            construct::Alert(10);
            line->erase();
            line->close();
        } else {
            construct::FinishJigEntity(line);
        }
    }
    input->ResetAll();
    return kNextState;
}

// ---------------------------------------------------------------- charts

PerpendicularChart::PerpendicularChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Pick(new ActionSelEntity(kOffsetCurves, 0, 0, 0, 0), 98)
                      .JigTM(new ActionPerpendicular, new JigPerpendicular, 99)
                      .List()) {}

ParallelChart::ParallelChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionParallel, 101).List()) {
    AskOffsetDistance(100);
}

ParallelThruPointChart::ParallelThruPointChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Pick(new ActionSelEntity(kOffsetCurves, 1, 0, 0, 0), 101)
                      .Jig(new ActionParallelThruPoint, nullptr, 102)
                      .List()) {}

EquidistantChart::EquidistantChart()
    : ChartAction(1, new InputData, construct::States().Point(new ActionEquidistant, 241).List()) {
    AskOffsetDistance(240);
}

EquidistantThruPointChart::EquidistantThruPointChart()
    : ChartAction(1, new InputData,
                  construct::States().Jig(new ActionEquidistantThruPoint, nullptr, 242).List()) {}
