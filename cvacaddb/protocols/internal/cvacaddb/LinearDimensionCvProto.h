// The protocol implementations of the linear dimensions: aligned, rotated
// (which also styles continued and running chains) and ordinate. Each is
// stateless; the dimension, its extended data and its reactors hold
// everything.
#pragma once

#include "cvacaddb/DimensionCvProto.h"

// Measures, moves and restyles the aligned, rotated and ordinate dimensions and makes them follow
// the entities they are linked to. The aligned and rotated kinds share one template for points,
// value and dimension line, and each adds its own answer for linked entities. The ordinate kind
// stands apart on DimensionCvProto and brings its own versions. Chain styling and alignment are
// added by the rotated and ordinate classes.
class AcDbAlignedDimension;
class AcDbRotatedDimension;

// What the aligned and the rotated dimension do alike, over the kind (Dim):
// both measure between their two extension line points, the aligned one
// along the line through them, the rotated one along its rotation.
template <class Dim> class LinearDimensionCvProto : public DimensionCvProto {
public:
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    // Moving one point along the measuring direction changes the value by the length of the move.
    // For points (0,0) and (3,4), going from 5 to 8 aligned takes (1.8, 2.4) on the second point,
    // or the opposite vector on the first.
    int GetStretchVectorForValue(AcDbEntity* ent, const AcGePoint3dArray& polygon, double value,
                                 AcGeVector3d& offset) override;
    // The same points can give different values: (0,0) and (3,4) lie 5 apart when aligned but 3 at
    // rotation 0.
    double GetMeasuredValue(AcDbEntity* ent) override;
    AcGePoint3d GetDimLinePoint(AcDbEntity* ent) override;
    void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    AcGePoint3d GetDimLineCenter(AcDbEntity* ent) override;
    void SetExtLineOrigins(AcDbEntity* ent, const AcGePoint3d& first, const AcGePoint3d& second,
                           bool placeNear, bool setFlag) override;
    void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) override;
};

// These declarations stop other sources from instantiating the member bodies, so one source must
// instantiate both kinds explicitly. A third kind needs its own pair, or its members will not
// link.
extern template class LinearDimensionCvProto<AcDbAlignedDimension>;
extern template class LinearDimensionCvProto<AcDbRotatedDimension>;

class AlignedDimensionCvProto : public LinearDimensionCvProto<AcDbAlignedDimension> {
public:
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
};

// The rotated one also styles continued and running chains.
class RotatedDimensionCvProto : public LinearDimensionCvProto<AcDbRotatedDimension> {
public:
    // The rotation is a stored angle that does not follow from the points. If points 10 apart
    // turned by 30 degrees while the rotation stayed at 0, the value would fall to 8.66.
    Acad::ErrorStatus TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) override;
    void ApplyContinuedDimStyle(AcDbEntity* ent, bool flag) override;
    void ApplyRunningDimStyle(AcDbEntity* ent, bool isFirst) override;
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
    void ExtendExtLineToPoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    void AlignContinuedDim(AcDbEntity* ent, AcDbDimension* changed) override;
    void AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) override;
};

// Ordinate dimensions take part in running chains but leave the continued-chain operations to
// their base.
class OrdinateDimensionCvProto : public DimensionCvProto {
public:
    Acad::ErrorStatus TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    int GetStretchVectorForValue(AcDbEntity* ent, const AcGePoint3dArray& polygon, double value,
                                 AcGeVector3d& offset) override;
    // An ordinate dimension reads one coordinate from its datum: a point at (12,7) with the datum
    // at (2,3) gives 10 along X or 4 along Y.
    double GetMeasuredValue(AcDbEntity* ent) override;
    void ApplyRunningDimStyle(AcDbEntity* ent, bool isFirst) override;
    AcGePoint3d GetDimLinePoint(AcDbEntity* ent) override;
    void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    AcGePoint3d GetDimLineCenter(AcDbEntity* ent) override;
    void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) override;
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
    void AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) override;
};
