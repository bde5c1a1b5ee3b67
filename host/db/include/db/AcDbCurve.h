#pragma once

#include "db/AcadErrorStatus.h"
#include "db/AcDbEntity.h"
#include "ge/AcGePlane.h"

// Pieces and outlines of the entities: the library's own geometry.
namespace cvdb {
class CurvePath;
}

// Abstract base of every curve entity. The parameter of each kind is the
// host's: a line's runs from 0 to its length, a circle's and an arc's is the
// angle about the normal from the arbitrary-axis X direction, an ellipse's is
// the ellipse parameter, a polyline's is vertex index plus fraction.
class AcDbCurve : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbCurve);

    ~AcDbCurve() override;

    virtual Adesk::Boolean isClosed() const;
    virtual Adesk::Boolean isPeriodic() const;

    virtual Acad::ErrorStatus getStartParam(double& param) const;
    virtual Acad::ErrorStatus getEndParam(double& param) const;
    virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const;
    virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
    virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
    virtual Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& point, double& dist) const;
    virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& firstDeriv) const;
    virtual Acad::ErrorStatus getFirstDeriv(const AcGePoint3d& point, AcGeVector3d& firstDeriv) const;

    virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                                Adesk::Boolean extend = false) const;
    // Closest along a projection direction: curve and point are projected
    // onto the plane normal to direction, the result lies on the curve.
    virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, const AcGeVector3d& direction,
                                                AcGePoint3d& pointOnCurve,
                                                Adesk::Boolean extend = false) const;

    // New curves outside the database; the caller owns them.
    virtual Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane,
                                                     AcDbCurve*& projectedCurve) const;
    virtual Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const;
    virtual Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params,
                                             AcDbVoidPtrArray& curveSegments) const;
    virtual Acad::ErrorStatus getSplitCurves(const AcGePoint3dArray& points,
                                             AcDbVoidPtrArray& curveSegments) const;

    virtual Acad::ErrorStatus getArea(double& area) const;

    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    AcGePoint3dArray& points, Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                    Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;

protected:
    friend class AcDbImpl; // the geometry of the library reaches the pieces through it
    // The curve as pieces (the library's own geometry).
    virtual bool buildPath(cvdb::CurvePath& path) const = 0;
    AcDbCurve();
    // The piece of the curve from parameter a to b (a < b) as a new curve; the
    // split operations build on it. Default: not supported.
    virtual AcDbCurve* subCurve(double a, double b) const;
};
