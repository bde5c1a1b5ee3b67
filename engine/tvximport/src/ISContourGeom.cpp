/*
 * Reads a group that carries a fill colour and a layer, both stored ahead of its rectangle and
 * members, and clones it.
 */
#include "tvx/ISContourGeom.h"

#include "tvx/ISGeomStream.h"

void ISContourGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadBase(stream, hash);
    stream.ReadUInt32(fillColor);
    stream.ReadUInt32(layer);
    ReadRect(stream);
    ReadMembers(stream, hash);
}

std::unique_ptr<ISGeom> ISContourGeom::Clone() const {
    auto copy = std::make_unique<ISContourGeom>();
    CopyGroupTo(*copy);
    copy->fillColor = fillColor;
    copy->layer = layer;
    return copy;
}
