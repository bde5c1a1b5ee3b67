/*
 * Represents a B-spline curve, optionally rational, by degree, control points, knots and weights,
 * and evaluates, edits and saves it. The curve can be given directly through setNurbsData, or as
 * fit points through setFitData, where interpolate solves for the control points and knots. While
 * fit points exist they are the source: stretching moves them and the control points are computed
 * again. Evaluation needs the knot count to equal control points plus degree plus one, so the code
 * that fills these members keeps or checks that relation. Closest-point searches start from the
 * chords of buildPath and are refined with eval and deriv.
 */
#include "db/AcDbSpline.h"

#include <algorithm>
#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbSpline, AcDbCurve, ACDB_MAKE_FN(AcDbSpline), L"SPLINE")

namespace {
constexpr Adesk::UInt8 kSplineVersion = 1;
// Sizes the fixed work arrays of basisFuns and its callers, so setNurbsData and dwgInFields must
// refuse a higher degree or those arrays would overflow.
constexpr int kMaxDegree = 11;

// Finds by bisection the index i with U[i] <= u < U[i + 1]; n is the last control point index and
// p the degree. With p = 3, n = 4 and knots 0,0,0,0,1,2,2,2,2, u = 0.5 starts at mid = 4, moves
// high down to 4 and ends at 3, while u = 1 gives 4.
int findSpan(int n, int p, double u, const std::vector<double>& U) {
    // The end parameter belongs to the last span n; no half-open span contains it, so the search
    // below could not find it.
    if (u >= U[n + 1]) return n;
    if (u <= U[p]) return p;
    int low = p, high = n + 1;
    int mid = (low + high) / 2;
    // Bounded: knots that are not in order (checked when read) cannot hang it.
    for (int guard = 0; guard < 64 && (u < U[mid] || u >= U[mid + 1]); ++guard) {
        if (u < U[mid])
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// Computes the p + 1 basis values that can be nonzero on span i, raising the degree by one per
// outer pass and reusing N in place. For p = 1, knots 0,0,4,4, i = 1 and u = 1: left is 1, right
// is 3, and N becomes 0.75, 0.25. The values sum to 1 inside the knot range.
void basisFuns(int i, double u, int p, const std::vector<double>& U, double* N) {
    double left[kMaxDegree + 2], right[kMaxDegree + 2];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            // Repeated knots can make the denominator zero; such a term counts as zero by the
            // usual B-spline convention.
            const double temp = den != 0.0 ? N[r] / den : 0.0;
            // saved carries the part of this term that belongs to the next basis value, so N[r]
            // can be overwritten before N[r + 1] is read.
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

// Point of a B-spline (weights optional) at u, clamped to the knot range.
AcGePoint3d evalNurbs(int p, const std::vector<AcGePoint3d>& P, const std::vector<double>& U,
                      const std::vector<double>& W, double u) {
    const int n = static_cast<int>(P.size()) - 1;
    // No control points gives the origin, and counts that do not fit together give the first
    // control point, so the indexing below stays within the arrays.
    if (n < 0) return AcGePoint3d::kOrigin;
    if (n < p || static_cast<int>(U.size()) != n + p + 2) return P.front();
    u = std::clamp(u, U[p], U[n + 1]);
    const int span = findSpan(n, p, u, U);
    double N[kMaxDegree + 2];
    basisFuns(span, u, p, U, N);
    AcGeVector3d sum;
    double wsum = 0.0;
    for (int j = 0; j <= p; ++j) {
        // Only control points span - p to span act on this span; N[j] belongs to the j-th of them.
        const int k = span - p + j;
        const double w = W.empty() ? 1.0 : W[k];
        sum += P[k].asVector() * (N[j] * w);
        wsum += N[j] * w;
    }
    // Dividing by the weighted sum projects a rational curve back to space. Without weights the
    // sum is 1 up to rounding.
    if (wsum == 0.0) return P.front();
    return AcGePoint3d::kOrigin + sum / wsum;
}
} // namespace

AcDbSpline::AcDbSpline() = default;

// Takes the order, which is the degree plus one: order 4 asks for a cubic. A constructor cannot
// return the status, so after refused input the spline simply has no fit data.
AcDbSpline::AcDbSpline(const AcGePoint3dArray& fitPoints, int order, double fitTolerance) {
    setFitData(fitPoints, order - 1, fitTolerance);
}

AcDbSpline::AcDbSpline(int degree, Adesk::Boolean rational, Adesk::Boolean closed, Adesk::Boolean periodic,
                       const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                       const AcGeDoubleArray& weights, double controlPtTol, double knotTol) {
    setNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlPtTol, knotTol);
}

AcDbSpline::~AcDbSpline() = default;

// Here n is the number of control points, not the last index as in evalNurbs, so a cubic with 4
// points needs 8 knots. The checks run before write access is asserted and before a member
// changes, so refused data leaves the spline as it was.
Acad::ErrorStatus AcDbSpline::setNurbsData(int degree, Adesk::Boolean rational, Adesk::Boolean closed,
                                           Adesk::Boolean periodic, const AcGePoint3dArray& controlPoints,
                                           const AcGeDoubleArray& knots, const AcGeDoubleArray& weights,
                                           double, double) {
    const int n = controlPoints.length();
    if (degree < 1 || degree > kMaxDegree || n < degree + 1 || knots.length() != n + degree + 1)
        return Acad::eInvalidInput;
    // The negated comparison also refuses NaN, which a plain less-than test would let through.
    // Equal knots are allowed.
    for (int i = 1; i < knots.length(); ++i)
        if (!(knots[i] >= knots[i - 1])) return Acad::eInvalidInput;
    // The curve lives between knots[degree] and knots[n]; this refuses a parameter range of zero
    // length.
    if (knots[degree] >= knots[n]) return Acad::eInvalidInput;
    if (rational && weights.length() != n) return Acad::eInvalidInput;
    // Positive weights keep the weighted sum in evalNurbs above zero, so its division is defined.
    if (rational)
        for (int i = 0; i < n; ++i)
            if (!(weights[i] > 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_degree = degree;
    m_closed = closed;
    m_periodic = periodic;
    m_ctrl.assign(controlPoints.begin(), controlPoints.end());
    m_knots.assign(knots.begin(), knots.end());
    if (rational)
        m_weights.assign(weights.begin(), weights.end());
    else
        m_weights.clear();
    // Fit points left from an earlier curve would no longer describe this one, and the next
    // stretch would rebuild the control points from them.
    m_fit.clear();
    m_fitTol = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getNurbsData(int& degree, Adesk::Boolean& rational, Adesk::Boolean& closed,
                                           Adesk::Boolean& periodic, AcGePoint3dArray& controlPoints,
                                           AcGeDoubleArray& knots, AcGeDoubleArray& weights,
                                           double& controlPtTol, double& knotTol) const {
    assertReadEnabled();
    degree = m_degree;
    rational = !m_weights.empty();
    closed = m_closed;
    periodic = m_periodic;
    controlPoints.removeAll();
    for (const AcGePoint3d& p : m_ctrl)
        controlPoints.append(p);
    knots.removeAll();
    for (double k : m_knots)
        knots.append(k);
    weights.removeAll();
    for (double w : m_weights)
        weights.append(w);
    // Tolerances are not stored with the spline, so fixed values are reported; dxfOutFields writes
    // the same ones.
    controlPtTol = 1e-10;
    knotTol = 1e-10;
    return Acad::eOk;
}

// Builds a curve of degree 1 to 3 that passes through the given points. The tolerance is stored
// and reported, but the curve meets the kept points whatever its value.
Acad::ErrorStatus AcDbSpline::setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance) {
    if (degree < 1 || degree > 3 || fitPoints.length() < 2 || fitTolerance < 0.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    // Neighbouring points that coincide are merged, so A, A, B becomes A, B. Otherwise two of them
    // would get the same parameter, giving two equal rows and a system without a solution. A last
    // point equal to the first is kept, as it closes the curve.
    std::vector<AcGePoint3d> keep;
    for (const AcGePoint3d& p : fitPoints)
        if (keep.empty() || !keep.back().isEqualTo(p)) keep.push_back(p);
    if (keep.size() < 2) return Acad::eInvalidInput;
    const std::vector<AcGePoint3d> oldFit = m_fit;
    const int oldDegree = m_degree;
    m_fit = keep;
    m_degree = degree;
    m_fitTol = fitTolerance;
    // The interpolated curve is not rational, and old weights would not match the number of new
    // control points.
    m_weights.clear();
    m_closed = m_fit.size() > 2 && m_fit.front().isEqualTo(m_fit.back());
    if (!interpolate()) {
        m_fit = oldFit;
        m_degree = oldDegree;
        interpolate();
        return Acad::eInvalidInput;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFitData(AcGePoint3dArray& fitPoints, int& degree,
                                         double& fitTolerance) const {
    assertReadEnabled();
    // A spline made from control points has no fit data; the output arguments are then left
    // untouched.
    if (m_fit.empty()) return Acad::eNotApplicable;
    fitPoints.removeAll();
    for (const AcGePoint3d& p : m_fit)
        fitPoints.append(p);
    degree = m_degree;
    fitTolerance = m_fitTol;
    return Acad::eOk;
}

Adesk::Boolean AcDbSpline::hasFitData() const {
    assertReadEnabled();
    return !m_fit.empty();
}

int AcDbSpline::numFitPoints() const {
    assertReadEnabled();
    return static_cast<int>(m_fit.size());
}

Acad::ErrorStatus AcDbSpline::getFitPointAt(int index, AcGePoint3d& point) const {
    assertReadEnabled();
    if (index < 0 || index >= static_cast<int>(m_fit.size())) return Acad::eInvalidIndex;
    point = m_fit[index];
    return Acad::eOk;
}

int AcDbSpline::numControlPoints() const {
    assertReadEnabled();
    return static_cast<int>(m_ctrl.size());
}

Acad::ErrorStatus AcDbSpline::getControlPointAt(int index, AcGePoint3d& point) const {
    assertReadEnabled();
    if (index < 0 || index >= static_cast<int>(m_ctrl.size())) return Acad::eInvalidIndex;
    point = m_ctrl[index];
    return Acad::eOk;
}

int AcDbSpline::degree() const {
    assertReadEnabled();
    return m_degree;
}

Adesk::Boolean AcDbSpline::isRational() const {
    assertReadEnabled();
    return !m_weights.empty();
}

// Takes a normal from the first pair of control points not in line with the first one, then
// measures the distance of the control points from that plane. Fewer than three points, or points
// all on one line, count as planar.
Adesk::Boolean AcDbSpline::isPlanar() const {
    assertReadEnabled();
    if (m_ctrl.size() < 3) return true;
    AcGeVector3d n;
    for (size_t i = 1; i + 1 < m_ctrl.size() && n.isZeroLength(); ++i)
        n = (m_ctrl[i] - m_ctrl[0]).crossProduct(m_ctrl[i + 1] - m_ctrl[0]);
    if (n.isZeroLength()) return true;
    n = n.normal();
    for (const AcGePoint3d& p : m_ctrl)
        if (std::fabs((p - m_ctrl[0]).dotProduct(n)) > 1e-9) return false;
    return true;
}

// Solves for the control points that make the curve pass through m_fit, one per fit point. Members
// are written only at the end, so a false return leaves m_ctrl, m_knots and m_degree unchanged.
bool AcDbSpline::interpolate() {
    const int k = static_cast<int>(m_fit.size());
    if (k < 2) return false;
    const int n = k - 1;
    // A degree p curve needs p + 1 points, so few fit points lower the degree: three points with
    // degree 3 give p = 2, and two give a straight line.
    const int p = std::min(m_degree, n);
    // Chord-length parameters: the parameter runs with the distance along
    // the fit polygon.
    std::vector<double> ub(k, 0.0);
    for (int i = 1; i < k; ++i)
        ub[i] = ub[i - 1] + m_fit[i].distanceTo(m_fit[i - 1]);
    const double len = ub[n];
    if (!(len > 0.0)) return false;
    // The end knots are repeated p + 1 times, which makes the curve start and end exactly at the
    // first and last control points.
    std::vector<double> U(n + p + 2, 0.0);
    for (int i = 0; i <= p; ++i) {
        U[i] = 0.0;
        U[n + 1 + i] = len;
    }
    // Each inner knot is the mean of p neighbouring parameters, which keeps basis values on the
    // diagonal above zero. Five points spaced 1 apart with p = 3 have parameters 0 to 4, and the
    // one inner knot is (1 + 2 + 3) / 3 = 2.
    for (int j = 1; j <= n - p; ++j) {
        double s = 0.0;
        for (int i = j; i <= j + p - 1; ++i)
            s += ub[i];
        U[j + p] = s / p;
    }
    // Banded system N P = Q, eliminated without pivoting (the matrix of
    // B-spline basis values at increasing parameters needs none).
    const int m = n + 1;
    // Stored as a full square although only a band is filled: 1000 fit points take 8 MB. The cast
    // matters, because m * m as a 32-bit int would overflow from 46341 points on.
    std::vector<double> A(static_cast<size_t>(m) * m, 0.0);
    // Row r says that the curve at parameter ub[r] equals fit point r, with the basis values as
    // coefficients.
    for (int r = 0; r < m; ++r) {
        const int span = findSpan(n, p, ub[r], U);
        double N[kMaxDegree + 2];
        basisFuns(span, ub[r], p, U, N);
        for (int j = 0; j <= p; ++j)
            A[static_cast<size_t>(r) * m + (span - p + j)] = N[j];
    }
    std::vector<AcGeVector3d> rhs(m);
    for (int r = 0; r < m; ++r)
        rhs[r] = m_fit[r].asVector();
    for (int c = 0; c < m; ++c) {
        const double piv = A[static_cast<size_t>(c) * m + c];
        // Without row swaps a vanishing pivot cannot be worked around, so the fit is given up.
        if (std::fabs(piv) < 1e-14) return false;
        // Entries lie close to the diagonal, so the row and column limits skip zeros only.
        // Widening the band of the matrix means widening these limits, and the one in the back
        // substitution, too.
        const int rEnd = std::min(m - 1, c + p + 1);
        const int cEnd = std::min(m - 1, c + 2 * p + 1);
        for (int r = c + 1; r <= rEnd; ++r) {
            const double f = A[static_cast<size_t>(r) * m + c] / piv;
            if (f == 0.0) continue;
            for (int cc = c; cc <= cEnd; ++cc)
                A[static_cast<size_t>(r) * m + cc] -= f * A[static_cast<size_t>(c) * m + cc];
            rhs[r] -= rhs[c] * f;
        }
    }
    std::vector<AcGeVector3d> x(m);
    // Back substitution from the last row up; the columns right of r are already solved when row r
    // needs them.
    for (int r = m - 1; r >= 0; --r) {
        AcGeVector3d s = rhs[r];
        const int cEnd = std::min(m - 1, r + 2 * p + 1);
        for (int c = r + 1; c <= cEnd; ++c)
            s -= x[c] * A[static_cast<size_t>(r) * m + c];
        x[r] = s / A[static_cast<size_t>(r) * m + r];
    }
    m_ctrl.resize(m);
    for (int i = 0; i < m; ++i)
        m_ctrl[i] = AcGePoint3d::kOrigin + x[i];
    m_knots = U;
    // The degree has to match the knots just stored. Otherwise evalNurbs would return the first
    // control point for any parameter and deriv a zero vector.
    m_degree = std::max(1, m_degree);
    if (p != m_degree) m_degree = p;
    return true;
}

AcGePoint3d AcDbSpline::eval(double u) const {
    return evalNurbs(m_degree, m_ctrl, m_knots, m_weights, u);
}

// Without weights the derivative is exact, being itself a B-spline one degree lower. With weights
// it is a difference quotient. Too few control points or a wrong knot count gives a zero vector.
AcGeVector3d AcDbSpline::deriv(double u) const {
    const int n = static_cast<int>(m_ctrl.size()) - 1;
    if (n < 1 || static_cast<int>(m_knots.size()) != n + m_degree + 2) return AcGeVector3d();
    const double lo = m_knots[m_degree], hi = m_knots[n + 1];
    if (m_weights.empty() && m_degree >= 1) {
        // Derivative control points of degree p - 1 on the inner knots.
        const int p = m_degree;
        std::vector<AcGePoint3d> Q(n);
        for (int i = 0; i < n; ++i) {
            // Coefficient i is p * (P[i+1] - P[i]) / (U[i+p+1] - U[i+1]). With p = 3, a step of 2
            // between control points and a knot distance of 3 it is 2. A zero knot distance gives
            // a zero vector instead of a division by zero.
            const double den = m_knots[i + p + 1] - m_knots[i + 1];
            Q[i] =
                AcGePoint3d::kOrigin + (den > 0.0 ? (m_ctrl[i + 1] - m_ctrl[i]) * (p / den) : AcGeVector3d());
        }
        // The derivative of a polyline is constant on a span, so it is looked up directly. Spans
        // run from 1 to n and Q from 0 to n - 1, hence the minus one.
        if (p == 1) {
            const int span = findSpan(n, p, std::clamp(u, lo, hi), m_knots);
            return Q[span - 1].asVector();
        }
        // Dropping the first and last knot gives the count that evalNurbs expects for one control
        // point and one degree less.
        const std::vector<double> U(m_knots.begin() + 1, m_knots.end() - 1);
        return evalNurbs(p - 1, Q, U, {}, u).asVector();
    }
    const double h = 1e-7 * std::max(1.0, hi - lo);
    // Cut off at the ends of the range, so the difference becomes one-sided there. Dividing by b -
    // a rather than 2 * h keeps it right in both cases.
    const double a = std::max(lo, u - h), b = std::min(hi, u + h);
    if (b <= a) return AcGeVector3d();
    return (eval(b) - eval(a)) / (b - a);
}

// Compares the real end points instead of returning m_closed, so a curve whose ends meet counts as
// closed whatever that flag says.
Adesk::Boolean AcDbSpline::isClosed() const {
    assertReadEnabled();
    if (m_ctrl.size() < 2) return false;
    return eval(m_knots[m_degree]).isEqualTo(eval(m_knots[m_ctrl.size()]));
}

Acad::ErrorStatus AcDbSpline::getStartParam(double& param) const {
    assertReadEnabled();
    if (m_ctrl.empty()) return cvdb::kErrDegenerate;
    param = m_knots[m_degree];
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getEndParam(double& param) const {
    assertReadEnabled();
    if (m_ctrl.empty()) return cvdb::kErrDegenerate;
    // With n + 1 control points this is knot n + 1, the end of the valid range; the knots after it
    // only shape the last spans.
    param = m_knots[m_ctrl.size()];
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getStartPoint(AcGePoint3d& point) const {
    double u;
    const Acad::ErrorStatus es = getStartParam(u);
    if (es == Acad::eOk) point = eval(u);
    return es;
}

Acad::ErrorStatus AcDbSpline::getEndPoint(AcGePoint3d& point) const {
    double u;
    const Acad::ErrorStatus es = getEndParam(u);
    if (es == Acad::eOk) point = eval(u);
    return es;
}

Acad::ErrorStatus AcDbSpline::getPointAtParam(double param, AcGePoint3d& point) const {
    double lo, hi;
    if (getStartParam(lo) != Acad::eOk || getEndParam(hi) != Acad::eOk) return cvdb::kErrDegenerate;
    // Lets rounding errors just past the ends through, and eval clamps them back. The negated test
    // below also refuses NaN.
    const double eps = 1e-10 * std::max(1.0, hi - lo);
    if (!(param >= lo - eps && param <= hi + eps)) return Acad::eInvalidInput;
    point = eval(param);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
    double lo, hi;
    if (getStartParam(lo) != Acad::eOk || getEndParam(hi) != Acad::eOk) return cvdb::kErrDegenerate;
    const double eps = 1e-10 * std::max(1.0, hi - lo);
    if (!(param >= lo - eps && param <= hi + eps)) return Acad::eInvalidInput;
    firstDeriv = deriv(param);
    return Acad::eOk;
}

// Turns the curve into chords that carry spline parameters, so a hit on a chord can be mapped back
// to a parameter near the true one.
bool AcDbSpline::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    const int n = static_cast<int>(m_ctrl.size()) - 1;
    if (n < 1 || static_cast<int>(m_knots.size()) != n + m_degree + 2) return false;
    // Straight pieces along each knot span, fine enough for intersections
    // and extents; exact points come from eval.
    const int steps = m_degree == 1 ? 1 : 16;
    for (int s = m_degree; s <= n; ++s) {
        const double a = m_knots[s], b = m_knots[s + 1];
        // Repeated knots give spans of zero length, which would only add empty pieces.
        if (b <= a) continue;
        for (int k = 0; k < steps; ++k) {
            const double u0 = a + (b - a) * k / steps, u1 = a + (b - a) * (k + 1) / steps;
            path.add(cvdb::CurvePiece::seg(eval(u0), eval(u1), u0, u1));
        }
    }
    path.closed = isClosed();
    return !path.empty();
}

// The chord path gives a start parameter, which is then improved on the curve itself. A hit on the
// extension beyond an end keeps its chord point, because eval would clamp it back to that end.
Acad::ErrorStatus AcDbSpline::getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                                Adesk::Boolean extend) const {
    cvdb::CurvePath path;
    if (!buildPath(path)) return cvdb::kErrDegenerate;
    cvdb::CurveHit h;
    if (!path.closest(givenPoint, extend, h)) return cvdb::kErrDegenerate;
    double u = path.pieces[h.piece].toParam(h.t);
    const double lo = m_knots[m_degree], hi = m_knots[m_ctrl.size()];
    if (u >= lo && u <= hi) {
        // Refine on the exact curve (Gauss-Newton on the distance).
        for (int i = 0; i < 20; ++i) {
            const AcGeVector3d d1 = deriv(u);
            const double dd = d1.dotProduct(d1);
            if (dd <= 0.0) break;
            // One step for the line (u, 0) and the point (3, 4) from u = 1: the offset along the
            // tangent is -2, so the new u is 3, the foot of the perpendicular. The clamp keeps
            // steps inside the curve.
            const double step = (eval(u) - givenPoint).dotProduct(d1) / dd;
            const double nu = std::clamp(u - step, lo, hi);
            if (std::fabs(nu - u) < 1e-14 * std::max(1.0, hi - lo)) {
                u = nu;
                break;
            }
            u = nu;
        }
        // Always a point of the curve itself, not of its chords.
        pointOnCurve = eval(u);
    } else {
        pointOnCurve = h.point;
    }
    return Acad::eOk;
}

// Accepts points within 1e-6 of the curve. The search is repeated because getClosestPointTo
// returns the point but not its parameter; its success already shows that the path can be built.
Acad::ErrorStatus AcDbSpline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
    AcGePoint3d q;
    Acad::ErrorStatus es = getClosestPointTo(point, q, false);
    if (es != Acad::eOk) return es;
    if (q.distanceTo(point) > 1e-6) return Acad::eInvalidInput;
    cvdb::CurvePath path;
    buildPath(path);
    cvdb::CurveHit h;
    path.closest(point, false, h);
    double u = path.pieces[h.piece].toParam(h.t);
    const double lo = m_knots[m_degree], hi = m_knots[m_ctrl.size()];
    for (int i = 0; i < 20; ++i) {
        const AcGeVector3d d1 = deriv(u);
        const double dd = d1.dotProduct(d1);
        if (dd <= 0.0) break;
        u = std::clamp(u - (eval(u) - point).dotProduct(d1) / dd, lo, hi);
    }
    param = u;
    return Acad::eOk;
}

// Returns a new spline that the caller owns. It meets this curve at the sample points and only
// approximates it between them. Its parameters start at 0 and run with chord length, so they do
// not continue the values a to b.
AcDbCurve* AcDbSpline::subCurve(double a, double b) const {
    // Re-interpolated through the fit points inside the range (or samples).
    AcGePoint3dArray pts;
    pts.append(eval(a));
    // Eight steps per knot span: a cubic with 7 control points has up to 4 spans, giving 32 steps
    // and 33 points.
    const int samples = 8 * std::max(1, static_cast<int>(m_ctrl.size()) - m_degree);
    for (int i = 1; i < samples; ++i)
        pts.append(eval(a + (b - a) * i / samples));
    pts.append(eval(b));
    // Fitting supports degree 3 at most, so higher degrees are lowered; the plus one turns the
    // degree into the order the constructor takes.
    AcDbSpline* s = new AcDbSpline(pts, std::min(m_degree, 3) + 1, 0.0);
    s->setPropertiesFrom(this);
    return s;
}

Acad::ErrorStatus AcDbSpline::getOffsetCurves(double, AcDbVoidPtrArray&) const {
    return Acad::eNotImplemented;
}

// Moving the control points moves the whole curve for any affine matrix, so knots and weights
// stay. The fit points must follow, or the next stretch would put the curve back.
Acad::ErrorStatus AcDbSpline::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcGePoint3d& p : m_ctrl)
        p = xform * p;
    for (AcGePoint3d& p : m_fit)
        p = xform * p;
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getGeomExtents(AcDbExtents& extents) const {
    return AcDbCurve::getGeomExtents(extents);
}

Acad::ErrorStatus AcDbSpline::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    for (const AcGePoint3d& p : (m_fit.empty() ? m_ctrl : m_fit))
        stretchPoints.append(p);
    return Acad::eOk;
}

// Indices refer to the list getStretchPoints returned: fit points if there are some, otherwise
// control points. Indices out of range are ignored and repeated ones move their point again.
Acad::ErrorStatus AcDbSpline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    std::vector<AcGePoint3d>& pts = m_fit.empty() ? m_ctrl : m_fit;
    for (int i : indices)
        if (i >= 0 && static_cast<size_t>(i) < pts.size()) pts[i] += offset;
    if (!m_fit.empty()) interpolate();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                            AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbSpline::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

// Lists are written as a count followed by their values, in the order fit points, control points,
// knots, weights. dwgInFields must read them in the same order.
Acad::ErrorStatus AcDbSpline::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kSplineVersion);
    filer->writeInt16(static_cast<Adesk::Int16>(m_degree));
    filer->writeBool(m_closed);
    filer->writeBool(m_periodic);
    filer->writeDouble(m_fitTol);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_fit.size()));
    for (const AcGePoint3d& p : m_fit)
        filer->writePoint3d(p);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_ctrl.size()));
    for (const AcGePoint3d& p : m_ctrl)
        filer->writePoint3d(p);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_knots.size()));
    for (double k : m_knots)
        filer->writeDouble(k);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_weights.size()));
    for (double w : m_weights)
        filer->writeDouble(w);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbSpline::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kSplineVersion)) return Acad::eInvalidDwgVersion;
    Adesk::Int16 degree = 3;
    filer->readInt16(&degree);
    filer->readBool(&m_closed);
    filer->readBool(&m_periodic);
    filer->readDouble(&m_fitTol);
    auto readPoints = [&](std::vector<AcGePoint3d>& v) {
        Adesk::UInt32 count = 0;
        filer->readUInt32(&count);
        if (filer->filerStatus() != Acad::eOk) return;
        // A point takes three 8-byte doubles. Testing the count against the remaining bytes first
        // keeps a damaged count from causing a huge allocation: 240 bytes left allow 10 points at
        // most.
        if (count > filer->bytesLeft() / 24) {
            filer->setFilerStatus(Acad::eFilerError);
            return;
        }
        v.resize(count);
        for (AcGePoint3d& p : v)
            filer->readPoint3d(&p);
    };
    auto readDoubles = [&](std::vector<double>& v) {
        Adesk::UInt32 count = 0;
        filer->readUInt32(&count);
        if (filer->filerStatus() != Acad::eOk) return;
        if (count > filer->bytesLeft() / 8) {
            filer->setFilerStatus(Acad::eFilerError);
            return;
        }
        v.resize(count);
        for (double& d : v)
            filer->readDouble(&d);
    };
    readPoints(m_fit);
    readPoints(m_ctrl);
    readDoubles(m_knots);
    readDoubles(m_weights);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // The evaluation relies on these counts agreeing.
    const size_t n = m_ctrl.size();
    bool ordered = true;
    for (size_t i = 0; i < m_knots.size(); ++i)
        if (!std::isfinite(m_knots[i]) || (i > 0 && m_knots[i] < m_knots[i - 1])) ordered = false;
    // An empty spline is accepted, but with control points the counts must agree: 4 points of
    // degree 3 need 8 knots, and weights are either absent or one per point. The degree is also
    // bounded because basisFuns has fixed arrays.
    if (degree < 1 || degree > kMaxDegree || (n > 0 && m_knots.size() != n + degree + 1) || !ordered ||
        (n > 0 && n < static_cast<size_t>(degree) + 1) || (!m_weights.empty() && m_weights.size() != n)) {
        filer->setFilerStatus(Acad::eFilerError);
        return Acad::eFilerError;
    }
    m_degree = degree;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbSpline");
    const bool planar = isPlanar();
    int flags = 0;
    // The flag bits add up: a closed, rational, planar curve that is not periodic gives 1 + 4 + 8
    // = 13.
    if (isClosed()) flags |= 1;
    if (m_periodic) flags |= 2;
    if (!m_weights.empty()) flags |= 4;
    if (planar) flags |= 8;
    filer->writeInt16(70, static_cast<Adesk::Int16>(flags));
    filer->writeInt16(71, static_cast<Adesk::Int16>(m_degree));
    filer->writeInt16(72, static_cast<Adesk::Int16>(m_knots.size()));
    filer->writeInt16(73, static_cast<Adesk::Int16>(m_ctrl.size()));
    filer->writeInt16(74, static_cast<Adesk::Int16>(m_fit.size()));
    filer->writeDouble(42, 1e-10);
    filer->writeDouble(43, 1e-10);
    if (!m_fit.empty()) filer->writeDouble(44, m_fitTol);
    for (double k : m_knots)
        filer->writeDouble(40, k);
    for (double w : m_weights)
        filer->writeDouble(41, w);
    // Spline points are written in world coordinates, with no conversion to an object coordinate
    // system.
    for (const AcGePoint3d& p : m_ctrl)
        filer->writePoint3d(10, p);
    for (const AcGePoint3d& p : m_fit)
        filer->writePoint3d(11, p);
    return filer->filerStatus();
}
