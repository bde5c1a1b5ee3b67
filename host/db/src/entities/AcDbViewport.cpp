/*
 * Holds the state of a viewport entity: a rectangle given by centre, width and height, and the
 * view shown in it, given by target, direction, view centre, view height and twist. Getters assert
 * read access and setters assert write access before touching a member; setters that can refuse a
 * value do so first, so a refused call changes nothing. Geometry edits act on the rectangle and
 * leave the view as it was. The DWG writer and reader mirror each other field by field, while the
 * DXF writer mixes members with fixed values.
 */
#include "db/AcDbViewport.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbViewport, AcDbEntity, ACDB_MAKE_FN(AcDbViewport), L"VIEWPORT")

namespace {
// Written after the base class fields and checked on reading. A change to the field layout below
// needs a new number, or old data would be read into the wrong members.
constexpr Adesk::UInt8 kViewportVersion = 1;
}

AcDbViewport::AcDbViewport() = default;
AcDbViewport::~AcDbViewport() = default;

AcGePoint3d AcDbViewport::centerPoint() const {
    assertReadEnabled();
    return m_center;
}
Acad::ErrorStatus AcDbViewport::setCenterPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_center = point;
    return Acad::eOk;
}
double AcDbViewport::width() const {
    assertReadEnabled();
    return m_width;
}
Acad::ErrorStatus AcDbViewport::setWidth(double width) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with negatives. Zero is accepted.
    if (!(width >= 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_width = width;
    return Acad::eOk;
}
double AcDbViewport::height() const {
    assertReadEnabled();
    return m_height;
}
Acad::ErrorStatus AcDbViewport::setHeight(double height) {
    if (!(height >= 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_height = height;
    return Acad::eOk;
}
AcGeVector3d AcDbViewport::viewDirection() const {
    assertReadEnabled();
    return m_viewDir;
}
Acad::ErrorStatus AcDbViewport::setViewDirection(const AcGeVector3d& direction) {
    // A zero vector points nowhere, so it is refused. Other vectors are stored at the length
    // given: (0, 0, 5) stays (0, 0, 5).
    if (direction.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_viewDir = direction;
    return Acad::eOk;
}
AcGePoint3d AcDbViewport::viewTarget() const {
    assertReadEnabled();
    return m_target;
}
Acad::ErrorStatus AcDbViewport::setViewTarget(const AcGePoint3d& target) {
    assertWriteEnabled();
    m_target = target;
    return Acad::eOk;
}
AcGePoint2d AcDbViewport::viewCenter() const {
    assertReadEnabled();
    return m_viewCenter;
}
Acad::ErrorStatus AcDbViewport::setViewCenter(const AcGePoint2d& center) {
    assertWriteEnabled();
    m_viewCenter = center;
    return Acad::eOk;
}
double AcDbViewport::viewHeight() const {
    assertReadEnabled();
    return m_viewHeight;
}
Acad::ErrorStatus AcDbViewport::setViewHeight(double height) {
    // Stricter than the width and height checks: zero is refused too, as well as negatives and
    // NaN.
    if (!(height > 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_viewHeight = height;
    return Acad::eOk;
}
double AcDbViewport::twistAngle() const {
    assertReadEnabled();
    return m_twist;
}
// The angle is in radians, as the conversion in dxfOutFields shows, and is stored without wrapping
// to one turn.
Acad::ErrorStatus AcDbViewport::setTwistAngle(double angle) {
    assertWriteEnabled();
    m_twist = angle;
    return Acad::eOk;
}
int AcDbViewport::number() const {
    assertReadEnabled();
    return m_number;
}
Acad::ErrorStatus AcDbViewport::setNumber(int number) {
    assertWriteEnabled();
    m_number = static_cast<Adesk::Int16>(number);
    return Acad::eOk;
}
bool AcDbViewport::isOn() const {
    assertReadEnabled();
    return m_on;
}
Acad::ErrorStatus AcDbViewport::setOn() {
    assertWriteEnabled();
    m_on = true;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbViewport::setOff() {
    assertWriteEnabled();
    m_on = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::transformBy(const AcGeMatrix3d& xform) {
    // One factor has to serve both width and height, so a matrix that scales unevenly is refused
    // before anything changes.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    m_center = xform * m_center;
    // With a scale of 2, a 10 by 6 rectangle becomes 20 by 12. A pure move or rotation has scale 1
    // and changes only the centre.
    m_width *= s;
    m_height *= s;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    // The box is flat, at the centre's z. Centre (10, 5, 0) with width 4 and height 2 gives (8, 4,
    // 0) to (12, 6, 0).
    const AcGeVector3d half(m_width / 2, m_height / 2, 0.0);
    extents.set(m_center - half, m_center + half);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_center);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    // Index 0 is the centre, the one point getStretchPoints appends; other indices are ignored.
    for (int i : indices)
        if (i == 0) m_center += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // From here on, order and types must match dwgInFields exactly, as no field carries a tag.
    filer->writeUInt8(kViewportVersion);
    filer->writePoint3d(m_center);
    filer->writePoint3d(m_target);
    filer->writeVector3d(m_viewDir);
    filer->writePoint2d(m_viewCenter);
    filer->writeDouble(m_width);
    filer->writeDouble(m_height);
    filer->writeDouble(m_viewHeight);
    filer->writeDouble(m_twist);
    filer->writeInt16(m_number);
    filer->writeBool(m_on);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewport::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // Has to come before the reads below, which suit this layout alone.
    if (cvdb::isOtherVersion(filer, kViewportVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_center);
    filer->readPoint3d(&m_target);
    filer->readVector3d(&m_viewDir);
    filer->readPoint2d(&m_viewCenter);
    filer->readDouble(&m_width);
    filer->readDouble(&m_height);
    filer->readDouble(&m_viewHeight);
    filer->readDouble(&m_twist);
    filer->readInt16(&m_number);
    filer->readBool(&m_on);
    // The reads are not checked one by one; this status answers for them all.
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewport::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbViewport");
    filer->writePoint3d(10, m_center);
    filer->writeDouble(40, m_width);
    filer->writeDouble(41, m_height);
    filer->writeInt16(68, m_on ? 1 : 0);
    filer->writeInt16(69, m_number);
    filer->writePoint2d(12, m_viewCenter);
    // Groups 13, 14 and 15 have no member behind them and are the same for every viewport, as are
    // 42 to 44, 50, 72, 90, 1, 281, 71 and 74 below.
    filer->writePoint2d(13, AcGePoint2d(0, 0));
    filer->writePoint2d(14, AcGePoint2d(10, 10));
    filer->writePoint2d(15, AcGePoint2d(10, 10));
    filer->writeVector3d(16, m_viewDir);
    filer->writePoint3d(17, m_target);
    filer->writeDouble(42, 50.0);
    filer->writeDouble(43, 0.0);
    filer->writeDouble(44, 0.0);
    filer->writeDouble(45, m_viewHeight);
    filer->writeDouble(50, 0.0);
    // DXF takes degrees while the member and the DWG data hold radians: a twist of pi / 2 goes out
    // as 90.
    filer->writeDouble(51, cvdb::toDegrees(m_twist));
    filer->writeInt16(72, 1000);
    // Needs the 32-bit writer, since 32864 is above 32767, the largest signed 16-bit value.
    filer->writeInt32(90, 32864);
    filer->writeString(1, L"");
    filer->writeInt16(281, 0);
    filer->writeInt16(71, 1);
    filer->writeInt16(74, 0);
    return filer->filerStatus();
}
