// ISCoordinate: a coordinate mark, read into three members: its two lines
// and its text.
#pragma once

#include "tvx/ISGroupGeom.h"

class ISCoordinate : public ISGroupGeom {
public:
    int TypeCode() const override { return 22; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    std::unique_ptr<ISGeom> Clone() const override;
};
