/*
 * Evaluates, cuts and reverses plane NURBS curves given by degree, control points, knots and
 * optional weights. Points are first lifted to weighted coordinates, where rational and plain
 * curves take the same linear blends, and are divided by the weight at the end. nurbsPiece cuts by
 * inserting knots until the curve touches a control point at both ends. It checks valid() itself,
 * while nurbsPoint expects a valid curve.
 */
#include "Nurbs2d.h"

#include <algorithm>
#include <array>

namespace cvdb {

namespace {

using Hom = std::array<double, 3>; // w x, w y, w

std::vector<Hom> homogeneous(const Nurbs2d& c) {
    std::vector<Hom> h;
    h.reserve(c.ctrl.size());
    for (size_t i = 0; i < c.ctrl.size(); ++i) {
        const double w = c.weights.empty() ? 1.0 : c.weights[i];
        h.push_back({c.ctrl[i].x * w, c.ctrl[i].y * w, w});
    }
    return h;
}

// The knot span holding t: knots[k] <= t < knots[k + 1], within degree .. n.
size_t spanOf(const std::vector<double>& knots, int degree, size_t n, double t) {
    size_t k = static_cast<size_t>(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin());
    k = k == 0 ? 0 : k - 1;
    // The clamp matters at the end parameter: for knots 0 0 0 1 1 1, degree 2 and n = 2, t = 1
    // gives k = 5, brought back to 2.
    return std::clamp(k, static_cast<size_t>(degree), n);
}

// Inserts t once (Boehm).
void insertKnot(std::vector<double>& knots, std::vector<Hom>& pts, int p, double t) {
    const size_t k = spanOf(knots, p, pts.size() - 1, t);
    std::vector<Hom> q(pts.size() + 1);
    for (size_t i = 0; i < q.size(); ++i) {
        if (i + p <= k) {
            q[i] = pts[i];
        } else if (i > k) {
            q[i] = pts[i - 1];
        } else {
            // Blends with the old knots, which is why t goes into the knot vector afterwards.
            // Inserting 0.5 into 0 0 0 1 1 1 gives a = 0.5 for both middle points.
            const double den = knots[i + p] - knots[i];
            const double a = den > 0.0 ? (t - knots[i]) / den : 0.0;
            for (int c = 0; c < 3; ++c)
                q[i][c] = a * pts[i][c] + (1.0 - a) * pts[i - 1][c];
        }
    }
    knots.insert(knots.begin() + static_cast<long>(k) + 1, t);
    pts = std::move(q);
}

int multiplicity(const std::vector<double>& knots, double t) {
    // Exact comparison works here, since insertKnot stores the very value that is counted.
    return static_cast<int>(std::count(knots.begin(), knots.end(), t));
}

} // namespace

bool Nurbs2d::valid() const {
    return degree >= 1 && ctrl.size() > static_cast<size_t>(degree) &&
           knots.size() == ctrl.size() + static_cast<size_t>(degree) + 1 &&
           (weights.empty() || weights.size() == ctrl.size()) && std::is_sorted(knots.begin(), knots.end()) &&
           startParam() < endParam();
}

AcGePoint2d nurbsPoint(const Nurbs2d& c, double t) {
    const int p = c.degree;
    const std::vector<Hom> h = homogeneous(c);
    t = std::clamp(t, c.startParam(), c.endParam());
    const size_t k = spanOf(c.knots, p, h.size() - 1, t);
    // de Boor on the degree + 1 points of the span.
    std::vector<Hom> d(h.begin() + static_cast<long>(k - p), h.begin() + static_cast<long>(k) + 1);
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const size_t i = k - p + j;
            const double den = c.knots[i + p - r + 1] - c.knots[i];
            const double a = den > 0.0 ? (t - c.knots[i]) / den : 0.0;
            for (int q = 0; q < 3; ++q)
                d[j][q] = (1.0 - a) * d[j - 1][q] + a * d[j][q];
        }
    const Hom& r = d[p];
    return r[2] != 0.0 ? AcGePoint2d(r[0] / r[2], r[1] / r[2]) : AcGePoint2d(r[0], r[1]);
}

bool nurbsPiece(const Nurbs2d& c, double a, double b, Nurbs2d& piece) {
    if (!c.valid()) return false;
    const int p = c.degree;
    a = std::clamp(a, c.startParam(), c.endParam());
    b = std::clamp(b, c.startParam(), c.endParam());
    // Refuses an empty or reversed range, including one that is empty after clamping.
    if (!(a < b)) return false;
    std::vector<double> knots = c.knots;
    std::vector<Hom> pts = homogeneous(c);
    // Each end as a knot of multiplicity p: the curve passes through a control point there.
    for (double t : {a, b})
        for (int m = multiplicity(knots, t); m < p; ++m)
            insertKnot(knots, pts, p, t);
    const size_t lastA =
        static_cast<size_t>(std::upper_bound(knots.begin(), knots.end(), a) - knots.begin()) - 1;
    // Example with degree 2, knots 0 0 0 1 1 1, a = 0.25, b = 0.5: the knots become 0 0 0 .25 .25
    // .5 .5 1 1 1, so lastA = 4, ia = 3, ib = 5. Knots 2 to 7 and points 2 to 4 are kept.
    const size_t ia = lastA + 1 - p;
    const size_t ib = static_cast<size_t>(std::lower_bound(knots.begin(), knots.end(), b) - knots.begin());
    if (ia < 1 || ib + p >= knots.size() || ib < ia) return false;
    // The piece must be another object than c, whose weights are still read below.
    piece = Nurbs2d();
    piece.degree = p;
    piece.knots.assign(knots.begin() + static_cast<long>(ia) - 1,
                       knots.begin() + static_cast<long>(ib + p) + 1);
    // The outer knots come from neighbouring spans; setting them to a and b gives each end its
    // full multiplicity.
    piece.knots.front() = a;
    piece.knots.back() = b;
    const bool rational = !c.weights.empty();
    for (size_t i = ia - 1; i <= ib - 1; ++i) {
        const Hom& h = pts[i];
        piece.ctrl.emplace_back(h[0] / h[2], h[1] / h[2]);
        if (rational) piece.weights.push_back(h[2]);
    }
    return piece.valid();
}

void nurbsReverse(Nurbs2d& c) {
    if (c.knots.empty()) return;
    std::reverse(c.ctrl.begin(), c.ctrl.end());
    std::reverse(c.weights.begin(), c.weights.end());
    // Mirroring each knot within the same range keeps the order rising: 0 0 0 1 3 3 3 becomes 0 0
    // 0 2 3 3 3.
    const double sum = c.knots.front() + c.knots.back();
    std::vector<double> k(c.knots.rbegin(), c.knots.rend());
    for (double& x : k)
        x = sum - x;
    c.knots = std::move(k);
}

} // namespace cvdb
