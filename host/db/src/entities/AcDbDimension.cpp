#include "db/AcDbDimension.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "DbImpl.h"
#include "DimVarValue.h"
#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbArc.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/DbResbuf.h"
#include "win/TextFont.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbDimension, AcDbEntity, nullptr, L"DIMENSION")

namespace {
const ACHAR* const kAcad = L"ACAD";
const ACHAR* const kDstyle = L"DSTYLE";

std::wstring numberText(double v, int decimals) {
    char buf[64];
    decimals = std::clamp(decimals, 0, 16);
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
        // No "-0.00".
        if (!s.empty() && s[0] == '-') s.erase(0, 1);
    }
    return std::wstring(s.begin(), s.end());
}

// A deviation as the drafter wrote it: "0" for none, else at least
// `decimals` places and as many more as the value has (up to eight), the
// trailing zeros cut when asked; with its sign when `sign` is set.
std::wstring deviationText(double v, int decimals, bool trimZeros, bool sign) {
    if (!std::isfinite(v) || std::fabs(v) < 1e-12) return L"0";
    int d = std::clamp(decimals, 0, 8);
    while (d < 8) {
        const double scaled = std::fabs(v) * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) break;
        ++d;
    }
    std::wstring text = numberText(std::fabs(v), d);
    if (trimZeros && text.find(L'.') != std::wstring::npos) {
        text.erase(text.find_last_not_of(L'0') + 1);
        if (!text.empty() && text.back() == L'.') text.pop_back();
    }
    if (!sign) return text;
    return (v > 0 ? L"+" : L"-") + text;
}

// The text split around the value's place ("<>", or the whole of an empty
// text): false when the text does not show the value.
bool splitAtValue(const std::wstring& text, std::wstring& before, std::wstring& after) {
    before.clear();
    after.clear();
    if (text.empty() || text == L"<>") return true;
    const size_t at = text.find(L"<>");
    if (text == L" " || at == std::wstring::npos) return false;
    before = text.substr(0, at);
    after = text.substr(at + 2);
    return true;
}

// What a dimension's text with a tolerance or limits shows.
struct Toleranced {
    double value = 0, tp = 0, tm = 0, height = 0, tolHeight = 0;
    std::wstring before, number, after, prefix, unit;
    bool limits = false, trim = false;
    int dec = 2, tdec = 2, justify = 1;
};

double textWidth(const std::wstring& text, double height) {
    return text.empty() ? 0.0 : win::MeasureText(win::ShownText(text), height * win::kTextEm).advance;
}

// Limits stand in for the value; deviations follow it, stacked with a clear
// space between them, or as one plus-minus value when they are equal. The
// line is centred on the text position; the stack stands at the bottom,
// middle or top of the value's text (DIMTOLJ 0, 1, 2). Angular values and
// their deviations are in degrees, with the degree sign.
void layoutToleranced(const Toleranced& t, cvdb::TextBlock& block) {
    std::wstring left = t.before, upper, lower, single;
    if (t.limits) {
        upper = t.prefix + numberText(t.value + t.tp, t.dec) + t.unit;
        lower = t.prefix + numberText(t.value - t.tm, t.dec) + t.unit;
    } else {
        left += t.number;
        if (t.tp == t.tm && t.tp != 0.0) {
            single = L"%%p" + deviationText(std::fabs(t.tp), t.tdec, t.trim, false) + t.unit;
        } else {
            upper = deviationText(t.tp, t.tdec, t.trim, true) + t.unit;
            lower = deviationText(-t.tm, t.tdec, t.trim, true) + t.unit;
        }
    }
    const double h = t.height, th = t.tolHeight, gap = 0.25 * th;
    const double wl = textWidth(left, h);
    const double ws =
        single.empty() ? std::max(textWidth(upper, th), textWidth(lower, th)) : textWidth(single, th);
    const double wr = textWidth(t.after, h);
    const double total = wl + (wl > 0.0 ? gap : 0.0) + ws + (wr > 0.0 ? gap + wr : 0.0);
    // Heights from the value's baseline: the stack's height and its lowest
    // baseline as DIMTOLJ holds it.
    const double space = 0.4 * th;
    const double stack = single.empty() ? 2.0 * th + space : th;
    const double base = t.justify == 0 ? 0.0 : t.justify == 2 ? h - stack : 0.5 * (h - stack);
    const double y0 = -0.5 * h;
    double x = -0.5 * total;
    auto add = [&](const std::wstring& text, double height, double y) {
        if (!text.empty()) block.pieces.push_back({text, height, x, y});
    };
    add(left, h, y0);
    if (wl > 0.0) x += wl + gap;
    if (!single.empty()) {
        add(single, th, y0 + base);
    } else {
        add(upper, th, y0 + base + th + space);
        add(lower, th, y0 + base);
    }
    x += ws + gap;
    add(t.after, h, y0);
    block.width = total;
    block.below = std::max(0.5 * h, -(y0 + base));
    block.above = std::max(0.5 * h, y0 + base + stack);
}

bool isStringItem(const resbuf* rb) {
    return rb && acdbRbValueKind(rb->restype) == RTSTR;
}

// The variables of the "ACAD" extended data split around the "DSTYLE" group.
struct AcadData {
    std::vector<resbuf*> before, after;             // items outside the group
    std::vector<std::pair<resbuf*, resbuf*>> pairs; // (1070 code, value) inside
    ~AcadData() {
        for (resbuf* r : before)
            acutRelRb(r);
        for (resbuf* r : after)
            acutRelRb(r);
        for (auto& p : pairs) {
            acutRelRb(p.first);
            acutRelRb(p.second);
        }
    }
};

void splitAcad(resbuf* chain, AcadData& d) {
    std::vector<resbuf*> items;
    resbuf* rb = chain;
    if (rb && rb->restype == 1001) {
        resbuf* next = rb->rbnext;
        rb->rbnext = nullptr;
        acutRelRb(rb);
        rb = next;
    }
    while (rb) {
        resbuf* next = rb->rbnext;
        rb->rbnext = nullptr;
        items.push_back(rb);
        rb = next;
    }
    size_t i = 0;
    for (; i < items.size(); ++i) {
        resbuf* r = items[i];
        if (r->restype == 1000 && isStringItem(r) && r->resval.rstring &&
            std::wcscmp(r->resval.rstring, kDstyle) == 0 && i + 1 < items.size() &&
            items[i + 1]->restype == 1002 && items[i + 1]->resval.rstring &&
            std::wcscmp(items[i + 1]->resval.rstring, L"{") == 0)
            break;
        d.before.push_back(r);
    }
    if (i >= items.size()) return;
    acutRelRb(items[i]);
    acutRelRb(items[i + 1]);
    i += 2;
    while (i < items.size()) {
        resbuf* r = items[i];
        if (r->restype == 1002) { // the closing brace
            acutRelRb(r);
            ++i;
            break;
        }
        if (r->restype == 1070 && i + 1 < items.size() && items[i + 1]->restype != 1002) {
            d.pairs.push_back({r, items[i + 1]});
            i += 2;
            continue;
        }
        acutRelRb(r); // a stray item inside the group
        ++i;
    }
    for (; i < items.size(); ++i)
        d.after.push_back(items[i]);
}

// Builds the chain back (nodes are taken over) and hands it to the object.
Acad::ErrorStatus writeAcad(AcDbObject* obj, AcadData& d) {
    resbuf* head = acutBuildList(1001, kAcad, 0);
    resbuf* tail = head;
    auto link = [&](resbuf* r) {
        tail->rbnext = r;
        while (tail->rbnext)
            tail = tail->rbnext;
    };
    for (resbuf* r : d.before)
        link(r);
    d.before.clear();
    if (!d.pairs.empty()) {
        link(acutBuildList(1000, kDstyle, 1002, L"{", 0));
        for (auto& p : d.pairs) {
            link(p.first);
            link(p.second);
        }
        d.pairs.clear();
        link(acutBuildList(1002, L"}", 0));
    }
    for (resbuf* r : d.after)
        link(r);
    d.after.clear();
    const Acad::ErrorStatus es = obj->setXData(head);
    acutRelRb(head);
    return es;
}

// getByCode form -> override item, and back.
resbuf* toItem(const resbuf* v) {
    switch (acdbRbValueKind(v->restype)) {
    case RTREAL:
        return acutBuildList(1040, v->resval.rreal, 0);
    case RTSHORT:
    case RTLONG:
        return acutBuildList(1070, static_cast<int>(v->resval.rint), 0);
    case RTSTR:
        return acutBuildList(1000, v->resval.rstring ? v->resval.rstring : L"", 0);
    case RTENAME: {
        const AcDbObjectId id = AcDbObjectId::fromOldId(v->resval.rlname[0]);
        const std::wstring h = id.isNull() ? std::wstring(L"0") : id.handle().text();
        return acutBuildList(1005, h.c_str(), 0);
    }
    default:
        return nullptr;
    }
}

resbuf* fromItem(int code, const resbuf* item, AcDbDatabase* db) {
    resbuf* v = acutNewRb(code);
    switch (acdbRbValueKind(code)) {
    case RTREAL:
        v->resval.rreal = item->restype == 1040 ? item->resval.rreal : static_cast<double>(item->resval.rint);
        break;
    case RTSHORT:
    case RTLONG:
        v->resval.rint = item->restype == 1040 ? static_cast<short>(item->resval.rreal) : item->resval.rint;
        break;
    case RTSTR: {
        const ACHAR* s = isStringItem(item) && item->resval.rstring ? item->resval.rstring : L"";
        const size_t n = std::wcslen(s);
        v->resval.rstring = new ACHAR[n + 1];
        std::wmemcpy(v->resval.rstring, s, n + 1);
        break;
    }
    case RTENAME: {
        AcDbObjectId id;
        if (db && isStringItem(item) && item->resval.rstring)
            db->getAcDbObjectId(id, false, AcDbHandle(item->resval.rstring));
        v->resval.rlname[0] = id.asOldId();
        break;
    }
    default:
        break;
    }
    return v;
}

bool sameValue(const resbuf* a, const resbuf* b) {
    if (!a || !b) return false;
    switch (acdbRbValueKind(a->restype)) {
    case RTREAL:
        return a->resval.rreal == b->resval.rreal;
    case RTSHORT:
    case RTLONG:
        return a->resval.rint == b->resval.rint;
    case RTSTR:
        return std::wcscmp(a->resval.rstring ? a->resval.rstring : L"",
                           b->resval.rstring ? b->resval.rstring : L"") == 0;
    case RTENAME:
        return a->resval.rlname[0] == b->resval.rlname[0];
    default:
        return false;
    }
}

} // namespace

namespace cvdb {

double negligibleLength(const AcDbDimension& dim, double scale) {
    // A millionth-scale part of the picture's own sizes, at least the
    // global point tolerance.
    const double size = std::max(dim.dimasz(), dim.dimtxt()) * scale;
    const double tol = AcGeContext::gTol.equalPoint();
    return std::isfinite(size) && size * 1e-5 > tol ? size * 1e-5 : tol;
}

// Angle of a direction turned so that text along it reads from left or below.
double readableAngle(double a) {
    a = cvdb::normAngle(a);
    if (a > AcGe::kPi / 2 + 1e-9 && a <= 3 * AcGe::kPi / 2 + 1e-9) a -= AcGe::kPi;
    return cvdb::normAngle(a);
}

double readableAngle(const AcDbDimension& dim, double a) {
    const double h = dim.horizontalRotation();
    return cvdb::normAngle(readableAngle(a + h) - h);
}

AcGePoint3d onPlane(const AcGePoint3d& p, const AcGePoint3d& origin, const AcGeVector3d& n) {
    return p - n * (p - origin).dotProduct(n);
}

namespace {
double ccw(const AcGeVector3d& a, const AcGeVector3d& b, const AcGeVector3d& n) {
    return cvdb::normAngle(cvdb::ocsAngle(b, n) - cvdb::ocsAngle(a, n));
}
} // namespace

// Of the rays d1 (or -d1) and d2 (or -d2), the pair whose angle (at most pi)
// holds the arc point direction a. An arc point on a ray (within the point
// tolerance) lies on both of its sides: a point typed on a line in a UCS
// comes out of the UCS a rounding before or after the ray, and the first
// pair with that ray at either end is taken, as for a point right on it.
bool pickRays(const AcGeVector3d& d1, const AcGeVector3d& d2, const AcGeVector3d& a, const AcGeVector3d& n,
              bool allowFlip, AngleArc& arc) {
    const double length = a.length();
    const double tol =
        length > 0.0 ? std::clamp(AcGeContext::gTol.equalPoint() / length, 1e-12, 1e-9) : 1e-12;
    const double signs[2] = {1.0, -1.0};
    for (int i = 0; i < (allowFlip ? 2 : 1); ++i)
        for (int j = 0; j < (allowFlip ? 2 : 1); ++j) {
            const AcGeVector3d r1 = d1 * signs[i], r2 = d2 * signs[j];
            for (int order = 0; order < 2; ++order) {
                const AcGeVector3d& from = order ? r2 : r1;
                const AcGeVector3d& to = order ? r1 : r2;
                const double sw = ccw(from, to, n);
                if (allowFlip && sw > AcGe::kPi + 1e-12) continue;
                const double at = ccw(from, a, n);
                if (at <= sw + tol || at >= AcGe::kTwoPi - tol) {
                    arc.r1 = from;
                    arc.r2 = to;
                    arc.sweep = sw;
                    return true;
                }
            }
        }
    return false;
}

double textLength(const AcDbDimension& dim, const TextBlock& text, double height) {
    return text.pieces.empty() ? textWidth(dim.formattedText(), height) : text.width;
}

void angularGeometry(const AcDbDimension& dim, const TextBlock& text, const AngleArc& arc,
                     const AcGePoint3d& arcPoint, const AcGePoint3d& x1, const AcGePoint3d& x2,
                     std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle,
                     const std::function<void(const AcGePoint3d&, const AcGePoint3d&)>& line,
                     const std::function<void(const AcGePoint3d&, const AcGeVector3d&)>& arrow) {
    const AcGeVector3d n = dim.normal();
    const double r = (arcPoint - arc.c).length();
    if (!(r > 0.0)) return;
    const double a0 = cvdb::ocsAngle(arc.r1, n);
    AcDbArc* a = new AcDbArc(arc.c, n, r, a0, a0 + arc.sweep);
    out.push_back(a);
    // The first extension line is the one through x1: the arc end on the
    // ray along it (the arc may run from the second ray to the first).
    const AcGeVector3d along1 = onPlane(x1, arc.c, n) - arc.c;
    const bool firstAtR1 = along1.isZeroLength() || along1.normal().crossProduct(arc.r1).length() <=
                                                        along1.normal().crossProduct(arc.r2).length();
    const AcGePoint3d e1 = arc.c + arc.r1 * r, e2 = arc.c + arc.r2 * r;
    // Extension lines from the measured points out to the arc, each along
    // its own ray.
    for (const auto& [from, to] : {std::pair{x1, firstAtR1 ? e1 : e2}, std::pair{x2, firstAtR1 ? e2 : e1}}) {
        const AcGeVector3d d = to - from;
        if (d.length() > 1e-9 && (from - arc.c).length() < r) line(from, to);
    }
    arrow(e1, -(n.crossProduct(arc.r1)));
    arrow(e2, n.crossProduct(arc.r2));
    const AcGeVector3d midDir = cvdb::ocsDirection(a0 + arc.sweep / 2, n);
    const double s = dim.dimscale() > 0.0 ? dim.dimscale() : 1.0;
    const double gap = dim.dimgap() * s, txt = dim.dimtxt() * s;
    // Beyond the arc along `out`, the text turned across it: a gap between
    // the arc and the text's side towards it, its deviations included.
    auto beyondArc = [&](const AcGeVector3d& outward, double angle) {
        const AcGeVector3d up = n.crossProduct(cvdb::ocsDirection(angle, n));
        return arc.c + outward * (r + gap + (up.dotProduct(outward) >= 0.0 ? text.below : text.above));
    };
    textAngle = readableAngle(dim, cvdb::ocsAngle(n.crossProduct(midDir), n));
    textPos = beyondArc(midDir, textAngle);
    const int just = dim.dimjust();
    if (just < 1 || just > 4) return;
    const bool atR1 = (just == 1 || just == 3) == firstAtR1;
    const double length = textLength(dim, text, txt);
    if (just >= 3) {
        // Over the extension line: turned along its ray, beyond the arc.
        const AcGeVector3d& ray = atR1 ? arc.r1 : arc.r2;
        textAngle = readableAngle(dim, cvdb::ocsAngle(ray, n));
        textPos = arc.c + ray * (r + gap + 0.5 * length);
        if (dim.dimtad() != 0)
            textPos += n.crossProduct(cvdb::ocsDirection(textAngle, n)) * (text.below + gap);
        return;
    }
    // Next to the extension line: along the arc, its near end an arrow and a
    // gap inside the arc's end, or as far outside when it does not fit (as
    // for a linear dimension: DIMATFIT 1 and 3 move the arrows out first).
    const double asz = dim.dimasz() * s;
    const int fit = dim.dimatfit();
    const double room = asz + gap + length + gap + (fit == 1 || fit == 3 ? 0.0 : asz);
    const double lead = (asz + gap + 0.5 * length) / r * (r * arc.sweep >= room ? 1.0 : -1.0);
    const AcGeVector3d dir = cvdb::ocsDirection(atR1 ? a0 + lead : a0 + arc.sweep - lead, n);
    textAngle = readableAngle(dim, cvdb::ocsAngle(n.crossProduct(dir), n));
    textPos = beyondArc(dir, textAngle);
}

} // namespace cvdb

AcDbDimension::AcDbDimension() = default;
AcDbDimension::~AcDbDimension() = default;

void AcDbDimension::changed() {
    m_blockStale = true;
}

AcDbObjectId AcDbDimension::dimensionStyle() const {
    assertReadEnabled();
    return m_style;
}

Acad::ErrorStatus AcDbDimension::setDimensionStyle(AcDbObjectId style) {
    assertWriteEnabled();
    m_style = style;
    changed();
    return Acad::eOk;
}

ACHAR* AcDbDimension::dimensionText() const {
    assertReadEnabled();
    return cvdb::dupString(m_text);
}

const std::wstring& AcDbDimension::dimensionTextConst() const {
    assertReadEnabled();
    return m_text;
}

Acad::ErrorStatus AcDbDimension::setDimensionText(const ACHAR* text) {
    assertWriteEnabled();
    m_text = text ? text : L"";
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbDimension::textShift() const {
    const AcGeVector3d growth = textGrowth();
    if (growth.isZeroLength()) return AcGeVector3d();
    return growth * (0.5 * textBlock().extra);
}

AcGePoint3d AcDbDimension::placedTextMiddle() const {
    return m_textPos + textShift();
}

void AcDbDimension::holdTextMiddle(const AcGePoint3d& middle) {
    if (!m_defaultTextPos) m_textPos = middle - textShift();
}

AcGePoint3d AcDbDimension::textPosition() const {
    assertReadEnabled();
    if (!m_defaultTextPos) return m_textPos + textShift();
    std::vector<AcDbEntity*> parts;
    AcGePoint3d pos = m_textPos;
    double angle = 0.0;
    kindGeometry(parts, pos, angle);
    for (AcDbEntity* e : parts)
        delete e;
    return pos;
}

Acad::ErrorStatus AcDbDimension::setTextPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    // The middle of the text as it now reads; the stored point is where the
    // text's near end is held from when a tolerance lengthens it later.
    m_textPos = position - textShift();
    changed();
    return Acad::eOk;
}

bool AcDbDimension::isUsingDefaultTextPosition() const {
    assertReadEnabled();
    return m_defaultTextPos;
}

Acad::ErrorStatus AcDbDimension::useDefaultTextPosition() {
    assertWriteEnabled();
    m_defaultTextPos = true;
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::useSetTextPosition() {
    assertWriteEnabled();
    m_defaultTextPos = false;
    changed();
    return Acad::eOk;
}

double AcDbDimension::textRotation() const {
    assertReadEnabled();
    return m_textRotation;
}

Acad::ErrorStatus AcDbDimension::setTextRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_textRotation = angle;
    changed();
    return Acad::eOk;
}

double AcDbDimension::horizontalRotation() const {
    assertReadEnabled();
    return m_horizRotation;
}

Acad::ErrorStatus AcDbDimension::setHorizontalRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_horizRotation = angle;
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbDimension::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbDimension::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    changed();
    return Acad::eOk;
}

double AcDbDimension::elevation() const {
    assertReadEnabled();
    return m_elevation;
}

Acad::ErrorStatus AcDbDimension::setElevation(double elevation) {
    assertWriteEnabled();
    m_elevation = elevation;
    changed();
    return Acad::eOk;
}

AcDbObjectId AcDbDimension::dimBlockId() const {
    assertReadEnabled();
    return m_dimBlock;
}

Acad::ErrorStatus AcDbDimension::setDimBlockId(const AcDbObjectId& blockId) {
    assertWriteEnabled();
    m_dimBlock = blockId;
    m_blockStale = false;
    return Acad::eOk;
}

AcDbObjectId AcDbDimension::styleToUse() const {
    if (!m_style.isNull()) return m_style;
    AcDbDatabase* db = databaseToUse();
    return db ? db->dimstyle() : AcDbObjectId::kNull;
}

resbuf* AcDbDimension::styleValue(int code) const {
    resbuf* rb = nullptr;
    AcDbDimStyleTableRecord* rec = nullptr;
    const AcDbObjectId sid = styleToUse();
    if (!sid.isNull() && acdbOpenObject(rec, sid, AcDb::kForRead) == Acad::eOk) {
        rec->getByCode(code, rb);
        rec->close();
    }
    if (rb == nullptr) {
        AcDbDimStyleTableRecord defaults;
        defaults.getByCode(code, rb);
    }
    return rb;
}

resbuf* AcDbDimension::dimVarOverride(int code) const {
    assertReadEnabled();
    AcadData d;
    splitAcad(xData(kAcad), d);
    for (auto& p : d.pairs)
        if (p.first->resval.rint == code) return fromItem(code, p.second, databaseToUse());
    return nullptr;
}

resbuf* AcDbDimension::effectiveValue(int code) const {
    resbuf* rb = dimVarOverride(code);
    return rb ? rb : styleValue(code);
}

Acad::ErrorStatus AcDbDimension::removeDimVarOverride(int code) {
    return setVar(code, nullptr);
}

Acad::ErrorStatus AcDbDimension::setVar(int code, resbuf* value) {
    std::unique_ptr<resbuf, int (*)(resbuf*)> owned(value, acutRelRb);
    assertWriteEnabled();
    // An override equal to the style's value is no override.
    if (value != nullptr) {
        resbuf* style = styleValue(code);
        const bool same = sameValue(value, style);
        acutRelRb(style);
        if (same) value = nullptr;
    }
    AcadData d;
    splitAcad(xData(kAcad), d);
    bool found = false;
    for (size_t i = 0; i < d.pairs.size(); ++i) {
        if (d.pairs[i].first->resval.rint != code) continue;
        found = true;
        if (value) {
            acutRelRb(d.pairs[i].second);
            d.pairs[i].second = toItem(value);
        } else {
            acutRelRb(d.pairs[i].first);
            acutRelRb(d.pairs[i].second);
            d.pairs.erase(d.pairs.begin() + static_cast<long>(i));
        }
        break;
    }
    if (!found && value) d.pairs.push_back({acutBuildList(1070, code, 0), toItem(value)});
    if (!found && !value) return Acad::eOk;
    changed();
    return writeAcad(this, d);
}

Acad::ErrorStatus AcDbDimension::setBlockVarByName(int code, const ACHAR* name) {
    AcDbObjectId id;
    if (name && *name && std::wcscmp(name, L".") != 0) {
        AcDbDatabase* db = databaseToUse();
        if (db == nullptr) return Acad::eNoDatabase;
        AcDbBlockTable* bt = nullptr;
        if (db->getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
        Acad::ErrorStatus es = bt->getAt(name, id);
        if (es != Acad::eOk) {
            // As for the drawing's own variables: a missing arrow block is made empty.
            if (bt->upgradeOpen() == Acad::eOk) {
                AcDbBlockTableRecord* rec = new AcDbBlockTableRecord();
                rec->setName(name);
                if (bt->add(id, rec) == Acad::eOk)
                    rec->close();
                else
                    delete rec;
            }
        }
        bt->close();
        if (id.isNull()) return Acad::eInvalidInput;
    }
    return setVar(code, cvdb::dimVarToRb(code, id));
}

std::wstring AcDbDimension::dimblkName() const {
    const AcDbObjectId id = dimblk();
    return id.isNull() ? std::wstring(L".") : cvdb::recordNameOr(id, L".");
}
std::wstring AcDbDimension::dimblk1Name() const {
    const AcDbObjectId id = dimblk1();
    return id.isNull() ? std::wstring(L".") : cvdb::recordNameOr(id, L".");
}
std::wstring AcDbDimension::dimblk2Name() const {
    const AcDbObjectId id = dimblk2();
    return id.isNull() ? std::wstring(L".") : cvdb::recordNameOr(id, L".");
}

// Getters and setters of every dimension variable.
#define CV_DIMVAR_DEFINE(getter, Setter, code, kind, dflt)                                                   \
    ACDB_DIMVAR_TYPE_##kind AcDbDimension::getter() const {                                                  \
        assertReadEnabled();                                                                                 \
        resbuf* rb = effectiveValue(code);                                                                   \
        decltype(DimVarValues::getter) v{};                                                                  \
        cvdb::dimVarFromRb(rb, v);                                                                           \
        acutRelRb(rb);                                                                                       \
        return cvdb::keptDimVar(m_textCache, code, std::move(v));                                            \
    }                                                                                                        \
    Acad::ErrorStatus AcDbDimension::set##Setter(ACDB_DIMVAR_TYPE_##kind v) {                                \
        return setVar(code, cvdb::dimVarToRb(code, v));                                                      \
    }                                                                                                        \
    ACDB_DIMVAR_IF_BLK_##kind(Acad::ErrorStatus AcDbDimension::set##Setter(const ACHAR* blockName) {         \
        return setBlockVarByName(code, blockName);                                                           \
    })
ACDB_DIMVARS(CV_DIMVAR_DEFINE)
#undef CV_DIMVAR_DEFINE

double AcDbDimension::effectiveScale() const {
    const double s = dimscale();
    return s > 0.0 ? s : 1.0;
}

std::wstring AcDbDimension::formattedText() const {
    assertReadEnabled();
    double value = 0.0;
    measurement(value);
    std::wstring number;
    if (isAngular()) {
        number = numberText(value * 180.0 / AcGe::kPi, dimadec()) + L"%%d";
    } else {
        number = std::wstring(textPrefix()) + numberText(value * dimlfac(), dimdec());
        const std::wstring post = dimpost();
        const size_t at = post.find(L"<>");
        if (at != std::wstring::npos)
            number = post.substr(0, at) + number + post.substr(at + 2);
        else
            number += post;
    }
    std::wstring before, after;
    if (splitAtValue(m_text, before, after)) return before + number + after;
    return m_text == L" " ? std::wstring() : m_text;
}

cvdb::TextBlock AcDbDimension::textBlock() const {
    cvdb::TextBlock block;
    const double height = dimtxt() * effectiveScale();
    block.below = block.above = 0.5 * height;
    std::wstring before, after;
    if (!(dimlim() || dimtol()) || !splitAtValue(m_text, before, after)) return block;
    const std::wstring text = formattedText();
    Toleranced t;
    measurement(t.value);
    if (isAngular()) {
        t.value *= 180.0 / AcGe::kPi;
        t.unit = L"%%d";
        t.dec = dimadec();
    } else {
        t.value *= dimlfac();
        t.prefix = textPrefix();
        t.dec = dimdec();
    }
    t.before = before;
    t.after = after;
    t.number = text.substr(before.size(), text.size() - before.size() - after.size());
    t.limits = dimlim();
    t.tp = dimtp();
    t.tm = dimtm();
    t.tdec = dimtdec();
    t.trim = (dimtzin() & 8) != 0;
    t.justify = dimtolj();
    t.height = height;
    t.tolHeight = height * (dimtfac() > 0.0 ? dimtfac() : 1.0);
    layoutToleranced(t, block);
    block.extra = block.width - textWidth(text, height);
    return block;
}

void AcDbDimension::addLine(std::vector<AcDbEntity*>& out, const AcGePoint3d& a, const AcGePoint3d& b) const {
    if (a.distanceTo(b) <= cvdb::negligibleLength(*this, effectiveScale())) return;
    AcDbLine* l = new AcDbLine(a, b);
    l->setNormal(m_normal);
    out.push_back(l);
}

void AcDbDimension::addArrow(std::vector<AcDbEntity*>& out, const AcGePoint3d& tip,
                             const AcGeVector3d& dir) const {
    const double size = dimasz() * effectiveScale();
    if (!(size > 0.0) || dir.isZeroLength()) return;
    const AcGeVector3d d = dir.normal();
    const AcGeVector3d side = m_normal.crossProduct(d) * (size / 6.0);
    const AcGePoint3d back = tip - d * size;
    AcDbSolid* s = new AcDbSolid(tip, back + side, back - side);
    s->setNormal(m_normal);
    out.push_back(s);
}

void AcDbDimension::buildGeometry(std::vector<AcDbEntity*>& out) const {
    assertReadEnabled();
    AcGePoint3d pos = m_textPos;
    double angle = 0.0;
    const size_t first = out.size();
    kindGeometry(out, pos, angle);
    const std::wstring text = formattedText();
    const cvdb::TextBlock block = textBlock();
    if (!m_defaultTextPos) pos = m_textPos + textGrowth() * (0.5 * block.extra);
    if (m_textRotation != 0.0) angle = m_textRotation;
    if (!block.pieces.empty()) {
        // The value with its tolerance or limits, drawn as texts of their own.
        const AcGeVector3d x = cvdb::ocsDirection(angle, m_normal);
        const AcGeVector3d y = m_normal.crossProduct(x).normal();
        for (const cvdb::TextPiece& piece : block.pieces) {
            AcDbText* t = new AcDbText(pos + x * piece.x + y * piece.y, piece.text.c_str(), dimtxsty(),
                                       piece.height, angle);
            t->setNormal(m_normal);
            out.push_back(t);
        }
    } else if (!text.empty()) {
        AcDbText* t = new AcDbText(pos, text.c_str(), dimtxsty(), dimtxt() * effectiveScale(), angle);
        t->setNormal(m_normal);
        t->setHorizontalMode(AcDb::kTextMid);
        t->setAlignmentPoint(pos);
        out.push_back(t);
    }
    // The parts take the dimension's properties; lines and arrows their
    // own colours when the style gives them.
    for (size_t i = first; i < out.size(); ++i) {
        out[i]->setPropertiesFrom(this);
        out[i]->setLayer(layerId());
    }
}

namespace {
bool refillInPlace(AcDbBlockTableRecord* rec, const std::vector<AcDbEntity*>& parts) {
    // A picture of the same pieces as before (the usual case when a text, a
    // unit or a position changes) keeps its entities: each takes the state
    // of its new piece, and undo keeps the old states in one record instead
    // of an erased and an appended entity for every piece.
    std::vector<AcDbObject*> live;
    live.reserve(parts.size());
    for (const AcDbObjectId& id : rec->entityIds()) {
        if (!id.isValid() || id.isErased()) continue;
        AcDbObject* piece = id.stub()->obj;
        if (live.size() == parts.size() || piece->isA() != parts[live.size()]->isA()) return false;
        if (piece->openMode() != AcDb::kNotOpen || !piece->extensionDictionary().isNull() ||
            piece->isUndoRecordingDisabled())
            return false;
        live.push_back(piece);
    }
    if (live.size() != parts.size() || live.empty()) return false;
    AcDbImpl* impl = AcDbImpl::of(rec->database());
    AcDbDatabase* db = rec->database();
    impl->changePicture(rec, live, [&](size_t i) {
        // The defaults an appended entity would take.
        if (parts[i]->layerId().isNull()) parts[i]->setLayer(db->layerZero(), false, true);
        if (parts[i]->linetypeId().isNull()) parts[i]->setLinetype(db->byLayerLinetype(), false);
        DbInternalAccess access;
        live[i]->copyFrom(parts[i]);
    });
    for (AcDbObject* piece : live)
        impl->fireModified(piece);
    return true;
}
} // namespace

namespace {
// The pieces of a dimension's block that show it now (not erased).
std::vector<AcDbObjectId> shownPieces(const AcDbObjectId& blockId) {
    std::vector<AcDbObjectId> shown;
    const AcDbStub* s = blockId.stub();
    const auto* rec = s && s->obj && !s->erased ? AcDbBlockTableRecord::cast(s->obj) : nullptr;
    if (!rec) return shown;
    for (const AcDbObjectId& id : rec->entityIds())
        if (id.isValid() && !id.isErased()) shown.push_back(id);
    return shown;
}

// Undo gives the block back the pieces that showed the dimension in the
// state it restores: a picture made anew while undo recording was off (a
// drag's preview whose pieces changed in number) erased and appended pieces
// that no record names.
void showOnly(const AcDbObjectId& blockId, const std::vector<AcDbObjectId>& shown) {
    const AcDbStub* s = blockId.stub();
    const auto* rec = s && s->obj ? AcDbBlockTableRecord::cast(s->obj) : nullptr;
    if (!rec) return;
    AcDbImpl* impl = AcDbImpl::of(rec->database());
    for (const AcDbObjectId& id : rec->entityIds()) {
        AcDbStub* piece = id.stub();
        if (!piece || !piece->obj) continue;
        const bool erased = std::find(shown.begin(), shown.end(), id) == shown.end();
        if (piece->erased == erased) continue;
        piece->erased = erased;
        if (impl) impl->fireErased(piece->obj, erased);
    }
}
} // namespace

Acad::ErrorStatus AcDbDimension::recomputeDimBlock(bool) {
    // The text position a default placement gives, and the picture current.
    auto finishRecompute = [this] {
        if (m_defaultTextPos) {
            std::vector<AcDbEntity*> tmp;
            AcGePoint3d pos = m_textPos;
            double angle = 0.0;
            kindGeometry(tmp, pos, angle);
            for (AcDbEntity* e : tmp)
                delete e;
            m_textPos = pos - textShift();
        }
        m_blockStale = false;
    };
    assertWriteEnabled();
    AcDbDatabase* db = database();
    if (db == nullptr) return Acad::eNoDatabase;
    std::vector<AcDbEntity*> parts;
    buildGeometry(parts);
    AcDbBlockTableRecord* rec = nullptr;
    Acad::ErrorStatus es = Acad::eOk;
    if (!m_dimBlock.isNull() && !m_dimBlock.isErased() &&
        acdbOpenObject(rec, m_dimBlock, AcDb::kForWrite) == Acad::eOk) {
        if (refillInPlace(rec, parts)) {
            rec->close();
            for (AcDbEntity* e : parts)
                delete e;
            finishRecompute();
            return Acad::eOk;
        }
        // Empty the old block, then refill it (its pieces lie on the
        // dimension's layer, locked or not: the old picture goes all the same).
        const std::vector<AcDbObjectId> old = rec->entityIds();
        for (const AcDbObjectId& id : old) {
            AcDbEntity* e = nullptr;
            if (AcDbImpl::openPictureForWrite(e, id) == Acad::eOk) {
                e->erase();
                e->close();
            }
        }
    } else {
        AcDbBlockTable* bt = nullptr;
        es = db->getBlockTable(bt, AcDb::kForWrite);
        if (es != Acad::eOk) {
            for (AcDbEntity* e : parts)
                delete e;
            return es;
        }
        rec = new AcDbBlockTableRecord();
        rec->setName(L"*D");
        AcDbObjectId id;
        es = bt->add(id, rec);
        bt->close();
        if (es != Acad::eOk) {
            delete rec;
            for (AcDbEntity* e : parts)
                delete e;
            return es;
        }
        m_dimBlock = id;
    }
    for (AcDbEntity* e : parts) {
        if (rec->appendAcDbEntity(e) == Acad::eOk)
            e->close();
        else
            delete e;
    }
    rec->close();
    finishRecompute();
    return Acad::eOk;
}

void AcDbDimension::subSetDatabaseDefaults(AcDbDatabase* pDb) {
    if (pDb && m_style.isNull()) m_style = pDb->dimstyle();
}

AcRxObject* AcDbDimension::clone() const {
    AcRxObject* made = AcDbEntity::clone();
    if (AcDbDimension* copy = AcDbDimension::cast(made)) {
        copy->m_dimBlock.setNull();
        copy->m_blockStale = true;
    }
    return made;
}

bool AcDbDimension::namesOtherDatabase() const {
    const AcDbDatabase* db = database();
    for (const AcDbObjectId& id : {layerId(), linetypeId(), m_style})
        if (!id.isNull() && id.database() != db) return true;
    return false;
}

void AcDbDimension::subObjectAdded() {
    if (m_style.isNull() && database()) m_style = database()->dimstyle();
    // Every dimension shows itself through a block of its own: a deep clone
    // arrives with its source's block id and gets a new block here. A copy
    // from another drawing still names that drawing's layer and style: its
    // block is made when it is closed with its ids translated, so that no
    // piece of it keeps a record of the other drawing.
    m_dimBlock.setNull();
    if (namesOtherDatabase()) {
        m_blockStale = true;
        return;
    }
    recomputeDimBlock();
}

Acad::ErrorStatus AcDbDimension::subClose() {
    // A changed dimension in a database gets its picture remade.
    if (m_blockStale && isWriteEnabled() && database() != nullptr && !isErased() && !namesOtherDatabase())
        recomputeDimBlock();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    const AcGeVector3d x = xform * cvdb::ocsDirection(m_textRotation, m_normal);
    // The horizontal direction (the X axis of the UCS the dimension was made
    // in, clockwise as the file keeps it) stays where it was while the
    // dimension keeps its plane, as the world's X does for one made in the
    // world; carried into a new plane, it goes with the dimension.
    const AcGeVector3d h = xform * cvdb::ocsDirection(-m_horizRotation, m_normal);
    const AcGeVector3d oldNormal = m_normal;
    m_textPos = xform * m_textPos;
    m_normal = cvdb::unitNormal(xform * m_normal);
    if (m_textRotation != 0.0) m_textRotation = cvdb::ocsAngle(x, m_normal);
    if (!m_normal.isEqualTo(oldNormal) && !h.isZeroLength()) {
        const double a = cvdb::ocsAngle(h, m_normal);
        m_horizRotation = a > 0.0 ? AcGe::kTwoPi - a : 0.0;
    }
    changed();
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::getGeomExtents(AcDbExtents& extents) const {
    std::vector<AcDbEntity*> parts;
    buildGeometry(parts);
    return cvdb::partsExtents(parts, extents);
}

Acad::ErrorStatus AcDbDimension::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                               AcGePoint3dArray& points, Adesk::GsMarker,
                                               Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbDimension::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                               const AcGePlane& projPlane, AcGePoint3dArray& points,
                                               Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbDimension::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    std::vector<AcGePoint3d> pts;
    getDefPoints(pts);
    for (const AcGePoint3d& p : pts)
        stretchPoints.append(p);
    stretchPoints.append(textPosition());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::moveStretchPointsAt(const AcDbIntArray& indices,
                                                     const AcGeVector3d& offset) {
    assertWriteEnabled();
    std::vector<AcGePoint3d> pts;
    getDefPoints(pts);
    for (int i : indices) {
        if (i >= 0 && static_cast<size_t>(i) < pts.size()) {
            setDefPoint(i, pts[i] + offset);
        } else if (static_cast<size_t>(i) == pts.size()) {
            m_textPos = textPosition() + offset - textShift();
            m_defaultTextPos = false;
        }
    }
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                               AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbDimension::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbDimension::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    AcDbBlockTableRecord* rec = nullptr;
    if (!m_blockStale && !m_dimBlock.isNull() &&
        acdbOpenObject(rec, m_dimBlock, AcDb::kForRead) == Acad::eOk) {
        const std::vector<AcDbObjectId> ids = rec->entityIds();
        rec->close();
        // A picture saved before spans this short were left out may hold a
        // line of no length: it is no piece of the dimension.
        const double tol = cvdb::negligibleLength(*this, effectiveScale());
        for (const AcDbObjectId& id : ids) {
            if (id.isErased()) continue;
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
            const AcDbLine* line = AcDbLine::cast(e);
            if (line && line->startPoint().distanceTo(line->endPoint()) <= tol) {
                e->close();
                continue;
            }
            if (AcDbEntity* c = AcDbEntity::cast(e->clone())) entitySet.append(c);
            e->close();
        }
        return Acad::eOk;
    }
    std::vector<AcDbEntity*> parts;
    buildGeometry(parts);
    for (AcDbEntity* e : parts)
        entitySet.append(e);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDimension::checkVersion(AcDbDwgFiler* filer) {
    if (cvdb::isOtherVersion(filer, cvdb::kDimensionVersion)) return Acad::eInvalidDwgVersion;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writeString(m_text);
    filer->writeHardPointerId(m_style);
    filer->writeHardPointerId(m_dimBlock);
    filer->writePoint3d(m_textPos);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_textRotation);
    filer->writeDouble(m_horizRotation);
    filer->writeDouble(m_elevation);
    filer->writeBool(m_defaultTextPos);
    if (filer->filerType() == AcDb::kUndoFiler) {
        const std::vector<AcDbObjectId> shown = shownPieces(m_dimBlock);
        filer->writeUInt32(static_cast<Adesk::UInt32>(shown.size()));
        for (const AcDbObjectId& id : shown)
            filer->writeSoftPointerId(id);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readString(m_text);
    filer->readHardPointerId(&m_style);
    filer->readHardPointerId(&m_dimBlock);
    filer->readPoint3d(&m_textPos);
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_textRotation);
    filer->readDouble(&m_horizRotation);
    filer->readDouble(&m_elevation);
    filer->readBool(&m_defaultTextPos);
    m_blockStale = m_dimBlock.isNull();
    if (filer->filerType() == AcDb::kUndoFiler) {
        Adesk::UInt32 n = 0;
        filer->readUInt32(&n);
        std::vector<AcDbObjectId> shown;
        for (Adesk::UInt32 i = 0; i < n && filer->filerStatus() == Acad::eOk; ++i) {
            AcDbSoftPointerId id;
            filer->readSoftPointerId(&id);
            shown.push_back(id);
        }
        if (filer->filerStatus() == Acad::eOk) showOnly(m_dimBlock, shown);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbDimension::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbDimension");
    filer->writeString(2, cvdb::recordName(m_dimBlock));
    filer->writeString(3, cvdb::recordNameOr(styleToUse(), L"Standard"));
    filer->writePoint3d(10, dxfDefPoint());
    filer->writePoint3d(11, cvdb::wcsToOcs(textPosition(), m_normal));
    int type = dxfKind() | 32;
    if (!m_defaultTextPos) type |= 128;
    if (const AcDbOrdinateDimension* o = AcDbOrdinateDimension::cast(this); o && o->isUsingXAxis())
        type |= 64;
    filer->writeInt16(70, static_cast<Adesk::Int16>(type));
    filer->writeInt16(71, 5);
    double value = 0.0;
    if (measurement(value) == Acad::eOk) filer->writeDouble(42, value);
    if (!m_text.empty()) filer->writeString(1, m_text);
    if (m_textRotation != 0.0) filer->writeDouble(53, cvdb::toDegrees(m_textRotation));
    if (m_horizRotation != 0.0) filer->writeDouble(51, cvdb::toDegrees(m_horizRotation));
    filer->writeVector3d(210, m_normal);
    dxfOutKind(filer);
    return filer->filerStatus();
}
