/*
 * Describes a diameter by two stored points and a leader length, and fills in what the base
 * dimension leaves to each kind: the measured value, the drawn geometry, the definition points and
 * the DXF fields.
 */
#pragma once

#include "db/AcDbDimension.h"

// The diameter of a circle: two opposite points on it.
class AcDbDiametricDimension : public AcDbDimension {
public:
    ACRX_DECLARE_MEMBERS(AcDbDiametricDimension);

    AcDbDiametricDimension();
    AcDbDiametricDimension(const AcGePoint3d& chordPoint, const AcGePoint3d& farChordPoint,
                           double leaderLength, const ACHAR* dimText = nullptr,
                           AcDbObjectId dimStyle = AcDbObjectId::kNull);
    ~AcDbDiametricDimension() override;

    AcGePoint3d chordPoint() const;
    Acad::ErrorStatus setChordPoint(const AcGePoint3d& point);
    AcGePoint3d farChordPoint() const;
    Acad::ErrorStatus setFarChordPoint(const AcGePoint3d& point);
    double leaderLength() const;
    Acad::ErrorStatus setLeaderLength(double length);

    Acad::ErrorStatus measurement(double& value) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

protected:
    int dxfKind() const override { return 3; }
    // The far chord point doubles as the DXF definition point, so changing m_far changes both.
    AcGePoint3d dxfDefPoint() const override { return m_far; }
    void dxfOutKind(AcDbDxfFiler* filer) const override;
    void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos, double& textAngle) const override;
    void getDefPoints(std::vector<AcGePoint3d>& pts) const override;
    // The index must follow the order in which getDefPoints lists the points, or the wrong one
    // moves.
    void setDefPoint(int index, const AcGePoint3d& pt) override;
    // In drawing text %%c is the control code for the diameter sign.
    const ACHAR* textPrefix() const override { return L"%%c"; }

private:
    // The circle follows from these two: (0,0,0) and (6,8,0) give diameter 10 and centre (3,4,0).
    AcGePoint3d m_chord, m_far;
    double m_leader = 0.0;
};
