/*
 * Holds four corner points, a normal and a thickness, and serves them as an entity that can be
 * edited, transformed, intersected and saved. The corners are in world coordinates in memory and
 * in the DWG fields, and are converted to the coordinate system of the normal only for DXF.
 * buildOutline turns them into a closed path, while extents and stretch points read the corners
 * directly. The grip methods pass straight on to the stretch methods, so both share the same
 * indices 0 to 3.
 */
#include "db/AcDbSolid.h"

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbSolid, AcDbEntity, ACDB_MAKE_FN(AcDbSolid), L"SOLID")

namespace {
// Written right after the base class data and tested first on reading; a mismatch ends the read
// with eInvalidDwgVersion before a corner is touched.
constexpr Adesk::UInt8 kSolidVersion = 1;
}

AcDbSolid::AcDbSolid() = default;
// A triangle is stored with its third corner doubled, so the fourth point is always there and
// buildOutline drops the zero-length side between the two.
AcDbSolid::AcDbSolid(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2)
    : m_pt{pt0, pt1, pt2, pt2} {}
AcDbSolid::AcDbSolid(const AcGePoint3d& pt0, const AcGePoint3d& pt1, const AcGePoint3d& pt2,
                     const AcGePoint3d& pt3)
    : m_pt{pt0, pt1, pt2, pt3} {}
AcDbSolid::~AcDbSolid() = default;

Acad::ErrorStatus AcDbSolid::getPointAt(Adesk::UInt16 index, AcGePoint3d& point) const {
    assertReadEnabled();
    if (index > 3) return Acad::eInvalidIndex;
    point = m_pt[index];
    return Acad::eOk;
}

// The index is unsigned, so one upper bound is enough. A bad index returns before write access is
// asserted and leaves the solid as it was.
Acad::ErrorStatus AcDbSolid::setPointAt(Adesk::UInt16 index, const AcGePoint3d& point) {
    if (index > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_pt[index] = point;
    return Acad::eOk;
}

AcGeVector3d AcDbSolid::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbSolid::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbSolid::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbSolid::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

bool AcDbSolid::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // Corners are stored in zigzag order, so the last two are swapped to walk round the edge.
    // Stored (0,0), (1,0), (0,1), (1,1) becomes the ring (0,0), (1,0), (1,1), (0,1); without the
    // swap two sides would cross.
    const AcGePoint3d ring[4] = {m_pt[0], m_pt[1], m_pt[3], m_pt[2]};
    for (int i = 0; i < 4; ++i) {
        if (ring[i].isEqualTo(ring[(i + 1) % 4])) continue;
        path.add(cvdb::CurvePiece::seg(ring[i], ring[(i + 1) % 4], i, i + 1));
    }
    path.closed = true;
    // With all four corners in one place no side is added, and the caller is told there is no
    // outline.
    return !path.empty();
}

Acad::ErrorStatus AcDbSolid::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcGePoint3d& p : m_pt)
        p = xform * p;
    // The length of the mapped normal is the scale along it: a uniform scale of 2 turns thickness
    // 3 into 6. If the normal collapses to zero, the old normal and thickness stay.
    const AcGeVector3d n = xform * m_normal;
    if (!n.isZeroLength()) {
        m_thickness *= n.length();
        m_normal = n.normal();
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSolid::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    return cvdb::extentsOf(m_pt, 4, extents);
}

Acad::ErrorStatus AcDbSolid::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbSolid::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbSolid::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    for (const AcGePoint3d& p : m_pt)
        stretchPoints.append(p);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSolid::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    // Indices outside 0 to 3 are ignored, and an index listed twice moves its corner twice.
    for (int i : indices)
        if (i >= 0 && i < 4) m_pt[i] += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSolid::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbSolid::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbSolid::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kSolidVersion);
    // The order corners, normal, thickness must match dwgInFields, since the values carry no tags.
    for (const AcGePoint3d& p : m_pt)
        filer->writePoint3d(p);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbSolid::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kSolidVersion)) return Acad::eInvalidDwgVersion;
    for (AcGePoint3d& p : m_pt)
        filer->readPoint3d(&p);
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbSolid::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    // DXF files the corner data of a SOLID under the subclass marker AcDbTrace, so the string
    // differs from the class name.
    filer->writeString(AcDb::kDxfSubclass, L"AcDbTrace");
    // Corners go out as groups 10, 11, 12 and 13 in stored zigzag order, not in outline order.
    for (int i = 0; i < 4; ++i)
        filer->writePoint3d(10 + i, cvdb::wcsToOcs(m_pt[i], m_normal));
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    filer->writeVector3d(210, m_normal);
    return filer->filerStatus();
}
