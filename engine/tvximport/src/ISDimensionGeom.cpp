/*
 * Reads a dimension record and computes measure, angles, line ends and text place from two
 * definition points, a centre and a signed line distance. Nothing derived is cached, so each call
 * follows the current fields. Measurement and the angle of the extension lines are the base; the
 * ends of the dimension line build on them, and reference and text points build on those. The low
 * bits of orientation choose the case, often ahead of kind. ReadRecord must come first, then
 * ResolveReferences once the hash knows the elements.
 */
#include "tvx/ISDimensionGeom.h"

#include "ISDimensionParts.h"
#include "tvx/ISGeomIdHash.h"
#include "tvx/ISGeomStream.h"
#include "tvx/ISLineGeom.h"

#include <algorithm>
#include <cmath>

using AcGe::kPi;
using AcGe::kTwoPi;
using tvxdim::Ang;
using tvxdim::ArrowRow;
using tvxdim::ArrowShape;
using tvxdim::Columns;
using tvxdim::Polar;
using tvxdim::Width;

namespace {

const wchar_t* UnitSuffix(double unitFactor) {
    // The comparisons are exact, so only a factor with the same double value gets a suffix; 25.4
    // itself gets none.
    if (unitFactor == 0.001) return L"m";
    if (unitFactor == 0.000001) return L"km";
    if (unitFactor == 1.0 / 25.4) return L"\"";
    return L"";
}

} // namespace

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
    // The later versions add blocks between the flags and the strings, and the tests are
    // cumulative. From version 700 on, 20, 17 and 16 bytes are passed here; a wrong count would
    // shift every string that follows.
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
    // Normalize works on the value text, the flags and the unit factor, so it has to wait until
    // all of them are read.
    Normalize(version);
}

void ISDimensionGeom::Normalize(int version) {
    const std::size_t dot = valueText.rfind(L'.');
    // Trimming is only done when there is a decimal point, so "100" keeps its zeros. "12.500"
    // becomes "12.5" and "12.00" becomes "12", while decimals still records the 3 or 2 places that
    // were read. Bit 0x80 of decimals keeps the zeros, but a point left at the very end goes in
    // any case.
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

    // Older records lack the flag for the unit suffix, so it is derived from the factor; TextWidth
    // counts the suffix only when this flag is set. The angle and the sign of the gap are likewise
    // derived for layouts with bit 0x04.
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
    // An id of 0 means that the dimension refers to no element. The pointers are only borrowed.
    refElem1 = refId1 != 0 ? hash.Find(refId1) : nullptr;
    refElem2 = refId2 != 0 ? hash.Find(refId2) : nullptr;
}

// ---------------------------------------------------------------- geometry

double ISDimensionGeom::FirstLegAngle() const {
    // Bits 0x04 and 0x08 mark legs measured on the far side of the centre. If both are set, the
    // legs also change places: P1 at 30 degrees and P2 at 0 give legs at 180 and 210, a measure of
    // 30 degrees and not 330.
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

// Returns a length, or an angle in radians for angular and arc cases. Callers multiply it by
// textRatio, so it must match the path along which the text moves.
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
            // The angle is counted anticlockwise from P1, across zero if need be: from 350 to 10
            // degrees the difference is -340, which becomes 20.
            return m < 0.0 ? m + kTwoPi : m;
        }
        case 32:
            // Only the part along the dimension direction counts: a distance of 10 at an angle of
            // pi/3 measures 5.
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

// Only the arc case depends on the end, because the tangent differs there. That case calls
// DimLineEnd, so DimLineEnd must never call back here for an arc.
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
            // Angles pointing to the left are turned by pi so that text along the radius stays
            // upright: 3*pi/4 becomes 7*pi/4, and 5*pi/4 becomes pi/4.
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

// This is the direction in which a positive line distance is laid off: upwards for horizontal
// dimensions and to the left for vertical ones. DimLineEnd relies on both when it projects the
// second end.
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
        // Up to a right angle both extension lines run parallel to the bisector; above it each one
        // is radial. From 0 to 60 degrees both stand at 30, from 0 to 120 they stand at 0 and 120.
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
    // From pi upwards half the distance between the points serves as radius, and lineDistance has
    // no effect.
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
        // If the extension line is not radial, the ends are set symmetrically so that they enclose
        // exactly the stored angle. For a measure of 60 degrees and an angle of 40, they lie 10
        // and 50 degrees past the direction of P1.
        if (IsArcLength() && a != Ang(centre, p1)) {
            const double m = Measurement();
            return Polar(centre, DistanceForArcEnd(), (m - angle) / 2.0 + Ang(centre, p1));
        }
        return Polar(p1, d, a);
    }
    switch (orientation & 0x13) {
    case 1:
        // The second end is P2 projected onto the level of the first. P1 (0,0), P2 (30,5) and d =
        // 10 give the ends (0,10) and (30,10).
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
        // P2 usually lies off the base line through P1, so its distance is corrected to bring both
        // ends onto one line. With d = 20 and P2 5 units off, the distance is 25 or 15, depending
        // on the side.
        const double h = SideOfLine(p2, p1, f, 1e-8) == 0 ? d + fp2 : d - fp2;
        return Polar(p2, h, angle);
    }
    return Polar(p2, d, ExtLineAngle(2));
}

ISPoint ISDimensionGeom::ExtLineEnd(int end) const {
    const ISPoint& p1 = defPoint1;
    const ISPoint& p2 = defPoint2;
    const double d = lineDistance;
    // The 1.5 units go beyond the dimension line as seen from the point; a distance of 0 counts as
    // negative.
    const double s = d > 0.0 ? d + 1.5 : d - 1.5;
    if (end == 1) {
        const double a = ExtLineAngle(1);
        if (IsArcLength() && a != Ang(centre, p1)) {
            const ISPoint e = DimLineEnd(1);
            // Here the extension line runs straight from the point to the end of the dimension
            // line, so direction and length come from that end.
            return Polar(p1, p1.DistanceTo(e) + 1.5, Ang(p1, e));
        }
        return Polar(p1, s, a);
    }
    if (IsRunning()) {
        const ISPoint q = Polar(p1, d, ExtLineAngle(2));
        const bool horizontal = (orientation & 0x13) == 1;
        // Near zero the side is decided by P1 and P2, as in AddExtensionLine: for d = 0, P1 (0,0)
        // and P2 (10,5), the end is at y = -1.5.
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
        // The tolerances stand one above the other, so only the one with more characters adds to
        // the width, at two thirds of the size.
        const std::wstring& longer = upperTol.size() >= lowerTol.size() ? upperTol : lowerTol;
        width += Width(Columns(longer), textHeight * 2.0 / 3.0, charSpacing * 2.0 / 3.0);
    }
    return width;
}

std::wstring ISDimensionGeom::BuildText() {
    // The symbol is set anew from the flags at each call and replaces the one read from the
    // record. A combination such as 3 gives none. Flag 8, the value "12.5" and a factor of 0.001
    // give "R12.5m" before the suffix text.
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

// Gives the point on the dimension line at textRatio, without the text gap. With a measure of 40,
// ratio 0.5 lies 20 from the first end; ratios below 0 or above 1 lie outside the ends.
ISPoint ISDimensionGeom::RefPoint() const {
    const double m = Measurement();
    const double d = lineDistance;
    if (kind == kAngular) return Polar(centre, d, m * textRatio + Ang(centre, defPoint1));
    if (kind == kRadius) return Polar(defPoint1, m * textRatio, Ang(defPoint1, defPoint2));
    if (IsArcLength()) {
        const double t = NormalizeAngleOnce(Ang(centre, defPoint1) + angle * textRatio);
        const double l = centre.DistanceTo(defPoint1);
        if (m > kPi / 2.0) return Polar(centre, l + d, t);
        // The half difference moves the start to where DimLineEnd puts the first end when the
        // extension lines are parallel.
        if (angle < kPi) return Polar(centre, l + d, t + (m - angle) / 2.0);
        return Polar(centre, defPoint1.DistanceTo(defPoint2) / 2.0, t + (m - angle) / 2.0);
    }
    return Polar(DimLineEnd(1), m * textRatio, DimLineAngle(1));
}

ISPoint ISDimensionGeom::ArcTextPoint() const {
    // Starts from FirstLegAngle, so reversed legs are taken into account; the point lies on the
    // arc itself, without the gap.
    const double t = NormalizeAngleOnce(Measurement() * textRatio + FirstLegAngle());
    return Polar(centre, lineDistance, t);
}

ISPoint ISDimensionGeom::TextPoint() const {
    const double m = Measurement();
    const double d = lineDistance;
    // This is the offset of the text from the dimension line, added in the upper half of a circle
    // and subtracted in the lower half so that the text keeps its place above the line.
    const double b = textGap - textHeight;
    if (kind == kAngular || kind == kSingleArrowAngle) {
        const double t = NormalizeAngleOnce(m * textRatio + FirstLegAngle());
        const double r = kind == kSingleArrowAngle ? d - 1.5 : d;
        return (t >= 0.0 && t < kPi) ? Polar(centre, r + b, t) : Polar(centre, r - b, t);
    }
    if (kind == kRadius) {
        const double a = Ang(defPoint1, defPoint2);
        const ISPoint p = Polar(defPoint1, m * textRatio, a);
        // For directions pointing to the left, a + pi/2 points downwards, so the sign is changed
        // to keep the text above the radius.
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
        // The gap is taken along one axis, and the tangent gives the matching shift on the other:
        // without bit 0x01, a gap of 10 at pi/4 moves the point by (10, 10). The angles set in
        // Normalize give practically no sideways shift.
        if ((orientation & 0x01) != 0)
            return ISPoint{e.x + std::tan(angle + kPi / 2.0) * textGap, e.y - textGap};
        return ISPoint{e.x + textGap, e.y + std::tan(angle) * textGap};
    }
    return Polar(Polar(defPoint1, b + d, ExtLineAngle(1)), m * textRatio, DimLineAngle(1));
}

double ISDimensionGeom::ArrowLength() const {
    const int family = arrowCode & 0x0C;
    // Only triangular arrows take up length along the line; other families return 0, so they never
    // count as too long for a positive measure.
    if (family != 0 && family != 12) return 0.0;
    const ArrowShape shape = ArrowRow(arrowCode);
    return std::cos(shape.halfAngle) * shape.length;
}

void ISDimensionGeom::SwapEnds() {
    const bool bit3 = (layoutFlags & 0x08) != 0;
    const bool bit4 = (layoutFlags & 0x10) != 0;
    // Acts only when exactly one of the two bits is set. Both are cleared below, so a second call
    // changes nothing.
    if (bit3 == bit4) return;
    layoutFlags &= static_cast<std::uint8_t>(~(0x08 | 0x10 | 0x40 | 0x80));
    if (extFlags != 0) {
        extFlags |= 0x01;
        extFlags &= static_cast<std::uint8_t>(~0x02);
    }
    // Taken before the swap, because the distance must be rebased from the old P1 to the new one.
    const double oldDx = defPoint2.x - defPoint1.x;
    std::swap(defPoint1, defPoint2);
    std::swap(refElem1, refElem2);
    std::swap(refId1, refId2);
    std::swap(refInfo1, refInfo2);
    // Keeps the dimension line where it was. For P1 (0,0), P2 (30,5) and d = 10, the horizontal
    // line is at y = 10; after the swap P1 is at y = 5 and d becomes 5.
    if ((orientation & 0x13) == 1)
        lineDistance += defPoint2.y - defPoint1.y;
    else
        lineDistance += oldDx;
}
