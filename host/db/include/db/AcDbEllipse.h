#pragma once

#include "db/AcDbCurve.h"

// An ellipse or elliptical arc: centre, major half axis (a vector), ratio of
// minor to major length and the normal; the minor axis is normal x major.
// The parameter p gives centre + major cos p + minor sin p; the angles are
// the polar angles of the points, measured from the major axis.
class AcDbEllipse : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbEllipse);

    AcDbEllipse();
    AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                double radiusRatio, double startAngle = 0.0, double endAngle = AcGe::kTwoPi);
    ~AcDbEllipse() override;

    AcGePoint3d center() const;
    Acad::ErrorStatus setCenter(const AcGePoint3d& center);
    AcGeVector3d normal() const;
    AcGeVector3d majorAxis() const;
    AcGeVector3d minorAxis() const;
    double radiusRatio() const;
    Acad::ErrorStatus setRadiusRatio(double ratio);
    double startAngle() const;
    Acad::ErrorStatus setStartAngle(double angle);
    double endAngle() const;
    Acad::ErrorStatus setEndAngle(double angle);
    Acad::ErrorStatus setStartParam(double param);
    Acad::ErrorStatus setEndParam(double param);
    double paramAtAngle(double angle) const;
    double angleAtParam(double param) const;
    Acad::ErrorStatus get(AcGePoint3d& center, AcGeVector3d& unitNormal, AcGeVector3d& majorAxis,
                          double& radiusRatio, double& startAngle, double& endAngle) const;
    // Everything at once, with angles.
    Acad::ErrorStatus set(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                          const AcGeVector3d& majorAxis, double radiusRatio, double startAngle = 0.0,
                          double endAngle = AcGe::kTwoPi);
    Acad::ErrorStatus setAxes(const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis);
    bool isNull() const;

    Adesk::Boolean isClosed() const override;
    Adesk::Boolean isPeriodic() const override { return isClosed(); }
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const override;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    // Under a non-uniform scale the copy is an ellipse (or elliptical arc).
    Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Like set(), but the start and end are ellipse parameters, not angles.
    Acad::ErrorStatus setWithParams(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                    const AcGeVector3d& majorAxis, double radiusRatio, double startParam,
                                    double endParam);

protected:
    // Draws itself as a circle, an arc or a polyline through its points.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;
    bool buildPath(cvdb::CurvePath& path) const override;
    AcDbCurve* subCurve(double a, double b) const override;

private:
    AcGePoint3d m_center;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    AcGeVector3d m_major{1.0, 0.0, 0.0};
    double m_ratio = 1.0;
    double m_startParam = 0.0, m_endParam = AcGe::kTwoPi;
};
