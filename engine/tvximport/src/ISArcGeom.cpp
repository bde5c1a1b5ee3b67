/*
 * Holds circular arcs as a centre, a radius, a start angle and a sweep in radians, along with two
 * record types that extend the arc record. Records are read in fixed field order, pen data first.
 * Intersection is a double dispatch: Intersect hands this arc to the other element's IntersectArc,
 * while IntersectLine passes a line and this arc to a shared routine. The extents are stored, so
 * code that changes centre or radius has to call UpdateExtents afterwards.
 */
#include "tvx/ISArcGeom.h"

#include "tvx/ISGeomStream.h"
#include "tvx/ISIntersect.h"
#include "tvx/ISLineGeom.h"

#include <cmath>

using AcGe::kTwoPi;

bool ISArcGeom::IsEqual(const ISGeom& other) const {
    // The type code guards the cast below. Angles are compared as stored, so start angles 0 and
    // 2*pi count as different.
    if (other.TypeCode() != 12) return false;
    const auto& arc = static_cast<const ISArcGeom&>(other);
    return std::fabs(radius - arc.radius) < 1e-5 && std::fabs(startAngle - arc.startAngle) < 1e-5 &&
           std::fabs(sweep - arc.sweep) < 1e-5 && SamePen(arc);
}

void ISArcGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    stream.ReadDouble(center.x);
    stream.ReadDouble(center.y);
    stream.ReadDouble(radius);
    stream.ReadDouble(startAngle);
    stream.ReadDouble(sweep);
}

bool ISArcGeom::IsFullCircle() const {
    return std::fabs(sweep) >= kTwoPi;
}

void ISArcGeom::UpdateExtents() {
    // This is the box of the whole circle, whatever the sweep, so a short arc gets extents larger
    // than itself.
    extents = ISRect{center.x - radius, center.y - radius, center.x + radius, center.y + radius};
}

void ISArcGeom::Scale(double factor) {
    center.x *= factor;
    center.y *= factor;
    radius *= factor;
    UpdateExtents();
}

void ISArcGeom::Transform(const ISMatrix& m) {
    // Map the centre and the middle of the arc; the sweep stays.
    ISPoint middle = center.Moved(radius, startAngle + sweep / 2.0);
    center = m.Apply(center);
    middle = m.Apply(middle);
    // Both points are mapped by now. With start 0, sweep pi/2 and a quarter turn, the middle goes
    // from pi/4 to 3*pi/4, so the start becomes pi/2.
    startAngle = center.AngleTo(middle) - sweep / 2.0;
    radius = center.DistanceTo(middle);
    UpdateExtents();
}

void ISArcGeom::CopyArcTo(ISArcGeom& copy) const {
    CopyPenTo(copy);
    copy.center = center;
    copy.radius = radius;
    copy.startAngle = startAngle;
    copy.sweep = sweep;
}

std::unique_ptr<ISGeom> ISArcGeom::Clone() const {
    auto copy = std::make_unique<ISArcGeom>();
    CopyArcTo(*copy);
    return copy;
}

void ISArcGeom::Intersect(ISIntersectionLists& lists, const ISGeom& other) const {
    other.IntersectArc(lists, *this);
}

void ISArcGeom::IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const {
    IntersectLineArc(lists, line, *this);
}

bool ISArcGeom::GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scaleOut) const {
    // A full circle has no distinct start point, so p1, p2 and scaleOut stay untouched and only
    // the tally grows.
    if (IsFullCircle()) {
        tally += 7;
        return false;
    }
    p1 = center;
    p2 = center.Moved(radius, startAngle);
    scaleOut = scale;
    tally += 5;
    return true;
}

bool ISArcGeom::IsValid() const {
    return !std::isnan(center.x) && !std::isnan(center.y) && !std::isnan(radius) && !std::isnan(startAngle) &&
           !std::isnan(sweep);
}

void ISFilletGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ISArcGeom::ReadRecord(stream, hash);
    // These 40 bytes are passed over so that the stream stands at the end of the record.
    stream.Skip(4 * 8 + 2 * 4);
}

std::unique_ptr<ISGeom> ISFilletGeom::Clone() const {
    auto copy = std::make_unique<ISFilletGeom>();
    CopyArcTo(*copy);
    return copy;
}

void ISArcCrossGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ISArcGeom::ReadRecord(stream, hash);
    stream.ReadDouble(crossAngle);
}
