// Part references of groups (create, attach for the part of another
// group's reference, edit, erase), balloons for a group, and the edit of a
// picked part list or balloon. The group manager talks to the mechanical
// companion and issues its host commands.
#include "engine/groups/GroupCharts.h"

#include "GroupSteps.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/InputData.h"
#include "ed/aced.h"

ActionCreatePartRef::ActionCreatePartRef() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// Serves two charts and tells them apart by the record's length. On its own it finds just the pick
// and passes a null reference to CreatePartRef; behind ActionSelectGroupWithPartRef it finds
// [reference, first group, pick] and passes that reference on, so the picked group's reference is
// made for the same part.
int ActionCreatePartRef::Perform(InputData* input) {
    grpsteps::GroupModeOn();
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState) return picked;
    GroupManager* groups = grpsteps::Groups();
    AcDbObjectIdArray& ids = *input->m_ids;
    // The newest pick stands last, behind the ids an earlier state may have left, hence last()
    // where PickTopGroup takes first().
    const AcDbObjectId top =
        ids.isEmpty() || ids.last().isNull() ? AcDbObjectId() : groups->GetTopGroup(ids.last());
    if (top.isNull()) {
        // No group: the record starts over, so that a stale pick never
        // stands for a part reference later. The first group of the
        // attaching chart loses its highlight as it is let go.
        if (ids.length() > 2) groups->HighlightGroup(ids[1], false);
        input->ResetAll();
        return kNextState;
    }
    AcDbObjectId reference;
    int code = kNextState;
    // [reference, first group, pick]: the part of the first group's reference.
    if (ids.length() > 2) {
        reference = ids.first();
        code = 1;
    }
    groups->CreatePartRef(top, reference);
    // Only the pick goes: [R, G, P] becomes [R, G], so a further pick again makes three ids and is
    // attached to the same reference R.
    ids.removeLast();
    return code;
}

ActionSelectGroupWithPartRef::ActionSelectGroupWithPartRef() : ActionSelEntity(L"", 0, 0, 0, 0) {}

// First state of the attaching chart: it swaps the single picked id for the part reference and the
// group of the pick. The group stays highlighted on success, and ActionCreatePartRef takes the
// highlight off when a later pick hits no group.
int ActionSelectGroupWithPartRef::Perform(InputData* input) {
    grpsteps::GroupModeOn();
    int picked = ActionSelEntity::Perform(input);
    AcDbObjectIdArray& ids = *input->m_ids;
    if (picked == kNextState && ids.length() == 1 && !ids.first().isNull()) {
        GroupManager* groups = grpsteps::Groups();
        const AcDbObjectId top = groups->GetTopGroup(ids.first());
        if (top.isNull()) {
            picked = kStayState;
        } else {
            groups->HighlightGroup(top, true);
            AcDbObjectId reference;
            if (groups->HasPartRef(top, reference)) {
                // The order is fixed: ActionCreatePartRef reads the first id as the reference and
                // ids[1] as the highlighted group.
                ids.removeLast();
                ids.append(reference);
                ids.append(top);
                grpsteps::Redraw();
                return kNextState;
            }
            // The alert waits for the user, so the group in question stays highlighted until it is
            // dismissed.
            acedAlert(DrafterText(340).c_str());
            groups->HighlightGroup(top, false);
            grpsteps::Redraw();
            input->ResetAll();
            return kStayState;
        }
    }
    grpsteps::Redraw();
    // A pick outside any group arrives here as kStayState. Its id has to go, since the next run
    // looks up a group only when the record holds exactly one id.
    if (picked != kNextState) input->ResetAll();
    return picked;
}

ActionEditPartRef::ActionEditPartRef() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionEditPartRef::Perform(InputData* input) {
    AcDbObjectId top;
    const int picked = grpsteps::PickTopGroup(*this, input, top);
    if (!top.isNull()) grpsteps::Groups()->EditPartRef(top);
    input->ResetAll();
    return picked;
}

ActionErasePartRef::ActionErasePartRef() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionErasePartRef::Perform(InputData* input) {
    AcDbObjectId top;
    const int picked = grpsteps::PickTopGroup(*this, input, top);
    if (!top.isNull()) grpsteps::Groups()->ErasePartRef(top);
    grpsteps::Redraw();
    input->ResetAll();
    return picked;
}

ActionCreateBalloon::ActionCreateBalloon() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionCreateBalloon::Perform(InputData* input) {
    AcDbObjectId top;
    int picked = grpsteps::PickTopGroup(*this, input, top);
    if (!top.isNull()) {
        AcDbObjectIdArray groups;
        groups.append(top);
        grpsteps::Groups()->CreateBalloons(groups);
        // The balloons are queued to the command line: the chart ends.
        picked = kAbortChart;
    }
    input->ResetAll();
    return picked;
}

// The filter names the entity type to pick, so one class serves part lists (ACMPARTLIST) and
// balloons (ACMBALLOON).
ActionEditPartList::ActionEditPartList(const wchar_t* filter) : ActionSelEntity(filter, 1, 0, 0, 1) {}

// Works on the picked entity itself, so it neither turns group mode on nor looks up a group. The
// edit needs exactly one id and one point; otherwise the selection's result goes back unchanged.
int ActionEditPartList::Perform(InputData* input) {
    int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && input->m_ids->length() == 1 && input->m_points->length() == 1) {
        grpsteps::Groups()->EditPartList(input->m_points->first(), input->m_ids->first());
        picked = kAbortChart;
    }
    input->ResetAll();
    return picked;
}

CreatePartRefChart::CreatePartRefChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionCreatePartRef, 336).List()) {}
// The state order matters: the second action depends on the two ids the first leaves in the shared
// InputData.
CreatePartRefChart2::CreatePartRefChart2()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Pick(new ActionSelectGroupWithPartRef, 339)
                      .Pick(new ActionCreatePartRef, 336)
                      .List()) {}
EditPartRefChart::EditPartRefChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionEditPartRef, 337).List()) {}
ErasePartRefChart::ErasePartRefChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionErasePartRef, 338).List()) {}
CreateBalloonChart::CreateBalloonChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionCreateBalloon, 342).List()) {}
EditPartListChart::EditPartListChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList().Pick(new ActionEditPartList(L"ACMPARTLIST"), 341).List()) {}
EditBalloonChart::EditBalloonChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList().Pick(new ActionEditPartList(L"ACMBALLOON"), 343).List()) {}
