// CorvaneEntityProtocols: the drafting behaviour of every entity, attached to
// the host's entity classes as a protocol extension. Other plug-ins find the
// class by its registered name, ask the entity for its implementation object
// (the nearest class with an attachment answers) and call the operations by
// their place in the table of virtual operations.
//
// THE ORDER OF THE OPERATIONS BELOW IS THE CALLING INTERFACE. Never insert,
// remove or reorder one; implementations only override.
#pragma once

#include "db/AcArray.h"
#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxClass.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbDimension;
class AcDbDimStyleTableRecord;
class AcDbEntity;
class AcDbObject;
class AcGeCurve3d;
class AcGePlanarEnt;

// The registered name of the protocol class.
inline constexpr const ACHAR* kCorvaneEntityProtocolsName = L"CorvaneEntityProtocols";

// The version of the operation table below. A caller compares it with
// CorvaneEntityProtocolsInterfaceVersion(), the version the loaded library
// was built with, before it calls an operation.
inline constexpr int kCorvaneEntityProtocolsVersion = 1;
int CorvaneEntityProtocolsInterfaceVersion();

// Kinds of the characteristic point of a curve a dimension is linked to
// (operations 51, 61, 62, 65).
enum CvDefPointKind { kCvDefWhole = 0, kCvDefStart = 1, kCvDefEnd = 2, kCvDefCenter = 3, kCvDefMiddle = 4 };

class CorvaneEntityProtocols : public AcRxObject {
public:
    // The class is cached; while nothing is cached it is looked up by name.
    static AcRxClass* desc();
    AcRxClass* isA() const override;
    ~CorvaneEntityProtocols() override;

    // 1 .. 10: new entities, pen, type layer, display, scale, groups
    virtual void InitNewEntity(AcDbEntity* ent) = 0;
    virtual void RemoveEntityPen(AcDbEntity* ent) = 0;
    virtual void ApplyTypeLayer(AcDbEntity* ent) = 0;
    virtual bool GetEntityPen(AcDbEntity* ent, int& pen) = 0;
    virtual void SetDisplayMode(AcDbEntity* ent, int mode, bool flag) = 0;
    virtual void SetEntityScale(AcDbEntity* ent, double scale) = 0;
    virtual void AdjustLinetypeScale(AcDbEntity* ent) = 0;
    virtual double GetEntityScale(AcDbEntity* ent) = 0;
    virtual AcDbObjectId GetEntityGroup(AcDbEntity* ent) = 0;
    virtual void GetEntityGroups(AcDbEntity* ent, AcDbObjectIdArray& groups) = 0;
    // 11 .. 20: transformation, definition points, stretch, lengthen
    virtual Acad::ErrorStatus TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) = 0;
    virtual Acad::ErrorStatus GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) = 0;
    virtual Acad::ErrorStatus CollectDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) = 0;
    virtual Acad::ErrorStatus MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                 const AcGeVector3d& offset) = 0;
    virtual Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                    const AcGeVector3d& offset) = 0;
    virtual int GetStretchVectorForValue(AcDbEntity* ent, const AcGePoint3dArray& polygon, double value,
                                         AcGeVector3d& offset) = 0;
    virtual double GetMeasuredValue(AcDbEntity* ent) = 0;
    virtual void GetLengthenPoint(AcDbEntity* ent, bool atStart, wchar_t mode, double length,
                                  AcGePoint3d& point) = 0;
    virtual void ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& point) = 0;
    virtual Acad::ErrorStatus GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                                  AcGePoint3d& onPerpendicular) = 0;
    // 21 .. 31: tangents, intersections, split, trim, projection, hatches
    virtual bool GetTangentPoints(AcDbEntity* ent, AcGePoint3d& from, AcGePoint3d& nearTo,
                                  AcGePoint3d& tangent) = 0;
    virtual void GetIntersectionPoints(AcDbEntity* ent, AcGePoint3dArray& points) = 0;
    virtual void SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) = 0;
    virtual Acad::ErrorStatus TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                          AcDbVoidPtrArray& pieces) = 0;
    virtual Acad::ErrorStatus ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) = 0;
    virtual Acad::ErrorStatus IntersectWithEntity(AcDbEntity* ent, AcDbEntity* other, AcDb::Intersect mode,
                                                  AcGePoint3dArray& points) = 0;
    virtual Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                              const AcGeVector3d& viewDir, AcGePoint3d& closest,
                                              bool extend) = 0;
    virtual bool IsPointInside(AcDbEntity* ent, const AcGePoint3d& point) = 0;
    virtual void FreeVertexObjects(AcDbEntity* ent) = 0;
    virtual bool GetHatchBlockData(AcDbEntity* ent, AcDbObjectIdArray& boundary, int& patternFlag) = 0;
    virtual bool GetErasedAssocHatches(AcDbEntity* ent, AcDbObjectIdArray& hatches) = 0;
    // 32 .. 50: dimension settings, text, dimension line, extension lines
    virtual void ApplyCurrentDimSettings(AcDbEntity* ent) = 0;
    virtual void ApplyContinuedDimStyle(AcDbEntity* ent, bool flag) = 0;
    virtual void ApplyRunningDimStyle(AcDbEntity* ent, bool isFirst) = 0;
    virtual void SetDimVarInt(AcDbEntity* ent, int code, int styleValue, int value) = 0;
    virtual void SetDimVarReal(AcDbEntity* ent, int code, double styleValue, double value) = 0;
    virtual void SetDimVarString(AcDbEntity* ent, int code, const wchar_t* styleValue,
                                 const wchar_t* value) = 0;
    virtual void SetDimUnitFactor(AcDbEntity* ent, double factor) = 0;
    virtual void UpdateDimUnitSuffix(AcDbEntity* ent, double factor) = 0;
    virtual void ApplyDimTextMode(AcDbEntity* ent) = 0;
    virtual int GetDimTextMove(AcDbEntity* ent) = 0;
    virtual void SetDimTextMove(AcDbEntity* ent, int mode) = 0;
    virtual void SetDimTextStyle(AcDbEntity* ent, AcDbObjectId textStyle, AcDbDimStyleTableRecord* style) = 0;
    virtual AcGePoint3d GetDimLinePoint(AcDbEntity* ent) = 0;
    virtual void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) = 0;
    virtual AcGePoint3d GetDimLineCenter(AcDbEntity* ent) = 0;
    virtual void UpdateDimFromLinkedEntities(AcDbEntity* ent, AcGePoint3d& dimLinePoint, AcDbEntity* first,
                                             AcDbEntity* second) = 0;
    virtual void ExtendExtLineToPoint(AcDbEntity* ent, const AcGePoint3d& point) = 0;
    virtual void SetExtLineOrigins(AcDbEntity* ent, const AcGePoint3d& first, const AcGePoint3d& second,
                                   bool placeNear, bool setFlag) = 0;
    virtual void SetDimLinkFlag(AcDbEntity* ent, bool linked) = 0;
    // 51 .. 60: dimension reactors and chains, persistent reactors, groups
    virtual void AttachEntDimReactor(AcDbEntity* ent, AcDbObjectId dimension, int kind, int index) = 0;
    virtual void AttachDimEntReactor(AcDbEntity* ent, AcDbObjectId first, AcDbObjectId second) = 0;
    virtual void CreateContDimChain(AcDbEntity* ent) = 0;
    virtual void JoinContDimChain(AcDbEntity* ent, AcDbDimension* chainMember) = 0;
    virtual void CreateNCDimChain(AcDbEntity* ent) = 0;
    virtual void JoinNCDimChain(AcDbEntity* ent, AcDbDimension* chainMember) = 0;
    virtual void LeaveNCDimChain(AcDbEntity* ent) = 0;
    virtual void EraseEntDimReactors(AcDbEntity* ent) = 0;
    virtual void RemoveAllPersistentReactors(AcDbEntity* ent) = 0;
    virtual void DetachFromGroups(AcDbEntity* ent, bool keep) = 0;
    // 61 .. 72: definition point kinds, dimension updates, chains, curves
    virtual int GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& point) = 0;
    virtual void UpdateDimFromEntity(AcDbEntity* ent, AcDbEntity* entity, int kind, int index) = 0;
    virtual void AlignContinuedDim(AcDbEntity* ent, AcDbDimension* changed) = 0;
    virtual void AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) = 0;
    virtual void GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind,
                             int index) = 0;
    virtual void GetLinkedEntityPoints(AcDbEntity* ent, int& firstLinked, int& secondLinked,
                                       AcGePoint3d& first, AcGePoint3d& second) = 0;
    virtual void GetDimEntReactorEntities(AcDbEntity* ent, AcDbObjectIdArray& ids) = 0;
    virtual bool HasContDimChain(AcDbEntity* ent) = 0;
    virtual bool HasNCDimChain(AcDbEntity* ent) = 0;
    virtual AcDbObject* OpenChainReactor(AcDbEntity* ent, int kind) = 0;
    virtual void GetDimReactorObjects(AcDbEntity* ent, AcDbVoidPtrArray& reactors) = 0;
    virtual AcGeCurve3d* GetGeCurve(AcDbEntity* ent) = 0;
    // Operation 73 (HasLengthUnits) follows these 72 only in the dimension
    // implementations: the dimension base class, derived from EntityCvProto,
    // declares it as its first own virtual operation.

protected:
    CorvaneEntityProtocols() = default;
};

// The calling convention every caller uses: the implementation object of an
// open entity, or null when the entity is unsupported (no object, or one
// that is not a CorvaneEntityProtocols). The class is looked up by name, so
// this works in any module without a cached class.
inline CorvaneEntityProtocols* CvEntityProtocolsOf(const AcRxObject* ent) {
    if (!ent) return nullptr;
    AcRxClass* cls = acrxFindAcRxClass(kCorvaneEntityProtocolsName);
    if (!cls) return nullptr;
    AcRxObject* impl = ent->x(cls);
    if (!impl || !impl->isA() || !impl->isA()->isDerivedFrom(cls)) return nullptr;
    return static_cast<CorvaneEntityProtocols*>(impl);
}
