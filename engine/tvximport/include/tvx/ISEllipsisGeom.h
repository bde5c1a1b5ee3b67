// The ellipse family: ellipses (and elliptic arcs) and ellipses with a
// cross mark. radiusX lies along the rotation direction; the start angle is
// counted from it.
#pragma once

#include "tvx/ISPenGeom.h"

class ISEllipsisGeom : public ISPenGeom {
public:
    int TypeCode() const override { return 13; }
    bool IsEqual(const ISGeom& other) const override;
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override;
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override {
        (void)p;
        return center;
    }
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override {
        (void)p;
        return center;
    }
    void Intersect(ISIntersectionLists& lists, const ISGeom& other) const override;
    void IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const override;

    void UpdateExtents();

    ISPoint center;
    double radiusX = 0.0;
    double radiusY = 0.0;
    double rotation = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;

protected:
    void CopyEllipseTo(ISEllipsisGeom& copy) const;
};

// Clones into a plain ellipse.
class ISEllipsisCrossGeom : public ISEllipsisGeom {
public:
    int TypeCode() const override { return 17; }
};
