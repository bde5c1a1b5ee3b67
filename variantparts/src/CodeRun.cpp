// The code program of a view: each line an opcode with formula parameters
// that moves a pen and emits drawing elements in the variant's coordinates.
#include "CodeRun.h"

#include <cmath>
#include <numbers>

#include "kmd/FormulaEvaluator.h"

namespace kmd {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Serves as the zero threshold for lengths and for squared lengths alike, so it catches true zeros
// and rounding dust, not merely short distances.
constexpr double kTinyValue = 1e-35;
// In radians, and granted at both ends of a sweep.
constexpr double kOnArcTolerance = 1e-4;
// The largest difference allowed between a given centre's distances to the two ends of an arc.
constexpr double kCentreTolerance = 0.001;
constexpr std::size_t kMaxSubstitutedChars = 2000;
constexpr int kFormulaNoClose = 70;
constexpr int kFormulaEmptyName = 71;
constexpr int kFormulaNoArc = 80;
constexpr int kLibEndWithoutBlock = 5;

struct Point {
    double x = 0.0, y = 0.0;
};

// Brings an angle into the range 0 up to but not including 2π; infinities and NaN become 0.
double NormAngle(double a) {
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, kTwoPi);
    if (a < 0.0) a += kTwoPi;
    // Adding 2π to a tiny negative such as -1e-20 rounds to 2π itself, which would fall outside
    // the range.
    if (a >= kTwoPi) a = 0.0;
    return a;
}

// The direction from `a` to `b` in 0 to 2π; 0 for points that coincide.
double Direction(Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) + std::fabs(dy) < kTinyValue) return 0.0;
    return NormAngle(std::atan2(dy, dx));
}

double Distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// True when angle `x` lies on the counter-clockwise way from `from` to `to`.
bool OnWay(double from, double to, double x) {
    const double sweep = NormAngle(to - from);
    const double off = NormAngle(x - from);
    // The second test catches an `x` just before `from`, whose offset wraps round: for `from` 0
    // and `x` -0.00005 the offset is 2π - 0.00005, still within tolerance.
    return off <= sweep + kOnArcTolerance || off >= kTwoPi - kOnArcTolerance;
}

// Angles are in radians and the arc runs counter-clockwise from `start` to `end`, so a clockwise
// path is stored with its ends swapped.
struct Arc {
    Point centre;
    double radius = 0.0, start = 0.0, end = 0.0;
};

// The arc through S and E whose direction at S is `t` (radians).
bool TangentArc(Point s, Point e, double t, Arc& arc) {
    // The centre lies on the normal at S, at the signed distance a = chord² / (2 · normal·chord).
    // For S (0,0), E (2,0) and t = 90° the normal is (-1,0), a = 4 / 2 / -2 = -1, and the centre
    // is (1,0) with radius 1.
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double nx = -std::sin(t), ny = std::cos(t);
    const double along = nx * dx + ny * dy;
    const double chord2 = dx * dx + dy * dy;
    // A chord running along the tangent would need an infinite radius, and coincident points have
    // no chord. The negated comparison also refuses NaN.
    if (!(std::fabs(along) > 1e-12 * std::sqrt(chord2)) || chord2 < kTinyValue) return false;
    const double a = chord2 / 2.0 / along;
    arc.centre = {s.x + a * nx, s.y + a * ny};
    arc.radius = Distance(arc.centre, s);
    const double half = std::sqrt(chord2) / 2.0;
    // A point ahead on the tangent, seen from the centre, lies within the wanted arc and so tells
    // which way round it goes. In the example above it is (0,1) at 135°, not on the way from 180°
    // to 0°, so the arc is stored from 0° to 180°.
    const Point tp{s.x + half * std::cos(t), s.y + half * std::sin(t)};
    const double as = Direction(arc.centre, s), ae = Direction(arc.centre, e);
    if (OnWay(as, ae, Direction(arc.centre, tp))) {
        arc.start = as;
        arc.end = ae;
    } else {
        arc.start = ae;
        arc.end = as;
    }
    return true;
}

// The arc of radius r between S and E: d swaps the angles, size picks the
// centre with the larger sweep.
bool RadiusArc(Point s, Point e, double r, bool d, bool size, Arc& arc) {
    const double chord = Distance(s, e);
    // Squared distance of the centre from the chord's midpoint: radius 5 and chord 6 give 25 - 9 =
    // 16, so the two possible centres lie 4 to either side. A negative value means the radius is
    // too short to span the chord.
    const double under = r * r - chord * chord / 4.0;
    if (r == 0.0 || !(under >= -kTinyValue)) return false;
    const double h = under < kTinyValue ? 0.0 : std::sqrt(under);
    const double dir = Direction(s, e);
    const double ux = std::cos(dir), uy = std::sin(dir);
    const Point m{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0};
    const Point c1{m.x + h * uy, m.y - h * ux}; // SE turned by -90°
    const Point c2{m.x - h * uy, m.y + h * ux}; // SE turned by +90°
    // Both sweeps are measured from S to E, before `d` is applied. For S (0,0), E (6,0), r = 5
    // they are about 286° round c1 (3,-4) and 74° round c2 (3,4); with `d` set the stored arc is
    // the rest of that circle.
    const double sweep1 = NormAngle(Direction(c1, e) - Direction(c1, s));
    const double sweep2 = NormAngle(Direction(c2, e) - Direction(c2, s));
    Point c;
    if (!size)
        c = sweep1 < sweep2 ? c1 : c2;
    else
        c = sweep2 > sweep1 ? c2 : c1;
    arc.centre = c;
    // The sign of `r` has no effect, since the centre was found from its square.
    arc.radius = std::fabs(r);
    arc.start = Direction(c, d ? e : s);
    arc.end = Direction(c, d ? s : e);
    return true;
}

// Intersection of the perpendicular bisectors of AB and CD.
bool BisectorCross(Point a, Point b, Point c, Point d, Point& out) {
    // Each bisector is written as a line equation and the two are solved by determinants. For A
    // (0,0), B = D (1,1), C (2,0): ka = 1, kc = -1, det = 2, giving the centre (1,0).
    const double ax = b.x - a.x, ay = b.y - a.y, cx = d.x - c.x, cy = d.y - c.y;
    const double ka = (ax * (a.x + b.x) + ay * (a.y + b.y)) / 2.0;
    const double kc = (cx * (c.x + d.x) + cy * (c.y + d.y)) / 2.0;
    const double det = ax * cy - ay * cx;
    const double scale = std::hypot(ax, ay) * std::hypot(cx, cy);
    // Parallel bisectors, as from three points on one line, do not meet. The limit scales with
    // both chord lengths, so the test does not depend on the size of the drawing.
    if (!(std::fabs(det) > 1e-12 * scale)) return false;
    out = {(ka * cy - ay * kc) / det, (ax * kc - ka * cx) / det};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Carries out one step and is then discarded; whatever must last between steps lives in the engine
// state's `run`. `run` fetches code lines and hands them to `execute`, which either changes state
// and returns -1, so the next line follows, or fills the engine's `element` and returns its kind
// to the caller.
class CodeStep {
public:
    explicit CodeStep(EngineState& s) : m_s(s), m_run(s.run) {}

    int run();

private:
    EngineState& m_s;
    CodeRunState& m_run;
    // Points into the current line of `run.codes`, so that list must not change while a line is
    // being executed. Null until `run` has fetched a line.
    const LibEntityList* m_params = nullptr;

    // A missing parameter and an empty one are the same to the callers: both give null.
    const std::optional<std::wstring>* param(std::size_t i) const {
        if (!m_params || i >= m_params->size()) return nullptr;
        const auto& text = (*m_params)[i].text;
        return text && !text->empty() ? &text : nullptr;
    }
    bool present(std::size_t i) const { return param(i) != nullptr; }

    // A preview with no value selected takes its variables from the lists PreviewFirst filled;
    // other runs use the engine's own.
    FormulaVariables variables() const {
        if (m_run.preview && !m_s.valueSelected) return {&m_run.previewNames, &m_run.previewValues};
        return {&m_s.varNames, &m_s.varValues};
    }

    // Clears the formula error first, so an error left by an earlier formula does not survive the
    // next evaluation. `out` is untouched on failure.
    bool eval(const std::wstring& formula, double& out) {
        m_s.formulaError.clear();
        double value = 0.0;
        const int error = EvaluateFormula(formula, variables(), m_s.formulaBuffer, value);
        if (error != 0) {
            m_s.formulaError.post(error);
            return false;
        }
        out = value;
        return true;
    }
    bool single(std::size_t i, double& out) {
        const auto* p = param(i);
        return p && eval(L"(" + **p + L")", out);
    }
    // A pair of parameters i, i + 1 as cartesian or polar offsets.
    bool pair(std::size_t i, bool polar, Point& out) {
        const auto* a = param(i);
        const auto* b = param(i + 1);
        if (!a || !b) return false;
        Point p;
        if (!polar) {
            if (!eval(L"(" + **a + L")", p.x) || !eval(L"(" + **b + L")", p.y)) return false;
        } else {
            // The first parameter is the angle and the second the length. The inner brackets keep
            // sums whole: angle 30 and length 10+5 become ((10+5)*cos(30)).
            if (!eval(L"((" + **b + L")*cos(" + **a + L"))", p.x) ||
                !eval(L"((" + **b + L")*sin(" + **a + L"))", p.y))
                return false;
        }
        out = p;
        return true;
    }
    Point pen() const { return {m_run.penX, m_run.penY}; }
    // The first two parameters are offsets from the pen. The pen itself stays put, because the
    // caller still needs its position as the start point.
    bool endPoint(bool polar, Point& e) {
        Point d;
        if (!pair(0, polar, d)) return false;
        e = {m_run.penX + d.x, m_run.penY + d.y};
        return true;
    }

    std::wstring substitute(const std::optional<std::wstring>* text);
    // Setting `leaveLine` keeps the cursor on the emitting line until the next step moves past it.
    // Values not listed keep the zero or default left by the reset in `run`.
    int emit(int kind, std::initializer_list<double> values) {
        ElementOutput& out = m_s.element;
        out.kind = kind;
        std::size_t i = 0;
        for (const double v : values)
            out.values[i++] = v;
        m_run.leaveLine = true;
        return kind;
    }
    // The pen goes to the path's end point E even when the stored angles were swapped and the arc
    // geometrically ends at S.
    int emitArc(const Arc& a, Point e) {
        m_run.penX = e.x;
        m_run.penY = e.y;
        return emit(kElemArc, {a.centre.x, a.centre.y, a.radius, a.start, a.end});
    }
    // Ends the program for good: later steps return 0 until StartCodeRun clears `ended`. The
    // element is blanked so the getters do not return a half-filled one.
    int fail() {
        m_run.ended = true;
        m_s.element = ElementOutput{};
        return 0;
    }
    int noArc() {
        m_s.formulaError.post(kFormulaNoArc);
        return fail();
    }
    int arc(int op);
    int lineClass();
    // -1: the line does nothing more; else the element kind (0 ends the list).
    int execute(int op);
};

// An opcode not accepted here ends the program, so a new one must be added here as well as in
// `execute` or `arc`.
bool ListedOpcode(int op) {
    if (op >= 1 && op <= 10) return true;
    if ((op >= 15 && op <= 18) || (op >= 23 && op <= 26) || (op >= 31 && op <= 34)) return true;
    if (op == 39 || op == 47 || op == 55 || op == 63) return true;
    if (op >= 71 && op <= 85) return op % 2 == 1;
    if (op == 87 || op == 91 || op == 95 || op == 99) return true;
    switch (op) {
    case 100:
    case 110:
    case 120:
    case 125:
    case 130:
    case 140:
    case 141:
    case 145:
    case 150:
    case 333:
    case 10001:
        return true;
    default:
        return false;
    }
}

// Replaces each $(name) by the variant name, the selected value's name or a variable's value. With
// D = 8, "M$(D)x" becomes "M8x"; an unknown name stays in the text as written.
std::wstring CodeStep::substitute(const std::optional<std::wstring>* text) {
    if (!text) return {};
    const std::wstring in = (**text).substr(0, kMaxSubstitutedChars);
    if (!m_run.textSubstitution) return in;
    std::wstring out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] != L'$' || i + 1 >= in.size() || in[i + 1] != L'(') {
            out += in[i++];
            continue;
        }
        const std::size_t close = in.find(L')', i + 2);
        if (close == std::wstring::npos) {
            m_s.formulaError.post(kFormulaNoClose);
            // Copies just the dollar sign and scans on, so the malformed part stays readable and
            // later placeholders are still replaced.
            out += in[i++];
            continue;
        }
        const std::wstring name = in.substr(i + 2, close - i - 2);
        if (name.empty()) {
            m_s.formulaError.post(kFormulaEmptyName);
            out += in[i++];
            continue;
        }
        bool found = true;
        if (name == L"VARIANTENNAME") {
            out += m_s.variantIndex >= 0 ? m_s.variantName : L"<aktueller Variantenname>";
        } else if (name == L"SELEKTOR") {
            out += m_s.valueSelected ? m_s.valueName : L"<aktuelle Selektion>";
        } else {
            const FormulaVariables vars = variables();
            found = false;
            for (std::size_t k = 0; vars.names && k < vars.names->size(); ++k) {
                if ((*vars.names)[k].text == name) {
                    // A known variable without a value counts as found, so its placeholder
                    // disappears from the text.
                    if (vars.values && k < vars.values->size() && (*vars.values)[k].text)
                        out += *(*vars.values)[k].text;
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            i = close + 1;
        } else {
            out += in[i++];
        }
    }
    // The input was cut to the same limit, but inserted values can make the result longer again.
    if (out.size() > kMaxSubstitutedChars) out.resize(kMaxSubstitutedChars);
    return out;
}

int CodeStep::arc(int op) {
    const Point s = pen();
    Arc a;
    Point e;
    if (op <= 34) {
        // Four groups of four opcodes share this form. Groups 15 and 31 take a polar end point, 23
        // and 31 a diameter instead of a radius, and the offset in the group holds the `d` and
        // `size` bits. Opcode 33 is base 31 with k = 2: polar, diameter, `d` set, `size` clear.
        const int base = op >= 31 ? 31 : op >= 23 ? 23 : op >= 15 ? 15 : 7;
        const int k = op - base;
        double r = 0.0;
        if (!endPoint(base == 15 || base == 31, e) || !single(2, r)) return fail();
        if (base >= 23) r /= 2.0;
        if (!RadiusArc(s, e, r, (k & 2) != 0, (k & 1) != 0, a)) return noArc();
        return emitArc(a, e);
    }
    if (op == 39 || op == 47 || op == 55 || op == 63) {
        double p3 = 0.0;
        if (!endPoint(op == 47 || op == 63, e) || !single(2, p3)) return fail();
        double t = 0.0;
        if (op == 39 || op == 47) {
            t = Radians(p3);
        } else {
            // The third parameter is the arc's included angle, and the tangent at S deviates from
            // the chord by half of it. 90 gives the chord direction minus 45°; -90 is reduced to
            // 270 and gives plus 135°. A multiple of 360 leaves the tangent on the chord, which
            // TangentArc refuses.
            double g = std::fmod(p3, 360.0);
            if (g < 0.0) g += 360.0;
            const double chord = Direction(s, e);
            t = p3 < 0.0 ? chord + Radians(g) / 2.0 : chord - Radians(g) / 2.0;
        }
        if (!TangentArc(s, e, t, a)) return noArc();
        return emitArc(a, e);
    }
    if (op <= 85) {
        // The odd opcodes 71 to 85 pack three bits: 4 for a polar end point, 2 for a polar centre,
        // 1 for swapped angles. Opcode 81 gives 5: polar end, cartesian centre, swapped.
        const int bits = (op - 71) / 2;
        Point dc;
        if (!endPoint((bits & 4) != 0, e) || !pair(2, (bits & 2) != 0, dc)) return fail();
        const Point c{s.x + dc.x, s.y + dc.y};
        const double rs = Distance(c, s), re = Distance(c, e);
        // The centre is given freely, so both ends must lie on one circle round it; the start
        // point's distance then becomes the radius.
        if (!(std::fabs(rs - re) <= kCentreTolerance)) return noArc();
        const bool d = (bits & 1) != 0;
        a.centre = c;
        a.radius = rs;
        a.start = Direction(c, d ? e : s);
        a.end = Direction(c, d ? s : e);
        return emitArc(a, e);
    }
    // Opcodes 87, 91, 95 and 99 draw an arc through three points: bit 2 makes the end point polar,
    // bit 1 the intermediate point. Both are offsets from the pen.
    const int bits = (op - 87) / 4;
    Point dt;
    if (!endPoint((bits & 2) != 0, e) || !pair(2, (bits & 1) != 0, dt)) return fail();
    const Point t{s.x + dt.x, s.y + dt.y};
    Point c;
    if (!BisectorCross(s, t, e, t, c)) return noArc();
    a.centre = c;
    a.radius = Distance(c, s);
    const double as = Direction(c, s), ae = Direction(c, e);
    // Of the two arcs between S and E, the one that passes through the intermediate point is
    // stored.
    const bool forward = OnWay(as, ae, Direction(c, t));
    a.start = forward ? as : ae;
    a.end = forward ? ae : as;
    return emitArc(a, e);
}

int CodeStep::lineClass() {
    double v = 0.0;
    // The value is truncated afterwards, so 6.9 still counts as class 6. A missing or failing
    // parameter is treated like a value out of range.
    const bool ok = single(0, v) && v >= 1.0 && v < 7.0;
    if (!ok) {
        if (m_run.skipMode) return -1;
        return fail();
    }
    int cls = static_cast<int>(v);
    // Hidden mode redirects classes 1 and 2 to the hidden class, unless the class is switched off,
    // in which case it keeps its number and is skipped below.
    if (m_s.hiddenMode && (cls == 1 || cls == 2) && !m_s.lineClassSkip[static_cast<std::size_t>(cls - 1)])
        cls = kHiddenLineClass;
    m_run.lineClass = cls;
    // The hidden class is tested first, so it is neither skipped nor used as an index into the
    // switches.
    m_run.skipMode = cls != kHiddenLineClass && m_s.lineClassSkip[static_cast<std::size_t>(cls - 1)];
    if (m_run.skipMode) return -1;
    m_s.element.kind = kElemLineClassChange;
    m_run.leaveLine = true;
    return kElemLineClassChange;
}

// Block opcodes come before the `executing` test because nesting must be tracked inside blocks
// that are not executed; otherwise an inner end would close the outer block.
int CodeStep::execute(int op) {
    CodeRunState& r = m_run;
    switch (op) {
    case 140: {
        r.blocks.push_back({r.executing, false, !r.executing, r.penX, r.penY});
        double v = 0.0;
        // A value of zero or less switches the block off. With a missing or failing condition the
        // block is executed.
        if (r.executing && single(0, v) && !(v > 0.0)) r.executing = false;
        return -1;
    }
    case 141:
        r.blocks.push_back({r.executing, true, !r.executing, r.penX, r.penY});
        return -1;
    case 145:
        if (r.blocks.empty()) {
            m_s.libError.post(kLibEndWithoutBlock);
            return -1;
        }
        {
            const BlockEntry b = r.blocks.back();
            r.blocks.pop_back();
            // A block opened while execution was already off changes nothing at its end; the
            // enclosing block restores the state.
            if (!b.skipped) {
                r.executing = b.executing;
                // A 140 block gives the pen back its X and Y from the opening line, while a 141
                // block leaves it where its contents moved it.
                if (!b.begin) {
                    r.penX = b.penX;
                    r.penY = b.penY;
                }
            }
        }
        return -1;
    default:
        break;
    }
    if (!r.executing) return -1;

    // Pen moves also run in a skipped line class. A failing formula leaves the pen alone and the
    // program continues, since all offsets are evaluated before any is added.
    if (op == 1 || op == 2) {
        Point d;
        if (!pair(0, op == 2, d)) return -1;
        double z = 0.0;
        if (op == 1 && present(2) && !single(2, z)) return -1;
        r.penX += d.x;
        r.penY += d.y;
        r.penZ += z;
        return -1;
    }
    // Elements of a switched-off class are not emitted, but lines and arcs still move the pen to
    // their end point, so that what follows starts in the right place. Circles do not move it.
    if (r.skipMode && op >= 3 && op <= 99) {
        if (op == 5 || op == 6) return -1;
        // Must agree with the polar choices made in `arc` and for opcode 4, or the pen would drift
        // when a class is switched off.
        const bool polar = op == 4 || (op >= 15 && op <= 18) || (op >= 31 && op <= 34) || op == 47 ||
                           op == 63 || (op >= 71 && op <= 85 && (((op - 71) / 2) & 4) != 0) ||
                           (op >= 87 && (((op - 87) / 4) & 2) != 0);
        Point e;
        if (endPoint(polar, e)) {
            r.penX = e.x;
            r.penY = e.y;
        }
        return -1;
    }
    // These leave the pen alone and can simply be dropped. Texts and attributes are still emitted,
    // and opcode 10001 still runs, so a later class change can end the skipping.
    if (r.skipMode && (op == 100 || op == 110 || op == 333)) return -1;

    const Point s = pen();
    switch (op) {
    case 3:
    case 4: {
        Point e;
        if (!endPoint(op == 4, e)) return fail();
        r.penX = e.x;
        r.penY = e.y;
        return emit(kElemLine, {s.x, s.y, e.x, e.y});
    }
    case 5:
    // Opcode 5 gives the diameter, 6 the radius; the sign is dropped.
    case 6: {
        double v = 0.0;
        if (!single(0, v)) return fail();
        return emit(kElemCircle, {s.x, s.y, std::fabs(op == 5 ? v / 2.0 : v)});
    }
    case 100: {
        double w = 0.0, h = 0.0, rot = 0.0;
        if (!single(0, w) || !single(1, h) || !single(2, rot)) return fail();
        return emit(kElemRectangle, {s.x, s.y, w, h, NormAngle(Radians(rot))});
    }
    case 110: {
        double a = 0.0, b = 0.0;
        if (!single(0, a) || !single(1, b)) return fail();
        return emit(kElemEllipse, {s.x, s.y, a, b, 0.0});
    }
    case 120: {
        double h = 0.0, rot = 0.0;
        if (!single(1, h) || !single(2, rot)) return fail();
        // Substitution follows the two evaluations because each of them clears the formula error,
        // which would wipe one posted here.
        m_s.element.text = substitute(param(0));
        return emit(kElemText, {s.x, s.y, std::fabs(h), NormAngle(Radians(rot))});
    }
    case 125: {
        m_s.element.text = substitute(param(0));
        m_s.element.tag = substitute(param(1));
        if (m_s.element.tag.empty()) m_s.element.tag = L"Bezeichnung";
        return emit(kElemAttribute, {s.x, s.y, 0.0, 0.0});
    }
    case 130:
        r.penX = r.penY = r.penZ = 0.0;
        return -1;
    // Only values from 0 to below 100 are taken; otherwise the previous region stays in force.
    case 150: {
        double v = 0.0;
        if (single(0, v) && v >= 0.0 && v < 100.0) r.region = static_cast<int>(v);
        return -1;
    }
    case 333:
        // Copied into the element so that ElemGetComponent can read the parameters after this step
        // has returned.
        m_s.element.components = *m_params;
        return emit(kElemAssembly, {r.penX, r.penY, r.penZ});
    case 10001:
        return lineClass();
    default:
        return arc(op);
    }
}

int CodeStep::run() {
    CodeRunState& r = m_run;
    if (r.ended) return 0;
    if (r.leaveLine) {
        ++r.cursor;
        r.leaveLine = false;
    }
    // Worked out anew at each step because the caller may flip the class switches between two
    // elements.
    r.skipMode = r.lineClass != kHiddenLineClass && r.lineClass >= 1 && r.lineClass <= kLineClassCount &&
                 m_s.lineClassSkip[static_cast<std::size_t>(r.lineClass - 1)];
    for (;;) {
        m_s.element = ElementOutput{};
        if (r.cursor >= r.codes.size()) return fail();
        const LibEntity& line = r.codes[r.cursor];
        if (!line.text) return fail();
        const int op = IntegerOf(line.text);
        if (op <= 0 || !ListedOpcode(op)) return fail();
        m_params = &line.children;
        // The fifth parameter is taken as the face flag whatever the opcode; with fewer parameters
        // it is 0.
        m_s.element.faceFlag = m_params->size() > 4 ? IntegerOf((*m_params)[4].text) : 0;
        const int kind = execute(op);
        if (kind >= 0) return kind;
        ++r.cursor;
    }
}

} // namespace

// Leaves `codes` and `region` alone; the caller fills the code list before the first step.
void StartCodeRun(EngineState& s, bool preview) {
    CodeRunState& r = s.run;
    r.cursor = 0;
    r.leaveLine = false;
    r.ended = false;
    r.preview = preview;
    r.penX = r.penY = r.penZ = 0.0;
    r.executing = true;
    r.lineClass = 1;
    r.skipMode = false;
    r.textSubstitution = !preview;
    s.element = ElementOutput{};
}

int FirstLineClass(EngineState& s) {
    CodeRunState& r = s.run;
    if (r.codes.empty()) return 0;
    if (s.hiddenMode && !s.lineClassSkip[0]) r.lineClass = kHiddenLineClass;
    s.element = ElementOutput{};
    s.element.kind = kElemLineClassChange;
    return kElemLineClassChange;
}

int CodeRunStep(EngineState& s) {
    return CodeStep(s).run();
}

} // namespace kmd

using namespace kmd;

int PreviewFirst(int view) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            StartCodeRun(s, true);
            s.run.region = 0;
            s.run.previewNames.clear();
            s.run.previewValues.clear();
            if (!s.valueSelected && s.variantIndex >= 0) {
                ReadSection(s, Section::Varlist, {0, 1}, s.run.previewNames);
                ReadSection(s, Section::Varlist, {0, 3}, s.run.previewValues);
            }
            // Keeps a single entity per line, the one belonging to the view. If nothing is read,
            // the list is empty and the result is 0.
            ReadSection(s, Section::Preview, {ViewEntity(view), 0}, s.run.codes);
            return FirstLineClass(s);
        },
        0);
}

int PreviewNext() {
    return Guarded([&]() -> int { return CodeRunStep(Engine()); }, 0);
}

// The meaning of the values depends on the element kind: a line has start and end coordinates, an
// arc its centre, radius and two angles in radians. They hold until the next step resets the
// element.
double ElemGetValue1() {
    return Engine().element.values[0];
}
double ElemGetValue2() {
    return Engine().element.values[1];
}
double ElemGetValue3() {
    return Engine().element.values[2];
}
double ElemGetValue4() {
    return Engine().element.values[3];
}
double ElemGetValue5() {
    return Engine().element.values[4];
}

// The hidden class is an internal number and is reported to callers as class 3.
int ElemGetLineClass() {
    const int cls = Engine().run.lineClass;
    return cls == kHiddenLineClass ? 3 : cls;
}

// The pointer belongs to the engine's element; copy the text before the next step replaces it.
const wchar_t* ElemGetText() {
    return Engine().element.text.c_str();
}

const wchar_t* ElemGetTag() {
    return Engine().element.tag.c_str();
}

// Returns 0, with the outputs untouched, unless the current element is an assembly and the 0-based
// index is in range. Each output pointer may be null.
int ElemGetComponent(int index, int* kind, int* number, double values[6]) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            const LibEntityList& list = s.element.components;
            if (s.element.kind != kElemAssembly || index < 0 ||
                static_cast<std::size_t>(index) >= list.size())
                return 0;
            const LibEntity& c = list[static_cast<std::size_t>(index)];
            if (kind) *kind = IntegerOf(c.text);
            if (number) *number = c.children.empty() ? 0 : IntegerOf(c.children[0].text);
            for (std::size_t i = 0; i < 6; ++i) {
                double v = 0.0;
                const std::size_t at = i + 1;
                // Children 1 to 6 hold the values as formulas, behind the number in child 0. A
                // missing, empty or failing one gives 0.
                if (at < c.children.size() && c.children[at].text && !c.children[at].text->empty() &&
                    FormulaEvaluate(c.children[at].text->c_str(), &v) <= 0)
                    v = 0.0;
                if (values) values[i] = v;
            }
            return 1;
        },
        0);
}

int ElemIsFaceEdge() {
    return Engine().element.faceFlag;
}

double PenGetX() {
    return Engine().run.penX;
}
double PenGetY() {
    return Engine().run.penY;
}
double PenGetZ() {
    return Engine().run.penZ;
}

int VariantGetRegion() {
    return Engine().run.region;
}

// Takes effect at the next class change or program start; the class already in force is not
// remapped.
int SetHiddenMode(int on) {
    Engine().hiddenMode = on > 0;
    return 1;
}

namespace {
// Classes count from 1, the switches from 0. A running program notices the change at its next
// step.
int SwitchLineClass(int cls, int off) {
    Engine().lineClassSkip[static_cast<std::size_t>(cls - 1)] = off > 0;
    return 1;
}
} // namespace

int LineClassSkip1(int off) {
    return SwitchLineClass(1, off);
}
int LineClassSkip2(int off) {
    return SwitchLineClass(2, off);
}
int LineClassSkip3(int off) {
    return SwitchLineClass(3, off);
}
int LineClassSkip4(int off) {
    return SwitchLineClass(4, off);
}
int LineClassSkip5(int off) {
    return SwitchLineClass(5, off);
}
int LineClassSkip6(int off) {
    return SwitchLineClass(6, off);
}
int LineClassSkip7(int off) {
    return SwitchLineClass(7, off);
}
