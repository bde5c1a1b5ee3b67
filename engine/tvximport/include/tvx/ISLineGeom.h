// The line family: lines, construction lines and tangent lines.
#pragma once

#include "tvx/ISPenGeom.h"

// Holds a pen-drawn segment as two end points, with the inherited extents as a rectangle derived
// from them. The construction and tangent kinds share its fields, geometry and intersection
// overrides, and differ in type code, cloning and, for tangents, record reading.
class ISLineGeom : public ISPenGeom {
public:
    // Both ends start at (0, 0), but extents stay the empty rectangle until UpdateExtents runs.
    ISLineGeom() = default;
    // A line between two points, its extents computed.
    ISLineGeom(const ISPoint& start, const ISPoint& end);

    int TypeCode() const override { return 11; }
    bool IsEqual(const ISGeom& other) const override;
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override;
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override;
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override;
    void Intersect(ISIntersectionLists& lists, const ISGeom& other) const override;
    void IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const override;
    void IntersectArc(ISIntersectionLists& lists, const ISArcGeom& arc) const override;
    void IntersectEllipse(ISIntersectionLists& lists, const ISEllipsisGeom& ellipse) const override;
    bool GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scale) const override;
    bool IsValid() const override;

    // The end points are public and plain assignment leaves extents stale, so call this after
    // setting either one directly.
    void UpdateExtents() { extents = ISRect::FromPoints(start, end); }

    ISPoint start;
    ISPoint end;

protected:
    void CopyLineTo(ISLineGeom& copy) const;
};

class ISConstructionLine : public ISLineGeom {
public:
    using ISLineGeom::ISLineGeom;
    int TypeCode() const override { return 24; }
    // Without its own override a copy would come from the line's Clone, which knows nothing of
    // code 24.
    std::unique_ptr<ISGeom> Clone() const override;
};

class ISTangentGeom : public ISLineGeom {
public:
    using ISLineGeom::ISLineGeom;
    int TypeCode() const override { return 31; }
    // Construction lines inherit the line's reader; tangents replace it.
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    std::unique_ptr<ISGeom> Clone() const override;
};
