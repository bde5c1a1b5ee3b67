/*
 * Holds an ellipse or elliptical arc as centre, two radii, rotation, start angle and sweep. Scale
 * and Transform change these values and then call UpdateExtents, so the bounding box follows.
 * Intersections take two steps: Intersect passes this ellipse to the other element, whose own type
 * then picks the routine.
 */
#include "tvx/ISEllipsisGeom.h"

#include "tvx/ISGeomStream.h"
#include "tvx/ISIntersect.h"
#include "tvx/ISLineGeom.h"

#include <algorithm>
#include <cmath>

using AcGe::kPi;

bool ISEllipsisGeom::IsEqual(const ISGeom& other) const {
    // The type code has to match first, because the cast below is unchecked.
    if (other.TypeCode() != 13) return false;
    const auto& e = static_cast<const ISEllipsisGeom&>(other);
    return std::fabs(radiusX - e.radiusX) < 1e-5 && std::fabs(radiusY - e.radiusY) < 1e-5 &&
           std::fabs(rotation - e.rotation) < 1e-5 && std::fabs(startAngle - e.startAngle) < 1e-5 &&
           std::fabs(sweep - e.sweep) < 1e-5 && SamePen(e);
}

void ISEllipsisGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    stream.ReadDouble(center.x);
    stream.ReadDouble(center.y);
    stream.ReadDouble(radiusX);
    stream.ReadDouble(radiusY);
    stream.ReadDouble(rotation);
    stream.ReadDouble(startAngle);
    stream.ReadDouble(sweep);
}

void ISEllipsisGeom::UpdateExtents() {
    // The larger radius on both axes covers the ellipse at any rotation: radii 5 and 2 give a 10
    // by 10 box.
    double r = std::max(radiusX, radiusY);
    extents = ISRect{center.x - r, center.y - r, center.x + r, center.y + r};
}

void ISEllipsisGeom::Scale(double factor) {
    center.x *= factor;
    center.y *= factor;
    radiusX *= factor;
    radiusY *= factor;
    UpdateExtents();
}

void ISEllipsisGeom::Transform(const ISMatrix& m) {
    // The axis end points must be taken before center is overwritten. Rotation and radii are then
    // measured again between the mapped points.
    ISPoint p0 = center.Moved(radiusX, rotation);
    ISPoint p1 = center.Moved(radiusY, rotation + kPi / 2.0);
    center = m.Apply(center);
    p0 = m.Apply(p0);
    p1 = m.Apply(p1);
    rotation = center.AngleTo(p0);
    radiusX = center.DistanceTo(p0);
    radiusY = center.DistanceTo(p1);
    UpdateExtents();
}

void ISEllipsisGeom::CopyEllipseTo(ISEllipsisGeom& copy) const {
    CopyPenTo(copy);
    copy.center = center;
    copy.radiusX = radiusX;
    copy.radiusY = radiusY;
    copy.rotation = rotation;
    copy.startAngle = startAngle;
    copy.sweep = sweep;
}

std::unique_ptr<ISGeom> ISEllipsisGeom::Clone() const {
    auto copy = std::make_unique<ISEllipsisGeom>();
    CopyEllipseTo(*copy);
    return copy;
}

void ISEllipsisGeom::Intersect(ISIntersectionLists& lists, const ISGeom& other) const {
    other.IntersectEllipse(lists, *this);
}

void ISEllipsisGeom::IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const {
    IntersectLineEllipse(lists, line, *this);
}
