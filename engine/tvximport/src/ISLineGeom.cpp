/*
 * Implements the straight segment and the types derived from it. Scale and Transform refresh the
 * extents after moving the end points, because closest-point queries and enclosing groups rely on
 * them. Intersection is dispatched twice: Intersect hands this line to the other geometry, whose
 * type then selects the matching routine. Derived types reuse the line's copying step but create
 * their own type when cloned.
 */
#include "tvx/ISLineGeom.h"

#include "tvx/ISArcGeom.h"
#include "tvx/ISEllipsisGeom.h"
#include "tvx/ISGeomStream.h"
#include "tvx/ISIntersect.h"

#include <cmath>

ISLineGeom::ISLineGeom(const ISPoint& s, const ISPoint& e) : start(s), end(e) {
    UpdateExtents();
}

// Compares the vector from start to end, not the position: (0,0)-(1,1) equals (5,5)-(6,6) if the
// pens match, while a reversed line differs.
bool ISLineGeom::IsEqual(const ISGeom& other) const {
    if (other.TypeCode() != 11) return false;
    const auto& line = static_cast<const ISLineGeom&>(other);
    return std::fabs((end.x - start.x) - (line.end.x - line.start.x)) < 1e-5 &&
           std::fabs((end.y - start.y) - (line.end.y - line.start.y)) < 1e-5 && SamePen(line);
}

void ISLineGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    stream.ReadDouble(start.x);
    stream.ReadDouble(start.y);
    stream.ReadDouble(end.x);
    stream.ReadDouble(end.y);
}

void ISLineGeom::Scale(double factor) {
    start.x *= factor;
    start.y *= factor;
    end.x *= factor;
    end.y *= factor;
    UpdateExtents();
}

void ISLineGeom::Transform(const ISMatrix& m) {
    start = m.Apply(start);
    end = m.Apply(end);
    UpdateExtents();
}

void ISLineGeom::CopyLineTo(ISLineGeom& copy) const {
    CopyPenTo(copy);
    copy.start = start;
    copy.end = end;
}

std::unique_ptr<ISGeom> ISLineGeom::Clone() const {
    auto copy = std::make_unique<ISLineGeom>();
    CopyLineTo(*copy);
    return copy;
}

// Projects p onto the endless line; t is the fraction of the way from start to end. For
// (0,0)-(10,0) and p = (15,3), t is 1.5 and the foot is (15,0). A nearly zero-length line returns
// start, which avoids dividing by zero.
ISPoint ISLineGeom::ClosestCarrierPoint(const ISPoint& p) const {
    double dx = end.x - start.x;
    double dy = end.y - start.y;
    if (std::fabs(dx) < 1e-5 && std::fabs(dy) < 1e-5) return start;
    double t = ((p.x - start.x) * dx + (p.y - start.y) * dy) / (dx * dx + dy * dy);
    return ISPoint{start.x + t * dx, start.y + t * dy};
}

ISPoint ISLineGeom::ClosestPoint(const ISPoint& p) const {
    ISPoint foot = ClosestCarrierPoint(p);
    // A foot inside the extents lies on the segment. The margin absorbs rounding, since the box of
    // a horizontal or vertical line has no thickness. A foot at (15,0) misses (0,0)-(10,0), so the
    // nearer end (10,0) is returned.
    if (extents.Inflated(1e-10).Contains(foot)) return foot;
    return p.DistanceTo(start) < p.DistanceTo(end) ? start : end;
}

void ISLineGeom::Intersect(ISIntersectionLists& lists, const ISGeom& other) const {
    other.IntersectLine(lists, *this);
}

void ISLineGeom::IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const {
    IntersectLineLine(lists, start, end, line.start, line.end);
}

void ISLineGeom::IntersectArc(ISIntersectionLists& lists, const ISArcGeom& arc) const {
    IntersectLineArc(lists, *this, arc);
}

void ISLineGeom::IntersectEllipse(ISIntersectionLists& lists, const ISEllipsisGeom& ellipse) const {
    IntersectLineEllipse(lists, *this, ellipse);
}

// Always succeeds, which ends the search of an enclosing group.
bool ISLineGeom::GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scaleOut) const {
    p1 = start;
    p2 = end;
    scaleOut = scale;
    tally += 3;
    return true;
}

// Rejects NaN only; infinite coordinates still pass.
bool ISLineGeom::IsValid() const {
    return !std::isnan(start.x) && !std::isnan(start.y) && !std::isnan(end.x) && !std::isnan(end.y);
}

std::unique_ptr<ISGeom> ISConstructionLine::Clone() const {
    auto copy = std::make_unique<ISConstructionLine>();
    CopyLineTo(*copy);
    return copy;
}

void ISTangentGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ISLineGeom::ReadRecord(stream, hash);
    // Steps over 32 bytes that are not kept, so that the next read starts behind this record.
    stream.Skip(4 * 8);
}

std::unique_ptr<ISGeom> ISTangentGeom::Clone() const {
    auto copy = std::make_unique<ISTangentGeom>();
    CopyLineTo(*copy);
    return copy;
}
