/*
 * Writes the geometry, arrows, format and text of an imported dimension element into a host
 * dimension. RegisterTvxConvProtocols attaches an object to each handled dimension class, and
 * TvxConvProtocolsOf finds the one for a given dimension. Its Apply sets the defining points first
 * and then calls shared helpers, which store differences from the dimension style as overrides.
 * The element is working data and may be changed: tolerances that can't be shown as numbers move
 * into its suffix, so SetDimFormat must run before SetDimText. The name of the last arrow block is
 * shared by all objects.
 */
#include "engine/tvxconv/TvxConvProtocols.h"

#include <charconv>
#include <cmath>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxClass.h"
#include "ge/AcGeTol.h"
#include "tvx/ISDimensionGeom.h"
#include "tvx/ISLineGeom.h"

namespace {

// Filled by desc() or by registration, and null until the class is known to the host.
AcRxClass* gProtocolClass = nullptr;

// The name of the arrow block made last.
std::wstring& ArrowMemory() {
    static std::wstring name;
    return name;
}

AcGePoint3d ProtocolPoint(const ISPoint& p) {
    return AcGePoint3d(p.x, p.y, 0.0);
}

CorvaneEntityProtocols* EntityProto(AcDbDimension* dim) {
    return CvEntityProtocolsOf(dim);
}

// The code is the DXF group code of the dimension variable, for example 173 for dimsah. The
// style's value is passed along with the wanted one. Without an entity protocol the dimension
// stays as it is. The real and string forms below work alike.
void OverrideInt(AcDbDimension* dim, int code, int styleValue, int value) {
    if (CorvaneEntityProtocols* p = EntityProto(dim)) p->SetDimVarInt(dim, code, styleValue, value);
}

void OverrideReal(AcDbDimension* dim, int code, double styleValue, double value) {
    if (CorvaneEntityProtocols* p = EntityProto(dim)) p->SetDimVarReal(dim, code, styleValue, value);
}

void OverrideString(AcDbDimension* dim, int code, const wchar_t* styleValue, const wchar_t* value) {
    if (CorvaneEntityProtocols* p = EntityProto(dim)) p->SetDimVarString(dim, code, styleValue, value);
}

bool IsAngular(const AcDbDimension* dim) {
    return dim->isKindOf(AcDb2LineAngularDimension::desc()) ||
           dim->isKindOf(AcDb3PointAngularDimension::desc());
}

// The host's point tolerance decides whether p lies on the infinite line a-b.
bool OnInfiniteLine(const ISPoint& p, const ISPoint& a, const ISPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    const double tol = AcGeContext::gTol.equalPoint();
    // A line shorter than the tolerance has no usable direction, and dividing by its length would
    // blow up the result, so the distance to its start decides.
    if (length <= tol) return std::hypot(p.x - a.x, p.y - a.y) <= tol;
    // The cross product divided by the length is the distance from the line. For a (0, 0), b (10,
    // 0) and p (5, 2) it is 20 / 10 = 2.
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length <= tol;
}

// The type code is checked before the cast; null and other element types give null, so callers
// test just the result.
const ISLineGeom* AsLine(const ISGeom* element) {
    return element && element->TypeCode() == 11 ? static_cast<const ISLineGeom*>(element) : nullptr;
}

// A configured arrow of the settings, or the given name when none is set.
std::wstring ConfiguredArrow(unsigned index, const wchar_t* fallback) {
    const wchar_t* name = TvxConvSettings::Instance().GetArrow(index);
    return name && *name ? std::wstring(name) : std::wstring(fallback);
}

void SetBothArrows(AcDbDimension* dim, const std::wstring& name) {
    dim->setDimblk1(name.c_str());
    dim->setDimblk2(name.c_str());
}

// Multiplies the scale held by the dimension by the element's unit factor: scale 50 and factor
// 0.001 give 0.05. The scale has to be set before Apply runs. The angular kinds don't call this,
// since an angle has no length factor.
void SetLfac(AcDbDimension* dim, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    CorvaneEntityProtocols* p = EntityProto(dim);
    const double scale = p ? p->GetEntityScale(dim) : 1.0;
    OverrideReal(dim, 144, style->dimlfac(), scale * e->unitFactor);
}

// The angular kinds take no "|" at the start of the suffix and no symbol.
void AngularTextRule(ISDimensionGeom* e) {
    if (!e->suffixText.empty() && e->suffixText[0] == L'|') e->suffixText.erase(0, 1);
    e->symbol = 0;
}

} // namespace

// Looks the class up on first use and again as long as it isn't found, so a call before
// registration gives null without spoiling later ones.
AcRxClass* TvxConvProtocols::desc() {
    if (!gProtocolClass) gProtocolClass = acrxFindAcRxClass(kTvxConvProtocolsName);
    return gProtocolClass;
}

AcRxClass* TvxConvProtocols::isA() const {
    return desc();
}

// Runs for dimension classes without an object of their own, which inherit this one through the
// class tree. It changes nothing on the dimension and clears the remembered arrow name, so the
// next arrow block is made anew.
void TvxConvDimProto::Apply(AcDbDimension*, ISDimensionGeom*, AcDbDimStyleTableRecord*) {
    ResetArrowCache();
}

void TvxConvDimProto::ResetArrowCache() {
    ArrowMemory().clear();
}

const std::wstring& TvxConvDimProto::ArrowCache() {
    return ArrowMemory();
}

// Splits the arrow code into bits 2 and 3 for the family, 0 and 1 for the form, 5 and 6 for the
// angle. Code 0x41 has family 0, form 1 and angle 2, which gives "_CLOSED30", index 6 and size
// 2.9. Form 3 means no arrow in every family.
void TvxConvDimProto::GetArrowBlock(ISDimensionGeom* e, AcDbDimStyleTableRecord* style, std::wstring& name,
                                    double& size) {
    size = style->dimasz();
    const int family = e->arrowCode & 0x0C;
    const int form = e->arrowCode & 0x03;
    const int angle = (e->arrowCode >> 5) & 0x03;
    unsigned index = 15;
    if (family == 4) {
        if (form == 3) {
            name = L"_NONE";
            index = 15;
        } else {
            name = L"_OBLIQUE";
            index = 14;
            size = 3.18;
        }
    } else if (family == 8) {
        if (form == 2) {
            name = L"_DOT";
            index = 13;
            size = 1.125;
        } else if (form == 3) {
            name = L"_NONE";
            index = 15;
        } else {
            name = L"_ORIGIN";
            index = 12;
            size = 1.875;
        }
    } else if (form == 3) {
        name = L"_NONE";
        index = 15;
    } else {
        static const wchar_t* const kForms[] = {L"_OPEN", L"_CLOSED", L"_FILLED"};
        static const wchar_t* const kAngles[] = {L"15", L"20", L"30", L"90"};
        static const double kSizes[] = {3.72, 3.69, 2.9, 3.18};
        name = std::wstring(kForms[form]) + kAngles[angle];
        // Three forms with four angles fill the indexes 0 to 11; the fixed arrows above use 12 to
        // 15. The settings are asked by this index, so the numbering must stay as it is.
        index = static_cast<unsigned>(form * 4 + angle);
        size = kSizes[angle];
    }
    // A configured arrow replaces the name and takes the style's size instead of the table's. No
    // block is made for it here.
    if (const wchar_t* configured = TvxConvSettings::Instance().GetArrow(index); configured && *configured) {
        name = configured;
        size = style->dimasz();
        return;
    }
    // Only the names built from form and angle are made as blocks. The memory holds one name, so a
    // run of equal arrows makes the block once, while two alternating arrows ask for it each time.
    if (family == 0 && form != 3 && name != ArrowMemory()) {
        if (AcadDb* db = TheAcadDb()) db->CreateDimArrow(name.c_str());
        ArrowMemory() = name;
    }
}

void TvxConvDimProto::SetArrows(AcDbDimension* dim, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    std::wstring name;
    double size = 0.0;
    GetArrowBlock(e, style, name, size);
    SetBothArrows(dim, name);
    // With dimsah on, the host uses the two separate arrow names set above; otherwise the style's
    // common arrow would show.
    OverrideInt(dim, 173, style->dimsah(), 1);
    OverrideReal(dim, 41, style->dimasz(), size);
}

// Bits 1 and 2 suppress the first and the second extension line. A half dimension also loses the
// dimension line half on that side. Bit 0x10 says that the element brings its own offset.
void TvxConvDimProto::SetExtLines(AcDbDimension* dim, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    if (e->extFlags & 0x10) OverrideReal(dim, 42, style->dimexo(), e->extOffset);
    if (e->extFlags & 0x01) {
        OverrideInt(dim, 75, style->dimse1(), 1);
        if (e->kind == ISDimensionGeom::kHalf) OverrideInt(dim, 281, style->dimsd1(), 1);
    }
    if (e->extFlags & 0x02) {
        OverrideInt(dim, 76, style->dimse2(), 1);
        if (e->kind == ISDimensionGeom::kHalf) OverrideInt(dim, 282, style->dimsd2(), 1);
    }
}

// Places the text first, then sets height, decimals, zeros and gap. Tolerances come last, and they
// may lengthen the suffix that SetDimText reads afterwards.
void TvxConvDimProto::SetDimFormat(AcDbDimension* dim, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    if (e->layoutFlags & 0x04) {
        dim->useDefaultTextPosition();
        if (settings.GetDimOrdinate() == 0) {
            OverrideInt(dim, 289, style->dimatfit(), 2);
            OverrideInt(dim, 280, style->dimjust(), 4);
            dim->setTextRotation(e->orientation == 1 ? AcGe::kPi / 2 : 0.000001);
        }
    } else {
        dim->useSetTextPosition();
        if (e->layoutFlags & 0x02) OverrideInt(dim, 279, style->dimtmove(), 1);
        ISPoint at;
        // Angular dimensions take the point on the arc, except for orientation 16. Others take the
        // text point if the text was moved off the middle, and the reference point if not.
        if (IsAngular(dim) && e->orientation != 16)
            at = e->ArcTextPoint();
        else if ((e->layoutFlags & 0x02) && e->textRatio != 0.5)
            at = e->TextPoint();
        else
            at = e->RefPoint();
        dim->setTextPosition(ProtocolPoint(at));
        if (e->layoutFlags & 0x02) dim->useDefaultTextPosition();
    }
    OverrideReal(dim, 140, style->dimtxt(), e->textHeight);
    OverrideInt(dim, 271, style->dimdec(), e->decimals);
    OverrideInt(dim, 179, style->dimadec(), e->decimals);
    const int tolDecimals = settings.GetTolDecimals();
    // A setting of 0 means that tolerances use the element's own number of decimals.
    OverrideInt(dim, 272, style->dimtdec(), tolDecimals != 0 ? tolDecimals : e->decimals);

    int z = style->dimzin();
    int a = style->dimazin();
    // Bit 8 of dimzin and bit 2 of dimazin suppress trailing zeros; the other bits of the style
    // are kept. Keeping zeros turns a dimzin of 12 into 4 and a dimazin of 3 into 1.
    if (e->keepZeros == 0) {
        z |= 8;
        a |= 2;
    } else {
        if (z & 8) z &= 7;
        if (a & 2) a &= 1;
    }
    OverrideInt(dim, 78, style->dimzin(), z);
    OverrideInt(dim, 284, style->dimtzin(), z);
    OverrideInt(dim, 79, style->dimazin(), a);

    // The element's gap counts for text in its normal middle place; a zero or negative gap leaves
    // the style's value.
    if ((!(e->layoutFlags & 0x02) || e->textRatio == 0.5) && !(e->layoutFlags & 0x04) && e->textGap > 0)
        OverrideReal(dim, 147, style->dimgap(), e->textGap);
    if (e->tolMode != 0) SetTolerances(dim, e, style);
}

// Reads a number without regard to the locale, and the whole text after leading blanks must belong
// to it. " -0,05" fails at the comma in the first pass and gives -0.05 in the second. On false the
// output keeps its value.
bool TvxConvDimProto::ReadNumber(const std::wstring& text, double& value) {
    // Narrow copy: a character outside ASCII can never be part of a number.
    std::string s;
    s.reserve(text.size());
    for (wchar_t c : text)
        s += (c > 0 && c < 128) ? static_cast<char>(c) : '\x01';
    std::size_t at = s.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string::npos) at = s.size();
    bool negative = false;
    // from_chars refuses a leading plus sign, so the sign is taken off here and applied to the
    // result.
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        negative = s[at] == '-';
        ++at;
    }
    auto parse = [&](const std::string& body) {
        double v = 0.0;
        const char* first = body.data() + at;
        const char* last = body.data() + body.size();
        if (first == last) return false;
        const auto r = std::from_chars(first, last, v, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != last) return false;
        value = negative ? -v : v;
        return true;
    };
    if (parse(s)) return true;
    // A German decimal comma reads as the point, with no change of locale.
    for (char& c : s)
        if (c == ',') c = '.';
    return parse(s);
}

// Tolerances that read as numbers become host tolerances. Others, and those of a dimension with
// fixed text, are added to the suffix: "H7" and "g6" on an empty suffix give " H7/g6".
void TvxConvDimProto::SetTolerances(AcDbDimension* dim, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    const bool fixedText = (e->textFlags & 0x50) != 0;
    double upper = 0.0;
    bool upperRead = true;
    if (!e->upperTol.empty()) {
        std::wstring body = e->upperTol;
        // The mark is skipped for reading the number; the suffix below gets the text with it.
        if (body[0] == L'~') body.erase(0, 1);
        double v = 0.0;
        upperRead = ReadNumber(body, v);
        if (upperRead && !fixedText) {
            upper = v;
            OverrideReal(dim, 47, style->dimtp(), upper);
        } else {
            e->suffixText = e->suffixText + L" " + e->upperTol;
        }
    }
    double lower = 0.0;
    // Bit 1 stands for equal limits, so the lower one copies the upper: "0,2" gives 0.2 for both.
    // This needs a readable upper value; otherwise the lower text is looked at.
    if (upperRead && (e->tolMode & 0x01)) {
        OverrideReal(dim, 48, style->dimtm(), upper);
        lower = upper;
    } else if (!e->lowerTol.empty()) {
        double v = 0.0;
        if (ReadNumber(e->lowerTol, v) && !fixedText) {
            // The host writes dimtm with a minus sign of its own, so the sign is turned: "-0,05"
            // is stored as 0.05.
            lower = -v;
            OverrideReal(dim, 48, style->dimtm(), lower);
        } else {
            e->suffixText = (e->suffixText.empty() ? std::wstring(L" ") : e->suffixText + L"/") + e->lowerTol;
        }
    }
    // Tolerance display is switched on for a limit other than 0; two zero limits would just print
    // a zero tolerance.
    if (upper != 0.0 || lower != 0.0) OverrideInt(dim, 71, style->dimtol() ? 1 : 0, 1);
}

// Builds prefix, value and suffix. With fixed text the value text replaces the measurement;
// otherwise the result goes into dimpost, where "<>" stands for the measured value, so prefix "R"
// and unit "m" give "R<>m" if the font mapping leaves them alone.
void TvxConvDimProto::SetDimText(AcDbDimension* dim, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    const TvxConvSettings& settings = TvxConvSettings::Instance();
    std::wstring prefix;
    if ((e->textFlags & 0x10) && e->kind != ISDimensionGeom::kHalf) prefix += L"\\L";
    if (e->symbol != 0) prefix += static_cast<wchar_t>(e->symbol);
    std::wstring unit;
    if ((e->textFlags & 0x80) && !IsAngular(dim)) {
        // The factor has to match exactly; another factor gives no unit, even with the flag set.
        if (e->unitFactor == 0.001)
            unit = L"m";
        else if (e->unitFactor == 0.000001)
            unit = L"km";
        else if (e->unitFactor == 1.0 / 25.4)
            unit = L"\"";
    }
    if (e->suffixText != L"mass") unit += e->suffixText;
    const wchar_t* font = e->fontName.c_str();
    if (e->textFlags & 0x50) {
        const std::wstring text = prefix + e->valueText + unit;
        dim->setDimensionText(settings.MapText(text.c_str(), font, L"mass").c_str());
        return;
    }
    std::wstring post;
    // The "<>" is joined after the mapping, so the font mapping can't alter the placeholder. With
    // nothing to add, an empty string is passed on.
    if (!prefix.empty() || !unit.empty())
        post = settings.MapText(prefix.c_str(), font, L"mass") + L"<>" +
               settings.MapText(unit.c_str(), font, L"mass");
    OverrideString(dim, 3, style->dimpost(), post.c_str());
}

// The points come first, then arrows, extension lines, format, text and length factor. The
// dimension must be open for writing.
void TvxConvAlignDimProto::Apply(AcDbDimension* d, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    d->assertWriteEnabled();
    auto* dim = AcDbAlignedDimension::cast(d);
    if (!dim) return;
    dim->setDimensionStyle(style->objectId());
    ISPoint p1 = e->defPoint1;
    ISPoint p2 = e->defPoint2;
    if (e->kind == ISDimensionGeom::kHalf) {
        // Text outside a half dimension stretches the suppressed end away from the other point. A
        // ratio of -0.5 gives f = 2, so with p2 at (0, 0) a first point at (10, 0) moves to (20,
        // 0). A ratio of 1.5 does the same at the second end.
        if ((e->extFlags & 0x01) && e->textRatio < 0) {
            const double f = 2 * (std::fabs(e->textRatio) + 1) - 1;
            p1 = {p2.x + (e->defPoint1.x - p2.x) * f, p2.y + (e->defPoint1.y - p2.y) * f};
        } else if ((e->extFlags & 0x02) && e->textRatio > 1) {
            const double f = 2 * e->textRatio - 1;
            p2 = {p1.x + (e->defPoint2.x - p1.x) * f, p1.y + (e->defPoint2.y - p1.y) * f};
        }
    }
    dim->setXLine1Point(ProtocolPoint(p1));
    dim->setXLine2Point(ProtocolPoint(p2));
    dim->setDimLinePoint(ProtocolPoint(e->RefPoint()));
    SetArrows(dim, e, style);
    SetExtLines(dim, e, style);
    SetDimFormat(dim, e, style);
    SetDimText(dim, e, style);
    SetLfac(dim, e, style);
}

void TvxConvRotDimProto::Apply(AcDbDimension* d, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    d->assertWriteEnabled();
    auto* dim = AcDbRotatedDimension::cast(d);
    if (!dim) return;
    // The swap changes the element itself, so it has to come before the points are read.
    if (e->IsRunning()) e->SwapEnds();
    dim->setDimensionStyle(style->objectId());
    const ISPoint r = e->RefPoint();
    ISPoint p1 = e->defPoint1;
    ISPoint p2 = e->defPoint2;
    if (e->kind == ISDimensionGeom::kHalf) {
        // Here the suppressed end is mirrored through the reference point: r (5, 3) and p1 (2, 0)
        // give (8, 6).
        if ((e->extFlags & 0x01) && e->textRatio < 0)
            p1 = {2 * r.x - p1.x, 2 * r.y - p1.y};
        else if ((e->extFlags & 0x02) && e->textRatio > 1)
            p2 = {2 * r.x - p2.x, 2 * r.y - p2.y};
    }
    dim->setXLine1Point(ProtocolPoint(p1));
    dim->setXLine2Point(ProtocolPoint(p2));
    dim->setDimLinePoint(ProtocolPoint(r));
    double rotation = e->angle;
    // The kind is tested before the orientation. After that, orientation 1 lies along x and 2
    // along y; anything else keeps the element's angle.
    if (e->kind == ISDimensionGeom::kRotated)
        rotation = e->angle - AcGe::kPi / 2;
    else if (e->orientation == 1)
        rotation = 0.0;
    else if (e->orientation == 2)
        rotation = AcGe::kPi / 2;
    dim->setRotation(rotation);
    // A running dimension has different ends: the element's arrow at the second one, and at the
    // first an origin mark, or no arrow if an extension line is suppressed. SetArrows would put
    // the same arrow on both.
    if (e->IsRunning()) {
        std::wstring name;
        double size = 0.0;
        GetArrowBlock(e, style, name, size);
        OverrideInt(dim, 173, style->dimsah(), 1);
        OverrideReal(dim, 41, style->dimasz(), size);
        dim->setDimblk2(name.c_str());
        const std::wstring first =
            (e->extFlags & 0x03) ? ConfiguredArrow(15, L"_NONE") : ConfiguredArrow(12, L"_ORIGIN");
        dim->setDimblk1(first.c_str());
    } else {
        SetArrows(dim, e, style);
    }
    SetExtLines(dim, e, style);
    SetDimFormat(dim, e, style);
    SetDimText(dim, e, style);
    SetLfac(dim, e, style);
}

// The first point, after the swap of a running dimension, is the origin and the second the
// measured place. This class has no arrows or extension lines to set, so those helpers aren't
// called.
void TvxConvOrdinateDimProto::Apply(AcDbDimension* d, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    d->assertWriteEnabled();
    auto* dim = AcDbOrdinateDimension::cast(d);
    if (!dim) return;
    if (e->IsRunning()) e->SwapEnds();
    dim->setDimensionStyle(style->objectId());
    if (e->orientation == 1)
        dim->useXAxis();
    else
        dim->useYAxis();
    dim->setOrigin(ProtocolPoint(e->defPoint1));
    dim->setDefiningPoint(ProtocolPoint(e->defPoint2));
    dim->setLeaderEndPoint(ProtocolPoint(e->TextPoint()));
    SetDimFormat(dim, e, style);
    SetDimText(dim, e, style);
    SetLfac(dim, e, style);
}

// The first definition point is the centre and the second the point on the circle. A radius has no
// extension lines, so that helper is left out.
void TvxConvRadDimProto::Apply(AcDbDimension* d, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    d->assertWriteEnabled();
    auto* dim = AcDbRadialDimension::cast(d);
    if (!dim) return;
    dim->setDimensionStyle(style->objectId());
    if (CorvaneEntityProtocols* p = EntityProto(dim)) p->SetDimTextMove(dim, 1);
    dim->setCenter(ProtocolPoint(e->defPoint1));
    dim->setChordPoint(ProtocolPoint(e->defPoint2));
    SetArrows(dim, e, style);
    SetDimFormat(dim, e, style);
    SetDimText(dim, e, style);
    SetLfac(dim, e, style);
}

void TvxConvAng2LDimProto::Apply(AcDbDimension* d, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    d->assertWriteEnabled();
    auto* dim = AcDb2LineAngularDimension::cast(d);
    if (!dim) return;
    dim->setDimensionStyle(style->objectId());
    // Uses the whole referenced line as a leg if the centre lies on it. Otherwise the leg runs
    // from the centre to the definition point, and a line that misses the centre is dropped as a
    // reference.
    auto leg = [&](ISGeom*& ref, const ISPoint& defPoint, ISPoint& start, ISPoint& end) {
        start = e->centre;
        end = defPoint;
        if (const ISLineGeom* line = AsLine(ref)) {
            if (OnInfiniteLine(e->centre, line->start, line->end)) {
                start = line->start;
                end = line->end;
            } else {
                ref = nullptr;
            }
        }
    };
    ISPoint s1, e1, s2, e2;
    leg(e->refElem1, e->defPoint1, s1, e1);
    leg(e->refElem2, e->defPoint2, s2, e2);
    dim->setXLine1Start(ProtocolPoint(s1));
    dim->setXLine1End(ProtocolPoint(e1));
    dim->setXLine2Start(ProtocolPoint(s2));
    dim->setXLine2End(ProtocolPoint(e2));
    // Must come before the arc point is taken: text outside the angle is brought back to its
    // middle.
    if (e->textRatio < 0 || e->textRatio > 1) e->textRatio = 0.5;
    dim->setArcPoint(ProtocolPoint(e->ArcTextPoint()));
    SetArrows(dim, e, style);
    // Edits the suffix and symbol of the element, so it has to precede SetDimText.
    AngularTextRule(e);
    SetDimFormat(dim, e, style);
    SetDimText(dim, e, style);
}

void TvxConvAng3PDimProto::Apply(AcDbDimension* d, ISDimensionGeom* e, AcDbDimStyleTableRecord* style) {
    d->assertWriteEnabled();
    auto* dim = AcDb3PointAngularDimension::cast(d);
    if (!dim) return;
    dim->setDimensionStyle(style->objectId());
    // Takes the referenced line only if both the definition point and the centre lie on it; every
    // other case falls through and clears the reference. With the centre at (0, 0) and a line from
    // (2, 0) to (10, 0), far is (10, 0) and near is (2, 0).
    auto leg = [&](ISGeom*& ref, const ISPoint& defPoint, ISPoint& far, ISPoint& near) {
        far = defPoint;
        near = e->centre;
        if (const ISLineGeom* line = AsLine(ref)) {
            if (OnInfiniteLine(defPoint, line->start, line->end) &&
                OnInfiniteLine(e->centre, line->start, line->end)) {
                const bool endFarther = line->end.DistanceTo(e->centre) >= line->start.DistanceTo(e->centre);
                far = endFarther ? line->end : line->start;
                near = endFarther ? line->start : line->end;
                return;
            }
        }
        ref = nullptr;
    };
    ISPoint p1, n1, p2, n2;
    leg(e->refElem1, e->defPoint1, p1, n1);
    leg(e->refElem2, e->defPoint2, p2, n2);
    dim->setXLine1Point(ProtocolPoint(p1));
    dim->setXLine2Point(ProtocolPoint(p2));
    dim->setCenterPoint(ProtocolPoint(e->centre));
    if (e->textRatio < 0 || e->textRatio > 1) e->textRatio = 0.5;
    AcGePoint3d arcPoint;
    if (e->orientation == 16) {
        arcPoint = ProtocolPoint(e->RefPoint());
        // Angular unit 3 is radians in the host.
        OverrideInt(dim, 275, style->dimaunit(), 3);
    } else {
        arcPoint = ProtocolPoint(e->ArcTextPoint());
    }
    dim->setArcPoint(arcPoint);
    SetArrows(dim, e, style);
    AngularTextRule(e);
    SetDimFormat(dim, e, style);
    SetDimText(dim, e, style);
    AcDbLine first(ProtocolPoint(p1), ProtocolPoint(n1));
    AcDbLine second(ProtocolPoint(n2), ProtocolPoint(p2));
    // The two lines are temporary and live on the stack just for this call, which comes last
    // because it works on the finished dimension.
    if (CorvaneEntityProtocols* p = EntityProto(dim))
        p->UpdateDimFromLinkedEntities(dim, arcPoint, &first, &second);
}

// Can be called again: an existing class is reused, and addX puts the same static objects in
// place. A different class under the same name stops the host, since objects would then be cast to
// the wrong type.
void RegisterTvxConvProtocols() {
    AcRxClass* registered = acrxFindAcRxClass(kTvxConvProtocolsName);
    if (gProtocolClass && registered && registered != gProtocolClass) acrx_abort(L"Class mismatch");
    if (!gProtocolClass || !registered)
        gProtocolClass =
            newAcRxClass(kTvxConvProtocolsName, L"AcRxObject", 0, 0, 0, nullptr, nullptr, nullptr);
    // A new class has to be built into the class tree before isKindOf and the extension lookup can
    // work with it.
    acrxBuildClassHierarchy();
    // The objects live as long as the module: nothing removes them, and a
    // module loaded again replaces them with its own.
    static TvxConvDimProto dimProto;
    static TvxConvAlignDimProto alignProto;
    static TvxConvRotDimProto rotProto;
    static TvxConvOrdinateDimProto ordinateProto;
    static TvxConvRadDimProto radProto;
    static TvxConvAng2LDimProto ang2LProto;
    static TvxConvAng3PDimProto ang3PProto;
    // This entry serves dimension classes without one of their own, because the host searches
    // upwards through the parent classes.
    AcDbDimension::desc()->addX(gProtocolClass, &dimProto);
    AcDbAlignedDimension::desc()->addX(gProtocolClass, &alignProto);
    AcDbRotatedDimension::desc()->addX(gProtocolClass, &rotProto);
    AcDbOrdinateDimension::desc()->addX(gProtocolClass, &ordinateProto);
    AcDbRadialDimension::desc()->addX(gProtocolClass, &radProto);
    AcDb2LineAngularDimension::desc()->addX(gProtocolClass, &ang2LProto);
    AcDb3PointAngularDimension::desc()->addX(gProtocolClass, &ang3PProto);
}

// Null means no dimension, no registered class or no fitting object. The isKindOf test is what
// justifies the static cast.
TvxConvProtocols* TvxConvProtocolsOf(const AcDbDimension* dim) {
    AcRxClass* cls = TvxConvProtocols::desc();
    if (!dim || !cls) return nullptr;
    AcRxObject* impl = dim->x(cls);
    if (!impl || !impl->isKindOf(cls)) return nullptr;
    return static_cast<TvxConvProtocols*>(impl);
}
