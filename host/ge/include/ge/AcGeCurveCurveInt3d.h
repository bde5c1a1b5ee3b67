#pragma once

#include "ge/AcGeCurve3d.h"

// Intersections of two curves (lines, rays, segments, circular and
// elliptical arcs), computed on construction. At most four points; curves
// that share a stretch (colinear lines, coincident circles or ellipses)
// report overlap() and no points.
class AcGeCurveCurveInt3d {
public:
    static constexpr int kMaxPoints = 4;

    AcGeCurveCurveInt3d(const AcGeCurve3d& curve1, const AcGeCurve3d& curve2,
                        const AcGeTol& tol = AcGeContext::gTol);

    int numIntPoints() const { return m_num; }
    AcGePoint3d intPoint(int i) const { return m_points[i]; }
    // Parameters of the i-th point on curve1 and curve2.
    void getIntParams(int i, double& param1, double& param2) const {
        param1 = m_params1[i];
        param2 = m_params2[i];
    }
    bool overlap() const { return m_overlap; }
    // False when the pair is not one of the supported kinds.
    bool isSupported() const { return m_supported; }

private:
    void add(const AcGePoint3d& p, const AcGeCurve3d& c1, const AcGeCurve3d& c2, const AcGeTol& tol);

    int m_num = 0;
    bool m_overlap = false;
    bool m_supported = true;
    AcGePoint3d m_points[kMaxPoints];
    double m_params1[kMaxPoints] = {};
    double m_params2[kMaxPoints] = {};
};
