// Circles: by centre and radius point, through two points with a typed
// radius, through three points, and tangent to picked curves through the
// host's circle command.
#include <cmath>
#include <cstdio>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/construct/HostCommand.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigCurves.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/resbuf.h"
#include "ed/aced.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeLinearEnt3d.h"
#include "ge/AcGeTol.h"

namespace {

// Both tangent charts use this filter. TangentPoints opens each pick as an AcDbCurve, so a type
// added here must derive from that class; otherwise the open fails and the circle is not drawn.
constexpr const wchar_t* kTangentCurves = L"LINE,POLYLINE,LWPOLYLINE,ARC,CIRCLE,ELLIPSE,SPLINE";

// "\n<text> <value>: " with the value in its short form.
std::wstring RadiusPrompt(double value) {
    // The callers pass a value already multiplied by LengthFactor, so the default in brackets is
    // in the same units as the number typed.
    return L"\n" + DrafterText(320) + L" <" + ShortNumber(value) + L">: ";
}

// The tangent points of the picked curves (UCS), each the curve's point
// nearest its pick point seen along the UCS normal, or the one the view
// shows under the pick where that is another; false when a curve cannot be
// opened.
bool TangentPoints(InputData* input, int count, AcGePoint3d* out) {
    // Ids and pick points are paired by index, so both lists need at least `count` entries. The
    // caller may use `out` only when the result is true.
    const AcGeVector3d normal = construct::UcsNormal();
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        AcDbCurve* curve = nullptr;
        if (acdbOpenObject(curve, (*input->m_ids)[i], AcDb::kForRead) != Acad::eOk) {
            ok = false;
            // Going on instead of returning lets the remaining curves still lose their highlight;
            // this entry of `out` stays unset.
            continue;
        }
        const AcGePoint3d pick = (*input->m_points)[i];
        // Starting from the pick itself gives `t` a usable value when the polyline has no protocol
        // object to ask.
        AcGePoint3d t = pick;
        if (AcDb2dPolyline::cast(curve)) {
            if (CorvaneEntityProtocols* proto = EngineProtocolsOf(curve))
                proto->GetClosestPoint(curve, pick, normal, t, false);
        } else {
            curve->getClosestPointTo(pick, normal, t, false);
        }
        t = construct::ShownAtPick(curve, pick, t);
        const ads_point w = {t.x, t.y, t.z};
        ads_point u = {0, 0, 0};
        // The circle command reads its points in the current UCS, while picks and curves are in
        // world coordinates. The false marks a point rather than a displacement, so the UCS origin
        // counts too.
        acdbWcs2Ucs(w, u, false);
        out[i].set(u[0], u[1], u[2]);
        curve->unhighlight();
        curve->close();
    }
    return ok;
}

// Steps 2 and 3 of the tangent circles after the pick with result r: -2
// drops the missed pick point, other codes than -1 go back to the chart.
// 0 means: go on.
int AfterTangentPick(int r, InputData* input) {
    if (r == kStayState) {
        // A point left without its entity would shift the pairing of ids and points for each later
        // pick.
        if (!input->m_points->isEmpty()) input->m_points->removeLast();
        return kStayState;
    }
    return r == kNextState ? 0 : r;
}

// A point as the host's command arguments take it.
struct HostPoint {
    // An ads_point is an array and cannot be returned by value, hence the wrapper. A temporary
    // HostPoint lives until the end of the full expression, so its `v` stays valid throughout the
    // acedCommandS call.
    explicit HostPoint(const AcGePoint3d& p) : v{p.x, p.y, p.z} {}
    ads_point v;
};

// The host creates the circle itself, so no pointer to it exists here; success is judged by the
// result of PostProcessNewEntities alone.
void AfterHostCircle() {
    if (PostProcessNewEntities() == 0) construct::Alert(165);
}

} // namespace

// Turns the circle already drawn by the jig into the final one by setting its geometry again from
// the two points. With other counts of points or ids nothing is changed and the input is just
// cleared.
int ActionCircle::Perform(InputData* input) {
    AcDbCircle* circle = nullptr;
    if (input->m_points->length() == 2 && input->m_ids->length() == 1 &&
        OpenDrawnForWrite(circle, input->m_ids->first()) == Acad::eOk) {
        // The plane through the centre with the UCS normal, which the new
        // circle takes.
        const AcGePoint3d c = (*input->m_points)[0];
        const AcGeVector3d normal = construct::UcsNormal();
        // Without the projection a point off the plane would make the radius too long: centre
        // (0,0,0), point (3,4,12) and normal Z give (3,4,0) and radius 5, not 13.
        const AcGePoint3d p = construct::Project((*input->m_points)[1], c, normal);
        const double r = (p - c).length();
        if (r != 0.0) {
            circle->setNormal(normal);
            circle->setCenter(c);
            circle->setRadius(r);
            // This call also closes the circle, so the marks are made from the local values and
            // not from the entity.
            construct::FinishJigEntity(circle);
            construct::CenterMarks(c, r, normal);
        } else {
            // The second point fell on the centre, or straight above or below it. The drawn circle
            // is erased, and closed here because FinishJigEntity is not reached.
            construct::Alert(10);
            circle->erase();
            circle->close();
        }
    }
    input->ResetAll();
    return kNextState;
}

// Finds the centre as a crossing of two circles of the wanted radius, one around each point, since
// the centre is equally far from both. Only the radius is typed; the loop repeats until it is
// large enough or the user cancels.
int ActionCircle2PointRad::Perform(InputData* input) {
    if (input->m_points->length() != 2) {
        input->ResetAll();
        return kNextState;
    }
    const AcGeVector3d normal = construct::UcsNormal();
    const AcGePoint3d a = (*input->m_points)[0];
    const AcGePoint3d b = construct::Project((*input->m_points)[1], a, normal);
    const AcGeVector3d v = b - a;
    const double factor = construct::LengthFactor();
    // No circle through both points can be smaller than half their distance. For points 10 apart
    // and a factor of 2, `least` is 10 in shown units; typing 12 passes and gives a radius of 6 in
    // the drawing.
    const double least = v.length() * 0.5 * factor;
    // Written as a negation so that a NaN is refused along with zero.
    if (!(least > 0.0)) {
        construct::Alert(61);
        input->ResetAll();
        return kNextState;
    }
    const std::wstring prompt = RadiusPrompt(least);
    double radius = 0.0;
    for (;;) {
        // The settings of acedInitGet hold for the next input call only, so they are given again
        // on each pass. Flags of 0 let Enter through as RTNONE, which takes the default.
        acedInitGet(0, nullptr);
        double value = 0.0;
        const int rc = acedGetReal(prompt.c_str(), &value);
        if (rc == RTNONE) {
            value = least;
        } else if (rc == RTCAN || rc == RTERROR) {
            // An input error would otherwise ask for ever.
            input->ResetAll();
            return kAbortChart;
        } else if (rc != RTNORM) {
            continue;
        }
        if (value < least) {
            construct::Alert(163);
            continue;
        }
        // The comparison above is in shown units; only here does the value return to drawing
        // units.
        radius = value / factor;
        break;
    }
    // At the least radius the two circles just touch, and the single crossing is the midpoint of
    // the two points.
    const AcGeCircArc3d around(a, normal, radius);
    const AcGeCircArc3d aroundB(b, normal, radius);
    int num = 0;
    AcGePoint3d p1, p2;
    if (around.intersectWith(aroundB, num, p1, p2, AcGeContext::gTol) && num > 0) {
        AcGePoint3d center = p1;
        if (num == 2 && v.angleTo(p1 - a) == 0.0) center = p2;
        auto* circle = new AcDbCircle;
        circle->setDatabaseDefaults();
        circle->setNormal(normal);
        circle->setCenter(center);
        circle->setRadius(radius);
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(circle)) proto->InitNewEntity(circle);
        AcDbObjectId id;
        if (TheAcadDb()->AppendEntity(id, circle, true) != Acad::eOk) delete circle;
        construct::CenterMarks(center, radius, normal);
    }
    input->ResetAll();
    return kNextState;
}

// Checks the second point before the third is asked for. On a repeat of the first point only the
// second is dropped, so the chart stays in this step and keeps the first.
int ActionArc3PointTest::Perform(InputData* input) {
    if (input->m_points->length() != 2) return kNextState;
    const AcGePoint3d first = (*input->m_points)[0];
    const AcGePoint3d p = construct::Project((*input->m_points)[1], first, construct::UcsNormal());
    if ((first - p).length() < AcGeContext::gTol.equalPoint()) {
        construct::Alert(10);
        input->m_points->removeLast();
        return kStayState;
    }
    return kNextState;
}

// Relies on ActionArc3PointTest having kept the first two points apart; here only the third point
// can still spoil the circle. Both refusals erase and close the drawn entity.
int ActionCircle3Point::Perform(InputData* input) {
    AcDbCircle* circle = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 1 &&
        OpenDrawnForWrite(circle, input->m_ids->first()) == Acad::eOk) {
        // The plane through the first point with the UCS normal, which the
        // new circle takes.
        const AcGePoint3d p0 = (*input->m_points)[0];
        const AcGeVector3d normal = construct::UcsNormal();
        const AcGePoint3d p1 = construct::Project((*input->m_points)[1], p0, normal);
        const AcGePoint3d p2 = construct::Project((*input->m_points)[2], p0, normal);
        // A third point on the first one is not caught here but by the colinear test: with p0 and
        // p2 at (0,0) and p1 at (5,0), both lines are the same.
        if ((p2 - p1).length() < AcGeContext::gTol.equalPoint()) {
            construct::Alert(10);
            circle->erase();
            circle->close();
        } else if (AcGeLine3d(p0, p1).isColinearTo(AcGeLine3d(p1, p2))) {
            construct::Alert(61);
            circle->erase();
            circle->close();
        } else {
            const AcGeCircArc3d arc(p0, p1, p2);
            circle->setNormal(normal);
            circle->setCenter(arc.center());
            circle->setRadius(arc.radius());
            construct::FinishJigEntity(circle);
            construct::CenterMarks(arc.center(), arc.radius(), arc.normal());
        }
    }
    input->ResetAll();
    return kNextState;
}

ActionCircle3Ent::ActionCircle3Ent() : ActionSelEntity(kTangentCurves, 1, 0, 0, 0) {}

int ActionCircle3Ent::Perform(InputData* input) {
    // Must be set before the base Perform runs, because the count check below and TangentPoints
    // need one pick point for each id.
    m_keepPickPoint = 1;
    const int r = AfterTangentPick(ActionSelEntity::Perform(input), input);
    if (r != 0) return r;
    // The chart has a single state, so staying in it is how the second and third picks are
    // collected.
    if (input->m_ids->length() != 3 || input->m_points->length() != 3) return kStayState;
    AcGePoint3d t[3];
    if (TangentPoints(input, 3, t)) {
        construct::ApertureScope aperture;
        // Each "_tan" is a one-time snap for the point after it. The host works out the true
        // tangency; the points only tell it which part of each curve is meant.
        acedCommandS(RTSTR, L"_circle", RTSTR, L"_3p", RTSTR, L"_tan", RT3DPOINT, HostPoint(t[0]).v, RTSTR,
                     L"_tan", RT3DPOINT, HostPoint(t[1]).v, RTSTR, L"_tan", RT3DPOINT, HostPoint(t[2]).v,
                     RTNONE);
        AfterHostCircle();
    }
    input->ResetAll();
    return kNextState;
}

ActionCircle2EntRad::ActionCircle2EntRad() : ActionSelEntity(kTangentCurves, 1, 0, 0, 0) {}

// Collects two picks in one state as ActionCircle3Ent does, then asks for the radius with
// CIRCLERAD as the default.
int ActionCircle2EntRad::Perform(InputData* input) {
    m_keepPickPoint = 1;
    const int r = AfterTangentPick(ActionSelEntity::Perform(input), input);
    if (r != 0) return r;
    if (input->m_ids->length() != 2 || input->m_points->length() != 2) return kStayState;
    AcGePoint3d t[2];
    if (TangentPoints(input, 2, t)) {
        const double factor = construct::LengthFactor();
        const double current = RealVar(L"CIRCLERAD", 0.0);
        // A radius of 0 or less is refused by the host and asked again.
        acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
        double value = 0.0;
        const int rc = acedGetReal(RadiusPrompt(current * factor).c_str(), &value);
        if (rc == RTCAN || rc == RTERROR) {
            input->ResetAll();
            return kAbortChart;
        }
        // CIRCLERAD is kept in drawing units and shown multiplied by the factor: 5 with a factor
        // of 2 is offered as 10, and typing 12 stores 6.
        if (rc == RTNORM && value > 0.0) SetRealVar(L"CIRCLERAD", value / factor);
        // Read back so that Enter, which stores nothing, uses the radius already in CIRCLERAD.
        const double radius = RealVar(L"CIRCLERAD", 0.0);
        construct::ApertureScope aperture;
        // Unlike "_3p", "_ttr" asks for tangent points by itself, so no "_tan" goes before them.
        acedCommandS(RTSTR, L"_circle", RTSTR, L"_ttr", RT3DPOINT, HostPoint(t[0]).v, RT3DPOINT,
                     HostPoint(t[1]).v, RTREAL, radius, RTNONE);
        AfterHostCircle();
    }
    input->ResetAll();
    return kNextState;
}

CircleChart::CircleChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 24)
                      .JigCircle(new ActionCircle, new JigCircle, 25)
                      .List()) {}

Circle2PointRadChart::Circle2PointRadChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 58)
                      .Jig(new ActionCircle2PointRad, nullptr, 59)
                      .List()) {}

// The order of the steps matters: the middle one tests the second point before JigCircle3P takes
// over for the third.
Circle3PointChart::Circle3PointChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 58)
                      .Jig(new ActionArc3PointTest, nullptr, 59)
                      .Jig(new ActionCircle3Point, new JigCircle3P, 60)
                      .List()) {}

Circle3EntChart::Circle3EntChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionCircle3Ent, 162).List()) {}

Circle2EntRadChart::Circle2EntRadChart()
    : ChartAction(1, new InputData, construct::States().Pick(new ActionCircle2EntRad, 164).List()) {}
