// Chamfers and fillets through the host's commands. Each curve goes with
// the point on it nearest its pick, which tells the host the part to keep.
// The host variables hold real-world lengths; for the one command they hold
// drawing lengths and are written back on every way out.
#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/construct/HostCommand.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "db/AcDbCurve.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

const wchar_t kFilletCurves[] = L"LINE,ARC,CIRCLE,ELLIPSE";

// The point of curve `id` nearest `pick` (the curve not extended) as the
// view shows it; the pick itself when the curve cannot be opened.
// `unhighlight` also takes the curve's highlight away.
AcGePoint3d NearestOnCurve(const AcDbObjectId& id, const AcGePoint3d& pick, bool unhighlight) {
    AcGePoint3d on = pick;
    AcDbCurve* curve = nullptr;
    if (acdbOpenObject(curve, id, AcDb::kForRead) != Acad::eOk) return on;
    if (unhighlight) curve->unhighlight();
    AcGePoint3d closest;
    if (curve->getClosestPointTo(pick, closest, false) == Acad::eOk)
        on = construct::ShownAtPick(curve, pick, closest);
    curve->close();
    return on;
}

// A corner changes both curves: with one of them on a locked layer none is
// made, and the user is told how many stay as they are.
bool CornerRefused(const AcDbObjectId& id0, const AcDbObjectId& id1) {
    AcDbObjectIdArray ids;
    ids.append(id0);
    ids.append(id1);
    const int locked = CountOnLockedLayers(ids);
    ReportLockedLayerUnchanged(locked);
    return locked > 0;
}

// A real system variable divided by the length factor while the scope lives.
class DrawingLength : public construct::RealVarScope {
public:
    DrawingLength(const wchar_t* name, double factor) : RealVarScope(name) {
        SetRealVar(name, Saved() / factor);
    }
};

// "_fillet" on the two curves at Q0 and Q1 (world): FILLETRAD in drawing
// units and APERTURE 1 meanwhile; alert 112 when the host does not end
// normally.
void FilletCurves(const AcDbObjectId& id0, const AcGePoint3d& q0, const AcDbObjectId& id1,
                  const AcGePoint3d& q1) {
    if (CornerRefused(id0, id1)) return;
    ads_name n0 = {0, 0}, n1 = {0, 0};
    if (acdbGetAdsName(n0, id0) != Acad::eOk || acdbGetAdsName(n1, id1) != Acad::eOk) return;
    const AcGePoint3d u0 = construct::WcsToUcs(q0), u1 = construct::WcsToUcs(q1);
    const ads_point a = {u0.x, u0.y, u0.z}, b = {u1.x, u1.y, u1.z};
    {
        DrawingLength radius(L"FILLETRAD", construct::LengthFactor());
        construct::ApertureScope aperture;
        const int rc = acedCommandS(RTSTR, L"_fillet", RTLB, RTENAME, n0, RT3DPOINT, a, RTLE, RTLB, RTENAME,
                                    n1, RT3DPOINT, b, RTLE, RTNONE);
        if (rc != RTNORM) construct::Alert(112);
    }
    PostProcessNewEntities();
}

// The radius question of the fillet charts: 0 (a sharp corner) or more is
// stored; a negative radius is refused with the host's words and asked again.
void AskFilletRadius() {
    double answer = 0.0;
    if (construct::AskReal(108, RealVar(L"FILLETRAD", 0.0), answer, RSG_NONEG) == RTNORM)
        SetRealVar(L"FILLETRAD", answer);
}

// The chamfer questions: length and angle (degrees asked, radians stored)
// with CHAMMODE not 0, else the two distances. Lengths and distances are 0
// or more, as the host's CHAMFER takes them; the angle is any angle.
void AskChamferSettings() {
    double answer = 0.0;
    // A cancel at the first question ends the chart: the second is not asked.
    if (ShortVar(L"CHAMMODE", 0) != 0) {
        int rc = construct::AskReal(103, RealVar(L"CHAMFERC", 0.0), answer, RSG_NONEG);
        if (rc == RTCAN) return;
        if (rc == RTNORM) SetRealVar(L"CHAMFERC", answer);
        rc = construct::AskReal(105, RealVar(L"CHAMFERD", 0.0) * 180.0 / M_PI, answer);
        if (rc == RTNORM) SetRealVar(L"CHAMFERD", answer * M_PI / 180.0);
        return;
    }
    int rc = construct::AskReal(103, RealVar(L"CHAMFERA", 0.0), answer, RSG_NONEG);
    if (rc == RTCAN) return;
    if (rc == RTNORM) SetRealVar(L"CHAMFERA", answer);
    rc = construct::AskReal(104, RealVar(L"CHAMFERB", 0.0), answer, RSG_NONEG);
    if (rc == RTNORM) SetRealVar(L"CHAMFERB", answer);
}

} // namespace

// ---------------------------------------------------------------- chamfer

ActionChamfer::ActionChamfer() : ActionSelEntity(L"LINE", 0, 0, 0, 0) {}

int ActionChamfer::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = ActionSelEntity::Perform(input);
    if (r == kNextState && input->m_ids->length() == 2 && input->m_points->length() == 2) {
        const AcDbObjectId id0 = (*input->m_ids)[0], id1 = (*input->m_ids)[1];
        const AcGePoint3d q0 = NearestOnCurve(id0, (*input->m_points)[0], true);
        const AcGePoint3d q1 = NearestOnCurve(id1, (*input->m_points)[1], false);
        ads_name n0 = {0, 0}, n1 = {0, 0};
        if (!CornerRefused(id0, id1) && acdbGetAdsName(n0, id0) == Acad::eOk &&
            acdbGetAdsName(n1, id1) == Acad::eOk) {
            const AcGePoint3d u0 = construct::WcsToUcs(q0), u1 = construct::WcsToUcs(q1);
            const ads_point a = {u0.x, u0.y, u0.z}, b = {u1.x, u1.y, u1.z};
            {
                const double k = construct::LengthFactor();
                DrawingLength first(L"CHAMFERA", k), second(L"CHAMFERB", k), length(L"CHAMFERC", k);
                acedCommandS(RTSTR, L"_chamfer", RTLB, RTENAME, n0, RT3DPOINT, a, RTLE, RTLB, RTENAME, n1,
                             RT3DPOINT, b, RTLE, RTNONE);
            }
            PostProcessNewEntities();
        }
    }
    input->ResetAll();
    return r;
}

// ---------------------------------------------------------------- fillets

ActionFillet2Ent1::ActionFillet2Ent1() : ActionSelEntity(kFilletCurves, 1, 0, 0, 0) {}

int ActionFillet2Ent1::Perform(InputData* input) {
    m_keepPickPoint = 1;
    return ActionSelEntity::Perform(input);
}

ActionFillet2Ent2::ActionFillet2Ent2() : ActionSelEntity(kFilletCurves, 0, 0, 0, 0) {}

int ActionFillet2Ent2::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = ActionSelEntity::Perform(input);
    if (r == kNextState && input->m_ids->length() == 2 && input->m_points->length() == 2) {
        const AcDbObjectId id0 = (*input->m_ids)[0], id1 = (*input->m_ids)[1];
        const AcGePoint3d q0 = NearestOnCurve(id0, (*input->m_points)[0], true);
        const AcGePoint3d q1 = NearestOnCurve(id1, (*input->m_points)[1], false);
        FilletCurves(id0, q0, id1, q1);
    }
    input->ResetAll();
    return r;
}

ActionFillet::ActionFillet() : ActionSelEntity(kFilletCurves, 0, 0, 0, 0) {}

int ActionFillet::Perform(InputData* input) {
    m_keepPickPoint = 1;
    ReservePreselected(2);
    const int r = ActionSelEntity::Perform(input);
    if (r == kNextState && input->m_ids->length() == 1) UsePreselected(input, 2);
    if (r == kNextState && input->m_ids->length() == 2 && input->m_points->length() == 1) {
        const AcGePoint3d p = input->m_points->first();
        const AcDbObjectId id0 = (*input->m_ids)[0], id1 = (*input->m_ids)[1];
        FilletCurves(id0, NearestOnCurve(id0, p, true), id1, NearestOnCurve(id1, p, true));
    } else {
        construct::Alert(112);
    }
    input->ResetAll();
    return r;
}

// ---------------------------------------------------------------- charts

ChamferChart::ChamferChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Pick(new ActionSelEntity(L"LINE", 1, 0, 0, 1), 106)
                      .Pick(new ActionChamfer, 107)
                      .List()) {
    AskChamferSettings();
}

Fillet2EntChart::Fillet2EntChart()
    : ChartAction(
          1, new InputData,
          construct::States().Pick(new ActionFillet2Ent1, 109).Pick(new ActionFillet2Ent2, 110).List()) {
    AskFilletRadius();
}

FilletChart::FilletChart()
    : ChartAction(1, new InputData, construct::States().Point(new ActionFillet, 111).List()) {
    AskFilletRadius();
}
