/*
 * Reads and copies the pen attributes that drawable geometries share, each time after the base
 * data; derived types call these helpers before handling their own fields.
 */
#include "tvx/ISPenGeom.h"

#include "tvx/ISGeomStream.h"

void ISPenGeom::ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadPen(stream, hash);
}

void ISPenGeom::ReadPen(ISGeomStream& stream, ISGeomIdHash& hash) {
    ReadBase(stream, hash);
    stream.ReadByte(fillColor);
    stream.ReadByte(linetype);
    stream.ReadByte(pen);
    stream.ReadByte(layer);
    stream.ReadDouble(scale);
}

void ISPenGeom::CopyPenTo(ISPenGeom& copy) const {
    CopyBaseTo(copy);
    copy.fillColor = fillColor;
    copy.linetype = linetype;
    copy.pen = pen;
    copy.layer = layer;
    copy.scale = scale;
}
