/*
 * Declares a linear dimension defined by two extension points, a point on the dimension line and
 * an oblique angle. The direction comes from the extension points, so moving either of them can
 * turn the dimension line as well.
 */
#pragma once

#include "db/AcDbDimension.h"

// A linear dimension measured along the line between its extension points.
class AcDbAlignedDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbAlignedDimension);

    AcDbAlignedDimension();
    AcDbAlignedDimension(const AcGePoint3d& xLine1Point, const AcGePoint3d& xLine2Point,
                         const AcGePoint3d& dimLinePoint, const ACHAR* dimText = nullptr,
                         AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDbAlignedDimension() override;

    AcGePoint3d xLine1Point() const;
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& point);
    AcGePoint3d xLine2Point() const;
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& point);
    AcGePoint3d dimLinePoint() const;
    Acad::ErrorStatus setDimLinePoint(const AcGePoint3d& point);
    double oblique() const;
    Acad::ErrorStatus setOblique(double angle);

    // The result comes back through value, and the returned status tells whether it could be
    // obtained.
    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    // Direction of the dimension line (world): from the first to the second extension point.
    AcGeVector3d lineDirection() const;
    // 1 is the DXF type of an aligned dimension.
    int dxfKind() const override { return 1; }
    // The definition point is the one that places the dimension line, not an extension point.
    AcGePoint3d dxfDefPoint() const override { return m_dimLine; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    void setDefPoint(int index, const AcGePoint3d& pt) override;

    // Protected, not private as in the angular dimensions: a derived class can change these points
    // directly, without going through the setters.
    AcGePoint3d m_x1, m_x2, m_dimLine;
    double m_oblique = 0.0;
};
