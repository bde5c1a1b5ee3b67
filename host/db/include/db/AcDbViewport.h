/*
 * Keeps a rectangle on the sheet (centre, width, height) apart from the view shown inside it
 * (direction, target, view centre, view height, twist). Setters report through an ErrorStatus,
 * while getters hand the value back directly. The overrides let the general entity calls
 * transform, measure, stretch and file it.
 */
#pragma once

#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"

// A paper-space viewport: a window on the model seen along its view
// direction towards its target.
class AcDbViewport : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewport);

    AcDbViewport();
    ~AcDbViewport() override;

    AcGePoint3d centerPoint() const;
    Acad::ErrorStatus setCenterPoint(const AcGePoint3d& point);
    double width() const;
    Acad::ErrorStatus setWidth(double width);
    double height() const;
    Acad::ErrorStatus setHeight(double height);
    AcGeVector3d viewDirection() const;
    Acad::ErrorStatus setViewDirection(const AcGeVector3d& direction);
    AcGePoint3d viewTarget() const;
    Acad::ErrorStatus setViewTarget(const AcGePoint3d& target);
    AcGePoint2d viewCenter() const;
    Acad::ErrorStatus setViewCenter(const AcGePoint2d& center);
    double viewHeight() const;
    // The ratio of height() to this value is the scale of the view: height 100 with view height 50
    // shows the model at 2 to 1.
    Acad::ErrorStatus setViewHeight(double height);
    double twistAngle() const;
    Acad::ErrorStatus setTwistAngle(double angle);
    int number() const;
    // The field behind this int is an Adesk::Int16, so only -32768 to 32767 fits.
    Acad::ErrorStatus setNumber(int number);
    bool isOn() const;
    Acad::ErrorStatus setOn();
    Acad::ErrorStatus setOff();

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    // The indices are positions in the array that getStretchPoints fills, so both must keep one
    // point order.
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    AcGePoint3d m_center, m_target;
    AcGeVector3d m_viewDir{0.0, 0.0, 1.0};
    AcGePoint2d m_viewCenter;
    double m_width = 0.0, m_height = 0.0, m_viewHeight = 1.0, m_twist = 0.0;
    Adesk::Int16 m_number = 0;
    bool m_on = true;
};
