/*
 * Reads a spline's points from the stream after its pen data, maps them through a matrix and
 * copies them. The extents follow from the points: Scale and Transform refresh them through
 * UpdateExtents, and Clone builds them afresh. ReadRecord does not call UpdateExtents.
 */
#include "tvx/ISSplineGeom.h"

#include "tvx/ISGeomStream.h"

void ISSplineGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    stream.ReadInt16(kind);
    stream.ReadInt16(splineFlags);
    std::int16_t count = 0;
    // A failed read, a zero or a negative count adds no points.
    if (!stream.ReadInt16(count) || count <= 0) return;
    // More points than bytes left: the record is cut short.
    if (!stream.CheckCount(static_cast<std::uint64_t>(count), 16)) return;
    // Each point takes 16 bytes, two doubles, and is appended to those already held.
    points.reserve(points.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ISPoint p;
        stream.ReadDouble(p.x);
        stream.ReadDouble(p.y);
        points.push_back(p);
    }
}

void ISSplineGeom::UpdateExtents() {
    extents = ISRect::Empty();
    // A single point leaves the extents empty.
    if (points.size() < 2) return;
    for (const ISPoint& p : points)
        extents.Union(ISRect::FromPoints(p, p));
}

void ISSplineGeom::Scale(double) {
    UpdateExtents();
}

void ISSplineGeom::Transform(const ISMatrix& m) {
    for (ISPoint& p : points)
        p = m.Apply(p);
    UpdateExtents();
}

std::unique_ptr<ISGeom> ISSplineGeom::Clone() const {
    auto copy = std::make_unique<ISSplineGeom>();
    CopyPenTo(*copy);
    copy->kind = kind;
    copy->splineFlags = splineFlags;
    copy->points = points;
    copy->extents = ISRect::Empty();
    for (const ISPoint& p : points)
        copy->extents.Union(ISRect::FromPoints(p, p));
    return copy;
}
