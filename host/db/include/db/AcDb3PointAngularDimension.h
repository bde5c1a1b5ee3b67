/*
 * Declares an angular dimension defined by four points: the centre, one point on either side of
 * the angle, and the point its arc passes through. With the vertex stored outright, no lines have
 * to be intersected to find it, unlike in the two-line form.
 */
#pragma once

#include "db/AcDbDimension.h"

// The angle at a centre point between two points, shown by an arc.
class AcDb3PointAngularDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDb3PointAngularDimension);

    AcDb3PointAngularDimension();
    AcDb3PointAngularDimension(const AcGePoint3d& centerPoint, const AcGePoint3d& xLine1Point,
                               const AcGePoint3d& xLine2Point, const AcGePoint3d& arcPoint,
                               const ACHAR* dimText = nullptr, AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDb3PointAngularDimension() override;

    AcGePoint3d centerPoint() const;
    Acad::ErrorStatus setCenterPoint(const AcGePoint3d& point);
    AcGePoint3d xLine1Point() const;
    Acad::ErrorStatus setXLine1Point(const AcGePoint3d& point);
    AcGePoint3d xLine2Point() const;
    Acad::ErrorStatus setXLine2Point(const AcGePoint3d& point);
    AcGePoint3d arcPoint() const;
    Acad::ErrorStatus setArcPoint(const AcGePoint3d& point);

    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    // A new stored field needs a place here and the same place in dwgInFields, as the filer reads
    // values back in sequence.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    // 5 is the DXF type of a three-point angular dimension.
    int dxfKind() const override { return 5; }
    // The arc point is the definition point here, whereas the two-line form gives a line end.
    AcGePoint3d dxfDefPoint() const override { return m_arc; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    void setDefPoint(int index, const AcGePoint3d& pt) override;
    bool isAngular() const override { return true; }

private:
    AcGePoint3d m_center, m_x1, m_x2, m_arc;
};
