/*
 * Extends the text entity with a tag, a prompt, four yes/no modes and a field length. The modes
 * share one byte, and the filer overrides carry the object through DWG both ways and through DXF
 * on output.
 */
#pragma once

#include "db/AcDbText.h"

// The definition of an attribute in a block: tag, prompt and default text.
class AcDbAttributeDefinition : public AcDbText {
public:
    ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition);

    AcDbAttributeDefinition();
    AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                            const ACHAR* prompt, AcDbObjectId style = AcDbObjectId::kNull);
    ~AcDbAttributeDefinition() override;

    // Returned copies belong to the caller (delete[]).
    ACHAR* prompt() const;
    Acad::ErrorStatus setPrompt(const ACHAR* prompt);
    ACHAR* tag() const;
    // Hands out a reference, so unlike tag() there is nothing to delete[]; it must not be kept
    // beyond the life of this object.
    const std::wstring& tagConst() const;
    Acad::ErrorStatus setTag(const ACHAR* tag);
    const std::wstring& promptConst() const;
    Adesk::Boolean isInvisible() const;
    Acad::ErrorStatus setInvisible(Adesk::Boolean value);
    Adesk::Boolean isConstant() const;
    Acad::ErrorStatus setConstant(Adesk::Boolean value);
    Adesk::Boolean isVerifiable() const;
    Acad::ErrorStatus setVerifiable(Adesk::Boolean value);
    Adesk::Boolean isPreset() const;
    Acad::ErrorStatus setPreset(Adesk::Boolean value);
    Adesk::UInt16 fieldLength() const;
    Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    // Has to read fields in the order dwgOutFields writes them, since DWG data is positional.
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    std::wstring m_tag, m_prompt;
    // Modes combine by addition: invisible and preset together give 1 + 8 = 9.
    Adesk::UInt8 m_flags = 0; // 1 invisible, 2 constant, 4 verify, 8 preset
    Adesk::UInt16 m_fieldLength = 0;
};
