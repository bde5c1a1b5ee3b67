/*
 * Keeps a drawing's objects, header variables, reactors and undo history, and builds the tables
 * and records a new drawing starts with. An object is reached through a stub that carries its
 * handle, erased flag and pointer, so ids stay good while undo changes what lies behind them. Code
 * about to change something records its old state in the open step first and notifies reactors
 * after the change. Closed steps move between the undo and redo lists, and applying a record swaps
 * its state with the present one. Most public database methods are thin calls into the
 * implementation object, which holds all this state.
 */
#include "db/AcDbDatabase.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>

#include "DbFiler.h"
#include "DbImpl.h"
#include "DimVarValue.h"
#include "RxClassRegistry.h"
#include "SpaceIndexes.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbTransactionManager.h"
#include "db/AcRxEvent.h"
#include "db/DbDatabase.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbDatabase, AcRxObject, nullptr, L"")

// ---------------------------------------------------------------- process-wide database registry

namespace {
// Maps each live database's serial to its pointer. The AcDbImpl constructor adds the entry and its
// destructor removes it, so the pointers here are not owned.
struct DbRegistry {
    std::unordered_map<Adesk::UInt32, AcDbDatabase*> bySerial;
    Adesk::UInt32 next = 1;
};
// The registry is created on first use and deliberately not deleted, so a database destroyed
// during static teardown can still take its entry out.
DbRegistry& dbRegistry() {
    static DbRegistry* r = new DbRegistry;
    return *r;
}
} // namespace

// A serial whose database is gone gives null, so a holder of a serial can find out that the
// drawing no longer exists, which a raw pointer could not tell it.
AcDbDatabase* dbBySerial(Adesk::UInt32 serial) {
    auto& m = dbRegistry().bySerial;
    auto it = m.find(serial);
    return it == m.end() ? nullptr : it->second;
}

std::wstring dbFold(const std::wstring& s) {
    return win::FoldUpper(s);
}
// A null string folds like an empty one, so callers may pass an optional name straight through.
std::wstring dbFold(const ACHAR* s) {
    return win::FoldUpper(s ? std::wstring_view(s) : std::wstring_view());
}

// The caller owns the returned array and must release it with delete[].
ACHAR* dbDupString(const std::wstring& s) {
    auto* p = new ACHAR[s.size() + 1];
    // The extra element copies the terminating zero: a string of 3 characters fills an array of 4.
    std::copy(s.c_str(), s.c_str() + s.size() + 1, p);
    return p;
}

// ---------------------------------------------------------------- AcDbImpl

AcDbImpl::AcDbImpl(AcDbDatabase* d) : db(d), transactions(std::make_unique<AcDbTransactionManager>(d)) {
    DbRegistry& r = dbRegistry();
    serial = r.next++;
    // Serials run from 1 to 8388607. When that last one is handed out, next reaches 1 << 23 and
    // goes back to 1, so 0 is not given to a database.
    if (r.next >= (1u << 23)) r.next = 1;
    r.bySerial[serial] = d;
}

AcDbImpl::~AcDbImpl() {
    dbRegistry().bySerial.erase(serial);
}

// Ids and objects keep the address returned here, so the container must not move its elements when
// it grows. Stubs must also be added in rising handle order, because findStub searches them as a
// sorted sequence.
AcDbStub* AcDbImpl::newStub(Adesk::UInt64 handle) {
    AcDbStub& s = stubs.emplace_back();
    s.db = db;
    s.handle = handle;
    // Keeps the seed above the highest handle in use: adding handle 80 with a seed of 32 makes the
    // seed 81, while adding handle 20 leaves it at 32.
    if (handle >= handseed) handseed = handle + 1;
    return &s;
}

AcDbStub* AcDbImpl::findStub(Adesk::UInt64 handle) const {
    if (stubs.empty()) return nullptr;
    // Handles are dense unless objects were dropped: try the direct position first.
    Adesk::UInt64 first = stubs.front().handle;
    // With a first handle of 1 and 100 stubs, handle 40 is tried at index 39. The test against
    // first comes before the subtraction, since the unsigned difference would wrap for a smaller
    // handle.
    if (handle >= first && handle - first < stubs.size()) {
        const AcDbStub& guess = stubs[static_cast<size_t>(handle - first)];
        if (guess.handle == handle) return const_cast<AcDbStub*>(&guess);
    }
    // Gaps in the handles shift later stubs away from their direct position, so the guess can miss
    // a handle that is there. The binary search settles it.
    auto it = std::lower_bound(stubs.begin(), stubs.end(), handle,
                               [](const AcDbStub& s, Adesk::UInt64 h) { return s.handle < h; });
    if (it == stubs.end() || it->handle != handle) return nullptr;
    return const_cast<AcDbStub*>(&*it);
}

// Gives the object a stub and a handle but tells no reactor: the caller fires the append itself,
// after setting an owner where there is one. On an error, id is left as it was.
Acad::ErrorStatus AcDbImpl::addObject(AcDbObject* obj, AcDbObjectId& id) {
    if (!obj) return Acad::eNullObjectPointer;
    if (stubOf(obj)) return Acad::eAlreadyInDb;
    // Taking the seed as the handle makes the new stub the highest one, which keeps the stubs
    // sorted.
    AcDbStub* s = newStub(handseed);
    touched();
    s->obj = obj;
    setStub(obj, s);
    id = AcDbObjectId(s);
    if (recording() && !obj->isUndoRecordingDisabled()) {
        UndoRecord r;
        r.kind = UndoRecord::kAppend;
        r.stub = s;
        record(std::move(r));
        // Marks the object as made in the current step. recordModify then skips snapshots of it,
        // and closeOpenStep can tell an object that was made and erased within one step.
        s->appendStep = stepSerial;
    }
    return Acad::eOk;
}

bool AcDbImpl::layerLocked(const AcDbEntity* e) {
    AcDbStub* s = e->m_layerId.stub();
    // A null layer id, or one with no object behind it, counts as unlocked. layerHidden treats a
    // missing layer the same way, as not hidden.
    if (!s || !s->obj) return false;
    auto* layer = AcDbLayerTableRecord::cast(s->obj);
    return layer && layer->m_locked;
}

bool AcDbImpl::layerHidden(AcDbObjectId id) {
    AcDbStub* s = id.stub();
    if (!s || !s->obj) return false;
    auto* layer = AcDbLayerTableRecord::cast(s->obj);
    return layer && layer->m_hidden;
}

// ---------------------------------------------------------------- notifications

void AcDbImpl::indexChanged(AcDbObject* obj) {
    // The space indexes are optional: while there are none, there is nothing to bring up to date.
    if (spaceIndexes) spaceIndexes->changed(obj);
}

void AcDbImpl::indexDrop(const AcDbStub* block) {
    if (spaceIndexes) spaceIndexes->drop(block);
}

void AcDbImpl::fireAppended(AcDbObject* obj) {
    touched();
    indexChanged(obj);
    // Every new object comes here: the reactors are copied (a reactor may
    // remove itself) onto the stack while they are few.
    constexpr std::size_t kFew = 8;
    // Both branches loop over a copy, so a reactor that is added or removed during the calls
    // changes who hears the next event, not this one.
    if (reactors.size() <= kFew) {
        AcDbDatabaseReactor* rs[kFew];
        const std::size_t n = reactors.size();
        std::copy(reactors.begin(), reactors.end(), rs);
        for (std::size_t i = 0; i < n; ++i)
            rs[i]->objectAppended(db, obj);
        return;
    }
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        r->objectAppended(db, obj);
}

// Serves both directions of an append record: reappended is false when undo takes the object away
// and true when redo brings it back. The object's own transient reactors hear of it before the
// database's.
void AcDbImpl::fireUnAppended(AcDbObject* obj, bool reappended) {
    touched();
    indexChanged(obj);
    if (auto* x = extrasOf(obj)) {
        auto ts = x->transientReactors;
        for (AcDbObjectReactor* r : ts)
            reappended ? r->reappended(obj) : r->unappended(obj);
    }
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        reappended ? r->objectReAppended(db, obj) : r->objectUnAppended(db, obj);
}

namespace {
// Persistent reactors are reached through their ids: skipped when erased or gone.
template <class Fn> void notifyPersistent(AcDbObject* obj, Fn fn) {
    AcDbObjectExtras* x = AcDbImpl::extrasOf(obj);
    if (!x || x->persistentReactors.empty()) return;
    // The id list is copied because a notified object may change the list it was found in.
    auto ids = x->persistentReactors;
    for (const AcDbObjectId& id : ids) {
        AcDbStub* s = id.stub();
        // An object listed as its own reactor is passed over too, so a change is not reported back
        // to the object that made it.
        if (!s || !s->obj || s->erased || s->obj == obj) continue;
        DbInternalAccess access; // opened for notify
        fn(s->obj);
    }
}
} // namespace

// Used for both ways: erasing is false when the object comes back. Transient reactors are called
// first, then persistent ones, then those of the database.
void AcDbImpl::fireErased(AcDbObject* obj, bool erasing) {
    touched();
    indexChanged(obj);
    if (auto* x = extrasOf(obj)) {
        auto ts = x->transientReactors;
        for (AcDbObjectReactor* r : ts)
            r->erased(obj, erasing);
    }
    notifyPersistent(obj, [&](AcDbObject* reactor) { reactor->erased(obj, erasing); });
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        r->objectErased(db, obj, erasing);
}

void AcDbImpl::fireModified(AcDbObject* obj) {
    // The object is open for notify while reactors hear of it, so they may read it.
    ++obj->m_notifying;
    // The count goes down in a destructor, so it is balanced even when a reactor throws. It is a
    // count and not a flag because a reactor may change the same object again, which nests these
    // calls.
    struct NotifyEnd {
        AcDbObject* o;
        ~NotifyEnd() { --o->m_notifying; }
    } notifyEnd{obj};
    // The number graphicsRequestCount reports. Undo and redo raise it as well, since applyRecord
    // ends a modification with this method; a picture record raises it once for each piece it
    // restores.
    ++graphicsRequests;
    touched();
    indexChanged(obj);
    if (auto* x = extrasOf(obj)) {
        auto ts = x->transientReactors;
        for (AcDbObjectReactor* r : ts)
            r->modified(obj);
    }
    notifyPersistent(obj, [&](AcDbObject* reactor) { reactor->modified(obj); });
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        r->objectModified(db, obj);
}

void AcDbImpl::fireOpenedForModify(AcDbObject* obj) {
    // The index hears of the object already on opening, before any field has changed. Unlike
    // fireModified, this neither calls touched() nor counts a graphics request.
    indexChanged(obj);
    if (auto* x = extrasOf(obj)) {
        auto ts = x->transientReactors;
        for (AcDbObjectReactor* r : ts)
            r->openedForModify(obj);
    }
    notifyPersistent(obj, [&](AcDbObject* reactor) { reactor->openedForModify(obj); });
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        r->objectOpenedForModify(db, obj);
}

void AcDbImpl::fireHeaderWillChange(const ACHAR* name) {
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        r->headerSysVarWillChange(db, name);
}

void AcDbImpl::fireHeaderChanged(const ACHAR* name, bool success) {
    auto rs = reactors;
    for (AcDbDatabaseReactor* r : rs)
        r->headerSysVarChanged(db, name, success);
}

// ---------------------------------------------------------------- undo

std::vector<unsigned char> AcDbImpl::snapshot(const AcDbObject* obj, AcDb::FilerType type) {
    // Which fields end up in the bytes depends on the filer type, and the result is empty for an
    // object that files nothing for that type.
    std::vector<unsigned char> bytes;
    DbInternalAccess access;
    DbBinaryFiler f(type, obj->database(), &bytes);
    obj->dwgOutFields(&f);
    return bytes;
}

Acad::ErrorStatus AcDbImpl::restore(AcDbObject* obj, const std::vector<unsigned char>& bytes,
                                    AcDb::FilerType type) {
    DbInternalAccess access;
    // The type must be the one the snapshot was taken with, because objects write different fields
    // for each. A block table record, for one, leaves its entity list out for the undo filer.
    DbBinaryFiler f(type, obj->database(), std::span<const unsigned char>(bytes));
    // The mark surrounds the reading alone, so the object can tell a state put back by undo from
    // one read in another way.
    setUndoing(obj, true);
    Acad::ErrorStatus es = obj->dwgInFields(&f);
    setUndoing(obj, false);
    return es;
}

void AcDbImpl::record(UndoRecord&& r) {
    // The states kept for redo fit only the drawing as the last undo left it. A new change makes
    // them unusable, so they go before the record is stored.
    redoSteps.clear();
    openStep.records.push_back(std::move(r));
}

void AcDbImpl::recordModify(AcDbObject* obj) {
    // Appended in this step: undoing the step unappends it whatever its
    // state, and redoing it brings back the state it has at the step's end.
    if (const AcDbStub* s = stubOf(obj); s && s->appendStep == stepSerial) return;
    // Must run before the object changes, because the snapshot is of the state undo is to bring
    // back. It does not ask recording() itself; that test is the caller's.
    UndoRecord r;
    r.kind = UndoRecord::kModify;
    r.stub = stubOf(obj);
    r.bytes = snapshot(obj, AcDb::kUndoFiler);
    record(std::move(r));
}

// Call this before the entry is set or removed. It keeps one entry and the anonymous counter
// instead of a snapshot of the whole dictionary, so its cost does not grow with the number of
// entries.
void AcDbImpl::recordEntry(AcDbDictionary* dict, const std::wstring& folded) {
    UndoRecord r;
    r.kind = UndoRecord::kEntry;
    r.stub = stubOf(dict);
    r.entry = std::make_unique<DictEntryUndo>();
    r.entry->folded = folded;
    r.entry->anonCounter = dict->m_anonCounter;
    // When the key is not in the dictionary, key and id stay unset. Applying the record then takes
    // the entry out again.
    if (auto it = dict->m_entries.find(folded); it != dict->m_entries.end()) {
        r.entry->present = true;
        r.entry->key = it->second.key;
        r.entry->id = it->second.id;
    }
    record(std::move(r));
}

namespace {
// A run of a picture record: the piece's stub, its snapshot's length, the snapshot.
constexpr size_t kPictureRunHead = sizeof(AcDbStub*) + sizeof(Adesk::UInt32);

// Appends one run to out. With 8-byte pointers the head takes 12 bytes, so a piece of 30 bytes
// makes a run of 42 and the next run starts at offset 42. Positions are kept as offsets, since
// writing may reallocate the vector.
void appendPictureRun(std::vector<unsigned char>& out, AcDbObject* piece) {
    AcDbStub* s = AcDbImpl::stubOf(piece);
    const size_t head = out.size();
    out.resize(head + kPictureRunHead);
    // Copied bytewise because a run can start at any offset, such as 42, where a pointer may not
    // be stored directly.
    std::memcpy(out.data() + head, &s, sizeof s);
    {
        DbInternalAccess access;
        DbBinaryFiler f(AcDb::kUndoFiler, piece->database(), &out);
        piece->dwgOutFields(&f);
    }
    // The length is known only once the piece has been filed, so its place in the head is filled
    // in afterwards.
    const auto n = static_cast<Adesk::UInt32>(out.size() - head - kPictureRunHead);
    std::memcpy(out.data() + head + sizeof s, &n, sizeof n);
}
} // namespace

void AcDbImpl::changePicture(AcDbObject* owner, const std::vector<AcDbObject*>& pieces,
                             const std::function<void(size_t)>& change) {
    // Without recording, the changes are simply made. In both branches change is called once for
    // each piece, in the order of the list.
    if (!recording()) {
        for (size_t i = 0; i < pieces.size(); ++i)
            change(i);
        return;
    }
    // A piece whose state comes out byte for byte as before (the lines and
    // arrows of a dimension whose text alone changed) needs no run.
    UndoRecord r;
    r.kind = UndoRecord::kPicture;
    r.stub = stubOf(owner);
    std::vector<unsigned char> after;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t head = r.bytes.size();
        // The run has to be taken before change(i), as it holds the state undo returns to.
        appendPictureRun(r.bytes, pieces[i]);
        change(i);
        after.clear();
        {
            DbInternalAccess access;
            DbBinaryFiler f(AcDb::kUndoFiler, pieces[i]->database(), &after);
            pieces[i]->dwgOutFields(&f);
        }
        const size_t n = r.bytes.size() - head - kPictureRunHead;
        // Lengths are compared first, so memcmp stays within both buffers. An unchanged piece is
        // dropped by cutting the bytes back to where its run began, which leaves the earlier runs
        // whole.
        if (after.size() == n && std::memcmp(after.data(), r.bytes.data() + head + kPictureRunHead, n) == 0)
            r.bytes.resize(head);
    }
    // Returning without a record also spares the redo list, which record() would have emptied for
    // a change that did not happen.
    if (r.bytes.empty()) return;
    // The bytes may live as long as the history does, so the spare capacity left by growing is
    // given back.
    r.bytes.shrink_to_fit();
    record(std::move(r));
}

// Keeps a copy of all header values, whichever one is about to change, so it must be called before
// the new value is written.
void AcDbImpl::recordHeader() {
    if (!recording()) return;
    UndoRecord r;
    r.kind = UndoRecord::kHeader;
    r.header = std::make_unique<HeaderValues>(header);
    record(std::move(r));
}

bool AcDbImpl::onlyRewroteObjects() const {
    // Objects opened for write and left as they were (a copy to the
    // clipboard marks the groups it writes out and unmarks them again): each
    // object's first record holds its state before the step. An object that
    // files nothing for undo (settings kept apart from undo) cannot be
    // compared: its step stays.
    std::unordered_map<const AcDbStub*, const std::vector<unsigned char>*> first;
    for (const UndoRecord& r : openStep.records) {
        if (r.kind != UndoRecord::kModify || !r.stub || !r.stub->obj) return false;
        // emplace does nothing for a stub already in the map, so the earliest record of each
        // object wins. For an object changed from A to B and back to A, the kept state is A, equal
        // to the present one, and the step counts as no change.
        first.emplace(r.stub, &r.bytes);
    }
    return std::all_of(first.begin(), first.end(), [](const auto& entry) {
        const AcDbObject* obj = entry.first->obj;
        // An object still open for write may yet change, so its step is kept even if the states
        // agree at this moment.
        return !entry.second->empty() && !obj->isWriteEnabled() &&
               snapshot(obj, AcDb::kUndoFiler) == *entry.second;
    });
}

void AcDbImpl::closeOpenStep() {
    // A step that only made objects and erased them again (a drag's entity
    // of a command cancelled) changed nothing: U must not stop at it.
    const bool madeNothing =
        std::all_of(openStep.records.begin(), openStep.records.end(), [&](const UndoRecord& r) {
            // The step's own serial is compared here, so this test must come before stepSerial
            // goes up. An object from an earlier step that was erased in this one fails it, and
            // its erasure stays undoable.
            return (r.kind == UndoRecord::kAppend || r.kind == UndoRecord::kErase) && r.stub &&
                   r.stub->appendStep == stepSerial && r.stub->erased;
        });
    // From here on, objects made in the closed step count as older ones, and the next change to
    // them gets a snapshot of its own.
    ++stepSerial;
    // The comparison of states is left out for a command. Its records are still cleared if it only
    // made and erased objects, but the step itself remains.
    if (madeNothing || (!openStep.command && onlyRewroteObjects())) openStep.records.clear();
    // An empty step without a command leaves no trace: it is not stored, and the redo list stays
    // usable.
    if (openStep.records.empty() && !openStep.command) {
        openStep = UndoStep();
        return;
    }
    // A command ends what REDO could replay, also one that changed nothing.
    if (openStep.command) redoSteps.clear();
    undoSteps.push_back(std::move(openStep));
    openStep = UndoStep();
    keepUndoLimit();
}

void AcDbImpl::keepUndoLimit() {
    // A negative limit means no limit. With a limit of 20, a 21st step pushes out the oldest one
    // at the front; a limit of 0 leaves none.
    if (undoLimit < 0) return;
    while (undoSteps.size() > static_cast<size_t>(undoLimit))
        undoSteps.pop_front();
}

// Each record holds "the other state": applying it swaps that with the
// present state, so the same step serves undo (records backwards) and redo
// (records forwards).
void AcDbImpl::applyRecord(UndoRecord& r) {
    touched();
    AcDbStub* s = r.stub;
    switch (r.kind) {
    case UndoRecord::kHeader:
        // The swap leaves the replaced values in the record, ready for the opposite direction. No
        // header events are fired here.
        std::swap(header, *r.header);
        break;
    case UndoRecord::kModify: {
        if (!s || !s->obj) break;
        // The present state must be saved before restore overwrites it, since it becomes the
        // record's content for the way back.
        std::vector<unsigned char> now = snapshot(s->obj, AcDb::kUndoFiler);
        restore(s->obj, r.bytes, AcDb::kUndoFiler);
        r.bytes = std::move(now);
        fireModified(s->obj);
        break;
    }
    case UndoRecord::kAppend: {
        if (!s || !s->obj) break;
        // Undoing an append does not delete the object. It only turns the erased flag, so the
        // stub, the handle and any ids of it are still good when redo turns it back.
        s->erased = !s->erased;
        fireUnAppended(s->obj, !s->erased);
        break;
    }
    case UndoRecord::kErase: {
        if (!s || !s->obj) break;
        // Flag and present state change places. With an erased object and a flag of false, undo
        // sets erased to false and keeps true in the flag, and redo then erases it again.
        bool now = s->erased;
        s->erased = r.flag;
        r.flag = now;
        // Reactors hear of it only when the state really turned, so a record that finds the wanted
        // state already there stays silent.
        if (now != s->erased) fireErased(s->obj, s->erased);
        break;
    }
    case UndoRecord::kEntry: {
        auto* dict = s ? AcDbDictionary::cast(s->obj) : nullptr;
        if (!dict || !r.entry) break;
        DictEntryUndo& e = *r.entry;
        DictEntryUndo now;
        // The record that replaces this one names the same key, so undo and redo work on the same
        // entry.
        now.folded = e.folded;
        now.anonCounter = dict->m_anonCounter;
        if (auto it = dict->m_entries.find(e.folded); it != dict->m_entries.end()) {
            now.present = true;
            now.key = std::move(it->second.key);
            now.id = it->second.id;
            // The same id may be filed under another key by now. Its reverse entry is removed only
            // if it still points to this key, so the other key keeps its lookup.
            if (auto b = dict->m_byId.find(now.id); b != dict->m_byId.end() && b->second == e.folded)
                dict->m_byId.erase(b);
            dict->m_entries.erase(it);
        }
        // If the key was absent in the recorded state, nothing is put back, and applying the
        // record amounts to removing the entry. The counter is restored in either case.
        if (e.present) {
            dict->m_entries.emplace(e.folded, AcDbDictionary::Entry{e.key, e.id});
            dict->m_byId[e.id] = e.folded;
        }
        dict->m_anonCounter = e.anonCounter;
        e = std::move(now);
        fireModified(dict);
        break;
    }
    case UndoRecord::kPicture: {
        // Each piece takes its recorded state; the present states make the
        // record's new bytes.
        std::vector<unsigned char> now;
        now.reserve(r.bytes.size());
        std::vector<AcDbObject*> changed;
        size_t at = 0;
        while (at + kPictureRunHead <= r.bytes.size()) {
            AcDbStub* piece = nullptr;
            Adesk::UInt32 n = 0;
            std::memcpy(&piece, r.bytes.data() + at, sizeof piece);
            std::memcpy(&n, r.bytes.data() + at + sizeof piece, sizeof n);
            at += kPictureRunHead;
            // A length reaching past the end stops the loop before anything is read with it. The
            // subtraction cannot wrap, because the loop condition keeps at within the size.
            if (n > r.bytes.size() - at) break;
            // A piece without an object is skipped and gets no run in the new bytes, so the record
            // no longer mentions it afterwards.
            if (piece && piece->obj) {
                // Takes the piece's present state, so it has to stand before dwgInFields.
                appendPictureRun(now, piece->obj);
                DbInternalAccess access;
                DbBinaryFiler f(AcDb::kUndoFiler, piece->obj->database(),
                                std::span<const unsigned char>(r.bytes.data() + at, n));
                setUndoing(piece->obj, true);
                piece->obj->dwgInFields(&f);
                setUndoing(piece->obj, false);
                changed.push_back(piece->obj);
            }
            at += n;
        }
        // The filers in the loop read straight from r.bytes, so it may be replaced only after the
        // last piece is done.
        r.bytes = std::move(now);
        // Reactors are told after all pieces are restored, so none of them sees a picture that is
        // half old and half new.
        for (AcDbObject* piece : changed)
            fireModified(piece);
        break;
    }
    case UndoRecord::kReplace: {
        if (!s || !s->obj || !r.cls) break;
        AcDbObject* made = AcDbObject::cast(r.cls->create());
        if (!made) break;
        AcDbObject* cur = s->obj;
        // The new object gets the stub before restore, which asks it for its database. Ids go
        // through the stub and so lead to the new object, but plain pointers to the old one end
        // here.
        setStub(made, s);
        s->obj = made;
        restore(made, r.bytes, AcDb::kUndoFiler);
        markClosed(made);
        // The outgoing object's class and state are saved while it still exists, so applying the
        // record again can recreate it.
        r.cls = cur->isA();
        r.bytes = snapshot(cur, AcDb::kUndoFiler);
        // The stub now belongs to the new object, so the old one is cut loose before it is
        // deleted.
        setStub(cur, nullptr);
        delete cur;
        fireModified(made);
        break;
    }
    }
}

// Calls are counted so that they can nest: after two calls with true, it takes two with false to
// record again. A surplus call with false is ignored, so the count does not fall below 0.
void AcDbDatabase::disableUndoRecording(bool disable) {
    if (disable)
        ++m_impl->undoDisabled;
    else if (m_impl->undoDisabled > 0)
        --m_impl->undoDisabled;
}
bool AcDbDatabase::undoRecording() const {
    return m_impl->undoDisabled == 0;
}

namespace {
cvdb::UndoViewHooks& undoViewHooks() {
    static cvdb::UndoViewHooks hooks;
    return hooks;
}

// The step's view and the one shown change places.
void swapStepView(AcDbDatabase* db, UndoStep& step) {
    const cvdb::UndoViewHooks& hooks = undoViewHooks();
    // Without a stored view or without both hooks the step stays as it is. The same swap serves
    // undo and redo, because the step afterwards holds the view that was just replaced.
    if (step.view.empty() || !hooks.take || !hooks.give) return;
    std::vector<double> shown = hooks.take(db);
    if (shown.empty()) return;
    hooks.give(db, step.view);
    step.view = std::move(shown);
}
} // namespace

void cvdb::setUndoViewHooks(UndoViewHooks hooks) {
    undoViewHooks() = std::move(hooks);
}

namespace {
std::function<bool(const AcDbDatabase*, const wchar_t*)>& heldFileCheck() {
    static std::function<bool(const AcDbDatabase*, const wchar_t*)> check;
    return check;
}
} // namespace

void cvdb::setHeldFileCheck(std::function<bool(const AcDbDatabase* db, const wchar_t* fileName)> held) {
    heldFileCheck() = std::move(held);
}

bool cvdb::fileHeldByOtherDrawing(const AcDbDatabase* db, const wchar_t* fileName) {
    // Answers false when no check is installed or when the name is null or empty, so the check
    // function itself need not handle those.
    return heldFileCheck() && fileName && *fileName && heldFileCheck()(db, fileName);
}

void cvdb::beginUndoGroup(AcDbDatabase* db, const std::wstring& name, bool command) {
    AcDbImpl& d = *AcDbImpl::of(db);
    // Only the outermost group starts a step. Loose changes made before it are closed into a step
    // of their own, and a nested call keeps the outer name and view.
    if (d.groupDepth++ == 0) {
        d.closeOpenStep();
        d.openStep.name = name;
        // The view is taken before the group's changes, as it is the one undo should return to.
        if (undoViewHooks().take) d.openStep.view = undoViewHooks().take(db);
    }
    // A command inside a group (a LISP expression's) makes the group a step too.
    if (command) d.openStep.command = true;
}
void cvdb::endUndoGroup(AcDbDatabase* db) {
    AcDbImpl& d = *AcDbImpl::of(db);
    // An end without a matching begin is ignored, which keeps the depth from going negative.
    if (d.groupDepth == 0) return;
    if (--d.groupDepth == 0) d.closeOpenStep();
}
int cvdb::undoGroupDepth(const AcDbDatabase* db) {
    return AcDbImpl::of(db)->groupDepth;
}
// Changes not yet closed count as one more step: 3 closed steps and an open one with records make
// 4. Closing may still discard that open step if it turns out to have changed nothing.
int cvdb::undoStepCount(const AcDbDatabase* db) {
    const AcDbImpl& d = *AcDbImpl::of(db);
    return static_cast<int>(d.undoSteps.size()) + (d.openStep.records.empty() ? 0 : 1);
}
// Sums the snapshot bytes of the undo side and the open step. Header copies, dictionary entries
// and the redo list are not included.
std::size_t cvdb::undoByteCount(const AcDbDatabase* db) {
    const AcDbImpl& d = *AcDbImpl::of(db);
    auto bytesOf = [](const UndoStep& step) {
        std::size_t n = 0;
        for (const UndoRecord& r : step.records)
            n += r.bytes.size();
        return n;
    };
    std::size_t total = bytesOf(d.openStep);
    for (const UndoStep& step : d.undoSteps)
        total += bytesOf(step);
    return total;
}
std::vector<unsigned char> cvdb::objectState(const AcDbObject* obj) {
    // What a save writes, not what undo keeps: an object may leave part of
    // its state out of undo (a settings object that U never restores).
    return AcDbImpl::snapshot(obj, AcDb::kFileFiler);
}
std::vector<unsigned char> cvdb::headerState(const AcDbDatabase* db) {
    std::vector<unsigned char> bytes;
    DbInternalAccess access;
    // The filer takes a non-const database, hence the cast. The header values themselves are only
    // written out.
    DbBinaryFiler f(AcDb::kFileFiler, const_cast<AcDbDatabase*>(db), &bytes);
    fileOutHeader(&f, AcDbImpl::of(db)->header);
    return bytes;
}
int cvdb::redoStepCount(const AcDbDatabase* db) {
    return static_cast<int>(AcDbImpl::of(db)->redoSteps.size());
}

namespace {
cvdb::UndoStepInfo infoOf(const UndoStep& step) {
    return cvdb::UndoStepInfo{step.name, step.kind};
}
} // namespace

// The open step is looked at first because undo closes it and takes it first. On false, info is
// left unchanged.
bool cvdb::nextUndoStep(const AcDbDatabase* db, UndoStepInfo& info) {
    const AcDbImpl& d = *AcDbImpl::of(db);
    if (!d.openStep.records.empty()) {
        info = infoOf(d.openStep);
        return true;
    }
    if (d.undoSteps.empty()) return false;
    info = infoOf(d.undoSteps.back());
    return true;
}

bool cvdb::nextRedoStep(const AcDbDatabase* db, UndoStepInfo& info) {
    const AcDbImpl& d = *AcDbImpl::of(db);
    if (d.redoSteps.empty()) return false;
    info = infoOf(d.redoSteps.back());
    return true;
}

void cvdb::addUndoMark(AcDbDatabase* db, UndoStepKind kind) {
    AcDbImpl& d = *AcDbImpl::of(db);
    // No mark is set inside a group, whose step must stay whole, or while the history is limited,
    // since setUndoLimit drops marks in that case.
    if (d.groupDepth > 0 || d.undoLimit >= 0) return;
    // Loose changes become a step below the mark, so going back to the mark does not undo them.
    d.closeOpenStep();
    UndoStep mark;
    mark.kind = kind;
    d.undoSteps.push_back(std::move(mark));
    d.redoSteps.clear();
}

int cvdb::stepsAboveMark(const AcDbDatabase* db, UndoStepKind kind) {
    const AcDbImpl& d = *AcDbImpl::of(db);
    const int open = d.openStep.records.empty() ? 0 : 1;
    // The search runs from the newest step, so the nearest mark counts. With a change, a mark and
    // two changes in the list and records in the open step, the mark at index 1 gives 4 - 1 - 1 +
    // 1 = 3. Without such a mark the result is -1.
    for (size_t i = d.undoSteps.size(); i-- > 0;)
        if (d.undoSteps[i].kind == kind) return static_cast<int>(d.undoSteps.size() - 1 - i) + open;
    return -1;
}

bool cvdb::joinStepsAboveGroupStart(AcDbDatabase* db, const std::wstring& name) {
    AcDbImpl& d = *AcDbImpl::of(db);
    if (d.groupDepth > 0) return false;
    d.closeOpenStep();
    size_t start = d.undoSteps.size();
    // The comparison uses the value before the decrement, so the body sees indexes from the last
    // step down to 0. If no start is found, the final decrement wraps to the largest size_t, which
    // the next test recognises.
    while (start-- > 0 && d.undoSteps[start].kind != UndoStepKind::kGroupStart) {
    }
    if (start == static_cast<size_t>(-1)) return false;
    // The steps above the start in their order, their marks dropped.
    UndoStep joined;
    joined.name = name;
    for (size_t i = start + 1; i < d.undoSteps.size(); ++i) {
        joined.command = joined.command || d.undoSteps[i].command;
        // The first view found is the oldest one, the view before the earliest joined step that
        // has any.
        if (joined.view.empty()) joined.view = std::move(d.undoSteps[i].view);
        // Records must keep their order, because undo runs them backwards and redo forwards.
        for (UndoRecord& r : d.undoSteps[i].records)
            joined.records.push_back(std::move(r));
    }
    // The start mark goes together with the steps above it: A, start, B, C becomes A and one step
    // holding B and C.
    d.undoSteps.erase(d.undoSteps.begin() + static_cast<std::ptrdiff_t>(start), d.undoSteps.end());
    // Kept when empty: U takes the group the user made, not the work before it.
    d.undoSteps.push_back(std::move(joined));
    return true;
}

// Call this after undo, which clears the flag on each step it moves. With 5 redo steps and a count
// of 3, steps 3 and 4 are flagged and step 2, the deepest of the unit, is not. A count of 1 or
// less flags nothing.
void cvdb::bindRedoSteps(AcDbDatabase* db, int count) {
    AcDbImpl& d = *AcDbImpl::of(db);
    const int n = static_cast<int>(d.redoSteps.size());
    if (count > n) count = n;
    // Redo takes the list from its back: each step of the unit but the
    // deepest goes on with the one below it.
    for (int i = n - count + 1; i < n; ++i)
        d.redoSteps[static_cast<size_t>(i)].redoWithNext = true;
}

// Counts from the back through the first step without the flag. For flags on steps 4 and 3 but not
// on 2, the result is 3, the number to pass to redo; an empty list gives 0.
int cvdb::nextRedoUnit(const AcDbDatabase* db) {
    const AcDbImpl& d = *AcDbImpl::of(db);
    int count = 0;
    for (size_t i = d.redoSteps.size(); i-- > 0;) {
        ++count;
        if (!d.redoSteps[i].redoWithNext) break;
    }
    return count;
}

void cvdb::setUndoLimit(AcDbDatabase* db, int limit) {
    AcDbImpl& d = *AcDbImpl::of(db);
    // A negative limit lifts the restriction and leaves the history as it is.
    d.undoLimit = limit;
    if (limit < 0) return;
    // Marks mean nothing with a limited history.
    std::erase_if(d.undoSteps, [](const UndoStep& step) { return step.kind != UndoStepKind::kChanges; });
    d.keepUndoLimit();
    // With a limit of 0 there is no undo, so the steps waiting for redo go too.
    if (limit == 0) d.redoSteps.clear();
}

Acad::ErrorStatus cvdb::undo(AcDbDatabase* db, int steps) {
    AcDbImpl& d = *AcDbImpl::of(db);
    // An open group is still collecting records, so its step cannot be taken back yet.
    if (d.groupDepth > 0) return Acad::eInvalidOpenState;
    // Loose changes have to become a step first, or undo would skip them and take back older work.
    // This happens even if the call then returns eNotApplicable.
    d.closeOpenStep();
    if (steps < 1 || d.undoSteps.empty()) return Acad::eNotApplicable;
    d.replaying = true;
    // Asking for more steps than there are undoes those that exist and still returns eOk.
    for (int i = 0; i < steps && !d.undoSteps.empty(); ++i) {
        UndoStep step = std::move(d.undoSteps.back());
        d.undoSteps.pop_back();
        // Backwards, because a later record may build on an earlier one: an object appended and
        // then erased must first be unerased and then unappended.
        for (auto it = step.records.rbegin(); it != step.records.rend(); ++it)
            d.applyRecord(*it);
        swapStepView(db, step);
        step.redoWithNext = false;
        // Put at the back, where redo takes from, so the step undone last is the first to be
        // redone.
        d.redoSteps.push_back(std::move(step));
    }
    d.replaying = false;
    return Acad::eOk;
}

Acad::ErrorStatus cvdb::redo(AcDbDatabase* db, int steps) {
    AcDbImpl& d = *AcDbImpl::of(db);
    if (d.groupDepth > 0) return Acad::eInvalidOpenState;
    // The open step needs no closing here: storing a record empties the redo list, so an open step
    // with records leads to eNotApplicable.
    if (steps < 1 || d.redoSteps.empty()) return Acad::eNotApplicable;
    d.replaying = true;
    for (int i = 0; i < steps && !d.redoSteps.empty(); ++i) {
        UndoStep step = std::move(d.redoSteps.back());
        d.redoSteps.pop_back();
        // Forwards, in the order the changes were first made, the reverse of undo.
        for (auto& r : step.records)
            d.applyRecord(r);
        swapStepView(db, step);
        step.redoWithNext = false;
        d.undoSteps.push_back(std::move(step));
    }
    d.replaying = false;
    return Acad::eOk;
}

void cvdb::clearUndo(AcDbDatabase* db) {
    AcDbImpl& d = *AcDbImpl::of(db);
    d.undoSteps.clear();
    d.redoSteps.clear();
    d.openStep = UndoStep();
    // The append records are gone, so objects made in the dropped step must not pass as new any
    // more. With the old serial, recordModify would go on skipping them and their next changes
    // could not be undone.
    ++d.stepSerial;
}

// ---------------------------------------------------------------- construction

namespace {
// Adds an object with addObject alone, so no append event is fired. The database owns the object
// from then on.
template <class T> AcDbObjectId addRoot(AcDbImpl& d, T* obj) {
    AcDbObjectId id;
    d.addObject(obj, id);
    obj->close();
    return id;
}
// The record must be new and not yet in a database. On success the table has it and it is closed;
// its id is returned.
template <class R> AcDbObjectId addRecord(AcDbObjectId tableId, R* rec, const ACHAR* name) {
    rec->setName(name);
    auto* table = static_cast<AcDbSymbolTable*>(tableId.stub()->obj);
    AcDbObjectId id;
    if (table->add(id, rec) != Acad::eOk) {
        // A record the table refused still belongs to this function, so it is deleted here and the
        // caller gets a null id.
        delete rec;
        return AcDbObjectId();
    }
    rec->close();
    return id;
}
} // namespace

void AcDbImpl::buildDefaults() {
    DbInternalAccess access;
    // Switched off until the end of the method, so undo cannot take the drawing's basic tables
    // away.
    ++undoDisabled;
    // Handles are given out in the order of these calls, so moving them changes the handles in
    // every new drawing.
    blockTable = addRoot(*this, new AcDbBlockTable);
    layerTable = addRoot(*this, new AcDbLayerTable);
    textStyleTable = addRoot(*this, new AcDbTextStyleTable);
    linetypeTable = addRoot(*this, new AcDbLinetypeTable);
    viewTable = addRoot(*this, new AcDbViewTable);
    ucsTable = addRoot(*this, new AcDbUCSTable);
    viewportTable = addRoot(*this, new AcDbViewportTable);
    regAppTable = addRoot(*this, new AcDbRegAppTable);
    dimStyleTable = addRoot(*this, new AcDbDimStyleTable);
    auto* nod = new AcDbDictionary;
    nod->setTreatElementsAsHard(true);
    namedObjects = addRoot(*this, nod);

    AcDbObjectId byBlock = addRecord(linetypeTable, new AcDbLinetypeTableRecord, L"ByBlock");
    AcDbObjectId byLayer = addRecord(linetypeTable, new AcDbLinetypeTableRecord, L"ByLayer");
    auto* cont = new AcDbLinetypeTableRecord;
    cont->setAsciiDescription(L"Solid line");
    AcDbObjectId continuous = addRecord(linetypeTable, cont, L"Continuous");
    (void)byBlock;
    auto* zero = new AcDbLayerTableRecord;
    AcCmColor white;
    white.setColorIndex(7);
    zero->setColor(white);
    // Layer 0 refers to the Continuous linetype, which is why the linetypes are made before the
    // layers. The dimension style needs the Standard text style in the same way.
    zero->setLinetypeObjectId(continuous);
    AcDbObjectId layer0 = addRecord(layerTable, zero, L"0");
    auto* standard = new AcDbTextStyleTableRecord;
    standard->setFileName(L"txt");
    AcDbObjectId styleId = addRecord(textStyleTable, standard, L"Standard");
    addRecord(regAppTable, new AcDbRegAppTableRecord, L"ACAD");
    auto* vport = new AcDbViewportTableRecord;
    vport->setCenterPoint(AcGePoint2d(210, 148.5));
    addRecord(viewportTable, vport, L"*Active");
    AcDbObjectId ms = addRecord(blockTable, new AcDbBlockTableRecord, ACDB_MODEL_SPACE);
    addRecord(blockTable, new AcDbBlockTableRecord, ACDB_PAPER_SPACE);
    auto* dimStd = new AcDbDimStyleTableRecord;
    dimStd->setDimtxsty(styleId);
    AcDbObjectId dimStdId = addRecord(dimStyleTable, dimStd, L"Standard");

    auto* nodObj = static_cast<AcDbDictionary*>(namedObjects.stub()->obj);
    // groupDictionaryId and mLStyleDictionaryId look their dictionaries up by these keys, so the
    // spellings must agree.
    for (const ACHAR* key : {L"ACAD_GROUP", L"ACAD_MLINESTYLE"}) {
        auto* d = new AcDbDictionary;
        AcDbObjectId id;
        nodObj->setAt(key, d, id);
        d->close();
    }

    // Written directly and not through the setters, so no header events are fired for the starting
    // values.
    header.clayer = layer0;
    header.celtype = byLayer;
    header.textstyle = styleId;
    header.dimstyle = dimStdId;
    header.dim.dimtxsty = styleId;
    currentSpace = ms;
    --undoDisabled;
}

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_impl(std::make_unique<AcDbImpl>(this)) {
    // The defaults are built before the event reactors are told, so they find the tables and
    // header in place.
    if (buildDefaultDrawing) m_impl->buildDefaults();
    for (AcRxEventReactor* r : dbEventReactors())
        r->databaseConstructed(this);
}

AcDbDatabase::~AcDbDatabase() {
    // Reactors are told while all objects still exist, so they can read from the drawing one last
    // time.
    for (AcRxEventReactor* r : dbEventReactors())
        r->databaseToBeDestroyed(this);
    {
        auto rs = m_impl->reactors;
        for (AcDbDatabaseReactor* r : rs)
            r->goodbye(this);
    }
    // The host must not go on holding a pointer to this database as the working one.
    if (acdbHostApplicationServices()->workingDatabase() == this)
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    // Transactions and undo records refer to objects and stubs, so they go before the objects are
    // deleted.
    m_impl->transactions.reset();
    m_impl->undoSteps.clear();
    m_impl->redoSteps.clear();
    m_impl->openStep = UndoStep();
    for (AcDbStub& s : m_impl->stubs) {
        if (AcDbObject* o = s.obj) {
            // The object and its stub are separated in both directions before the delete, so the
            // object's destructor finds no stub leading back into a database that is being taken
            // down.
            AcDbImpl::setStub(o, nullptr);
            s.obj = nullptr;
            delete o;
        }
    }
}

// ---------------------------------------------------------------- objects

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObject* pObj) {
    AcDbObjectId id;
    return addAcDbObject(id, pObj);
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& objId, AcDbObject* pObj) {
    // Nothing sets an owner here, unlike appendAcDbEntity, which does so between adding and
    // notifying.
    Acad::ErrorStatus es = m_impl->addObject(pObj, objId);
    if (es != Acad::eOk) return es;
    m_impl->fireAppended(pObj);
    pObj->subObjectAdded();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& retId, bool, const AcDbHandle& objHandle,
                                                Adesk::UInt32) const {
    AcDbStub* s = m_impl->findStub(objHandle.value());
    // A stub without an object counts as an unknown handle, while an erased object is still found.
    // No stub is made for a handle that is missing.
    retId = AcDbObjectId(s && s->obj ? s : nullptr);
    return retId.isNull() ? Acad::eUnknownHandle : Acad::eOk;
}

AcDbHandle AcDbDatabase::handseed() const {
    return AcDbHandle(m_impl->handseed);
}
Adesk::Int32 AcDbDatabase::approxNumObjects() const {
    // Approximate because stubs of erased objects, and those without an object, are counted too.
    return static_cast<Adesk::Int32>(m_impl->stubs.size());
}

// Lists erased objects as well; a caller that wants live ones has to test isErased, as
// getBlockReferenceIds does.
void AcDbImpl::allObjectIds(AcDbObjectIdArray& ids) {
    ids.removeAll();
    for (AcDbStub& s : stubs)
        if (s.obj) ids.append(AcDbObjectId(&s));
}

AcDbObjectId AcDbDatabase::blockTableId() const {
    // Like the other table ids below, this is filled by buildDefaults, so a database made without
    // the default drawing does not get it from its constructor.
    return m_impl->blockTable;
}
AcDbObjectId AcDbDatabase::layerTableId() const {
    return m_impl->layerTable;
}
AcDbObjectId AcDbDatabase::textStyleTableId() const {
    return m_impl->textStyleTable;
}
AcDbObjectId AcDbDatabase::linetypeTableId() const {
    return m_impl->linetypeTable;
}
AcDbObjectId AcDbDatabase::viewTableId() const {
    return m_impl->viewTable;
}
AcDbObjectId AcDbDatabase::UCSTableId() const {
    return m_impl->ucsTable;
}
AcDbObjectId AcDbDatabase::viewportTableId() const {
    return m_impl->viewportTable;
}
AcDbObjectId AcDbDatabase::regAppTableId() const {
    return m_impl->regAppTable;
}
AcDbObjectId AcDbDatabase::dimStyleTableId() const {
    return m_impl->dimStyleTable;
}
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const {
    return m_impl->namedObjects;
}

static AcDbObjectId nodEntry(const AcDbDatabase* db, const ACHAR* key) {
    // Works without opening the dictionary, and gives a null id when the database has no named
    // objects dictionary yet.
    AcDbStub* s = db->namedObjectsDictionaryId().stub();
    if (!s || !s->obj) return AcDbObjectId();
    DbInternalAccess access;
    AcDbObjectId id;
    static_cast<AcDbDictionary*>(s->obj)->getAt(key, id);
    return id;
}
AcDbObjectId AcDbDatabase::groupDictionaryId() const {
    return nodEntry(this, L"ACAD_GROUP");
}
AcDbObjectId AcDbDatabase::mLStyleDictionaryId() const {
    return nodEntry(this, L"ACAD_MLINESTYLE");
}

template <class T> static Acad::ErrorStatus openAs(T*& p, AcDbObjectId id, AcDb::OpenMode mode) {
    p = nullptr;
    // A database may have no such table or dictionary, and the null id is then reported as such
    // before any opening is tried. The pointer is null in that case.
    if (id.isNull()) return Acad::eNullObjectId;
    return acdbOpenObject(p, id, mode, false);
}
Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->blockTable, m);
}
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->layerTable, m);
}
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->textStyleTable, m);
}
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->linetypeTable, m);
}
Acad::ErrorStatus AcDbDatabase::getViewTable(AcDbViewTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->viewTable, m);
}
Acad::ErrorStatus AcDbDatabase::getUCSTable(AcDbUCSTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->ucsTable, m);
}
Acad::ErrorStatus AcDbDatabase::getViewportTable(AcDbViewportTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->viewportTable, m);
}
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->regAppTable, m);
}
Acad::ErrorStatus AcDbDatabase::getDimStyleTable(AcDbDimStyleTable*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->dimStyleTable, m);
}
Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& p, AcDb::OpenMode m) {
    return openAs(p, m_impl->namedObjects, m);
}
Acad::ErrorStatus AcDbDatabase::getGroupDictionary(AcDbDictionary*& p, AcDb::OpenMode m) {
    // The id is looked up by key at each call and not stored, so the answer follows changes to the
    // dictionary.
    return openAs(p, groupDictionaryId(), m);
}
Acad::ErrorStatus AcDbDatabase::getMLStyleDictionary(AcDbDictionary*& p, AcDb::OpenMode m) {
    return openAs(p, mLStyleDictionaryId(), m);
}

// Shared lookup for the named records below. The name is searched anew on each call, so code that
// needs such an id in a loop should keep it.
static AcDbObjectId tableRecord(AcDbObjectId tableId, const ACHAR* name) {
    AcDbStub* s = tableId.stub();
    if (!s || !s->obj) return AcDbObjectId();
    DbInternalAccess access;
    AcDbObjectId id;
    static_cast<AcDbSymbolTable*>(s->obj)->getAt(name, id);
    return id;
}
AcDbObjectId AcDbDatabase::currentSpaceId() const {
    return m_impl->currentSpace;
}
Acad::ErrorStatus AcDbDatabase::setCurrentSpace(AcDbObjectId blockId) {
    // The id must lead to an object of this very database; one from another drawing is refused and
    // the current space stays as it was.
    if (!blockId.isValid() || blockId.database() != this) return Acad::eInvalidInput;
    m_impl->currentSpace = blockId;
    return Acad::eOk;
}
AcDbObjectId AcDbDatabase::modelSpaceId() const {
    return tableRecord(m_impl->blockTable, ACDB_MODEL_SPACE);
}
AcDbObjectId AcDbDatabase::paperSpaceId() const {
    return tableRecord(m_impl->blockTable, ACDB_PAPER_SPACE);
}
AcDbObjectId AcDbDatabase::byLayerLinetype() const {
    return tableRecord(m_impl->linetypeTable, L"ByLayer");
}
AcDbObjectId AcDbDatabase::byBlockLinetype() const {
    return tableRecord(m_impl->linetypeTable, L"ByBlock");
}
AcDbObjectId AcDbDatabase::continuousLinetype() const {
    return tableRecord(m_impl->linetypeTable, L"Continuous");
}
AcDbObjectId AcDbDatabase::layerZero() const {
    return tableRecord(m_impl->layerTable, L"0");
}

// ---------------------------------------------------------------- header variables

namespace {
// Ids in the header must name a record of the right kind.
Acad::ErrorStatus checkHeaderValue(const AcDbDatabase* db, const ACHAR* name, const AcDbObjectId& id) {
    std::wstring n = name;
    AcRxClass* want = nullptr;
    if (n == L"CLAYER")
        want = AcDbLayerTableRecord::desc();
    else if (n == L"CELTYPE")
        want = AcDbLinetypeTableRecord::desc();
    else if (n == L"TEXTSTYLE")
        want = AcDbTextStyleTableRecord::desc();
    else if (n == L"DIMSTYLE")
        want = AcDbDimStyleTableRecord::desc();
    // Id variables other than these four are accepted as they are, null included.
    if (!want) return Acad::eOk;
    // These tests come first because the kind test goes through the stub to the object, which must
    // exist.
    if (id.isNull() || !id.isValid() || id.database() != db || id.isErased()) return Acad::eInvalidInput;
    return id.stub()->obj->isKindOf(want) ? Acad::eOk : Acad::eWrongObjectType;
}
// A lineweight is one of the standard ones or ByLayer, ByBlock, ByLwDefault.
Acad::ErrorStatus checkHeaderValue(const AcDbDatabase*, const ACHAR*, const AcDb::LineWeight& w) {
    static constexpr int kWeights[] = {-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                       50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (int k : kWeights)
        if (static_cast<int>(w) == k) return Acad::eOk;
    return Acad::eInvalidInput;
}
// The text height is a positive number within the host's range: a height of
// 0 is what a text style says for "ask each time", never a text's height.
Acad::ErrorStatus checkHeaderValue(const AcDbDatabase*, const ACHAR* name, const double& v) {
    // Only TEXTSIZE is restricted; other variables of type double pass with any value.
    if (std::wstring_view(name) == L"TEXTSIZE" && !cvdb::isTextHeight(v)) return Acad::eInvalidInput;
    return Acad::eOk;
}
// Takes the types without an overload of their own. For ids, lineweights and doubles the plain
// functions match equally well and are preferred over a template.
template <class T> Acad::ErrorStatus checkHeaderValue(const AcDbDatabase*, const ACHAR*, const T&) {
    return Acad::eOk;
}
} // namespace

// Defines the getter and setter of one header variable. Reactors get the first event before the
// value is checked and the second in any case, with false for a refused value, so the two come in
// pairs. The undo record is made after the check, so a refused value leaves none.
#define HEADER_IMPL(getter, Setter, NAME, TYPE, DFLT, CODE)                                                  \
    TYPE AcDbDatabase::getter() const {                                                                      \
        return m_impl->header.getter;                                                                        \
    }                                                                                                        \
    Acad::ErrorStatus AcDbDatabase::set##Setter(TYPE v) {                                                    \
        m_impl->fireHeaderWillChange(L"" NAME);                                                              \
        Acad::ErrorStatus es = checkHeaderValue(this, L"" NAME, v);                                          \
        if (es == Acad::eOk) {                                                                               \
            m_impl->recordHeader();                                                                          \
            m_impl->header.getter = v;                                                                       \
        }                                                                                                    \
        m_impl->fireHeaderChanged(L"" NAME, es == Acad::eOk);                                                \
        return es;                                                                                           \
    }
ACDB_HEADERVARS(HEADER_IMPL)
#undef HEADER_IMPL

AcDbObjectId AcDbDatabase::ucsname() const {
    return m_impl->header.ucsname;
}

Acad::ErrorStatus AcDbDatabase::setUcsname(const AcDbObjectId& ucsRecId) {
    m_impl->fireHeaderWillChange(L"UCSNAME");
    Acad::ErrorStatus es = Acad::eOk;
    // Null is allowed and means no named coordinate system. Any other id must lead to a live
    // object of this database before its kind can be tested.
    if (!ucsRecId.isNull() && (!ucsRecId.isValid() || ucsRecId.database() != this || ucsRecId.isErased()))
        es = Acad::eInvalidInput;
    else if (!ucsRecId.isNull() && !ucsRecId.stub()->obj->isKindOf(AcDbUCSTableRecord::desc()))
        es = Acad::eWrongObjectType;
    // Setting the same id again adds no undo record, yet both events are still fired.
    if (es == Acad::eOk && ucsRecId != m_impl->header.ucsname) {
        m_impl->recordHeader();
        m_impl->header.ucsname = ucsRecId;
    }
    m_impl->fireHeaderChanged(L"UCSNAME", es == Acad::eOk);
    return es;
}

// Dimension variables of the header.
AcDbObjectId dbArrowBlock(AcDbDatabase* db, const ACHAR* name);
std::wstring dbArrowName(AcDbObjectId id);

// Defines the getter and setter of one dimension variable, converting between the stored and the
// public form. The event name is the folded getter name, so dimscale is reported as DIMSCALE; it
// is kept in a local string because both events need it. Variables naming an arrow block also get
// a setter that takes the block's name.
#define DIM_IMPL(getter, Setter, code, kind, dflt)                                                           \
    ACDB_DIMVAR_TYPE_##kind AcDbDatabase::getter() const {                                                   \
        return cvdb::dimVarOut(m_impl->header.dim.getter);                                                   \
    }                                                                                                        \
    Acad::ErrorStatus AcDbDatabase::set##Setter(ACDB_DIMVAR_TYPE_##kind v) {                                 \
        std::wstring name = dbFold(L"" #getter);                                                             \
        m_impl->fireHeaderWillChange(name.c_str());                                                          \
        m_impl->recordHeader();                                                                              \
        cvdb::dimVarIn(m_impl->header.dim.getter, v);                                                        \
        m_impl->fireHeaderChanged(name.c_str(), true);                                                       \
        return Acad::eOk;                                                                                    \
    }                                                                                                        \
    ACDB_DIMVAR_IF_BLK_##kind(Acad::ErrorStatus AcDbDatabase::set##Setter(const ACHAR* blockName) {          \
        return set##Setter(dbArrowBlock(this, blockName));                                                   \
    })
ACDB_DIMVARS(DIM_IMPL)
#undef DIM_IMPL

std::wstring AcDbDatabase::dimblkName() const {
    return dbArrowName(m_impl->header.dim.dimblk);
}
std::wstring AcDbDatabase::dimblk1Name() const {
    return dbArrowName(m_impl->header.dim.dimblk1);
}
std::wstring AcDbDatabase::dimblk2Name() const {
    return dbArrowName(m_impl->header.dim.dimblk2);
}

Acad::ErrorStatus AcDbDatabase::getDimstyleData(AcDbDimStyleTableRecord*& pRec) const {
    // The new record is in no database, so the caller owns it and must delete it.
    pRec = new AcDbDimStyleTableRecord;
    // The cast limits the assignment to the shared dimension values and leaves anything else the
    // record's type holds alone.
    static_cast<DimVarValues&>(pRec->values()) = m_impl->header.dim;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setDimstyleData(const AcDbDimStyleTableRecord* pRec) {
    if (!pRec) return Acad::eNullObjectPointer;
    m_impl->fireHeaderWillChange(L"DIMSTYLE");
    m_impl->recordHeader();
    // Replaces all dimension values under one undo record and one pair of events. The id of the
    // current style in the header is not changed by this.
    m_impl->header.dim = pRec->values();
    m_impl->fireHeaderChanged(L"DIMSTYLE", true);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setDimstyleData(AcDbObjectId id) {
    AcDbDimStyleTableRecord* rec = nullptr;
    // Opened for reading only, and closed again below whatever the copying returned.
    Acad::ErrorStatus es = acdbOpenObject(rec, id, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    es = setDimstyleData(rec);
    rec->close();
    return es;
}

// ---------------------------------------------------------------- reactors, transactions, misc

void AcDbDatabase::addReactor(AcDbDatabaseReactor* r) const {
    auto& v = m_impl->reactors;
    // Null and repeated registrations are ignored, so a reactor hears each event once. The reactor
    // is not owned: the destructor says goodbye to it but does not delete it.
    if (r && std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}
// Removing a reactor that is not registered does nothing.
void AcDbDatabase::removeReactor(AcDbDatabaseReactor* r) const {
    auto& v = m_impl->reactors;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}

AcDbTransactionManager* AcDbDatabase::transactionManager() const {
    return m_impl->transactions.get();
}

Acad::ErrorStatus AcDbDatabase::getFilename(const ACHAR*& pOutput) const {
    // The text belongs to the database and the pointer is good only until the file name changes,
    // so a caller that keeps it must copy it.
    pOutput = m_impl->filename.c_str();
    return Acad::eOk;
}
AcDb::AcDbDwgVersion AcDbDatabase::originalFileVersion() const {
    return m_impl->fileVersion;
}
int cvdb::graphicsRequestCount(const AcDbDatabase* db) {
    return AcDbImpl::of(db)->graphicsRequests;
}

Acad::ErrorStatus AcDbDatabase::purge(AcDbObjectIdArray& ids) {
    // An id stays purgeable unless some other live object refers to it.
    std::unordered_map<AcDbStub*, bool> referenced;
    // Each candidate starts as unreferenced, and the scan below can only turn that to true.
    for (const AcDbObjectId& id : ids)
        referenced[id.stub()] = false;
    DbInternalAccess access;
    for (AcDbStub& s : m_impl->stubs) {
        if (!s.obj || s.erased) continue;
        std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>> refs;
        std::vector<unsigned char> bytes;
        // The filing is done for the references it collects; the bytes are thrown away.
        DbBinaryFiler f(AcDb::kIdFiler, this, &bytes);
        f.collectIds = &refs;
        s.obj->dwgOutFields(&f);
        for (auto& [id, kind] : refs) {
            // Otherwise the table that owns a record would count as its user, and no record could
            // ever be purged.
            if (kind == AcDb::kHardOwnershipRef || kind == AcDb::kSoftOwnershipRef) continue;
            if (id.stub() == &s) continue;
            // The referring object may itself be a candidate. If a layer and the linetype it uses
            // are both passed in, the layer is returned and the linetype is not; once the layer is
            // erased, a second call can return the linetype.
            auto it = referenced.find(id.stub());
            if (it != referenced.end()) it->second = true;
        }
        // Owners of records refer to them through ownership only; an entity's
        // layer or linetype is a pointer reference and counts.
    }
    AcDbObjectIdArray keep;
    for (const AcDbObjectId& id : ids)
        if (!referenced[id.stub()]) keep.append(id);
    // Only the list is narrowed, in its old order. Nothing is erased here; that is left to the
    // caller.
    ids = keep;
    return Acad::eOk;
}
