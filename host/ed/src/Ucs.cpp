/*
 * Converts points and directions between world coordinates and a UCS, and manages the current and
 * the named ones. The current UCS lives in the system variables UCSORG, UCSXDIR and UCSYDIR and is
 * rebuilt from them on each request, so a Ucs held by a caller does not follow later changes.
 * Named ones are records in the working drawing's UCS table, and the drawing also notes which of
 * them is current. Changing the current UCS clears that note, so a name has to be set after the
 * change and not before it.
 */
#include "ed/Ucs.h"

#include <cmath>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "db/FrameChange.h"
#include "ed/HostCommandKit.h"
#include "ed/SysVars.h"

namespace ed {

namespace {
// A zero vector comes back unchanged, which lets callers detect an unusable axis afterwards.
AcGeVector3d unit(AcGeVector3d v) {
    double l = v.length();
    return l > 0 ? AcGeVector3d(v.x / l, v.y / l, v.z / l) : v;
}
} // namespace

AcGePoint3d Ucs::toWcs(const AcGePoint3d& p) const {
    AcGeVector3d z = zdir();
    return origin + xdir * p.x + ydir * p.y + z * p.z;
}

// Dot products undo toWcs only while the axes are perpendicular unit vectors. With origin (10, 0,
// 0), xdir (0, 1, 0) and ydir (-1, 0, 0), world (10, 2, 0) gives d = (0, 2, 0) and so UCS (2, 0,
// 0).
AcGePoint3d Ucs::toUcs(const AcGePoint3d& p) const {
    AcGeVector3d d = p - origin;
    return {d.dotProduct(xdir), d.dotProduct(ydir), d.dotProduct(zdir())};
}

// Directions leave out the origin, unlike points.
AcGeVector3d Ucs::toWcs(const AcGeVector3d& v) const {
    return xdir * v.x + ydir * v.y + zdir() * v.z;
}

AcGeVector3d Ucs::toUcs(const AcGeVector3d& v) const {
    return {v.dotProduct(xdir), v.dotProduct(ydir), v.dotProduct(zdir())};
}

Ucs currentUcs() {
    SysVars& sv = SysVars::instance();
    Ucs u;
    u.origin = sv.point(L"UCSORG");
    AcGePoint3d x = sv.point(L"UCSXDIR"), y = sv.point(L"UCSYDIR");
    u.xdir = unit(x.asVector());
    u.ydir = unit(y.asVector());
    // One unusable axis replaces both, since the surviving one need not be perpendicular to a
    // default partner. The origin is kept.
    if (u.xdir.isZeroLength() || u.ydir.isZeroLength()) {
        u.xdir.set(1, 0, 0);
        u.ydir.set(0, 1, 0);
    }
    return u;
}

// Stores the axes as given; currentUcs brings them to unit length when it reads them.
void setCurrentUcs(const Ucs& u) {
    // A changed UCS has no name until it is saved or restored as one.
    if (AcDbDatabase* db = workingDb()) db->setUcsname(AcDbObjectId());
    SysVars& sv = SysVars::instance();
    sv.setPoint(L"UCSORG", u.origin);
    sv.setPoint(L"UCSXDIR", u.xdir.asPoint());
    sv.setPoint(L"UCSYDIR", u.ydir.asPoint());
}

bool Ucs::isWorld() const {
    return origin.isEqualTo(AcGePoint3d::kOrigin) && xdir.isEqualTo(AcGeVector3d(1, 0, 0)) &&
           ydir.isEqualTo(AcGeVector3d(0, 1, 0));
}

// Turns an angle in the UCS plane into one in the object coordinate system that belongs to the UCS
// normal. The direction goes through world coordinates, because the x axis of that system follows
// from the normal alone and not from xdir. In a UCS turned 30 degrees about the world z axis, 15
// degrees becomes 45.
double Ucs::ocsRotation(double ucsAngle) const {
    const AcGeVector3d dir = toWcs(AcGeVector3d(std::cos(ucsAngle), std::sin(ucsAngle), 0));
    const AcGeVector3d ocs = AcGeMatrix3d::worldToPlane(zdir()) * dir;
    return std::atan2(ocs.y, ocs.x);
}

AcGeMatrix3d Ucs::toWcsMatrix() const {
    return AcGeMatrix3d().setCoordSystem(origin, xdir, ydir, zdir());
}

AcGeMatrix3d Ucs::toUcsMatrix() const {
    return toWcsMatrix().inverse();
}

// Writes the entities to a new drawing laid out in the current UCS's frame. ucsBase is in UCS
// coordinates and db must not be null. On success the caller owns out.
Acad::ErrorStatus wblockInUcs(AcDbDatabase* db, const AcDbObjectIdArray& ids, const AcGePoint3d& ucsBase,
                              AcDbDatabase*& out) {
    const Ucs ucs = currentUcs();
    out = nullptr;
    Acad::ErrorStatus es = db->wblock(out, ids, ucs.toWcs(ucsBase));
    // In the world UCS both frames agree, so the written drawing is already right as it stands.
    if (es != Acad::eOk || !out || ucs.isWorld()) return es;
    const AcGeMatrix3d toUcs = ucs.toUcsMatrix();
    AcDbBlockTableRecord* space = nullptr;
    es = acdbOpenObject(space, out->modelSpaceId(), AcDb::kForRead);
    if (es != Acad::eOk) {
        // A drawing still in the world's frame must not reach the caller, so it is discarded and
        // out is cleared.
        delete out;
        out = nullptr;
        return es;
    }
    // The ids are copied so that the space can be closed before its entities are opened for
    // writing.
    const std::vector<AcDbObjectId> entities = space->entityIds();
    space->close();
    for (const AcDbObjectId& id : entities) {
        // The written copies are the command's own, so one on a locked
        // layer is laid in the UCS's frame too: left in the world's, it
        // would be turned twice where the drawing is inserted in the UCS.
        AcDbEntity* e = nullptr;
        if (openMadeForWrite(e, id) != Acad::eOk) continue;
        // A change of frame: a dimension's text reads along the same
        // direction in the written drawing as in this one.
        cvdb::transformIntoFrame(e, toUcs);
        e->close();
    }
    // The entities now have UCS coordinates, so the base point has to be given in them too.
    out->setInsbase(ucsBase);
    return Acad::eOk;
}

namespace {
// Applies the same fallback for unusable axes as currentUcs. The record stays open, and closing it
// is left to the caller.
Ucs ucsOfRecord(const AcDbUCSTableRecord* rec) {
    Ucs u;
    u.origin = rec->origin();
    u.xdir = unit(rec->xAxis());
    u.ydir = unit(rec->yAxis());
    if (u.xdir.isZeroLength() || u.ydir.isZeroLength()) {
        u.xdir.set(1, 0, 0);
        u.ydir.set(0, 1, 0);
    }
    return u;
}
} // namespace

std::vector<std::pair<std::wstring, Ucs>> namedUcsList() {
    std::vector<std::pair<std::wstring, Ucs>> list;
    AcDbDatabase* db = workingDb();
    AcDbUCSTable* table = nullptr;
    if (!db || db->getUCSTable(table, AcDb::kForRead) != Acad::eOk) return list;
    // Copying the ids allows the table to be closed before the records are opened one by one.
    // Records that cannot be opened or have no name are left out of the list.
    const std::vector<AcDbObjectId> ids = table->recordIds();
    table->close();
    for (const AcDbObjectId& id : ids) {
        AcDbUCSTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) continue;
        const ACHAR* name = nullptr;
        if (rec->getName(name) == Acad::eOk && name) list.emplace_back(name, ucsOfRecord(rec));
        rec->close();
    }
    return list;
}

// Writes out and id only when the name is found; id may be null if the caller does not need it.
bool findNamedUcs(const std::wstring& name, Ucs& out, AcDbObjectId* id) {
    AcDbDatabase* db = workingDb();
    AcDbUCSTable* table = nullptr;
    if (!db || db->getUCSTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbUCSTableRecord* rec = nullptr;
    const bool found = table->getAt(name.c_str(), rec, AcDb::kForRead) == Acad::eOk;
    table->close();
    if (!found) return false;
    out = ucsOfRecord(rec);
    if (id) *id = rec->objectId();
    rec->close();
    return true;
}

bool namedUcsExists(const std::wstring& name) {
    AcDbDatabase* db = workingDb();
    AcDbUCSTable* table = nullptr;
    if (!db || db->getUCSTable(table, AcDb::kForRead) != Acad::eOk) return false;
    const bool found = table->has(name.c_str());
    table->close();
    return found;
}

// Overwrites the record of that name or adds a new one. Pass isCurrent only after setCurrentUcs
// has run, since that call clears the current name again.
bool saveNamedUcs(const std::wstring& name, const Ucs& u, bool isCurrent) {
    AcDbDatabase* db = workingDb();
    AcDbUCSTable* table = nullptr;
    if (!db || db->getUCSTable(table, AcDb::kForWrite) != Acad::eOk) return false;
    AcDbUCSTableRecord* rec = nullptr;
    if (table->getAt(name.c_str(), rec, AcDb::kForWrite) != Acad::eOk) {
        rec = new AcDbUCSTableRecord;
        if (rec->setName(name.c_str()) != Acad::eOk || table->add(rec) != Acad::eOk) {
            // The table has not taken the record over at this point, so it still has to be deleted
            // here.
            delete rec;
            rec = nullptr;
        }
    }
    table->close();
    if (!rec) return false;
    rec->setOrigin(u.origin);
    rec->setXAxis(u.xdir);
    rec->setYAxis(u.ydir);
    const AcDbObjectId id = rec->objectId();
    rec->close();
    if (isCurrent) db->setUcsname(id);
    return true;
}

// False when the name is missing as well as when the record refuses to be erased.
bool eraseNamedUcs(const std::wstring& name) {
    AcDbDatabase* db = workingDb();
    AcDbUCSTable* table = nullptr;
    if (!db || db->getUCSTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbUCSTableRecord* rec = nullptr;
    const bool found = table->getAt(name.c_str(), rec, AcDb::kForWrite) == Acad::eOk;
    table->close();
    if (!found) return false;
    const bool erased = rec->erase() == Acad::eOk;
    rec->close();
    return erased;
}

std::wstring currentUcsName() {
    // The name the UCS was last saved or restored as, kept until it changes:
    // another UCS with the same axes has no name of its own.
    AcDbDatabase* db = workingDb();
    const AcDbObjectId id = db ? db->ucsname() : AcDbObjectId();
    AcDbUCSTableRecord* rec = nullptr;
    // A stored id whose record can no longer be opened counts as no name.
    if (id.isNull() || acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return L"";
    const ACHAR* name = nullptr;
    std::wstring out;
    if (rec->getName(name) == Acad::eOk && name) out = name;
    rec->close();
    return out;
}

} // namespace ed
