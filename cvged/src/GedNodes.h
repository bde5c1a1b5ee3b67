// Short-lived wrappers of the nodes of the group tree: a drawing and a group
// of it, made for one operation and freed at its end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/AcDbObjectId.h"

class AcApDocument;
class GroupManager;

// The document's group manager, or null when the document has no record of
// the settings library (it is not asked for one then).
GroupManager* GedGroupManager(AcApDocument* doc);

class CRVNGroup {
public:
    CRVNGroup(AcDbObjectId id, AcApDocument* doc = nullptr);
    CRVNGroup(const CRVNGroup&) = delete;
    CRVNGroup& operator=(const CRVNGroup&) = delete;

    AcDbObjectId GetId() const { return m_id; }
    bool IsValid() const;
    AcApDocument* GetDocument();
    // The display name; text 104 for an unnamed group.
    std::wstring GetName();
    // The owner of the group dictionary; null when it cannot be opened.
    AcDbObjectId GetParentId();
    bool HasChildGroups();
    // True for an invalid id and for a group with neither child groups nor members.
    bool IsHidden();
    bool IsActual();
    bool IsRoot();
    CRVNGroup* FirstChild();
    CRVNGroup* NextChild();

private:
    // Counts the children and members once (GroupManager::GetChildGroups).
    bool LoadChildren();

    AcDbObjectId m_id;
    AcDbObjectId m_parent;
    AcApDocument* m_document = nullptr;
    std::wstring m_name;
    int m_memberCount = -1;
    int m_childCount = -1;
    std::vector<std::unique_ptr<CRVNGroup>> m_children;
    bool m_childrenLoaded = false;
    std::size_t m_position = 0;
};

class CRVNDocument {
public:
    explicit CRVNDocument(AcApDocument* doc) : m_document(doc) {}
    CRVNDocument(const CRVNDocument&) = delete;
    CRVNDocument& operator=(const CRVNDocument&) = delete;

    AcApDocument* GetDocument() const { return m_document; }
    std::wstring GetTitle() const;
    CRVNGroup* FirstTopGroup();
    CRVNGroup* NextTopGroup();
    bool IsActive() const;

private:
    AcApDocument* m_document;
    std::vector<std::unique_ptr<CRVNGroup>> m_groups;
    bool m_loaded = false;
    std::size_t m_position = 0;
};
