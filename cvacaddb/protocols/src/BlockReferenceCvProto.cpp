/*
 * Gives block references, hatches, texts and multiline texts their type-specific behaviour: layer
 * choice, transformation, closest point, intersection and display colour. A block reference has no
 * geometry of its own to measure, so closest-point and intersection queries go through
 * PlacedCopies, which delivers the block's contents as temporary entities that the query discards
 * one by one. Display changes instead run over the entities delivered for the block record and
 * close them again. The layer methods share LayerSetting and PutOnLayer, where a null layer id
 * means that the entity stays where it is.
 */
#include "cvacaddb/BlockReferenceCvProto.h"

#include <cwchar>
#include <limits>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvXData.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbRasterImage.h"
#include "db/AcDbText.h"
#include "ge/AcGePlane.h"
#include "ProtocolCommon.h"

namespace {

// Colour index 0 is ByBlock: an entity inside a block then shows the colour of the reference.
constexpr int kByBlock = 0;

// Without a drawing record the world Z axis stands in, so callers get a usable direction in either
// case.
AcGeVector3d UcsNormal() {
    return DoesAcadDbExist(nullptr) ? TheAcadDb(nullptr)->GetUcsNormal() : AcGeVector3d::kZAxis;
}

AcGePlane UcsPlane() {
    return DoesAcadDbExist(nullptr) ? TheAcadDb(nullptr)->GetUcsPlane()
                                    : AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis);
}

// A layer setting of the current document; null without a drawing record.
AcDbObjectId LayerSetting(AcDbObjectId (CorvaneVars::*get)(bool)) {
    // The null id returned here makes PutOnLayer do nothing, so callers need no check of their
    // own.
    if (!DoesAcadDbExist(nullptr)) return AcDbObjectId();
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    return vars ? (vars->*get)(true) : AcDbObjectId();
}

void PutOnLayer(AcDbEntity* ent, AcDbObjectId layer) {
    if (ent && !layer.isNull()) ent->setLayer(layer, true, false);
}

// Passed to CvReadHatchBlockRecord as its way from a handle to an object id. It takes two steps,
// handle to ads_name and ads_name to id, and fails if either does.
bool ResolveHandle(const wchar_t* handle, AcDbObjectId& id) {
    ads_name name = {0, 0};
    if (acdbHandEnt(handle, name) != RTNORM) return false;
    return acdbGetObjectId(id, name) == Acad::eOk;
}

// The block's entities as copies in model space, open for write, placed as
// the reference shows them.
Acad::ErrorStatus PlacedCopies(AcDbBlockReference* ref, AcDbVoidPtrArray& ents) {
    if (!DoesAcadDbExist(nullptr)) return AcadDb::kNoDatabase;
    Acad::ErrorStatus es =
        TheAcadDb(nullptr)->ExplodeBlock(ref->blockTableRecord(), ents, true, true, false, false);
    if (es != Acad::eOk) return es;
    // From here on the caller owns the work of ending the copies: each entry in ents must go
    // through AcadDb::DiscardBlockCopy, also when the caller has no use for that entity.
    const AcGeMatrix3d xform = ref->blockTransform();
    for (void* p : ents) {
        auto* e = static_cast<AcDbEntity*>(p);
        AcadDb::PlaceBlockCopy(e, xform);
        // A dimension copy shows itself where it now lies: its picture is
        // what its pieces are measured on.
        if (AcDbDimension* dim = AcDbDimension::cast(e)) dim->recomputeDimBlock();
    }
    return Acad::eOk;
}

} // namespace

// ---------------------------------------------------------------- block references

bool BlockReferenceCvProto::GetHatchBlockData(AcDbEntity* ent, AcDbObjectIdArray& boundary,
                                              int& patternFlag) {
    AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
    if (!ref) return false;
    resbuf* data = GetAppXData(ref, L"ACAD");
    // Without ACAD data the answer rests on what the caller passed in: true if boundary already
    // held ids, false for an empty array as ApplyTypeLayer gives.
    if (!data) return !boundary.isEmpty();
    const bool found = CvReadHatchBlockRecord(data, boundary, patternFlag, ResolveHandle);
    // The list from GetAppXData is released here, after the reader has taken the ids and the flag
    // out of it.
    acutRelRb(data);
    return found;
}

bool BlockReferenceCvProto::GetErasedAssocHatches(AcDbEntity*, AcDbObjectIdArray&) {
    return false;
}

// Only a reference whose data reads as a hatch moves to the hatch layer; other references keep
// theirs. The boundary ids and the flag serve just for that test and are dropped.
void BlockReferenceCvProto::ApplyTypeLayer(AcDbEntity* ent) {
    AcDbObjectIdArray boundary;
    int flag = 0;
    if (!GetHatchBlockData(ent, boundary, flag)) return;
    PutOnLayer(ent, LayerSetting(&CorvaneVars::GetHatchLayer));
}

Acad::ErrorStatus BlockReferenceCvProto::GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                                         const AcGeVector3d& viewDir, AcGePoint3d& closest,
                                                         bool extend) {
    AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
    if (!ref) return Acad::eNullEntityPointer;
    AcDbVoidPtrArray ents;
    Acad::ErrorStatus es = PlacedCopies(ref, ents);
    if (es != Acad::eOk) return es;
    // An empty block still answers, with the insertion point of the reference.
    if (ents.isEmpty()) {
        closest = ref->position();
        return Acad::eOk;
    }
    // This status stays if no entity yields a point, and closest is then left as the caller had
    // it.
    Acad::ErrorStatus result = Acad::eNotImplemented;
    double best = std::numeric_limits<double>::infinity();
    for (void* p : ents) {
        auto* e = static_cast<AcDbEntity*>(p);
        AcGePoint3d candidate;
        Acad::ErrorStatus got = Acad::eNotImplemented;
        AcDbCurve* curve = AcDbCurve::cast(e);
        // A 2D polyline is an AcDbCurve too, but is kept out of this branch so that it reaches its
        // own protocol below.
        if (curve && !AcDb2dPolyline::cast(e)) {
            got = curve->getClosestPointTo(pick, viewDir, candidate, extend);
        } else if (AcDbPoint* pt = AcDbPoint::cast(e)) {
            candidate = pt->position();
            got = Acad::eOk;
        } else if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(e)) {
            got = proto->GetClosestPoint(e, pick, viewDir, candidate, extend);
        }
        // Distance is measured in space from pick, not along viewDir. With candidates at 4, 2.5
        // and 2.5 the second wins, because an equal distance does not replace it.
        if (got == Acad::eOk && candidate.distanceTo(pick) < best) {
            closest = candidate;
            best = candidate.distanceTo(pick);
            result = Acad::eOk;
        }
        // Runs for every copy, whether it gave a candidate or not; leaving the loop early would
        // leave the remaining copies undiscarded.
        AcadDb::DiscardBlockCopy(e);
    }
    return result;
}

Acad::ErrorStatus BlockReferenceCvProto::IntersectWithEntity(AcDbEntity* ent, AcDbEntity* other,
                                                             AcDb::Intersect mode, AcGePoint3dArray& points) {
    AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
    if (!ref || !other) return Acad::eNullEntityPointer;
    AcDbVoidPtrArray ents;
    Acad::ErrorStatus es = PlacedCopies(ref, ents);
    if (es != Acad::eOk) return es;
    const AcGePlane plane = UcsPlane();
    const AcGeVector3d n = UcsNormal();
    // Both classes derive from AcDbCurve, which is what makes the static_cast in the loop valid.
    const bool roundOther = AcDbCircle::cast(other) || AcDbEllipse::cast(other);
    Acad::ErrorStatus last = Acad::eOk;
    for (void* p : ents) {
        auto* e = static_cast<AcDbEntity*>(p);
        AcDbPoint* pt = AcDbPoint::cast(e);
        if (pt && roundOther) {
            const AcGePoint3d at = pt->position();
            AcGePoint3d c;
            if (static_cast<AcDbCurve*>(other)->getClosestPointTo(at, n, c, false) == Acad::eOk) {
                // The point counts as a hit if it lies on the curve as seen along the UCS normal,
                // even at another height. With at (5,0,0), normal Z and a circle of radius 5
                // around (0,0,3), c is (5,0,3), which projects back to (5,0,0) and is appended.
                // The point stored lies at the height of the block's point, not of the circle.
                const AcGePoint3d projected = AcGePlane(at, n).closestPointTo(c);
                if (projected.isEqualTo(at)) points.append(projected);
            }
        } else if (!AcDbDimension::cast(e) && !AcDbHatch::cast(e) && !AcDbRasterImage::cast(e)) {
            last = other->intersectWith(e, mode, plane, points);
        }
        AcadDb::DiscardBlockCopy(e);
    }
    return last;
}

// Modes 0 to 3 combine with flag into restore, hide or nothing: mode 0 restores with either flag,
// mode 1 restores with true and hides with false, mode 2 restores with true, mode 3 hides with
// true. Other combinations leave the entity's colour and pen as they are.
void BlockReferenceCvProto::SetDisplayMode(AcDbEntity* ent, int mode, bool flag) {
    EntityCvProto::SetDisplayMode(ent, mode, flag);
    AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
    if (!ref || !DoesAcadDbExist(nullptr)) return;
    AcDbVoidPtrArray ents;
    if (TheAcadDb(nullptr)->ExplodeBlock(ref->blockTableRecord(), ents, false, true, false, false) !=
        Acad::eOk)
        return;
    for (void* p : ents) {
        auto* e = static_cast<AcDbEntity*>(p);
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(e);
        // An entity that can't be opened for write is passed over, but still closed at the end of
        // the loop.
        if (proto && e->upgradeOpen() == Acad::eOk) {
            const int current = e->colorIndex();
            int pen = current;
            proto->GetEntityPen(e, pen);
            int k = pen % kHiddenOffset;
            // The stored pen counts only while the entity shows ByBlock or the mark colour. Any
            // other current colour wins: with colour 3 showing, k becomes 3 whatever the pen says.
            // Hiding then stores 3 and sets colour 0, and a later restore finds colour 0 and takes
            // k from the pen.
            if (k != current && current != kByBlock && current != kMarkColor) k = current;
            const bool restore = mode == 0 || ((mode == 1 || mode == 2) && flag);
            if (restore) {
                e->setColorIndex(static_cast<Adesk::UInt16>(k), true);
                // Once the colour is back the pen must go, or it would outlive the state it
                // describes.
                proto->RemoveEntityPen(e);
            } else if ((mode == 1 && !flag) || (mode == 3 && flag)) {
                e->setColorIndex(kByBlock, true);
                SetEntityPen(e, k);
            }
        }
        e->close();
    }
}

// ---------------------------------------------------------------- hatches, texts

void HatchCvProto::ApplyTypeLayer(AcDbEntity* ent) {
    if (AcDbHatch::cast(ent)) PutOnLayer(ent, LayerSetting(&CorvaneVars::GetHatchLayer));
}

Acad::ErrorStatus HatchCvProto::TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) {
    AcDbHatch* hatch = AcDbHatch::cast(ent);
    if (!hatch) return Acad::eNullEntityPointer;
    // Rotation along with the entity is the default when no drawing record can be asked.
    int rotate = 1;
    if (DoesAcadDbExist(nullptr)) rotate = TheCorvaneVars(AcDb::kForRead)->GetRotateHatch(true);
    if (rotate != 0) return hatch->transformBy(xform);
    // The pattern keeps its angle while the hatch turns.
    const std::wstring name = hatch->patternNameConst();
    // Name, type and angle are read before transformBy, which turns the angle; the name is held in
    // a string of its own so that it outlasts the change.
    const AcDbHatch::HatchPatternType type = hatch->patternType();
    const double angle = hatch->patternAngle();
    hatch->transformBy(xform);
    hatch->setPatternAngle(angle);
    // Setting the pattern again makes the hatch rebuild its lines from the restored angle;
    // setPatternAngle by itself only stores the value.
    return hatch->setPattern(type, name.c_str());
}

Acad::ErrorStatus HatchCvProto::GetClosestPoint(AcDbEntity* ent, const AcGePoint3d&, const AcGeVector3d&,
                                                AcGePoint3d& closest, bool) {
    AcDbHatch* hatch = AcDbHatch::cast(ent);
    if (!hatch) return Acad::eNullEntityPointer;
    AcGePoint3dArray pts;
    Acad::ErrorStatus es = hatch->getStretchPoints(pts);
    // The first stretch point stands for the hatch, wherever the pick lies. Without stretch points
    // closest keeps the caller's value.
    if (!pts.isEmpty()) closest = pts[0];
    return es;
}

void TextCvProto::ApplyTypeLayer(AcDbEntity* ent) {
    if (AcDbText::cast(ent)) PutOnLayer(ent, LayerSetting(&CorvaneVars::GetTextLayer));
}

Acad::ErrorStatus TextCvProto::TransformEntity(AcDbEntity* ent, const AcGeMatrix3d& xform) {
    AcDbText* text = AcDbText::cast(ent);
    if (!text) return Acad::eNullEntityPointer;
    const double width = text->widthFactor();
    Acad::ErrorStatus es = text->transformBy(xform);
    // A scaling or mirroring transform may alter the width factor, so the value from before is put
    // back; the other effects of transformBy stay.
    text->setWidthFactor(width);
    return es;
}

Acad::ErrorStatus TextCvProto::GetClosestPoint(AcDbEntity* ent, const AcGePoint3d&, const AcGeVector3d&,
                                               AcGePoint3d& closest, bool) {
    AcDbText* text = AcDbText::cast(ent);
    if (!text) return Acad::eNullEntityPointer;
    // The text's position is the answer for any pick; no distance to the letters is measured.
    closest = text->position();
    return Acad::eOk;
}

void MTextCvProto::ApplyTypeLayer(AcDbEntity* ent) {
    if (AcDbMText::cast(ent)) PutOnLayer(ent, LayerSetting(&CorvaneVars::GetTextLayer));
}

Acad::ErrorStatus MTextCvProto::GetClosestPoint(AcDbEntity* ent, const AcGePoint3d&, const AcGeVector3d&,
                                                AcGePoint3d& closest, bool) {
    AcDbMText* mtext = AcDbMText::cast(ent);
    if (!mtext) return Acad::eNullEntityPointer;
    // As for single-line text, the insertion location is returned without regard to pick or view
    // direction.
    closest = mtext->location();
    return Acad::eOk;
}
