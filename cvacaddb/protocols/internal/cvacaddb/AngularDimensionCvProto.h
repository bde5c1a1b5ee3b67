// The protocol implementations of the angular dimensions. The three-point
// kind also serves as an arc-length dimension: with DIMAUNIT 3 it measures
// the arc length and writes its text as a number.
#pragma once

#include "cvacaddb/DimensionCvProto.h"

class AcDb3PointAngularDimension;

class Angular2LineDimensionCvProto : public DimensionCvProto {
public:
    int HasLengthUnits(AcDbEntity* ent) override;
    double GetMeasuredValue(AcDbEntity* ent) override;
    AcGePoint3d GetDimLinePoint(AcDbEntity* ent) override;
    void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    AcGePoint3d GetDimLineCenter(AcDbEntity* ent) override;
    void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) override;
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
};

class Angular3PointDimensionCvProto : public DimensionCvProto {
public:
    int HasLengthUnits(AcDbEntity* ent) override;
    double GetMeasuredValue(AcDbEntity* ent) override;
    void UpdateDimUnitSuffix(AcDbEntity* ent, double factor) override;
    void ApplyDimTextMode(AcDbEntity* ent) override;
    AcGePoint3d GetDimLinePoint(AcDbEntity* ent) override;
    void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    AcGePoint3d GetDimLineCenter(AcDbEntity* ent) override;
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
    void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) override;

private:
    // The arc-length text (DIMAUNIT 3 only; a fixed text stays).
    void ApplyArcLengthText(AcDbDimension* dim);
    // Follows each linked entity when a leg lies off it; whether it did.
    bool FollowLinksWhenOff(AcDb3PointAngularDimension* dim);
    // Legs, vertex, arc point and text carried back onto two linked lines.
    void PutBackOntoLines(AcDb3PointAngularDimension* dim, AcDbObjectId first, AcDbObjectId second);
    // Vertex, legs and leg choice fitted to the given curves (projections of
    // them), or without curves to the linked ones.
    void FitToLinks(AcDb3PointAngularDimension* dim, AcDbEntity* first, AcDbEntity* second);
};
