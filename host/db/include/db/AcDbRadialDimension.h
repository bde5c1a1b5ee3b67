/*
 * Describes a radial dimension by its centre, a point on the curve and a leader length. No radius
 * is stored, so it follows from the two points: centre (0,0,0) and chord point (3,4,0) give 5.
 * Moving one point alone can therefore change the measured value.
 */
#pragma once

#include "db/AcDbDimension.h"

// The radius of a circle or arc: centre and a point on it.
class AcDbRadialDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbRadialDimension);

    AcDbRadialDimension();
    AcDbRadialDimension(const AcGePoint3d& center, const AcGePoint3d& chordPoint, double leaderLength,
                        const ACHAR* dimText = nullptr, AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDbRadialDimension() override;

    AcGePoint3d center() const;
    Acad::ErrorStatus setCenter(const AcGePoint3d& point);
    AcGePoint3d chordPoint() const;
    Acad::ErrorStatus setChordPoint(const AcGePoint3d& point);
    double leaderLength() const;
    Acad::ErrorStatus setLeaderLength(double length);

    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    int dxfKind() const override { return 4; }
    // The centre is the DXF definition point, so the chord point has to be written separately.
    AcGePoint3d dxfDefPoint() const override { return m_center; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    void setDefPoint(int index, const AcGePoint3d& pt) override;
    // Points to a string literal, which lives as long as the program; callers must not free it.
    const ACHAR* textPrefix() const override { return L"R"; }
    AcGeVector3d textGrowth() const override;

private:
    AcGePoint3d m_center, m_chord;
    // Kept apart from the points, so setting it doesn't alter the radius.
    double m_leader = 0.0;
};
