/*
 * Describes an ordinate dimension by three points and an axis flag, with no stored distance. The
 * protected overrides plug this kind into AcDbDimension: one group supplies its DXF data,
 * kindGeometry its drawn parts and text placement, and the last pair gives indexed access to its
 * definition points.
 */
#pragma once

#include "db/AcDbDimension.h"

// The X or Y distance of a feature point from an origin, shown by a leader.
class AcDbOrdinateDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbOrdinateDimension);

    AcDbOrdinateDimension();
    AcDbOrdinateDimension(Adesk::Boolean useXAxis, const AcGePoint3d& definingPoint,
                          const AcGePoint3d& leaderEndPoint, const ACHAR* dimText = nullptr,
                          AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDbOrdinateDimension() override;

    Adesk::Boolean isUsingXAxis() const;
    Adesk::Boolean isUsingYAxis() const;
    Acad::ErrorStatus useXAxis();
    Acad::ErrorStatus useYAxis();
    AcGePoint3d origin() const;
    Acad::ErrorStatus setOrigin(const AcGePoint3d& point);
    AcGePoint3d definingPoint() const;
    Acad::ErrorStatus setDefiningPoint(const AcGePoint3d& point);
    AcGePoint3d leaderEndPoint() const;
    Acad::ErrorStatus setLeaderEndPoint(const AcGePoint3d& point);

    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    // Tells this kind apart from the others, such as 0 for the rotated and 4 for the radial
    // dimension.
    int dxfKind() const override { return 6; }
    // The origin is the DXF definition point here, not m_defining, despite that member's name.
    AcGePoint3d dxfDefPoint() const override { return m_origin; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    void setDefPoint(int index, const AcGePoint3d& pt) override;

private:
    AcGePoint3d m_origin, m_defining, m_leaderEnd;
    // One flag covers both axes, so X and Y can't both be selected; a new object starts on X.
    bool m_xAxis = true;
};
