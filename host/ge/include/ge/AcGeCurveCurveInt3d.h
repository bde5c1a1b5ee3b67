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

    int numIntPoints() const { return mNum; }
    AcGePoint3d intPoint(int i) const { return mPoints[i]; }
    // Parameters of the i-th point on curve1 and curve2.
    void getIntParams(int i, double& param1, double& param2) const {
        param1 = mParams1[i];
        param2 = mParams2[i];
    }
    bool overlap() const { return mOverlap; }
    // False when the pair is not one of the supported kinds.
    bool isSupported() const { return mSupported; }

private:
    void add(const AcGePoint3d& p, const AcGeCurve3d& c1, const AcGeCurve3d& c2, const AcGeTol& tol);

    int mNum = 0;
    bool mOverlap = false;
    bool mSupported = true;
    AcGePoint3d mPoints[kMaxPoints];
    double mParams1[kMaxPoints] = {};
    double mParams2[kMaxPoints] = {};
};
