#include <algorithm>

#include "DbImpl.h"
#include "IdCursor.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbSymbolTable.h"

AcDbBlockTableRecord::AcDbBlockTableRecord() = default;
AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* pEntity) {
    AcDbObjectId id;
    return appendAcDbEntity(id, pEntity);
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& pOutputId, AcDbEntity* pEntity) {
    pOutputId.setNull();
    if (!pEntity) return Acad::eNullEntityPointer;
    AcDbDatabase* db = database();
    if (!db) return Acad::eNotInDatabase;
    if (pEntity->database()) return Acad::eAlreadyInDb;
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    AcDbImpl* impl = AcDbImpl::of(db);
    // An entity made for no database takes this one's standard layer and
    // linetype where it has none (references into another drawing are left
    // to the id translation of a clone).
    if (pEntity->layerId().isNull()) {
        DbInternalAccess access;
        pEntity->setLayer(db->layerZero(), false, true);
    }
    if (pEntity->linetypeId().isNull()) {
        DbInternalAccess access;
        pEntity->setLinetype(db->byLayerLinetype(), false);
    }
    Acad::ErrorStatus es = impl->addObject(pEntity, pOutputId);
    if (es != Acad::eOk) return es;
    AcDbImpl::setOwnerRaw(pEntity, objectId());
    m_entities.push_back(pOutputId);
    impl->fireAppended(pEntity);
    pEntity->subObjectAdded();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& pIterator,
                                                    bool atBeginning, bool skipDeleted) const {
    assertReadEnabled();
    pIterator = new AcDbBlockTableRecordIterator(this, atBeginning, skipDeleted);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& pt) {
    assertWriteEnabled();
    m_origin = pt;
    return Acad::eOk;
}

bool AcDbBlockTableRecord::isAnonymous() const {
    return name().size() >= 2 && name()[0] == L'*' && !isLayout();
}

bool AcDbBlockTableRecord::isLayout() const {
    std::wstring n = dbFold(name());
    return n == L"*MODEL_SPACE" || n.rfind(L"*PAPER_SPACE", 0) == 0;
}

bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
    AcRxClass* attdef = acrxFindAcRxClass(L"AcDbAttributeDefinition");
    if (!attdef) return false;
    for (const AcDbObjectId& id : m_entities)
        if (id.isValid() && !id.isErased() && id.stub()->obj->isKindOf(attdef)) return true;
    return false;
}

Acad::ErrorStatus AcDbBlockTableRecord::setComments(const ACHAR* text) {
    assertWriteEnabled();
    m_comments = text ? text : L"";
    return Acad::eOk;
}

bool AcDbBlockTableRecord::explodable() const {
    assertReadEnabled();
    return m_explodable;
}

Acad::ErrorStatus AcDbBlockTableRecord::setExplodable(bool bExplodable) {
    assertWriteEnabled();
    m_explodable = bExplodable;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::getBlockReferenceIds(AcDbObjectIdArray& ids, bool, bool) const {
    ids.removeAll();
    AcDbDatabase* db = database();
    AcRxClass* refClass = acrxFindAcRxClass(L"AcDbBlockReference");
    if (!db || !refClass) return Acad::eOk;
    // A reference names its block through a hard pointer: look for it in each reference's filing.
    AcDbObjectIdArray all;
    AcDbImpl::of(db)->allObjectIds(all);
    DbInternalAccess access;
    for (const AcDbObjectId& id : all) {
        AcDbObject* o = id.stub()->obj;
        if (id.isErased() || !o->isKindOf(refClass)) continue;
        std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>> refs;
        dbCollectIds(o, refs);
        for (auto& [r, kind] : refs)
            if (r == objectId() && kind == AcDb::kHardPointerRef) {
                ids.append(id);
                break;
            }
    }
    return Acad::eOk;
}

void AcDbBlockTableRecord::removeEntityId(AcDbObjectId id) {
    if (AcDbImpl* impl = AcDbImpl::of(database())) {
        impl->touched();
        impl->indexDrop(AcDbImpl::stubOf(this));
    }
    m_entities.erase(std::remove(m_entities.begin(), m_entities.end(), id), m_entities.end());
}
void AcDbBlockTableRecord::insertEntityId(AcDbObjectId id) {
    if (AcDbImpl* impl = AcDbImpl::of(database())) {
        impl->touched();
        impl->indexDrop(AcDbImpl::stubOf(this));
    }
    if (std::find(m_entities.begin(), m_entities.end(), id) == m_entities.end()) m_entities.push_back(id);
}

Acad::ErrorStatus AcDbBlockTableRecord::pathName(const ACHAR*& pPath) const {
    assertReadEnabled();
    pPath = m_pathName.c_str();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setPathName(const ACHAR* pathStr) {
    assertWriteEnabled();
    m_pathName = pathStr ? pathStr : L"";
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgOutFields(f); es != Acad::eOk) return es;
    f->writePoint3d(m_origin);
    f->writeString(m_comments);
    // The entity list is not part of an undo snapshot: appends are undone by
    // erasing, and copying a snapshot of a large block at each change would cost.
    if (f->filerType() == AcDb::kUndoFiler) {
        f->writeBoolean(m_explodable);
        return f->filerStatus();
    }
    // A copy gets entities of its own: none are listed.
    if (f->filerType() == AcDb::kCopyFiler)
        f->writeUInt32(0);
    else
        dbWriteOwnedIds(f, m_entities);
    // Last, so that drawings of blocks without them read as before: the
    // path (empty when only the explodability follows), then a block that
    // may not be exploded says so.
    if (!m_pathName.empty() || !m_explodable) f->writeString(m_pathName);
    if (!m_explodable) f->writeBoolean(false);
    return f->filerStatus();
}

Acad::ErrorStatus AcDbBlockTableRecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbSymbolTableRecord::dwgInFields(f); es != Acad::eOk) return es;
    AcGePoint3d origin;
    std::wstring comments;
    f->readPoint3d(&origin);
    f->readString(comments);
    if (f->filerStatus() != Acad::eOk) return f->filerStatus();
    m_origin = origin;
    m_comments = comments;
    if (f->filerType() == AcDb::kUndoFiler) {
        Adesk::Boolean explodable = true;
        if (f->readBoolean(&explodable) != Acad::eOk) return f->filerStatus();
        m_explodable = explodable;
        return Acad::eOk;
    }
    std::vector<AcDbObjectId> ids;
    if (Acad::ErrorStatus es = dbReadOwnedIds(f, ids); es != Acad::eOk) return es;
    std::wstring path;
    Adesk::Boolean explodable = true;
    // An external reference's path follows the entities, then the
    // explodability of a block that may not be exploded; a drawing written
    // before either reads as a block of no path that may be (filers that
    // cannot tell what is left carry neither).
    const auto more = [f] {
        const size_t left = f->bytesLeft();
        return left > 0 && left != static_cast<size_t>(-1);
    };
    if (more() && f->readString(path) != Acad::eOk) return f->filerStatus();
    if (more() && f->readBoolean(&explodable) != Acad::eOk) return f->filerStatus();
    m_pathName = std::move(path);
    m_explodable = explodable;
    // The entity list is replaced: an index of this block is made anew.
    if (AcDbImpl* impl = AcDbImpl::of(database())) impl->indexDrop(AcDbImpl::stubOf(this));
    // Clones get their entities through appendAcDbEntity; copies have none.
    if (f->filerType() == AcDb::kFileFiler || f->filerType() == AcDb::kIdXlateFiler)
        m_entities = std::move(ids);
    else
        m_entities.clear();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbSymbolTableRecord");
    f->writeString(100, L"AcDbBlockTableRecord");
    f->writeString(2, name());
    f->writeInt8(280, m_explodable ? 1 : 0);
    return f->filerStatus();
}

// ---------------------------------------------------------------- iterator

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* block,
                                                           bool atBeginning, bool skipDeleted)
    : m_ids(block->entityIds()) {
    start(atBeginning, skipDeleted);
}
void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
    cvdb::IdCursor(m_ids, m_pos, m_skipDeleted).start(atBeginning, skipDeleted);
}
bool AcDbBlockTableRecordIterator::done() const {
    return cvdb::IdCursor::done(m_ids, m_pos);
}
void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
    cvdb::IdCursor(m_ids, m_pos, m_skipDeleted).step(forward, skipDeleted);
}
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& entityId) const {
    return cvdb::IdCursor::getId(m_ids, m_pos, entityId);
}
Acad::ErrorStatus AcDbBlockTableRecordIterator::seek(AcDbObjectId id) {
    return cvdb::IdCursor(m_ids, m_pos, m_skipDeleted).seek(id);
}
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& pEntity, AcDb::OpenMode openMode,
                                                          bool openErasedEntity) const {
    pEntity = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getEntityId(id);
    if (es != Acad::eOk) return es;
    return acdbOpenObject(pEntity, id, openMode, openErasedEntity);
}
