#include "cvacaddb/CurvePieces.h"

#include <limits>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/CvMessages.h"
#include "db/AcDbArc.h"
#include "db/AcDbCurve.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"

namespace {

// "dimension points lie on no piece any more; their links are removed."
constexpr int kMsgLinksDropped = 333;

struct Link {
    AcDbObjectId dimension;
    int kind, index;
};

// The piece on which p is a definition point, and its kind there.
AcDbObjectId PieceAt(const AcDbObjectIdArray& pieces, const AcGePoint3d& p, int& kind) {
    for (const AcDbObjectId& id : pieces) {
        AcDbEntity* piece = nullptr;
        if (acdbOpenObject(piece, id, AcDb::kForRead) != Acad::eOk) continue;
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(piece);
        const int k = proto ? proto->GetDefPointKind(piece, p) : kCvDefWhole;
        piece->close();
        if (k != kCvDefWhole) {
            kind = k;
            return id;
        }
    }
    return AcDbObjectId();
}

// The piece that holds both points as its definition points (a piece as
// long as the whole curve was).
AcDbObjectId PieceWithBoth(const AcDbObjectIdArray& pieces, const AcGePoint3d& a, const AcGePoint3d& b) {
    for (const AcDbObjectId& id : pieces) {
        AcDbEntity* piece = nullptr;
        if (acdbOpenObject(piece, id, AcDb::kForRead) != Acad::eOk) continue;
        CorvaneEntityProtocols* proto = CvEntityProtocolsOf(piece);
        const bool both = proto && proto->GetDefPointKind(piece, a) != kCvDefWhole &&
                          proto->GetDefPointKind(piece, b) != kCvDefWhole;
        piece->close();
        if (both) return id;
    }
    return AcDbObjectId();
}

// The arc among the pieces on which p lies (a point of a circle's diameter
// dimension, which an arc carries as its circle's).
AcDbObjectId ArcCarrying(const AcDbObjectIdArray& pieces, const AcGePoint3d& p) {
    for (const AcDbObjectId& id : pieces) {
        AcDbArc* arc = nullptr;
        if (acdbOpenObject(arc, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3d q;
        const bool on = arc->getClosestPointTo(p, q) == Acad::eOk && q.isEqualTo(p);
        arc->close();
        if (on) return id;
    }
    return AcDbObjectId();
}

AcDbObjectId NearestPiece(const AcDbObjectIdArray& pieces, const AcGePoint3d& p) {
    AcDbObjectId best;
    double bestDist = std::numeric_limits<double>::infinity();
    for (const AcDbObjectId& id : pieces) {
        AcDbCurve* piece = nullptr;
        if (acdbOpenObject(piece, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3d q;
        if (piece->getClosestPointTo(p, q) == Acad::eOk && q.distanceTo(p) < bestDist) {
            bestDist = q.distanceTo(p);
            best = id;
        }
        piece->close();
    }
    return best;
}

void Attach(AcDbObjectId pieceId, AcDbObjectId dimension, int kind, int index) {
    AcDbEntity* piece = nullptr;
    if (pieceId.isNull() || OpenEntityPastLock(piece, pieceId) != Acad::eOk) return;
    if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(piece))
        proto->AttachEntDimReactor(piece, dimension, kind, index);
    piece->close();
}

// The point a dimension measures from when it follows a whole curve.
AcGePoint3d Anchor(AcDbDimension* dim) {
    if (auto* radial = AcDbRadialDimension::cast(dim)) return radial->chordPoint();
    return dim->textPosition();
}

} // namespace

void CvKeepEntityData(const AcDbEntity* from, AcDbEntity* piece) {
    if (!from || !piece) return;
    resbuf* data = from->xData();
    // Each application's group (from its 1001 item to before the next) that
    // the piece does not carry yet: what a split gave the piece (the arcs
    // of a circle take its scale, not its pen) stays.
    for (resbuf* head = data; head;) {
        resbuf* last = head;
        while (last->rbnext && last->rbnext->restype != 1001)
            last = last->rbnext;
        resbuf* next = last->rbnext;
        if (head->restype == 1001 && head->resval.rstring) {
            resbuf* own = piece->xData(head->resval.rstring);
            if (!own) {
                last->rbnext = nullptr;
                piece->setXData(head);
                last->rbnext = next;
            }
            acutRelRb(own);
        }
        head = next;
    }
    acutRelRb(data);
}

void CvPassDimLinks(AcDbEntity* from, const AcDbObjectIdArray& pieces) {
    CorvaneEntityProtocols* proto = from ? CvEntityProtocolsOf(from) : nullptr;
    if (!proto || pieces.isEmpty()) return;
    std::vector<Link> links;
    AcDbVoidPtrArray reactors;
    proto->GetDimReactorObjects(from, reactors);
    for (void* p : reactors) {
        auto* reactor = static_cast<AcDbObject*>(p);
        if (EntDimReactor* edr = EntDimReactor::cast(reactor))
            if (!edr->GetErasedFlag() && !edr->GetDimensionId().isNull())
                links.push_back({edr->GetDimensionId(), edr->GetKind(), edr->GetIndex()});
        reactor->close();
    }

    const AcDbObjectId fromId = from->objectId();
    // Dimension points that no piece carries as its own any more: their
    // links go, and the user is told how many.
    int dropped = 0;
    for (const Link& link : links) {
        // Also on a locked layer: the links are bookkeeping, no edit of the
        // dimension, and one left on the gone curve would follow nothing.
        EntityOpenedPastLock open(link.dimension);
        AcDbDimension* dim = AcDbDimension::cast(open.get());
        if (!dim) continue;
        // The points the dimension measures, as the curve gives them now (a
        // circle's diameter points need the dimension's own to start from).
        AcGePoint3d a, b;
        if (auto* aligned = AcDbAlignedDimension::cast(dim)) {
            a = aligned->xLine1Point();
            b = aligned->xLine2Point();
        } else if (auto* rotated = AcDbRotatedDimension::cast(dim)) {
            a = rotated->xLine1Point();
            b = rotated->xLine2Point();
        }
        proto->GetDefPoint(from, a, b, link.kind, link.index);
        // What takes the curve's place in the dimension's two entity slots.
        AcDbObjectId slot[2];
        bool set[2] = {false, false};
        bool split = false;
        if (link.kind != kCvDefWhole) {
            int kind = kCvDefWhole;
            const AcDbObjectId piece = PieceAt(pieces, link.index == 1 ? a : b, kind);
            // A point that is no piece's own (the middle of the whole curve,
            // now inside a piece or in the gap) keeps no link: said as well.
            if (piece.isNull()) ++dropped;
            Attach(piece, link.dimension, kind, link.index);
            const int s = link.index == 1 ? 0 : 1;
            slot[s] = piece;
            set[s] = true;
        } else if (const AcDbObjectId piece = PieceWithBoth(pieces, a, b); !piece.isNull()) {
            Attach(piece, link.dimension, kCvDefWhole, link.index);
            slot[0] = slot[1] = piece;
            set[0] = set[1] = true;
        } else if (const AcDbObjectId arc = ArcCarrying(pieces, a);
                   !arc.isNull() && arc == ArcCarrying(pieces, b)) {
            // An arc left of a circle carries both diameter points.
            Attach(arc, link.dimension, kCvDefWhole, link.index);
            slot[0] = slot[1] = arc;
            set[0] = set[1] = true;
        } else if (AcDbAlignedDimension::cast(dim) || AcDbRotatedDimension::cast(dim)) {
            // The measured points now lie on two pieces: each is linked alone
            // to the end it is on. A point that is no piece's end (the two
            // halves of a divided circle's diameter) keeps no link.
            const AcGePoint3d at[2] = {a, b};
            for (int s = 0; s < 2; ++s) {
                int kind = kCvDefWhole;
                slot[s] = PieceAt(pieces, at[s], kind);
                if (slot[s].isNull())
                    ++dropped;
                else
                    Attach(slot[s], link.dimension, kind, s + 1);
            }
            set[0] = set[1] = split = true;
        } else {
            const AcDbObjectId piece = NearestPiece(pieces, Anchor(dim));
            Attach(piece, link.dimension, kCvDefWhole, link.index);
            slot[0] = slot[1] = piece;
            set[0] = set[1] = true;
        }

        bool found = false;
        for (const AcDbObjectId& id : dim->getPersistentReactors()) {
            DimEntReactor* der = nullptr;
            if (acdbOpenObject(der, id, AcDb::kForWrite) != Acad::eOk) continue;
            found = true;
            AcDbObjectId ids[2] = {der->GetFirstId(), der->GetSecondId()};
            for (int s = 0; s < 2; ++s)
                if (set[s] && (ids[s] == fromId || (split && ids[s].isNull()))) ids[s] = slot[s];
            der->SetIds(ids[0], ids[1]);
            der->close();
        }
        if (!found && (!slot[0].isNull() || !slot[1].isNull()))
            if (CorvaneEntityProtocols* dimProto = CvEntityProtocolsOf(dim))
                dimProto->AttachDimEntReactor(dim, slot[0], slot[1]);
    }
    if (dropped > 0) acutPrintf(L"\n%d %ls", dropped, CvMessageText(kMsgLinksDropped).c_str());
}
