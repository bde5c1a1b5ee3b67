/*
 * The constructor does all the work: it sorts the two curves by kind, sends the pair to the
 * matching intersection routine and collects the results through add. Stored points are distinct
 * within the tolerance and carry their parameter on both curves. A shared stretch sets m_overlap
 * instead of giving points, and a curve that is neither linear, circular nor elliptical clears
 * m_supported.
 */
#include "ge/AcGeCurveCurveInt3d.h"

#include <memory>

#include "AcGeEllipseMath.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeEllipArc3d.h"
#include "ge/AcGeLinearEnt3d.h"

namespace {

enum class Kind { kLinear, kCircle, kEllipse, kOther };

Kind kindOf(const AcGeCurve3d& c) {
    if (c.isKindOf(AcGe::kLinearEnt3d)) return Kind::kLinear;
    if (c.isKindOf(AcGe::kCircArc3d)) return Kind::kCircle;
    if (c.isKindOf(AcGe::kEllipArc3d)) return Kind::kEllipse;
    return Kind::kOther;
}

AcGeEllipArc3d asEllipse(const AcGeCurve3d& c) {
    return c.isKindOf(AcGe::kCircArc3d) ? AcGeEllipArc3d(static_cast<const AcGeCircArc3d&>(c))
                                        : static_cast<const AcGeEllipArc3d&>(c);
}

} // namespace

void AcGeCurveCurveInt3d::add(const AcGePoint3d& p, const AcGeCurve3d& c1, const AcGeCurve3d& c2,
                              const AcGeTol& tol) {
    // The same place can arrive twice, for example as the end of both curves, and is stored once.
    for (int i = 0; i < m_num; ++i)
        if (m_points[i].isEqualTo(p, tol)) return;
    if (m_num == kMaxPoints) return;
    m_points[m_num] = p;
    // paramOf gives the nearest parameter, so a point that is off a curve by the tolerance still
    // gets one inside its range.
    m_params1[m_num] = c1.paramOf(p, tol);
    m_params2[m_num] = c2.paramOf(p, tol);
    ++m_num;
}

AcGeCurveCurveInt3d::AcGeCurveCurveInt3d(const AcGeCurve3d& c1, const AcGeCurve3d& c2, const AcGeTol& tol) {
    const Kind k1 = kindOf(c1), k2 = kindOf(c2);
    if (k1 == Kind::kOther || k2 == Kind::kOther) {
        m_supported = false;
        return;
    }
    int num = 0;
    AcGePoint3d p[4];
    if (k1 == Kind::kLinear && k2 == Kind::kLinear) {
        const auto& l1 = static_cast<const AcGeLinearEnt3d&>(c1);
        const auto& l2 = static_cast<const AcGeLinearEnt3d&>(c2);
        if (l1.isColinearTo(l2, tol)) {
            AcGeLinearEnt3d* common = nullptr;
            if (l1.overlap(l2, common, tol)) {
                // overlap hands over a new entity; the unique_ptr deletes it on leaving the block.
                std::unique_ptr<AcGeLinearEnt3d> owned(common);
                double s, e;
                owned->getInterval(s, e);
                // Collinear segments covering 0 to 2 and 2 to 5 share a piece of length 0 and
                // count as touching at 2. An unbounded common part has infinite length and counts
                // as an overlap.
                if (e - s > tol.equalPoint())
                    m_overlap = true;
                else
                    add(owned->evalPoint(s), c1, c2, tol); // the ends touch
            }
        } else if (l1.intersectWith(l2, p[0], tol)) {
            add(p[0], c1, c2, tol);
        }
        return;
    }
    if (k1 == Kind::kLinear || k2 == Kind::kLinear) {
        // The line is picked out whichever side it came in on, but add still gets c1 and c2 in the
        // constructor's order, so the two parameter lists stay with their curves.
        const auto& line = static_cast<const AcGeLinearEnt3d&>(k1 == Kind::kLinear ? c1 : c2);
        const AcGeCurve3d& other = k1 == Kind::kLinear ? c2 : c1;
        if (kindOf(other) == Kind::kCircle)
            static_cast<const AcGeCircArc3d&>(other).intersectWith(line, num, p[0], p[1], tol);
        else
            static_cast<const AcGeEllipArc3d&>(other).intersectWith(line, num, p[0], p[1], tol);
        for (int i = 0; i < num; ++i)
            add(p[i], c1, c2, tol);
        return;
    }
    // Two conics. Coincident curves first: they overlap if a middle point of
    // one lies on the other; otherwise they can only share end points.
    bool coincident = false;
    if (k1 == Kind::kCircle && k2 == Kind::kCircle) {
        const auto& a1 = static_cast<const AcGeCircArc3d&>(c1);
        const auto& a2 = static_cast<const AcGeCircArc3d&>(c2);
        // Opposite normals count as parallel too, so circles running in opposite directions can
        // coincide.
        coincident = a1.center().isEqualTo(a2.center(), tol) && a1.normal().isParallelTo(a2.normal(), tol) &&
                     std::fabs(a1.radius() - a2.radius()) <= tol.equalPoint();
        if (!coincident) {
            a1.intersectWith(a2, num, p[0], p[1], tol);
            for (int i = 0; i < num; ++i)
                add(p[i], c1, c2, tol);
            return;
        }
    } else {
        const AcGeEllipArc3d e1 = asEllipse(c1), e2 = asEllipse(c2);
        double t[4];
        // The parameters belong to e1 and to the full ellipses, so both arcs' ranges are checked
        // afterwards; for e2 the point is first turned into a parameter of its own.
        const int n = acge_detail::ellipseEllipseParams(e1, e2, tol, t, coincident);
        if (!coincident) {
            for (int i = 0; i < n; ++i) {
                if (!e1.isInParamRange(t[i], tol)) continue;
                const AcGePoint3d q = e1.evalPoint(t[i]);
                if (e2.isInParamRange(e2.paramOfProjected(q), tol)) add(q, c1, c2, tol);
            }
            return;
        }
    }
    double s1, e1, s2, e2;
    c1.getInterval(s1, e1);
    c2.getInterval(s2, e2);
    if (c2.isOn(c1.evalPoint(0.5 * (s1 + e1)), tol) || c1.isOn(c2.evalPoint(0.5 * (s2 + e2)), tol)) {
        m_overlap = true;
        return;
    }
    // Two half circles that make up a full one share both ends; add reduces the four points to
    // two.
    const AcGePoint3d ends[4] = {c1.evalPoint(s1), c1.evalPoint(e1), c2.evalPoint(s2), c2.evalPoint(e2)};
    for (const AcGePoint3d& q : ends)
        if (c1.isOn(q, tol) && c2.isOn(q, tol)) add(q, c1, c2, tol);
}
