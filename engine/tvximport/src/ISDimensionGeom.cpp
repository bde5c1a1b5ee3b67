#include "tvx/ISDimensionGeom.h"

#include "tvx/ISArcGeom.h"
#include "tvx/ISGeomIdHash.h"
#include "tvx/ISGeomStream.h"
#include "tvx/ISGroupGeom.h"
#include "tvx/ISLineGeom.h"
#include "tvx/ISTextGeom.h"

#include <algorithm>
#include <cmath>

using AcGe::kPi;
using AcGe::kTwoPi;

namespace {

// Carried from one evaluated dimension to the next (chain arrows).
int g_chainCounter = 0;

const wchar_t* UnitSuffix(double unitFactor) {
    if (unitFactor == 0.001) return L"m";
    if (unitFactor == 0.000001) return L"km";
    if (unitFactor == 1.0 / 25.4) return L"\"";
    return L"";
}

// Columns of a text as a text element counts them: its longest line.
int Columns(const std::wstring& text) {
    int longest = 0;
    int current = 0;
    for (wchar_t c : text) {
        if (c == L'\n') {
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    return std::max(longest, current);
}

double Width(int columns, double height, double spacing) {
    return columns * 0.7 * height * 1.0 * (spacing + 1.0);
}

// The direction in which a text along a radial direction reads upright.
double ReadableDirection(double t) {
    if (t > kPi && t < 3.0 * kPi / 2.0) return t + kPi / 2.0;
    if (t >= 3.0 * kPi / 2.0 && t < kTwoPi) return t - 3.0 * kPi / 2.0;
    if (t >= 0.0 && t <= kPi / 2.0) return t + 3.0 * kPi / 2.0;
    return t - kPi / 2.0;
}

bool Coincide(const ISPoint& a, const ISPoint& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

double Ang(const ISPoint& a, const ISPoint& b) {
    return a.AngleTo(b);
}

ISPoint Polar(const ISPoint& a, double distance, double angle) {
    return a.Moved(distance, angle);
}

double SquaredDistance(const ISPoint& a, const ISPoint& b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

struct ArrowShape {
    double halfAngle;
    double length;
};

ArrowShape ArrowRow(std::uint8_t code) {
    switch (code & 0x60) {
    case 0x20:
        return {0.174532, 3.75};
    case 0x40:
        return {0.261799, 3.0};
    case 0x60:
        return {0.785398, 2.25};
    default:
        return {0.14, 3.75};
    }
}

} // namespace

struct ISDimensionGeom::Evaluation {
    ISGroupGeom& group;

    void Line(const ISPoint& a, const ISPoint& b, std::uint8_t pen = 1) {
        auto line = std::make_unique<ISLineGeom>(a, b);
        line->pen = pen;
        group.AddMember(std::move(line));
    }
    void Arc(const ISPoint& c, double radius, double start, double sweep, std::uint8_t pen = 1) {
        auto arc = std::make_unique<ISArcGeom>();
        arc->center = c;
        arc->radius = radius;
        arc->startAngle = start;
        arc->sweep = sweep;
        arc->pen = pen;
        arc->UpdateExtents();
        group.AddMember(std::move(arc));
    }
};

int ISDimensionGeom::ChainCounter() {
    return g_chainCounter;
}

void ISDimensionGeom::SetChainCounter(int value) {
    g_chainCounter = value;
}

// ---------------------------------------------------------------- reading

void ISDimensionGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    stream.ReadDouble(defPoint1.x);
    stream.ReadDouble(defPoint1.y);
    stream.ReadDouble(defPoint2.x);
    stream.ReadDouble(defPoint2.y);
    stream.ReadInt32(refId1);
    stream.ReadByte(refInfo1);
    stream.ReadInt32(refId2);
    stream.ReadByte(refInfo2);
    stream.ReadDouble(centre.x);
    stream.ReadDouble(centre.y);
    stream.ReadDouble(lineDistance);
    stream.ReadDouble(textGap);
    stream.ReadDouble(unitFactor);
    stream.ReadDouble(textRatio);
    stream.ReadDouble(angle);
    stream.ReadDouble(extOffset);
    stream.ReadByte(arrowCode);
    stream.ReadByte(tolMode);
    stream.ReadByte(layoutFlags);
    stream.ReadByte(extFlags);
    stream.ReadByte(kind);
    stream.ReadByte(orientation);
    stream.ReadByte(textFlags);
    stream.ReadFloat(textHeight);
    stream.ReadFloat(charSpacing);

    const int version = stream.Version();
    if (version >= 617) {
        stream.Skip(2 * 8 + 3);
        std::uint8_t last = 0;
        // A set last byte turns a kind with bit 7 into fixed text.
        if (stream.ReadByte(last) && last != 0 && (kind & 0x80) != 0) {
            textFlags |= 0x40;
            kind &= 0x7F;
        }
    }
    if (version >= 687) stream.Skip(2 * 8 + 1);
    if (version >= 700) stream.Skip(2 * 8);

    stream.ReadString16(fontName);
    stream.ReadByte(keepZeros);
    stream.ReadString8(valueText);
    stream.ReadString16(upperTol);
    stream.ReadString16(lowerTol);
    stream.ReadByte(symbol);
    stream.ReadString16(suffixText);
    Normalize(version);
}

void ISDimensionGeom::Normalize(int version) {
    const std::size_t dot = valueText.rfind(L'.');
    if ((textFlags & 0x50) == 0 && dot != std::wstring::npos) {
        const std::size_t decimalsRead = valueText.size() - dot - 1;
        if ((decimals & 0x80) == 0) {
            while (!valueText.empty() && valueText.back() == L'0')
                valueText.pop_back();
        }
        const std::size_t lastDot = valueText.rfind(L'.');
        if (lastDot != std::wstring::npos && lastDot + 1 == valueText.size()) valueText.pop_back();
        decimals = static_cast<std::uint8_t>((decimals & 0x80) | std::min<std::size_t>(decimalsRead, 0x7F));
    } else {
        decimals = 0;
    }

    if (version < 480) {
        if (unitFactor == 0.001 || unitFactor == 0.000001 || unitFactor == 1.0 / 25.4) textFlags |= 0x80;
        if ((layoutFlags & 0x04) != 0) {
            angle = (orientation & 0x01) != 0 ? kPi / 2.0 : 0.0;
            if (lineDistance > 0.0) textGap = -textGap;
        }
    }
}

void ISDimensionGeom::ResolveReferences(const ISGeomIdHash& hash) {
    ISGeom::ResolveReferences(hash);
    refElem1 = refId1 != 0 ? hash.Find(refId1) : nullptr;
    refElem2 = refId2 != 0 ? hash.Find(refId2) : nullptr;
}

// ---------------------------------------------------------------- geometry

double ISDimensionGeom::FirstLegAngle() const {
    const bool first = (orientation & 0x04) != 0;
    const bool second = (orientation & 0x08) != 0;
    if (!first) return Ang(centre, defPoint1);
    return second ? Ang(defPoint2, centre) : Ang(defPoint1, centre);
}

double ISDimensionGeom::SecondLegAngle() const {
    const bool first = (orientation & 0x04) != 0;
    const bool second = (orientation & 0x08) != 0;
    if (!second) return Ang(centre, defPoint2);
    return first ? Ang(defPoint1, centre) : Ang(defPoint2, centre);
}

double ISDimensionGeom::Measurement() const {
    const ISPoint& p1 = defPoint1;
    const ISPoint& p2 = defPoint2;
    switch (kind) {
    case kLinear:
    case kHalf:
        switch (orientation & 0x33) {
        case 1:
            return std::fabs(p2.x - p1.x);
        case 2:
            return std::fabs(p2.y - p1.y);
        case 16: {
            double m = Ang(centre, p2) - Ang(centre, p1);
            return m < 0.0 ? m + kTwoPi : m;
        }
        case 32:
            return p1.DistanceTo(p2) * std::cos(angle);
        default:
            return p1.DistanceTo(p2);
        }
    case kAngular:
    case kSingleArrowAngle: {
        double a1 = FirstLegAngle();
        double a2 = SecondLegAngle();
        return a1 <= a2 ? a2 - a1 : a2 + kTwoPi - a1;
    }
    case kRadius:
    case kAligned:
        return p1.DistanceTo(p2);
    case kRotated: {
        // The foot of P2 on the line through P1 across the rotation.
        ISPoint q = Polar(p1, 10.0, angle - kPi / 2.0);
        ISLineGeom across(p1, q);
        return p1.DistanceTo(across.ClosestCarrierPoint(p2));
    }
    default:
        return 0.0;
    }
}

double ISDimensionGeom::DimLineAngle(int end) const {
    double a = 0.0;
    switch (orientation & 0x33) {
    case 1:
        a = 0.0;
        break;
    case 2:
        a = kPi / 2.0;
        break;
    case 16:
        a = Ang(centre, DimLineEnd(end)) + kPi / 2.0;
        break;
    case 32:
        a = angle;
        break;
    default:
        if (kind == kRadius) {
            a = Ang(defPoint1, defPoint2);
            if (a > kPi / 2.0 && a < kPi)
                a += kPi;
            else if (a >= kPi && a <= 3.0 * kPi / 2.0)
                a -= kPi;
        } else if (kind == kRotated) {
            a = angle - kPi / 2.0;
        } else {
            a = Ang(defPoint1, defPoint2);
        }
    }
    return NormalizeAngle(a);
}

double ISDimensionGeom::ExtLineAngle(int end) const {
    double a = 0.0;
    switch (orientation & 0x33) {
    case 1:
        a = kPi / 2.0;
        break;
    case 2:
        a = kPi;
        break;
    case 16: {
        const double m = Measurement();
        const double c = Ang(centre, defPoint1);
        if (m <= kPi / 2.0)
            a = c + m / 2.0;
        else
            a = end == 1 ? c : Ang(centre, defPoint2);
        break;
    }
    case 32:
        a = angle + kPi / 2.0;
        break;
    default:
        if (kind == kRadius)
            a = Ang(defPoint1, defPoint2);
        else if (kind == kRotated)
            a = angle;
        else
            a = Ang(defPoint1, defPoint2) + kPi / 2.0;
    }
    return NormalizeAngle(a);
}

// Distance from the centre of the ends of an arc-length dimension line.
double ISDimensionGeom::DistanceForArcEnd() const {
    if (angle < kPi) return centre.DistanceTo(defPoint1) + lineDistance;
    return defPoint1.DistanceTo(defPoint2) / 2.0;
}

ISPoint ISDimensionGeom::DimLineEnd(int end) const {
    const ISPoint& p1 = defPoint1;
    const ISPoint& p2 = defPoint2;
    const double d = lineDistance;
    const double a = ExtLineAngle(end);
    if (end == 1) {
        if (kind == kRadius) return p1;
        if (IsArcLength() && a != Ang(centre, p1)) {
            const double m = Measurement();
            return Polar(centre, DistanceForArcEnd(), (m - angle) / 2.0 + Ang(centre, p1));
        }
        return Polar(p1, d, a);
    }
    switch (orientation & 0x13) {
    case 1:
        return ISPoint{p2.x, p1.y + d};
    case 2:
        return ISPoint{p1.x - d, p2.y};
    case 16:
        if (a != Ang(centre, p2)) {
            const double m = Measurement();
            return Polar(centre, DistanceForArcEnd(), Ang(centre, p2) - (m - angle) / 2.0);
        }
        return Polar(p2, d, a);
    default:
        break;
    }
    if (kind == kRadius) return p2;
    if (kind == kRotated) {
        const double m = Measurement();
        const ISPoint f = Polar(p1, m, angle - kPi / 2.0);
        const double fp2 = f.DistanceTo(p2);
        const double h = SideOfLine(p2, p1, f, 1e-8) == 0 ? d + fp2 : d - fp2;
        return Polar(p2, h, angle);
    }
    return Polar(p2, d, ExtLineAngle(2));
}

ISPoint ISDimensionGeom::ExtLineEnd(int end) const {
    const ISPoint& p1 = defPoint1;
    const ISPoint& p2 = defPoint2;
    const double d = lineDistance;
    const double s = d > 0.0 ? d + 1.5 : d - 1.5;
    if (end == 1) {
        const double a = ExtLineAngle(1);
        if (IsArcLength() && a != Ang(centre, p1)) {
            const ISPoint e = DimLineEnd(1);
            return Polar(p1, p1.DistanceTo(e) + 1.5, Ang(p1, e));
        }
        return Polar(p1, s, a);
    }
    if (IsRunning()) {
        const ISPoint q = Polar(p1, d, ExtLineAngle(2));
        const bool horizontal = (orientation & 0x13) == 1;
        if (std::fabs(d) < 1e-5) {
            double k = d > 0.0 ? 1.5 : -1.5;
            if (horizontal) {
                if (p1.y >= p2.y) k = -k;
                return ISPoint{p2.x, p1.y + k};
            }
            if (!(p2.x >= p1.x)) k = -k;
            return ISPoint{q.x + k, p2.y};
        }
        // 1.5 beyond the dimension line, on the side away from P2.
        if (horizontal) return ISPoint{p2.x, q.y + (p2.y < q.y ? 1.5 : -1.5)};
        return ISPoint{q.x + (p2.x < q.x ? 1.5 : -1.5), p2.y};
    }
    if (kind == kRotated) {
        const double m = Measurement();
        const ISPoint f = Polar(p1, m, angle - kPi / 2.0);
        const double fp2 = f.DistanceTo(p2);
        const double h = SideOfLine(p2, p1, f, 1e-8) == 0 ? d + fp2 : d - fp2;
        return Polar(p2, d > 0.0 ? h + 1.5 : h - 1.5, angle);
    }
    const double a = ExtLineAngle(2);
    if (IsArcLength() && a != Ang(centre, p2)) {
        const ISPoint e = DimLineEnd(2);
        return Polar(p2, p2.DistanceTo(e) + 1.5, Ang(p2, e));
    }
    return Polar(p2, s, a);
}

double ISDimensionGeom::TextWidth() const {
    std::wstring text;
    if ((textFlags & 0x0F) != 0) text.push_back(L' '); // the prefix symbol takes one column
    text += valueText;
    if ((textFlags & 0x80) != 0) text += UnitSuffix(unitFactor);
    text += suffixText;
    double width = Width(Columns(text), textHeight, charSpacing);
    if (!upperTol.empty() || !lowerTol.empty()) {
        const std::wstring& longer = upperTol.size() >= lowerTol.size() ? upperTol : lowerTol;
        width += Width(Columns(longer), textHeight * 2.0 / 3.0, charSpacing * 2.0 / 3.0);
    }
    return width;
}

std::wstring ISDimensionGeom::BuildText() {
    switch (textFlags & 0x0F) {
    case 1:
        symbol = '}';
        break;
    case 2:
        symbol = 'M';
        break;
    case 4:
        symbol = '{';
        break;
    case 8:
        symbol = 'R';
        break;
    default:
        symbol = 0;
    }
    std::wstring text;
    if (symbol != 0) text.push_back(static_cast<wchar_t>(symbol));
    text += valueText;
    text += UnitSuffix(unitFactor);
    text += suffixText;
    return text;
}

ISPoint ISDimensionGeom::RefPoint() const {
    const double m = Measurement();
    const double d = lineDistance;
    if (kind == kAngular) return Polar(centre, d, m * textRatio + Ang(centre, defPoint1));
    if (kind == kRadius) return Polar(defPoint1, m * textRatio, Ang(defPoint1, defPoint2));
    if (IsArcLength()) {
        const double t = NormalizeAngleOnce(Ang(centre, defPoint1) + angle * textRatio);
        const double l = centre.DistanceTo(defPoint1);
        if (m > kPi / 2.0) return Polar(centre, l + d, t);
        if (angle < kPi) return Polar(centre, l + d, t + (m - angle) / 2.0);
        return Polar(centre, defPoint1.DistanceTo(defPoint2) / 2.0, t + (m - angle) / 2.0);
    }
    return Polar(DimLineEnd(1), m * textRatio, DimLineAngle(1));
}

ISPoint ISDimensionGeom::ArcTextPoint() const {
    const double t = NormalizeAngleOnce(Measurement() * textRatio + FirstLegAngle());
    return Polar(centre, lineDistance, t);
}

ISPoint ISDimensionGeom::TextPoint() const {
    const double m = Measurement();
    const double d = lineDistance;
    const double b = textGap - textHeight;
    if (kind == kAngular || kind == kSingleArrowAngle) {
        const double t = NormalizeAngleOnce(m * textRatio + FirstLegAngle());
        const double r = kind == kSingleArrowAngle ? d - 1.5 : d;
        return (t >= 0.0 && t < kPi) ? Polar(centre, r + b, t) : Polar(centre, r - b, t);
    }
    if (kind == kRadius) {
        const double a = Ang(defPoint1, defPoint2);
        const ISPoint p = Polar(defPoint1, m * textRatio, a);
        const double shift = (a > kPi / 2.0 && a <= 3.0 * kPi / 2.0) ? -b : b;
        return Polar(p, shift, a + kPi / 2.0);
    }
    if (IsArcLength()) {
        double t = angle * textRatio + Ang(centre, defPoint1);
        const double l = centre.DistanceTo(defPoint1);
        double distance = 0.0;
        if (m > kPi / 2.0) {
            t = NormalizeAngleOnce(t);
            distance = t > kPi ? l + d - b : l + d + b;
        } else {
            t = NormalizeAngleOnce(t + (m - angle) / 2.0);
            if (angle >= kPi)
                distance = defPoint1.DistanceTo(defPoint2) / 2.0;
            else
                distance = t > kPi ? l + d - b : l + d + b;
        }
        return Polar(centre, distance, t);
    }
    if (IsRunning()) {
        const bool bit3 = (layoutFlags & 0x08) != 0;
        const bool bit4 = (layoutFlags & 0x10) != 0;
        const ISPoint e = ExtLineEnd(bit3 != bit4 ? 1 : 2);
        if ((orientation & 0x01) != 0)
            return ISPoint{e.x + std::tan(angle + kPi / 2.0) * textGap, e.y - textGap};
        return ISPoint{e.x + textGap, e.y + std::tan(angle) * textGap};
    }
    return Polar(Polar(defPoint1, b + d, ExtLineAngle(1)), m * textRatio, DimLineAngle(1));
}

double ISDimensionGeom::ArrowLength() const {
    const int family = arrowCode & 0x0C;
    if (family != 0 && family != 12) return 0.0;
    const ArrowShape shape = ArrowRow(arrowCode);
    return std::cos(shape.halfAngle) * shape.length;
}

void ISDimensionGeom::SwapEnds() {
    const bool bit3 = (layoutFlags & 0x08) != 0;
    const bool bit4 = (layoutFlags & 0x10) != 0;
    if (bit3 == bit4) return;
    layoutFlags &= static_cast<std::uint8_t>(~(0x08 | 0x10 | 0x40 | 0x80));
    if (extFlags != 0) {
        extFlags |= 0x01;
        extFlags &= static_cast<std::uint8_t>(~0x02);
    }
    const double oldDx = defPoint2.x - defPoint1.x;
    std::swap(defPoint1, defPoint2);
    std::swap(refElem1, refElem2);
    std::swap(refId1, refId2);
    std::swap(refInfo1, refInfo2);
    if ((orientation & 0x13) == 1)
        lineDistance += defPoint2.y - defPoint1.y;
    else
        lineDistance += oldDx;
}

// ---------------------------------------------------------------- evaluation

void ISDimensionGeom::AddArrow(Evaluation& ev, const ISPoint& at, double direction, bool dotFamily) const {
    if ((textRatio < 0.0 || textRatio > 1.0) && kind != kHalf && !IsRunning()) direction += kPi;
    const int family = dotFamily ? 8 : (arrowCode & 0x0C);
    const int form = arrowCode & 0x03;
    if (family == 0 || family == 12) {
        const ArrowShape shape = ArrowRow(arrowCode);
        const double h = shape.halfAngle;
        double e = shape.length;
        ISPoint apex = at;
        const int triangles = form == 2 ? 3 : (form == 3 ? 0 : 1);
        for (int i = 0; i < triangles; ++i) {
            const ISPoint p = Polar(apex, e, direction + h);
            const ISPoint q = Polar(apex, e, direction - h);
            if (form == 0) {
                ev.Line(apex, p);
                ev.Line(apex, q);
            } else {
                ev.Line(apex, p);
                ev.Line(q, p);
                ev.Line(q, apex);
            }
            apex = Polar(apex, 0.125 / std::sin(h), direction);
            e -= 0.4 * shape.length;
        }
    } else if (family == 4) {
        if (form != 3)
            ev.Line(Polar(at, 2.25, direction - kPi / 2.0 - 0.78), Polar(at, 2.25, direction + 0.78));
    } else {
        auto ring = [&](double radius) {
            for (int i = 0; i < 12; ++i)
                ev.Line(Polar(at, radius, i * kPi / 6.0), Polar(at, radius, (i + 1) * kPi / 6.0));
        };
        if (form == 2) {
            ring(0.5625);
            ring(0.3375);
        } else if (form != 3) {
            ring(0.9375);
        }
    }
}

void ISDimensionGeom::AddExtensionLine(Evaluation& ev, int end, double gap) const {
    const ISPoint& p1 = defPoint1;
    const ISPoint& p2 = defPoint2;
    const double d = lineDistance;
    double s = d > 0.0 ? 1.5 : -1.5;
    if (IsRunning()) s = d > 0.0 ? 2.0 * gap + 1.5 : -1.5 - 2.0 * gap;
    const bool offset = (extFlags & 0x10) != 0;
    const bool gapAtObject = (extFlags & 0x20) != 0;

    if (end == 1) {
        const double a = ExtLineAngle(1);
        ISPoint start = p1;
        const ISPoint stop = IsRunning() ? Polar(p1, s + d, a) : ExtLineEnd(1);
        if (offset && extOffset < std::fabs(d)) {
            if (gapAtObject)
                start = Polar(start, extOffset, d <= 0.0 ? a + kPi : a);
            else
                start = Polar(start, d > 0.0 ? d - extOffset : d + extOffset, a);
        }
        ev.Line(start, stop);
        return;
    }

    const double a2 = ExtLineAngle(2);
    ISPoint e;
    ISPoint correction;
    if (IsRunning()) {
        e = ExtLineEnd(2);
    } else if ((orientation & 0x13) == 1 || (orientation & 0x13) == 2) {
        const bool horizontal = (orientation & 0x13) == 1;
        const ISPoint q = Polar(p1, d, a2);
        if (std::fabs(d) < 1e-5) {
            if (horizontal) {
                e = ISPoint{p2.x, p1.y};
                correction = ISPoint{0.0, p1.y < p2.y ? s : -s};
            } else {
                e = ISPoint{p1.x, p2.y};
                correction = ISPoint{p2.x >= p1.x ? s : -s, 0.0};
            }
        } else if (horizontal) {
            e = ISPoint{p2.x, q.y};
            correction = ISPoint{0.0, (p2.y < q.y ? 1.0 : -1.0) * std::fabs(s)};
        } else {
            e = ISPoint{q.x, p2.y};
            correction = ISPoint{(p2.x < q.x ? 1.0 : -1.0) * std::fabs(s), 0.0};
        }
    } else {
        e = DimLineEnd(2);
        correction = Polar(ISPoint{}, s, a2);
    }
    ISPoint start = p2;
    const double length = p2.DistanceTo(e);
    if (offset && length > extOffset) {
        const double direction = std::fabs(Ang(p2, e) - a2) < 1e-5 ? a2 : a2 + kPi;
        start = Polar(start, gapAtObject ? extOffset : length - extOffset, direction);
    }
    ev.Line(start, ISPoint{e.x + correction.x, e.y + correction.y});
}

void ISDimensionGeom::AddStraightDimLine(Evaluation& ev, double x) const {
    const double dl = DimLineAngle(1);
    if (kind == kRadius) {
        const double a = Ang(defPoint1, defPoint2);
        ev.Line(defPoint2, Polar(RefPoint(), textRatio > 1.0 ? x : -x, a));
        return;
    }
    if ((extFlags & 0x01) == 0) AddExtensionLine(ev, 1, (layoutFlags & 0x0D) == 0x04 ? 0.0 : x);
    if ((layoutFlags & 0x05) != 0x05) {
        const ISPoint e1 = DimLineEnd(1);
        const ISPoint e2 = DimLineEnd(2);
        if ((layoutFlags & 0x02) != 0) {
            ev.Line(e1, e2);
            const double m = Measurement();
            if (2.0 * x > m || 2.0 * ArrowLength() >= m) {
                const bool bit4 = (layoutFlags & 0x10) != 0;
                if ((layoutFlags & 0x20) != 0) {
                    if (bit4)
                        ev.Line(e1, Polar(e1, -10.0, dl));
                    else
                        ev.Line(e2, Polar(e2, 10.0, dl));
                }
                if ((layoutFlags & 0x01) == 0) {
                    if (bit4)
                        ev.Line(e2, Polar(e2, 10.0, dl));
                    else
                        ev.Line(e1, Polar(e1, -10.0, dl));
                }
            }
        } else if (IsRunning()) {
            ISPoint a = e1;
            ISPoint b = e2;
            if ((layoutFlags & 0x20) != 0) {
                ISLineGeom carrier(e1, e2);
                const ISPoint foot = carrier.ClosestCarrierPoint(centre);
                if (foot.DistanceTo(e1) <= foot.DistanceTo(e2))
                    a = foot;
                else
                    b = foot;
            }
            ev.Line(a, b);
        } else if (textRatio < 0.0) {
            ev.Line(Polar(RefPoint(), -x, dl), Polar(e2, 10.0, dl));
        } else if (textRatio > 1.0) {
            ev.Line(Polar(e1, -10.0, dl), Polar(RefPoint(), x, dl));
        } else {
            ev.Line(e1, e2);
        }
    }
    if ((extFlags & 0x02) == 0) AddExtensionLine(ev, 2, (layoutFlags & 0x0D) == 0x0C ? 0.0 : x);
}

std::unique_ptr<ISTextGeom> ISDimensionGeom::MakeText() {
    auto text = std::make_unique<ISTextGeom>();
    text->height = textHeight;
    text->charSpacing = charSpacing;
    if (!fontName.empty()) text->SetFont(fontName.c_str());
    const std::wstring built = BuildText();
    text->SetText(built.c_str());
    text->pen = 2;
    return text;
}

void ISDimensionGeom::AddTextDecoration(Evaluation& ev, const ISTextGeom& text, double l) const {
    const double t = text.angle;
    if ((textFlags & 0x10) != 0 && l > 0.0 && kind != kHalf) {
        const ISPoint from = Polar(text.position, textHeight - 1.0, t + kPi / 2.0);
        ev.Line(from, Polar(from, l, t), 2);
        return;
    }
    if (IsArcLength() && (textFlags & 0x40) == 0) {
        // The arc-length symbol above the value.
        const ISPoint ref = RefPoint();
        const double v = Ang(centre, ref);
        const double q = 0.866 * l - textGap - textHeight - 1.5;
        const double side = 0.35 * textHeight * charSpacing;
        ISPoint c;
        double start = 0.0;
        if (v > kPi) {
            c = Polar(Polar(ref, q, v), side, v - kPi / 2.0);
            start = v - kPi;
        } else {
            c = Polar(Polar(ref, q, v + kPi), side, v + kPi / 2.0);
            start = v;
        }
        ev.Arc(c, l - 0.7 * textHeight * charSpacing, start - 0.5236, 1.0472, 2);
    }
}

void ISDimensionGeom::AddToleranceTexts(Evaluation& ev, const ISTextGeom& text) const {
    if ((tolMode & 0x07) == 0) return;
    const double t = text.angle;
    const double width = Width(text.maxLineLength, text.height, text.charSpacing);
    auto copyWith = [&](const std::wstring& value, const ISPoint& at) {
        std::unique_ptr<ISGeom> clone = text.Clone();
        auto* tol = static_cast<ISTextGeom*>(clone.get());
        tol->pen = 1;
        tol->height = static_cast<float>(text.height * 2.0 / 3.0);
        tol->charSpacing = static_cast<float>(text.charSpacing * 2.0 / 3.0);
        tol->SetText(value.c_str());
        tol->position = at;
        tol->ComputeExtents();
        ev.group.AddMember(std::move(clone));
    };
    if (!upperTol.empty()) {
        const double rise = (tolMode & 0x01) != 0 ? textHeight / 2.0 : textHeight;
        copyWith(upperTol, Polar(Polar(text.position, width, t), rise, t + kPi / 2.0));
    }
    if (!lowerTol.empty()) copyWith(lowerTol, Polar(text.position, width, t));
}

ISTextGeom* ISDimensionGeom::AddText(Evaluation& ev, double w, double x) {
    const double d = lineDistance;
    const double m = Measurement();
    const bool vertical = (orientation & 0x01) != 0;
    double t = 0.0;
    if (IsRunning()) {
        t = vertical ? kPi / 2.0 : 0.0;
    } else if (IsArcLength()) {
        const double v = Ang(centre, RefPoint());
        t = v > kPi ? v + kPi / 2.0 : v - kPi / 2.0;
    } else {
        t = DimLineAngle(1);
    }

    std::unique_ptr<ISTextGeom> text = MakeText();
    ISPoint point = TextPoint();
    const double zeroWidth = Width(1, textHeight, charSpacing);
    // Along the text direction, then across by 1.4 heights.
    auto runningShift = [&](ISPoint p, double width) {
        if ((vertical && d > 0.0) || (!vertical && d <= 0.0))
            p = Polar(p, 1.5, t);
        else
            p = Polar(p, 1.0 - width + charSpacing - 1.5, t);
        if (vertical)
            p.x += 1.4 * textHeight;
        else
            p.y -= 1.4 * textHeight;
        return p;
    };

    if (IsRunning()) {
        const bool bit3 = (layoutFlags & 0x08) != 0;
        const bool bit4 = (layoutFlags & 0x10) != 0;
        const ISPoint e = ExtLineEnd(bit3 != bit4 ? 1 : 2);
        if (!Coincide(e, point, 1e-5)) ev.Line(e, point);
        point = runningShift(point, w);
    } else if ((layoutFlags & 0x02) != 0 && textRatio != 0.5) {
        point = Polar(point, -x, t);
        const ISPoint b = Polar(point, textGap, t + kPi / 2.0);
        ISPoint leader = point;
        if (SideOfLine(b, DimLineEnd(1), DimLineEnd(2), 1e-8) == 1)
            leader = Polar(leader, 2.0 * textHeight + textGap, t + kPi / 2.0);
        leader = Polar(leader, x, t);
        const double valueWidth = Width(Columns(valueText), textHeight, charSpacing);
        if (!(textRatio >= 0.0 && textRatio <= 1.0 && valueWidth <= m))
            ev.Line(leader, Polar(DimLineEnd(1), m / 2.0, t));
    } else {
        point = Polar(point, -x, t);
    }

    text->position = point;
    text->angle = t;
    text->ComputeExtents();
    ISTextGeom* added = text.get();
    std::unique_ptr<ISGeom> zero;
    if (IsRunning() && (layoutFlags & 0x01) == 0) {
        zero = text->Clone();
        auto* z = static_cast<ISTextGeom*>(zero.get());
        z->SetText(L"0");
        const ISPoint at = ExtLineEnd((layoutFlags & 0x08) != 0 ? 2 : 1);
        z->position = runningShift(at, zeroWidth);
        z->ComputeExtents();
    }
    ev.group.AddMember(std::move(text));
    if (zero) ev.group.AddMember(std::move(zero));

    AddTextDecoration(ev, *added, Width(added->maxLineLength, added->height, added->charSpacing));
    AddToleranceTexts(ev, *added);
    return added;
}

void ISDimensionGeom::AddAngularLeg(Evaluation& ev, int leg, double d, double direction) const {
    const ISPoint& p = leg == 1 ? defPoint1 : defPoint2;
    const ISGeom* ref = leg == 1 ? refElem1 : refElem2;
    const bool reversed = (orientation & (leg == 1 ? 0x04 : 0x08)) != 0;
    const double pc = p.DistanceTo(centre);
    if (ref == nullptr) {
        ev.Line(p, Polar(p, d - pc + 1.5, direction));
        return;
    }
    ISPoint mPoint = p;
    if (ref->TypeCode() == 11) {
        const auto* line = static_cast<const ISLineGeom*>(ref);
        mPoint = Coincide(line->start, p, 1e-5) ? line->end : line->start;
    }
    const double mc = mPoint.DistanceTo(centre);
    if (reversed) {
        const double r = Ang(p, centre);
        if (std::fabs(Ang(mPoint, centre) - r) < 1e-10)
            ev.Line(mPoint, Polar(mPoint, mc + d + 1.5, r));
        else if (d * d > mc * mc)
            ev.Line(mPoint, Polar(mPoint, d - mc + 1.5, r));
        return;
    }
    if (d * d > SquaredDistance(p, centre)) {
        ev.Line(p, Polar(p, d - pc + 1.5, direction));
    } else if (!Coincide(mPoint, centre, 1e-5) && std::fabs(Ang(centre, mPoint) - Ang(centre, p)) < 1e-10 &&
               mc * mc > d * d) {
        ev.Line(mPoint, Polar(mPoint, d - mc - 1.5, direction));
    }
}

void ISDimensionGeom::AddChainArrows(Evaluation& ev) const {
    const double dl = DimLineAngle(1);
    const bool inside = textRatio >= 0.0 && textRatio <= 1.0;
    const bool bit4 = (layoutFlags & 0x10) != 0;
    if ((layoutFlags & 0x01) == 0) {
        g_chainCounter = 0;
        if (!bit4)
            AddArrow(ev, DimLineEnd(1), inside ? dl + kPi : dl);
        else
            AddArrow(ev, DimLineEnd(2), inside ? dl : dl + kPi);
    }
    if ((layoutFlags & 0x20) != 0) {
        if (!bit4)
            AddArrow(ev, DimLineEnd(2), inside ? dl : dl + kPi);
        else
            AddArrow(ev, DimLineEnd(1), inside ? dl + kPi : dl);
    }
    if (g_chainCounter == 0) {
        g_chainCounter = 1;
        return;
    }
    if (!bit4)
        AddArrow(ev, DimLineEnd(1), dl, true);
    else
        AddArrow(ev, DimLineEnd(2), DimLineAngle(2), true);
    ++g_chainCounter;
}

void ISDimensionGeom::Evaluate(ISGroupGeom& group) {
    Evaluation ev{group};
    const double w = TextWidth();
    const double x = w / 2.0;
    const double m = Measurement();
    const double d = lineDistance;

    if (kind == kAngular) {
        const double a1 = FirstLegAngle();
        const double t = NormalizeAngleOnce(m * textRatio + a1);
        const double k = (t >= 0.0 && t < kPi) ? textGap + d - textHeight : d - textGap + textHeight;
        const double direction = ReadableDirection(t);
        const ISPoint point = Polar(Polar(centre, k, t), -x, direction);

        // A dimension arc of radius 0 has no extent: it is left out.
        if (d != 0.0) {
            if (textRatio < 0.0)
                ev.Arc(centre, d, m * textRatio + a1 - x / d, m - m * textRatio + (x + 10.0) / d);
            else if (textRatio > 1.0)
                ev.Arc(centre, d, a1 - 10.0 / d, (x + 10.0) / d + m * textRatio);
            else
                ev.Arc(centre, d, a1, m);
        }
        AddAngularLeg(ev, 1, d, a1);
        AddAngularLeg(ev, 2, d, a1 + m);

        std::unique_ptr<ISTextGeom> text = MakeText();
        text->position = point;
        text->angle = direction;
        text->ComputeExtents();
        ISTextGeom* added = text.get();
        group.AddMember(std::move(text));
        AddArrow(ev, Polar(centre, d, a1), a1 + kPi / 2.0);
        AddArrow(ev, Polar(centre, d, a1 + m), a1 + m - kPi / 2.0);
        AddTextDecoration(ev, *added, w);
        AddToleranceTexts(ev, *added);
        return;
    }

    if (kind == kHalf) {
        const double dl = DimLineAngle(1);
        if ((extFlags & 0x01) == 0) AddArrow(ev, DimLineEnd(1), dl);
        if ((extFlags & 0x02) == 0) AddArrow(ev, DimLineEnd(2), dl + kPi);
        orientation &= static_cast<std::uint8_t>(~0x10);
        const bool first = (extFlags & 0x01) == 0;
        const bool both = (extFlags & 0x03) == 0x03;
        if (first || both) AddExtensionLine(ev, 1, 0.0);
        if (!first) AddExtensionLine(ev, 2, 0.0);
        const double dl1 = DimLineAngle(1);
        const ISPoint from = textRatio < 0.0 ? Polar(RefPoint(), -x, dl1) : DimLineEnd(1);
        const ISPoint to = textRatio > 1.0 ? Polar(RefPoint(), x, dl1) : DimLineEnd(2);
        ev.Line(from, to);
        AddText(ev, w, x);
        return;
    }

    if (kind == kSingleArrowAngle) {
        const double r = d - 1.5;
        const double c = Ang(centre, defPoint1);
        const double t = NormalizeAngleOnce(m * textRatio + c);
        const double k = (t >= 0.0 && t < kPi) ? r + textGap - textHeight : r - textGap + textHeight;
        const double direction = ReadableDirection(t);
        const ISPoint point = Polar(Polar(centre, k, t), -x, direction);
        orientation &= static_cast<std::uint8_t>(~0x10);
        const bool bit0 = (extFlags & 0x01) != 0;
        ev.Line(centre, bit0 ? defPoint2 : defPoint1);
        if (r != 0.0) {
            if (textRatio < 0.0)
                ev.Arc(centre, r, m * textRatio + c - w / r, m - m * textRatio + w / r);
            else if (textRatio > 1.0)
                ev.Arc(centre, r, c, w / r + m * textRatio);
            else
                ev.Arc(centre, r, c, m);
        }
        std::unique_ptr<ISTextGeom> text = MakeText();
        text->position = point;
        text->angle = direction;
        text->ComputeExtents();
        ISTextGeom* added = text.get();
        group.AddMember(std::move(text));
        AddToleranceTexts(ev, *added);
        const double theta = bit0 ? c + m : c;
        const bool plus = (bit0 && textRatio < 0.0) || (!bit0 && textRatio <= 1.0);
        AddArrow(ev, Polar(centre, r, theta), plus ? theta + kPi / 2.0 : theta - kPi / 2.0);
        return;
    }

    // Linear, radius, aligned, rotated and every other kind.
    if (kind == kRadius) {
        const double a = Ang(defPoint1, defPoint2);
        AddArrow(ev, defPoint2, textRatio < 0.0 ? a : Ang(defPoint2, defPoint1));
    } else if (IsRunning()) {
        const double dl = DimLineAngle(1);
        if ((layoutFlags & 0x01) != 0) {
            if ((extFlags & 0x02) != 0)
                AddArrow(ev, DimLineEnd(1), dl);
            else
                AddArrow(ev, DimLineEnd(2), dl + kPi);
        } else if ((layoutFlags & 0x08) != 0) {
            AddArrow(ev, DimLineEnd(1), dl);
            AddArrow(ev, DimLineEnd(2), DimLineAngle(2), true);
        } else {
            AddArrow(ev, DimLineEnd(2), dl + kPi);
            AddArrow(ev, DimLineEnd(1), DimLineAngle(1), true);
        }
    } else if ((layoutFlags & 0x02) == 0 || (w <= m && m > 2.0 * ArrowLength())) {
        AddArrow(ev, DimLineEnd(1), DimLineAngle(1));
        AddArrow(ev, DimLineEnd(2), DimLineAngle(2) + kPi);
        g_chainCounter = 0;
    } else {
        AddChainArrows(ev);
    }

    const bool arcRef = refElem1 != nullptr && refElem2 != nullptr && IsArcLength() &&
                        (refElem1->TypeCode() == 12 || refElem1->TypeCode() == 26);
    if (arcRef) {
        const double radius = (m > kPi / 2.0 || angle < kPi) ? centre.DistanceTo(defPoint1) + d
                                                             : defPoint1.DistanceTo(defPoint2) / 2.0;
        // An arc of radius 0 has no extent: it is left out.
        if (radius != 0.0) {
            const double b1 = Ang(centre, DimLineEnd(1));
            const double b2 = Ang(centre, DimLineEnd(2));
            const double u = 2.0 * x / radius;
            if (textRatio < 0.0)
                ev.Arc(centre, radius, b2 + 10.0 / radius, (textRatio - 1.0) * angle - u);
            else if (textRatio > 1.0)
                ev.Arc(centre, radius, b1 - 10.0 / radius, u + textRatio * angle);
            else
                ev.Arc(centre, radius, b1, angle);
        }
        if ((extFlags & 0x01) == 0) AddExtensionLine(ev, 1, x);
        if ((extFlags & 0x02) == 0) AddExtensionLine(ev, 2, x);
    } else {
        AddStraightDimLine(ev, IsRunning() ? 0.0 : x);
    }
    AddText(ev, w, x);
}
