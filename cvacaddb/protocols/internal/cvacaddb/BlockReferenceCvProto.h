// The implementations of CorvaneEntityProtocols for entities that are not
// curves: block references (their block's contents answer intersections and
// closest points; old hatch blocks give their boundary), hatches, texts
// (attributes and attribute definitions through the host's class tree) and
// multiline texts. Stateless, one object per process.
#pragma once

#include "cvacaddb/EntityCvProto.h"

class BlockReferenceCvProto : public EntityCvProto {
public:
    void ApplyTypeLayer(AcDbEntity* ent) override;
    void SetDisplayMode(AcDbEntity* ent, int mode, bool flag) override;
    Acad::ErrorStatus IntersectWithEntity(AcDbEntity* ent, AcDbEntity* other, AcDb::Intersect mode,
                                          AcGePoint3dArray& points) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
    // An old hatch block carries (1000 "HATCH")(1000 pattern)(1005 handle)...
    // in its "ACAD" data. The data come from drawings: a record without
    // boundary, with a handle that does not resolve or with an item of the
    // wrong kind gives false and leaves both outputs as they were.
    bool GetHatchBlockData(AcDbEntity* ent, AcDbObjectIdArray& boundary, int& patternFlag) override;
    bool GetErasedAssocHatches(AcDbEntity* ent, AcDbObjectIdArray& hatches) override;
};

class HatchCvProto : public EntityCvProto {
public:
    void ApplyTypeLayer(AcDbEntity* ent) override;
    Acad::ErrorStatus TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
};

class TextCvProto : public EntityCvProto {
public:
    void ApplyTypeLayer(AcDbEntity* ent) override;
    Acad::ErrorStatus TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
};

class MTextCvProto : public EntityCvProto {
public:
    void ApplyTypeLayer(AcDbEntity* ent) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
};
