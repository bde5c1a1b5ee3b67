#include "cvacaddb/RadialDimensionCvProto.h"

#include "DimGeometry.h"
#include "ProtocolCommon.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeLine3d.h"

using namespace cvdimgeo;

double RadialDimensionCvProto::GetMeasuredValue(AcDbEntity* ent) {
    auto* dim = AcDbRadialDimension::cast(ent);
    if (!dim) return 0.0;
    return dim->chordPoint().distanceTo(dim->center()) * GetDimLfac(dim);
}

void RadialDimensionCvProto::UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& point,
                                                         AcDbEntity* first, AcDbEntity*) {
    auto* dim = AcDbRadialDimension::cast(ent);
    AcDbDimStyleTableRecord* style = nullptr;
    if (!dim || acdbOpenObject(style, dim->dimensionStyle(), AcDb::kForRead) != Acad::eOk) return;

    AcDbEntity* entity = first;
    AcDbEntity* opened = nullptr;
    if (!entity) {
        AcDbObjectIdArray ids;
        GetDimEntReactorEntities(dim, ids);
        if (!ids.isEmpty() && !ids[0].isNull() && acdbOpenObject(opened, ids[0], AcDb::kForRead) == Acad::eOk)
            entity = opened;
    }

    AcGePoint3d c = dim->center();
    AcGeVector3d normal = dim->normal();
    AcGeCircArc3d g;
    if (auto* arc = AcDbArc::cast(entity)) {
        g.set(arc->center(), arc->normal(), arc->normal().perpVector(), arc->radius(), arc->startAngle(),
              arc->endAngle());
    } else if (auto* circle = AcDbCircle::cast(entity)) {
        g.set(circle->center(), circle->normal(), circle->radius());
    } else {
        g.set(c, normal, dim->chordPoint().distanceTo(c));
    }

    // Without a circle to measure (chord point on the centre) nothing changes.
    if (g.radius() > AcGeContext::gTol.equalPoint()) {
        // A dimension moved on its own keeps measuring its arc: the centre
        // goes back to the arc's centre, as the chord point goes onto it;
        // moved out of the arc's plane (in a UCS of another plane) it comes
        // back into it, as following the arc puts it there.
        if (entity) {
            c = g.center();
            dim->setCenter(c);
            // Turned out of the arc's plane, it lies in it again, facing
            // the side it faced.
            if (!normal.isParallelTo(g.normal())) {
                normal = normal.dotProduct(g.normal()) < 0.0 ? -g.normal() : g.normal();
                dim->setNormal(normal);
            }
        }
        AcGePoint3d p = OntoPlane(point, g.center(), g.normal());
        AcGeLine3d line(g.center(), p - g.center());
        int num = 0;
        AcGePoint3d i1, i2;
        const AcGeVector3d s = p - g.center();
        if (!s.isZeroLength()) {
            g.intersectWith(line, num, i1, i2);
            if (num == 0) {
                // The text lies where the arc does not reach: turn it about
                // the centre onto the ray through the arc's nearer end.
                const AcGePoint3d ends[2] = {g.startPoint(), g.endPoint()};
                const AcGePoint3d e = line.closestPointTo(ends[1]).distanceTo(ends[1]) <
                                              line.closestPointTo(ends[0]).distanceTo(ends[0])
                                          ? ends[1]
                                          : ends[0];
                const AcGePoint3d q = line.closestPointTo(e);
                const double turn = Angle(q - g.center(), e - g.center(), normal);
                p = g.center() + Turned(s, turn, normal);
                line = AcGeLine3d(g.center(), p - g.center());
                g.intersectWith(line, num, i1, i2);
            }
        } else {
            num = 0;
        }
        point = OntoPlane(p, c, normal);
        AcGePoint3d chord;
        if (num == 2)
            chord = i1.distanceTo(point) < i2.distanceTo(point) ? i1 : i2;
        else if (num == 1)
            chord = i1;
        else
            chord = g.startPoint();
        dim->setChordPoint(OntoPlane(chord, c, normal));
    }

    if (opened) opened->close();
    style->close();
}

void RadialDimensionCvProto::UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int, int) {
    auto* dim = AcDbRadialDimension::cast(ent);
    auto* arc = AcDbArc::cast(entity);
    if (!dim || !arc) return;
    SetDimScaleKeepFactor(dim, FollowedScaleOf(arc));
    AcGePoint3d c = dim->center(), p = dim->chordPoint(), t = dim->textPosition();
    const AcGeVector3d d = arc->center() - c;
    if (!d.isZeroLength()) {
        c += d;
        p += d;
        t += d;
    }
    const double r = p.distanceTo(c);
    if (r != arc->radius()) {
        const AcGeVector3d toCentre = arc->center() - p;
        // A chord point on the centre has no direction to move in.
        if (!toCentre.isZeroLength()) p += Unit(toCentre) * (r - arc->radius());
    }
    dim->setCenter(c);
    dim->setChordPoint(p);
    UpdateDimFromLinkedEntities(dim, t, arc, nullptr);
    dim->setTextPosition(t);
}
