// The actions that pick entities: ActionSelEntity, the base of every action
// that lets the user pick (or picks at the last point given), the box and
// polygon selections over points already given, and the step that the
// construction actions run on the entities host commands made for them.
#pragma once

#include "engine/core/ChartAction.h"
#include "db/AcArray.h"
#include "db/AcDbObjectId.h"

class ActionSelEntity : public Action {
public:
    // Every type, nothing highlighted, one entity.
    ActionSelEntity();
    // filter: host entity types ("LINE,ARC"), empty or null for every type;
    // not owned. The argument order is not the order of the fields.
    ActionSelEntity(const wchar_t* filter, int highlight, int multiple, int wholeGroups, int keepPickPoint);
    ~ActionSelEntity() override;
    ActionSelEntity(const ActionSelEntity&) = delete;
    ActionSelEntity& operator=(const ActionSelEntity&) = delete;

    // -1 entities added to the record's ids, -2 nothing selected (ask
    // again), -4 the selection was cancelled.
    int Perform(InputData* input) override;

    // Makes the list that a pick at a point refills with the entities
    // around it, nearest first; room for n. An existing list stays.
    void ReservePreselected(int n);
    // Appends the k-th (from 1) preselected entity to the record's ids and
    // highlights it as the highlight flag says; nothing when there is none.
    void UsePreselected(InputData* input, int k);

    const AcDbObjectIdArray* Preselected() const { return m_preselected; }

protected:
    // The entity's drawing scale becomes the drawing's, when it is one that
    // can be divided by.
    static void TakeEntityScale(const AcDbObjectId& id);

    const wchar_t* m_filter = nullptr;
    int m_highlight = 0;
    int m_wholeGroups = 0;
    int m_keepPickPoint = 0;
    int m_multiple = 0;
    int m_groupSelectAll = 0;
    AcDbObjectIdArray* m_preselected = nullptr;

private:
    // The room reserved: the pick box grows until that many are found. Kept
    // apart because refilling the list may enlarge the array's storage.
    int m_preselectedRoom = 0;
};

// Selects in the box of the record's two points (crossing, members of the
// actual group), appends and highlights what it finds; -1 in any case.
class ActionSelEntitiesBox : public Action {
public:
    int Perform(InputData* input) override;
};

// Collects polygon vertices, one per visit of its state, until the user
// gives the last vertex twice; then selects in the polygon (crossing,
// members of the actual group), appends and highlights. -2 while it asks
// for more vertices, -1 when done.
class ActionSelEntitiesPoly : public Action {
public:
    int Perform(InputData* input) override;
};

// The entities made since the last request (the group manager's list of new
// entities) get the current properties when the drawing's property mode asks
// for them, the protocol's new-entity set-up and their registration as
// created, and join the actual group. The number of entities in the list.
int PostProcessNewEntities();
