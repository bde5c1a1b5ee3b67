// AcadDb: geometry of the current UCS, the point-in-polygon test, and the
// two small entities the suite draws by its own conventions (centre axes
// and markers).
#include <algorithm>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvRayCasting.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbViewport.h"
#include "ed/aced.h"
#include "ge/AcGeLineSeg3d.h"
#include "ge/AcGeTol.h"

namespace {

constexpr const ACHAR* kAxisLinetype = L"ACAD_ISO04W100";
constexpr const ACHAR* kLinetypeFile = L"acad.lin";

// The component of d along dir; none for a direction without length.
AcGeVector3d ComponentAlong(const AcGeVector3d& d, const AcGeVector3d& dir) {
    const double len2 = dir.lengthSqrd();
    if (len2 <= 0.0) return AcGeVector3d(0, 0, 0);
    return dir * (d.dotProduct(dir) / len2);
}

// Pen colour and lineweight of the suite's own entities.
void ApplyPen(AcDbEntity* ent, int pen) {
    ent->setColorIndex(static_cast<Adesk::UInt16>(pen));
    int lw = 0;
    if (TheConfigMgr()->LookupLW(pen, lw)) ent->setLineWeight(static_cast<AcDb::LineWeight>(lw));
}

// Linetype, colour and lineweight as the entity's layer has them.
void ByLayer(AcDbEntity* ent) {
    ent->setLinetype(L"BYLAYER");
    ent->setColorIndex(256);
    ent->setLineWeight(AcDb::kLnWtByLayer);
}

// The add-on's layer that the bridge member gives; null without the companion.
AcDbObjectId MechanicalLayerOf(Acad::ErrorStatus (CCVMUtils::*layerOf)(AcDbObjectId&)) {
    AcDbObjectId layer;
    if (TheCVMUtils()->IsAvailable(0) && (TheCVMUtils()->*layerOf)(layer) != Acad::eOk) layer.setNull();
    return layer;
}

} // namespace

AcGeVector3d AcadDb::UcsXDir() const {
    return m_database ? m_database->ucsxdir() : AcGeVector3d(1, 0, 0);
}

AcGeVector3d AcadDb::UcsYDir() const {
    return m_database ? m_database->ucsydir() : AcGeVector3d(0, 1, 0);
}

AcGePoint3d AcadDb::UcsOrigin() const {
    return m_database ? m_database->ucsorg() : AcGePoint3d::kOrigin;
}

AcGeVector3d AcadDb::GetUcsNormal() const {
    return UcsXDir().crossProduct(UcsYDir()).normal();
}

AcGePlane AcadDb::GetUcsPlane() const {
    return AcGePlane(UcsOrigin(), GetUcsNormal());
}

double AcadDb::GetUcsDimAngle() const {
    double dimAngle = 0.0;
    if (DoesAcadDbExist(m_document)) dimAngle = TheCorvaneVars(AcDb::kForRead, m_document)->GetDimAngle(true);
    const AcGeVector3d n = GetUcsNormal();
    AcGeVector3d dir = UcsXDir();
    dir.rotateBy(dimAngle, n);
    return n.perpVector().angleTo(dir, n);
}

AcGePoint3d AcadDb::GetOrthoPoint(const AcGePoint3d& base, const AcGePoint3d& point) const {
    return GetOrthoPoint(base, point, UcsXDir());
}

AcGePoint3d AcadDb::GetOrthoPoint(const AcGePoint3d& base, const AcGePoint3d& point,
                                  const AcGeVector3d& direction) const {
    const AcGeVector3d e = direction.crossProduct(GetUcsNormal());
    const AcGeVector3d d = point - base;
    const AcGeVector3d alongD = ComponentAlong(d, direction);
    const AcGeVector3d alongE = ComponentAlong(d, e);
    // Equally long: the given direction wins. A cursor at 45 degrees to axes
    // that are not the world's gets components that differ by rounding only,
    // so "equally long" holds within a hair of the distance.
    const double hair = 1e-9 * std::max(1.0, d.length());
    return base + (alongE.length() > alongD.length() + hair ? alongE : alongD);
}

AcGePoint3d AcadDb::GetOrthoProjectPoint(const AcGePoint3d& point) const {
    return GetUcsPlane().closestPointTo(point);
}

AcGePoint3d AcadDb::GetOrthoProjectPoint(const AcGePoint3d& point, const AcGePlane& plane) const {
    return plane.closestPointTo(point);
}

AcGeVector3d AcadDb::GetViewDirection() const {
    AcDbViewport* vp = nullptr;
    const AcDbObjectId id = acedGetCurViewportObjectId();
    if (id.isNull() || acdbOpenObject(vp, id, AcDb::kForRead) != Acad::eOk) return AcGeVector3d(0, 0, 0);
    const AcGeVector3d dir = vp->viewDirection();
    vp->close();
    return dir;
}

bool AcadDb::IsInside(const AcGePoint3dArray& polygon, const AcGePoint3d& point) const {
    const int n = polygon.length();
    if (n < 3) return false;
    const AcGeVector3d normal = GetUcsNormal();
    const AcGePlane plane(point, normal);

    AcGePoint3dArray pts(n);
    AcGePoint3d lo = plane.closestPointTo(polygon[0]), hi = lo;
    for (const AcGePoint3d& p : polygon) {
        const AcGePoint3d q = plane.closestPointTo(p);
        pts.append(q);
        for (unsigned axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], q[axis]);
            hi[axis] = std::max(hi[axis], q[axis]);
        }
    }
    // Toward beyond the polygon's far corner, kept in the polygon's plane (a
    // corner of the world box of a polygon in a tilted plane lies off it, and
    // a ray off the plane crosses no side) and long enough to leave the
    // polygon whichever way it is turned.
    AcGeVector3d ray = (lo + (hi - lo) * 1.1) - point;
    const AcGeVector3d unit = normal.normal();
    ray -= unit * ray.dotProduct(unit);
    if (ray.isZeroLength()) ray = normal.perpVector();
    ray = ray.normal() * ((point - lo).length() + (hi - lo).length() * 1.1 + 1.0);

    int turned = 0;
    return CvRayDecidesInside([&](int step) {
        for (; turned < step; ++turned)
            ray.rotateBy(kCvRayTurn, normal);
        const AcGeLineSeg3d seg(point, ray);
        int count = 0;
        for (int i = 0; i < n; ++i) {
            const AcGeLineSeg3d side(pts[i], pts[(i + 1) % n]);
            AcGePoint3d at;
            if (seg.intersectWith(side, at)) ++count;
        }
        return count;
    });
}

// ---------------------------------------------------------------- suite entities

Acad::ErrorStatus AcadDb::AppendCreatedEntity(AcDbEntity* ent) {
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->InitNewEntity(ent);
    AcDbObjectId id;
    Acad::ErrorStatus es = AppendEntity(id, ent, true);
    if (es != Acad::eOk) delete ent;
    return es;
}

Acad::ErrorStatus AcadDb::CreateCircleAxis(const AcGePoint3d& center, double radius, AcGeVector3d& direction,
                                           int pen, int percent, bool constructionLayer) {
    if (!m_database) return kNoDatabase;
    const double half = radius * (1.0 + percent / 100.0);
    if (!direction.isZeroLength()) direction = direction.normal() * half;
    auto* line = new AcDbLine(center + direction, center - direction);
    line->setDatabaseDefaults(m_database);
    // With the mechanical add-on the axis takes its centre-line layer's
    // properties; otherwise the suite's own linetype and pen.
    const AcDbObjectId mechanical = MechanicalLayerOf(&CCVMUtils::GetCenterlineLayer);
    if (!mechanical.isNull()) {
        line->setLayer(mechanical);
        ByLayer(line);
        return AppendCreatedEntity(line);
    }
    if (constructionLayer) line->setLayer(GetConstructionLayer());
    AcDbLinetypeTable* linetypes = nullptr;
    bool haveLinetype = false;
    if (m_database->getLinetypeTable(linetypes, AcDb::kForRead) == Acad::eOk) {
        haveLinetype = linetypes->has(kAxisLinetype);
        linetypes->close();
    }
    if (!haveLinetype)
        haveLinetype = acdbLoadLineTypeFile(kAxisLinetype, kLinetypeFile, m_database) == Acad::eOk;
    if (haveLinetype) line->setLinetype(kAxisLinetype);
    ApplyPen(line, pen);
    return AppendCreatedEntity(line);
}

Acad::ErrorStatus AcadDb::CreateMarker(const AcGePoint3d& point, const AcGeVector3d& normal, int pen) {
    if (!m_database) return kNoDatabase;
    auto* marker = new AcDbPoint(point);
    marker->setDatabaseDefaults(m_database);
    if (!normal.isZeroLength()) marker->setNormal(normal);
    const AcDbObjectId mechanical = MechanicalLayerOf(&CCVMUtils::GetConstructionLayer);
    if (!mechanical.isNull()) {
        marker->setLayer(mechanical);
        ByLayer(marker);
    } else {
        marker->setLayer(GetConstructionLayer());
        ApplyPen(marker, pen);
    }
    return AppendCreatedEntity(marker);
}
