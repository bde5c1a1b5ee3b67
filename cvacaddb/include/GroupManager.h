// GroupManager: the per-document object through which all code reaches the
// group tree of a drawing. Here: the list of entities created since the list
// was last emptied, which the database reactor feeds and the engine hands to
// the actual group before each request.
#pragma once

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"

class AcApDocument;

class GroupManager {
public:
    static constexpr int kNewEntitiesRoom = 100;
    static constexpr int kNewEntitiesGrowth = 5000;

    // Made by the document's record (or by TheGroupMgr when missing).
    GroupManager();
    ~GroupManager();
    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    // Creates the new-entities list and binds the manager to the document.
    Acad::ErrorStatus Init(AcApDocument* doc);
    AcApDocument* GetDocument() const { return m_document; }

    // --- new entities ---
    // Appends the id (an id already listed is appended again); while the
    // document has a long transaction (a reference edit), the entity joins
    // its work set.
    void AddToNewEntities(AcDbObjectId id);
    // Removes the first occurrence of the id, if any.
    void RemoveFromNewEntities(AcDbObjectId id);
    // The caller's array becomes a copy of the list.
    void GetNewEntities(AcDbObjectIdArray& out) const;
    // The last id of the list; null when it is empty.
    AcDbObjectId GetLastNewEntity() const;
    // Empties the list and gives its storage back down to 100 entries.
    void ClearNewEntities();
    // Hands the new entities to the actual group and empties the list unless
    // `keep`. While the root group is the actual group nothing is added.
    void AddNewEntitiesToActualGroup(bool keep);

private:
    AcApDocument* m_document = nullptr;
    AcDbObjectIdArray* m_newEntities = nullptr;
    // The group tree's fields (root, actual and editor group, modes, text
    // map) follow here with the group operations.
};
