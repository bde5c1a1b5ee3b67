/*
 * Extends a text with the tag, prompt, flags and field length that describe an attribute inside a
 * block. AcDbAttribute::setAttributeFromBlock reads them through the getters here when it fills an
 * insert's attribute, and the prompt stays behind on the definition. The block code leaves these
 * definitions out of extents and explosions. One byte holds the four flags, and a macro makes the
 * getter and setter for each.
 */
#include "db/AcDbAttributeDefinition.h"

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, ACDB_MAKE_FN(AcDbAttributeDefinition),
                            L"ATTDEF")

namespace {
constexpr Adesk::UInt8 kAttributeDefinitionVersion = 1;
}

AcDbAttributeDefinition::AcDbAttributeDefinition() = default;

// Null tag or prompt becomes an empty string here, while setTag and setPrompt return
// eNullObjectPointer for null and keep the old value.
AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text,
                                                 const ACHAR* tag, const ACHAR* prompt, AcDbObjectId style)
    : AcDbText(position, text, style), m_tag(tag ? tag : L""), m_prompt(prompt ? prompt : L"") {}

AcDbAttributeDefinition::~AcDbAttributeDefinition() = default;

ACHAR* AcDbAttributeDefinition::prompt() const {
    assertReadEnabled();
    // The caller receives its own copy and must release it; promptConst gives a reference into
    // this object instead, which a later setPrompt changes.
    return cvdb::dupString(m_prompt);
}

Acad::ErrorStatus AcDbAttributeDefinition::setPrompt(const ACHAR* prompt) {
    if (prompt == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    m_prompt = prompt;
    return Acad::eOk;
}

const std::wstring& AcDbAttributeDefinition::promptConst() const {
    assertReadEnabled();
    return m_prompt;
}

ACHAR* AcDbAttributeDefinition::tag() const {
    assertReadEnabled();
    return cvdb::dupString(m_tag);
}

const std::wstring& AcDbAttributeDefinition::tagConst() const {
    assertReadEnabled();
    return m_tag;
}

Acad::ErrorStatus AcDbAttributeDefinition::setTag(const ACHAR* tag) {
    if (tag == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    m_tag = tag;
    return Acad::eOk;
}

// BIT must be a single bit, because the setter ORs it in or masks it out and leaves the others
// alone. The arithmetic runs in int, so the result is cast back to the byte. With flags of 10,
// clearing bit 2 leaves 8.
#define CV_ATTDEF_FLAG(Getter, Setter, BIT)                                                                  \
    Adesk::Boolean AcDbAttributeDefinition::Getter() const {                                                 \
        assertReadEnabled();                                                                                 \
        return (m_flags & (BIT)) != 0;                                                                       \
    }                                                                                                        \
    Acad::ErrorStatus AcDbAttributeDefinition::Setter(Adesk::Boolean value) {                                \
        assertWriteEnabled();                                                                                \
        m_flags = static_cast<Adesk::UInt8>(value ? (m_flags | (BIT)) : (m_flags & ~(BIT)));                 \
        return Acad::eOk;                                                                                    \
    }
// These values match the bits AcDbAttribute tests, and the same byte goes out as DXF group 70: a
// constant, preset definition writes 2 + 8 = 10.
CV_ATTDEF_FLAG(isInvisible, setInvisible, 1)
CV_ATTDEF_FLAG(isConstant, setConstant, 2)
CV_ATTDEF_FLAG(isVerifiable, setVerifiable, 4)
CV_ATTDEF_FLAG(isPreset, setPreset, 8)
#undef CV_ATTDEF_FLAG

Adesk::UInt16 AcDbAttributeDefinition::fieldLength() const {
    assertReadEnabled();
    return m_fieldLength;
}

Acad::ErrorStatus AcDbAttributeDefinition::setFieldLength(Adesk::UInt16 length) {
    assertWriteEnabled();
    m_fieldLength = length;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttributeDefinition::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbText::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kAttributeDefinitionVersion);
    // Tag comes before prompt here and in dwgInFields; swapping them on one side alone would
    // exchange the two strings without an error.
    filer->writeString(m_tag);
    filer->writeString(m_prompt);
    filer->writeUInt8(m_flags);
    filer->writeUInt16(m_fieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttributeDefinition::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbText::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // A record with another version ends here, after the text part has been read but before the
    // fields of this class are touched.
    if (cvdb::isOtherVersion(filer, kAttributeDefinitionVersion)) return Acad::eInvalidDwgVersion;
    filer->readString(m_tag);
    filer->readString(m_prompt);
    filer->readUInt8(&m_flags);
    filer->readUInt16(&m_fieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    // The entity level is called directly because dxfOutTextFields supplies the text groups;
    // calling AcDbText::dxfOutFields as well would write them twice.
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutTextFields(filer, false);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAttributeDefinition");
    filer->writeInt16(280, 0);
    filer->writeString(3, m_prompt);
    filer->writeString(2, m_tag);
    filer->writeInt16(70, m_flags);
    // Group 73 carries the field length in an ATTDEF, which is why the vertical mode is written
    // under 74.
    filer->writeInt16(73, static_cast<Adesk::Int16>(m_fieldLength));
    filer->writeInt16(74, static_cast<Adesk::Int16>(verticalMode()));
    return filer->filerStatus();
}
