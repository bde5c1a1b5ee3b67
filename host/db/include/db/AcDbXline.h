/*
 * Describes a straight line by a base point and a unit direction, and offers it through the
 * general curve interface. The ray reuses the same two fields and nearly all the methods; it
 * differs through the virtual isRay and its own DXF output. Callers should set the base point
 * before the second point, because the direction is measured from the current base.
 */
#pragma once

#include "db/AcDbCurve.h"

// An unbounded construction line through a base point. Parameter: signed
// distance from the base point along the unit direction.
class AcDbXline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDbXline);

    AcDbXline();
    ~AcDbXline() override;

    AcGePoint3d basePoint() const;
    void setBasePoint(const AcGePoint3d& point);
    AcGeVector3d unitDir() const;
    // A zero vector is refused (eInvalidInput); others are made unit.
    Acad::ErrorStatus setUnitDir(const AcGeVector3d& dir);
    AcGePoint3d secondPoint() const { return basePoint() + unitDir(); }
    // Only the direction is kept, not the point. With base (1,2,0), the point (1,7,0) gives
    // (0,5,0), stored as (0,1,0), so secondPoint() then returns (1,3,0). The point must differ
    // from the base, since the zero vector is refused and that status is not passed on here.
    void setSecondPoint(const AcGePoint3d& point) { setUnitDir(point - basePoint()); }

    Adesk::Boolean isClosed() const override { return false; }
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& firstDeriv) const override;
    Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const override;
    Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane,
                                             AcDbCurve*& projectedCurve) const override;
    Acad::ErrorStatus getArea(double& area) const override;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    bool buildPath(cvdb::CurvePath& path) const override;
    // A ray starts at its base point; a construction line has no start.
    virtual bool isRay() const { return false; }
    AcDbCurve* subCurve(double a, double b) const override;

    AcGePoint3d m_base;
    // Must stay of unit length, or parameters stop being distances: with length 2, parameter 3
    // would lie 6 units from the base.
    AcGeVector3d m_dir{1.0, 0.0, 0.0};
};

// A half-infinite line from its base point. Parameter 0 at the base point.
class AcDbRay : public AcDbXline {
public:
    ACRX_DECLARE_MEMBERS(AcDbRay);

    AcDbRay();
    ~AcDbRay() override;

    // The DWG methods are not overridden, so a change to their field order in AcDbXline changes
    // rays too.
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    // Takes effect only once the AcDbRay part is under construction; a call from the AcDbXline
    // constructor still gets false.
    bool isRay() const override { return true; }
};
