/*
 * Declares an angular dimension defined by five points: both ends of two lines and the point its
 * arc passes through. The public accessors work on those points, and the protected overrides
 * supply what is particular to this kind of dimension, such as its DXF type, definition point and
 * drawn geometry.
 */
#pragma once

#include "db/AcDbDimension.h"

// The angle between two lines, shown by an arc through the arc point.
class AcDb2LineAngularDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDb2LineAngularDimension);

    AcDb2LineAngularDimension();
    AcDb2LineAngularDimension(const AcGePoint3d& xLine1Start, const AcGePoint3d& xLine1End,
                              const AcGePoint3d& xLine2Start, const AcGePoint3d& xLine2End,
                              const AcGePoint3d& arcPoint, const ACHAR* dimText = nullptr,
                              AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDb2LineAngularDimension() override;

    AcGePoint3d xLine1Start() const;
    Acad::ErrorStatus setXLine1Start(const AcGePoint3d& point);
    AcGePoint3d xLine1End() const;
    Acad::ErrorStatus setXLine1End(const AcGePoint3d& point);
    AcGePoint3d xLine2Start() const;
    Acad::ErrorStatus setXLine2Start(const AcGePoint3d& point);
    AcGePoint3d xLine2End() const;
    Acad::ErrorStatus setXLine2End(const AcGePoint3d& point);
    AcGePoint3d arcPoint() const;
    Acad::ErrorStatus setArcPoint(const AcGePoint3d& point);

    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    // Filing is sequential: dwgInFields has to read the fields in the order they are written here,
    // so change both together.
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    // 2 is the DXF type of a two-line angular dimension; the three-point form has its own, 5.
    int dxfKind() const override { return 2; }
    // The definition point here is the end of the second line, not the arc point.
    AcGePoint3d dxfDefPoint() const override { return m_l2End; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    void setDefPoint(int index, const AcGePoint3d& pt) override;
    bool isAngular() const override { return true; }

private:
    AcGePoint3d m_l1Start, m_l1End, m_l2Start, m_l2End, m_arc;
};
