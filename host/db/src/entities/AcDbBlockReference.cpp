#include "db/AcDbBlockReference.h"

#include <cmath>
#include <memory>

#include "EntityGeometry.h"
#include "OwnedSubEntities.h"
#include "RxClassRegistry.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcDbSymbolTable.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, ACDB_MAKE_FN(AcDbBlockReference), L"INSERT")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbMInsertBlock, AcDbBlockReference, ACDB_MAKE_FN(AcDbMInsertBlock), L"INSERT")

namespace {
constexpr Adesk::UInt8 kVersion = 1;

const AcDbAttribute* peek(const AcDbObjectId& id) {
    return cvdb::peekOwned<AcDbAttribute>(id);
}

// A copy of an entity under a matrix; curves that refuse the matrix (a
// circle under a non-uniform scale) are rebuilt from their transformed
// geometry.
AcDbEntity* transformedCopy(const AcDbEntity* e, const AcGeMatrix3d& m) {
    AcDbEntity* copy = nullptr;
    if (e->getTransformedCopy(m, copy) == Acad::eOk && copy != nullptr) return copy;
    delete copy;
    if (const AcDbCurve* c = AcDbCurve::cast(e)) {
        AcDbEntity* made = nullptr;
        cvdb::transformedCurveCopy(c, m, made);
        return made;
    }
    return nullptr;
}

// An attribute shown as a plain text (explosion).
AcDbText* attributeAsText(const AcDbAttribute& a) {
    AcDbText* t =
        new AcDbText(a.position(), a.textStringConst().c_str(), a.textStyle(), a.height(), a.rotation());
    t->setAlignmentPoint(a.alignmentPoint());
    t->setNormal(a.normal());
    t->setWidthFactor(a.widthFactor());
    t->setOblique(a.oblique());
    t->setThickness(a.thickness());
    t->setHorizontalMode(a.horizontalMode());
    t->setVerticalMode(a.verticalMode());
    t->mirrorInX(a.isMirroredInX());
    t->mirrorInY(a.isMirroredInY());
    t->setPropertiesFrom(&a);
    return t;
}
} // namespace

AcDbBlockReference::AcDbBlockReference() = default;
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : mBlock(blockTableRecord), mPosition(position) {}

AcDbBlockReference::~AcDbBlockReference() {
    for (AcDbAttribute* a : mPending)
        delete a;
}

AcDbObjectId AcDbBlockReference::blockTableRecord() const {
    assertReadEnabled();
    return mBlock;
}

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId blockId) {
    assertWriteEnabled();
    mBlock = blockId;
    return Acad::eOk;
}

AcGePoint3d AcDbBlockReference::position() const {
    assertReadEnabled();
    return mPosition;
}

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    mPosition = position;
    return Acad::eOk;
}

AcGeScale3d AcDbBlockReference::scaleFactors() const {
    assertReadEnabled();
    return mScale;
}

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
    if (scale.sx == 0.0 || scale.sy == 0.0 || scale.sz == 0.0 || !std::isfinite(scale.sx) ||
        !std::isfinite(scale.sy) || !std::isfinite(scale.sz))
        return Acad::eInvalidInput;
    assertWriteEnabled();
    mScale = scale;
    return Acad::eOk;
}

double AcDbBlockReference::rotation() const {
    assertReadEnabled();
    return mRotation;
}

Acad::ErrorStatus AcDbBlockReference::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRotation = cvdb::normAngle(angle);
    return Acad::eOk;
}

AcGeVector3d AcDbBlockReference::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mNormal = normal.normal();
    return Acad::eOk;
}

AcGePoint3d AcDbBlockReference::blockBasePoint() const {
    if (mBlock.isNull()) return AcGePoint3d::kOrigin;
    if (mBlock.isValid()) {
        if (const AcDbBlockTableRecord* rec = AcDbBlockTableRecord::cast(mBlock.stub()->obj))
            return rec->origin();
    }
    return AcGePoint3d::kOrigin;
}

AcGeMatrix3d AcDbBlockReference::blockTransform() const {
    assertReadEnabled();
    AcGeMatrix3d scale;
    mScale.getMatrix(scale);
    return AcGeMatrix3d::translation(mPosition.asVector()) * AcGeMatrix3d::planeToWorld(mNormal) *
           AcGeMatrix3d::rotation(mRotation, AcGeVector3d::kZAxis) * scale *
           AcGeMatrix3d::translation(-blockBasePoint().asVector());
}

Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& xform) {
    const AcGeVector3d c0 = xform * AcGeVector3d::kXAxis, c1 = xform * AcGeVector3d::kYAxis,
                       c2 = xform * AcGeVector3d::kZAxis;
    const double l0 = c0.length(), l1 = c1.length(), l2 = c2.length();
    if (l0 <= 1e-300 || l1 <= 1e-300 || l2 <= 1e-300) return Acad::eInvalidInput;
    // Scale factors apply along the block's own axes: shear cannot be kept.
    constexpr double kTol = 1e-9;
    if (std::fabs(c0.dotProduct(c1)) > kTol * l0 * l1 || std::fabs(c0.dotProduct(c2)) > kTol * l0 * l2 ||
        std::fabs(c1.dotProduct(c2)) > kTol * l1 * l2)
        return cvdb::kErrNonUniform;
    assertWriteEnabled();
    // The normal follows the block's Z axis; X and Y scales take the signs
    // that a mirroring needs.
    const AcGeVector3d n = c2 / l2;
    const AcGeVector3d d0 = c0 / l0;
    mNormal = n;
    mRotation = cvdb::ocsAngle(d0, n);
    mScale.set(l0, c1.dotProduct(n.crossProduct(d0)), l2);
    mPosition = xform * blockBasePoint();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attribute) {
    AcDbObjectId id;
    return appendAttribute(id, attribute);
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& attributeId, AcDbAttribute* attribute) {
    attributeId.setNull();
    if (attribute == nullptr) return Acad::eNullObjectPointer;
    if (attribute->database() != nullptr) return Acad::eAlreadyInDb;
    assertWriteEnabled();
    return cvdb::appendOwned(this, attribute, attributeId, mAttrIds, mPending, mSeqEnd);
}

void AcDbBlockReference::subObjectAdded() {
    AcDbDatabase* db = database();
    if (db == nullptr || mPending.empty()) return;
    // Attributes given while the reference was outside the database join it now.
    cvdb::addPendingOwned(this, db, mPending, mAttrIds, mSeqEnd);
}

Acad::ErrorStatus AcDbBlockReference::subErase(Adesk::Boolean erasing) {
    cvdb::eraseOwned(mAttrIds, mSeqEnd, erasing);
    return Acad::eOk;
}

void AcDbBlockReference::getDxfSubEntities(AcDbObjectIdArray& ids) const {
    // Only what really is an attribute (a damaged drawing may name anything).
    bool any = false;
    for (const AcDbObjectId& id : mAttrIds)
        if (peek(id) != nullptr) {
            ids.append(id);
            any = true;
        }
    if (any && cvdb::isSequenceEnd(mSeqEnd)) ids.append(mSeqEnd);
}

AcDbObjectIterator* AcDbBlockReference::attributeIterator() const {
    assertReadEnabled();
    std::vector<AcDbEntity*> pending(mPending.begin(), mPending.end());
    return new AcDbObjectIterator(mAttrIds, std::move(pending));
}

Acad::ErrorStatus AcDbBlockReference::openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode) {
    return cvdb::openOwnedSequenceEnd(mSeqEnd, seqEnd, mode);
}

bool AcDbBlockReference::hasAttributes() const {
    assertReadEnabled();
    if (!mPending.empty()) return true;
    for (const AcDbObjectId& id : mAttrIds)
        if (!id.isErased()) return true;
    return false;
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& xform) {
    const Acad::ErrorStatus es = setBlockTransform(xform * blockTransform());
    if (es != Acad::eOk) return es;
    // The attributes move along; one that cannot take the matrix (texts do
    // not scale non-uniformly) keeps its size and only moves.
    auto moveAttr = [&](AcDbAttribute* a) {
        if (a->transformBy(xform) != Acad::eOk) {
            a->setPosition(xform * a->position());
            a->setAlignmentPoint(xform * a->alignmentPoint());
        }
    };
    for (AcDbAttribute* a : mPending)
        moveAttr(a);
    for (const AcDbObjectId& id : mAttrIds) {
        AcDbAttribute* a = nullptr;
        if (acdbOpenObject(a, id, AcDb::kForWrite, true) != Acad::eOk) continue;
        moveAttr(a);
        a->close();
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explodeWith(const AcGeMatrix3d& xform,
                                                  AcDbVoidPtrArray& entitySet) const {
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, mBlock, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
    const std::vector<AcDbObjectId> ids = rec->entityIds();
    rec->close();
    for (const AcDbObjectId& id : ids) {
        if (id.isErased()) continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (!AcDbAttributeDefinition::cast(e)) {
            if (AcDbEntity* copy = transformedCopy(e, xform)) entitySet.append(copy);
        }
        e->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    const Acad::ErrorStatus es = explodeWith(blockTransform(), entitySet);
    if (es != Acad::eOk) return es;
    for (const AcDbAttribute* a : mPending)
        if (!a->isInvisible()) entitySet.append(attributeAsText(*a));
    for (const AcDbObjectId& id : mAttrIds) {
        AcDbAttribute* a = nullptr;
        if (acdbOpenObject(a, id, AcDb::kForRead) != Acad::eOk) continue;
        if (!a->isInvisible()) entitySet.append(attributeAsText(*a));
        a->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    AcDbVoidPtrArray parts;
    explode(parts);
    return cvdb::partsExtents(parts, extents);
}

Acad::ErrorStatus AcDbBlockReference::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                                    AcGePoint3dArray& points, Adesk::GsMarker,
                                                    Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbBlockReference::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                                    Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbBlockReference::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mPosition);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::moveStretchPointsAt(const AcDbIntArray& indices,
                                                          const AcGeVector3d& offset) {
    for (int i : indices)
        if (i == 0) return transformBy(AcGeMatrix3d::translation(offset));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                    AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbBlockReference::moveGripPointsAt(const AcDbIntArray& indices,
                                                       const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

AcRxObject* AcDbBlockReference::clone() const {
    AcRxObject* made = AcDbEntity::clone();
    AcDbBlockReference* copy = AcDbBlockReference::cast(made);
    if (copy == nullptr) return made;
    // The copy gets attributes of its own, outside the database.
    cvdb::cloneOwned(mPending, mAttrIds, copy->mPending, copy->mAttrIds, copy->mSeqEnd);
    return copy;
}

Acad::ErrorStatus AcDbBlockReference::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writeHardPointerId(mBlock);
    filer->writePoint3d(mPosition);
    filer->writeScale3d(mScale);
    filer->writeDouble(mRotation);
    filer->writeVector3d(mNormal);
    cvdb::dwgOutOwnedIds(filer, mAttrIds, mSeqEnd);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockReference::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readHardPointerId(&mBlock);
    filer->readPoint3d(&mPosition);
    filer->readScale3d(&mScale);
    filer->readDouble(&mRotation);
    filer->readVector3d(&mNormal);
    return cvdb::dwgInOwnedIds(filer, mAttrIds, mSeqEnd);
}

void AcDbBlockReference::dxfOutInsertFields(AcDbDxfFiler* filer, const ACHAR* subclass) const {
    filer->writeString(AcDb::kDxfSubclass, subclass);
    bool attrs = false;
    for (const AcDbObjectId& id : mAttrIds)
        attrs = attrs || !id.isErased();
    if (attrs) filer->writeInt16(66, 1);
    filer->writeString(2, cvdb::recordName(mBlock));
    filer->writePoint3d(10, cvdb::wcsToOcs(mPosition, mNormal));
    filer->writeDouble(41, mScale.sx);
    filer->writeDouble(42, mScale.sy);
    filer->writeDouble(43, mScale.sz);
    filer->writeDouble(50, cvdb::toDegrees(mRotation));
}

Acad::ErrorStatus AcDbBlockReference::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutInsertFields(filer, L"AcDbBlockReference");
    filer->writeVector3d(210, mNormal);
    return filer->filerStatus();
}

// ---------------------------------------------------------------- grid

AcDbMInsertBlock::AcDbMInsertBlock() = default;
AcDbMInsertBlock::AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord,
                                   Adesk::UInt16 columns, Adesk::UInt16 rows, double columnSpacing,
                                   double rowSpacing)
    : AcDbBlockReference(position, blockTableRecord), mColumns(columns ? columns : 1), mRows(rows ? rows : 1),
      mColumnSpacing(columnSpacing), mRowSpacing(rowSpacing) {}
AcDbMInsertBlock::~AcDbMInsertBlock() = default;

Adesk::UInt16 AcDbMInsertBlock::columns() const {
    assertReadEnabled();
    return mColumns;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumns(Adesk::UInt16 columns) {
    if (columns == 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    mColumns = columns;
    return Acad::eOk;
}

Adesk::UInt16 AcDbMInsertBlock::rows() const {
    assertReadEnabled();
    return mRows;
}

Acad::ErrorStatus AcDbMInsertBlock::setRows(Adesk::UInt16 rows) {
    if (rows == 0) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRows = rows;
    return Acad::eOk;
}

double AcDbMInsertBlock::columnSpacing() const {
    assertReadEnabled();
    return mColumnSpacing;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumnSpacing(double spacing) {
    assertWriteEnabled();
    mColumnSpacing = spacing;
    return Acad::eOk;
}

double AcDbMInsertBlock::rowSpacing() const {
    assertReadEnabled();
    return mRowSpacing;
}

Acad::ErrorStatus AcDbMInsertBlock::setRowSpacing(double spacing) {
    assertWriteEnabled();
    mRowSpacing = spacing;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    const AcGeMatrix3d base = blockTransform();
    const AcGeVector3d n = normal();
    const AcGeVector3d colDir = cvdb::ocsDirection(rotation(), n);
    const AcGeVector3d rowDir = n.crossProduct(colDir);
    // A grid beyond a million insertions is damage, not a drawing.
    if (static_cast<long long>(mRows) * mColumns > 1000000) return Acad::eInvalidInput;
    for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < mColumns; ++c) {
            const AcGeVector3d shift = colDir * (c * mColumnSpacing) + rowDir * (r * mRowSpacing);
            const Acad::ErrorStatus es = explodeWith(AcGeMatrix3d::translation(shift) * base, entitySet);
            if (es != Acad::eOk) return es;
        }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::getGeomExtents(AcDbExtents& extents) const {
    AcDbVoidPtrArray parts;
    explode(parts);
    return cvdb::partsExtents(parts, extents);
}

Acad::ErrorStatus AcDbMInsertBlock::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbBlockReference::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writeUInt16(mColumns);
    filer->writeUInt16(mRows);
    filer->writeDouble(mColumnSpacing);
    filer->writeDouble(mRowSpacing);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMInsertBlock::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbBlockReference::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readUInt16(&mColumns);
    filer->readUInt16(&mRows);
    filer->readDouble(&mColumnSpacing);
    filer->readDouble(&mRowSpacing);
    if (mColumns == 0) mColumns = 1;
    if (mRows == 0) mRows = 1;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbMInsertBlock::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutInsertFields(filer, L"AcDbMInsertBlock");
    filer->writeInt16(70, static_cast<Adesk::Int16>(mColumns));
    filer->writeInt16(71, static_cast<Adesk::Int16>(mRows));
    filer->writeDouble(44, mColumnSpacing);
    filer->writeDouble(45, mRowSpacing);
    filer->writeVector3d(210, normal());
    return filer->filerStatus();
}
