/*
 * Keeps a two-way table of named objects: m_entries maps a folded key to the key as written and
 * the object's id, and m_byId maps the id back to the folded key. Code that changes one map has to
 * change the other, and calls willChangeEntries first so that undo can record the entries as they
 * were. Ownership is handled apart from the entries, since an entry may name an object owned
 * elsewhere. The filing methods write and read the table, and the iterator walks its own copy of
 * the entries.
 */
#include "db/AcDbDictionary.h"

#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbDictionary, AcDbObject, ACDB_MAKE_FN(AcDbDictionary), L"DICTIONARY")

AcDbDictionary::AcDbDictionary() = default;
AcDbDictionary::~AcDbDictionary() = default;

// Must run before the maps are touched, with keys already folded. If the database wants partial
// undo for this dictionary, only the listed entries are recorded; otherwise the plain
// assertWriteEnabled() covers the change. Null pointers in the list are skipped, so callers can
// pass an optional key without branching.
void AcDbDictionary::willChangeEntries(std::initializer_list<const std::wstring*> folded) {
    AcDbImpl* impl = AcDbImpl::of(database());
    if (!impl || !impl->wantsPartialUndo(this)) {
        assertWriteEnabled();
        return;
    }
    assertWriteEnabled(false, true);
    for (const std::wstring* key : folded)
        if (key) impl->recordEntry(this, *key);
}

// Accepts 1 to 255 characters. A lone "*" passes too: setAt turns it into a generated key, while
// setNameStatus has to refuse it itself.
bool AcDbDictionary::isValidKey(const ACHAR* key) {
    if (!key || !*key) return false;
    std::wstring_view k(key);
    if (k.size() > 255) return false;
    for (size_t i = 0; i < k.size(); ++i) {
        wchar_t c = k[i];
        if (c < 32) return false;
        // Has to come before the search below, whose list also contains the star: "*A12" passes,
        // "A*12" does not.
        if (c == L'*' && i == 0) continue; // anonymous keys ("*A12")
        if (std::wstring_view(L"<>/\\\":;?*|,=`").find(c) != std::wstring_view::npos) return false;
    }
    return true;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* entryName, AcDbObjectId& entryObj) const {
    assertReadEnabled();
    entryObj.setNull();
    if (!entryName) return Acad::eInvalidKey;
    auto it = m_entries.find(dbFold(entryName));
    if (it == m_entries.end()) return Acad::eKeyNotFound;
    // The id is filled in even when eWasErased is returned, so a caller can still reach the erased
    // entry's id.
    entryObj = it->second.id;
    return entryObj.isErased() ? Acad::eWasErased : Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* entryName, AcDbObject*& entryObj,
                                        AcDb::OpenMode mode) const {
    entryObj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(entryName, id);
    if (es != Acad::eOk) return es;
    return acdbOpenObject(entryObj, id, mode, false);
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId objId, std::wstring& name) const {
    assertReadEnabled();
    auto it = m_byId.find(objId);
    if (it == m_byId.end()) return Acad::eKeyNotFound;
    // at() relies on the maps being in step: a folded key held in m_byId but absent from m_entries
    // would throw. On failure above, name is left as it was.
    name = m_entries.at(it->second).key;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId objId, ACHAR*& name) const {
    std::wstring n;
    Acad::ErrorStatus es = nameAt(objId, n);
    name = es == Acad::eOk ? dbDupString(n) : nullptr;
    return es;
}

bool AcDbDictionary::has(const ACHAR* entryName) const {
    assertReadEnabled();
    // Erased objects are not filtered out, so this can be true for a key where getAt returns
    // eWasErased.
    return entryName && m_entries.count(dbFold(entryName)) > 0;
}
bool AcDbDictionary::has(AcDbObjectId objId) const {
    assertReadEnabled();
    return m_byId.count(objId) > 0;
}
Adesk::UInt32 AcDbDictionary::numEntries() const {
    assertReadEnabled();
    return static_cast<Adesk::UInt32>(m_entries.size());
}

Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* srchKey, AcDbObject* newValue, AcDbObjectId& retObjId) {
    retObjId.setNull();
    if (!newValue) return Acad::eNullObjectPointer;
    if (!isValidKey(srchKey)) return Acad::eInvalidKey;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    AcDbDatabase* db = database();
    // One side without a database is accepted here, but not both.
    if (!db && !newValue->database()) return Acad::eNoDatabase;
    if (newValue->database() && db && newValue->database() != db) return Acad::eWrongDatabase;
    std::wstring key = srchKey;
    // The counter is raised before use and skips keys already taken: at 4 it tries "*A5", then
    // "*A6" if that exists. It is filed with the dictionary, so numbering carries on after a
    // reload.
    if (key == L"*") {
        // The host's unique anonymous key.
        do {
            key = L"*A" + std::to_wstring(++m_anonCounter);
        } while (m_entries.count(dbFold(key)));
    }
    std::wstring folded = dbFold(key);
    // The object's present key, when it is an entry here under another one.
    const std::wstring* movedFrom = nullptr;
    // An object stored under "A" and now set at "B" touches two entries, so both keys go to
    // willChangeEntries.
    if (auto prev = m_byId.find(newValue->objectId());
        !newValue->objectId().isNull() && prev != m_byId.end() && prev->second != folded)
        movedFrom = &prev->second;
    willChangeEntries({movedFrom, &folded});
    AcDbObjectId id = newValue->objectId();
    if (id.isNull()) {
        AcDbImpl* impl = AcDbImpl::of(db);
        Acad::ErrorStatus es = impl->addObject(newValue, id);
        if (es != Acad::eOk) return es;
        // The owner is set before the append notification and subObjectAdded, so both run with it
        // in place.
        AcDbImpl::setOwnerRaw(newValue, objectId());
        impl->fireAppended(newValue);
        newValue->subObjectAdded();
    } else {
        // An object already in the database moves here: its owner changes with it (undone with the entry).
        AcDbImpl* impl = AcDbImpl::of(db);
        // Recorded before the owner is overwritten, and only if it really changes.
        if (impl && impl->recording() && newValue->ownerId() != objectId()) impl->recordModify(newValue);
        AcDbImpl::setOwnerRaw(newValue, objectId());
    }
    auto it = m_entries.find(folded);
    if (it != m_entries.end()) {
        AcDbObjectId old = it->second.id;
        // Setting the same object at its present key only refreshes the stored spelling. A
        // different object displaces the old one, which is erased only if this dictionary owns it.
        if (old != id) {
            m_byId.erase(old);
            if (AcDbStub* s = old.stub(); s && s->obj && !s->erased && s->obj->ownerId() == objectId()) {
                DbInternalAccess access;
                s->obj->erase(true);
            }
        }
        it->second = Entry{key, id};
    } else {
        // The key is new here, but the object may already have an entry under another key; that
        // one goes before the new one is added.
        if (auto prev = m_byId.find(id); prev != m_byId.end()) m_entries.erase(prev->second);
        m_entries.emplace(folded, Entry{key, id});
    }
    m_byId[id] = folded;
    retObjId = id;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key) {
    AcDbObjectId id;
    return remove(key, id);
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key, AcDbObjectId& returnId) {
    returnId.setNull();
    if (!key) return Acad::eInvalidKey;
    auto it = m_entries.find(dbFold(key));
    if (it == m_entries.end()) return Acad::eKeyNotFound;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    // Passes a pointer to the map's own key, so it must come before the entry is erased.
    willChangeEntries({&it->first});
    returnId = it->second.id;
    m_byId.erase(returnId);
    m_entries.erase(it);
    if (AcDbStub* s = returnId.stub(); s && s->obj && s->obj->ownerId() == objectId()) {
        AcDbObject* o = s->obj;
        // The entry's owner becomes null; the object itself is not erased.
        if (AcDbImpl* impl = AcDbImpl::of(database()); impl && impl->recording()) impl->recordModify(o);
        AcDbImpl::setOwnerRaw(o, AcDbObjectId());
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId objId) {
    auto it = m_byId.find(objId);
    if (it == m_byId.end()) return Acad::eKeyNotFound;
    // Copied because the entry holding this string is destroyed during the call below.
    std::wstring key = m_entries.at(it->second).key;
    return remove(key.c_str());
}

Acad::ErrorStatus AcDbDictionary::setNameStatus(const ACHAR* oldName, const ACHAR* newName) {
    if (!oldName) return Acad::eInvalidKey;
    auto it = m_entries.find(dbFold(oldName));
    if (it == m_entries.end()) return Acad::eKeyNotFound;
    if (!isValidKey(newName) || std::wstring_view(newName) == L"*") return Acad::eInvalidKey;
    std::wstring folded = dbFold(newName);
    // A new name that folds to the same key is no duplicate; it just changes the stored spelling.
    if (folded != it->first && m_entries.count(folded)) return Acad::eDuplicateKey;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    willChangeEntries({&it->first, folded != it->first ? &folded : nullptr});
    // Taken out first, because erasing the entry invalidates the iterator.
    AcDbObjectId id = it->second.id;
    m_entries.erase(it);
    m_entries.emplace(folded, Entry{newName, id});
    m_byId[id] = folded;
    return Acad::eOk;
}

bool AcDbDictionary::setName(const ACHAR* oldName, const ACHAR* newName) {
    return setNameStatus(oldName, newName) == Acad::eOk;
}

void AcDbDictionary::setTreatElementsAsHard(bool doIt) {
    assertWriteEnabled();
    // Changes no entry's owner; it is filed and helps choose the DXF group code of owned entries.
    m_hard = doIt;
}

void AcDbDictionary::setMergeStyle(AcDb::DuplicateRecordCloning style) {
    assertWriteEnabled();
    m_merge = style;
}

AcDbDictionaryIterator* AcDbDictionary::newIterator() const {
    assertReadEnabled();
    // The caller owns the returned iterator and must delete it.
    return new AcDbDictionaryIterator(this);
}

Acad::ErrorStatus AcDbDictionary::subErase(Adesk::Boolean erasing) {
    // Entries owned by the dictionary follow it.
    DbInternalAccess access;
    for (auto& [k, e] : m_entries) {
        AcDbStub* s = e.id.stub();
        // Works in both directions: objects already in the requested state are skipped, as are
        // those owned elsewhere. The entries stay in the map, so unerasing can find them again.
        if (s && s->obj && s->obj->ownerId() == objectId() && s->erased != erasing) s->obj->erase(erasing);
    }
    return Acad::eOk;
}

// The order of the fields must match dwgInFields.
Acad::ErrorStatus AcDbDictionary::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(f); es != Acad::eOk) return es;
    const bool file = f->filerType() == AcDb::kFileFiler;
    const bool copy = f->filerType() == AcDb::kCopyFiler;
    f->writeBool(m_hard);
    f->writeUInt8(static_cast<Adesk::UInt8>(m_merge));
    f->writeUInt32(m_anonCounter);
    std::vector<const Entry*> list;
    if (!copy)
        for (const auto& [k, e] : m_entries)
            if (!file || (e.id.isValid() && !e.id.isErased())) list.push_back(&e);
    // Counts the filtered list, not the map. With five entries, one of them erased, a file filer
    // gets 4, a copy filer 0 and other filers 5.
    f->writeUInt32(static_cast<Adesk::UInt32>(list.size()));
    for (const Entry* e : list) {
        f->writeString(e->key);
        bool owned = e->id.isValid() && e->id.stub()->obj->ownerId() == objectId();
        if (owned)
            f->writeHardOwnershipId(e->id);
        else
            f->writeSoftPointerId(e->id);
    }
    return f->filerStatus();
}

Acad::ErrorStatus AcDbDictionary::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(f); es != Acad::eOk) return es;
    bool hard = false;
    Adesk::UInt8 merge = 1;
    Adesk::UInt32 anon = 0, n = 0;
    f->readBool(&hard);
    f->readUInt8(&merge);
    f->readUInt32(&anon);
    if (f->readUInt32(&n) != Acad::eOk) return f->filerStatus();
    // Rejects an impossible count before the loop: 100 entries need at least 1200 bytes left.
    // Widening n first keeps the product from wrapping at 32 bits where size_t is 64 bits.
    if (static_cast<size_t>(n) * 12 > f->bytesLeft()) {
        f->setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    // Entries are gathered in locals and stored only once the filer status is good, so a failed
    // read leaves the present maps alone.
    Map entries;
    std::unordered_map<AcDbObjectId, std::wstring> byId;
    for (Adesk::UInt32 i = 0; i < n; ++i) {
        std::wstring key;
        AcDbObjectId id;
        if (f->readString(key) != Acad::eOk) break;
        f->readHardOwnershipId(&id);              // owned or not: the same 8 bytes
        if (id.isNull() || key.empty()) continue; // an object that was not saved
        std::wstring folded = dbFold(key);
        // The first entry wins when a key or an id repeats.
        if (entries.count(folded) || byId.count(id)) continue;
        entries.emplace(folded, Entry{key, id});
        byId.emplace(id, folded);
    }
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    m_hard = hard;
    // A style value above the known range falls back to kDrcIgnore.
    m_merge =
        merge <= AcDb::kDrcUnmangleName ? static_cast<AcDb::DuplicateRecordCloning>(merge) : AcDb::kDrcIgnore;
    m_anonCounter = anon;
    const AcDb::FilerType t = f->filerType();
    if (t == AcDb::kFileFiler || t == AcDb::kUndoFiler || t == AcDb::kIdXlateFiler) {
        m_entries = std::move(entries);
        m_byId = std::move(byId);
    } else {
        // Copies start empty; clones get their entries through setAt.
        m_entries.clear();
        m_byId.clear();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbDictionary");
    f->writeInt16(280, m_hard ? 1 : 0);
    f->writeInt16(281, static_cast<Adesk::Int16>(m_merge));
    for (const auto& [k, e] : m_entries) {
        // Must precede the stub access below, which needs a valid id.
        if (!e.id.isValid() || e.id.isErased()) continue;
        f->writeString(3, e.key);
        bool owned = e.id.stub()->obj->ownerId() == objectId();
        // Code 360 needs both ownership and m_hard; an entry owned elsewhere gets 350 even in a
        // hard dictionary.
        f->writeObjectId(owned ? (m_hard ? 360 : 350) : 350, e.id);
    }
    return f->filerStatus();
}

// ---------------------------------------------------------------- iterator

AcDbDictionaryIterator::AcDbDictionaryIterator(const AcDbDictionary* dict) {
    // Entries are copied, so later changes to the dictionary neither disturb the walk nor show up
    // in it.
    for (const auto& [k, e] : dict->entries())
        m_snapshot.push_back(e);
}
const ACHAR* AcDbDictionaryIterator::name() const {
    // The pointer refers to the snapshot and is good only while the iterator lives.
    return done() ? nullptr : m_snapshot[m_i].key.c_str();
}
AcDbObjectId AcDbDictionaryIterator::objectId() const {
    return done() ? AcDbObjectId() : m_snapshot[m_i].id;
}
Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& pObject, AcDb::OpenMode mode) {
    pObject = nullptr;
    if (done()) return Acad::eInvalidIndex;
    return acdbOpenObject(pObject, m_snapshot[m_i].id, mode, false);
}
bool AcDbDictionaryIterator::done() const {
    return m_i >= m_snapshot.size();
}
bool AcDbDictionaryIterator::next() {
    // Never steps beyond one past the end. With three entries, moving on from index 2 gives 3 and
    // returns false, and further calls stay there.
    if (!done()) ++m_i;
    return !done();
}
// Searches from the start and leaves the position unchanged if the id is not found.
bool AcDbDictionaryIterator::setPosition(AcDbObjectId objId) {
    for (size_t i = 0; i < m_snapshot.size(); ++i)
        if (m_snapshot[i].id == objId) {
            m_i = i;
            return true;
        }
    return false;
}
