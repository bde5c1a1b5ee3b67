// The arc family: arcs and circles, fillets, arcs with a cross mark.
// A negative sweep runs clockwise; a sweep of 2pi or more is a full circle.
#pragma once

#include "tvx/ISPenGeom.h"

class ISArcGeom : public ISPenGeom {
public:
    int TypeCode() const override { return 12; }
    bool IsEqual(const ISGeom& other) const override;
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    void Scale(double factor) override;
    void Transform(const ISMatrix& m) override;
    std::unique_ptr<ISGeom> Clone() const override;
    ISPoint ClosestPoint(const ISPoint& p) const override {
        (void)p;
        return center;
    }
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override {
        (void)p;
        return center;
    }
    void Intersect(ISIntersectionLists& lists, const ISGeom& other) const override;
    void IntersectLine(ISIntersectionLists& lists, const ISLineGeom& line) const override;
    bool GetReferenceSegment(ISPoint& p1, ISPoint& p2, int& tally, double& scale) const override;
    bool IsValid() const override;

    bool IsFullCircle() const;
    void UpdateExtents();

    ISPoint center;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;

protected:
    void CopyArcTo(ISArcGeom& copy) const;
};

class ISFilletGeom : public ISArcGeom {
public:
    int TypeCode() const override { return 26; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;
    std::unique_ptr<ISGeom> Clone() const override;
};

// Clones into a plain arc: the cross mark is not copied.
class ISArcCrossGeom : public ISArcGeom {
public:
    int TypeCode() const override { return 16; }
    void ReadRecord(ISGeomStream& stream, ISGeomIdHash& hash) override;

    double crossAngle = 0.0;
};
