#pragma once

#include "db/AcDbDimension.h"

// A linear dimension measured along a fixed direction (rotation about the
// normal from its arbitrary-axis X direction). A kind of its own beside the
// aligned dimension, as in the host's class tree.
class AcDbRotatedDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbRotatedDimension);

    AcDbRotatedDimension();
    AcDbRotatedDimension(double rotation, const AcGePoint3d& xLine1Point, const AcGePoint3d& xLine2Point,
                         const AcGePoint3d& dimLinePoint, const ACHAR* dimText = nullptr,
                         AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDbRotatedDimension() override;

    AcGePoint3d xLine1Point() const;
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& point);
    AcGePoint3d xLine2Point() const;
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& point);
    AcGePoint3d dimLinePoint() const;
    Acad::ErrorStatus setDimLinePoint(const AcGePoint3d& point);
    double oblique() const;
    Acad::ErrorStatus setOblique(double angle);
    double rotation() const;
    Acad::ErrorStatus setRotation(double angle);

    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    // Direction of the dimension line (world).
    AcGeVector3d lineDirection() const;
    int dxfKind() const override { return 0; }
    AcGePoint3d dxfDefPoint() const override { return m_dimLine; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    void setDefPoint(int index, const AcGePoint3d& pt) override;

private:
    AcGePoint3d m_x1, m_x2, m_dimLine;
    double m_oblique = 0.0;
    double m_rotation = 0.0;
};
