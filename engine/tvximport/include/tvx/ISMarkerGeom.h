// ISMarkerGeom: a marker symbol at a point with a kind, a value and a text.
#pragma once

#include "tvx/ISPenGeom.h"

class ISMarkerGeom : public ISPenGeom {
public:
    int TypeCode() const override { return 8; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override { position = m.Apply(position); }
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override {
        (void)p;
        return position;
    }
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override {
        (void)p;
        return position;
    }

    ISPoint position;
    std::int16_t kind = 0;
    double value = 0.0;
    std::wstring text;
};
