#include <memory>

#include "cvacaddb/CurveCvProtos.h"
#include "CvCurveProto.h"
#include "cvacaddb/CvRayCasting.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSpline.h"

namespace {

// Calls f with each vertex of the polyline, opened for read (vertices of a
// polyline in a drawing) or as the polyline holds it (one outside); false
// as soon as a vertex cannot be reached.
template <class F> bool ForEachVertex(const AcDb2dPolyline* pline, F f) {
    std::unique_ptr<AcDbObjectIterator> it(pline->vertexIterator());
    if (!it) return false;
    for (it->start(); !it->done(); it->step()) {
        if (AcDb2dVertex* held = AcDb2dVertex::cast(it->entity())) {
            if (!f(held)) return false;
            continue;
        }
        AcDb2dVertex* v = nullptr;
        if (acdbOpenObject(v, it->objectId(), AcDb::kForRead) != Acad::eOk) {
            if (!f(nullptr)) return false;
            continue;
        }
        const bool go = f(v);
        v->close();
        if (!go) return false;
    }
    return true;
}

} // namespace

Acad::ErrorStatus PolylineCvProto::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    AcDb2dPolyline* pline = AcDb2dPolyline::cast(ent);
    if (!pline) return Acad::eNullEntityPointer;
    ForEachVertex(pline, [&](AcDb2dVertex* v) {
        if (v) points.append(v->position());
        return true;
    });
    return Acad::eOk;
}

Acad::ErrorStatus PolylineCvProto::MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                      const AcGeVector3d& offset) {
    AcDb2dPolyline* pline = AcDb2dPolyline::cast(ent);
    if (!pline) return Acad::eOk;
    const AcGeMatrix3d move = AcGeMatrix3d::translation(offset);
    std::unique_ptr<AcDbObjectIterator> it(pline->vertexIterator());
    if (!it) return Acad::eOk;
    int index = 0;
    for (it->start(); !it->done(); it->step(), ++index) {
        if (!indices.contains(index)) continue;
        if (AcDb2dVertex* held = AcDb2dVertex::cast(it->entity())) {
            held->setPosition(held->position().transformBy(move));
            continue;
        }
        AcDb2dVertex* v = nullptr;
        if (acdbOpenObject(v, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
        v->setPosition(v->position().transformBy(move));
        v->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus PolylineCvProto::GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                                   const AcGeVector3d& viewDir, AcGePoint3d& closest,
                                                   bool extend) {
    AcDb2dPolyline* pline = AcDb2dPolyline::cast(ent);
    if (!pline) return Acad::eNullEntityPointer;
    AcGePoint3d start;
    const Acad::ErrorStatus startStatus = pline->getStartPoint(start);
    if (pline->numVerts() == 0 && startStatus != Acad::eOk) return startStatus;

    switch (pline->polyType()) {
    case AcDb::k2dSimplePoly:
    case AcDb::k2dFitCurvePoly: {
        // The same outline as a lightweight polyline, bulges and all.
        auto temp = std::make_unique<AcDbPolyline>();
        temp->setElevation(pline->elevation());
        temp->setNormal(pline->normal());
        const bool ok = ForEachVertex(pline, [&](AcDb2dVertex* v) {
            if (!v) return false;
            const AcGePoint3d p = v->position();
            return temp->addVertexAt(temp->numVerts(), AcGePoint2d(p.x, p.y), v->bulge(), -1.0, -1.0) ==
                   Acad::eOk;
        });
        if (!ok) return static_cast<Acad::ErrorStatus>(3);
        temp->setClosed(pline->isClosed());
        return temp->getClosestPointTo(pick, viewDir, closest, extend);
    }
    case AcDb::k2dQuadSplinePoly:
    case AcDb::k2dCubicSplinePoly: {
        // A spline through the spline-fit vertices.
        AcGePoint3dArray fit;
        Acad::ErrorStatus es = Acad::eOk;
        std::unique_ptr<AcDbObjectIterator> it(pline->vertexIterator());
        if (!it) return Acad::eNotImplemented;
        for (it->start(); !it->done(); it->step()) {
            if (AcDb2dVertex* held = AcDb2dVertex::cast(it->entity())) {
                if (held->vertexType() == AcDb::k2dSplineFitVertex) fit.append(pline->vertexPosition(*held));
                continue;
            }
            AcDb2dVertex* v = nullptr;
            es = pline->openVertex(v, it->objectId(), AcDb::kForRead);
            if (es != Acad::eOk) return es;
            if (v->vertexType() == AcDb::k2dSplineFitVertex) fit.append(pline->vertexPosition(*v));
            v->close();
        }
        const int order = pline->polyType() == AcDb::k2dQuadSplinePoly ? 3 : 4;
        AcDbSpline spline(fit, order, 0.0);
        return spline.getClosestPointTo(pick, viewDir, closest, extend);
    }
    default:
        return Acad::eNotImplemented;
    }
}

bool PolylineCvProto::IsPointInside(AcDbEntity* ent, const AcGePoint3d& p) {
    AcDb2dPolyline* pline = AcDb2dPolyline::cast(ent);
    if (!pline) return false;
    AcDbExtents box;
    bool any = false;
    if (!ForEachVertex(pline,
                       [&](AcDb2dVertex* v) {
                           if (v) {
                               box.addPoint(v->position());
                               any = true;
                           }
                           return true;
                       }) ||
        !any)
        return false;
    const AcGeVector3d n = cvcurve::UcsNormal();
    const AcGePlane plane = cvcurve::UcsPlane();
    // In the UCS's plane (a corner of the world box lies off a tilted one)
    // and long enough to leave the polyline however it is turned.
    AcGeVector3d v = (box.minPoint() + (box.maxPoint() - box.minPoint()) * 1.1) - p;
    v -= n.normal() * v.dotProduct(n.normal());
    if (v.isZeroLength()) v = n.perpVector();
    v = v.normal() * ((p - box.minPoint()).length() + (box.maxPoint() - box.minPoint()).length() * 1.1 + 1.0);
    AcDbLine ray(p, p + v);
    ray.setNormal(n);
    Acad::ErrorStatus last = Acad::eOk;
    // Turned rays until two counts agree: bounded, since counts through
    // vertices can alternate for ever.
    const bool odd = CvRayDecidesInside([&](int step) {
        if (step > 0) {
            v.rotateBy(kCvRayTurn, n);
            ray.setEndPoint(p + v);
        }
        AcGePoint3dArray hits;
        last = ray.intersectWith(pline, AcDb::kOnBothOperands, plane, hits);
        return hits.length();
    });
    return last == Acad::eOk && odd;
}

void PolylineCvProto::FreeVertexObjects(AcDbEntity* ent) {
    // The vertex objects a polyline outside a drawing yields are its own and
    // go with it; those of a polyline in a drawing are opened by id and
    // closed by whoever opened them. Deleting either here would free them
    // twice, so nothing is left to free.
    (void)ent;
}
