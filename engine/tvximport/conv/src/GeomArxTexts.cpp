// The element rules for texts (single-line or paragraph texts) and for
// dimensions (a host dimension class, or the dimension evaluated into plain
// elements placed as a block).
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "common/ISErrorHandler.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbMText.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "tvx/ISElements.h"

namespace {

using AcGe::kPi;

// Longest line a single-line text takes; a longer one is cut.
constexpr std::size_t kMaxTextLine = 255;

// A point in the drawing plane that is shifted step by step; directions are angles in radians.
// Both text makers move it along the text with theta and across it with theta + kPi / 2, so
// rotated text needs no case of its own. From (0, 0), Move(10, kPi / 2) gives (0, 10).
struct TextPlacement {
    double x = 0, y = 0;
    void Move(double distance, double direction) {
        x += distance * std::cos(direction);
        y += distance * std::sin(direction);
    }
    AcGePoint3d Point() const { return AcGePoint3d(x, y, 0.0); }
};

// The estimated run length of the text's longest line after its first
// character.
double LongestRun(const ISTextGeom& text) {
    // A single character gives 0. Height 10, width factor 1, spacing 0 and 11 characters give 0.7
    // * 10 * 10 = 70. The 0.7 is the same factor that CreateDText puts into the width factor.
    return 0.7 * text.height * text.widthFactor * (text.charSpacing + 1) * (text.maxLineLength - 1);
}

// The value is rounded to two decimals and closed with the semicolon that ends a paragraph text
// code, so 15 is written as "15.00;" after the code.
std::wstring FormatCode(const wchar_t* code, double value) {
    wchar_t number[64];
    std::swprintf(number, sizeof number / sizeof *number, L"%.2f;", value);
    return std::wstring(code) + number;
}

// Which host class a dimension element becomes (none: evaluated).
enum class DimClass { None, Aligned, Rotated, Ordinate, Angular3P, Angular2L, Radial };

// Linear and half dimensions are sorted by orientation. None sends ConvertDimension to evaluating
// the element, so an unlisted kind or orientation still arrives as plain elements.
DimClass ClassOf(const ISDimensionGeom& dim, int dimOrdinate) {
    switch (dim.kind) {
    case ISDimensionGeom::kLinear:
    case ISDimensionGeom::kHalf:
        switch (dim.orientation) {
        case 0:
            return DimClass::Aligned;
        case 1:
        case 2:
        case 32:
            // The conditional takes the whole "running and setting is 1" as its test: a running
            // dimension becomes an ordinate one when the setting is 1 and a rotated one otherwise.
            return dim.IsRunning() && dimOrdinate == 1 ? DimClass::Ordinate : DimClass::Rotated;
        case 16:
            return DimClass::Angular3P;
        default:
            return DimClass::None;
        }
    case ISDimensionGeom::kAngular:
        // Either of the bits 4 and 8 is enough: orientation 4 gives the two-line class,
        // orientation 1 or 16 the three-point class.
        return (dim.orientation & 0x0C) != 0 ? DimClass::Angular2L : DimClass::Angular3P;
    case ISDimensionGeom::kRadius:
        return DimClass::Radial;
    case ISDimensionGeom::kAligned:
        return DimClass::Aligned;
    case ISDimensionGeom::kRotated:
        return DimClass::Rotated;
    default:
        return DimClass::None;
    }
}

// The caller owns the new object until the drawing takes it. Null comes back for None, which
// ConvertDimension must have handled before it calls.
AcDbDimension* NewDimension(DimClass kind) {
    switch (kind) {
    case DimClass::Aligned:
        return new AcDbAlignedDimension;
    case DimClass::Rotated:
        return new AcDbRotatedDimension;
    case DimClass::Ordinate:
        return new AcDbOrdinateDimension;
    case DimClass::Angular3P:
        return new AcDb3PointAngularDimension;
    case DimClass::Angular2L:
        return new AcDb2LineAngularDimension;
    case DimClass::Radial:
        return new AcDbRadialDimension;
    case DimClass::None:
        break;
    }
    return nullptr;
}

} // namespace

// Returns 0 when the text was written or had no lines, 1 on failure. Failures of the two text
// makers are counted here from their result, so a text counts once in textErrors however many
// lines it has.
int GeomArxView::ConvertText(ISTextGeom& text, AcDbBlockTableRecord* block, ElementMap& map) {
    ++m_stats.texts;
    if (!text.IsValid()) {
        ++m_stats.textErrors;
        return 1;
    }
    if (text.lineCount == 0) return 0;
    const std::wstring mapped =
        TvxConvSettings::Instance().MapText(text.text.c_str(), text.font.c_str(), L"std");
    const int mode = TextMode();
    // Mode 1 forces single-line texts even for several lines. Mode 0 goes by the line count, so
    // three lines give a paragraph text. Other modes give a paragraph text even for one line.
    const bool singleLine = mode == 1 || (mode == 0 && text.lineCount == 1);
    int result = 0;
    if (singleLine) {
        ReportTrace(2, L"CreateDText: %s", mapped.c_str());
        result = CreateDText(text, mapped, block, map);
    } else {
        ReportTrace(2, L"CreateMText: %s", mapped.c_str());
        result = CreateMText(text, mapped, block, map);
    }
    if (result != 0) ++m_stats.textErrors;
    return result;
}

// Writes every line as an entity of its own, from the top line down. The first entity gets all
// properties; later ones are clones with a new position and string. If an append fails, the lines
// already written stay in the block and 1 is returned.
int GeomArxView::CreateDText(ISTextGeom& text, const std::wstring& mapped, AcDbBlockTableRecord* block,
                             ElementMap& map) {
    AcadDb* db = Db();
    if (!db) return 1;
    const double h = text.height;
    const double w = text.widthFactor;
    const double sp = text.charSpacing;
    const double ls = text.lineSpacing;
    const double theta = text.angle;

    std::unique_ptr<AcDbText> entity(new AcDbText);
    if (AcDbDatabase* database = db->GetAcDbDatabase()) entity->setDatabaseDefaults(database);
    entity->setVerticalMode(AcDb::kTextBase);
    entity->setHeight(h);
    entity->setRotation(theta);
    entity->setOblique(text.oblique);
    // A single-line text has no tracking, so the character spacing is worked into the width. Width
    // factor 1, spacing 0 and a settings factor of 1 give 0.7.
    entity->setWidthFactor(SingleLineTextFactor() * (sp + 1) * (w * 0.7));
    const AcDbObjectId style = TextStyleForFont(text.font.c_str());
    if (style.isNull())
        ++m_stats.fontErrors;
    else
        entity->setTextStyle(style);
    ApplyPenProperties(entity.get(), text);

    ISPoint offset = text.GetBaseOffset();
    // Left-aligned text weights the offset by its angle: at angle 0 the x part vanishes and y
    // stays, at a right angle it is the other way round.
    if (text.hAlign == 0) {
        offset.x *= std::fabs(std::sin(theta));
        offset.y *= std::fabs(std::cos(theta));
    }
    TextPlacement p{text.position.x + offset.x, text.position.y + offset.y};
    const double run = LongestRun(text);
    if (text.hAlign == 1) {
        entity->setHorizontalMode(AcDb::kTextCenter);
        p.Move(run / 2, theta);
    } else if (text.hAlign == 2) {
        entity->setHorizontalMode(AcDb::kTextRight);
        p.Move(run, theta);
    } else {
        entity->setHorizontalMode(AcDb::kTextLeft);
    }
    const double step = (ls + 1) * h;
    // The base point belongs to the last line. With height 10 and line spacing 0.5 the step is 15,
    // so three lines start 30 higher and the third comes back down to the base point.
    if (text.lineCount > 1) p.Move((text.lineCount - 1) * step, theta + kPi / 2);
    if (mapped.empty()) return 0;

    std::size_t at = 0;
    const std::size_t size = mapped.size();
    while (entity) {
        // The host places plain left text by its position and centred or right text by its
        // alignment point, so both get the same point.
        entity->setPosition(p.Point());
        entity->setAlignmentPoint(p.Point());
        // A line ends at a line feed or carriage return; a line feed right
        // after the break belongs to it.
        std::size_t end = mapped.find_first_of(L"\r\n", at);
        if (end == std::wstring::npos) end = size;
        // In "AB\r\nCD" the break is found at 2, next becomes 3 and then 4, so the following pass
        // starts at C. Without the second step the line feed would give an empty line between
        // them.
        std::size_t next = end < size ? end + 1 : size;
        if (next < size && mapped[next] == L'\n') ++next;
        std::wstring line = mapped.substr(at, end - at);
        bool cut = false;
        if (line.size() > kMaxTextLine) {
            line.resize(kMaxTextLine);
            cut = true;
        }
        ReportTrace(1, L"dtext->setTextString(%s);", line.c_str());
        entity->setTextString(line.c_str());
        std::unique_ptr<AcDbText> following;
        // The clone is taken while this method still owns the entity. Nothing is cloned when no
        // text follows, so a closing line break adds no line, and the empty pointer ends the loop.
        if (!cut && next < size) following.reset(static_cast<AcDbText*>(entity->clone()));
        AcDbObjectId id;
        if (db->FastAppendEntity(id, entity.get(), block, false) != Acad::eOk) return 1;
        // The drawing owns the entity once the append has succeeded; keeping it in the pointer
        // would delete it a second time. On the failure path above, the pointers free the entity
        // and its clone.
        entity.release();
        map.Set(&text, id);
        // The shortened line is already written and mapped, but the text still counts as failed
        // and its later lines are dropped.
        if (cut) return 1;
        p.Move(-step, theta + kPi / 2);
        entity = std::move(following);
        at = next;
    }
    return 0;
}

int GeomArxView::CreateMText(ISTextGeom& text, const std::wstring& mapped, AcDbBlockTableRecord* block,
                             ElementMap& map) {
    AcadDb* db = Db();
    if (!db) return 1;
    const double h = text.height;
    const double w = text.widthFactor;
    const double sp = text.charSpacing;
    const double ls = text.lineSpacing;
    const double theta = text.angle;

    const ISPoint offset = text.GetBaseOffset();
    TextPlacement p{text.position.x + offset.x, text.position.y + offset.y};
    // The attachment is at the top, so the point moves up by the height of the whole text: three
    // lines of height 10 with spacing 0.5 give 45 - 5 = 40, which is three heights and two gaps of
    // 5.
    p.Move(text.lineCount * h * (ls + 1) - ls * h, theta + kPi / 2);
    const double run = LongestRun(text);
    AcDbMText::AttachmentPoint attachment = AcDbMText::kTopLeft;
    if (text.hAlign == 1) {
        attachment = AcDbMText::kTopCenter;
        p.Move(run / 2, theta);
    } else if (text.hAlign == 2) {
        attachment = AcDbMText::kTopRight;
        p.Move(run, theta);
    }

    auto* entity = new AcDbMText;
    if (AcDbDatabase* database = db->GetAcDbDatabase()) entity->setDatabaseDefaults(database);
    entity->setAttachment(attachment);
    entity->setLocation(p.Point());
    entity->setRotation(theta);
    entity->setTextHeight(h);
    entity->setLineSpacingStyle(AcDbMText::kExactly);
    // The host's single spacing is 5/3 of the text height, hence the 3/5. Line spacing 0.5 and a
    // settings factor of 1 give 0.9, and 0.9 * 5/3 is the 1.5 heights that CreateDText steps.
    entity->setLineSpacingFactor(LineSpacingFactor() * (ls + 1) * 3 / 5);
    const AcDbObjectId style = TextStyleForFont(text.font.c_str());
    if (style.isNull())
        ++m_stats.fontErrors;
    else
        entity->setTextStyle(style);

    // The codes stand before the first braced block, so they hold for all lines; inside a block
    // they would end with it.
    std::wstring contents;
    if (text.oblique != 0) contents += FormatCode(AcDbMText::obliqueChange(), text.oblique * 180 / kPi);
    if (w != 1) contents += FormatCode(AcDbMText::widthChange(), w);
    // Tracking 1 needs no code, and values outside 0.75 to 4, the range the host takes, are left
    // out. With a settings factor of 1, spacing 2 gives 2.00, while spacing 0 gives 0.67 and so no
    // code.
    const double track = ParagraphTextFactor() * (sp + 1) / 1.5;
    if (track != 1 && track >= 0.75 && track <= 4) contents += FormatCode(AcDbMText::trackChange(), track);
    // Lines end at a line feed (a carriage return before it belongs to the
    // break); empty lines stay.
    std::size_t at = 0;
    bool first = true;
    // "A\n\nB" becomes three blocks, the middle one empty, with a paragraph break between
    // neighbours. The test end > at keeps the look at the character before the break inside the
    // current line.
    while (at < mapped.size()) {
        std::size_t end = mapped.find(L'\n', at);
        const std::size_t next = end == std::wstring::npos ? mapped.size() : end + 1;
        if (end == std::wstring::npos) end = mapped.size();
        if (end > at && mapped[end - 1] == L'\r') --end;
        if (!first) contents += AcDbMText::paragraphBreak();
        contents += AcDbMText::blockBegin();
        contents.append(mapped, at, end - at);
        contents += AcDbMText::blockEnd();
        first = false;
        at = next;
    }
    entity->setContents(contents.c_str());
    ApplyPenProperties(entity, text);
    AcDbObjectId id;
    // Until the append succeeds the entity belongs to this method, so the failure path has to
    // delete it.
    if (db->FastAppendEntity(id, entity, block, false) != Acad::eOk) {
        delete entity;
        return 1;
    }
    map.Set(&text, id);
    return 0;
}

// Either evaluates the element into plain elements or makes a host dimension. The host dimension
// is appended first, then opened again for writing, and there it gets its scale, the protocol's
// work and its text style, in that order.
int GeomArxView::ConvertDimension(ISDimensionGeom& element, AcDbBlockTableRecord* block, ElementMap& map) {
    ++m_stats.dimensions;
    AcadDb* db = Db();
    const DimClass kind = ClassOf(element, TvxConvSettings::Instance().GetDimOrdinate());
    if (kind == DimClass::None) {
        ++m_stats.dimensionBlocks;
        ISGroupGeom evaluated;
        element.Evaluate(evaluated, m_dimChain);
        ConvertElement(&evaluated, block, 0, map);
        return 0;
    }
    AcDbDimStyleTableRecord* style = kind == DimClass::Radial ? m_radialDimStyle : m_mainDimStyle;
    AcDbDimension* dim = NewDimension(kind);
    if (style) dim->setDimensionStyle(style->objectId());
    dim->setLineWeight(static_cast<AcDb::LineWeight>(PenLineWeight(2)));
    if (m_symbolLayerMode != 0) {
        const AcDbObjectId layer = ElementLayer(element);
        if (!layer.isNull()) dim->setLayer(layer);
    }
    dim->setLinetype(L"CONTINUOUS");
    AcDbObjectId id;
    if (!db || db->FastAppendEntity(id, dim, block, false) != Acad::eOk) {
        ++m_stats.dimensionErrors;
        delete dim;
        return 1;
    }
    AcDbObject* opened = nullptr;
    // The dimension is already in the drawing here, so a failed open still maps it and returns 0;
    // it just stays as made.
    if (acdbOpenObject(opened, id, AcDb::kForWrite, false) != Acad::eOk || !opened) {
        map.Set(&element, id);
        return 0;
    }
    dim = AcDbDimension::cast(opened);
    if (dim) {
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) {
            // A scale that is zero or not finite would reach every
            // measurement of the dimension; it counts as 1.
            double scale = element.scale * m_scaleFactor;
            if (!std::isfinite(scale) || scale == 0) scale = 1.0;
            // This must come before Apply, whose length factor is computed from the scale read
            // back from the dimension.
            proto->SetEntityScale(dim, scale);
        }
        // The protocols place the dimension by its style record; a drawing
        // without one keeps the dimension as made.
        if (TvxConvProtocols* proto = style ? TvxConvProtocolsOf(dim) : nullptr)
            proto->Apply(dim, &element, style);
        const AcDbObjectId textStyle = TextStyleForFont(element.fontName.c_str());
        if (!textStyle.isNull())
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim))
                proto->SetDimTextStyle(dim, textStyle, style);
    }
    // Reached by every path after a successful open, even when the cast fails; a return added
    // above would leave the object open.
    opened->close();
    map.Set(&element, id);
    return 0;
}
