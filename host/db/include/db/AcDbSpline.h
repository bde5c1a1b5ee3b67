/*
 * Declares a spline entity that holds two descriptions of one curve: optional fit points, and the
 * control points, knots and weights of its NURBS form. Fit points given through a constructor or
 * setFitData become control points and knots by way of interpolate, while setNurbsData takes the
 * NURBS form directly. The const eval and deriv take a knot-value parameter and yield a point or a
 * vector. Changing the fit points, degree or fit tolerance therefore calls for the NURBS arrays to
 * be brought into step.
 */
#pragma once

#include <vector>

#include "db/AcDbCurve.h"

// A NURBS curve, given by control points and knots, or by fit points through
// which it is interpolated (chord-length parameters, global interpolation).
// Parameter: the knot value.
class AcDbSpline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbSpline);

    AcDbSpline();
    // Through fit points; order 3 (quadratic) or 4 (cubic); fitTolerance 0
    // passes through every point.
    AcDbSpline(const AcGePoint3dArray& fitPoints, int order = 4, double fitTolerance = 0.0);
    // A constructor has no status to return; setNurbsData takes the same arguments and reports an
    // Acad::ErrorStatus.
    AcDbSpline(int degree, Adesk::Boolean rational, Adesk::Boolean closed, Adesk::Boolean periodic,
               const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
               const AcGeDoubleArray& weights, double controlPtTol = 0.0, double knotTol = 0.0);
    ~AcDbSpline() override;

    // By the usual NURBS rule the knot count is control points + degree + 1: a cubic with 4
    // control points has 8 knots, such as 0,0,0,0,1,1,1,1. A rational curve has one weight per
    // control point.
    Acad::ErrorStatus setNurbsData(int degree, Adesk::Boolean rational, Adesk::Boolean closed,
                                   Adesk::Boolean periodic, const AcGePoint3dArray& controlPoints,
                                   const AcGeDoubleArray& knots, const AcGeDoubleArray& weights,
                                   double controlPtTol = 0.0, double knotTol = 0.0);
    Acad::ErrorStatus getNurbsData(int& degree, Adesk::Boolean& rational, Adesk::Boolean& closed,
                                   Adesk::Boolean& periodic, AcGePoint3dArray& controlPoints,
                                   AcGeDoubleArray& knots, AcGeDoubleArray& weights, double& controlPtTol,
                                   double& knotTol) const;
    // Takes the degree, whereas the fit-point constructor takes the order, which is one higher:
    // order 4 there is degree 3 here.
    Acad::ErrorStatus setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance);
    Acad::ErrorStatus getFitData(AcGePoint3dArray& fitPoints, int& degree, double& fitTolerance) const;
    Adesk::Boolean hasFitData() const;
    int numFitPoints() const;
    Acad::ErrorStatus getFitPointAt(int index, AcGePoint3d& point) const;
    int numControlPoints() const;
    Acad::ErrorStatus getControlPointAt(int index, AcGePoint3d& point) const;
    int degree() const;
    Adesk::Boolean isRational() const;
    Adesk::Boolean isPlanar() const;

    Adesk::Boolean isClosed() const override;
    Adesk::Boolean isPeriodic() const override { return false; }
    // The range need not begin at 0: a clamped cubic with knots 2,2,2,2,5,5,5,5 runs from 2 to 5.
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& firstDeriv) const override;
    // An override hides the base overloads of the same name, so the using declarations below bring
    // them back.
    Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                        Adesk::Boolean extend = false) const override;
    using AcDbCurve::getClosestPointTo;
    using AcDbCurve::getFirstDeriv;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
    Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const override;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    // The indices are positions in the array that getStretchPoints fills, so both must keep the
    // same point order.
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    // Must read the fields in the order and types in which dwgOutFields writes them.
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    bool buildPath(cvdb::CurvePath& path) const override;
    AcDbCurve* subCurve(double a, double b) const override;

private:
    // Control points and knots from the fit points.
    bool interpolate();
    AcGePoint3d eval(double u) const;
    AcGeVector3d deriv(double u) const;

    // Cubic, matching the constructor's default order of 4.
    int m_degree = 3;
    bool m_closed = false;
    bool m_periodic = false;
    double m_fitTol = 0.0;
    std::vector<AcGePoint3d> m_fit;
    std::vector<AcGePoint3d> m_ctrl;
    // Non-decreasing; its length is tied to m_ctrl and m_degree, so the three change together.
    std::vector<double> m_knots;
    std::vector<double> m_weights; // empty: not rational
};
