#include "tvx/ISGeom.h"

#include "tvx/ISGeomIdHash.h"
#include "tvx/ISGeomStream.h"

#include <algorithm>

bool ISGeom::IsEqual(const ISGeom& /*other*/) const {
    return false;
}

void ISGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadBase(stream, hash);
}

void ISGeom::ReadBase(ISGeomStream& stream, ISGeomIdHash& hash) {
    std::int32_t id = 0;
    stream.ReadInt32(id);
    hash.Add(id, this);
    if (stream.Version() >= 460) stream.Skip(4);

    // Reference entries up to key 0; entries without a target are dropped,
    // but their bytes are consumed all the same.
    std::vector<ISGeomRef> read;
    for (;;) {
        std::int16_t key = 0;
        if (!stream.ReadInt16(key) || key == 0) break;
        std::int32_t target = 0;
        stream.ReadInt32(target);
        std::int16_t count = 0;
        stream.ReadInt16(count);
        if (count > 0) stream.Skip(static_cast<std::size_t>(count));
        if (target != 0) read.push_back(ISGeomRef{key, target, nullptr});
        if (stream.AtEnd()) break;
    }
    // Each entry goes to the front: the list ends up in reverse file order.
    references.prepend(read.rbegin(), read.rend());

    // The reserved string: its length taken as unsigned, then its bytes.
    std::int16_t reserved = 0;
    if (stream.ReadInt16(reserved)) stream.Skip(static_cast<std::uint16_t>(reserved));
    stream.ReadByte(flags);
    std::wstring text;
    stream.ReadString16(text);
    if (!text.empty()) name = std::move(text);
}

void ISGeom::ResolveReferences(const ISGeomIdHash& hash) {
    for (ISGeomRef& ref : references)
        ref.target = ref.targetId != 0 ? hash.Find(ref.targetId) : nullptr;
}

const ISGeom* ISGeom::FindNearest(const ISPoint& p, double& distance) const {
    distance = p.DistanceTo(ClosestPoint(p));
    return this;
}

void ISGeom::Intersect(ISIntersectionLists&, const ISGeom&) const {}
void ISGeom::IntersectLine(ISIntersectionLists&, const ISLineGeom&) const {}
void ISGeom::IntersectArc(ISIntersectionLists&, const ISArcGeom&) const {}
void ISGeom::IntersectEllipse(ISIntersectionLists&, const ISEllipsisGeom&) const {}
void ISGeom::SetScale(double) {}

bool ISGeom::GetReferenceSegment(ISPoint&, ISPoint&, int& tally, double&) const {
    tally += 1;
    return false;
}

std::uint8_t ISGeom::GetLayer() const {
    return 0;
}

void ISGeom::CopyBaseTo(ISGeom& copy) const {
    copy.flags = flags;
    copy.name = name;
    copy.extents = extents;
}
