// Zoom and UCS commands with picked points, and the UCS rotation, text angle
// and dimension angle taken from a picked line.
#include <cmath>

#include "EditSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/edit/EntityCharts.h"
#include "engine/input/Sampler.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"

namespace {

// Turns picked points or entities into zoom and UCS commands, or into the drawing's text and
// dimension angles. Points go through edit::ToUcs on their way to a command, because commands read
// coordinates in the current UCS. Snaps are off while a command with points runs, so that object
// snap cannot pull them elsewhere. The last state of each chart holds the action that does the
// work, and it acts only once the record has the points or ids it needs. The three angle charts
// share one action, told apart by its mode.
constexpr double kPi = 3.141592653589793;
// The margin around a zoomed object, user units.
constexpr double kZoomMargin = 5.0;

// Keeps the converted point as the plain array acedCommandS takes by address, so the object has to
// live until the command has returned.
struct UcsPoint {
    explicit UcsPoint(const AcGePoint3d& world) {
        const AcGePoint3d p = edit::ToUcs(world);
        xyz[0] = p.x;
        xyz[1] = p.y;
        xyz[2] = p.z;
    }
    ads_point xyz;
};

void HighlightWorkList() {
    if (AcadDb* adb = TheAcadDb()) adb->HighlightWorkList(true);
}

// "_zoom" "_w" from `a` to `b`, both in user coordinates already.
void ZoomWindow(const ads_point a, const ads_point b) {
    // The guard lasts until the function returns, and acedCommandS finishes the command before
    // that, so snaps are off for the whole zoom.
    edit::SnapsOff snaps;
    acedCommandS(RTSTR, L"_zoom", RTSTR, L"_w", RT3DPOINT, a, RT3DPOINT, b, RTNONE);
}

} // namespace

// Takes radians from 0 up to a full turn and turns text that would read upside down by half a
// turn: 135 degrees becomes -45 and 200 becomes 20. Exactly 90 and exactly 270 stay as they are.
double FoldTextAngle(double angle) {
    return angle > kPi / 2 && angle < 3 * kPi / 2 ? angle - kPi : angle;
}

// Differs from the text rule only at the upper limit: 270 degrees is folded to 90 here, so both
// directions of a vertical line give the same dimension angle.
double FoldDimAngle(double angle) {
    return angle > kPi / 2 && angle <= 3 * kPi / 2 ? angle - kPi : angle;
}

int ActionZoomWin::Perform(InputData* input) {
    // Any other number of points leaves the view alone, and the chart moves on just the same.
    if (input->m_points->length() != 2) return kNextState;
    const UcsPoint a((*input->m_points)[0]);
    const UcsPoint b((*input->m_points)[1]);
    ZoomWindow(a.xyz, b.xyz);
    HighlightWorkList();
    return kNextState;
}

int ActionZoomCenter::Perform(InputData* input) {
    if (input->m_points->length() != 1) return kNextState;
    AcadDb* adb = TheAcadDb();
    const AcGePoint3d last = adb ? adb->GetLastPoint() : AcGePoint3d::kOrigin;
    const UcsPoint centre(input->m_points->first());
    {
        // The inner block ends the snap guard before the last point is put back.
        edit::SnapsOff snaps;
        acedCommandS(RTSTR, L"_zoom", RTSTR, L"_c", RT3DPOINT, centre.xyz, RTSTR, L"", RTNONE);
    }
    // The zoom moved the last point; the drawing keeps its own.
    if (adb) adb->SetLastPoint(last);
    HighlightWorkList();
    return kNextState;
}

int ActionUCSOrigin::Perform(InputData* input) {
    if (input->m_points->length() != 1) return kNextState;
    const UcsPoint origin(input->m_points->first());
    {
        edit::SnapsOff snaps;
        acedCommandS(RTSTR, L"_ucs", RTSTR, L"_o", RT3DPOINT, origin.xyz, RTNONE);
    }
    // UCSICON is a sum of bits: 1 shows the icon and 2 places it at the origin, so 3 makes the new
    // origin visible.
    SetShortVar(L"ucsicon", 3);
    return kNextState;
}

int ActionUCS3Point::Perform(InputData* input) {
    if (input->m_points->length() != 3) return kNextState;
    const UcsPoint a((*input->m_points)[0]);
    const UcsPoint b((*input->m_points)[1]);
    const UcsPoint c((*input->m_points)[2]);
    {
        edit::SnapsOff snaps;
        // The order of the points matters to the command: new origin, a point on the positive X
        // axis, then a point on the positive Y side of the XY plane.
        acedCommandS(RTSTR, L"_ucs", RTSTR, L"_3", RT3DPOINT, a.xyz, RT3DPOINT, b.xyz, RT3DPOINT, c.xyz,
                     RTNONE);
    }
    SetShortVar(L"ucsicon", 3);
    return kNextState;
}

ActionZoomObject::ActionZoomObject() : ActionSelEntity(L"", 0, 0, 1, 0) {}

int ActionZoomObject::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && !input->m_ids->isEmpty()) {
        AcDbExtents extents;
        bool found = false;
        for (const AcDbObjectId& id : *input->m_ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            AcDbExtents own;
            // Entities without usable extents are left out. The found flag is needed because a
            // default AcDbExtents holds no valid box, which must not reach the zoom.
            if (ent->getGeomExtents(own) == Acad::eOk) {
                extents.addExt(own);
                found = true;
            }
            ent->close();
        }
        // A box with a diagonal of 1e10 or more is not zoomed to.
        if (found && extents.minPoint().distanceTo(extents.maxPoint()) < 1e10) {
            AcGePoint3d low = edit::ToUcs(extents.minPoint());
            AcGePoint3d high = edit::ToUcs(extents.maxPoint());
            // The corners in user coordinates may have swapped in a turned UCS.
            const AcGePoint3d lo(std::fmin(low.x, high.x), std::fmin(low.y, high.y), low.z);
            const AcGePoint3d hi(std::fmax(low.x, high.x), std::fmax(low.y, high.y), high.z);
            const ads_point a = {lo.x - kZoomMargin, lo.y - kZoomMargin, lo.z};
            const ads_point b = {hi.x + kZoomMargin, hi.y + kZoomMargin, hi.z};
            ZoomWindow(a, b);
        }
    }
    input->ResetAll();
    return picked;
}

ActionSetAngle::ActionSetAngle() : ActionSelEntity(L"LINE", 0, 0, 0, 0) {}

int ActionSetAngle::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState) return picked;
    if (input->m_ids->length() != 1) return kNextState;
    AcDbLine* line = nullptr;
    if (acdbOpenObject(line, input->m_ids->first(), AcDb::kForRead) != Acad::eOk) return kNextState;
    const AcGeVector3d normal = line->normal();
    // Lines lying in a plane tilted against the UCS are passed over without any change. A normal
    // pointing the opposite way still counts as parallel.
    if (normal.isParallelTo(edit::UcsNormal(), AcGeContext::gTol)) {
        const AcGeVector3d along = line->endPoint() - line->startPoint();
        // The angle is the UCS's: about its own Z axis, also where the line's
        // normal points the other way (a UCS turned over).
        const double angle = edit::AngleAbout(edit::UcsXDir(), along, edit::UcsNormal());
        switch (mode) {
        case kUcsRotation:
            // The angle is in radians and the command takes degrees. It is not folded, so the
            // direction of the line counts: one drawn from right to left turns the UCS by 180
            // degrees, while text would get 0.
            acedCommandS(RTSTR, L"_ucs", RTSTR, L"_z", RTREAL, angle * 180.0 / kPi, RTNONE);
            SetShortVar(L"ucsicon", 3);
            break;
        case kTextAngle:
            if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite))
                vars->SetTextRotation(FoldTextAngle(angle), true);
            break;
        case kDimAngle:
            if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) {
                // The angle belongs to a rotated dimension, so the type is switched along with it.
                vars->SetDimType(CorvaneVars::kDimRotated, false);
                vars->SetDimBow(0, false);
                vars->SetDimAngle(FoldDimAngle(angle), true);
            }
            CloseTheCorvaneVars();
            break;
        default:
            break;
        }
    }
    line->close();
    return kNextState;
}

namespace {

// The constructor takes no mode, so it is set here before the action goes into a chart's state
// list; Perform does nothing with the line for a mode it does not know.
ActionSetAngle* AngleAction(int mode) {
    auto* action = new ActionSetAngle;
    action->mode = mode;
    return action;
}

} // namespace

ZoomWinChart::ZoomWinChart()
    : ChartAction(
          0, new InputData,
          edit::States().Point(new Action, 4).Point(new ActionZoomWin, 5, new SamplerSelectRect).List()) {}

ZoomCenterChart::ZoomCenterChart()
    : ChartAction(0, new InputData, edit::States().Point(new ActionZoomCenter, 55).List()) {}

UCSOriginChart::UCSOriginChart()
    : ChartAction(0, new InputData, edit::States().Jig(new ActionUCSOrigin, 93).List()) {}

UCSRotateChart::UCSRotateChart()
    : ChartAction(0, new InputData,
                  edit::States().Pick(AngleAction(ActionSetAngle::kUcsRotation), 94).List()) {}

TextAngleChart::TextAngleChart()
    : ChartAction(0, new InputData,
                  edit::States().Pick(AngleAction(ActionSetAngle::kTextAngle), 236).List()) {}

DimAngleChart::DimAngleChart()
    : ChartAction(0, new InputData, edit::States().Pick(AngleAction(ActionSetAngle::kDimAngle), 237).List()) {
}

// The first two states only add their points; the third adds the last one, and its action then
// finds the three it checks for.
UCS3PointChart::UCS3PointChart()
    : ChartAction(
          0, new InputData,
          edit::States().Jig(new Action, 294).Jig(new Action, 295).Jig(new ActionUCS3Point, 296).List()) {}

ZoomObjectChart::ZoomObjectChart()
    : ChartAction(0, new InputData, edit::States().Pick(new ActionZoomObject, 136).List()) {}
