// The evaluation of a dimension into plain lines, arcs and texts, for the
// dimensions that no host class fits.
#include "tvx/ISDimensionGeom.h"

#include "ISDimensionParts.h"
#include "tvx/ISArcGeom.h"
#include "tvx/ISGroupGeom.h"
#include "tvx/ISLineGeom.h"
#include "tvx/ISTextGeom.h"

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

// The direction in which a text along a radial direction reads upright.
double ReadableDirection(double t) {
    // The result is t - pi/2 in the upper half of the circle and t + pi/2 in the lower half,
    // brought back by a full turn where needed. Both t = pi/4 and t = 5*pi/4 give 7*pi/4, so texts
    // on opposite sides of a circle read the same way.
    if (t > kPi && t < 3.0 * kPi / 2.0) return t + kPi / 2.0;
    if (t >= 3.0 * kPi / 2.0 && t < kTwoPi) return t - 3.0 * kPi / 2.0;
    if (t >= 0.0 && t <= kPi / 2.0) return t + 3.0 * kPi / 2.0;
    return t - kPi / 2.0;
}

bool Coincide(const ISPoint& a, const ISPoint& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

double SquaredDistance(const ISPoint& a, const ISPoint& b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

} // namespace

// Carries the output group and the chain state by reference through the helpers of one evaluation.
// Both must outlive it.
struct ISDimensionGeom::Evaluation {
    ISGroupGeom& group;
    ISDimensionChain& chain;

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
        // The fields were set directly, so the extents have to be brought up to date before the
        // group takes the arc.
        arc->UpdateExtents();
        group.AddMember(std::move(arc));
    }
};

// The direction runs from the tip into the body of the arrow, so an arrow inside a dimension line
// gets the direction towards the other end. With the text outside the ends, the arrow is turned by
// pi here, and callers that want another result must allow for this half turn. The dot family
// replaces only the family bits; the form still comes from arrowCode.
void ISDimensionGeom::AddArrow(Evaluation& ev, const ISPoint& at, double direction, bool dotFamily) const {
    if ((textRatio < 0.0 || textRatio > 1.0) && kind != kHalf && !IsRunning()) direction += kPi;
    const int family = dotFamily ? 8 : (arrowCode & 0x0C);
    const int form = arrowCode & 0x03;
    if (family == 0 || family == 12) {
        const ArrowShape shape = ArrowRow(arrowCode);
        const double h = shape.halfAngle;
        double e = shape.length;
        ISPoint apex = at;
        // Form 0 is an open arrow of two strokes, form 1 a closed triangle, form 2 three nested
        // triangles, and form 3 draws nothing.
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
            // Moving the tip by 0.125 / sin(h) along the axis shifts each slanted side by 0.125 at
            // right angles. The side lengths of the three triangles are 1, 0.6 and 0.2 times the
            // shape length.
            apex = Polar(apex, 0.125 / std::sin(h), direction);
            e -= 0.4 * shape.length;
        }
    } else if (family == 4) {
        // The two angles differ by pi/2 + 1.56, nearly pi, so this is one almost straight stroke
        // of about 4.5 units through the point.
        if (form != 3)
            ev.Line(Polar(at, 2.25, direction - kPi / 2.0 - 0.78), Polar(at, 2.25, direction + 0.78));
    } else {
        // A ring is drawn as 12 chords of 30 degrees each, not as an arc element.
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

// Draws the extension line at one end, from the definition point to a little beyond the dimension
// line. The overshoot s has the sign of the line distance; gap lengthens it for running dimensions
// only. Flag 0x10 shortens the line at the object side: with 0x20 extOffset is the gap left at the
// definition point, without it the length kept before the dimension line.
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
        // An offset as long as the line distance would leave nothing before the dimension line, so
        // the full line is drawn then. For d = 20 and extOffset = 3 the line starts 3 from the
        // point with 0x20 and 17 from it without, and ends at 21.5.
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
    // ExtLineEnd already includes the overshoot. The other branches set e on the dimension line
    // and keep the overshoot in correction, so that the offset below is measured without it.
    if (IsRunning()) {
        e = ExtLineEnd(2);
    } else if ((orientation & 0x13) == 1 || (orientation & 0x13) == 2) {
        const bool horizontal = (orientation & 0x13) == 1;
        const ISPoint q = Polar(p1, d, a2);
        // With the line practically through P1, the overshoot is directed by comparing P1 and P2.
        // For d = 0, s is -1.5, and a P2 above P1 gives a correction of -1.5 in y, away from P2.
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
        // The end can lie on either side of P2, so the sense is taken from the actual direction
        // and not from the sign of d.
        const double direction = std::fabs(Ang(p2, e) - a2) < 1e-5 ? a2 : a2 + kPi;
        start = Polar(start, gapAtObject ? extOffset : length - extOffset, direction);
    }
    ev.Line(start, ISPoint{e.x + correction.x, e.y + correction.y});
}

// Draws the straight dimension line and its extension lines; x is half the text width, or 0 for a
// running dimension. Where the text stands outside the ends, the line is carried on beneath it.
void ISDimensionGeom::AddStraightDimLine(Evaluation& ev, double x) const {
    const double dl = DimLineAngle(1);
    if (kind == kRadius) {
        const double a = Ang(defPoint1, defPoint2);
        // The line runs from P2 past the reference point by half a text width, so it covers the
        // whole text. With a measure of 20, ratio 0.5 and x = 4 it ends 6 from P1; with ratio 1.5
        // it ends 34 from P1.
        ev.Line(defPoint2, Polar(RefPoint(), textRatio > 1.0 ? x : -x, a));
        return;
    }
    if ((extFlags & 0x01) == 0) AddExtensionLine(ev, 1, (layoutFlags & 0x0D) == 0x04 ? 0.0 : x);
    // With bits 0x01 and 0x04 both set, only the extension lines are drawn.
    if ((layoutFlags & 0x05) != 0x05) {
        const ISPoint e1 = DimLineEnd(1);
        const ISPoint e2 = DimLineEnd(2);
        if ((layoutFlags & 0x02) != 0) {
            ev.Line(e1, e2);
            const double m = Measurement();
            // When the text or two arrows do not fit between the ends, stubs of 10 units are added
            // outside. The bits 0x20, 0x01 and 0x10 pick the ends in the same way as in
            // AddChainArrows, so each stub carries an arrow; change both places together.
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
            // The end nearer to the foot of the centre on the line is moved to that foot; at equal
            // distance it is the first end.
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

// Builds the value text without a place: the caller must set position and angle and then compute
// the extents. It cannot be const, since BuildText sets the symbol. An empty font name leaves the
// font of a new text as it is.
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
    // A line along the text takes precedence and ends the method, so the arc-length symbol is not
    // drawn along with it.
    if ((textFlags & 0x10) != 0 && l > 0.0 && kind != kHalf) {
        const ISPoint from = Polar(text.position, textHeight - 1.0, t + kPi / 2.0);
        ev.Line(from, Polar(from, l, t), 2);
        return;
    }
    if (IsArcLength() && (textFlags & 0x40) == 0) {
        // The arc-length symbol above the value.
        const ISPoint ref = RefPoint();
        const double v = Ang(centre, ref);
        // The symbol is an arc of 1.0472 radians, 60 degrees, lying evenly about the radial
        // direction through the reference point; 0.866 is the cosine of half that sweep. Its
        // centre is moved outwards for v above pi and inwards otherwise, so that the arc bulges
        // upwards on both halves of the circle.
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
    // Placed after the value alone, whatever symbol, unit or suffix the text shows.
    const double width = Width(Columns(valueText), text.height, text.charSpacing);
    // A clone keeps the angle and font of the value text. Height and spacing shrink to two thirds,
    // the same factor with which TextWidth measures the tolerances.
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
        // The lower tolerance stands level with the value, the upper one half a text height or a
        // full one above it: 1.75 or 3.5 for a height of 3.5.
        const double rise = (tolMode & 0x01) != 0 ? textHeight / 2.0 : textHeight;
        copyWith(upperTol, Polar(Polar(text.position, width, t), rise, t + kPi / 2.0));
    }
    if (!lowerTol.empty()) copyWith(lowerTol, Polar(text.position, width, t));
}

// Places the value text, then the zero of a running dimension, the decoration and the tolerances,
// which both depend on the final position and angle. The returned pointer belongs to the group.
ISTextGeom* ISDimensionGeom::AddText(Evaluation& ev, double w, double x) {
    const double d = lineDistance;
    const double m = Measurement();
    const bool vertical = (orientation & 0x01) != 0;
    double t = 0.0;
    if (IsRunning()) {
        t = vertical ? kPi / 2.0 : 0.0;
    } else if (IsArcLength()) {
        const double v = Ang(centre, RefPoint());
        // The text runs along the tangent, in the sense that reads upright: v = pi/4 gives -pi/4,
        // and v = 5*pi/4 gives 7*pi/4.
        t = v > kPi ? v + kPi / 2.0 : v - kPi / 2.0;
    } else {
        t = DimLineAngle(1);
    }

    std::unique_ptr<ISTextGeom> text = MakeText();
    ISPoint point = TextPoint();
    const double zeroWidth = Width(1, textHeight, charSpacing);
    // Along the text direction, then across by 1.4 heights.
    auto runningShift = [&](ISPoint p, double width) {
        // The text grows along t, so it either starts 1.5 past the point or is pulled back by its
        // own width to end near it. A width of 10 and a spacing of 1 give a shift of -9.5.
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
        // This must be the same choice of end as in TextPoint, from which the point came. The
        // connecting line needs the point before it is shifted.
        const ISPoint e = ExtLineEnd(bit3 != bit4 ? 1 : 2);
        if (!Coincide(e, point, 1e-5)) ev.Line(e, point);
        point = runningShift(point, w);
    } else if ((layoutFlags & 0x02) != 0 && textRatio != 0.5) {
        point = Polar(point, -x, t);
        const ISPoint b = Polar(point, textGap, t + kPi / 2.0);
        ISPoint leader = point;
        // A trial point next to the text decides from which of its long sides the leader starts;
        // the other side is 2 * textHeight + textGap further across.
        if (SideOfLine(b, DimLineEnd(1), DimLineEnd(2), 1e-8) == 1)
            leader = Polar(leader, 2.0 * textHeight + textGap, t + kPi / 2.0);
        leader = Polar(leader, x, t);
        const double valueWidth = Width(Columns(valueText), textHeight, charSpacing);
        // No leader is needed while the ratio is within 0 to 1 and the value alone fits the
        // measure: a width of 8 over a measure of 10 has none, a width of 12 has one.
        if (!(textRatio >= 0.0 && textRatio <= 1.0 && valueWidth <= m))
            ev.Line(leader, Polar(DimLineEnd(1), m / 2.0, t));
    } else {
        // TextPoint gives the middle of the text, while the position is its start, hence the step
        // back by half the width.
        point = Polar(point, -x, t);
    }

    text->position = point;
    text->angle = t;
    text->ComputeExtents();
    ISTextGeom* added = text.get();
    std::unique_ptr<ISGeom> zero;
    // The origin of a running dimension is marked with a zero. With bit 0x10 clear, this is the
    // end opposite to the value. The clone has to be taken before the text is moved into the
    // group.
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

    AddTextDecoration(ev, *added, Width(Columns(valueText), added->height, added->charSpacing));
    AddToleranceTexts(ev, *added);
    return added;
}

// Draws the piece missing between a measured leg and the dimension arc of radius d, with 1.5 units
// of overshoot. When the arc already crosses the referenced element, a leg that is not reversed
// gets no line.
void ISDimensionGeom::AddAngularLeg(Evaluation& ev, int leg, double d, double direction) const {
    const ISPoint& p = leg == 1 ? defPoint1 : defPoint2;
    const ISGeom* ref = leg == 1 ? refElem1 : refElem2;
    const bool reversed = (orientation & (leg == 1 ? 0x04 : 0x08)) != 0;
    const double pc = p.DistanceTo(centre);
    if (ref == nullptr) {
        // The length counts from the point: for d = 30 and a point 20 from the centre it is 11.5,
        // which ends at radius 31.5. A point beyond the arc gives a negative length and so a line
        // inwards.
        ev.Line(p, Polar(p, d - pc + 1.5, direction));
        return;
    }
    ISPoint m_point = p;
    if (ref->TypeCode() == 11) {
        const auto* line = static_cast<const ISLineGeom*>(ref);
        // Takes the end of the referenced line that is not the definition point. Any other kind of
        // element leaves the definition point itself.
        m_point = Coincide(line->start, p, 1e-5) ? line->end : line->start;
    }
    const double mc = m_point.DistanceTo(centre);
    // A reversed leg meets the arc on the far side of the centre. An element end on the same side
    // as P is joined right through the centre: 20 away with d = 30 gives a length of 51.5. An end
    // already on the far side needs only 11.5, or nothing if it lies beyond the arc.
    if (reversed) {
        const double r = Ang(p, centre);
        if (std::fabs(Ang(m_point, centre) - r) < 1e-10)
            ev.Line(m_point, Polar(m_point, mc + d + 1.5, r));
        else if (d * d > mc * mc)
            ev.Line(m_point, Polar(m_point, d - mc + 1.5, r));
        return;
    }
    if (d * d > SquaredDistance(p, centre)) {
        ev.Line(p, Polar(p, d - pc + 1.5, direction));
    } else if (!Coincide(m_point, centre, 1e-5) && std::fabs(Ang(centre, m_point) - Ang(centre, p)) < 1e-10 &&
               mc * mc > d * d) {
        ev.Line(m_point, Polar(m_point, d - mc - 1.5, direction));
    }
}

// Draws the arrows of a chain member whose text or arrows do not fit. AddArrow adds a half turn
// when the text is outside, so the directions given here differ by pi between the two cases;
// either way the arrow lies outside the ends and points inwards.
void ISDimensionGeom::AddChainArrows(Evaluation& ev) const {
    const double dl = DimLineAngle(1);
    const bool inside = textRatio >= 0.0 && textRatio <= 1.0;
    const bool bit4 = (layoutFlags & 0x10) != 0;
    if ((layoutFlags & 0x01) == 0) {
        ev.chain.counter = 0;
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
    // The counter tells whether a neighbour came before. The first member only sets it to 1, and
    // each later one puts a dot at the shared end and counts on, so the members of a chain must be
    // evaluated in order with the same chain object.
    if (ev.chain.counter == 0) {
        ev.chain.counter = 1;
        return;
    }
    if (!bit4)
        AddArrow(ev, DimLineEnd(1), dl, true);
    else
        AddArrow(ev, DimLineEnd(2), DimLineAngle(2), true);
    ++ev.chain.counter;
}

void ISDimensionGeom::Evaluate(ISGroupGeom& group) {
    // A dimension evaluated alone gets its own chain, so no count from another dimension reaches
    // it.
    ISDimensionChain chain;
    Evaluate(group, chain);
}

// Appends the parts of the dimension to the group in drawing order. Angular, half and single-arrow
// dimensions are completed in their own branches; the others share the arrows, lines and text at
// the end. It is not const: the orientation and the symbol may change on the way.
void ISDimensionGeom::Evaluate(ISGroupGeom& group, ISDimensionChain& chain) {
    Evaluation ev{group, chain};
    const double w = TextWidth();
    const double x = w / 2.0;
    const double m = Measurement();
    const double d = lineDistance;

    if (kind == kAngular) {
        const double a1 = FirstLegAngle();
        const double t = NormalizeAngleOnce(m * textRatio + a1);
        // The text is kept above the arc in both halves of the circle. With d = 30, a gap of 5 and
        // a height of 3.5, it stands at radius 31.5 in the upper half and 28.5 in the lower half.
        const double k = (t >= 0.0 && t < kPi) ? textGap + d - textHeight : d - textGap + textHeight;
        const double direction = ReadableDirection(t);
        const ISPoint point = Polar(Polar(centre, k, t), -x, direction);

        // A dimension arc of radius 0 has no extent: it is left out.
        if (d != 0.0) {
            // Dividing by the radius turns lengths into angles: 10 units at radius 50 are 0.2. For
            // text before the first leg, the arc starts at the text's outer edge and ends 10 units
            // past the second leg; for text after the second leg it is the other way round.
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
        // The plain pointer is taken before ownership goes to the group, because decoration and
        // tolerances still read the text.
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
        // The arrows above still use the former orientation, and the angle is computed again
        // below. The bit stays cleared in the dimension afterwards.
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
        // The arc lies 1.5 units inside the line distance, so that the line from the centre to the
        // definition point can reach past it; TextPoint uses the same reduced radius.
        const double r = d - 1.5;
        const double c = Ang(centre, defPoint1);
        const double t = NormalizeAngleOnce(m * textRatio + c);
        const double k = (t >= 0.0 && t < kPi) ? r + textGap - textHeight : r - textGap + textHeight;
        const double direction = ReadableDirection(t);
        const ISPoint point = Polar(Polar(centre, k, t), -x, direction);
        orientation &= static_cast<std::uint8_t>(~0x10);
        const bool bit0 = (extFlags & 0x01) != 0;
        ev.Line(centre, bit0 ? defPoint2 : defPoint1);
        // Here the arc is lengthened by the full text width and not by half of it. It still ends
        // exactly at the leg on the side away from the text.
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
        // Together with the half turn in AddArrow, the arrow points outwards only when the text
        // lies beyond its own end; text beyond the opposite end leaves it inside the arc.
        const bool plus = (bit0 && textRatio < 0.0) || (!bit0 && textRatio <= 1.0);
        AddArrow(ev, Polar(centre, r, theta), plus ? theta + kPi / 2.0 : theta - kPi / 2.0);
        return;
    }

    // Linear, radius, aligned, rotated and every other kind.
    if (kind == kRadius) {
        const double a = Ang(defPoint1, defPoint2);
        // The two directions differ by pi. For a ratio below 0 this cancels the half turn in
        // AddArrow, so the arrow lies outside P2 only when the ratio is above 1.
        AddArrow(ev, defPoint2, textRatio < 0.0 ? a : Ang(defPoint2, defPoint1));
    } else if (IsRunning()) {
        const double dl = DimLineAngle(1);
        // With bit 0x01 a running dimension has a single arrow. Otherwise it has an arrow at one
        // end and a dot at the origin, the end where AddText sets the zero.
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
        // This member has arrows at both ends, so the next one in the chain must not put a dot at
        // the shared end.
        ev.chain.counter = 0;
    } else {
        AddChainArrows(ev);
    }

    const bool arcRef = refElem1 != nullptr && refElem2 != nullptr && IsArcLength() &&
                        (refElem1->TypeCode() == 12 || refElem1->TypeCode() == 26);
    if (arcRef) {
        // Small angles with an arc of pi or more use half the distance between the points as
        // radius, as DistanceForArcEnd does.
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
        // The text of a running dimension stands at an extension line, so no text width is
        // reserved along the dimension line.
        AddStraightDimLine(ev, IsRunning() ? 0.0 : x);
    }
    AddText(ev, w, x);
}
