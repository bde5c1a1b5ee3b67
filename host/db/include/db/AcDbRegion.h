#pragma once

#include <vector>

#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector2d.h"
#include "ge/AcGeVector3d.h"

// Pieces and outlines of the entities: the library's own geometry.
namespace cvdb {
class CurvePath;
}

// A plane area bounded by one closed loop (the stand-in keeps the boundary
// as vertices with bulges in the plane of its normal; no solid modeller).
class AcDbRegion : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegion);

    AcDbRegion();
    ~AcDbRegion() override;

    // One region per closed curve of curveSegments (or per chain of curves
    // that closes); eInvalidInput when a curve leaves the chain open.
    static Acad::ErrorStatus createFromCurves(const AcDbVoidPtrArray& curveSegments,
                                              AcDbVoidPtrArray& regions);

    AcGeVector3d normal() const;
    bool isNull() const;
    Acad::ErrorStatus getArea(double& area) const;
    Acad::ErrorStatus getPerimeter(double& perimeter) const;
    // Area properties in the plane through origin spanned by xAxis and
    // yAxis (coordinates in that plane): moments and product of inertia
    // about its axes, principal moments about the centroid (ascending) with
    // their directions, radii of gyration and the extents.
    Acad::ErrorStatus getAreaProp(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                  const AcGeVector3d& yAxis, double& perimeter, double& area,
                                  AcGePoint2d& centroid, double momInertia[2], double& prodInertia,
                                  double prinMoments[2], AcGeVector2d prinAxes[2], double radiiGyration[2],
                                  AcGePoint2d& extentsLow, AcGePoint2d& extentsHigh) const;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    AcGePoint3dArray& points, Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                    Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    // The boundary as lines and arcs.
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbImpl; // the geometry of the library reaches the outline through it
    bool buildOutline(cvdb::CurvePath& path) const;

    // An exact edge in the region's plane: a line c + u*t or an arc or
    // elliptical arc c + u cos t + v sin t (t from t0 to t1).
    struct Edge {
        bool conic = false;
        AcGePoint2d c;
        AcGeVector2d u, v;
        double t0 = 0.0, t1 = 1.0;
    };

    std::vector<AcGePoint2d> m_pts;
    std::vector<double> m_bulges;
    // Exact edges when the loop has elliptical ones (the vertices then
    // follow them closely); empty when the vertices are exact.
    std::vector<Edge> m_edges;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_elevation = 0.0;
};
