// EntityCvProto: the implementation of CorvaneEntityProtocols attached to
// AcDbEntity. Every other implementation derives from it, so what it does is
// what an entity does unless its class replaces an operation. Stateless: one
// object per process, made at registration.
#pragma once

#include "cvacaddb/CorvaneEntityProtocols.h"

// Answers the entity operations with default behaviour, from pens and defining points through
// curve editing to dimension links. A caller fetches the object with CvEntityProtocolsOf, tests it
// for null and passes the entity as the first argument of each call, since the object holds none
// itself. A class that overrides an operation answers in its place, and whatever it leaves out is
// answered here. Results come back through reference arguments, a status or the return value. For
// dimension links, GetDefPointKind names a place on an entity, and GetDefPoint and
// UpdateDimFromEntity later take that kind together with an index.
class EntityCvProto : public CorvaneEntityProtocols {
public:
    EntityCvProto() = default;
    // The override compiles only over a virtual base destructor, so deleting an implementation
    // through a CorvaneEntityProtocols pointer runs the whole chain of destructors.
    ~EntityCvProto() override;

    void InitNewEntity(AcDbEntity* ent) override;
    void RemoveEntityPen(AcDbEntity* ent) override;
    void ApplyTypeLayer(AcDbEntity* ent) override;
    bool GetEntityPen(AcDbEntity* ent, int& pen) override;
    void SetDisplayMode(AcDbEntity* ent, int mode, bool flag) override;
    void SetEntityScale(AcDbEntity* ent, double scale) override;
    void AdjustLinetypeScale(AcDbEntity* ent) override;
    double GetEntityScale(AcDbEntity* ent) override;
    AcDbObjectId GetEntityGroup(AcDbEntity* ent) override;
    void GetEntityGroups(AcDbEntity* ent, AcDbObjectIdArray& groups) override;
    Acad::ErrorStatus TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus CollectDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                         const AcGeVector3d& offset) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    int GetStretchVectorForValue(AcDbEntity* ent, const AcGePoint3dArray& polygon, double value,
                                 AcGeVector3d& offset) override;
    // The unit depends on the class. Angular dimensions give degrees, but a three-point one with
    // DIMAUNIT 3 gives radius times factor times angle: 10 * 2 * pi/2 is about 31.4.
    double GetMeasuredValue(AcDbEntity* ent) override;
    void GetLengthenPoint(AcDbEntity* ent, bool atStart, wchar_t mode, double length,
                          AcGePoint3d& point) override;
    void ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& point) override;
    Acad::ErrorStatus GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                          AcGePoint3d& onPerpendicular) override;
    bool GetTangentPoints(AcDbEntity* ent, AcGePoint3d& from, AcGePoint3d& nearTo,
                          AcGePoint3d& tangent) override;
    void GetIntersectionPoints(AcDbEntity* ent, AcGePoint3dArray& points) override;
    void SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                  AcDbVoidPtrArray& pieces) override;
    Acad::ErrorStatus ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) override;
    Acad::ErrorStatus IntersectWithEntity(AcDbEntity* ent, AcDbEntity* other, AcDb::Intersect mode,
                                          AcGePoint3dArray& points) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
    bool IsPointInside(AcDbEntity* ent, const AcGePoint3d& point) override;
    void FreeVertexObjects(AcDbEntity* ent) override;
    bool GetHatchBlockData(AcDbEntity* ent, AcDbObjectIdArray& boundary, int& patternFlag) override;
    bool GetErasedAssocHatches(AcDbEntity* ent, AcDbObjectIdArray& hatches) override;
    void ApplyCurrentDimSettings(AcDbEntity* ent) override;
    void ApplyContinuedDimStyle(AcDbEntity* ent, bool flag) override;
    void ApplyRunningDimStyle(AcDbEntity* ent, bool isFirst) override;
    // The caller passes the style's own value beside the wanted one. The three-point angular
    // dimension, for example, sends code 75 with the style's dimse1 and its computed 0 or 1.
    void SetDimVarInt(AcDbEntity* ent, int code, int styleValue, int value) override;
    void SetDimVarReal(AcDbEntity* ent, int code, double styleValue, double value) override;
    void SetDimVarString(AcDbEntity* ent, int code, const wchar_t* styleValue, const wchar_t* value) override;
    void SetDimUnitFactor(AcDbEntity* ent, double factor) override;
    // AcadDb::UpdateDimsUnitfac calls this before SetDimUnitFactor, both inside one PictureBatch
    // so that the picture is remade once.
    void UpdateDimUnitSuffix(AcDbEntity* ent, double factor) override;
    void ApplyDimTextMode(AcDbEntity* ent) override;
    int GetDimTextMove(AcDbEntity* ent) override;
    void SetDimTextMove(AcDbEntity* ent, int mode) override;
    void SetDimTextStyle(AcDbEntity* ent, AcDbObjectId textStyle, AcDbDimStyleTableRecord* style) override;
    AcGePoint3d GetDimLinePoint(AcDbEntity* ent) override;
    // What is set need not be what GetDimLinePoint returns. A three-point angular dimension stores
    // the point as given but reads it back in its own plane: with centre at the origin and normal
    // Z, (3,4,5) comes back as (3,4,0).
    void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    AcGePoint3d GetDimLineCenter(AcDbEntity* ent) override;
    // With both entities null the angular dimensions look up their own links. Given either one,
    // the two-line kind does nothing, while the three-point kind fits itself to projections of the
    // given curves.
    void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                     AcDbEntity* second) override;
    void ExtendExtLineToPoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    void SetExtLineOrigins(AcDbEntity* ent, const AcGePoint3d& first, const AcGePoint3d& second,
                           bool placeNear, bool setFlag) override;
    void SetDimLinkFlag(AcDbEntity* ent, bool linked) override;
    void AttachEntDimReactor(AcDbEntity* ent, AcDbObjectId dimension, int kind, int index) override;
    void AttachDimEntReactor(AcDbEntity* ent, AcDbObjectId first, AcDbObjectId second) override;
    void CreateContDimChain(AcDbEntity* ent) override;
    void JoinContDimChain(AcDbEntity* ent, AcDbDimension* chainMember) override;
    void CreateNCDimChain(AcDbEntity* ent) override;
    void JoinNCDimChain(AcDbEntity* ent, AcDbDimension* chainMember) override;
    void LeaveNCDimChain(AcDbEntity* ent) override;
    void EraseEntDimReactors(AcDbEntity* ent) override;
    void RemoveAllPersistentReactors(AcDbEntity* ent) override;
    void DetachFromGroups(AcDbEntity* ent, bool keep) override;
    int GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& point) override;
    // Kind and index come from the link's EntDimReactor. For the angular dimensions index 1 means
    // the first extension line; the two-line kind takes any other index as the second.
    void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) override;
    void AlignContinuedDim(AcDbEntity* ent, AcDbDimension* changed) override;
    void AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) override;
    // An override must leave the point that index does not name as it was. The three-point angular
    // dimension passes the same pair for both of its lines in turn, so a call for index 2 that
    // touched first would spoil the result for index 1.
    void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) override;
    void GetLinkedEntityPoints(AcDbEntity* ent, int& firstLinked, int& secondLinked, AcGePoint3d& first,
                               AcGePoint3d& second) override;
    // The angular code tests each id for null before opening it; new callers should do the same.
    void GetDimEntReactorEntities(AcDbEntity* ent, AcDbObjectIdArray& ids) override;
    bool HasContDimChain(AcDbEntity* ent) override;
    bool HasNCDimChain(AcDbEntity* ent) override;
    AcDbObject* OpenChainReactor(AcDbEntity* ent, int kind) override;
    // The entries arrive open, and the caller closes each one, whether or not it is the kind of
    // reactor sought. Callers cast the void pointer straight to AcDbObject, so exactly that
    // pointer type must be stored.
    void GetDimReactorObjects(AcDbEntity* ent, AcDbVoidPtrArray& reactors) override;
    AcGeCurve3d* GetGeCurve(AcDbEntity* ent) override;
};
