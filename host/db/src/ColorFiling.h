// A colour in the drawing file: method, index and RGB, as every object with a
// colour files it.
#pragma once

#include "db/AcCmColor.h"
#include "db/AcDbDwgFiler.h"

namespace cvdb {

inline void writeColor(AcDbDwgFiler* f, const AcCmColor& c) {
    f->writeUInt8(static_cast<Adesk::UInt8>(c.colorMethod()));
    f->writeUInt16(c.colorIndex());
    f->writeUInt32(c.rgb());
}

// An index out of range reads as ByLayer.
inline AcCmColor readColor(AcDbDwgFiler* f) {
    Adesk::UInt8 m = 0;
    Adesk::UInt16 i = 256;
    Adesk::UInt32 rgb = 0;
    f->readUInt8(&m);
    f->readUInt16(&i);
    f->readUInt32(&rgb);
    AcCmColor c;
    if (m == AcDb::kByColor)
        c.setRGB(static_cast<Adesk::UInt8>(rgb >> 16), static_cast<Adesk::UInt8>(rgb >> 8),
                 static_cast<Adesk::UInt8>(rgb));
    else
        c.setColorIndex(i <= 256 ? i : 256);
    return c;
}

} // namespace cvdb
