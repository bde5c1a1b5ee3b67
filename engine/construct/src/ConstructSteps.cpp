/*
 * Gives the construction charts their shared steps: finishing a drawn entity, adding centre axes
 * and markers, converting units and coordinates, prompting, and building the list of chart states.
 * A chart constructor chains calls on States, each pairing a point or entity getter with the
 * action that handles its input. Those actions then call the free functions here. Switches such as
 * the axis and marker modes and the scale are read from the drawing's variables at each call, so a
 * change takes effect at the next use.
 */
#include "engine/construct/ConstructSteps.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/PiecePick.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/input/GetJigPoint.h"
#include "engine/input/GetPoint.h"
#include "engine/input/JigEntity.h"
#include "engine/input/JigGeometry.h"
#include "engine/input/Sampler.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"

namespace construct {

// Expects an entity open for write and closes it, so the caller must not touch the pointer
// afterwards. Colour and protocol setup come first because they need it open.
void FinishJigEntity(AcDbEntity* ent) {
    if (!ent) return;
    // An entity that belongs to no database yet takes the current colour of the working one.
    AcDbDatabase* db = ent->database();
    if (!db) db = acdbHostApplicationServices()->workingDatabase();
    if (db) ent->setColor(db->cecolor(), true);
    if (CorvaneEntityProtocols* proto = EngineProtocolsOf(ent)) proto->InitNewEntity(ent);
    TheAcadDb()->RegisterCreatedEntity(ent);
    ent->close();
}

// Takes two radii so that unequal axes work too: `r1` goes with `first`, `r2` with the direction a
// quarter turn from it about `normal`. With X and normal Z the second axis runs along Y.
void CenterMarks(const AcGePoint3d& center, double r1, double r2, const AcGeVector3d& first,
                 const AcGeVector3d& normal) {
    CvAcadDbConfig* config = TheConfigMgr();
    const int pen = config->GetPenColor(1);
    const int percent = config->GetCenterAxisPct();
    AcadDb* adb = TheAcadDb();
    if (TheCorvaneVars(AcDb::kForRead)->GetCreateAxisMode(true)) {
        AcGeVector3d direction = first;
        adb->CreateCircleAxis(center, r1, direction, pen, percent, false);
        // Starting again from `first` keeps the right angle whatever the first call did to
        // `direction`.
        direction = first;
        direction.rotateBy(M_PI / 2, normal);
        adb->CreateCircleAxis(center, r2, direction, pen, percent, false);
    }
    if (TheCorvaneVars(AcDb::kForRead)->GetCreateMarkerMode(true)) adb->CreateMarker(center, normal, pen);
}

// The round case: both axes have the same radius and the first follows the X axis of the current
// UCS.
void CenterMarks(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    CenterMarks(center, radius, radius, db ? db->ucsxdir() : AcGeVector3d::kXAxis, normal);
}

void MarkerIfWanted(const AcGePoint3d& center, const AcGeVector3d& normal) {
    if (TheCorvaneVars(AcDb::kForRead)->GetCreateMarkerMode(true))
        TheAcadDb()->CreateMarker(center, normal, TheConfigMgr()->GetPenColor(1));
}

// Shown length per drawing unit: a scale of 0.5 with a DIMLFAC of 4 gives 2. Callers divide by the
// result, so a zero, negative or non-finite product becomes 1.
double LengthFactor() {
    const double scale = TheCorvaneVars(AcDb::kForRead)->GetScale(true);
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const double f = scale * (db ? db->dimlfac() : 1.0);
    return std::isfinite(f) && f > 0.0 ? f : 1.0;
}

AcGeVector3d UcsNormal() {
    return jiggeo::UcsNormal();
}

// Falls back to the UCS normal when the id does not open as a line or its normal has no length, so
// callers need no error path.
AcGeVector3d LineNormal(const AcDbObjectId& id) {
    AcDbLine* line = nullptr;
    if (acdbOpenObject(line, id, AcDb::kForRead) != Acad::eOk) return UcsNormal();
    const AcGeVector3d normal = line->normal();
    line->close();
    return normal.isZeroLength() ? UcsNormal() : normal;
}

AcGePoint3d Project(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal) {
    return jiggeo::ProjectOnPlane(point, origin, normal);
}

AcGePoint3d ShownAtPick(AcDbCurve* curve, const AcGePoint3d& pick, const AcGePoint3d& found) {
    if (!curve) return found;
    // Seen along the view the curve's point under the pick; where the view
    // shows it as near as `found` (the usual plan view), `found` stays.
    PiecePick under(pick);
    // Offered first, so that `seen` replaces it at the end only if PiecePick accepts the later
    // offer.
    under.Offer(found);
    const AcGeVector3d look = CvViewDirection();
    AcGePoint3d seen;
    // Stays an error for a polyline without a protocol object, which then returns `found`.
    Acad::ErrorStatus es = Acad::eNotApplicable;
    if (AcDb2dPolyline::cast(curve)) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve))
            es = proto->GetClosestPoint(curve, pick, look, seen, false);
    } else {
        es = curve->getClosestPointTo(pick, look, seen, false);
    }
    if (es != Acad::eOk) return found;
    // A curve seen edge-on shows several points there, one over another:
    // the one nearest to the pick.
    AcDbLine ray(seen, seen + look);
    // kExtendArg lengthens only the ray, so each crossing lies on the curve itself.
    AcGePoint3dArray over;
    if (curve->intersectWith(&ray, AcDb::kExtendArg, over) == Acad::eOk)
        for (const AcGePoint3d& p : over)
            if (p.distanceTo(pick) < seen.distanceTo(pick)) seen = p;
    return under.Offer(seen) ? seen : found;
}

void Alert(int number) {
    acedAlert(DrafterText(number).c_str());
}

// Converts a position, not a direction: with the UCS origin at (10,0,0) and parallel axes,
// (12,3,0) becomes (2,3,0).
AcGePoint3d WcsToUcs(const AcGePoint3d& point) {
    const ads_point w = {point.x, point.y, point.z};
    ads_point u = {0, 0, 0};
    acdbWcs2Ucs(w, u, false);
    return AcGePoint3d(u[0], u[1], u[2]);
}

// Writes `answer` only when a number was typed. After Enter or a cancel it keeps the caller's
// value, so the returned code must be checked. No LengthFactor is applied here.
int AskReal(int text, double shown, double& answer, int initFlags) {
    const std::wstring prompt = L"\n" + DrafterText(text) + L" <" + ShortNumber(shown) + L">: ";
    acedInitGet(initFlags, nullptr);
    double value = 0.0;
    // A cancel here ends the chart that asks before its first state.
    const int rc = NotePrompt(acedGetReal(prompt.c_str(), &value));
    if (rc == RTNORM) answer = value;
    return rc;
}

// States run in the order they are added; returning the object itself is what allows the chained
// calls.
States& States::Add(GetPointBase* getter, Action* action) {
    m_list.Append(new ChartState{getter, action});
    return *this;
}

namespace {
// Lets a chart pass null for a step without a preview of its own, as the first step of CircleChart
// does.
JigEntity* OrPlain(JigEntity* jig) {
    return jig ? jig : new JigEntity(0, 0);
}
const wchar_t* Prompt(int n) {
    return DrafterText(n).c_str();
}
} // namespace

States& States::Jig(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigPoint(OrPlain(jig), Prompt(prompt), 0), action);
}
States& States::DimJig(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigDimPoint(OrPlain(jig), Prompt(prompt)), action);
}
States& States::JigTM(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigPointTM(OrPlain(jig), Prompt(prompt)), action);
}
States& States::JigCircle(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigCirclePoint(OrPlain(jig), Prompt(prompt)), action);
}
States& States::JigEllipse(Action* action, JigEntity* jig, int prompt) {
    return Add(new GetJigEllipsePoint(OrPlain(jig), Prompt(prompt)), action);
}
// Pick and Point use a Sampler in place of a jig, so these steps take no preview entity.
States& States::Pick(Action* action, int prompt) {
    return Add(new GetEntities(new Sampler(0), Prompt(prompt)), action);
}
States& States::Point(Action* action, int prompt) {
    return Add(new GetPoint(new Sampler(0), Prompt(prompt)), action);
}

} // namespace construct
