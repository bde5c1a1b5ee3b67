#include "db/AcDbText.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbText, AcDbEntity, ACDB_MAKE_FN(AcDbText), L"TEXT")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbText::AcDbText() = default;

AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style, double height,
                   double rotation)
    : mPosition(position), mAlignment(position), mText(text ? text : L""), mStyle(style),
      mRotation(rotation) {
    mStyleSet = !style.isNull();
    if (height > 0.0) {
        mHeight = height;
        mHeightSet = true;
    }
}

AcDbText::~AcDbText() = default;

AcGePoint3d AcDbText::position() const {
    assertReadEnabled();
    return mPosition;
}

Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    mPosition = position;
    return Acad::eOk;
}

AcGePoint3d AcDbText::alignmentPoint() const {
    assertReadEnabled();
    return mAlignment;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mAlignment = point;
    return Acad::eOk;
}

Adesk::Boolean AcDbText::isDefaultAlignment() const {
    assertReadEnabled();
    return mHorz == AcDb::kTextLeft && mVert == AcDb::kTextBase;
}

AcGeVector3d AcDbText::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mNormal = normal.normal();
    return Acad::eOk;
}

double AcDbText::thickness() const {
    assertReadEnabled();
    return mThickness;
}

Acad::ErrorStatus AcDbText::setThickness(double thickness) {
    assertWriteEnabled();
    mThickness = thickness;
    return Acad::eOk;
}

double AcDbText::oblique() const {
    assertReadEnabled();
    return mOblique;
}

Acad::ErrorStatus AcDbText::setOblique(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mOblique = angle;
    return Acad::eOk;
}

double AcDbText::rotation() const {
    assertReadEnabled();
    return mRotation;
}

Acad::ErrorStatus AcDbText::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRotation = angle;
    return Acad::eOk;
}

double AcDbText::height() const {
    assertReadEnabled();
    return mHeight;
}

Acad::ErrorStatus AcDbText::setHeight(double height) {
    if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mHeight = height;
    mHeightSet = true;
    return Acad::eOk;
}

double AcDbText::widthFactor() const {
    assertReadEnabled();
    return mWidthFactor;
}

Acad::ErrorStatus AcDbText::setWidthFactor(double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mWidthFactor = factor;
    return Acad::eOk;
}

Adesk::Boolean AcDbText::isMirroredInX() const {
    assertReadEnabled();
    return (mGeneration & 2) != 0;
}

Acad::ErrorStatus AcDbText::mirrorInX(Adesk::Boolean mirror) {
    assertWriteEnabled();
    mGeneration = static_cast<Adesk::Int16>(mirror ? (mGeneration | 2) : (mGeneration & ~2));
    return Acad::eOk;
}

Adesk::Boolean AcDbText::isMirroredInY() const {
    assertReadEnabled();
    return (mGeneration & 4) != 0;
}

Acad::ErrorStatus AcDbText::mirrorInY(Adesk::Boolean mirror) {
    assertWriteEnabled();
    mGeneration = static_cast<Adesk::Int16>(mirror ? (mGeneration | 4) : (mGeneration & ~4));
    return Acad::eOk;
}

AcDb::TextHorzMode AcDbText::horizontalMode() const {
    assertReadEnabled();
    return static_cast<AcDb::TextHorzMode>(mHorz);
}

Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode) {
    if (mode < AcDb::kTextLeft || mode > AcDb::kTextFit) return Acad::eInvalidInput;
    assertWriteEnabled();
    mHorz = static_cast<Adesk::Int16>(mode);
    return Acad::eOk;
}

AcDb::TextVertMode AcDbText::verticalMode() const {
    assertReadEnabled();
    return static_cast<AcDb::TextVertMode>(mVert);
}

Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode) {
    if (mode < AcDb::kTextBase || mode > AcDb::kTextTop) return Acad::eInvalidInput;
    assertWriteEnabled();
    mVert = static_cast<Adesk::Int16>(mode);
    return Acad::eOk;
}

AcDbObjectId AcDbText::textStyle() const {
    assertReadEnabled();
    return mStyle;
}

Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId style) {
    assertWriteEnabled();
    mStyle = style;
    mStyleSet = !style.isNull();
    return Acad::eOk;
}

ACHAR* AcDbText::textString() const {
    assertReadEnabled();
    return cvdb::dupString(mText);
}

const std::wstring& AcDbText::textStringConst() const {
    assertReadEnabled();
    return mText;
}

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
    if (text == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    mText = text;
    return Acad::eOk;
}

void AcDbText::subSetDatabaseDefaults(AcDbDatabase* pDb) {
    if (pDb == nullptr) return;
    if (!mStyleSet) mStyle = pDb->textstyle();
    if (!mHeightSet) mHeight = pDb->textsize();
}

void AcDbText::copyTextFrom(const AcDbText& o) {
    mPosition = o.mPosition;
    mAlignment = o.mAlignment;
    mNormal = o.mNormal;
    mText = o.mText;
    mStyle = o.mStyle;
    mHeight = o.mHeight;
    mRotation = o.mRotation;
    mWidthFactor = o.mWidthFactor;
    mOblique = o.mOblique;
    mThickness = o.mThickness;
    mGeneration = o.mGeneration;
    mHorz = o.mHorz;
    mVert = o.mVert;
    mStyleSet = o.mStyleSet;
    mHeightSet = o.mHeightSet;
}

Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    const AcGeVector3d xdir = xform * cvdb::ocsDirection(mRotation, mNormal);
    mPosition = xform * mPosition;
    mAlignment = xform * mAlignment;
    mNormal = cvdb::unitNormal(xform * mNormal);
    mRotation = cvdb::ocsAngle(xdir, mNormal);
    mHeight *= s;
    mThickness *= s;
    // A mirroring turns the text upside down about its base line.
    if (cvdb::isMirroring(xform)) mGeneration = static_cast<Adesk::Int16>(mGeneration ^ 4);
    xDataTransformBy(xform);
    return Acad::eOk;
}

bool AcDbText::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // Without font metrics: each character as wide as 0.7 of the height.
    const double w = 0.7 * mHeight * mWidthFactor * static_cast<double>(mText.size());
    if (!(w > 0.0) || !(mHeight > 0.0)) return false;
    const AcGeVector3d x = cvdb::ocsDirection(mRotation, mNormal) * ((mGeneration & 2) ? -1.0 : 1.0);
    const AcGeVector3d y =
        mNormal.crossProduct(cvdb::ocsDirection(mRotation, mNormal)) * ((mGeneration & 4) ? -1.0 : 1.0);
    AcGePoint3d origin = mPosition;
    if (mHorz == AcDb::kTextCenter || mHorz == AcDb::kTextMid)
        origin = mAlignment - x * (0.5 * w);
    else if (mHorz == AcDb::kTextRight)
        origin = mAlignment - x * w;
    if (mVert == AcDb::kTextVertMid || mHorz == AcDb::kTextMid)
        origin -= y * (0.5 * mHeight);
    else if (mVert == AcDb::kTextTop)
        origin -= y * mHeight;
    const AcGePoint3d c[4] = {origin, origin + x * w, origin + x * w + y * mHeight, origin + y * mHeight};
    for (int i = 0; i < 4; ++i)
        path.add(cvdb::CurvePiece::seg(c[i], c[(i + 1) % 4], i, i + 1));
    path.closed = true;
    return true;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    // Without an outline (no text, no height) the insertion point stands alone.
    if (!buildOutline(path)) return cvdb::extentsOf(&mPosition, 1, extents);
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                          AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbText::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                          const AcGePlane& projPlane, AcGePoint3dArray& points,
                                          Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbText::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(isDefaultAlignment() ? mPosition : mAlignment);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0) {
            mPosition += offset;
            mAlignment += offset;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbText::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbText::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mPosition);
    filer->writePoint3d(mAlignment);
    filer->writeVector3d(mNormal);
    filer->writeString(mText);
    filer->writeHardPointerId(mStyle);
    filer->writeDouble(mHeight);
    filer->writeDouble(mRotation);
    filer->writeDouble(mWidthFactor);
    filer->writeDouble(mOblique);
    filer->writeDouble(mThickness);
    filer->writeInt16(mGeneration);
    filer->writeInt16(mHorz);
    filer->writeInt16(mVert);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbText::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mPosition);
    filer->readPoint3d(&mAlignment);
    filer->readVector3d(&mNormal);
    filer->readString(mText);
    filer->readHardPointerId(&mStyle);
    filer->readDouble(&mHeight);
    filer->readDouble(&mRotation);
    filer->readDouble(&mWidthFactor);
    filer->readDouble(&mOblique);
    filer->readDouble(&mThickness);
    filer->readInt16(&mGeneration);
    filer->readInt16(&mHorz);
    filer->readInt16(&mVert);
    mStyleSet = mHeightSet = true;
    return filer->filerStatus();
}

void AcDbText::dxfOutTextFields(AcDbDxfFiler* filer, bool verticalModeHere) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbText");
    filer->writePoint3d(10, cvdb::wcsToOcs(mPosition, mNormal));
    filer->writeDouble(40, mHeight);
    filer->writeString(1, mText);
    if (mThickness != 0.0) filer->writeDouble(39, mThickness);
    filer->writeDouble(50, cvdb::toDegrees(mRotation));
    filer->writeDouble(51, cvdb::toDegrees(mOblique));
    filer->writeString(7, cvdb::recordNameOr(mStyle, L"Standard"));
    filer->writeDouble(41, mWidthFactor);
    filer->writeInt16(71, mGeneration);
    filer->writeInt16(72, mHorz);
    if (!isDefaultAlignment()) filer->writePoint3d(11, cvdb::wcsToOcs(mAlignment, mNormal));
    filer->writeVector3d(210, mNormal);
    if (verticalModeHere) {
        filer->writeString(AcDb::kDxfSubclass, L"AcDbText");
        filer->writeInt16(73, mVert);
    }
}

Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutTextFields(filer, true);
    return filer->filerStatus();
}
