// AcadDb's temporary list: the entities a command makes while the database
// reactor's temporary mode is on, in their order, with the counts beside it
// that it shares with the work list (AcadDbLists.h).
#include "cvacaddb/AcadDbLists.h"
#include "cvacaddb/DocumentData.h"

#include "db/AcDbObject.h"

AcadDb::ListIndex& AcadDb::Index() const {
    if (!m_listIndex) m_listIndex = new ListIndex;
    m_listIndex->work.Sync(m_workList);
    m_listIndex->tmp.Sync(m_tmpEntities);
    return *m_listIndex;
}

void AcadDb::ClearListIndex() {
    delete m_listIndex;
    m_listIndex = nullptr;
}

void AcadDb::SetToTmpEnts(bool toTmp) {
    CvDocumentDataOrAbort(m_document)->Modes().toTmpEntities = toTmp;
}

bool AcadDb::SetDatabaseReactorOn(bool on) {
    DocumentModes& modes = CvDocumentDataOrAbort(m_document)->Modes();
    const bool was = modes.databaseReactorOn;
    modes.databaseReactorOn = on;
    return was;
}

void AcadDb::SetDatabaseReactorBlock(AcDbObjectId block) {
    CvDocumentDataOrAbort(m_document)->Modes().extraBlockId = block;
}

void AcadDb::AddToTmpEntities(const AcDbObjectId& id) {
    if (!m_tmpEntities) return;
    ListIndex& index = Index();
    if (index.tmp.Has(id)) return;
    m_tmpEntities->append(id);
    index.tmp.Added(id);
}

void AcadDb::AddToTmpEntities(const AcDbObject* obj) {
    if (!obj || !m_tmpEntities) return;
    if (obj->ownerId() != GetModelBlockId()) return;
    AddToTmpEntities(obj->objectId());
}

void AcadDb::RemoveFromTmpEntities(AcDbObjectId id) {
    if (!m_tmpEntities) return;
    ListIndex& index = Index();
    if (!index.tmp.Has(id)) return;
    m_tmpEntities->remove(id);
    index.tmp.Removed(id);
}

bool AcadDb::IsInTmpList(const AcDbObjectId& id) const {
    return m_tmpEntities && Index().tmp.Has(id);
}

void AcadDb::GetTmpEntities(AcDbObjectIdArray& ids) const {
    if (m_tmpEntities) ids.append(*m_tmpEntities);
}

void AcadDb::EraseTmpEntities() {
    // Each goes off the list before it is erased, first to last; an erasure
    // that makes new temporary entities gets them erased in the next round.
    while (m_tmpEntities && !m_tmpEntities->isEmpty()) {
        const AcDbObjectIdArray batch = *m_tmpEntities;
        m_tmpEntities->removeAll();
        Index().tmp.Clear();
        for (const AcDbObjectId& id : batch)
            EraseEntity(id, false);
    }
}

void AcadDb::EraseTmpEntity(const AcDbObjectId& id) {
    while (IsInTmpList(id)) {
        RemoveFromTmpEntities(id);
        EraseEntity(id, false);
    }
}
