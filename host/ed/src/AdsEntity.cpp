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
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/AcDbHandle.h"
#include "ed/EdText.h"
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
    auto all = ed::currentSpaceEntities();
    if (all.empty()) return RTERROR;
    return acdbGetAdsName(*reinterpret_cast<ads_name*>(result), all.back()) == Acad::eOk ? RTNORM : RTERROR;
}

namespace {

// The entities of a block table record in order (erased ones left out); the
// current space as the selection sees it.
std::vector<AcDbObjectId> recordEntities(AcDbObjectId recordId) {
    AcDbDatabase* db = recordId.database();
    if (db && recordId == db->currentSpaceId()) return ed::currentSpaceEntities();
    std::vector<AcDbObjectId> out;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk) return out;
    const std::vector<AcDbObjectId> ids = record->entityIds();
    record->close();
    for (const AcDbObjectId& id : ids) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
        obj->close();
        out.push_back(id);
    }
    return out;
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
        auto all = ed::currentSpaceEntities();
        return all.empty() ? RTERROR : nameOf(all.front(), result);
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
    const std::vector<AcDbObjectId> all = recordEntities(owner);
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i] == id) return nameOf(all[i + 1], result);
    return RTERROR;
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
