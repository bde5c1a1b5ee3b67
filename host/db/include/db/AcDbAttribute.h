#pragma once

#include "db/AcDbText.h"

class AcDbAttributeDefinition;

// An attribute of a block reference: tag and value (the text string).
class AcDbAttribute : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttribute);

    AcDbAttribute();
    AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                  AcDbObjectId style = AcDbObjectId::kNull);
    ~AcDbAttribute() override;

    // Returned copy belongs to the caller (delete[]).
    ACHAR* tag() const;
    const std::wstring& tagConst() const;
    Acad::ErrorStatus setTag(const ACHAR* tag);
    Adesk::Boolean isInvisible() const;
    Acad::ErrorStatus setInvisible(Adesk::Boolean value);
    Adesk::Boolean isConstant() const;
    Adesk::Boolean isVerifiable() const;
    Adesk::Boolean isPreset() const;
    Adesk::UInt16 fieldLength() const;
    Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);
    // Text fields, tag and flags of the definition, moved by the block
    // transform of the reference.
    Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                            const AcGeMatrix3d& blockTransform);

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    std::wstring m_tag;
    Adesk::UInt8 m_flags = 0; // 1 invisible, 2 constant, 4 verify, 8 preset
    Adesk::UInt16 m_fieldLength = 0;
};
