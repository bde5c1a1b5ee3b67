/*
 * Keeps the draw order of a block's entities as pairs of entity and sort handle, where a lower
 * handle is drawn earlier. An entity without an entry sorts by its own handle, so the table stores
 * only deviations from the natural order. Queries sort by these handles; changes redistribute the
 * handles already in use among the entities concerned. The table is filed to DWG and DXF without
 * entries for dead entities, and a block finds or creates its table through its extension
 * dictionary.
 */
#include "db/AcDbSortentsTable.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "AcDbStub.h"
#include "RxClassRegistry.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbSymbolTable.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbSortentsTable, AcDbObject, ACDB_MAKE_FN(AcDbSortentsTable), L"SORTENTSTABLE")

namespace {

constexpr Adesk::UInt8 kSortentsVersion = 1;

// The block's entities as they stand; the block may be open for write by the
// caller that asked for its table, so it is read in place.
const AcDbBlockTableRecord* blockOf(AcDbObjectId id) {
    // Null, erased and unloaded ids give null, as does an object of another class, through the
    // cast.
    if (!id.isValid() || id.isErased()) return nullptr;
    return AcDbBlockTableRecord::cast(id.stub()->obj);
}

bool isLive(AcDbObjectId id) {
    return id.isValid() && !id.isErased() && id.stub()->obj;
}

std::unordered_set<AcDbStub*> stubsOf(const AcDbObjectIdArray& ids) {
    std::unordered_set<AcDbStub*> out;
    out.reserve(static_cast<size_t>(ids.length()));
    for (const AcDbObjectId& id : ids)
        out.insert(id.stub());
    return out;
}

} // namespace

// The sort handles of the table's entries by entity, for the walks over a
// whole block: one look-up each instead of a scan of the entries.
class AcDbSortentsTable::SortIndex {
public:
    explicit SortIndex(const std::vector<Entry>& entries) {
        m_handles.reserve(entries.size());
        // emplace keeps the first entry for an entity, which matches sortHandleOf(), where the
        // scan stops at the first hit.
        for (const Entry& e : entries)
            m_handles.emplace(e.id.stub(), e.sortHandle);
    }
    AcDbHandle of(AcDbObjectId id) const {
        const auto it = m_handles.find(id.stub());
        return it == m_handles.end() ? id.handle() : it->second;
    }

private:
    std::unordered_map<AcDbStub*, AcDbHandle> m_handles;
};

AcDbSortentsTable::AcDbSortentsTable() = default;
AcDbSortentsTable::~AcDbSortentsTable() = default;

AcDbHandle AcDbSortentsTable::sortHandleOf(AcDbObjectId id) const {
    for (const Entry& e : m_entries)
        if (e.id == id) return e.sortHandle;
    // The fallback to the entity's own handle must agree with SortIndex::of(), or single look-ups
    // and whole-block sorts would give different orders.
    return id.handle();
}

Acad::ErrorStatus AcDbSortentsTable::getSortHandle(AcDbObjectId id, AcDbHandle& h) const {
    assertReadEnabled();
    // On a bad id h is left unchanged.
    if (!id.isValid()) return Acad::eInvalidInput;
    h = sortHandleOf(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::setBlockId(AcDbObjectId id) {
    assertWriteEnabled();
    m_block = id;
    return Acad::eOk;
}

AcDbObjectId AcDbSortentsTable::blockId() const {
    assertReadEnabled();
    return m_block;
}

Acad::ErrorStatus AcDbSortentsTable::getFullDrawOrder(AcDbObjectIdArray& ents, Adesk::UInt8) const {
    assertReadEnabled();
    const AcDbBlockTableRecord* block = blockOf(m_block);
    if (!block) return Acad::eNullObjectId;
    const SortIndex index(m_entries);
    std::vector<std::pair<AcDbHandle, AcDbObjectId>> order;
    // Erased and unloaded entities are skipped, so the result can be shorter than the block's own
    // list.
    for (const AcDbObjectId& id : block->entityIds())
        if (isLive(id)) order.emplace_back(index.of(id), id);
    // Stable, so entities with equal sort handles stay in the block's order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ents.removeAll();
    for (const auto& [h, id] : order)
        ents.append(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::getRelativeDrawOrder(AcDbObjectIdArray& ar, Adesk::UInt8) const {
    assertReadEnabled();
    const SortIndex index(m_entries);
    std::vector<std::pair<AcDbHandle, AcDbObjectId>> order;
    for (const AcDbObjectId& id : ar)
        order.emplace_back(index.of(id), id);
    // Sorts only the ids given, in place; they are not checked against the block.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < ar.length(); ++i)
        ar[i] = order[static_cast<size_t>(i)].second;
    return Acad::eOk;
}

void AcDbSortentsTable::assignInOrder(const std::vector<AcDbObjectId>& order) {
    const SortIndex index(m_entries);
    std::vector<AcDbHandle> handles;
    handles.reserve(order.size());
    for (const AcDbObjectId& id : order)
        handles.push_back(index.of(id));
    // The handles the entities hold now are sorted and dealt out again in the wanted order.
    // Because the same handles are reused, entities outside the list keep their places. Example:
    // for entities 10, 12, 11 in that order, without entries, the sorted handles are 10, 11, 12,
    // so 10 keeps its own, 12 gets 11 and 11 gets 12.
    std::sort(handles.begin(), handles.end());
    std::unordered_map<AcDbStub*, AcDbHandle> assigned;
    for (size_t i = 0; i < order.size(); ++i)
        assigned[order[i].stub()] = handles[i];
    std::vector<Entry> kept;
    // Entries of entities being reassigned are dropped here, as the next loop adds their new ones;
    // entries of dead entities go too.
    for (const Entry& e : m_entries)
        if (!assigned.count(e.id.stub()) && isLive(e.id)) kept.push_back(e);
    for (const AcDbObjectId& id : order) {
        const AcDbHandle h = assigned[id.stub()];
        // An entity given its own handle needs no entry, since look-ups fall back to it.
        if (h != id.handle()) kept.push_back({id, h});
    }
    m_entries = std::move(kept);
}

Acad::ErrorStatus AcDbSortentsTable::setRelativeDrawOrder(const AcDbObjectIdArray& ar) {
    // All ids are checked before anything changes, so a bad one leaves the table as it was.
    for (const AcDbObjectId& id : ar)
        if (!isLive(id)) return Acad::eInvalidInput;
    assertWriteEnabled();
    assignInOrder(std::vector<AcDbObjectId>(ar.begin(), ar.end()));
    return Acad::eOk;
}

// Takes the moved entities out of the full order and puts them back, in
// their present relative order, at an end or next to the target.
Acad::ErrorStatus AcDbSortentsTable::moveTo(const AcDbObjectIdArray& ar, AcDbObjectId target, bool above,
                                            bool end) {
    AcDbObjectIdArray full;
    if (Acad::ErrorStatus es = getFullDrawOrder(full); es != Acad::eOk) return es;
    const std::unordered_set<AcDbStub*> inFull = stubsOf(full), inMoved = stubsOf(ar);
    // The full order holds only live entities of this block, so this also refuses erased ids and
    // those from other blocks.
    for (const AcDbObjectId& id : ar)
        if (!inFull.count(id.stub())) return Acad::eInvalidInput;
    // The target must remain in the list once the moved entities are taken out, or there would be
    // no place to insert at.
    if (!end && (!inFull.count(target.stub()) || inMoved.count(target.stub()))) return Acad::eInvalidInput;
    assertWriteEnabled();
    std::vector<AcDbObjectId> moved, rest;
    for (const AcDbObjectId& id : full)
        (inMoved.count(id.stub()) ? moved : rest).push_back(id);
    auto at = rest.end();
    if (end)
        at = above ? rest.end() : rest.begin();
    else
        at = std::find(rest.begin(), rest.end(), target) + (above ? 1 : 0);
    // With full order 1 2 3 4, moving {4, 2} above 3 leaves 1 3 and inserts after 3, giving 1 3 2
    // 4. The order within the argument has no effect.
    rest.insert(at, moved.begin(), moved.end());
    assignInOrder(rest);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::moveToBottom(const AcDbObjectIdArray& ar) {
    // The bottom is the front of the list, drawn first. The target is ignored when moving to an
    // end.
    return moveTo(ar, AcDbObjectId::kNull, false, true);
}
Acad::ErrorStatus AcDbSortentsTable::moveToTop(const AcDbObjectIdArray& ar) {
    return moveTo(ar, AcDbObjectId::kNull, true, true);
}
Acad::ErrorStatus AcDbSortentsTable::moveBelow(const AcDbObjectIdArray& ar, AcDbObjectId target) {
    return moveTo(ar, target, false, false);
}
Acad::ErrorStatus AcDbSortentsTable::moveAbove(const AcDbObjectIdArray& ar, AcDbObjectId target) {
    return moveTo(ar, target, true, false);
}

Acad::ErrorStatus AcDbSortentsTable::swapOrder(AcDbObjectId id1, AcDbObjectId id2) {
    if (!isLive(id1) || !isLive(id2)) return Acad::eInvalidInput;
    assertWriteEnabled();
    // Both handles must be read before the entries are erased; afterwards the look-up would return
    // the entities' own handles.
    const AcDbHandle h1 = sortHandleOf(id1), h2 = sortHandleOf(id2);
    std::erase_if(m_entries, [&](const Entry& e) { return e.id == id1 || e.id == id2; });
    // Entities 10 and 20 without entries become 10 with 20 and 20 with 10. Swapping them again
    // returns each to its own handle, and both entries vanish.
    if (h2 != id1.handle()) m_entries.push_back({id1, h2});
    if (h1 != id2.handle()) m_entries.push_back({id2, h1});
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::firstEntityIsDrawnBeforeSecond(AcDbObjectId first, AcDbObjectId second,
                                                                    bool& result) const {
    assertReadEnabled();
    if (!first.isValid() || !second.isValid()) return Acad::eInvalidInput;
    // Strictly less, so equal sort handles give false whichever way round the ids are passed.
    result = sortHandleOf(first) < sortHandleOf(second);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
    filer->writeUInt8(kSortentsVersion);
    filer->writeSoftPointerId(m_block);
    // The count precedes the entries in the stream, so the live ones are collected first to keep
    // the two in step.
    std::vector<Entry> live;
    for (const Entry& e : m_entries)
        if (isLive(e.id)) live.push_back(e);
    filer->writeUInt32(static_cast<Adesk::UInt32>(live.size()));
    for (const Entry& e : live) {
        filer->writeSoftPointerId(e.id);
        filer->writeUInt64(e.sortHandle.value());
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbSortentsTable::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
    Adesk::UInt8 version = 0;
    filer->readUInt8(&version);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // Any other version is refused before the table's own fields are read, since their layout is
    // known only for this one.
    if (version != kSortentsVersion) return Acad::eInvalidDwgVersion;
    AcDbSoftPointerId block;
    Adesk::UInt32 count = 0;
    filer->readSoftPointerId(&block);
    filer->readUInt32(&count);
    std::vector<Entry> entries;
    // Each entry takes at least its handle's eight bytes: a count beyond the
    // stream fails at the first missing read instead of reserving for it.
    for (Adesk::UInt32 i = 0; i < count && filer->filerStatus() == Acad::eOk; ++i) {
        AcDbSoftPointerId id;
        Adesk::UInt64 h = 0;
        filer->readSoftPointerId(&id);
        filer->readUInt64(&h);
        entries.push_back({id, AcDbHandle(h)});
    }
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // Block and entries were read into locals and are taken over only now, so a stream that breaks
    // off leaves both members unchanged.
    m_block = block;
    m_entries = std::move(entries);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSortentsTable::dxfOutFields(AcDbDxfFiler* filer) const {
    AcDbObject::dxfOutFields(filer);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbSortentsTable");
    filer->writeObjectId(330, m_block);
    for (const Entry& e : m_entries) {
        if (!isLive(e.id)) continue;
        // Each entry is a pair: the entity's id under 331, directly followed by its sort handle
        // under 5.
        filer->writeObjectId(331, e.id);
        filer->writeHandle(5, e.sortHandle);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbBlockTableRecord::getSortentsTable(AcDbSortentsTable*& pSortents,
                                                         AcDb::OpenMode openMode, bool createIfNecessary) {
    pSortents = nullptr;
    AcDbObjectId dictId = extensionDictionary();
    if (dictId.isNull()) {
        if (!createIfNecessary) return Acad::eKeyNotFound;
        // Adding an extension dictionary changes the block record itself, so the caller must have
        // it open for write. An existing dictionary does not need that.
        if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
        if (Acad::ErrorStatus es = createExtensionDictionary(); es != Acad::eOk) return es;
        dictId = extensionDictionary();
    }
    AcDbDictionary* dict = nullptr;
    if (Acad::ErrorStatus es =
            acdbOpenObject(dict, dictId, createIfNecessary ? AcDb::kForWrite : AcDb::kForRead);
        es != Acad::eOk)
        return es;
    AcDbObjectId tableId;
    Acad::ErrorStatus es = dict->getAt(L"ACAD_SORTENTS", tableId);
    if (es != Acad::eOk) {
        if (!createIfNecessary) {
            dict->close();
            return Acad::eKeyNotFound;
        }
        auto* table = new AcDbSortentsTable;
        // The block is set before the table enters the dictionary, so it is never stored without
        // one.
        table->setBlockId(objectId());
        es = dict->setAt(L"ACAD_SORTENTS", table, tableId);
        dict->close();
        if (es != Acad::eOk) {
            // The dictionary did not take the table, so it is still owned here.
            delete table;
            return es;
        }
        // Closed so that the open below can succeed in whatever mode the caller asked for.
        table->close();
    } else {
        dict->close();
    }
    return acdbOpenObject(pSortents, tableId, openMode);
}
