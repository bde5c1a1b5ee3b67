// ISTextGeom: a text of one or more lines. The text always ends with a line
// feed once set; lineCount and maxLineLength follow it.
#pragma once

#include "tvx/ISPenGeom.h"

class ISTextGeom : public ISPenGeom {
public:
    ISTextGeom();

    int TypeCode() const override { return 14; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override;
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override {
        (void)p;
        return position;
    }
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override {
        (void)p;
        return position;
    }
    bool IsValid() const override;

    // Nothing for null; otherwise a copy ending with a line feed.
    void SetText(const wchar_t* value);
    void SetFont(const wchar_t* value);
    void CountLines();
    // Offset from position to the base point of the first character.
    ISPoint GetBaseOffset() const;
    // The rectangle from position spanned by the text's lines.
    void ComputeExtents();
    // Reads the text fields that follow the pen part.
    void ReadTextBody(ISGeomStream& stream);

    ISPoint position;
    double angle = 0.0;
    float oblique = 0.0f;
    float height = 7.0f;
    float widthFactor = 1.0f;
    float charSpacing = 0.5f;
    float lineSpacing = 1.0f;
    std::uint8_t hAlign = 0; // 0 left, 1 centre, 2 right
    std::uint8_t textFlag = 0;
    std::int16_t lineCount = 0;
    std::int16_t maxLineLength = 0;
    std::wstring font = L"std";
    std::wstring text;
};
