// Linked dimensions checked once when a drawing opens: a drawing edited
// where the suite was not loaded may hold dimensions whose linked geometry
// moved or went meanwhile, and no reactor told them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/resbuf.h"
#include "ge/AcGeTol.h"

namespace {

// What shows that a dimension changed: its value and where its line and
// text are.
struct DimState {
    double value = 0.0;
    AcGePoint3d line, text;

    bool SameAs(const DimState& other) const {
        const AcGeTol& tol = AcGeContext::gTol;
        const double scale = std::max(1.0, std::fabs(value));
        return std::fabs(value - other.value) <= tol.equalPoint() * scale &&
               line.isEqualTo(other.line, tol) && text.isEqualTo(other.text, tol);
    }
};

DimState StateOf(CorvaneEntityProtocols* proto, AcDbDimension* dim) {
    return {proto->GetMeasuredValue(dim), proto->GetDimLinePoint(dim), dim->textPosition()};
}

// The dimensions of model space that carry a link to entities.
std::vector<AcDbObjectId> LinkedDimensions(AcadDb* adb) {
    std::vector<AcDbObjectId> dims;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, adb->GetModelBlockId(), AcDb::kForRead) != Acad::eOk) return dims;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (ms->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            if (AcDbDimension::cast(ent))
                for (const AcDbObjectId& r : ent->getPersistentReactors()) {
                    AcDbObject* obj = nullptr;
                    // (an erased link too: it is dropped below)
                    if (acdbOpenObject(obj, r, AcDb::kForRead, true) != Acad::eOk) continue;
                    const bool link = DimEntReactor::cast(obj) != nullptr;
                    obj->close();
                    if (link) {
                        dims.push_back(ent->objectId());
                        break;
                    }
                }
            ent->close();
        }
        delete it;
    }
    ms->close();
    return dims;
}

// Whether the entity is still in the drawing.
bool StillInDrawing(AcDbObjectId id) {
    AcDbObject* obj = nullptr;
    if (id.isNull() || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return false;
    obj->close();
    return true;
}

// Drops the dimension's links to entities that are gone; true when it had any.
bool DropLinksToTheGone(AcDbDimension* dim) {
    bool dropped = false;
    // A copy: a link left with nothing leaves the dimension's list.
    const AcDbObjectIdArray reactors = dim->getPersistentReactors();
    for (const AcDbObjectId& r : reactors) {
        DimEntReactor* link = nullptr;
        if (acdbOpenObject(link, r, AcDb::kForWrite, true) != Acad::eOk) continue;
        // A link object erased where the suite was not loaded is gone with
        // what it named.
        if (link->isErased()) {
            dropped = true;
            dim->removePersistentReactor(r);
            link->close();
            continue;
        }
        // An entity erased and not saved with the drawing reads back as no id.
        AcDbObjectId first = link->GetFirstId(), second = link->GetSecondId();
        if (!first.isNull() && !StillInDrawing(first)) first.setNull();
        if (!second.isNull() && !StillInDrawing(second)) second.setNull();
        if (first.isNull() && second.isNull()) {
            dropped = true;
            dim->removePersistentReactor(r);
            link->erase();
        } else if (first != link->GetFirstId() || second != link->GetSecondId()) {
            dropped = true;
            link->SetIds(first, second);
        }
        link->close();
    }
    return dropped;
}

// The dimension follows each entity it is linked to, as the deferred pass
// does after a change of that entity.
void FollowEachLinkedEntity(AcDbDimension* dim, CorvaneEntityProtocols* dimProto) {
    AcDbObjectIdArray ids;
    dimProto->GetDimEntReactorEntities(dim, ids);
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* ent = nullptr;
        if (id.isNull() || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        struct Link {
            int kind, index;
        };
        std::vector<Link> links;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) {
            AcDbVoidPtrArray reactors;
            proto->GetDimReactorObjects(ent, reactors);
            for (void* p : reactors) {
                auto* reactor = static_cast<AcDbObject*>(p);
                if (EntDimReactor* edr = EntDimReactor::cast(reactor))
                    if (edr->GetDimensionId() == dim->objectId())
                        links.push_back({edr->GetKind(), edr->GetIndex()});
                reactor->close();
            }
        }
        for (const Link& link : links)
            dimProto->UpdateDimFromEntity(dim, ent, link.kind, link.index);
        ent->close();
    }
}

// The applications of an extended-data chain, in order.
std::vector<std::wstring> AppsOf(const resbuf* chain) {
    std::vector<std::wstring> apps;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext)
        if (rb->restype == 1001 && rb->resval.rstring) apps.emplace_back(rb->resval.rstring);
    return apps;
}

// Whether two extended-data chains hold the same items, value for value.
bool SameXData(const resbuf* a, const resbuf* b) {
    for (; a && b; a = a->rbnext, b = b->rbnext) {
        if (a->restype != b->restype) return false;
        const int t = a->restype;
        bool same = true;
        if (t == 1004) {
            same = a->resval.rbinary.clen == b->resval.rbinary.clen &&
                   (a->resval.rbinary.clen <= 0 ||
                    std::memcmp(a->resval.rbinary.buf, b->resval.rbinary.buf, a->resval.rbinary.clen) == 0);
        } else if (t >= 1000 && t <= 1009) {
            const ACHAR* x = a->resval.rstring;
            const ACHAR* y = b->resval.rstring;
            same = (!x || !y) ? x == y : std::wcscmp(x, y) == 0;
        } else if (t >= 1010 && t <= 1039) {
            same = a->resval.rpoint[0] == b->resval.rpoint[0] && a->resval.rpoint[1] == b->resval.rpoint[1] &&
                   a->resval.rpoint[2] == b->resval.rpoint[2];
        } else if (t >= 1040 && t <= 1059) {
            same = a->resval.rreal == b->resval.rreal;
        } else if (t >= 1060 && t <= 1070) {
            same = a->resval.rint == b->resval.rint;
        } else if (t == 1071) {
            same = a->resval.rlong == b->resval.rlong;
        }
        if (!same) return false;
    }
    return !a && !b;
}

// Gives the dimension the extended data it had (kept), the applications it
// has gained since removed, and draws it again.
void PutBackXData(AcDbDimension* dim, const resbuf* kept) {
    resbuf* now = dim->xData(nullptr);
    const std::vector<std::wstring> before = AppsOf(kept);
    for (const std::wstring& app : AppsOf(now))
        if (std::find(before.begin(), before.end(), app) == before.end()) {
            resbuf* alone = acutBuildList(1001, app.c_str(), 0);
            dim->setXData(alone);
            acutRelRb(alone);
        }
    if (now) acutRelRb(now);
    if (kept) dim->setXData(kept);
    dim->recomputeDimBlock();
}

} // namespace

int RefitLinkedDimensions(AcadDb* adb, DocumentData* rec) {
    AcDbDatabase* db = adb ? adb->GetAcDbDatabase() : nullptr;
    if (!db || !rec) return 0;
    const std::vector<AcDbObjectId> dims = LinkedDimensions(adb);
    // A link whose entity went while the suite was there was no change made
    // without it: dropped, but not told of.
    const std::set<AcDbObjectId> erasedInSuite = TakeDimsOfErasedLinks(db);
    if (dims.empty()) return 0;
    // The drawing opens with nothing to undo, and the dimensions changed
    // here queue nothing for the passes.
    const bool recording = db->undoRecording();
    if (recording) db->disableUndoRecording(true);
    const bool reactorsOn = rec->GetDimReactorsOn();
    rec->SetDimReactorsOn(false);
    int changed = 0;
    for (const AcDbObjectId& id : dims) {
        // Also on a locked layer: catching up is no edit by the user.
        EntityOpenedPastLock open(id);
        AcDbDimension* dim = AcDbDimension::cast(open.get());
        if (!dim) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) {
            const DimState before = StateOf(proto, dim);
            resbuf* saved = dim->xData(nullptr);
            const bool dropped = DropLinksToTheGone(dim);
            FollowEachLinkedEntity(dim, proto);
            bool moved = !StateOf(proto, dim).SameAs(before);
            resbuf* followed = dim->xData(nullptr);
            if (!SameXData(saved, followed)) {
                // Following takes over the scale of what the dimension is
                // linked to, which the suite gave it and no other program
                // changes: where the geometry is as it was, so is the
                // dimension with its scale and style overrides (made at the
                // drawing's scale beside a part drawn at 1, a length would
                // otherwise change its value at each open, and an angle,
                // whose value no scale changes, its scale).
                PutBackXData(dim, saved);
                moved = !StateOf(proto, dim).SameAs(before);
                if (moved) PutBackXData(dim, followed);
            }
            if (followed) acutRelRb(followed);
            if (saved) acutRelRb(saved);
            if ((dropped && !erasedInSuite.contains(id)) || moved) ++changed;
        }
    }
    rec->SetDimReactorsOn(reactorsOn);
    if (recording) db->disableUndoRecording(false);
    return changed;
}
