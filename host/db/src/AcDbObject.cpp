/*
 * Implements what database objects share: opening and closing, undo and change notices, erasing,
 * replacement, reactors, extended data, filing and copying. An object reaches its database through
 * a stub, which also carries the erased flag and the pointer that ids resolve to; without a stub,
 * an object can be read and written freely. Opens set the reader, writer and notify state,
 * assertWriteEnabled checks it and records undo before a change, and close sends the notices.
 * Reactors and extended data live in a side structure made on first use.
 */
#include "db/AcDbObject.h"

#include <algorithm>
#include <cwchar>

#include "DbFiler.h"
#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbOpenStateError.h"
#include "db/AcDbSymbolTable.h"

// Nonzero waives the open checks: the asserts below return instead of throwing, and erase accepts
// an object that is not open for write.
int g_dbInternalAccess = 0;

namespace {
// Counts close calls that found no open to end; strayCloseCount reports it.
long gStrayCloses = 0;
} // namespace

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbObject, AcRxObject, nullptr, L"")

AcDbObjectExtras::~AcDbObjectExtras() {
    releaseXData();
}

// The two forms of chain are allocated differently, one block against separate items, so the flag
// must match the pointer for the right release call to be used.
void AcDbObjectExtras::releaseXData() {
    if (xdataPacked)
        dbFreePackedRbChain(xdata);
    else
        acutRelRb(xdata);
    xdata = nullptr;
    xdataPacked = false;
}

// Gives the caller a chain of separately allocated items and leaves this structure empty. A packed
// chain is duplicated first, because setXData cuts the result apart and frees pieces of it, which
// a single block does not allow.
resbuf* AcDbObjectExtras::detachXData() {
    resbuf* chain = xdata;
    if (xdataPacked) {
        chain = acutDupRb(xdata);
        dbFreePackedRbChain(xdata);
    }
    xdata = nullptr;
    xdataPacked = false;
    return chain;
}

AcDbObject::AcDbObject() = default;

AcDbObject::~AcDbObject() {
    // The stub may already point to another object, and that link must survive.
    if (m_stub && m_stub->obj == this) m_stub->obj = nullptr;
    if (m_extras) {
        // Walks a copy of the list, since a reactor may remove itself in goodbye and so change the
        // vector during the loop.
        auto reactors = m_extras->transientReactors;
        for (AcDbObjectReactor* r : reactors)
            r->goodbye(this);
    }
}

// Created on first need, even from const methods such as addReactor. Readers test m_extras
// directly, so asking about reactors or data does not allocate anything.
AcDbObjectExtras& AcDbObject::extras() const {
    if (!m_extras) m_extras = std::make_unique<AcDbObjectExtras>();
    return *m_extras;
}

AcDbDatabase* AcDbObject::database() const {
    return m_stub ? m_stub->db : nullptr;
}

// An object outside a database falls back to the working one, which may be null.
AcDbDatabase* AcDbObject::databaseToUse() const {
    if (AcDbDatabase* db = database()) return db;
    return acdbHostApplicationServices()->workingDatabase();
}

Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId objId) {
    assertWriteEnabled();
    m_ownerId = objId;
    return Acad::eOk;
}

// ---------------------------------------------------------------- open state

AcDb::OpenMode AcDbObject::openMode() const {
    // The strongest open wins: write before read before notify, whether it came from a plain open
    // or a transaction.
    if (m_writer || m_transMode == AcDb::kForWrite) return AcDb::kForWrite;
    if (m_readers > 0 || m_transMode == AcDb::kForRead) return AcDb::kForRead;
    if (m_notifyOpen) return AcDb::kForNotify;
    return AcDb::kNotOpen;
}
// A resident object's erased state lives in the stub, where ids can see it too; the member serves
// objects without one.
bool AcDbObject::isErased() const {
    return m_stub ? m_stub->erased : m_erasedNonResident;
}
bool AcDbObject::isReadEnabled() const {
    return !m_stub || openMode() != AcDb::kNotOpen;
}
bool AcDbObject::isWriteEnabled() const {
    return !m_stub || m_writer || m_transMode == AcDb::kForWrite || m_undoing || g_dbInternalAccess;
}
bool AcDbObject::isNotifyEnabled() const {
    return !m_stub || openMode() != AcDb::kNotOpen || m_notifying > 0;
}

void AcDbObject::assertReadEnabled() const {
    if (g_dbInternalAccess || m_notifying || isReadEnabled()) return;
    throw AcDbOpenStateError("object is not open for read");
}

void AcDbObject::assertNotifyEnabled() const {
    if (g_dbInternalAccess || isNotifyEnabled()) return;
    throw AcDbOpenStateError("object is not open for notify");
}

// Setters call this before they touch a field, because the undo state is recorded here while the
// old values still stand. The first call in a write open sends the notice and records; later ones
// find m_modified and m_undoTaken set and do neither. An object new to the database skips both
// steps.
void AcDbObject::assertWriteEnabled(Adesk::Boolean autoUndo, Adesk::Boolean recordModified) {
    if (!m_stub) {
        if (recordModified) m_modified = true;
        return;
    }
    AcDbImpl* impl = AcDbImpl::of(m_stub->db);
    // Whatever changes now may change what cached geometry was made from.
    if (impl) impl->touched();
    // Changes made while undoing are allowed without an open, and are neither announced nor
    // recorded as new undo steps.
    if (m_undoing) return;
    if (!(m_writer || m_transMode == AcDb::kForWrite)) {
        if (g_dbInternalAccess) return;
        throw AcDbOpenStateError("object is not open for write");
    }
    // Must run before m_modified is set below, which is what limits the notice to the first
    // change.
    if (!m_modified && !m_new && impl) impl->fireOpenedForModify(this);
    if (autoUndo && !m_undoTaken && !m_new && !m_undoDisabled && impl && impl->recording()) {
        impl->recordModify(this);
    }
    if (autoUndo) m_undoTaken = true;
    if (recordModified) m_modified = true;
}

// Decides whether an open may go ahead and changes nothing itself. The rule is one writer or up to
// 255 readers, not both; a notify open is allowed beside either.
Acad::ErrorStatus AcDbImpl::openCheck(AcDbObject* obj, AcDb::OpenMode mode, bool openErased,
                                      const AcRxClass* cls, bool lockGuards) {
    if (obj->isErased() && !openErased) return Acad::eWasErased;
    if (cls && !obj->isKindOf(cls)) return Acad::eNotThatKindOfClass;
    switch (mode) {
    case AcDb::kForRead:
        if (obj->m_writer || obj->m_transMode == AcDb::kForWrite) return Acad::eWasOpenedForWrite;
        if (obj->m_readers == 255) return Acad::eAtMaxReaders;
        break;
    case AcDb::kForWrite:
        if (obj->m_writer || obj->m_transMode == AcDb::kForWrite) return Acad::eWasOpenedForWrite;
        if (obj->m_readers > 0 || obj->m_transMode == AcDb::kForRead) return Acad::eWasOpenedForRead;
        // A locked layer blocks writing but not reading. openPictureForWrite passes lockGuards as
        // false to get past this test.
        if (auto* ent = AcDbEntity::cast(obj); lockGuards && ent && AcDbImpl::layerLocked(ent))
            return Acad::eOnLockedLayer;
        break;
    case AcDb::kForNotify:
        break;
    default:
        return Acad::eInvalidOpenState;
    }
    return Acad::eOk;
}

// Sets pObj to null first, so a failed open does not leave the caller with an old pointer. On
// success the caller owes one close.
Acad::ErrorStatus acdbOpenObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased,
                                 const AcRxClass* pClass) {
    pObj = nullptr;
    if (id.isNull()) return Acad::eNullObjectId;
    // A stub can outlast its object: the destructor clears this pointer, and ids that still refer
    // to the stub get ePermanentlyErased.
    AcDbObject* obj = id.stub()->obj;
    if (!obj) return Acad::ePermanentlyErased;
    if (Acad::ErrorStatus es = AcDbImpl::openCheck(obj, mode, openErased, pClass); es != Acad::eOk) return es;
    switch (mode) {
    case AcDb::kForRead:
        ++obj->m_readers;
        break;
    case AcDb::kForWrite:
        obj->m_writer = true;
        // Cleared for each write open, so that its first assertWriteEnabled announces and records
        // again.
        obj->m_modified = false;
        obj->m_undoTaken = false;
        break;
    // openCheck has refused other modes, which leaves notify here.
    default:
        obj->m_notifyOpen = true;
        break;
    }
    pObj = obj;
    return Acad::eOk;
}

// Opens for write as acdbOpenObject does, except that a locked layer is no obstacle. The class
// test in openCheck ensures that the cast below succeeds.
Acad::ErrorStatus AcDbImpl::openPictureForWrite(AcDbEntity*& piece, AcDbObjectId id) {
    piece = nullptr;
    if (id.isNull()) return Acad::eNullObjectId;
    AcDbObject* obj = id.stub()->obj;
    if (!obj) return Acad::ePermanentlyErased;
    if (Acad::ErrorStatus es = openCheck(obj, AcDb::kForWrite, false, AcDbEntity::desc(), false);
        es != Acad::eOk)
        return es;
    obj->m_writer = true;
    obj->m_modified = false;
    obj->m_undoTaken = false;
    piece = AcDbEntity::cast(obj);
    return Acad::eOk;
}

Acad::ErrorStatus acdbOpenObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
    return acdbOpenObject(pObj, id, mode, openErased, nullptr);
}

void AcDbImpl::markClosed(AcDbObject* o) {
    o->m_writer = false;
    o->m_new = false;
    o->m_modified = false;
    o->m_undoTaken = false;
    o->m_graphicsModified = false;
}

// Ends one open, looking for a writer first, then a reader, then a notify open. With three
// readers, three calls are needed.
Acad::ErrorStatus AcDbObject::close() {
    if (!m_stub) return Acad::eOk; // not in a database: the caller keeps (and deletes) it
    AcDbImpl* impl = AcDbImpl::of(m_stub->db);
    if (m_writer) {
        // Called while the object is still open for write, so an override can make last changes
        // and have them counted in the notice below.
        subClose();
        // Worked out before markClosed, which clears both flags.
        bool notify = m_modified && !m_new;
        // The write open ends before the notices go out, so a reactor can open the object again
        // from its callback.
        AcDbImpl::markClosed(this);
        if (notify && impl) impl->fireModified(this);
        if (m_extras) {
            auto reactors = m_extras->transientReactors;
            for (AcDbObjectReactor* r : reactors)
                r->objectClosed(objectId());
        }
        return Acad::eOk;
    }
    if (m_readers > 0) {
        --m_readers;
        return Acad::eOk;
    }
    if (m_notifyOpen) {
        m_notifyOpen = false;
        return Acad::eOk;
    }
    if (m_transMode != AcDb::kNotOpen) return Acad::eOk; // the transaction closes it
    ++gStrayCloses;
    return Acad::eNotOpenForRead;
}

long acdbimpl::strayCloseCount() {
    return gStrayCloses;
}

Acad::ErrorStatus AcDbObject::cancel() {
    // Changes are kept (the stand-in keeps no copy to roll back to); the open ends.
    if (m_writer) {
        // Skips subClose and the modified and closed notices that close() would give.
        AcDbImpl::markClosed(this);
        return Acad::eOk;
    }
    return close();
}

Acad::ErrorStatus AcDbObject::upgradeOpen() {
    if (!m_stub) return Acad::eOk;
    if (m_writer || m_transMode == AcDb::kForWrite) return Acad::eWasOpenedForWrite;
    if (auto* ent = AcDbEntity::cast(this); ent && AcDbImpl::layerLocked(ent)) return Acad::eOnLockedLayer;
    // An object held for read by a transaction alone changes the transaction's own mode, so the
    // transaction still closes it.
    if (m_transMode == AcDb::kForRead && m_readers == 0) {
        m_transMode = AcDb::kForWrite;
        m_modified = false;
        m_undoTaken = false;
        return Acad::eOk;
    }
    if (m_readers == 0) return Acad::eNotOpenForRead;
    // The upgrade needs the caller to be the sole reader. A count of 1 becomes 0 with m_writer
    // set; at 2 another holder would suddenly be reading an object under change.
    if (m_readers > 1 || m_transMode != AcDb::kNotOpen) return Acad::eHadMultipleReaders;
    m_readers = 0;
    m_writer = true;
    m_modified = false;
    m_undoTaken = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
    if (!m_stub) return Acad::eOk;
    if (m_transMode == AcDb::kForWrite && !m_writer) {
        m_transMode = AcDb::kForRead;
        return Acad::eOk;
    }
    if (!m_writer) return Acad::eNotOpenForWrite;
    // Goes through the full end of a write open, notices included, and then counts the caller as a
    // reader.
    Acad::ErrorStatus es = close();
    if (es == Acad::eOk) ++m_readers;
    return es;
}

Acad::ErrorStatus AcDbObject::upgradeFromNotify(Adesk::Boolean& wasWritable) {
    // The caller keeps this answer and passes it to downgradeToNotify, so that write access held
    // beforehand is not taken away there.
    wasWritable = isWriteEnabled();
    if (wasWritable) return Acad::eOk;
    m_writer = true;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeToNotify(Adesk::Boolean wasWritable) {
    if (!wasWritable) m_writer = false;
    return Acad::eOk;
}

// ---------------------------------------------------------------- erase

Acad::ErrorStatus AcDbObject::erase(Adesk::Boolean erasing) {
    if (!m_stub) {
        m_erasedNonResident = erasing;
        return Acad::eOk;
    }
    if (!(m_writer || m_transMode == AcDb::kForWrite || m_undoing || g_dbInternalAccess))
        return Acad::eNotOpenForWrite;
    // Repeating the current state does no work: erasing twice reports eWasErased, while unerasing
    // a live object is fine.
    if (m_stub->erased == erasing) return erasing ? Acad::eWasErased : Acad::eOk;
    // An override may refuse here, before the flag, the undo record or the dictionary has changed.
    if (Acad::ErrorStatus es = subErase(erasing); es != Acad::eOk) return es;
    AcDbImpl* impl = AcDbImpl::of(m_stub->db);
    if (impl && impl->recording() && !m_undoDisabled) {
        UndoRecord r;
        r.kind = UndoRecord::kErase;
        r.stub = m_stub;
        // Holds the state before the change, which is what undo has to restore.
        r.flag = m_stub->erased;
        impl->record(std::move(r));
    }
    m_stub->erased = erasing;
    // The extension dictionary goes with its owner.
    if (AcDbStub* d = m_extDict.stub(); d && d->obj && d->erased != erasing) {
        // The dictionary has not been opened, so its own erase would otherwise return
        // eNotOpenForWrite.
        DbInternalAccess access;
        d->obj->erase(erasing);
    }
    if (impl) impl->fireErased(this, erasing);
    return Acad::eOk;
}

// ---------------------------------------------------------------- hand over

Acad::ErrorStatus AcDbObject::handOverTo(AcDbObject* newObject, Adesk::Boolean keepXData,
                                         Adesk::Boolean keepExtDict) {
    if (!newObject || newObject == this) return Acad::eInvalidInput;
    if (!m_stub) return Acad::eNotInDatabase;
    // The replacement must come from outside a database, as it is about to take over this object's
    // stub.
    if (newObject->m_stub) return Acad::eAlreadyInDb;
    if (!(m_writer || m_transMode == AcDb::kForWrite)) return Acad::eNotOpenForWrite;
    AcDbImpl* impl = AcDbImpl::of(m_stub->db);
    // The record needs the class and filed contents of the old object to make it again, so it is
    // taken before any field moves.
    if (impl && impl->recording() && isA() && isA()->constructor()) {
        UndoRecord r;
        r.kind = UndoRecord::kReplace;
        r.stub = m_stub;
        r.cls = isA();
        r.bytes = AcDbImpl::snapshot(this, AcDb::kUndoFiler);
        impl->record(std::move(r));
    }
    AcDbStub* stub = m_stub;
    // Ids refer to the stub, so moving it makes existing ids lead to the new object.
    newObject->m_stub = stub;
    stub->obj = newObject;
    newObject->m_ownerId = m_ownerId;
    if (keepExtDict) {
        newObject->m_extDict = m_extDict;
        m_extDict.setNull();
    }
    if (m_extras) {
        AcDbObjectExtras& nx = newObject->extras();
        // Persistent reactors are copied across; transient ones stay registered on the old object.
        nx.persistentReactors = m_extras->persistentReactors;
        if (keepXData) {
            nx.releaseXData();
            nx.xdata = m_extras->xdata;
            nx.xdataPacked = m_extras->xdataPacked;
            // The chain has changed owner. If the pointer stayed here, both objects would free it.
            m_extras->xdata = nullptr;
            m_extras->xdataPacked = false;
        }
    }
    // The new object takes over the write open and must be closed by the caller. Undo counts as
    // taken, since the replace record covers this change.
    newObject->m_writer = true;
    newObject->m_new = false;
    newObject->m_modified = true;
    newObject->m_undoTaken = true;
    m_stub = nullptr;
    m_writer = false;
    m_readers = 0;
    // This status means success: the old object has lost its stub and is left for the caller to
    // delete.
    return Acad::eObjectToBeDeleted;
}

// ---------------------------------------------------------------- reactors

void AcDbObject::addReactor(AcDbObjectReactor* r) const {
    auto& v = extras().transientReactors;
    // Null and repeated pointers are ignored, so a reactor is told once per event. The list does
    // not own its reactors.
    if (r && std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}

void AcDbObject::removeReactor(AcDbObjectReactor* r) const {
    if (!m_extras) return;
    auto& v = m_extras->transientReactors;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}

// These reactors are ids and are filed with the object, so adding one needs write access;
// transient reactors are plain pointers and do not.
void AcDbObject::addPersistentReactor(AcDbObjectId objId) {
    assertWriteEnabled();
    auto& v = extras().persistentReactors;
    if (!objId.isNull() && std::find(v.begin(), v.end(), objId) == v.end()) v.push_back(objId);
}

Acad::ErrorStatus AcDbObject::removePersistentReactor(AcDbObjectId objId) {
    assertWriteEnabled();
    if (!m_extras) return Acad::eKeyNotFound;
    auto& v = m_extras->persistentReactors;
    auto it = std::find(v.begin(), v.end(), objId);
    if (it == v.end()) return Acad::eKeyNotFound;
    v.erase(it);
    return Acad::eOk;
}

bool AcDbObject::hasPersistentReactor(AcDbObjectId objId) const {
    if (!m_extras) return false;
    const auto& v = m_extras->persistentReactors;
    return std::find(v.begin(), v.end(), objId) != v.end();
}

AcDbObjectIdArray AcDbObject::getPersistentReactors() const {
    AcDbObjectIdArray ids;
    if (m_extras)
        for (const AcDbObjectId& id : m_extras->persistentReactors)
            ids.append(id);
    return ids;
}

Acad::ErrorStatus AcDbObject::getPersistentReactors(AcDbObjectIdArray& ids) const {
    ids = getPersistentReactors();
    return Acad::eOk;
}

// ---------------------------------------------------------------- extension dictionary

AcDbObjectId AcDbObject::extensionDictionary() const {
    return m_extDict;
}

Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
    if (!m_stub) return Acad::eNotInDatabase;
    // A null or invalid id counts as having no dictionary, so a new one may take its place.
    if (!m_extDict.isNull() && m_extDict.isValid()) return Acad::eAlreadyInDb;
    assertWriteEnabled();
    auto* dict = new AcDbDictionary;
    dict->setTreatElementsAsHard(true);
    AcDbObjectId id;
    Acad::ErrorStatus es = m_stub->db->addAcDbObject(id, dict);
    if (es != Acad::eOk) {
        // The database did not take the dictionary, so it is still this method's to free.
        delete dict;
        return es;
    }
    // Ties the dictionary to its object; the id is stored in m_extDict below, which gives the link
    // in the other direction.
    dict->setOwnerId(objectId());
    dict->close();
    m_extDict = id;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::releaseExtensionDictionary() {
    if (m_extDict.isNull()) return Acad::eOk;
    AcDbDictionary* dict = nullptr;
    // Opened even if erased, because an already erased dictionary should still be unlinked.
    Acad::ErrorStatus es = acdbOpenObject(dict, m_extDict, AcDb::kForWrite, true);
    if (es != Acad::eOk) return es;
    if (dict->numEntries() > 0) {
        dict->close();
        return Acad::eContainerNotEmpty;
    }
    assertWriteEnabled();
    if (!dict->isErased()) dict->erase();
    dict->close();
    m_extDict.setNull();
    return Acad::eOk;
}

// ---------------------------------------------------------------- extended data

namespace {
bool sameApp(const resbuf* rb, const ACHAR* app) {
    if (!rb || rb->restype != 1001 || !rb->resval.rstring || !app) return false;
    // Compared character by character without folded copies.
    const ACHAR* a = rb->resval.rstring;
    for (; *a && *app; ++a, ++app)
        if (dbFoldChar(*a) != dbFoldChar(*app)) return false;
    // The loop stops at the shorter name's end. "ACAD" against "ACADX" leaves a zero facing 'X',
    // so they differ.
    return *a == *app;
}
// Splits a chain into its application groups (each from its 1001 item on).
std::vector<resbuf*> splitGroups(resbuf* chain) {
    std::vector<resbuf*> groups;
    resbuf* prev = nullptr;
    for (resbuf* rb = chain; rb; rb = rb->rbnext) {
        if (rb->restype == 1001) {
            // Cuts the chain just before the new group. The loop goes on from rb, whose own link
            // is still whole.
            if (prev) prev->rbnext = nullptr;
            groups.push_back(rb);
        }
        prev = rb;
    }
    return groups;
}
resbuf* joinGroups(const std::vector<resbuf*>& groups) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (resbuf* g : groups) {
        if (!g) continue;
        if (!head)
            head = g;
        else
            tail->rbnext = g;
        // Moves to the last item of this group, where the next one is attached.
        for (tail = g; tail->rbnext; tail = tail->rbnext) {
        }
    }
    return head;
}
bool regAppKnown(AcDbDatabase* db, const ACHAR* app) {
    if (!db) return true; // nowhere to check yet: accepted
    AcDbObjectId tableId = db->regAppTableId();
    AcDbStub* s = tableId.stub();
    if (!s || !s->obj) return true;
    // Extended data is set for many objects in a row with the same
    // application: the record found last still answers while it is a live
    // record of this table under that name (the look-up's own conditions).
    AcDbImpl* impl = AcDbImpl::of(db);
    if (AcDbStub* last = impl ? impl->lastRegApp : nullptr; last && last->obj && !last->erased) {
        const auto* rec = AcDbSymbolTableRecord::cast(last->obj);
        if (rec && rec->ownerId() == tableId) {
            const std::wstring& name = rec->name();
            std::size_t i = 0;
            for (; i < name.size() && app[i] && dbFoldChar(name[i]) == dbFoldChar(app[i]); ++i) {
            }
            // Both must end together; a shared beginning is not a match.
            if (i == name.size() && !app[i]) return true;
        }
    }
    auto* table = static_cast<AcDbSymbolTable*>(s->obj);
    // The table is used straight from its stub, without an open, so the checks have to be waived
    // for this scope.
    DbInternalAccess access;
    AcDbObjectId id;
    if (table->getAt(app, id, false) != Acad::eOk) return false;
    if (impl) impl->lastRegApp = id.stub();
    return true;
}
} // namespace

// Returns a copy that the caller must release: the full chain for a null name, otherwise the one
// application's group, or null if there is none.
resbuf* AcDbObject::xData(const ACHAR* regappName) const {
    assertReadEnabled();
    if (!m_extras || !m_extras->xdata) return nullptr;
    if (!regappName) return acutDupRb(m_extras->xdata);
    for (resbuf* rb = m_extras->xdata; rb; rb = rb->rbnext) {
        if (!sameApp(rb, regappName)) continue;
        // Copy from this 1001 item to before the next one.
        resbuf* head = nullptr;
        resbuf** tail = &head;
        for (resbuf* it = rb; it && (it == rb || it->restype != 1001); it = it->rbnext) {
            resbuf* saved = it->rbnext;
            // acutDupRb copies on to the end of a chain, so the link is cut for the moment to copy
            // a single item and then restored.
            it->rbnext = nullptr;
            *tail = acutDupRb(it);
            it->rbnext = saved;
            // Points at the new item's link, so the next copy attaches there; the first went to
            // head through the same pointer.
            tail = &(*tail)->rbnext;
        }
        return head;
    }
    return nullptr;
}

Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
    if (!xdata) return Acad::eOk;
    if (xdata->restype != 1001) return Acad::eInvalidResBuf;
    int groupCount = 0;
    // The input is checked in full before anything changes: items must have codes from 1000 to
    // 1071, and each 1001 must name a registered application.
    for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
        if (rb->restype == 1001) {
            ++groupCount;
            if (!rb->resval.rstring || !*rb->resval.rstring) return Acad::eInvalidResBuf;
            if (!regAppKnown(databaseToUse(), rb->resval.rstring)) return Acad::eRegappIdNotFound;
        } else if (rb->restype < 1000 || rb->restype > 1071) {
            return Acad::eInvalidResBuf;
        }
    }
    assertWriteEnabled();
    AcDbObjectExtras& x = extras();
    const auto notifyModifiedXData = [this] {
        if (m_extras->transientReactors.size()) {
            // A copy again, so a reactor may unregister itself from the callback.
            auto reactors = m_extras->transientReactors;
            for (AcDbObjectReactor* r : reactors)
                r->modifiedXData(this);
        }
    };
    if (!x.xdata && groupCount == 1) {
        // The first data of an object, of one application: it is the copy
        // (the application's name alone removes nothing), kept in one block.
        if (xdata->rbnext) {
            x.xdata = dbPackRbChain(xdata);
            x.xdataPacked = x.xdata != nullptr;
            // If packing returns nothing, an ordinary copy is kept, and the flag set above is then
            // false so that it is released item by item.
            if (!x.xdata) x.xdata = acutDupRb(xdata);
        }
        notifyModifiedXData();
        return Acad::eOk;
    }
    // Merges by application. If A and B are stored and the input has B's name alone plus a group
    // for C, the result is A and C; applications the input does not mention keep their data.
    std::vector<resbuf*> groups = splitGroups(x.detachXData());
    std::vector<resbuf*> incoming = splitGroups(acutDupRb(xdata));
    for (resbuf* g : incoming) {
        const ACHAR* app = g->resval.rstring;
        // Searched before g can be freed below, because app points into g.
        auto it = std::find_if(groups.begin(), groups.end(), [&](resbuf* e) { return sameApp(e, app); });
        if (g->rbnext == nullptr) { // the application's name alone: its data goes
            acutRelRb(g);
            if (it != groups.end()) {
                acutRelRb(*it);
                groups.erase(it);
            }
        } else if (it != groups.end()) {
            acutRelRb(*it);
            *it = g;
        } else {
            groups.push_back(g);
        }
    }
    // The joined chain consists of separate items, which fits the flag that detachXData cleared.
    // No groups left gives null.
    x.xdata = joinGroups(groups);
    notifyModifiedXData();
    return Acad::eOk;
}

// Codes 1011, 1012, 1013, 1041 and 1042 carry geometry; other items keep their values.
Acad::ErrorStatus AcDbObject::xDataTransformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    if (!m_extras) return Acad::eOk;
    for (resbuf* rb = m_extras->xdata; rb; rb = rb->rbnext) {
        AcGePoint3d p(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        if (rb->restype == 1011) {
            p = xform * p;
        } else if (rb->restype == 1012 || rb->restype == 1013) {
            // Multiplied as a vector, so translation has no effect. Under a move by (10, 0, 0) a
            // 1011 point (1, 2, 3) becomes (11, 2, 3), while a 1012 displacement stays (1, 2, 3).
            AcGeVector3d v = xform * AcGeVector3d(p.x, p.y, p.z);
            p = AcGePoint3d(v.x, v.y, v.z);
        } else if (rb->restype == 1041 || rb->restype == 1042) {
            rb->resval.rreal *= xform.scale();
            continue;
        } else {
            continue;
        }
        rb->resval.rpoint[0] = p.x;
        rb->resval.rpoint[1] = p.y;
        rb->resval.rpoint[2] = p.z;
    }
    return Acad::eOk;
}

// ---------------------------------------------------------------- filing

Acad::ErrorStatus AcDbObject::dwgOut(AcDbDwgFiler* filer) const {
    return dwgOutFields(filer);
}
Acad::ErrorStatus AcDbObject::dwgIn(AcDbDwgFiler* filer) {
    return dwgInFields(filer);
}

// Writes owner, extension dictionary, reactor count and ids, then extended data. dwgInFields reads
// in this order, so the two must change together.
Acad::ErrorStatus AcDbObject::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    filer->writeSoftPointerId(m_ownerId);
    filer->writeHardOwnershipId(m_extDict);
    const bool file = filer->filerType() == AcDb::kFileFiler;
    std::vector<AcDbObjectId> reactors;
    if (m_extras)
        for (const AcDbObjectId& id : m_extras->persistentReactors)
            if (!file || (id.isValid() && !id.isErased() && id.database() == database()))
                reactors.push_back(id);
    // Counted after filtering, since the reader takes exactly this many ids.
    filer->writeUInt32(static_cast<Adesk::UInt32>(reactors.size()));
    for (const AcDbObjectId& id : reactors)
        filer->writeSoftPointerId(id);
    filer->writeResBufChain(m_extras ? m_extras->xdata : nullptr);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::dwgInFields(AcDbDwgFiler* filer) {
    // Marks the object modified but takes no undo record, as autoUndo is false.
    assertWriteEnabled(false, true);
    const AcDb::FilerType type = filer->filerType();
    // A copy must not share the original's extension dictionary or be listed with its reactors, so
    // a copy filer's references are read and then discarded.
    const bool keepRefs = type != AcDb::kCopyFiler;
    AcDbObjectId owner, extDict;
    filer->readSoftPointerId(&owner);
    filer->readHardOwnershipId(&extDict);
    Adesk::UInt32 n = 0;
    if (filer->readUInt32(&n) != Acad::eOk) return filer->filerStatus();
    // Refuses a count that the remaining data cannot hold, at eight bytes an id: 1000 ids need
    // 8000 bytes. This comes before the loop, so a damaged count does not build a huge list.
    if (static_cast<size_t>(n) * 8 > filer->bytesLeft()) {
        filer->setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    std::vector<AcDbObjectId> reactors;
    for (Adesk::UInt32 i = 0; i < n; ++i) {
        AcDbObjectId id;
        filer->readSoftPointerId(&id);
        if (!id.isNull()) reactors.push_back(id);
    }
    resbuf* xd = nullptr;
    if (filer->readResBufChain(&xd) != Acad::eOk) return filer->filerStatus();
    // Copying leaves the target's owner alone; an owner is taken from a file or an undo record.
    if (type == AcDb::kFileFiler || type == AcDb::kUndoFiler) m_ownerId = owner;
    m_extDict = keepRefs ? extDict : AcDbObjectId();
    // Existing extras are rewritten even when nothing was read, so that old reactors and data do
    // not remain.
    if (m_extras || !reactors.empty() || xd) {
        AcDbObjectExtras& x = extras();
        x.persistentReactors = keepRefs ? reactors : std::vector<AcDbObjectId>();
        // Frees the old chain and clears the packed flag, which suits the new chain; its ownership
        // passes to the extras.
        x.releaseXData();
        x.xdata = xd;
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbObject::dxfInFields(AcDbDxfFiler*) {
    return Acad::eNotImplementedYet;
}

// ---------------------------------------------------------------- copies

AcRxObject* AcDbObject::clone() const {
    AcRxClass* cls = isA();
    if (!cls) return nullptr;
    // The registered class makes an empty object and copyFrom fills it. The caller owns the
    // result; a class that cannot create one gives null.
    AcRxObject* made = cls->create();
    AcDbObject* copy = AcDbObject::cast(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    if (copy->copyFrom(this) != Acad::eOk) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Copies by filing the source into memory and reading it back, so a derived class needs no copy
// code beyond its two DWG methods.
Acad::ErrorStatus AcDbObject::copyFrom(const AcRxObject* other) {
    const AcDbObject* src = AcDbObject::cast(other);
    // The classes must be identical, not just related, because both sides have to agree on the
    // filed layout.
    if (!src || src->isA() != isA()) return Acad::eNotThatKindOfClass;
    std::vector<unsigned char> bytes;
    {
        DbInternalAccess access;
        DbBinaryFiler out(AcDb::kCopyFiler, src->database(), &bytes);
        if (Acad::ErrorStatus es = src->dwgOutFields(&out); es != Acad::eOk) return es;
    }
    // The first grant ended with its block. This one lets dwgInFields write to a target that is
    // not open.
    DbInternalAccess access;
    DbBinaryFiler in(AcDb::kCopyFiler, src->database(), std::span<const unsigned char>(bytes));
    return dwgInFields(&in);
}

Acad::ErrorStatus AcDbObject::recordGraphicsModified(Adesk::Boolean setModified) {
    m_graphicsModified = setModified;
    if (AcDbImpl* impl = AcDbImpl::of(database())) ++impl->graphicsRequests;
    return Acad::eOk;
}
