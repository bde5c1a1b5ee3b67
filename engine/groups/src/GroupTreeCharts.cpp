// The group tree commands: assign picked entities to the actual group,
// change the actual group, step one level down, find, rename and dissolve
// a group. Each chart has one picking state.
#include "engine/groups/GroupCharts.h"

#include "GroupSteps.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"

ActionAssignToGroup::ActionAssignToGroup() : ActionSelEntity(L"", 0, 1, 0, 0) {}

// Takes a selection and assigns it to the actual group, which the null group id given to
// AssignEntitiesToGroup stands for. The manager gets a copy of the ids, apart from the record's
// own array, and the record is emptied whatever the outcome.
int ActionAssignToGroup::Perform(InputData* input) {
    grpsteps::GroupModeOn();
    // Entities from anywhere in the tree may join the actual group.
    m_groupSelectAll = 1;
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && !input->m_ids->isEmpty()) {
        AcDbObjectIdArray ids = *input->m_ids;
        if (GroupManager* groups = grpsteps::Groups()) groups->AssignEntitiesToGroup(ids, AcDbObjectId());
    }
    input->ResetAll();
    return picked;
}

ActionChangeGroup::ActionChangeGroup() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// The selection's result is ignored: the record decides whether there is a group to enter, and
// kAbortChart ends the chart after one run even when nothing was picked.
int ActionChangeGroup::Perform(InputData* input) {
    grpsteps::GroupModeOn();
    m_groupSelectAll = 1;
    ActionSelEntity::Perform(input);
    if (!input->m_ids->isEmpty() && !input->m_ids->first().isNull()) {
        GroupManager* groups = grpsteps::Groups();
        // The entity's own group, however deep it lies.
        const AcDbObjectId group = groups ? groups->GetGroup(input->m_ids->first()) : AcDbObjectId();
        if (!group.isNull()) groups->SetNewActualGroup(group, true);
    }
    input->ResetAll();
    return kAbortChart;
}

ActionGroupDown::ActionGroupDown() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// Goes down one level only. With A actual, B inside A and C inside B, a pick in C makes B the
// actual group, where ActionChangeGroup would go straight to C.
int ActionGroupDown::Perform(InputData* input) {
    AcDbObjectId top;
    grpsteps::PickTopGroup(*this, input, top);
    // Groups() is used untested because top can only be non-null when PickTopGroup found a
    // manager.
    if (!top.isNull()) grpsteps::Groups()->SetNewActualGroup(top, true);
    input->ResetAll();
    return kAbortChart;
}

ActionFindGroup::ActionFindGroup() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionFindGroup::Perform(InputData* input) {
    AcDbObjectId top;
    const int picked = grpsteps::PickTopGroup(*this, input, top);
    if (!top.isNull()) grpsteps::Groups()->SetGroupChanged(top, GroupManager::kGroupToFind);
    input->ResetAll();
    return picked;
}

ActionGroupName::ActionGroupName() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionGroupName::Perform(InputData* input) {
    AcDbObjectId top;
    const int picked = grpsteps::PickTopGroup(*this, input, top);
    if (!top.isNull()) {
        GroupManager* groups = grpsteps::Groups();
        groups->SetGroupChanged(top, GroupManager::kGroupPicked);
        // No name: the group manager asks for it.
        groups->SetNewGroupName(top, nullptr);
    }
    input->ResetAll();
    return picked;
}

ActionExplodeGroup::ActionExplodeGroup() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// Enter or the first keyword makes AskDissolve return 1 and the group is dissolved; 0 and -1 both
// just take the highlight off. The answer does not alter the returned value, which is the
// selection's.
int ActionExplodeGroup::Perform(InputData* input) {
    return grpsteps::AskedTopGroup(
        *this, input, grpsteps::AskDissolve,
        [](GroupManager* groups, const AcDbObjectId& top) { groups->ExplodeGroup(top, false); });
}

// The StateList is a temporary that is destroyed when this initializer ends, so ChartAction must
// take the states over from List() within its constructor.
AssignToGroupChart::AssignToGroupChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionAssignToGroup, 327).List()) {}
ChangeGroupChart::ChangeGroupChart()
    : ChartAction(0, new InputData, grpsteps::StateList().Pick(new ActionChangeGroup, 127).List()) {}
GroupDownChart::GroupDownChart()
    : ChartAction(0, new InputData, grpsteps::StateList().Pick(new ActionGroupDown, 125).List()) {}
FindGroupChart::FindGroupChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionFindGroup, 328).List()) {}
GroupNameChart::GroupNameChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionGroupName, 129).List()) {}
ExplodeGroupChart::ExplodeGroupChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionExplodeGroup, 31).List()) {}
