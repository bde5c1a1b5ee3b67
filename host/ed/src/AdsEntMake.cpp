// Entities and table records from and to data lists at the ads level:
// acdbEntMake, acdbEntMod, acdbEntUpd, acdbTblNext and acdbTblSearch.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <vector>

#include "db/AcDbArc.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "ed/EdText.h"
#include "ed/HostCommandKit.h"
#include "ed/RbUtil.h"
#include "ed/aced.h"

namespace {

// The groups of a data list by code (the first of each), and the extended
// data behind -3.
struct Groups {
    // Maps a group code to the node in the caller's list. The nodes are borrowed, so the list must
    // outlive this object.
    std::map<int, const resbuf*> first;
    // Points at the node behind the -3 marker, also borrowed. It stays null when there is no
    // marker or nothing follows it, and both cases then count as no extended data.
    const resbuf* xdata = nullptr;

    explicit Groups(const resbuf* rb) {
        for (; rb; rb = rb->rbnext) {
            // The scan stops at the marker, so codes inside the extended data never reach the map.
            if (rb->restype == -3) {
                xdata = rb->rbnext;
                break;
            }
            int code = rb->restype == RTDXF0 ? 0 : rb->restype;
            // emplace leaves an existing key alone, which is what makes the first group of a code
            // win. RTDXF0 is folded to 0 beforehand so the entity type is found under either code.
            first.emplace(code, rb);
        }
    }
    const resbuf* get(int code) const {
        auto it = first.find(code);
        return it == first.end() ? nullptr : it->second;
    }
    // Leaves p untouched and returns false when the group is absent. Callers share one variable
    // between groups, so they must test the result before using it.
    bool point(int code, AcGePoint3d& p) const {
        const resbuf* rb = get(code);
        if (!rb) return false;
        p.set(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        return true;
    }
    bool real(int code, double& v) const {
        const resbuf* rb = get(code);
        if (!rb) return false;
        v = rb->resval.rreal;
        return true;
    }
    // An absent group and a null string both come back as empty text; use has() where the
    // difference matters, as when a text is set to empty on purpose.
    std::wstring text(int code) const {
        const resbuf* rb = get(code);
        return rb && rb->resval.rstring ? rb->resval.rstring : L"";
    }
    bool has(int code) const { return get(code) != nullptr; }
};

// The host's limits for extended data: 16 KB per object and 255 bytes (code
// page characters) per 1000 text.
constexpr std::size_t kMaxXDataBytes = 16 * 1024;
constexpr std::size_t kMaxXDataText = 255;

// Stored size of one item: its group code and its value.
std::size_t xdataItemSize(const resbuf* rb) {
    // Codes matched by no branch below keep a value size of 0 and count only for their group code.
    std::size_t value = 0;
    const int code = rb->restype;
    // Text costs a 2-byte prefix plus one byte per character: a 1001 group with a four-letter name
    // takes 2 + 2 + 4 = 8 bytes with its group code.
    if (code == 1000 || code == 1001 || code == 1002 || code == 1003)
        value = 2 + (rb->resval.rstring ? std::wcslen(rb->resval.rstring) : 0);
    else if (code == 1004)
        value = 1 + static_cast<std::size_t>(rb->resval.rbinary.clen > 0 ? rb->resval.rbinary.clen : 0);
    else if (code == 1005)
        value = 8;
    else if (code >= 1010 && code <= 1039)
        value = 24;
    else if (code >= 1040 && code <= 1042)
        value = 8;
    else if (code == 1070)
        value = 2;
    else if (code == 1071)
        value = 4;
    return 2 + value;
}

// True when the extended data given (one or more application groups) fits
// the limits together with the data of the other applications the entity
// keeps.
bool xdataFits(const AcDbObject* obj, const resbuf* incoming) {
    // Upper-case names of the incoming applications, collected first so that the stored data can
    // be matched without regard to case.
    std::vector<std::wstring> apps;
    std::size_t total = 0;
    for (const resbuf* rb = incoming; rb; rb = rb->rbnext) {
        // Only 1000 strings are held to this limit: 255 characters pass and 256 are refused.
        if (rb->restype == 1000 && rb->resval.rstring && std::wcslen(rb->resval.rstring) > kMaxXDataText)
            return false;
        if (rb->restype == 1001 && rb->resval.rstring) apps.push_back(ed::upper(rb->resval.rstring));
        total += xdataItemSize(rb);
    }
    if (obj) {
        // xData() hands over a chain that this function must release, so no return may come
        // between here and acutRelRb.
        resbuf* kept = obj->xData();
        bool replaced = false;
        for (const resbuf* rb = kept; rb; rb = rb->rbnext) {
            // Each 1001 starts a new application's section, and the flag holds for every item
            // until the next one. The 1001 itself is judged by the new value, so a replaced
            // application adds nothing at all to the total.
            if (rb->restype == 1001)
                replaced = rb->resval.rstring &&
                           std::find(apps.begin(), apps.end(), ed::upper(rb->resval.rstring)) != apps.end();
            if (!replaced) total += xdataItemSize(rb);
        }
        acutRelRb(kept);
    }
    // A total of exactly 16384 bytes still fits.
    return total <= kMaxXDataBytes;
}

// Returns a null id both when the table does not open and when the name is not in it.
AcDbObjectId blockByName(AcDbDatabase* db, const std::wstring& name) {
    AcDbBlockTable* bt = nullptr;
    if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForRead) != Acad::eOk) return {};
    AcDbObjectId id;
    if (bt->getAt(name.c_str(), id) != Acad::eOk) id = AcDbObjectId();
    bt->close();
    return id;
}

// Applies the groups a kind of entity knows; false on a missing or bad value.
bool applyGroups(AcDbEntity* e, const Groups& g) {
    AcGePoint3d p;
    double v;
    if (g.has(8) && e->setLayer(g.text(8).c_str()) != Acad::eOk) return false;
    if (g.has(6) && e->setLinetype(g.text(6).c_str()) != Acad::eOk) return false;
    if (const resbuf* c = g.get(62)) {
        // The range is checked while the number is still signed, because a negative one would turn
        // into a large colour index in the unsigned cast. 0 is BYBLOCK and 256 is BYLAYER.
        if (c->resval.rint < 0 || c->resval.rint > 256) return false;
        e->setColorIndex(static_cast<Adesk::UInt16>(c->resval.rint));
    }
    if (auto* l = AcDbLine::cast(e)) {
        if (g.point(10, p)) l->setStartPoint(p);
        if (g.point(11, p)) l->setEndPoint(p);
    } else if (auto* a = AcDbArc::cast(e)) {
        if (g.point(10, p)) a->setCenter(p);
        if (g.real(40, v) && a->setRadius(v) != Acad::eOk) return false;
        if (g.real(50, v)) a->setStartAngle(v);
        if (g.real(51, v)) a->setEndAngle(v);
    } else if (auto* c = AcDbCircle::cast(e)) {
        if (g.point(10, p)) c->setCenter(p);
        if (g.real(40, v) && c->setRadius(v) != Acad::eOk) return false;
    } else if (auto* pt = AcDbPoint::cast(e)) {
        if (g.point(10, p)) pt->setPosition(p);
    } else if (auto* t = AcDbText::cast(e)) {
        if (g.point(10, p)) t->setPosition(p);
        if (g.real(40, v) && t->setHeight(v) != Acad::eOk) return false;
        if (g.has(1)) t->setTextString(g.text(1).c_str());
        if (g.real(50, v)) t->setRotation(v);
        if (const resbuf* h = g.get(72))
            t->setHorizontalMode(static_cast<AcDb::TextHorzMode>(h->resval.rint));
        if (const resbuf* vm = g.get(73))
            t->setVerticalMode(static_cast<AcDb::TextVertMode>(vm->resval.rint));
        if (g.point(11, p)) t->setAlignmentPoint(p);
        // An attribute definition is also a text, so it takes the text groups above first and only
        // then its own.
        if (auto* d = AcDbAttributeDefinition::cast(e)) {
            if (g.has(2)) d->setTag(g.text(2).c_str());
            if (g.has(3)) d->setPrompt(g.text(3).c_str());
            // One 70 group rewrites all four flags: 5 makes the definition invisible and
            // verifiable and clears constant and preset. Without the group all four stay as they
            // are.
            if (const resbuf* f = g.get(70)) {
                d->setInvisible((f->resval.rint & 1) != 0);
                d->setConstant((f->resval.rint & 2) != 0);
                d->setVerifiable((f->resval.rint & 4) != 0);
                d->setPreset((f->resval.rint & 8) != 0);
            }
        }
    } else if (auto* r = AcDbBlockReference::cast(e)) {
        if (g.point(10, p)) r->setPosition(p);
        // Starts from the present factors so that a list with only some of 41 to 43 keeps the
        // rest: 41 = 2 on a scale of (1, 1, 1) gives (2, 1, 1).
        AcGeScale3d s = r->scaleFactors();
        if (g.real(41, v)) s.sx = v;
        if (g.real(42, v)) s.sy = v;
        if (g.real(43, v)) s.sz = v;
        if (r->setScaleFactors(s) != Acad::eOk) return false;
        if (g.real(50, v)) r->setRotation(v);
        if (const resbuf* n = g.get(210)) {
            AcGeVector3d normal(n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]);
            // The zero test must come before normal(), since a vector without length has no
            // direction to normalise.
            if (normal.isZeroLength() || r->setNormal(normal.normal()) != Acad::eOk) return false;
        }
    }
    // Comes last, so a bad group above returns before the extended data is touched.
    if (g.xdata && e->setXData(g.xdata) != Acad::eOk) return false;
    return true;
}

} // namespace

// RTREJ means that the list itself was not accepted: an unknown type, a missing block or a bad
// group. RTERROR covers no database or list, oversized extended data, and a failure to open or
// append to the space. The new entity belongs to this function until the append succeeds, so each
// failure before that deletes it.
int acdbEntMake(const resbuf* ent) {
    AcDbDatabase* db = ed::workingDb();
    if (!db || !ent) return RTERROR;
    Groups g(ent);
    // Without a 0 group the type is empty, matches no branch and ends in RTREJ.
    std::wstring type = ed::upper(g.text(0));
    AcDbEntity* e = nullptr;
    if (type == L"LINE")
        e = new AcDbLine;
    else if (type == L"CIRCLE")
        e = new AcDbCircle;
    else if (type == L"ARC")
        e = new AcDbArc;
    else if (type == L"POINT")
        e = new AcDbPoint;
    else if (type == L"TEXT")
        e = new AcDbText;
    else if (type == L"ATTDEF")
        e = new AcDbAttributeDefinition;
    else if (type == L"INSERT") {
        // The block is looked up before anything is allocated, so this return has nothing to free.
        // An INSERT can only refer to a block that is already in the table.
        AcDbObjectId block = blockByName(db, g.text(2));
        if (block.isNull()) return RTREJ;
        e = new AcDbBlockReference(AcGePoint3d::kOrigin, block);
    } else {
        return RTREJ;
    }
    // The entity is new and keeps no data of other applications, hence the null object.
    if (g.xdata && !xdataFits(nullptr, g.xdata)) {
        delete e;
        return RTERROR;
    }
    // The current properties first, then what the list gives.
    e->setDatabaseDefaults(db);
    if (!applyGroups(e, g)) {
        delete e;
        return RTREJ;
    }
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        delete e;
        return RTERROR;
    }
    Acad::ErrorStatus es = space->appendAcDbEntity(e);
    // The space is closed before the result is tested, so that neither outcome leaves it open for
    // write.
    space->close();
    if (es != Acad::eOk) {
        delete e;
        return RTERROR;
    }
    // The database owns the entity now; it is closed and must not be deleted.
    e->close();
    return RTNORM;
}

int acdbEntMod(const resbuf* ent) {
    // The name must be the very first node, which is where acdbEntGet puts it.
    if (!ent || ent->restype != -1) return RTERROR;
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent->resval.rlname) != Acad::eOk || id.isNull()) return RTERROR;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) return RTERROR;
    Groups g(ent);
    // Extended data beyond the host's limits is refused and nothing changes.
    if (g.xdata && !xdataFits(e, g.xdata)) {
        e->close();
        return RTERROR;
    }
    // The type and handle groups (0 and 5) of a list from acdbEntGet are not read here, so
    // changing them has no effect.
    bool ok = applyGroups(e, g);
    e->close();
    return ok ? RTNORM : RTREJ;
}

int acdbEntUpd(const ads_name ent) {
    AcDbObjectId id;
    if (!ent || acdbGetObjectId(id, ent) != Acad::eOk || id.isNull()) return RTERROR;
    return RTNORM; // the display follows the database here
}

namespace {

// Table names are matched without regard to case; an unknown one gives a null id, which both
// callers turn into a null result.
AcDbObjectId tableId(AcDbDatabase* db, const std::wstring& name) {
    std::wstring u = ed::upper(name);
    if (u == L"LAYER") return db->layerTableId();
    if (u == L"LTYPE") return db->linetypeTableId();
    if (u == L"BLOCK") return db->blockTableId();
    if (u == L"STYLE") return db->textStyleTableId();
    if (u == L"DIMSTYLE") return db->dimStyleTableId();
    if (u == L"APPID") return db->regAppTableId();
    if (u == L"UCS") return db->UCSTableId();
    if (u == L"VIEW") return db->viewTableId();
    if (u == L"VPORT") return db->viewportTableId();
    return {};
}

// Takes a snapshot of the ids and closes the table, so callers can open records one by one without
// holding it. A table that does not open gives an empty list.
std::vector<AcDbObjectId> recordIds(const AcDbObjectId& table) {
    std::vector<AcDbObjectId> ids;
    AcDbSymbolTable* t = nullptr;
    if (acdbOpenObject(t, table, AcDb::kForRead) != Acad::eOk) return ids;
    AcDbSymbolTableIterator* it = nullptr;
    if (t->newIterator(it) == Acad::eOk && it) {
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            if (it->getRecordId(id) == Acad::eOk) ids.push_back(id);
        }
        delete it;
    }
    t->close();
    return ids;
}

// Builds a new chain that passes to the caller, in the order 0, 2, 70 and then whatever the kind
// of record adds. Returns null if the record does not open.
resbuf* recordList(const std::wstring& table, const AcDbObjectId& id) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    resbuf* head = acutNewRb(0);
    head->resval.rstring = ed::newRbString(ed::upper(table));
    resbuf* tail = head;
    // Links a node at the end and returns it, so that its value can be filled in the same
    // statement.
    auto add = [&](resbuf* rb) {
        tail->rbnext = rb;
        tail = rb;
        return rb;
    };
    add(acutNewRb(2))->resval.rstring = ed::newRbString(rec->getName());
    short flags = 0;
    if (auto* layer = AcDbLayerTableRecord::cast(rec)) {
        // The bits add up: a layer both frozen and locked gives 1 + 4 = 5.
        if (layer->isFrozen()) flags |= 1;
        if (layer->isLocked()) flags |= 4;
        add(acutNewRb(70))->resval.rint = flags;
        short color = static_cast<short>(layer->color().colorIndex());
        // The sign carries the on/off state: colour 7 is listed as 7 when the layer is on and as
        // -7 when it is off.
        add(acutNewRb(62))->resval.rint = layer->isOff() ? static_cast<short>(-color) : color;
        std::wstring lt;
        AcDbSymbolTableRecord* ltRec = nullptr;
        if (acdbOpenObject(ltRec, layer->linetypeObjectId(), AcDb::kForRead) == Acad::eOk) {
            lt = ltRec->getName();
            ltRec->close();
        }
        add(acutNewRb(6))->resval.rstring = ed::newRbString(lt);
    } else if (auto* block = AcDbBlockTableRecord::cast(rec)) {
        add(acutNewRb(70))->resval.rint = static_cast<short>(block->isAnonymous() ? 1 : 0);
        AcGePoint3d o = block->origin();
        resbuf* p = add(acutNewRb(10));
        p->resval.rpoint[0] = o.x, p->resval.rpoint[1] = o.y, p->resval.rpoint[2] = o.z;
        // The break ends the loop at the first entity that is not erased, so at most one -2 group
        // is written, and none for an empty block.
        for (const AcDbObjectId& e : block->entityIds()) {
            if (e.isErased()) continue; // only the entities the block still holds
            ads_name n;
            if (acdbGetAdsName(n, e) == Acad::eOk) {
                resbuf* first = add(acutNewRb(-2));
                first->resval.rlname[0] = n[0];
                first->resval.rlname[1] = n[1];
            }
            break;
        }
    } else {
        add(acutNewRb(70))->resval.rint = 0;
    }
    rec->close();
    return head;
}

// Index of the next record to return for each table, keyed by its upper-case name. It lives as
// long as the program and is shared by acdbTblNext and acdbTblSearch, which must build the key in
// the same way.
std::map<std::wstring, size_t>& positions() {
    static std::map<std::wstring, size_t> p;
    return p;
}

} // namespace

resbuf* acdbTblNext(const ACHAR* tblname, int rewind) {
    AcDbDatabase* db = ed::workingDb();
    if (!db || !tblname) return nullptr;
    AcDbObjectId table = tableId(db, tblname);
    if (table.isNull()) return nullptr;
    std::vector<AcDbObjectId> ids = recordIds(table);
    // A table not walked before gets a new entry of 0, so the first call starts at the first
    // record even without rewind.
    size_t& pos = positions()[ed::upper(tblname)];
    if (rewind) pos = 0;
    // The position is not reset at the end, so further calls keep returning null until a rewind, a
    // search with setnext or a new record.
    if (pos >= ids.size()) return nullptr;
    return recordList(tblname, ids[pos++]);
}

resbuf* acdbTblSearch(const ACHAR* tblname, const ACHAR* sym, int setnext) {
    AcDbDatabase* db = ed::workingDb();
    if (!db || !tblname || !sym) return nullptr;
    AcDbObjectId table = tableId(db, tblname);
    if (table.isNull()) return nullptr;
    std::vector<AcDbObjectId> ids = recordIds(table);
    for (size_t i = 0; i < ids.size(); ++i) {
        AcDbSymbolTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, ids[i], AcDb::kForRead) != Acad::eOk) continue;
        bool match = ed::upper(rec->getName()) == ed::upper(sym);
        // Closed before recordList opens the same record again.
        rec->close();
        if (!match) continue;
        // Stores the index after the match: a hit at index 2 stores 3, and acdbTblNext goes on
        // with the record behind it. A search that finds nothing leaves the position alone.
        if (setnext) positions()[ed::upper(tblname)] = i + 1;
        return recordList(tblname, ids[i]);
    }
    return nullptr;
}
