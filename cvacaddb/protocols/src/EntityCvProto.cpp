/*
 * The answers an entity gives when no more specific protocol class takes over, together with the
 * shared services for scale, pen, groups and reactors. Scale and pen live in the entity's extended
 * data, and display changes keep the true colour there so that it can be restored. Groups and
 * dimension links are found through the entity's persistent reactors, filtered by class. Geometry
 * rests on the extents: their two corners are the definition points, and their box in the UCS
 * plane selects the candidates for intersection. Operations that make no sense for a general
 * entity return a neutral value or do nothing.
 */
#include "cvacaddb/EntityCvProto.h"
#include "cvacaddb/CvIdList.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvXData.h"
#include "cvacaddb/DimReactorInternal.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/HiddenLayers.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbPoint.h"
#include "db/AcDbRasterImage.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeTol.h"
#include "ProtocolCommon.h"

namespace {

// Colours of the display modes: 6 marks an entity, 255 is the other marking
// colour a stored pen must not be overwritten from.
constexpr int kOtherMarkColor = 255;

// Classes of later subsystems are found by name: while one is not
// registered, no persistent reactor is of that class.
AcRxClass* ClassNamed(const ACHAR* name) {
    return acrxFindAcRxClass(name);
}

// A null class gives false, so callers may pass on a class that is not registered. The object is
// opened just to test its class and closed at once; an erased object does not open here and counts
// as no match.
bool IsOfClass(AcDbObjectId id, const AcRxClass* cls) {
    if (!cls) return false;
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead, false, cls) != Acad::eOk) return false;
    obj->close();
    return true;
}

// The drawing scale of the current document's settings.
double CurrentDrawingScale() {
    // Without the application's database object there are no settings to read, and the scale is 1.
    if (!DoesAcadDbExist(nullptr)) return 1.0;
    return TheCorvaneVars(AcDb::kForRead)->GetScale(true);
}

// The extents' box as seen in a plane: the smallest (x, y) box of its
// corners in the plane's coordinates (`toPlane`); false without extents.
bool BoxInPlane(AcDbEntity* ent, const AcGeMatrix3d& toPlane, AcGePoint2d& lo, AcGePoint2d& hi) {
    AcDbExtents ext;
    if (ent->getGeomExtents(ext) != Acad::eOk) return false;
    const AcGePoint3d a = ext.minPoint(), b = ext.maxPoint();
    lo.set(HUGE_VAL, HUGE_VAL);
    hi.set(-HUGE_VAL, -HUGE_VAL);
    // The bits of k choose the corner: k = 5 takes the greatest x, the least y and the greatest z.
    // All eight are needed because in a tilted plane any of them can be the outermost.
    for (int k = 0; k < 8; ++k) {
        const AcGePoint3d c = toPlane * AcGePoint3d(k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z);
        lo.set(std::min(lo.x, c.x), std::min(lo.y, c.y));
        hi.set(std::max(hi.x, c.x), std::max(hi.y, c.y));
    }
    // Infinite or undefined coordinates count as no extents, so they never reach the overlap test.
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y);
}

// Entities whose extents meet the box (lo, hi) of the plane (`toPlane`
// takes the world into its coordinates) as seen along its normal, from the
// model space of db, at any height: crossings are taken in that plane. What
// lies on a frozen or off layer is not among them: what the drafter cannot
// see cuts nothing.
void EntitiesCrossingBox(AcDbDatabase* db, const AcGeMatrix3d& toPlane, const AcGePoint2d& lo,
                         const AcGePoint2d& hi, AcDbObjectIdArray& ids) {
    AcDbBlockTableRecord* ms = nullptr;
    if (!db || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) != Acad::eOk) {
        ms->close();
        return;
    }
    HiddenLayers hidden;
    // Only ids are gathered, and each entity is closed before the next step, so the caller can
    // open them again as it needs. The entity whose box is searched can be among them.
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        AcDbEntity* e = nullptr;
        if (it->getEntityId(id) != Acad::eOk || acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint2d a, b;
        // The overlap test includes the borders, so boxes that merely touch count as meeting. The
        // layer is tested first, which spares hidden entities the work on their extents.
        if (!hidden.IsHidden(e->layerId()) && BoxInPlane(e, toPlane, a, b) && a.x <= hi.x && b.x >= lo.x &&
            a.y <= hi.y && b.y >= lo.y)
            ids.append(id);
        e->close();
    }
    delete it;
    ms->close();
}

} // namespace

EntityCvProto::~EntityCvProto() = default;

// ---------------------------------------------------------------- scale, pen, display

void EntityCvProto::InitNewEntity(AcDbEntity* ent) {
    if (!ent) return;
    // The scale is stored first, so the steps after it can read it back from the entity.
    SetEntityScale(ent, CurrentDrawingScale());
    ApplyTypeLayer(ent);
    AdjustLinetypeScale(ent);
}

void EntityCvProto::RemoveEntityPen(AcDbEntity* ent) {
    RemoveXDataPair(ent, kCvTagPen, kCvAppName);
}

void EntityCvProto::ApplyTypeLayer(AcDbEntity*) {}

bool EntityCvProto::GetEntityPen(AcDbEntity* ent, int& pen) {
    resbuf* value = nullptr;
    // The pen is written only on success; SetDisplayMode relies on this to keep the current colour
    // as its default. The value read is a result buffer of its own and is released here.
    if (!ent || !GetXDataPairValue(ent, kCvAppName, kCvTagPen, value)) return false;
    bool found = value->restype == 1070;
    if (found) pen = value->resval.rint;
    acutRelRb(value);
    return found;
}

void EntityCvProto::SetDisplayMode(AcDbEntity* ent, int mode, bool flag) {
    if (!ent) return;
    const int current = ent->colorIndex();
    int pen = current;
    GetEntityPen(ent, pen);
    // The stored pen is the colour plus kHiddenOffset when this method hid the entity. Colour 3 on
    // a hidden entity is 3 + kHiddenOffset, which splits again into 3 and hidden. This holds as
    // long as colours are smaller than the offset.
    int color = pen % kHiddenOffset;
    const bool hidden = ((pen / kHiddenOffset) & 1) != 0;
    // A colour set since the pen was stored wins, unless the entity shows a
    // marking colour.
    if (color != current && current != kOtherMarkColor && current != kMarkColor) color = current;

    // Modes 0 and 1 restore, as does mode 2 with the flag; mode 2 without it hides, and mode 3
    // with it marks. Other combinations change nothing.
    const bool restore = mode == 0 || mode == 1 || (mode == 2 && flag);
    if (restore) {
        ent->setColorIndex(static_cast<Adesk::UInt16>(color), true);
        // Visibility comes back only when the pen says it was taken here; an entity made invisible
        // by other means stays so.
        if (hidden) ent->setVisibility(AcDb::kVisible, true);
        RemoveEntityPen(ent);
    } else if (mode == 2) {
        // An entity already invisible gets no hidden pen, since a later restore would then show
        // what was not hidden here.
        if (hidden || ent->visibility() == AcDb::kInvisible) return;
        ent->setVisibility(AcDb::kInvisible, true);
        SetEntityPen(ent, color + kHiddenOffset);
    } else if (mode == 3) {
        if (!flag || hidden) return;
        ent->setColorIndex(kMarkColor, true);
        // The pen keeps the true colour and not the mark. Marking an entity of colour 3 twice
        // still stores 3, because the second time the current colour is the marking colour and the
        // stored pen wins.
        SetEntityPen(ent, color);
    }
}

void EntityCvProto::SetEntityScale(AcDbEntity* ent, double scale) {
    if (!ent) return;
    // The tag goes in as an integer (1070) and the scale as a real (1040), the type GetEntityScale
    // checks for.
    SetXDataPair(ent, acutBuildList(1070, kCvTagScale, 1040, scale, 0), kCvAppName);
}

void EntityCvProto::AdjustLinetypeScale(AcDbEntity*) {}

double EntityCvProto::GetEntityScale(AcDbEntity* ent) {
    resbuf* value = nullptr;
    // No stored scale, or a value of another type, reads as 1, which leaves sizes unchanged.
    if (!ent || !GetXDataPairValue(ent, kCvAppName, kCvTagScale, value)) return 1.0;
    double scale = value->restype == 1040 ? value->resval.rreal : 1.0;
    acutRelRb(value);
    return scale;
}

// ---------------------------------------------------------------- groups

AcDbObjectId EntityCvProto::GetEntityGroup(AcDbEntity* ent) {
    if (!ent) return AcDbObjectId();
    AcRxClass* groupClass = ClassNamed(L"CvGroup");
    if (!groupClass) return AcDbObjectId();
    // The first group among the reactors is the answer; a null id means none. GetEntityGroups
    // gathers all of them.
    for (const AcDbObjectId& id : ent->getPersistentReactors())
        if (IsOfClass(id, groupClass)) return id;
    return AcDbObjectId();
}

void EntityCvProto::GetEntityGroups(AcDbEntity* ent, AcDbObjectIdArray& groups) {
    if (!ent) return;
    AcRxClass* groupClass = ClassNamed(L"CvGroup");
    // Ids are added to what the array already holds. An unregistered group class needs no test
    // here, as IsOfClass then matches nothing.
    for (const AcDbObjectId& id : ent->getPersistentReactors())
        if (IsOfClass(id, groupClass)) groups.append(id);
}

void EntityCvProto::DetachFromGroups(AcDbEntity* ent, bool keep) {
    if (!ent) return;
    AcRxClass* groupClass = ClassNamed(L"CvGroup");
    // The loop runs over a copy, since removing a reactor changes the entity's own list. With keep
    // set nothing is removed. The group object itself is not touched.
    const AcDbObjectIdArray reactors = ent->getPersistentReactors();
    for (const AcDbObjectId& id : reactors)
        if (IsOfClass(id, groupClass) && !keep) ent->removePersistentReactor(id);
}

// ---------------------------------------------------------------- geometry

Acad::ErrorStatus EntityCvProto::TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) {
    if (!ent) return Acad::eNullEntityPointer;
    return ent->transformBy(xform);
}

Acad::ErrorStatus EntityCvProto::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    if (!ent) return Acad::eNullEntityPointer;
    AcDbExtents ext;
    // An entity without extents has no definition points.
    if (ent->getGeomExtents(ext) != Acad::eOk) return Acad::eOk;
    // The two corners are the entity's whole set of definition points, least corner first.
    // MoveDefiningPoints counts on this number.
    points.append(ext.minPoint());
    points.append(ext.maxPoint());
    return Acad::eOk;
}

Acad::ErrorStatus EntityCvProto::CollectDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    return GetDefiningPoints(ent, points);
}

Acad::ErrorStatus EntityCvProto::MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                    const AcGeVector3d& offset) {
    // A general entity cannot be stretched, only moved, so it follows when both corners are chosen
    // and stays put when one is. The number of indices is tested, not their values.
    if (indices.length() != 2) return Acad::eOk;
    return TransformEntity(ent, AcGeMatrix3d::translation(offset));
}

Acad::ErrorStatus EntityCvProto::StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                       const AcGeVector3d& offset) {
    // An empty choice or a zero offset ends here with success, without a transformation of the
    // entity.
    if (indices.isEmpty() || offset.isZeroLength()) return Acad::eOk;
    return MoveDefiningPoints(ent, indices, offset);
}

int EntityCvProto::GetStretchVectorForValue(AcDbEntity*, const AcGePoint3dArray&, double, AcGeVector3d&) {
    return 0;
}

double EntityCvProto::GetMeasuredValue(AcDbEntity*) {
    return 0.0;
}

void EntityCvProto::GetLengthenPoint(AcDbEntity*, bool, wchar_t, double, AcGePoint3d&) {}

void EntityCvProto::ExtendToPoint(AcDbEntity*, bool, const AcGePoint3d&) {}

Acad::ErrorStatus EntityCvProto::GetMidPerpendicular(AcDbEntity*, AcGePoint3d&, AcGePoint3d&) {
    return Acad::eNotApplicable;
}

bool EntityCvProto::GetTangentPoints(AcDbEntity*, AcGePoint3d&, AcGePoint3d&, AcGePoint3d&) {
    return false;
}

void EntityCvProto::GetIntersectionPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    if (!ent || !ent->database()) return;
    // Without the application's database object, the plane stays the world XY plane and the normal
    // the Z axis.
    AcGePlane ucsPlane;
    AcGeVector3d normal(0, 0, 1);
    if (DoesAcadDbExist(nullptr)) {
        AcadDb* adb = TheAcadDb(nullptr);
        ucsPlane = adb->GetUcsPlane();
        normal = adb->GetUcsNormal();
    }
    // The crossings are those seen in the UCS's plane, of what lies at any
    // height over it: the candidates are what meets the entity's box there.
    AcGeMatrix3d toPlane;
    toPlane.setToWorldToPlane(ucsPlane);
    AcGePoint2d lo, hi;
    if (!BoxInPlane(ent, toPlane, lo, hi)) return;
    // Flat extents still find what crosses them: widen thin axes by 10.
    for (int axis = 0; axis < 2; ++axis) {
        // An axis up to 20 long grows by 10 on both sides: 10 to 14 becomes 0 to 24, while one of
        // 21 stays. This only adds candidates; the crossings are still computed on the real
        // geometry.
        if (hi[axis] - lo[axis] <= 20.0) {
            lo[axis] -= 10.0;
            hi[axis] += 10.0;
        }
    }
    AcDbObjectIdArray ids;
    EntitiesCrossingBox(ent->database(), toPlane, lo, hi, ids);

    // Points are matched against circles and ellipses only. This flag also makes the cast to a
    // curve below valid, since both classes are curves.
    const bool roundCurve = AcDbCircle::cast(ent) || AcDbEllipse::cast(ent);
    for (const AcDbObjectId& id : ids) {
        // The search is by box and finds the entity itself too; it must not be crossed with
        // itself.
        if (id == ent->objectId()) continue;
        AcDbEntity* other = nullptr;
        if (acdbOpenObject(other, id, AcDb::kForRead) != Acad::eOk) continue;
        if (AcDbBlockReference::cast(other)) {
            CorvaneEntityProtocols* proto = CvEntityProtocolsOf(other);
            AcDbObjectIdArray boundary;
            int patternFlag = 0;
            // A block that answers as a hatch block cuts nothing. For other blocks their own
            // protocol adds the crossings directly to the result.
            if (proto && !proto->GetHatchBlockData(other, boundary, patternFlag))
                proto->IntersectWithEntity(other, ent, AcDb::kOnBothOperands, points);
        } else if (AcDbPoint* pt = AcDbPoint::cast(other); pt && roundCurve) {
            const AcGePoint3d at = pt->position();
            AcGePoint3d onCurve;
            // The nearest curve point is found along the normal and brought to the point's height;
            // if it lands on the point, the curve passes over it. With normal Z and a circle of
            // radius 5 about the origin, the point (5,0,3) finds (5,0,0), which projects to
            // (5,0,3) and counts.
            if (static_cast<AcDbCurve*>(ent)->getClosestPointTo(at, normal, onCurve) == Acad::eOk) {
                const AcGePoint3d projected = AcGePlane(at, normal).closestPointTo(onCurve);
                if (projected.isEqualTo(at)) points.append(projected);
            }
        } else if (!AcDbDimension::cast(other) && !AcDbHatch::cast(other) && !AcDbRasterImage::cast(other)) {
            // Dimensions, hatches and images are no cutting edges. The crossings go into an array
            // of their own, so a failed call adds nothing to the result.
            AcGePoint3dArray found;
            if (ent->intersectWith(other, AcDb::kOnBothOperands, ucsPlane, found) == Acad::eOk)
                points.append(found);
        }
        other->close();
    }
}

void EntityCvProto::SplitAtPoints(AcDbEntity*, AcGePoint3dArray&, AcDbVoidPtrArray&) {}

Acad::ErrorStatus EntityCvProto::TrimAtPoint(AcDbEntity* ent, const AcGePoint3d&, AcDbVoidPtrArray&) {
    if (!ent) return Acad::eNullEntityPointer;
    // With no pieces to keep, trimming erases the entity as a whole. It arrives open for reading,
    // is raised to writing for the erasure and is lowered again, so the caller finds it in the
    // mode it had.
    Acad::ErrorStatus es = ent->upgradeOpen();
    if (es != Acad::eOk) return es;
    TheAcadDb(nullptr)->EraseEntity(ent, true);
    return ent->downgradeOpen();
}

Acad::ErrorStatus EntityCvProto::ProjectToPlane(AcDbEntity*, const AcGePlanarEnt&) {
    return Acad::eNotImplemented;
}

Acad::ErrorStatus EntityCvProto::IntersectWithEntity(AcDbEntity*, AcDbEntity*, AcDb::Intersect,
                                                     AcGePoint3dArray&) {
    return Acad::eOk;
}

Acad::ErrorStatus EntityCvProto::GetClosestPoint(AcDbEntity*, const AcGePoint3d&, const AcGeVector3d&,
                                                 AcGePoint3d&, bool) {
    return Acad::eNotImplemented;
}

bool EntityCvProto::IsPointInside(AcDbEntity*, const AcGePoint3d&) {
    return false;
}

void EntityCvProto::FreeVertexObjects(AcDbEntity*) {}

bool EntityCvProto::GetHatchBlockData(AcDbEntity*, AcDbObjectIdArray&, int&) {
    return false;
}

bool EntityCvProto::GetErasedAssocHatches(AcDbEntity* ent, AcDbObjectIdArray& hatches) {
    if (!ent) return false;
    const int before = hatches.length();
    for (const AcDbObjectId& id : ent->getPersistentReactors()) {
        AcDbHatch* hatch = nullptr;
        // The last argument lets erased objects open, which is what this search is after. Reactors
        // that are no hatches fail to open as one and are passed over.
        if (acdbOpenObject(hatch, id, AcDb::kForRead, true) != Acad::eOk) continue;
        if (hatch->isErased() && !cvidlist::Contains(hatches, id)) hatches.append(id);
        hatch->close();
    }
    // True means that this call added something: when the erased hatches it finds were all in the
    // array before, the answer is false.
    return hatches.length() > before;
}

// ---------------------------------------------------------------- dimensions: nothing for other entities

void EntityCvProto::ApplyCurrentDimSettings(AcDbEntity*) {}
void EntityCvProto::ApplyContinuedDimStyle(AcDbEntity*, bool) {}
void EntityCvProto::ApplyRunningDimStyle(AcDbEntity*, bool) {}
void EntityCvProto::SetDimVarInt(AcDbEntity*, int, int, int) {}
void EntityCvProto::SetDimVarReal(AcDbEntity*, int, double, double) {}
void EntityCvProto::SetDimVarString(AcDbEntity*, int, const wchar_t*, const wchar_t*) {}
void EntityCvProto::SetDimUnitFactor(AcDbEntity*, double) {}
void EntityCvProto::UpdateDimUnitSuffix(AcDbEntity*, double) {}
void EntityCvProto::ApplyDimTextMode(AcDbEntity*) {}
int EntityCvProto::GetDimTextMove(AcDbEntity*) {
    return 0;
}
void EntityCvProto::SetDimTextMove(AcDbEntity*, int) {}
void EntityCvProto::SetDimTextStyle(AcDbEntity*, AcDbObjectId, AcDbDimStyleTableRecord*) {}
AcGePoint3d EntityCvProto::GetDimLinePoint(AcDbEntity*) {
    return AcGePoint3d::kOrigin;
}
void EntityCvProto::SetDimLinePoint(AcDbEntity*, const AcGePoint3d&) {}
AcGePoint3d EntityCvProto::GetDimLineCenter(AcDbEntity*) {
    return AcGePoint3d::kOrigin;
}
void EntityCvProto::UpdateDimFromLinkedEntities(AcDbEntity*, AcGePoint3d&, AcDbEntity*, AcDbEntity*) {}
void EntityCvProto::ExtendExtLineToPoint(AcDbEntity*, const AcGePoint3d&) {}
void EntityCvProto::SetExtLineOrigins(AcDbEntity*, const AcGePoint3d&, const AcGePoint3d&, bool, bool) {}
void EntityCvProto::SetDimLinkFlag(AcDbEntity*, bool) {}
void EntityCvProto::AttachDimEntReactor(AcDbEntity*, AcDbObjectId, AcDbObjectId) {}
void EntityCvProto::CreateContDimChain(AcDbEntity*) {}
void EntityCvProto::JoinContDimChain(AcDbEntity*, AcDbDimension*) {}
void EntityCvProto::CreateNCDimChain(AcDbEntity*) {}
void EntityCvProto::JoinNCDimChain(AcDbEntity*, AcDbDimension*) {}
void EntityCvProto::LeaveNCDimChain(AcDbEntity*) {}
int EntityCvProto::GetDefPointKind(AcDbEntity*, const AcGePoint3d&) {
    return kCvDefWhole;
}
void EntityCvProto::UpdateDimFromEntity(AcDbEntity*, AcDbEntity*, int, int) {}
void EntityCvProto::AlignContinuedDim(AcDbEntity*, AcDbDimension*) {}
void EntityCvProto::AlignNCDim(AcDbEntity*, AcDbDimension*) {}
void EntityCvProto::GetDefPoint(AcDbEntity*, AcGePoint3d&, AcGePoint3d&, int, int) {}
void EntityCvProto::GetLinkedEntityPoints(AcDbEntity*, int& firstLinked, int& secondLinked, AcGePoint3d&,
                                          AcGePoint3d&) {
    // Both flags are cleared so the caller reads "not linked" instead of leftover values; the
    // points stay as they were.
    firstLinked = 0;
    secondLinked = 0;
}
void EntityCvProto::GetDimEntReactorEntities(AcDbEntity*, AcDbObjectIdArray&) {}
bool EntityCvProto::HasContDimChain(AcDbEntity*) {
    return false;
}
bool EntityCvProto::HasNCDimChain(AcDbEntity*) {
    return false;
}
AcDbObject* EntityCvProto::OpenChainReactor(AcDbEntity*, int) {
    return nullptr;
}
AcGeCurve3d* EntityCvProto::GetGeCurve(AcDbEntity*) {
    return nullptr;
}

// ---------------------------------------------------------------- persistent reactors

void EntityCvProto::AttachEntDimReactor(AcDbEntity* ent, AcDbObjectId dimension, int kind, int index) {
    // Without a registered reactor class no link is made, and the entity stays as it is.
    if (!ent || !EntDimReactor::desc()) return;
    StoreAndAttachDimReactor(new EntDimReactor(dimension, kind, index), ent);
}

void EntityCvProto::EraseEntDimReactors(AcDbEntity* ent) {
    if (!ent) return;
    AcRxClass* dimReactorClass = ClassNamed(L"DimensionReactor");
    AcRxClass* entDimClass = ClassNamed(L"EntDimReactor");
    if (!dimReactorClass || !entDimClass) return;
    // A copy of the list is walked, because reactors are removed from the entity on the way.
    const AcDbObjectIdArray reactors = ent->getPersistentReactors();
    for (const AcDbObjectId& id : reactors) {
        AcDbObject* r = nullptr;
        if (acdbOpenObject(r, id, AcDb::kForWrite, false, dimReactorClass) != Acad::eOk) continue;
        // The open accepts any dimension reactor, so the narrower class is tested on the object
        // itself; other dimension reactors stay attached. The object is erased and closed before
        // its id leaves the entity's list, so no reference to an erased reactor remains there.
        const bool entDim = r->isKindOf(entDimClass);
        if (entDim) r->erase();
        r->close();
        if (entDim) ent->removePersistentReactor(id);
    }
}

void EntityCvProto::RemoveAllPersistentReactors(AcDbEntity* ent) {
    if (!ent) return;
    const AcDbObjectIdArray reactors = ent->getPersistentReactors();
    // This only cuts the entity's links; the reactor objects themselves are neither opened nor
    // erased.
    for (const AcDbObjectId& id : reactors)
        ent->removePersistentReactor(id);
}

void EntityCvProto::GetDimReactorObjects(AcDbEntity* ent, AcDbVoidPtrArray& reactors) {
    if (!ent) return;
    AcRxClass* dimReactorClass = ClassNamed(L"DimensionReactor");
    if (!dimReactorClass) return;
    for (const AcDbObjectId& id : ent->getPersistentReactors()) {
        AcDbObject* r = nullptr;
        // The objects are handed over open for reading, and the caller must close each one. While
        // they stay open, they cannot be opened for writing elsewhere.
        if (acdbOpenObject(r, id, AcDb::kForRead, false, dimReactorClass) == Acad::eOk) reactors.append(r);
    }
}
