// ISPenGeom: an element drawn with a pen: fill colour, linetype, pen, layer
// and the scale denominator of the element.
#pragma once

#include "tvx/ISGeom.h"

class ISPenGeom : public ISGeom {
public:
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void SetScale(double value) override { scale = value; }
    std::uint8_t GetLayer() const override { return layer; }

    // Equal pens for the shape comparison: linetype, pen and exact scale.
    bool SamePen(const ISPenGeom& other) const {
        return linetype == other.linetype && pen == other.pen && scale == other.scale;
    }
    void CopyPenTo(ISPenGeom& copy) const;

    std::uint8_t fillColor = 0;
    std::uint8_t linetype = 0;
    std::uint8_t pen = 3;
    std::uint8_t layer = 1;
    double scale = 50.0;

    // Reads the base part and the pen part.
    void ReadPen(ISGeomStream& stream, ISGeomIdHash& hash);

protected:
    ISPenGeom() = default;
};
