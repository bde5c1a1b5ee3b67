#pragma once

#include "db/AcDbObject.h"

// An object holding a chain of typed values (group codes as in DXF).
class AcDbXrecord : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbXrecord);

    AcDbXrecord();
    ~AcDbXrecord() override;

    // A copy of the data (caller frees it with acutRelRb); null when empty.
    Acad::ErrorStatus rbChain(resbuf** ppRb, AcDbDatabase* auxDb = nullptr) const;
    Acad::ErrorStatus setFromRbChain(const resbuf& pRb, AcDbDatabase* auxDb = nullptr);
    bool isXlateReferences() const { return m_xlate; }
    void setXlateReferences(bool translate) { m_xlate = translate; }
    AcDb::DuplicateRecordCloning mergeStyle() const override { return m_merge; }
    void setMergeStyle(AcDb::DuplicateRecordCloning style) { m_merge = style; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    resbuf* m_data = nullptr;
    bool m_xlate = true;
    AcDb::DuplicateRecordCloning m_merge = AcDb::kDrcIgnore;
};
