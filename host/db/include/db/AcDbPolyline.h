#pragma once

#include <vector>

#include "db/AcDbCurve.h"
#include "ge/AcGePoint2d.h"

// The lightweight polyline: vertices in the plane of its normal at its
// elevation, each with the bulge (tan of a quarter of the included angle,
// positive counter-clockwise) and widths of the segment that starts there.
// Parameter: vertex index plus the fraction of the segment.
class AcDbPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyline);

    AcDbPolyline();
    explicit AcDbPolyline(unsigned int numVerts);
    ~AcDbPolyline() override;

    unsigned int numVerts() const;
    // Inserts before index (index == numVerts appends). Widths of -1 mean the
    // default (the constant width).
    Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                  double startWidth = -1.0, double endWidth = -1.0);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    Acad::ErrorStatus reset(Adesk::Boolean reuse, unsigned int numVerts);
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    // World coordinates of a vertex.
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
    Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
    Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
    Acad::ErrorStatus getConstantWidth(double& width) const;
    Acad::ErrorStatus setConstantWidth(double width);
    double elevation() const;
    void setElevation(double elevation);
    AcGeVector3d normal() const;
    void setNormal(const AcGeVector3d& normal);
    double thickness() const;
    Acad::ErrorStatus setThickness(double thickness);
    void setClosed(Adesk::Boolean closed);
    Adesk::Boolean isOnlyLines() const;

    Adesk::Boolean isClosed() const override;
    Adesk::Boolean isPeriodic() const override { return false; }
    Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const override;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    // One line or arc per segment.
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    bool buildPath(cvdb::CurvePath& path) const override;
    AcDbCurve* subCurve(double a, double b) const override;

private:
    struct Vertex {
        AcGePoint2d pt;
        double bulge = 0.0;
        double startWidth = -1.0;
        double endWidth = -1.0;
    };
    std::vector<Vertex> m_verts;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_elevation = 0.0;
    double m_thickness = 0.0;
    double m_constWidth = 0.0;
    bool m_closed = false;
};
