#include "CvCurveProto.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CurvePieces.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/PiecePick.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeTol.h"

namespace cvcurve {

int TrimMode() {
    if (!DoesAcadDbExist(nullptr)) return 0;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    return vars ? vars->GetTrimMode(true) : 0;
}

AcGeVector3d UcsNormal() {
    if (!DoesAcadDbExist(nullptr)) return AcGeVector3d::kZAxis;
    return TheAcadDb(nullptr)->GetUcsNormal();
}

AcGePlane UcsPlane() {
    if (!DoesAcadDbExist(nullptr)) return AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis);
    return TheAcadDb(nullptr)->GetUcsPlane();
}

double PointTol() {
    return AcGeContext::gTol.equalPoint();
}

bool Coincide(const AcGePoint3d& a, const AcGePoint3d& b) {
    return a.distanceTo(b) < PointTol();
}

double CutTol(double length, const AcGePoint3d& a, const AcGePoint3d& b) {
    // Typed points carry six decimals: a cutter typed through a curve's end
    // misses it by about a millionth, and where it crosses at a slant its
    // crossing lies several times that along the curve. Far out, a crossing
    // also carries the rounding of the coordinates' size.
    double size = 0.0;
    for (int k = 0; k < 3; ++k)
        size = std::max({size, std::fabs(a[k]), std::fabs(b[k])});
    const double typed = 1e-5 + (std::isfinite(size) ? size * 1e-12 : 0.0);
    return std::max({PointTol(), std::isfinite(length) ? length * 1e-6 : 0.0, typed});
}

void DropRepeatedCuts(AcGePoint3dArray& points, double tol, bool closed) {
    for (int i = 1; i < points.length();) {
        if (points[i].distanceTo(points[i - 1]) < tol)
            points.removeAt(i);
        else
            ++i;
    }
    // Round a closed curve the last cut comes before the first again.
    if (closed && points.length() > 1 && points.last().distanceTo(points.first()) < tol) points.removeLast();
}

void DropCutsAtEnds(AcGePoint3dArray& points, const AcGePoint3d& s, const AcGePoint3d& e, double length) {
    const double tol = CutTol(length, s, e);
    for (int i = 0; i < points.length();) {
        if (points[i].distanceTo(s) < tol || points[i].distanceTo(e) < tol)
            points.removeAt(i);
        else
            ++i;
    }
    DropRepeatedCuts(points, tol, false);
}

void FitLinetypeScale(AcDbEntity* ent, double length) {
    // A curve without length has nothing to fit, and a linetype scale of 0
    // is none.
    if (!ent || !(length >= PointTol())) return;
    CvAcadDbConfig* config = TheConfigMgr();
    const int patterns = config ? config->GetLTScalePatterns() : 2;
    if (patterns == 0) return;
    AcDbLinetypeTableRecord* lt = nullptr;
    if (acdbOpenObject(lt, ent->linetypeId(), AcDb::kForRead) != Acad::eOk) return;
    AcDbDatabase* db = ent->database() ? ent->database() : acdbHostApplicationServices()->workingDatabase();
    const double ltscale = db ? db->ltscale() : 1.0;
    const double celtscale = db ? db->celtscale() : 1.0;
    const double least = ltscale * celtscale * lt->patternLength() * patterns;
    ent->setLinetypeScale(least >= length ? length / (least + 1.0) : celtscale, true);
    lt->close();
}

AcDbCurve* TakeNearestPiece(AcDbVoidPtrArray& pieces, AcRxClass* cls, const AcGePoint3d& pick) {
    // The piece under the cursor as the view shows it.
    PiecePick nearest(pick);
    AcDbCurve* best = nullptr;
    for (int i = 0; i < pieces.length(); ++i) {
        auto* obj = static_cast<AcRxObject*>(pieces[i]);
        if (!obj || !obj->isKindOf(cls)) continue;
        auto* piece = static_cast<AcDbCurve*>(obj);
        pieces[i] = nullptr;
        if (nearest.Offer(piece)) {
            delete best;
            best = piece;
        } else {
            delete piece;
        }
    }
    return best;
}

bool AppendNew(AcDbEntity* ent, AcDbObjectId* idOut) {
    if (!ent) return false;
    AcDbObjectId id;
    if (!DoesAcadDbExist(nullptr) || TheAcadDb(nullptr)->AppendEntity(id, ent, true) != Acad::eOk) {
        delete ent;
        return false;
    }
    TheGroupMgr(nullptr)->AddToNewEntities(id);
    if (idOut) *idOut = id;
    return true;
}

void AppendPiece(AcDbEntity* piece, const AcDbEntity* from, AcDbObjectIdArray& made) {
    if (!piece) return;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(piece)) proto->RemoveAllPersistentReactors(piece);
    CvKeepEntityData(from, piece);
    AcDbObjectId id;
    if (AppendNew(piece, &id)) made.append(id);
}

int DefPointKindAt(const AcDbCurve* curve, const AcGePoint3d& centre, const AcGePoint3d& middle,
                   const AcGePoint3d& p) {
    if (Coincide(p, centre)) return kCvDefCenter;
    AcGePoint3d q;
    if (curve->getStartPoint(q) == Acad::eOk && Coincide(p, q)) return kCvDefStart;
    if (curve->getEndPoint(q) == Acad::eOk && Coincide(p, q)) return kCvDefEnd;
    if (Coincide(p, middle)) return kCvDefMiddle;
    return kCvDefWhole;
}

bool DefPointOfKind(const AcDbCurve* curve, const AcGePoint3d& centre, const AcGePoint3d& middle, int kind,
                    AcGePoint3d& p) {
    AcGePoint3d s, e;
    if (curve->getStartPoint(s) != Acad::eOk || curve->getEndPoint(e) != Acad::eOk) return false;
    switch (kind) {
    case kCvDefStart:
        p = s;
        return true;
    case kCvDefEnd:
        p = e;
        return true;
    case kCvDefCenter:
        p = centre;
        return true;
    case kCvDefMiddle:
        p = middle;
        return true;
    default:
        return false;
    }
}

void OntoDiameter(const AcGePoint3d& centre, double radius, AcGePoint3d& first, AcGePoint3d& second) {
    AcGePoint3d a = first, b = second;
    const AcGeVector3d shift = centre - (a + (b - a) * 0.5);
    if (!shift.isZeroLength()) {
        a += shift;
        b += shift;
    }
    const double h = a.distanceTo(b) / 2.0 - radius;
    if (h != 0.0) {
        if (Coincide(a, centre) || Coincide(b, centre)) return;
        a += (centre - a).normal() * h;
        b += (centre - b).normal() * h;
    }
    first = a;
    second = b;
}

void FinishTrim(AcDbEntity* piece, const AcDbEntity* trimmed, AcDbObjectId group) {
    // The piece comes back when the erase is recovered: it must come back
    // with the curve's scale and the rest of its extended data.
    CvKeepEntityData(trimmed, piece);
    AcDbObjectId pieceId;
    const bool appended = AppendNew(piece, &pieceId);
    // The new entities (the rest of the curve) join the trimmed entity's group.
    // A curve without a group leaves the list empty as well: its pieces must
    // not join the next group that takes the new entities.
    if (DoesAcadDbExist(nullptr)) TheGroupMgr(nullptr)->AddNewEntitiesToGroup(group, trimmed->objectId());
    if (appended) TheAcadDb(nullptr)->EraseEntity(pieceId, true);
}

Acad::ErrorStatus MayReplace(const AcDbEntity* ent) {
    AcDbLayerTableRecord* layer = nullptr;
    if (!ent || acdbOpenObject(layer, ent->layerId(), AcDb::kForRead) != Acad::eOk) return Acad::eOk;
    const bool locked = layer->isLocked();
    layer->close();
    return locked ? Acad::eOnLockedLayer : Acad::eOk;
}

Acad::ErrorStatus EraseTrimmed(AcDbEntity* ent, bool registerIt) {
    if (!ent) return Acad::eNullEntityPointer;
    const bool wasWrite = ent->isWriteEnabled();
    Acad::ErrorStatus es = wasWrite ? Acad::eOk : ent->upgradeOpen();
    if (es != Acad::eOk) return es;
    es = DoesAcadDbExist(nullptr) ? TheAcadDb(nullptr)->EraseEntity(ent, registerIt) : ent->erase();
    if (!wasWrite) ent->downgradeOpen();
    return es;
}

Acad::ErrorStatus EraseTrimmed(AcDbEntity* ent, bool registerIt, const AcDbObjectIdArray& pieces) {
    if (ent) CvPassDimLinks(ent, pieces);
    return EraseTrimmed(ent, registerIt);
}

} // namespace cvcurve
