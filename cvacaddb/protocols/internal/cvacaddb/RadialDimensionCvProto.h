// The protocol implementation of the radial dimension: it measures the
// radius and follows the arc it is linked to.
#pragma once

#include "cvacaddb/DimensionCvProto.h"

class RadialDimensionCvProto : public DimensionCvProto {
public:
    double GetMeasuredValue(AcDbEntity* ent) override;
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
    void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) override;
};
