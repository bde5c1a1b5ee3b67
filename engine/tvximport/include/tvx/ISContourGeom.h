// ISContourGeom: a closed contour made of its members, with a fill colour
// and a layer of its own.
#pragma once

#include "tvx/ISGroupGeom.h"

class ISContourGeom : public ISGroupGeom {
public:
    int TypeCode() const override { return 27; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    std::unique_ptr<ISGeom> Clone() const override;

    std::uint32_t fillColor = 0;
    std::uint32_t layer = 1;
};
