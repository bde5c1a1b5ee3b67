/*
 * Reads, scales and clones a marker, whose fields follow the pen data in the stream.
 */
#include "tvx/ISMarkerGeom.h"

#include "tvx/ISGeomStream.h"

void ISMarkerGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
    stream.ReadDouble(position.x);
    stream.ReadDouble(position.y);
    stream.ReadInt16(kind);
    stream.ReadDouble(value);
    stream.ReadString16(text);
}

// Moves the position only; value and the extents stay as they are.
void ISMarkerGeom::Scale(double factor) {
    position.x *= factor;
    position.y *= factor;
}

std::unique_ptr<ISGeom> ISMarkerGeom::Clone() const {
    auto copy = std::make_unique<ISMarkerGeom>();
    CopyPenTo(*copy);
    copy->position = position;
    copy->kind = kind;
    copy->value = value;
    copy->text = text;
    return copy;
}
