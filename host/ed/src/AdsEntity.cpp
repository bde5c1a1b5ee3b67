// Entity names at the ads level: the entity data list of an entity, the
// last and next entity of the drawing, deleting by name.
#include <vector>

#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSequenceEnd.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEntity.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/AcDbHandle.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/RbUtil.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"

namespace {

resbuf* append(resbuf*& tail, resbuf* rb) {
    tail->rbnext = rb;
    tail = rb;
    return rb;
}

void point(resbuf*& tail, int code, const AcGePoint3d& p) {
    resbuf* rb = append(tail, acutNewRb(code));
    rb->resval.rpoint[0] = p.x;
    rb->resval.rpoint[1] = p.y;
    rb->resval.rpoint[2] = p.z;
}

void vector(resbuf*& tail, int code, const AcGeVector3d& v) {
    point(tail, code, v.asPoint());
}

void real(resbuf*& tail, int code, double v) {
    append(tail, acutNewRb(code))->resval.rreal = v;
}

// The geometry groups of the common entity kinds (WCS, as the host lists them).
void geometry(const AcDbEntity* e, resbuf*& tail) {
    if (auto* l = AcDbLine::cast(e)) {
        point(tail, 10, l->startPoint());
        point(tail, 11, l->endPoint());
        vector(tail, 210, l->normal());
    } else if (auto* a = AcDbArc::cast(e)) {
        point(tail, 10, a->center());
        real(tail, 40, a->radius());
        real(tail, 50, a->startAngle());
        real(tail, 51, a->endAngle());
        vector(tail, 210, a->normal());
    } else if (auto* c = AcDbCircle::cast(e)) {
        point(tail, 10, c->center());
        real(tail, 40, c->radius());
        vector(tail, 210, c->normal());
    } else if (auto* p = AcDbPoint::cast(e)) {
        point(tail, 10, p->position());
    } else if (auto* t = AcDbText::cast(e)) {
        point(tail, 10, t->position());
        real(tail, 40, t->height());
        append(tail, acutNewRb(1))->resval.rstring = ed::newRbString(t->textStringConst());
        real(tail, 50, t->rotation());
        if (auto* at = AcDbAttribute::cast(e))
            append(tail, acutNewRb(2))->resval.rstring = ed::newRbString(at->tagConst());
    } else if (auto* m = AcDbMText::cast(e)) {
        point(tail, 10, m->location());
        real(tail, 40, m->textHeight());
        append(tail, acutNewRb(1))->resval.rstring = ed::newRbString(m->contentsConst());
    } else if (auto* d = AcDbDimension::cast(e)) {
        // The dimension's block (its picture) and its text override.
        std::wstring block;
        AcDbBlockTableRecord* btr = nullptr;
        if (acdbOpenObject(btr, d->dimBlockId(), AcDb::kForRead) == Acad::eOk) {
            block = btr->getName();
            btr->close();
        }
        append(tail, acutNewRb(2))->resval.rstring = ed::newRbString(block);
        append(tail, acutNewRb(1))->resval.rstring = ed::newRbString(d->dimensionTextConst());
    } else if (auto* r = AcDbBlockReference::cast(e)) {
        AcDbBlockTableRecord* btr = nullptr;
        std::wstring name;
        if (acdbOpenObject(btr, r->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
            name = btr->getName();
            btr->close();
        }
        if (r->hasAttributes()) append(tail, acutNewRb(66))->resval.rint = 1;
        append(tail, acutNewRb(2))->resval.rstring = ed::newRbString(name);
        point(tail, 10, r->position());
        real(tail, 41, r->scaleFactors().sx);
        real(tail, 42, r->scaleFactors().sy);
        real(tail, 43, r->scaleFactors().sz);
        real(tail, 50, r->rotation());
        vector(tail, 210, r->normal());
    }
}

} // namespace

resbuf* acdbEntGet(const ads_name ent) {
    AcDbObjectId id;
    if (!ent || acdbGetObjectId(id, ent) != Acad::eOk || id.isNull()) return nullptr;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    resbuf* head = acutNewRb(-1);
    head->resval.rlname[0] = ent[0];
    head->resval.rlname[1] = ent[1];
    resbuf* tail = head;
    resbuf* type = append(tail, acutNewRb(0));
    type->resval.rstring = ed::newRbString(ed::entityTypeName(id));
    ACHAR hbuf[32] = {0};
    id.handle().getIntoAsciiBuffer(hbuf, 32);
    append(tail, acutNewRb(5))->resval.rstring = ed::newRbString(hbuf);
    append(tail, acutNewRb(8))->resval.rstring = ed::newRbString(e->layerName());
    std::wstring lt = e->linetypeName();
    if (!lt.empty() && ed::upper(lt) != L"BYLAYER")
        append(tail, acutNewRb(6))->resval.rstring = ed::newRbString(lt);
    if (e->colorIndex() != 256)
        append(tail, acutNewRb(62))->resval.rint = static_cast<short>(e->colorIndex());
    geometry(e, tail);
    e->close();
    return head;
}

resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps) {
    resbuf* head = acdbEntGet(ent);
    if (!head || !apps) return head;
    AcDbObjectId id;
    acdbGetObjectId(id, ent);
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return head;
    // Extended data of the named applications, behind a -3 marker.
    resbuf* xdata = nullptr;
    resbuf* xtail = nullptr;
    for (const resbuf* a = apps; a; a = a->rbnext) {
        if (a->restype != RTSTR || !a->resval.rstring) continue;
        resbuf* chain = obj->xData(a->resval.rstring);
        if (!chain) continue;
        if (!xdata)
            xdata = xtail = chain;
        else
            xtail->rbnext = chain;
        while (xtail->rbnext)
            xtail = xtail->rbnext;
    }
    obj->close();
    if (xdata) {
        resbuf* tail = head;
        while (tail->rbnext)
            tail = tail->rbnext;
        tail->rbnext = acutNewRb(-3);
        tail->rbnext->rbnext = xdata;
    }
    return head;
}

int acdbEntLast(ads_name result) {
    if (!result) return RTERROR;
    AcDbDatabase* db = ed::workingDb();
    if (!db) return RTERROR;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return RTERROR;
    const std::vector<AcDbObjectId>& ids = space->entityIds();
    AcDbObjectId last;
    // From the end: the newest entity that is not erased.
    for (std::size_t i = ids.size(); i-- > 0;) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        obj->close();
        last = ids[i];
        break;
    }
    space->close();
    if (last.isNull()) return RTERROR;
    return acdbGetAdsName(*reinterpret_cast<ads_name*>(result), last) == Acad::eOk ? RTNORM : RTERROR;
}

namespace {

// Where the last step of a walk ended: the record and the index of the entity
// returned, so that the next step continues there instead of searching the
// record from its start (a walk over a drawing stays linear).
struct WalkHint {
    AcDbObjectId record;
    std::size_t index = 0;
};
WalkHint gWalkHint;

bool isLive(const AcDbObjectId& id) {
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return false; // erased ones do not open
    obj->close();
    return true;
}

// The first live entity of a record from index `from` on (null at the end);
// the walk hint follows it.
AcDbObjectId liveFrom(const AcDbObjectId& recordId, const std::vector<AcDbObjectId>& ids, std::size_t from) {
    for (std::size_t i = from; i < ids.size(); ++i) {
        if (!isLive(ids[i])) continue;
        gWalkHint = {recordId, i};
        return ids[i];
    }
    return {};
}

// The live entity after `id` in its record (null when none follows).
AcDbObjectId entityAfter(const AcDbObjectId& recordId, const AcDbObjectId& id) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk) return {};
    const std::vector<AcDbObjectId>& ids = record->entityIds();
    std::size_t at = ids.size();
    if (gWalkHint.record == recordId && gWalkHint.index < ids.size() && ids[gWalkHint.index] == id) {
        at = gWalkHint.index;
    } else {
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) {
                at = i;
                break;
            }
    }
    AcDbObjectId next = at < ids.size() ? liveFrom(recordId, ids, at + 1) : AcDbObjectId();
    record->close();
    return next;
}

AcDbObjectId firstEntity(const AcDbObjectId& recordId) {
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId first = liveFrom(recordId, record->entityIds(), 0);
    record->close();
    return first;
}

// What follows a block reference in the entity list: its attributes, then
// its end marker; nothing for one without attributes.
std::vector<AcDbObjectId> subEntities(AcDbObjectId referenceId) {
    std::vector<AcDbObjectId> out;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, referenceId, AcDb::kForRead) != Acad::eOk) return out;
    if (ref->hasAttributes()) {
        AcDbObjectIterator* it = ref->attributeIterator();
        for (it->start(); !it->done(); it->step())
            out.push_back(it->objectId());
        delete it;
        AcDbSequenceEnd* end = nullptr;
        if (ref->openSequenceEnd(end, AcDb::kForRead) == Acad::eOk) {
            out.push_back(end->objectId());
            end->close();
        }
    }
    ref->close();
    return out;
}

int nameOf(const AcDbObjectId& id, ads_name result) {
    return acdbGetAdsName(*reinterpret_cast<ads_name*>(result), id) == Acad::eOk ? RTNORM : RTERROR;
}

} // namespace

// As the host steps: the first entity of the current space without a name;
// after a block reference with attributes its ATTRIBs and SEQEND, then the
// entity after the reference; an entity of a block definition is followed by
// the next entity of that definition.
int acdbEntNext(const ads_name ent, ads_name result) {
    if (!result) return RTERROR;
    if (!ent || ads_name_nil(ent)) {
        AcDbDatabase* db = ed::workingDb();
        if (!db) return RTERROR;
        AcDbObjectId first = firstEntity(db->currentSpaceId());
        return first.isNull() ? RTERROR : nameOf(first, result);
    }
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk || id.isNull()) return RTERROR;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead, true) != Acad::eOk) return RTERROR;
    AcDbObjectId owner = e->ownerId();
    const bool sub = AcDbAttribute::cast(e) || AcDbSequenceEnd::cast(e);
    const bool reference = AcDbBlockReference::cast(e) != nullptr;
    e->close();
    if (sub) {
        std::vector<AcDbObjectId> subs = subEntities(owner);
        for (std::size_t i = 0; i + 1 < subs.size(); ++i)
            if (subs[i] == id) return nameOf(subs[i + 1], result);
        // After the end marker: on from the reference itself.
        id = owner;
        AcDbEntity* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForRead, true) != Acad::eOk) return RTERROR;
        owner = ref->ownerId();
        ref->close();
    } else if (reference) {
        std::vector<AcDbObjectId> subs = subEntities(id);
        if (!subs.empty()) return nameOf(subs.front(), result);
    }
    AcDbObjectId next = entityAfter(owner, id);
    return next.isNull() ? RTERROR : nameOf(next, result);
}

int acdbEntDel(const ads_name ent) {
    AcDbObjectId id;
    if (!ent || acdbGetObjectId(id, ent) != Acad::eOk || id.isNull()) return RTERROR;
    AcDbObject* obj = nullptr;
    bool erased = false;
    if (acdbOpenObject(obj, id, AcDb::kForRead, true) != Acad::eOk) return RTERROR;
    erased = obj->isErased();
    obj->close();
    if (acdbOpenObject(obj, id, AcDb::kForWrite, true) != Acad::eOk) return RTERROR;
    // Deleting a deleted entity brings it back, as on the host.
    Acad::ErrorStatus es = obj->erase(!erased);
    obj->close();
    return es == Acad::eOk ? RTNORM : RTERROR;
}
