/*
 * Implements the symbol tables of a drawing, their named records and the iterators over them.
 * DEFINE_TABLE stamps out the typed wrappers, which delegate name lookup to the base class and
 * then open the resulting id as the concrete record type. A table keeps two views of its content:
 * m_records, the ordered list that is filed and iterated, and m_byName, an index from folded name
 * to id. The index is only a hint: renames add entries without removing old ones, so findByName
 * checks each candidate against the record itself. A record must be added before its table can
 * find it, and its own setName and dwgInFields keep the index supplied afterwards.
 */
#include "db/AcDbSymbolTable.h"

#include <algorithm>

#include "DbImpl.h"
#include "IdCursor.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "win/TextCodec.h"

// The two base classes pass nullptr where DEFINE_TABLE passes ACDB_MAKE_FN, so no maker function
// is registered for them.
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, nullptr, L"TABLE")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject, nullptr, L"")

#define DEFINE_TABLE(TABLE, RECORD, ITERATOR, DXF, RDXF)                                                     \
    ACDB_BUILTIN_DEFINE_MEMBERS(TABLE, AcDbSymbolTable, ACDB_MAKE_FN(TABLE), L"TABLE")                       \
    AcRxClass* TABLE::recordClass() const {                                                                  \
        return RECORD::desc();                                                                               \
    }                                                                                                        \
    Acad::ErrorStatus TABLE::getAt(const ACHAR* entryName, RECORD*& pRec, AcDb::OpenMode openMode,           \
                                   bool openErasedRec) const {                                               \
        pRec = nullptr;                                                                                      \
        AcDbObjectId id;                                                                                     \
        Acad::ErrorStatus es = AcDbSymbolTable::getAt(entryName, id, openErasedRec);                         \
        if (es != Acad::eOk) return es;                                                                      \
        return acdbOpenObject(pRec, id, openMode, openErasedRec);                                            \
    }                                                                                                        \
    Acad::ErrorStatus TABLE::newIterator(ITERATOR*& pIterator, bool atBeginning, bool skipDeleted) const {   \
        assertReadEnabled();                                                                                 \
        pIterator = new ITERATOR(this, atBeginning, skipDeleted);                                            \
        return Acad::eOk;                                                                                    \
    }                                                                                                        \
    Acad::ErrorStatus ITERATOR::getRecord(RECORD*& pRecord, AcDb::OpenMode openMode, bool openErasedRec)     \
        const {                                                                                              \
        pRecord = nullptr;                                                                                   \
        AcDbObjectId id;                                                                                     \
        Acad::ErrorStatus es = getRecordId(id);                                                              \
        if (es != Acad::eOk) return es;                                                                      \
        return acdbOpenObject(pRecord, id, openMode, openErasedRec);                                         \
    }                                                                                                        \
    ACDB_BUILTIN_DEFINE_MEMBERS(RECORD, AcDbSymbolTableRecord, ACDB_MAKE_FN(RECORD), RDXF)

DEFINE_TABLE(AcDbBlockTable, AcDbBlockTableRecord, AcDbBlockTableIterator, L"BLOCK_RECORD", L"BLOCK_RECORD")
DEFINE_TABLE(AcDbLayerTable, AcDbLayerTableRecord, AcDbLayerTableIterator, L"LAYER", L"LAYER")
DEFINE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, AcDbTextStyleTableIterator, L"STYLE", L"STYLE")
DEFINE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, AcDbLinetypeTableIterator, L"LTYPE", L"LTYPE")
DEFINE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, AcDbRegAppTableIterator, L"APPID", L"APPID")
DEFINE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, AcDbDimStyleTableIterator, L"DIMSTYLE", L"DIMSTYLE")
DEFINE_TABLE(AcDbUCSTable, AcDbUCSTableRecord, AcDbUCSTableIterator, L"UCS", L"UCS")
DEFINE_TABLE(AcDbViewTable, AcDbViewTableRecord, AcDbViewTableIterator, L"VIEW", L"VIEW")
DEFINE_TABLE(AcDbViewportTable, AcDbViewportTableRecord, AcDbViewportTableIterator, L"VPORT", L"VPORT")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAbstractViewTableRecord, AcDbSymbolTableRecord, nullptr, L"")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbBlockBegin, AcDbEntity, nullptr, L"BLOCK")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbBlockEnd, AcDbEntity, nullptr, L"ENDBLK")

// ---------------------------------------------------------------- table

AcDbSymbolTable::AcDbSymbolTable() = default;
AcDbSymbolTable::~AcDbSymbolTable() = default;
// Each concrete table overrides this through DEFINE_TABLE. add and reindex use the result to
// decide which records may live in the table.
AcRxClass* AcDbSymbolTable::recordClass() const {
    return AcDbSymbolTableRecord::desc();
}

namespace {
// Whether name folds to `folded`, compared character by character: every
// lookup checks its candidates, so no folded copy is made.
bool foldsTo(const std::wstring& name, const std::wstring& folded) {
    // Folding works one character at a time, so a difference in length already rules out a match.
    // The second argument must be folded by the caller; only the first is folded here.
    if (name.size() != folded.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (dbFoldChar(name[i]) != folded[i]) return false;
    }
    return true;
}
} // namespace

// Expects a name that has already been through dbFold. A live record always wins over erased ones
// of the same name, whatever their order in the index; an erased one is returned only when
// getErased is set and no live one matches. The result is a null id if nothing fits.
AcDbObjectId AcDbSymbolTable::findByName(const std::wstring& folded, bool getErased) const {
    auto [b, e] = m_byName.equal_range(folded);
    AcDbObjectId erasedOne;
    for (auto it = b; it != e; ++it) {
        const AcDbObjectId& id = it->second;
        // This test has to precede the use of id.stub() below.
        if (!id.isValid()) continue;
        // The index may be stale after a rename undone: check the record's name.
        auto* rec = AcDbSymbolTableRecord::cast(id.stub()->obj);
        // Three things can disqualify an entry: the object is not a table record, its current name
        // no longer folds to the key, or it now belongs to another owner. Skipping such entries
        // here is what allows the index to keep outdated ones.
        if (!rec || !foldsTo(rec->name(), folded) || rec->ownerId() != objectId()) continue;
        if (!id.isErased()) return id;
        // Keeps the first erased match but goes on looking, since a live record may follow it in
        // the range.
        if (erasedOne.isNull()) erasedOne = id;
    }
    return getErased ? erasedOne : AcDbObjectId();
}

// Rebuilds the index from m_records and drops from the list itself whatever is not a valid record
// of recordClass(). Order is preserved, and erased records are not filtered out, so lookups with
// getErased still find them.
void AcDbSymbolTable::reindex() {
    m_byName.clear();
    // Only records of this table's kind count (a damaged drawing may name anything).
    std::vector<AcDbObjectId> kept;
    for (const AcDbObjectId& id : m_records) {
        if (!id.isValid() || !id.stub()->obj->isKindOf(recordClass())) continue;
        // The cast relies on the isKindOf test above, because recordClass() is
        // AcDbSymbolTableRecord or a class derived from it.
        auto* rec = static_cast<AcDbSymbolTableRecord*>(id.stub()->obj);
        m_byName.emplace(dbFold(rec->name()), id);
        kept.push_back(id);
    }
    // Replacing the list means that a rejected id is also gone from iteration and from the next
    // filing, not just from name lookup.
    m_records = std::move(kept);
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* entryName, AcDbObjectId& recordId,
                                         bool getErasedRecord) const {
    assertReadEnabled();
    recordId = findByName(dbFold(entryName), getErasedRecord);
    return recordId.isNull() ? Acad::eKeyNotFound : Acad::eOk;
}

// Resolves the name to an id first and opens second, so a failed lookup returns eKeyNotFound with
// pRec null and opens nothing. openErasedRec must reach both steps: the first to find an erased
// record, the second to be allowed to open it.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* entryName, AcDbSymbolTableRecord*& pRec,
                                         AcDb::OpenMode openMode, bool openErasedRec) const {
    pRec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(entryName, id, openErasedRec);
    if (es != Acad::eOk) return es;
    return acdbOpenObject(pRec, id, openMode, openErasedRec);
}

// Counts live records only; a name held solely by an erased record gives false.
bool AcDbSymbolTable::has(const ACHAR* name) const {
    assertReadEnabled();
    return !findByName(dbFold(name), false).isNull();
}

bool AcDbSymbolTable::has(AcDbObjectId id) const {
    assertReadEnabled();
    // The cheap tests come first and the linear search of m_records last. The erased test matters
    // because undoing an add erases the record but leaves its id in the list.
    return id.isValid() && !id.isErased() && id.stub()->obj->ownerId() == objectId() &&
           std::find(m_records.begin(), m_records.end(), id) != m_records.end();
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* pRecord) {
    AcDbObjectId id;
    return add(id, pRecord);
}

// Checks everything that can be refused before the record enters the database, then registers it,
// links it to the table and announces it. recordId is null after any refusal made before
// addObject. The record must not belong to a database yet, while the table must belong to one and
// be open for write.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& recordId, AcDbSymbolTableRecord* pRecord) {
    recordId.setNull();
    if (!pRecord) return Acad::eNullObjectPointer;
    if (!database()) return Acad::eNoDatabase;
    if (pRecord->database()) return Acad::eAlreadyInDb;
    if (!pRecord->isKindOf(recordClass())) return Acad::eWrongObjectType;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    // A local copy, because an anonymous block gets a different name below and the index entry
    // must use the final one.
    std::wstring name = pRecord->m_name;
    const bool blockTable = AcDbBlockTable::cast(this) != nullptr;
    // A viewport configuration is several records under one name (one per tile).
    const bool viewportTable = AcDbViewportTable::cast(this) != nullptr;
    // Only block and viewport names may begin with a star, so "*U" passes for a block table and is
    // refused for a layer table.
    if (!AcDbSymbolTableRecord::isValidName(name.c_str(), blockTable || viewportTable))
        return Acad::eInvalidSymbolTableName;
    // Only a bare star plus one character is numbered. "*U7" has three characters and is taken as
    // it stands, subject to the duplicate check, and so is "*A", which is exempted by name.
    if (blockTable && name.size() == 2 && name[0] == L'*' && dbFold(name) != L"*A") {
        // Anonymous block: "*U" and the like get the next free number.
        std::wstring candidate;
        // One counter serves all letters: with m_anonCounter at 4, "*U" becomes "*U5" and a
        // following "*D" becomes "*D6". The lookup includes erased blocks, so a number still held
        // by an erased block is passed over and bringing that block back cannot produce two of the
        // same name.
        do {
            candidate = name + std::to_wstring(++m_anonCounter);
        } while (!findByName(dbFold(candidate), true).isNull());
        name = candidate;
        pRecord->m_name = name;
    } else if (!viewportTable && !findByName(dbFold(name), false).isNull()) {
        // Only live records block a name; one used by an erased record can be taken again.
        // Viewport tables never get here, as their tiles share a name.
        return Acad::eDuplicateRecordName;
    }
    assertWriteEnabled();
    AcDbImpl* impl = AcDbImpl::of(database());
    Acad::ErrorStatus es = impl->addObject(pRecord, recordId);
    if (es != Acad::eOk) return es;
    // The owner has to be set for the record to be found: findByName and has both compare it with
    // this table's id.
    AcDbImpl::setOwnerRaw(pRecord, objectId());
    m_records.push_back(recordId);
    m_byName.emplace(dbFold(name), recordId);
    // Sent only after the list and the index hold the record, so code reacting to the event can
    // already look it up by name or id.
    impl->fireAppended(pRecord);
    pRecord->subObjectAdded();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& pIterator, bool atBeginning,
                                               bool skipDeleted) const {
    assertReadEnabled();
    pIterator = new AcDbSymbolTableIterator(this, atBeginning, skipDeleted);
    return Acad::eOk;
}

// Writes the anonymous counter first and the record ids after it. dwgInFields reads in the same
// order, so the two must change together.
Acad::ErrorStatus AcDbSymbolTable::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
    filer->writeUInt32(m_anonCounter);
    // The record list is not part of an undo snapshot: an added record is
    // undone by erasing it, and copying the whole list at each add would make
    // filling a table (one anonymous block per dimension) grow with its square.
    if (filer->filerType() == AcDb::kUndoFiler) return filer->filerStatus();
    dbWriteOwnedIds(filer, m_records);
    return filer->filerStatus();
}

// Reads what dwgOutFields wrote. The members are assigned only after the reads they depend on have
// succeeded, so a failing filer leaves the counter and the record list as they were.
Acad::ErrorStatus AcDbSymbolTable::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
    Adesk::UInt32 anon = 0;
    filer->readUInt32(&anon);
    if (filer->filerType() == AcDb::kUndoFiler) {
        // An undo snapshot ends with the counter, so the list and the index stay untouched on this
        // path.
        if (filer->filerStatus() == Acad::eOk) m_anonCounter = anon;
        return filer->filerStatus();
    }
    std::vector<AcDbObjectId> ids;
    if (Acad::ErrorStatus es = dbReadOwnedIds(filer, ids); es != Acad::eOk) return es;
    m_anonCounter = anon;
    m_records = std::move(ids);
    m_byName.clear();
    // Record names are known once every object is read: the reader calls reindex.
    reindex();
    return Acad::eOk;
}

// ---------------------------------------------------------------- record

AcDbSymbolTableRecord::AcDbSymbolTableRecord() = default;
AcDbSymbolTableRecord::~AcDbSymbolTableRecord() = default;

// Accepts 1 to 255 characters without control characters or the reserved punctuation listed below.
// Null and empty names are refused.
bool AcDbSymbolTableRecord::isValidName(const ACHAR* name, bool allowLeadingStar) {
    if (!name || !*name) return false;
    std::wstring_view n(name);
    if (n.size() > 255) return false;
    for (size_t i = 0; i < n.size(); ++i) {
        wchar_t c = n[i];
        if (c < 32) return false;
        // The star is excused at position 0 only: with allowLeadingStar, "*Model" passes while
        // "A*B" and "**A" fail on the reserved set.
        if (c == L'*' && i == 0 && allowLeadingStar) continue;
        if (std::wstring_view(L"<>/\\\":;?*|,=`").find(c) != std::wstring_view::npos) return false;
    }
    return true;
}

// Hands out a duplicate of the name, which later renames of the record do not affect.
Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& pName) const {
    assertReadEnabled();
    pName = dbDupString(m_name);
    return Acad::eOk;
}
// Hands out a pointer into m_name itself. It holds only until the record is renamed, read in again
// or destroyed; the other two overloads give the caller a string of its own.
Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& pName) const {
    assertReadEnabled();
    pName = m_name.c_str();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTableRecord::getName(std::wstring& name) const {
    assertReadEnabled();
    name = m_name;
    return Acad::eOk;
}

// Validates, checks for duplicates in the owning table and only then asserts write access, so a
// refused name changes nothing. A record that is not in a table yet skips the duplicate check,
// which add makes later.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* pName) {
    const bool block = AcDbBlockTableRecord::cast(this) != nullptr;
    if (!isValidName(pName, block || AcDbViewportTableRecord::cast(this)))
        return Acad::eInvalidSymbolTableName;
    AcDbSymbolTable* table = nullptr;
    if (AcDbStub* s = ownerId().stub(); s && s->obj && database()) table = AcDbSymbolTable::cast(s->obj);
    if (table) {
        AcDbObjectId other = table->findByName(dbFold(pName), false);
        // Finding the record itself is no conflict, so a name can be changed to another spelling
        // that folds the same.
        if (!other.isNull() && other != objectId()) return Acad::eDuplicateRecordName;
    }
    assertWriteEnabled();
    m_name = pName;
    // Only adds the new name. The entry under the old name stays and is rejected by findByName,
    // since the record's name no longer matches it.
    if (table) table->m_byName.emplace(dbFold(m_name), objectId());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
    filer->writeString(m_name);
    return filer->filerStatus();
}

// Also the route by which a restored snapshot brings back an earlier name, hence the index update
// at the end. If the string cannot be read, m_name keeps its value.
Acad::ErrorStatus AcDbSymbolTableRecord::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
    std::wstring name;
    if (filer->readString(name) != Acad::eOk) return filer->filerStatus();
    const bool renamed = m_name != name;
    m_name = name;
    // Example: a record renamed from "A" to "B" and then restored gets a fresh entry for "A". The
    // index may then hold "A" twice with the same id, which does no harm, and the entry for "B"
    // fails the name check.
    if (renamed && database()) {
        if (AcDbStub* s = ownerId().stub(); s && s->obj)
            if (auto* table = AcDbSymbolTable::cast(s->obj))
                table->m_byName.emplace(dbFold(m_name), objectId());
    }
    return Acad::eOk;
}

// ---------------------------------------------------------------- iterator

void cvdb::IdCursor::skip(bool forward) {
    // Moves past invalid and erased ids in the given direction and does nothing when m_skipDeleted
    // is off. It may run off either end, leaving -1 or the list size, which done reports as
    // finished. With the middle one of three ids erased, stepping forward from 0 lands on 1 and is
    // carried on to 2.
    while (m_pos >= 0 && m_pos < static_cast<long>(m_ids.size()) && m_skipDeleted &&
           (!m_ids[static_cast<size_t>(m_pos)].isValid() || m_ids[static_cast<size_t>(m_pos)].isErased()))
        m_pos += forward ? 1 : -1;
}
void cvdb::IdCursor::start(bool atBeginning, bool skipDeleted) {
    m_skipDeleted = skipDeleted;
    // For an empty list this gives 0 or -1, and both count as done. The signed position is what
    // makes -1 possible.
    m_pos = atBeginning ? 0 : static_cast<long>(m_ids.size()) - 1;
    skip(atBeginning);
}
bool cvdb::IdCursor::done(const std::vector<AcDbObjectId>& ids, long pos) {
    return pos < 0 || pos >= static_cast<long>(ids.size());
}
void cvdb::IdCursor::step(bool forward, bool skipDeleted) {
    // The setting passed with each step replaces the one given at start.
    m_skipDeleted = skipDeleted;
    m_pos += forward ? 1 : -1;
    skip(forward);
}
Acad::ErrorStatus cvdb::IdCursor::getId(const std::vector<AcDbObjectId>& ids, long pos, AcDbObjectId& id) {
    if (done(ids, pos)) return Acad::eInvalidIndex;
    id = ids[static_cast<size_t>(pos)];
    return Acad::eOk;
}
// Goes to the id even if it is erased, as no skip follows. An unknown id leaves the position where
// it was.
Acad::ErrorStatus cvdb::IdCursor::seek(AcDbObjectId id) {
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end()) return Acad::eInvalidInput;
    m_pos = static_cast<long>(it - m_ids.begin());
    return Acad::eOk;
}

AcDbSymbolTableIterator::AcDbSymbolTableIterator(const AcDbSymbolTable* table, bool atBeginning,
                                                 bool skipDeleted)
    : m_ids(table->recordIds()) {
    start(atBeginning, skipDeleted);
}
void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
    // The cursor is a temporary working on this iterator's own fields, so the position it sets
    // remains after it is gone.
    cvdb::IdCursor(m_ids, m_pos, m_skipDeleted).start(atBeginning, skipDeleted);
}
bool AcDbSymbolTableIterator::done() const {
    return cvdb::IdCursor::done(m_ids, m_pos);
}
void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
    cvdb::IdCursor(m_ids, m_pos, m_skipDeleted).step(forward, skipDeleted);
}
Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
    return cvdb::IdCursor::getId(m_ids, m_pos, id);
}
Acad::ErrorStatus AcDbSymbolTableIterator::seek(AcDbObjectId id) {
    return cvdb::IdCursor(m_ids, m_pos, m_skipDeleted).seek(id);
}
// Past either end this returns eInvalidIndex with pRecord null. openErasedRec matters when the
// iteration does not skip deleted records.
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& pRecord, AcDb::OpenMode openMode,
                                                     bool openErasedRec) const {
    pRecord = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getRecordId(id);
    if (es != Acad::eOk) return es;
    return acdbOpenObject(pRecord, id, openMode, openErasedRec);
}

Acad::ErrorStatus AcDbSymbolTable::dxfOutFields(AcDbDxfFiler* filer) const {
    AcDbObject::dxfOutFields(filer);
    filer->writeString(100, L"AcDbSymbolTable");
    // The count is capped to fit 16 bits: 40000 records are written as 32767. It is the length of
    // m_records, so erased records still in the list are counted.
    filer->writeInt16(70, static_cast<Adesk::Int16>(std::min<size_t>(m_records.size(), 32767)));
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbSymbolTableRecord::dxfOutFields(AcDbDxfFiler* filer) const {
    AcDbObject::dxfOutFields(filer);
    filer->writeString(100, L"AcDbSymbolTableRecord");
    filer->writeString(2, m_name);
    return filer->filerStatus();
}
