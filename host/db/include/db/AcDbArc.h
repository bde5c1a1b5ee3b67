#pragma once

#include "db/AcDbCurve.h"

// A circular arc, counter-clockwise about its normal from the start angle to
// the end angle; angles from the arbitrary-axis X direction of the normal.
// Parameters are the angles (the end parameter above the start one).
class AcDbArc : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbArc);

    AcDbArc();
    AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle);
    AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
            double endAngle);
    ~AcDbArc() override;

    AcGePoint3d center() const;
    Acad::ErrorStatus setCenter(const AcGePoint3d& center);
    double radius() const;
    Acad::ErrorStatus setRadius(double radius);
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double startAngle() const;
    Acad::ErrorStatus setStartAngle(double angle);
    double endAngle() const;
    Acad::ErrorStatus setEndAngle(double angle);
    double thickness() const;
    Acad::ErrorStatus setThickness(double thickness);
    double totalAngle() const;
    double length() const { return totalAngle() * radius(); }

    Adesk::Boolean isClosed() const override { return false; }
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

protected:
    // Draws itself as a circle, an arc or a polyline through its points.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;
    bool buildPath(cvdb::CurvePath& path) const override;
    AcDbCurve* subCurve(double a, double b) const override;

private:
    AcGePoint3d m_center;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_radius = 0.0;
    double m_start = 0.0, m_end = 0.0;
    double m_thickness = 0.0;
};
