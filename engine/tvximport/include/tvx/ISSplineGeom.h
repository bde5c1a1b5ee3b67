// ISSplineGeom: a spline through points in file order.
#pragma once

#include "tvx/ISPenGeom.h"

#include <vector>

class ISSplineGeom : public ISPenGeom {
public:
    int TypeCode() const override { return 23; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    // Recomputes the extents only; the points stay.
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override;
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override { return p; }
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override { return p; }

    // Empty with fewer than two points, else the points' bounding rectangle.
    void UpdateExtents();

    std::int16_t kind = 0;
    std::int16_t splineFlags = 0; // the record's own flags (not the element flags)
    std::vector<ISPoint> points;
};
