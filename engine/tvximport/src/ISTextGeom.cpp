/*
 * Holds a text block as a position, an angle, a character height and spacing factors relative to
 * that height, and reads, places, measures and copies it. The size rests on lineCount and
 * maxLineLength: they come from the file in ReadTextBody, or from CountLines when SetText replaces
 * the text. ComputeExtents turns them into a rectangle, so the counts must be right before it
 * runs.
 */
#include "tvx/ISTextGeom.h"

#include "tvx/ISGeomStream.h"

#include <algorithm>
#include <cmath>

ISTextGeom::ISTextGeom() {
    ComputeExtents();
}

void ISTextGeom::ComputeExtents() {
    // A character column is 0.7 of the height, times widthFactor, plus the spacing. For 5
    // characters, height 3.5, widthFactor 0.8 and charSpacing 0.2 the width is 5 * 0.7 * 3.5 * 0.8
    // * 1.2 = 11.76.
    double w = maxLineLength * 0.7 * height * widthFactor * (charSpacing + 1.0);
    // The last line has no gap after it, so one gap is taken off: 2 lines of height 10 with
    // lineSpacing 0.5 give 30 - 5 = 25.
    double h = lineCount * height * (lineSpacing + 1.0) - lineSpacing * height;
    extents = ISRect::FromPoints(position, ISPoint{position.x + w, position.y + h});
}

void ISTextGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    ReadTextBody(stream);
}

void ISTextGeom::ReadTextBody(ISGeomStream& stream) {
    stream.ReadDouble(position.x);
    stream.ReadDouble(position.y);
    stream.ReadDouble(angle);
    stream.ReadFloat(oblique);
    stream.ReadFloat(height);
    stream.ReadFloat(widthFactor);
    stream.ReadFloat(charSpacing);
    stream.ReadFloat(lineSpacing);
    stream.ReadByte(hAlign);
    stream.ReadByte(textFlag);
    stream.ReadInt16(lineCount);
    stream.ReadInt16(maxLineLength);
    stream.ReadString16(font); // length 0 keeps the font
    // No text in the file gives an empty text.
    std::wstring value;
    // A length of 0 leaves the argument alone, so the read goes into an empty local and not into
    // the old text.
    if (stream.ReadString16(value)) text = value;
}

void ISTextGeom::Scale(double factor) {
    position.x *= factor;
    position.y *= factor;
    height = static_cast<float>(height * factor);
}

void ISTextGeom::Transform(const ISMatrix& m) {
    // The matrix is applied to two points one text height apart along the angle. Their new
    // distance is the new height and their new direction the new angle: a doubling takes height 3
    // to 6. The shift by lineSpacing * height is undone afterwards with the new height and
    // direction.
    position.Polar(lineSpacing * height, angle);
    ISPoint q = position.Moved(height, angle);
    position = m.Apply(position);
    q = m.Apply(q);
    height = static_cast<float>(position.DistanceTo(q));
    const double direction = position.AngleTo(q);
    position.Polar(-(lineSpacing * height), direction);
    angle = position.AngleTo(q);
}

std::unique_ptr<ISGeom> ISTextGeom::Clone() const {
    auto copy = std::make_unique<ISTextGeom>();
    CopyPenTo(*copy);
    copy->position = position;
    copy->angle = angle;
    copy->oblique = oblique;
    copy->height = height;
    copy->widthFactor = widthFactor;
    copy->charSpacing = charSpacing;
    copy->lineSpacing = lineSpacing;
    copy->hAlign = hAlign;
    copy->textFlag = textFlag;
    copy->lineCount = lineCount;
    copy->maxLineLength = maxLineLength;
    copy->font = font;
    copy->text = text;
    copy->extents = extents;
    return copy;
}

bool ISTextGeom::IsValid() const {
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(height) &&
           std::isfinite(angle) && std::isfinite(oblique) && std::isfinite(widthFactor) &&
           std::isfinite(charSpacing) && std::isfinite(lineSpacing);
}

void ISTextGeom::SetText(const wchar_t* value) {
    // Null keeps the old text, whereas SetFont turns null into an empty name.
    if (value == nullptr) return;
    text = value;
    // CountLines counts line feeds, so the last line needs one: "40" becomes "40\n", one line of 2
    // characters.
    if (text.empty() || text.back() != L'\n') text.push_back(L'\n');
    CountLines();
}

void ISTextGeom::SetFont(const wchar_t* value) {
    font = value ? value : L"";
}

void ISTextGeom::CountLines() {
    int lines = 0;
    int longest = 0;
    int current = 0;
    for (wchar_t c : text) {
        if (c == L'\n') {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    // The fields are 16-bit, as in the file.
    lineCount = static_cast<std::int16_t>(std::min(lines, 32767));
    maxLineLength = static_cast<std::int16_t>(std::min(longest, 32767));
}

ISPoint ISTextGeom::GetBaseOffset() const {
    double ox = widthFactor * height * 0.7 * charSpacing * 0.5;
    double oy = lineSpacing * height;
    // The offset is worked out for angle 0 and then rotated: (1.75, 2) at a quarter turn becomes
    // (-2, 1.75).
    double cs = std::cos(angle);
    double sn = std::sin(angle);
    return ISPoint{ox * cs - oy * sn, ox * sn + oy * cs};
}
