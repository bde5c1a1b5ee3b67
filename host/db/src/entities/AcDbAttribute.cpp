/*
 * Adds a tag, a set of flag bits and a field length to a text, which makes it the value that a
 * block insert carries. The flags share one byte, read bit by bit by the getters and written whole
 * to DWG and DXF. An attribute is either filled by hand or taken from a definition by
 * setAttributeFromBlock, which copies the text first and then carries it through the insert's
 * matrix.
 */
#include "db/AcDbAttribute.h"

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAttribute, AcDbText, ACDB_MAKE_FN(AcDbAttribute), L"ATTRIB")

namespace {
constexpr Adesk::UInt8 kAttributeVersion = 1;
}

AcDbAttribute::AcDbAttribute() = default;

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                             AcDbObjectId style)
    : AcDbText(position, text, style), m_tag(tag ? tag : L"") {}

AcDbAttribute::~AcDbAttribute() = default;

ACHAR* AcDbAttribute::tag() const {
    assertReadEnabled();
    // Returns a separate copy of the string that the caller must release; tagConst avoids the
    // copy, but its reference holds only while the attribute lives.
    return cvdb::dupString(m_tag);
}

const std::wstring& AcDbAttribute::tagConst() const {
    assertReadEnabled();
    return m_tag;
}

Acad::ErrorStatus AcDbAttribute::setTag(const ACHAR* tag) {
    // Null is refused here, whereas the constructor turns it into an empty tag.
    if (tag == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    m_tag = tag;
    return Acad::eOk;
}

Adesk::Boolean AcDbAttribute::isInvisible() const {
    assertReadEnabled();
    return (m_flags & 1) != 0;
}

Acad::ErrorStatus AcDbAttribute::setInvisible(Adesk::Boolean value) {
    assertWriteEnabled();
    // Only bit 1 changes and the rest survive: flags of 5 become 4 when the attribute is made
    // visible.
    m_flags = static_cast<Adesk::UInt8>(value ? (m_flags | 1) : (m_flags & ~1));
    return Acad::eOk;
}

Adesk::Boolean AcDbAttribute::isConstant() const {
    assertReadEnabled();
    return (m_flags & 2) != 0;
}

Adesk::Boolean AcDbAttribute::isVerifiable() const {
    assertReadEnabled();
    return (m_flags & 4) != 0;
}

Adesk::Boolean AcDbAttribute::isPreset() const {
    assertReadEnabled();
    return (m_flags & 8) != 0;
}

Adesk::UInt16 AcDbAttribute::fieldLength() const {
    assertReadEnabled();
    return m_fieldLength;
}

Acad::ErrorStatus AcDbAttribute::setFieldLength(Adesk::UInt16 length) {
    assertWriteEnabled();
    m_fieldLength = length;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                                       const AcGeMatrix3d& blockTransform) {
    if (def == nullptr) return Acad::eNullObjectPointer;
    assertWriteEnabled();
    copyTextFrom(*def);
    m_tag = def->tagConst();
    // The definition is read through its getters and the byte rebuilt with the bits tested above;
    // invisible plus verifiable gives 1 + 4 = 5.
    m_flags = static_cast<Adesk::UInt8>((def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0) |
                                        (def->isVerifiable() ? 4 : 0) | (def->isPreset() ? 8 : 0));
    m_fieldLength = def->fieldLength();
    setPropertiesFrom(def);
    // Non-uniform block scales leave the text unscaled rather than failing.
    if (transformBy(blockTransform) != Acad::eOk) {
        // Both points are computed from the definition, not from this object, and the call still
        // reports eOk.
        setPosition(blockTransform * def->position());
        setAlignmentPoint(blockTransform * def->alignmentPoint());
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbText::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kAttributeVersion);
    filer->writeString(m_tag);
    filer->writeUInt8(m_flags);
    filer->writeUInt16(m_fieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttribute::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbText::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kAttributeVersion)) return Acad::eInvalidDwgVersion;
    // Reads in the order dwgOutFields writes: tag, flags, field length, after the text's own data.
    filer->readString(m_tag);
    filer->readUInt8(&m_flags);
    filer->readUInt16(&m_fieldLength);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    // Goes past AcDbText::dxfOutFields to the entity level, since the text groups are written
    // separately below.
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    dxfOutTextFields(filer, false);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAttribute");
    filer->writeInt16(280, 0);
    filer->writeString(2, m_tag);
    filer->writeInt16(70, m_flags);
    // In an ATTRIB, group 73 is the field length, so the vertical mode, which a plain TEXT keeps
    // in 73, goes to 74.
    filer->writeInt16(73, static_cast<Adesk::Int16>(m_fieldLength));
    filer->writeInt16(74, static_cast<Adesk::Int16>(verticalMode()));
    return filer->filerStatus();
}
