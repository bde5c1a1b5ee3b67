// Arcs by centre, start and end; arcs through three points; ellipses by
// centre, axis direction and extent.
#include <cmath>

#include "engine/construct/ConstructCharts.h"
#include "engine/construct/ConstructSteps.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/input/JigCurves.h"
#include "engine/input/JigGeometry.h"
#include "db/AcDbArc.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHostApplicationServices.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeLinearEnt3d.h"
#include "ge/AcGeTol.h"

namespace {

void Refuse(AcDbEntity* ent, int message) {
    construct::Alert(message);
    ent->erase();
    ent->close();
}

} // namespace

int ActionArc::Perform(InputData* input) {
    AcDbArc* arc = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 1 &&
        OpenDrawnForWrite(arc, input->m_ids->first()) == Acad::eOk) {
        // The plane through the centre with the UCS normal, which the new
        // arc takes; its angles are measured about that normal.
        const AcGePoint3d c = (*input->m_points)[0];
        const AcGeVector3d normal = construct::UcsNormal();
        const AcGePoint3d p1 = construct::Project((*input->m_points)[1], c, normal);
        const AcGePoint3d p2 = construct::Project((*input->m_points)[2], c, normal);
        const AcGeVector3d u1 = p1 - c;
        const AcGeVector3d u2 = p2 - c;
        const double r = u1.length();
        if (r > 0.0 && u2.length() > 0.0) {
            arc->setNormal(normal);
            arc->setCenter(c);
            arc->setRadius(r);
            const double start = jiggeo::AngleAbout(u1, normal);
            // An end on the start's ray closes the arc to the whole circle
            // (equal angles), whatever the rounding of points typed in a UCS
            // made of the two angles: a hair's sweep or a whole turn.
            const double end = u2.isCodirectionalTo(u1) ? start : jiggeo::AngleAbout(u2, normal);
            arc->setStartAngle(start);
            arc->setEndAngle(end);
            construct::FinishJigEntity(arc);
            construct::MarkerIfWanted(c, normal);
        } else {
            Refuse(arc, 10);
        }
    }
    input->ResetAll();
    return kNextState;
}

int ActionArc3Point::Perform(InputData* input) {
    AcDbArc* arc = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 1 &&
        OpenDrawnForWrite(arc, input->m_ids->first()) == Acad::eOk) {
        // The plane through the first point with the UCS normal, which the
        // new arc takes.
        const AcGePoint3d p0 = (*input->m_points)[0];
        const AcGeVector3d normal = construct::UcsNormal();
        const AcGePoint3d p1 = construct::Project((*input->m_points)[1], p0, normal);
        const AcGePoint3d p2 = construct::Project((*input->m_points)[2], p0, normal);
        if ((p2 - p1).length() < AcGeContext::gTol.equalPoint()) {
            Refuse(arc, 10);
        } else if (AcGeLine3d(p0, p1).isColinearTo(AcGeLine3d(p1, p2))) {
            Refuse(arc, 61);
        } else {
            const AcGeCircArc3d through(p0, p1, p2);
            const AcGePoint3d m = through.center();
            const double a0 = jiggeo::AngleAbout(p0 - m, normal);
            const double a2 = jiggeo::AngleAbout(p2 - m, normal);
            arc->setNormal(normal);
            arc->setCenter(m);
            arc->setRadius(through.radius());
            // Counter-clockwise about the entity's normal through the second point.
            const bool sameWay = through.normal().isCodirectionalTo(normal, AcGeContext::gTol);
            arc->setStartAngle(sameWay ? a0 : a2);
            arc->setEndAngle(sameWay ? a2 : a0);
            construct::FinishJigEntity(arc);
            construct::MarkerIfWanted(m, through.normal());
        }
    }
    input->ResetAll();
    return kNextState;
}

int ActionEllipseOrtho::Perform(InputData* input) {
    if (input->m_points->length() != 1) return kStayState;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db || !db->orthomode()) return kNextState;
    input->m_points->append(input->m_points->first() + db->ucsxdir());
    return 2;
}

int ActionEllipse::Perform(InputData* input) {
    AcDbEllipse* ellipse = nullptr;
    if (input->m_points->length() == 3 && input->m_ids->length() == 1 &&
        OpenDrawnForWrite(ellipse, input->m_ids->first()) == Acad::eOk) {
        const AcGePoint3d c = (*input->m_points)[0];
        const AcGeVector3d normal = ellipse->normal();
        const AcGePoint3d a = construct::Project((*input->m_points)[1], c, normal);
        const AcGePoint3d e = construct::Project((*input->m_points)[2], c, normal);
        const AcGeVector3d axis = a - c;
        const AcGeVector3d w = e - c;
        double phi = w.angleTo(axis);
        if (phi > M_PI / 2) phi = M_PI - phi;
        const double tol = AcGeContext::gTol.equalPoint();
        // An extent point square to the axis gives no second axis either: a
        // ratio of 0 or a needle of rounding, refused as on the axis.
        if (!(phi >= tol) || M_PI / 2 - phi < tol) {
            Refuse(ellipse, 61);
        } else {
            const double along = w.length() * std::cos(phi);
            const double across = w.length() * std::sin(phi);
            AcGeVector3d major = axis;
            double radius = along;
            double ratio = 0.0;
            if (across > along) {
                major.rotateBy(M_PI / 2, normal);
                radius = across;
                ratio = along / across;
            } else {
                ratio = across / along;
            }
            major.normalize();
            major *= radius;
            if (ellipse->set(c, normal, major, ratio, 0.0, 2 * M_PI) != Acad::eOk) {
                Refuse(ellipse, 61);
            } else {
                construct::FinishJigEntity(ellipse);
                construct::CenterMarks(c, along, across, axis, normal);
            }
        }
    }
    input->ResetAll();
    return kNextState;
}

ArcChart::ArcChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 26)
                      .Jig(new Action, nullptr, 27)
                      .JigTM(new ActionArc, new JigArc, 28)
                      .List()) {}

Arc3PointChart::Arc3PointChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new Action, nullptr, 27)
                      .Jig(new ActionArc3PointTest, nullptr, 29)
                      .JigTM(new ActionArc3Point, new JigArc3P, 28)
                      .List()) {}

EllipseChart::EllipseChart()
    : ChartAction(1, new InputData,
                  construct::States()
                      .Jig(new ActionEllipseOrtho, nullptr, 62)
                      .Jig(new Action, nullptr, 63)
                      .JigEllipse(new ActionEllipse, new JigEllipse, 64)
                      .List()) {}
