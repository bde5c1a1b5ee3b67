/*
 * Wraps a drawing and its groups so that callers can ask for names, parents and children without
 * opening database objects themselves. A wrapper reads names, owners and child lists on first need
 * and keeps what it found, so a later change in the drawing shows only in a new wrapper. Whether a
 * group is the actual or the root one is asked of the group manager each time. Child wrappers
 * belong to the wrapper that listed them and end with it.
 */
#include "GedNodes.h"

#include "GedCommon.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "ed/AcApDocManager.h"
#include "resource.h"

// isOpen is asked before doc is used further, so a pointer left over from a closed drawing ends
// here with null.
GroupManager* GedGroupManager(AcApDocument* doc) {
    if (!doc || !acDocManager->isOpen(doc) || !DoesAcadDbExist(doc)) {
        return nullptr;
    }
    return TheGroupMgr(doc);
}

namespace {

// The child groups of an open-able group dictionary; false when it cannot be opened.
bool ChildGroupsOf(GroupManager* mgr, AcDbObjectId id, AcDbObjectIdArray& children, int& members) {
    AcDbDictionary* dict = nullptr;
    if (!mgr || acdbOpenObject(dict, id, AcDb::kForRead) != Acad::eOk) {
        return false;
    }
    mgr->GetChildGroups(dict, children, members);
    // An object opened for reading has to be closed again, or a later open for writing fails.
    dict->close();
    return true;
}

} // namespace

CRVNGroup::CRVNGroup(AcDbObjectId id, AcApDocument* doc) : m_id(id), m_document(doc) {}

bool CRVNGroup::IsValid() const {
    return !m_id.isNull() && m_id.isValid() && !m_id.isErased();
}

AcApDocument* CRVNGroup::GetDocument() {
    if (!m_document && IsValid()) {
        m_document = acDocManager->document(m_id.database());
    }
    return m_document;
}

std::wstring CRVNGroup::GetName() {
    // The buffer from GetGroupName is released here with delete[]. The fallback text is kept just
    // like a real name.
    if (m_name.empty()) {
        GroupManager* mgr = GedGroupManager(GetDocument());
        if (ACHAR* name = mgr && IsValid() ? mgr->GetGroupName(m_id) : nullptr) {
            m_name = name;
            delete[] name;
        }
        if (m_name.empty()) {
            m_name = GedString(IDS_NO_NAME).GetString();
        }
    }
    return m_name;
}

AcDbObjectId CRVNGroup::GetParentId() {
    if (m_parent.isNull() && IsValid()) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, m_id, AcDb::kForRead) == Acad::eOk) {
            m_parent = obj->ownerId();
            obj->close();
        }
    }
    return m_parent;
}

// The flag is set before the read, so a failed read is not repeated. The counts then go from -1 to
// 0, and the group is taken as empty.
bool CRVNGroup::LoadChildren() {
    if (m_childrenLoaded) {
        return true;
    }
    m_childrenLoaded = true;
    AcDbObjectIdArray ids;
    int members = 0;
    if (!IsValid() || !ChildGroupsOf(GedGroupManager(GetDocument()), m_id, ids, members)) {
        m_childCount = 0;
        m_memberCount = 0;
        return false;
    }
    m_memberCount = members;
    m_childCount = ids.length();
    for (int i = 0; i < ids.length(); ++i) {
        m_children.push_back(std::make_unique<CRVNGroup>(ids[i], m_document));
    }
    return true;
}

bool CRVNGroup::HasChildGroups() {
    if (!IsValid()) {
        return false;
    }
    if (m_childCount < 0) {
        LoadChildren();
    }
    return m_childCount > 0;
}

bool CRVNGroup::IsHidden() {
    if (!IsValid()) {
        return true;
    }
    // Counts still at -1 fail this test and lead to the read below. A group with 0 child groups
    // and 3 members is not hidden.
    if (m_childCount > 0 || m_memberCount > 0) {
        return false;
    }
    LoadChildren();
    return m_childCount <= 0 && m_memberCount <= 0;
}

bool CRVNGroup::IsActual() {
    GroupManager* mgr = GedGroupManager(GetDocument());
    return mgr && mgr->GetActualGroupDictId() == m_id;
}

bool CRVNGroup::IsRoot() {
    GroupManager* mgr = GedGroupManager(GetDocument());
    return mgr && mgr->GetRootGroupDictId() == m_id;
}

// FirstChild and NextChild share one position per wrapper, so two loops over the same wrapper must
// not be nested.
CRVNGroup* CRVNGroup::FirstChild() {
    LoadChildren();
    m_position = 0;
    return NextChild();
}

CRVNGroup* CRVNGroup::NextChild() {
    return m_position < m_children.size() ? m_children[m_position++].get() : nullptr;
}

std::wstring CRVNDocument::GetTitle() const {
    return m_document ? m_document->docTitle() : L"";
}

CRVNGroup* CRVNDocument::FirstTopGroup() {
    if (!m_loaded) {
        m_loaded = true;
        GroupManager* mgr = GedGroupManager(m_document);
        AcDbObjectIdArray ids;
        int members = 0;
        if (mgr && ChildGroupsOf(mgr, mgr->GetRootGroupDictId(), ids, members)) {
            for (int i = 0; i < ids.length(); ++i) {
                m_groups.push_back(std::make_unique<CRVNGroup>(ids[i], m_document));
            }
        }
    }
    m_position = 0;
    return NextTopGroup();
}

CRVNGroup* CRVNDocument::NextTopGroup() {
    return m_position < m_groups.size() ? m_groups[m_position++].get() : nullptr;
}

bool CRVNDocument::IsActive() const {
    return m_document && m_document == acDocManager->mdiActiveDocument();
}
