#include "db/AcDbMText.h"

#include <algorithm>
#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbMText, AcDbEntity, ACDB_MAKE_FN(AcDbMText), L"MTEXT")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbMText::AcDbMText() = default;
AcDbMText::~AcDbMText() = default;

AcGePoint3d AcDbMText::location() const {
    assertReadEnabled();
    return mLocation;
}

Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& point) {
    assertWriteEnabled();
    mLocation = point;
    return Acad::eOk;
}

AcGeVector3d AcDbMText::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    const double rot = cvdb::ocsAngle(mDirection, mNormal);
    mNormal = normal.normal();
    mDirection = cvdb::ocsDirection(rot, mNormal);
    return Acad::eOk;
}

AcGeVector3d AcDbMText::direction() const {
    assertReadEnabled();
    return mDirection;
}

Acad::ErrorStatus AcDbMText::setDirection(const AcGeVector3d& direction) {
    const AcGeVector3d d = direction - mNormal * direction.dotProduct(mNormal);
    if (d.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mDirection = d.normal();
    return Acad::eOk;
}

double AcDbMText::rotation() const {
    assertReadEnabled();
    return cvdb::ocsAngle(mDirection, mNormal);
}

Acad::ErrorStatus AcDbMText::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mDirection = cvdb::ocsDirection(angle, mNormal);
    return Acad::eOk;
}

double AcDbMText::width() const {
    assertReadEnabled();
    return mWidth;
}

Acad::ErrorStatus AcDbMText::setWidth(double width) {
    if (width < 0.0 || !std::isfinite(width)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mWidth = width;
    return Acad::eOk;
}

double AcDbMText::textHeight() const {
    assertReadEnabled();
    return mHeight;
}

Acad::ErrorStatus AcDbMText::setTextHeight(double height) {
    if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mHeight = height;
    mHeightSet = true;
    return Acad::eOk;
}

AcDbMText::AttachmentPoint AcDbMText::attachment() const {
    assertReadEnabled();
    return static_cast<AttachmentPoint>(mAttachment);
}

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint attachment) {
    if (attachment < kTopLeft || attachment > kBottomRight) return Acad::eInvalidInput;
    assertWriteEnabled();
    mAttachment = static_cast<Adesk::Int16>(attachment);
    return Acad::eOk;
}

AcDbMText::FlowDirection AcDbMText::flowDirection() const {
    assertReadEnabled();
    return static_cast<FlowDirection>(mFlow);
}

Acad::ErrorStatus AcDbMText::setFlowDirection(FlowDirection direction) {
    if (direction < kLtoR || direction > kByStyle) return Acad::eInvalidInput;
    assertWriteEnabled();
    mFlow = static_cast<Adesk::Int16>(direction);
    return Acad::eOk;
}

AcDbObjectId AcDbMText::textStyle() const {
    assertReadEnabled();
    return mStyle;
}

Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId style) {
    assertWriteEnabled();
    mStyle = style;
    mStyleSet = !style.isNull();
    return Acad::eOk;
}

AcDbMText::LineSpacingStyle AcDbMText::lineSpacingStyle() const {
    assertReadEnabled();
    return static_cast<LineSpacingStyle>(mSpacingStyle);
}

Acad::ErrorStatus AcDbMText::setLineSpacingStyle(LineSpacingStyle style) {
    if (style != kAtLeast && style != kExactly) return Acad::eInvalidInput;
    assertWriteEnabled();
    mSpacingStyle = static_cast<Adesk::Int16>(style);
    return Acad::eOk;
}

double AcDbMText::lineSpacingFactor() const {
    assertReadEnabled();
    return mSpacingFactor;
}

Acad::ErrorStatus AcDbMText::setLineSpacingFactor(double factor) {
    // The host's range for the factor.
    if (!(factor >= 0.25 && factor <= 4.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mSpacingFactor = factor;
    return Acad::eOk;
}

ACHAR* AcDbMText::contents() const {
    assertReadEnabled();
    return cvdb::dupString(mContents);
}

const std::wstring& AcDbMText::contentsConst() const {
    assertReadEnabled();
    return mContents;
}

Acad::ErrorStatus AcDbMText::setContents(const ACHAR* text) {
    if (text == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    mContents = text;
    return Acad::eOk;
}

void AcDbMText::subSetDatabaseDefaults(AcDbDatabase* pDb) {
    if (pDb == nullptr) return;
    if (!mStyleSet) mStyle = pDb->textstyle();
    if (!mHeightSet) mHeight = pDb->textsize();
}

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    mLocation = xform * mLocation;
    mDirection = cvdb::unitNormal(xform * mDirection);
    mNormal = cvdb::unitNormal(xform * mNormal);
    mHeight *= s;
    mWidth *= s;
    xDataTransformBy(xform);
    return Acad::eOk;
}

bool AcDbMText::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    if (!(mHeight > 0.0) || mContents.empty()) return false;
    // Lines by paragraph breaks; without fonts each character is 0.7 of the
    // height wide and a line 5/3 of the height high.
    int lines = 1;
    size_t longest = 0, current = 0;
    for (size_t i = 0; i < mContents.size(); ++i) {
        if (mContents[i] == L'\\' && i + 1 < mContents.size() &&
            (mContents[i + 1] == L'P' || mContents[i + 1] == L'n')) {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
            ++i;
            continue;
        }
        ++current;
    }
    longest = std::max(longest, current);
    const double w = mWidth > 0.0 ? mWidth : 0.7 * mHeight * static_cast<double>(longest);
    const double h = mHeight * (1.0 + (lines - 1) * 5.0 / 3.0 * mSpacingFactor);
    const AcGeVector3d x = mDirection;
    const AcGeVector3d y = mNormal.crossProduct(mDirection);
    const int col = (mAttachment - 1) % 3, row = (mAttachment - 1) / 3;
    const AcGePoint3d topLeft = mLocation - x * (w * 0.5 * col) + y * (h * 0.5 * row);
    const AcGePoint3d c[4] = {topLeft, topLeft + x * w, topLeft + x * w - y * h, topLeft - y * h};
    for (int i = 0; i < 4; ++i)
        path.add(cvdb::CurvePiece::seg(c[i], c[(i + 1) % 4], i, i + 1));
    path.closed = true;
    return true;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    // Without an outline (no text, no height) the insertion point stands alone.
    if (!buildOutline(path)) return cvdb::extentsOf(&mLocation, 1, extents);
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbMText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbMText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbMText::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mLocation);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mLocation += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbMText::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbMText::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mLocation);
    filer->writeVector3d(mNormal);
    filer->writeVector3d(mDirection);
    filer->writeString(mContents);
    filer->writeHardPointerId(mStyle);
    filer->writeDouble(mWidth);
    filer->writeDouble(mHeight);
    filer->writeDouble(mSpacingFactor);
    filer->writeInt16(mAttachment);
    filer->writeInt16(mFlow);
    filer->writeInt16(mSpacingStyle);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMText::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mLocation);
    filer->readVector3d(&mNormal);
    filer->readVector3d(&mDirection);
    filer->readString(mContents);
    filer->readHardPointerId(&mStyle);
    filer->readDouble(&mWidth);
    filer->readDouble(&mHeight);
    filer->readDouble(&mSpacingFactor);
    filer->readInt16(&mAttachment);
    filer->readInt16(&mFlow);
    filer->readInt16(&mSpacingStyle);
    mStyleSet = mHeightSet = true;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbMText");
    filer->writePoint3d(10, mLocation);
    filer->writeDouble(40, mHeight);
    filer->writeDouble(41, mWidth);
    filer->writeInt16(71, mAttachment);
    filer->writeInt16(72, mFlow);
    // Long contents go in pieces of 250 characters: all but the last as 3.
    size_t pos = 0;
    while (mContents.size() - pos > 250) {
        filer->writeString(3, mContents.substr(pos, 250));
        pos += 250;
    }
    filer->writeString(1, mContents.substr(pos));
    filer->writeString(7, cvdb::recordNameOr(mStyle, L"Standard"));
    filer->writeVector3d(210, mNormal);
    filer->writeVector3d(11, mDirection);
    filer->writeInt16(73, mSpacingStyle);
    filer->writeDouble(44, mSpacingFactor);
    return filer->filerStatus();
}
