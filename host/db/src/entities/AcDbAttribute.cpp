#include "db/AcDbAttribute.h"

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAttribute, AcDbText, ACDB_MAKE_FN(AcDbAttribute), L"ATTRIB")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbAttribute::AcDbAttribute() = default;

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                             AcDbObjectId style)
    : AcDbText(position, text, style), mTag(tag ? tag : L"") {}

AcDbAttribute::~AcDbAttribute() = default;

ACHAR* AcDbAttribute::tag() const {
    assertReadEnabled();
    return cvdb::dupString(mTag);
}

const std::wstring& AcDbAttribute::tagConst() const {
    assertReadEnabled();
    return mTag;
}

Acad::ErrorStatus AcDbAttribute::setTag(const ACHAR* tag) {
    if (tag == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    mTag = tag;
    return Acad::eOk;
}

Adesk::Boolean AcDbAttribute::isInvisible() const {
    assertReadEnabled();
    return (mFlags & 1) != 0;
}

Acad::ErrorStatus AcDbAttribute::setInvisible(Adesk::Boolean value) {
    assertWriteEnabled();
    mFlags = static_cast<Adesk::UInt8>(value ? (mFlags | 1) : (mFlags & ~1));
    return Acad::eOk;
}

Adesk::Boolean AcDbAttribute::isConstant() const {
    assertReadEnabled();
    return (mFlags & 2) != 0;
}

Adesk::Boolean AcDbAttribute::isVerifiable() const {
    assertReadEnabled();
    return (mFlags & 4) != 0;
}

Adesk::Boolean AcDbAttribute::isPreset() const {
    assertReadEnabled();
    return (mFlags & 8) != 0;
}

Adesk::UInt16 AcDbAttribute::fieldLength() const {
    assertReadEnabled();
    return mFieldLength;
}

Acad::ErrorStatus AcDbAttribute::setFieldLength(Adesk::UInt16 length) {
    assertWriteEnabled();
    mFieldLength = length;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                                       const AcGeMatrix3d& blockTransform) {
    if (def == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    copyTextFrom(*def);
    mTag = def->tagConst();
    mFlags = static_cast<Adesk::UInt8>((def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0) |
                                       (def->isVerifiable() ? 4 : 0) | (def->isPreset() ? 8 : 0));
    mFieldLength = def->fieldLength();
    setPropertiesFrom(def);
    // Non-uniform block scales leave the text unscaled rather than failing.
    if (transformBy(blockTransform) != Acad::eOk) {
        setPosition(blockTransform * def->position());
        setAlignmentPoint(blockTransform * def->alignmentPoint());
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbText::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writeString(mTag);
    filer->writeUInt8(mFlags);
    filer->writeUInt16(mFieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttribute::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbText::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readString(mTag);
    filer->readUInt8(&mFlags);
    filer->readUInt16(&mFieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutTextFields(filer, false);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAttribute");
    filer->writeInt16(280, 0);
    filer->writeString(2, mTag);
    filer->writeInt16(70, mFlags);
    filer->writeInt16(73, static_cast<Adesk::Int16>(mFieldLength));
    filer->writeInt16(74, static_cast<Adesk::Int16>(verticalMode()));
    return filer->filerStatus();
}
