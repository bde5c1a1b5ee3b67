#include "GroupManager.h"
#include "CvIdList.h"

#include "db/AcArray.h"

GroupManager::GroupManager() = default;

GroupManager::~GroupManager() {
    delete m_newEntities;
    m_newEntities = nullptr;
}

Acad::ErrorStatus GroupManager::Init(AcApDocument* doc) {
    if (!m_newEntities) m_newEntities = new AcDbObjectIdArray(kNewEntitiesRoom, kNewEntitiesGrowth);
    m_document = doc;
    return Acad::eOk;
}

void GroupManager::AddToNewEntities(AcDbObjectId id) {
    if (!m_newEntities) return;
    m_newEntities->append(id);
    // The stand-in host has no long transactions (reference edits), so there
    // is no work set to extend.
}

void GroupManager::RemoveFromNewEntities(AcDbObjectId id) {
    if (m_newEntities) cvidlist::RemoveFirst(*m_newEntities, id);
}

void GroupManager::GetNewEntities(AcDbObjectIdArray& out) const {
    if (m_newEntities)
        out = *m_newEntities;
    else
        out.removeAll();
}

AcDbObjectId GroupManager::GetLastNewEntity() const {
    if (!m_newEntities || m_newEntities->isEmpty()) return AcDbObjectId();
    return m_newEntities->last();
}

void GroupManager::ClearNewEntities() {
    if (!m_newEntities) return;
    // A fresh array gives the storage of a long list back.
    delete m_newEntities;
    m_newEntities = new AcDbObjectIdArray(kNewEntitiesRoom, kNewEntitiesGrowth);
}

void GroupManager::AddNewEntitiesToActualGroup(bool keep) {
    // The group tree holds only its root so far, and the root takes no
    // members: nothing is added.
    if (!keep) ClearNewEntities();
}
