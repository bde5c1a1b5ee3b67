#include "DrawingPicture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSortentsTable.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/GiRecorder.h"
#include "ed/AcApDocManager.h"
#include "ed/CommandBase.h"
#include "ed/DocFiles.h"
#include "ed/EdSession.h"
#include "ed/Display.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "win/TextCodec.h"
#include "win/FileBytes.h"
#include "win/TextFont.h"
#include "win/WinPath.h"

namespace picture {

namespace {

// The editor's screen: 3:2, as its zoom assumes.
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
// A thin border, so that what lies on the view's edge (zoom extents) shows.
constexpr double kBorder = 1.03;
// Model space's background, as the host's screen shows it.
constexpr double kBackground[3] = {0.13, 0.16, 0.19};
// Nested blocks deeper than this are not drawn (a block that holds itself).
constexpr int kMaxDepth = 16;

struct Rgb {
    double r, g, b;
};

// The host's colour index: the nine named colours, the grey ramp and the
// hue wheel of indexes 10 to 249 (every tenth a hue; the rest darker or
// paler shades of it).
Rgb aciColour(int index) {
    static const Rgb named[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},       {0, 1, 1},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0.5, 0.5, 0.5}, {0.75, 0.75, 0.75}};
    if (index >= 1 && index <= 9) return named[index];
    if (index >= 250 && index <= 255) {
        const double v = 0.2 + 0.16 * (index - 250);
        return {v, v, v};
    }
    if (index < 10 || index > 249) return {1, 1, 1};
    const double hue = ((index / 10) - 1) * 15.0;
    const int shade = index % 10;
    const double value = 1.0 - 0.2 * (shade / 2);
    const double pale = shade % 2 ? 0.5 : 0.0;
    const double h = hue / 60.0;
    const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
    Rgb c{0, 0, 0};
    switch (static_cast<int>(h) % 6) {
    case 0:
        c = {1, x, 0};
        break;
    case 1:
        c = {x, 1, 0};
        break;
    case 2:
        c = {0, 1, x};
        break;
    case 3:
        c = {0, x, 1};
        break;
    case 4:
        c = {x, 0, 1};
        break;
    default:
        c = {1, 0, x};
        break;
    }
    auto mix = [&](double v) { return (v + (1 - v) * pale) * value; };
    return {mix(c.r), mix(c.g), mix(c.b)};
}

std::wstring upper(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}

class Painter {
public:
    Painter(cairo_t* cr, double cx, double cy, double viewHeight)
        : m_cr(cr), m_scale(kHeight / viewHeight), m_left(cx - kWidth / m_scale / 2),
          m_bottom(cy - viewHeight / 2) {}

    double x(double wx) const { return (wx - m_left) * m_scale; }
    double y(double wy) const { return kHeight - (wy - m_bottom) * m_scale; }

    void entity(AcDbEntity* e, const Rgb& byBlock, int depth) {
        if (e->visibility() == AcDb::kInvisible || depth > kMaxDepth) return;
        AcDbLayerTableRecord* layer = nullptr;
        if (acdbOpenObject(layer, e->layerId(), AcDb::kForRead) != Acad::eOk) layer = nullptr;
        if (layer && (layer->isOff() || layer->isFrozen())) {
            layer->close();
            return;
        }
        const Rgb colour = colourOf(e, layer, byBlock);
        style(e, layer, colour);
        if (layer) layer->close();
        draw(e, colour, depth);
    }

    // What a recording draw context holds (a custom entity, a jig's entity),
    // in the colour of each primitive's traits.
    void primitives(const std::vector<cvgi::Primitive>& list, const Rgb& byBlock) {
        for (const cvgi::Primitive& p : list) {
            const Rgb c = p.color == 0 ? byBlock : p.color == 256 ? layerColour(p.layer) : aciColour(p.color);
            cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
            const bool filled = p.fill == kAcGiFillAlways;
            switch (p.kind) {
            case cvgi::Primitive::Kind::Circle:
                cairo_new_sub_path(m_cr);
                cairo_arc(m_cr, x(p.center.x), y(p.center.y), p.radius * m_scale, 0, AcGe::kTwoPi);
                filled ? cairo_fill(m_cr) : cairo_stroke(m_cr);
                break;
            case cvgi::Primitive::Kind::Arc: {
                const double start = std::atan2(p.direction.y, p.direction.x);
                const int n = std::clamp(static_cast<int>(std::fabs(p.sweep) * 24), 2, 512);
                for (int i = 0; i <= n; ++i) {
                    const double a = start + p.sweep * i / n;
                    const double px = x(p.center.x + p.radius * std::cos(a));
                    const double py = y(p.center.y + p.radius * std::sin(a));
                    i == 0 ? cairo_move_to(m_cr, px, py) : cairo_line_to(m_cr, px, py);
                }
                if (p.arcType == kAcGiArcSector) cairo_line_to(m_cr, x(p.center.x), y(p.center.y));
                if (p.arcType != kAcGiArcSimple) cairo_close_path(m_cr);
                filled&& p.arcType != kAcGiArcSimple ? cairo_fill(m_cr) : cairo_stroke(m_cr);
                break;
            }
            case cvgi::Primitive::Kind::Polyline:
            case cvgi::Primitive::Kind::Polygon:
                for (size_t i = 0; i < p.points.size(); ++i)
                    i == 0 ? cairo_move_to(m_cr, x(p.points[i].x), y(p.points[i].y))
                           : cairo_line_to(m_cr, x(p.points[i].x), y(p.points[i].y));
                if (p.kind == cvgi::Primitive::Kind::Polygon) cairo_close_path(m_cr);
                filled&& p.kind == cvgi::Primitive::Kind::Polygon ? cairo_fill(m_cr) : cairo_stroke(m_cr);
                break;
            case cvgi::Primitive::Kind::Text:
                if (!p.points.empty())
                    textAt(p.points[0].x, p.points[0].y, p.height, std::atan2(p.direction.y, p.direction.x),
                           win::ShownText(p.text));
                break;
            case cvgi::Primitive::Kind::Shell:
                // Faces: a count, then that many vertex indexes (a negative count is a hole).
                for (size_t i = 0; i < p.faces.size();) {
                    const int n = std::abs(static_cast<int>(p.faces[i++]));
                    for (int k = 0; k < n && i < p.faces.size(); ++k, ++i) {
                        const auto v = static_cast<size_t>(p.faces[i]);
                        if (v >= p.points.size()) continue;
                        k == 0 ? cairo_move_to(m_cr, x(p.points[v].x), y(p.points[v].y))
                               : cairo_line_to(m_cr, x(p.points[v].x), y(p.points[v].y));
                    }
                    cairo_close_path(m_cr);
                }
                filled ? cairo_fill(m_cr) : cairo_stroke(m_cr);
                break;
            }
        }
    }

    void transient(const ed::GrVector& v) {
        Rgb c = aciColour(v.color);
        cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
        cairo_set_line_width(m_cr, 1);
        double dash[] = {4, 4};
        cairo_set_dash(m_cr, dash, v.highlight ? 2 : 0, 0);
        cairo_move_to(m_cr, x(v.from.x), y(v.from.y));
        cairo_line_to(m_cr, x(v.to.x), y(v.to.y));
        cairo_stroke(m_cr);
    }

private:
    Rgb layerColour(const AcDbObjectId& id) const {
        AcDbLayerTableRecord* layer = nullptr;
        if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) return {1, 1, 1};
        const AcCmColor lc = layer->color();
        layer->close();
        if (lc.isByColor()) return {lc.red() / 255.0, lc.green() / 255.0, lc.blue() / 255.0};
        return aciColour(lc.colorIndex());
    }

    Rgb colourOf(AcDbEntity* e, AcDbLayerTableRecord* layer, const Rgb& byBlock) const {
        const AcCmColor c = e->color();
        if (c.isByColor()) return {c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0};
        if (c.isByBlock()) return byBlock;
        if (c.isByLayer()) {
            if (!layer) return {1, 1, 1};
            const AcCmColor lc = layer->color();
            if (lc.isByColor()) return {lc.red() / 255.0, lc.green() / 255.0, lc.blue() / 255.0};
            return aciColour(lc.colorIndex());
        }
        return aciColour(c.colorIndex());
    }

    // Line width from the lineweight (hundredths of a millimetre at 96 dots
    // an inch, at least a pixel), dashes from the linetype's name; a
    // highlighted entity is drawn dashed, as the host shows a selection.
    void style(AcDbEntity* e, AcDbLayerTableRecord* layer, const Rgb& c) {
        cairo_set_source_rgb(m_cr, c.r, c.g, c.b);
        int lw = e->lineWeight();
        if (lw == AcDb::kLnWtByLayer && layer) lw = layer->lineWeight();
        if (lw < 0) lw = 25;
        cairo_set_line_width(m_cr, std::max(1.0, lw / 100.0 * 96 / 25.4));
        std::wstring lt = upper(e->linetypeName());
        if (lt == L"BYLAYER" && layer) {
            AcDbLinetypeTableRecord* rec = nullptr;
            if (acdbOpenObject(rec, layer->linetypeObjectId(), AcDb::kForRead) == Acad::eOk) {
                const ACHAR* name = nullptr;
                if (rec->getName(name) == Acad::eOk && name) lt = upper(name);
                rec->close();
            }
        }
        std::vector<double> dash;
        if (e->isHighlighted())
            dash = {5, 3};
        else if (lt.find(L"CENTER") != std::wstring::npos || lt.find(L"MITTE") != std::wstring::npos)
            dash = {18, 4, 4, 4};
        else if (lt.find(L"DOT") != std::wstring::npos || lt.find(L"PUNKT") != std::wstring::npos)
            dash = {1, 4};
        else if (lt.find(L"HIDDEN") != std::wstring::npos || lt.find(L"DASH") != std::wstring::npos ||
                 lt.find(L"STRICH") != std::wstring::npos)
            dash = {8, 4};
        else if (!lt.empty() && lt != L"CONTINUOUS" && lt != L"BYLAYER" && lt != L"BYBLOCK")
            dash = {10, 4};
        cairo_set_dash(m_cr, dash.data(), static_cast<int>(dash.size()), 0);
    }

    void draw(AcDbEntity* e, const Rgb& colour, int depth) {
        // Invisible attributes and attribute definitions do not show, as on
        // the host's screen (the groups hide their definitions this way).
        if (auto* d = AcDbAttributeDefinition::cast(e); d && d->isInvisible()) return;
        if (auto* a = AcDbAttribute::cast(e); a && a->isInvisible()) return;
        if (auto* t = AcDbText::cast(e)) return text(t);
        if (auto* m = AcDbMText::cast(e)) return mtext(m);
        if (auto* s = AcDbSolid::cast(e)) return solid(s);
        if (auto* h = AcDbHatch::cast(e)) return hatch(h);
        if (auto* p = AcDbPoint::cast(e)) {
            AcGePoint3d q = p->position();
            cairo_arc(m_cr, x(q.x), y(q.y), 1.5, 0, AcGe::kTwoPi);
            cairo_fill(m_cr);
            return;
        }
        if (auto* c = AcDbCurve::cast(e)) {
            if (curve(c)) return;
        }
        // Blocks, dimensions and the like: their parts. A block already on
        // the path (one that contains itself) is drawn once. Entities that
        // cannot be exploded (custom entities) draw themselves.
        AcDbObjectId block;
        if (auto* ref = AcDbBlockReference::cast(e)) {
            block = ref->blockTableRecord();
            if (std::find(m_blockPath.begin(), m_blockPath.end(), block) != m_blockPath.end()) return;
        }
        AcDbVoidPtrArray parts;
        if (e->explode(parts) != Acad::eOk) {
            AcGePoint2d ll, ur;
            ed::viewCorners(ll, ur);
            cvgi::WorldDraw world;
            cvgi::ViewportDraw viewport(ll, ur);
            cvgi::drawEntity(e, world, viewport);
            primitives(world.primitives(), colour);
            primitives(viewport.primitives(), colour);
            return;
        }
        if (!block.isNull()) m_blockPath.push_back(block);
        for (int i = 0; i < parts.length(); ++i) {
            std::unique_ptr<AcDbEntity> part(static_cast<AcDbEntity*>(parts[i]));
            entity(part.get(), colour, depth + 1);
        }
        if (!block.isNull()) m_blockPath.pop_back();
    }

    bool curve(AcDbCurve* c) {
        double p0 = 0, p1 = 0;
        if (c->getStartParam(p0) != Acad::eOk || c->getEndParam(p1) != Acad::eOk || !(p1 > p0)) return false;
        // Lines are exact; everything else is sampled finely enough for a screen.
        const int steps = std::clamp(static_cast<int>(std::ceil((p1 - p0) * 48)), 1, 4096);
        const bool straight = AcDbLine::cast(c) != nullptr;
        const int n = straight ? 1 : std::max(steps, 64);
        for (int i = 0; i <= n; ++i) {
            AcGePoint3d q;
            if (c->getPointAtParam(p0 + (p1 - p0) * i / n, q) != Acad::eOk) return i > 0;
            if (i == 0)
                cairo_move_to(m_cr, x(q.x), y(q.y));
            else
                cairo_line_to(m_cr, x(q.x), y(q.y));
        }
        cairo_stroke(m_cr);
        return true;
    }

    // The over- and underlined stretches of a text: from and to (advances
    // along the shown text, in drawing units at `height`) and whether over.
    struct Stroke {
        double from, to;
        bool over;
    };

    // The shown text of `raw` and its stretches between %%o (overline) and
    // %%u (underline) codes, each switching its line on and off.
    static std::wstring ShownWithStrokes(const std::wstring& raw, double height,
                                         std::vector<Stroke>& strokes) {
        std::wstring typed, shown;
        bool on[2] = {false, false}; // over, under
        double start[2] = {0, 0};
        const double size = height * win::kTextEm;
        auto advance = [&] { return win::MeasureText(win::ShownText(typed), size).advance; };
        for (std::size_t i = 0; i < raw.size();) {
            if (raw.compare(i, 2, L"%%") == 0 && i + 2 < raw.size()) {
                const wchar_t c = static_cast<wchar_t>(std::towlower(raw[i + 2]));
                if (c == L'o' || c == L'u') {
                    const int k = c == L'o' ? 0 : 1;
                    const double here = advance();
                    if (on[k] && here > start[k]) strokes.push_back({start[k], here, k == 0});
                    on[k] = !on[k];
                    start[k] = here;
                    i += 3;
                    continue;
                }
                typed += raw.substr(i, 3);
                i += 3;
                continue;
            }
            typed += raw[i++];
        }
        const double end = advance();
        for (int k = 0; k < 2; ++k)
            if (on[k] && end > start[k]) strokes.push_back({start[k], end, k == 0});
        return win::ShownText(typed);
    }

    // A text as shown (its special codes replaced), from its baseline start;
    // `widthFactor` stretches it along the baseline, `oblique` slants it
    // (radians from upright, positive to the right), `strokes` are its over-
    // and underlines.
    void textAt(double wx, double wy, double height, double rotation, const std::wstring& shown,
                double widthFactor = 1.0, double oblique = 0.0, const std::vector<Stroke>& strokes = {}) {
        if (!(height > 0) || (shown.empty() && strokes.empty())) return;
        cairo_save(m_cr);
        win::SelectTextFont(m_cr, height * m_scale * win::kTextEm);
        cairo_translate(m_cr, x(wx), y(wy));
        cairo_rotate(m_cr, -rotation);
        if (widthFactor > 0 && widthFactor != 1.0) cairo_scale(m_cr, widthFactor, 1.0);
        if (oblique != 0.0 && std::fabs(oblique) < 1.5) {
            // Up is -y on the screen: a slant to the right moves what is
            // higher to the right.
            cairo_matrix_t slant;
            cairo_matrix_init(&slant, 1, 0, -std::tan(oblique), 1, 0, 0);
            cairo_transform(m_cr, &slant);
        }
        cairo_move_to(m_cr, 0, 0);
        const std::string utf8 = win::WideToUtf8(shown);
        cairo_show_text(m_cr, utf8.c_str());
        // The lines a little above the capitals (and above what stands over
        // them, an umlaut's dots or an accent) and below the baseline.
        const double unit = height * m_scale;
        const double lineWidth = std::max(1.0, unit * 0.08);
        cairo_set_line_width(m_cr, lineWidth);
        cairo_set_dash(m_cr, nullptr, 0, 0);
        const double inkTop = win::MeasureText(shown, height * win::kTextEm).top * m_scale;
        const double overLevel = std::max(unit * 1.2, inkTop + unit * 0.12 + lineWidth / 2);
        for (const Stroke& s : strokes) {
            const double level = s.over ? -overLevel : unit * 0.25;
            cairo_move_to(m_cr, s.from * m_scale, level);
            cairo_line_to(m_cr, s.to * m_scale, level);
        }
        if (!strokes.empty()) cairo_stroke(m_cr);
        cairo_restore(m_cr);
    }

    // A text is drawn from its baseline start: the justification point moved
    // back along the baseline by the measured width (centre, right) and
    // across it by the text's height (top, middle) or its font's descent
    // (bottom). Aligned and fitted texts start at their first point. The
    // measures are those of the text's extents.
    void text(AcDbText* t) {
        ACHAR* s = t->textString();
        std::vector<Stroke> strokes;
        const std::wstring str = ShownWithStrokes(s ? s : L"", t->height(), strokes);
        delete[] s;
        const AcDb::TextHorzMode hm = t->horizontalMode();
        const AcDb::TextVertMode vm = t->verticalMode();
        const bool fitted = hm == AcDb::kTextAlign || hm == AcDb::kTextFit;
        const bool atStart = fitted || (hm == AcDb::kTextLeft && vm == AcDb::kTextBase);
        const AcGePoint3d p = atStart ? t->position() : t->alignmentPoint();
        const double widthFactor = t->widthFactor() > 0 ? t->widthFactor() : 1.0;
        double along = 0;
        double across = 0;
        if (!atStart) {
            const double size = t->height() * win::kTextEm;
            const double advance = win::MeasureText(str, size).advance * widthFactor;
            if (hm == AcDb::kTextRight) along = advance;
            if (hm == AcDb::kTextCenter || hm == AcDb::kTextMid) along = advance / 2;
            if (hm == AcDb::kTextMid || vm == AcDb::kTextVertMid)
                across = -t->height() / 2;
            else if (vm == AcDb::kTextTop)
                across = -t->height();
            else if (vm == AcDb::kTextBottom) {
                cairo_font_extents_t font;
                cairo_save(m_cr);
                win::SelectTextFont(m_cr, size * m_scale);
                cairo_font_extents(m_cr, &font);
                cairo_restore(m_cr);
                across = font.descent / m_scale;
            }
        }
        const double c = std::cos(t->rotation()), sn = std::sin(t->rotation());
        textAt(p.x - along * c - across * sn, p.y - along * sn + across * c, t->height(), t->rotation(), str,
               widthFactor, t->oblique(), strokes);
    }

    // A multiline text is laid out as its extents are: its lines (wrapped
    // at its width) in a box that its attachment point holds, each line 5/3
    // of the height times the spacing factor below the one before, the first
    // baseline one height below the box's top; lines sit left, centred or
    // right in the box as the attachment says.
    void mtext(AcDbMText* m) {
        ACHAR* s = m->contents();
        const std::wstring str = s ? s : L"";
        delete[] s;
        const double h = m->textHeight();
        if (!(h > 0)) return;
        const double size = h * win::kTextEm;
        const std::vector<std::wstring> lines = win::WrappedMTextLines(str, size, m->width());
        std::vector<double> advances;
        double longest = 0;
        for (const std::wstring& line : lines) {
            advances.push_back(win::MeasureText(line, size).advance);
            longest = std::max(longest, advances.back());
        }
        const double w = m->width() > 0 ? m->width() : longest;
        const double pitch = h * 5.0 / 3.0 * m->lineSpacingFactor();
        const double boxHeight = h + (static_cast<double>(lines.size()) - 1) * pitch;
        const int attachment = static_cast<int>(m->attachment());
        const int col = (attachment - 1) % 3, row = (attachment - 1) / 3;
        const double rotation = m->rotation();
        const double ux = std::cos(rotation), uy = std::sin(rotation);
        const AcGePoint3d p = m->location();
        // The box's top left corner, then each line's baseline start.
        const double left = p.x - ux * (w * 0.5 * col) - uy * (boxHeight * 0.5 * row);
        const double top = p.y - uy * (w * 0.5 * col) + ux * (boxHeight * 0.5 * row);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double along = (w - advances[i]) * 0.5 * col;
            const double down = h + pitch * static_cast<double>(i);
            textAt(left + ux * along + uy * down, top + uy * along - ux * down, h, rotation, lines[i]);
        }
    }

    void solid(AcDbSolid* s) {
        AcGePoint3d q[4];
        for (Adesk::UInt16 i = 0; i < 4; ++i)
            s->getPointAt(i, q[i]);
        cairo_move_to(m_cr, x(q[0].x), y(q[0].y));
        cairo_line_to(m_cr, x(q[1].x), y(q[1].y));
        cairo_line_to(m_cr, x(q[3].x), y(q[3].y));
        cairo_line_to(m_cr, x(q[2].x), y(q[2].y));
        cairo_close_path(m_cr);
        cairo_fill(m_cr);
    }

    // A hatch fills its loops (even-odd, so islands stay open): solid fills
    // in full colour, patterns as a lighter tint with their outline.
    void hatch(AcDbHatch* h) {
        for (int i = 0; i < h->numLoops(); ++i) {
            Adesk::Int32 type = 0;
            AcGePoint2dArray v;
            AcGeDoubleArray b;
            if (h->getLoopAt(i, type, v, b) != Acad::eOk || v.length() < 2) continue;
            for (int k = 0; k < v.length(); ++k) {
                const AcGePoint2d& a = v[k];
                const AcGePoint2d& c = v[(k + 1) % v.length()];
                const double bulge = k < b.length() ? b[k] : 0.0;
                if (k == 0) cairo_move_to(m_cr, x(a.x), y(a.y));
                if (std::fabs(bulge) > 1e-12) {
                    // An arc segment: the bulge is the tangent of a quarter of its angle.
                    const double theta = 4 * std::atan(bulge);
                    const double dx = c.x - a.x, dy = c.y - a.y, chord = std::hypot(dx, dy);
                    const double d = chord / 2 / std::tan(theta / 2);
                    const double cx = (a.x + c.x) / 2 - dy / chord * d, cy = (a.y + c.y) / 2 + dx / chord * d;
                    const double radius = chord / (2 * std::fabs(std::sin(theta / 2)));
                    const double start = std::atan2(a.y - cy, a.x - cx);
                    for (int s = 1; s <= 32; ++s) {
                        const double ang = start + theta * s / 32;
                        cairo_line_to(m_cr, x(cx + radius * std::cos(ang)), y(cy + radius * std::sin(ang)));
                    }
                } else {
                    cairo_line_to(m_cr, x(c.x), y(c.y));
                }
            }
            cairo_close_path(m_cr);
        }
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (h->isSolidFill()) {
            cairo_fill(m_cr);
            return;
        }
        // A pattern: each of its line families (with its dashes) through
        // its origin, clipped to the loops. Lines closer than a few pixels
        // are drawn a few pixels apart.
        cairo_save(m_cr);
        cairo_clip(m_cr);
        double x0, y0, x1, y1;
        cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
        cairo_set_line_width(m_cr, 1);
        for (int i = 0; i < h->numPatternDefinitions(); ++i) {
            double angle = 0, bx = 0, by = 0, ox = 0, oy = 0;
            AcGeDoubleArray dashes;
            if (h->getPatternDefinitionAt(i, angle, bx, by, ox, oy, dashes) != Acad::eOk) continue;
            const double across = std::fabs(-ox * std::sin(angle) + oy * std::cos(angle)) * m_scale;
            std::vector<double> dash;
            for (double d : dashes)
                dash.push_back(std::max(std::fabs(d) * m_scale, d == 0.0 ? 0.5 : 1.0));
            const bool dashed = dash.size() >= 2;
            cairo_set_dash(m_cr, dashed ? dash.data() : nullptr, dashed ? static_cast<int>(dash.size()) : 0,
                           0);
            lines(x0, y0, x1, y1, angle, std::max(across, 3.0), x(bx), y(by));
        }
        cairo_restore(m_cr);
    }

    // Parallel lines `gap` pixels apart at `angle` (world, counter-clockwise)
    // across the device rectangle, one of them through the device point (ox, oy).
    void lines(double x0, double y0, double x1, double y1, double angle, double gap, double ox, double oy) {
        const double ux = std::cos(angle), uy = -std::sin(angle); // along, device y down
        const double nx = -uy, ny = ux;                           // across
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const double reach = std::hypot(x1 - x0, y1 - y0) / 2 + gap;
        // The line through the origin nearest the centre.
        const double shift = std::remainder((ox - cx) * nx + (oy - cy) * ny, gap);
        for (double off = -std::floor(reach / gap) * gap + shift; off <= reach + gap; off += gap) {
            const double px = cx + nx * off, py = cy + ny * off;
            cairo_move_to(m_cr, px - ux * reach, py - uy * reach);
            cairo_line_to(m_cr, px + ux * reach, py + uy * reach);
        }
        cairo_stroke(m_cr);
    }

    cairo_t* m_cr;
    double m_scale, m_left, m_bottom;
    std::vector<AcDbObjectId> m_blockPath; // blocks whose parts are being drawn
};

// The current space's entities in the order the screen draws them: by its
// draw-order table where it has one, else in the order they were added.
std::vector<AcDbObjectId> drawOrder() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTableRecord* space = nullptr;
    if (db && acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) == Acad::eOk) {
        AcDbSortentsTable* table = nullptr;
        const bool sorted = space->getSortentsTable(table, AcDb::kForRead) == Acad::eOk;
        space->close();
        if (sorted) {
            AcDbObjectIdArray ids;
            const Acad::ErrorStatus es = table->getFullDrawOrder(ids);
            table->close();
            if (es == Acad::eOk) {
                std::vector<AcDbObjectId> order;
                for (int i = 0; i < ids.length(); ++i)
                    order.push_back(ids[i]);
                return order;
            }
        }
    }
    return ed::currentSpaceEntities();
}

void paint(cairo_t* cr) {
    cairo_set_source_rgb(cr, kBackground[0], kBackground[1], kBackground[2]);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    ed::SysVars& vars = ed::SysVars::instance();
    const AcGePoint3d centre = vars.point(L"VIEWCTR");
    double height = vars.real(L"VIEWSIZE") * kBorder;
    if (!(height > 0)) height = 1;
    Painter painter(cr, centre.x, centre.y, height);
    for (const AcDbObjectId& id : drawOrder()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        painter.entity(e, {1, 1, 1}, 0);
        e->close();
    }
    // Transient graphics lie on top of the drawing: a running drag's entity,
    // then the vectors of acedGrDraw.
    if (AcDbEntity* dragged = ed::dragEntity()) painter.entity(dragged, {1, 1, 1}, 0);
    for (const ed::GrVector& v : ed::transientGraphics())
        painter.transient(v);
}

} // namespace

bool IsSvgName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".svg";
}

bool WriteCurrentView(const std::string& path, std::string& error, bool svg) {
    if (!acDocManager->curDocument()) {
        error = "no drawing";
        return false;
    }
    const std::filesystem::path target = win::MapPath(win::Utf8ToWide(path));
    std::error_code ec;
    if (const std::wstring why = win::RefusalOf(target); !why.empty()) {
        error = win::WideToUtf8(why);
        return false;
    }
    if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), ec)) {
        error = "the folder does not exist";
        return false;
    }
    if (ed::drawingHoldingFile(win::Utf8ToWide(path))) {
        error = "a drawing of this session has the file open";
        return false;
    }
    // The picture is made in memory and written as a whole: a failed write
    // leaves the old file as it was and says why.
    std::string bytes;
    auto collect = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = svg ? cairo_svg_surface_create_for_stream(collect, &bytes, kWidth, kHeight)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (svg) {
        cairo_surface_finish(surface);
        status = cairo_surface_status(surface);
    } else {
        status = cairo_surface_write_to_png_stream(surface, collect, &bytes);
    }
    cairo_surface_destroy(surface);
    // The font caches go with the picture: a picture is rare, and the host
    // ends with nothing left allocated.
    win::ResetTextFonts();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    if (const std::error_code failed = win::WriteFileAtomic(target, bytes)) {
        error = win::WideToUtf8(win::WriteFailureText(failed, target));
        return false;
    }
    return true;
}

void RegisterPictureCommand() {
    class PngOut : public ed::CommandBase {
        using Step = ed::HostCommand::Step;

    public:
        std::wstring prompt() const override {
            // The picture goes beside the drawing, as DXFOUT's export does.
            AcApDocument* d = acDocManager->curDocument();
            std::wstring name = d ? std::wstring(d->fileName()) : L"Drawing";
            const auto dot = name.rfind(L'.');
            if (dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos)
                name.resize(dot);
            return L"\nEnter file name <" + name + L".png>: ";
        }
        bool blanksAllowed() const override { return true; }
        Step feed(const ed::Token& t) override {
            if (t.kind == ed::Token::Kind::Cancel) return Step::Cancelled;
            std::wstring name = t.kind == ed::Token::Kind::Enter ? std::wstring() : ed::tokenText(t);
            if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
                name = name.substr(1, name.size() - 2);
            if (name.empty()) {
                name = prompt();
                name = name.substr(name.find(L'<') + 1);
                name.resize(name.find(L'>'));
            }
            // The file of an open drawing is never replaced: the name is asked again.
            if (const std::wstring held = ed::openDrawingRefusal(name); !held.empty()) {
                invalid(held);
                return Step::More;
            }
            std::string error;
            const std::string path = win::WideToUtf8(name);
            if (!WriteCurrentView(path, error, IsSvgName(path))) {
                invalid(L"Unable to write " + name + L": " + ed::fromUtf8(error));
                return Step::Failed;
            }
            return Step::Done;
        }
    };
    // Transparent, so that a picture can be taken at any prompt, a drag's included.
    ed::registerHostCommand({.name = L"PNGOUT",
                             .make = [] { return std::make_unique<PngOut>(); },
                             .transparent = true,
                             .undoStep = false});
}

} // namespace picture
