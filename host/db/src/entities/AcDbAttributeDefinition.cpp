#include "db/AcDbAttributeDefinition.h"

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, ACDB_MAKE_FN(AcDbAttributeDefinition),
                            L"ATTDEF")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbAttributeDefinition::AcDbAttributeDefinition() = default;

AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text,
                                                 const ACHAR* tag, const ACHAR* prompt, AcDbObjectId style)
    : AcDbText(position, text, style), mTag(tag ? tag : L""), mPrompt(prompt ? prompt : L"") {}

AcDbAttributeDefinition::~AcDbAttributeDefinition() = default;

ACHAR* AcDbAttributeDefinition::prompt() const {
    assertReadEnabled();
    return cvdb::dupString(mPrompt);
}

Acad::ErrorStatus AcDbAttributeDefinition::setPrompt(const ACHAR* prompt) {
    if (prompt == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    mPrompt = prompt;
    return Acad::eOk;
}

const std::wstring& AcDbAttributeDefinition::promptConst() const {
    assertReadEnabled();
    return mPrompt;
}

ACHAR* AcDbAttributeDefinition::tag() const {
    assertReadEnabled();
    return cvdb::dupString(mTag);
}

const std::wstring& AcDbAttributeDefinition::tagConst() const {
    assertReadEnabled();
    return mTag;
}

Acad::ErrorStatus AcDbAttributeDefinition::setTag(const ACHAR* tag) {
    if (tag == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    mTag = tag;
    return Acad::eOk;
}

#define CV_ATTDEF_FLAG(Getter, Setter, BIT)                                                                  \
    Adesk::Boolean AcDbAttributeDefinition::Getter() const {                                                 \
        assertReadEnabled();                                                                                 \
        return (mFlags & (BIT)) != 0;                                                                        \
    }                                                                                                        \
    Acad::ErrorStatus AcDbAttributeDefinition::Setter(Adesk::Boolean value) {                                \
        assertWriteEnabled();                                                                                \
        mFlags = static_cast<Adesk::UInt8>(value ? (mFlags | (BIT)) : (mFlags & ~(BIT)));                    \
        return Acad::eOk;                                                                                    \
    }
CV_ATTDEF_FLAG(isInvisible, setInvisible, 1)
CV_ATTDEF_FLAG(isConstant, setConstant, 2)
CV_ATTDEF_FLAG(isVerifiable, setVerifiable, 4)
CV_ATTDEF_FLAG(isPreset, setPreset, 8)
#undef CV_ATTDEF_FLAG

Adesk::UInt16 AcDbAttributeDefinition::fieldLength() const {
    assertReadEnabled();
    return mFieldLength;
}

Acad::ErrorStatus AcDbAttributeDefinition::setFieldLength(Adesk::UInt16 length) {
    assertWriteEnabled();
    mFieldLength = length;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttributeDefinition::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbText::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writeString(mTag);
    filer->writeString(mPrompt);
    filer->writeUInt8(mFlags);
    filer->writeUInt16(mFieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttributeDefinition::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbText::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readString(mTag);
    filer->readString(mPrompt);
    filer->readUInt8(&mFlags);
    filer->readUInt16(&mFieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutTextFields(filer, false);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAttributeDefinition");
    filer->writeInt16(280, 0);
    filer->writeString(3, mPrompt);
    filer->writeString(2, mTag);
    filer->writeInt16(70, mFlags);
    filer->writeInt16(73, static_cast<Adesk::Int16>(mFieldLength));
    filer->writeInt16(74, static_cast<Adesk::Int16>(verticalMode()));
    return filer->filerStatus();
}
