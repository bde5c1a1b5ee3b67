/*
 * Helpers that chart constructors and picking actions call. StateList chains new ChartStates, each
 * pairing an input step with the action that handles it, in the order of the calls. PickTopGroup
 * turns group mode on, runs the selection and looks up the group of the first picked id;
 * AskedTopGroup builds on it with a question and a callback, then empties the record. The rest
 * show alerts, ask for a keyword or refresh the display.
 */
#include "GroupSteps.h"

#include <algorithm>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/ChartAction.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/InputData.h"
#include "engine/input/ActionSelEntity.h"
#include "engine/input/GetJigPoint.h"
#include "engine/input/GetPoint.h"
#include "engine/input/JigEntity.h"
#include "engine/input/Sampler.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"

namespace grpsteps {

// The pointer leads into the text DrafterText hands out, so it is good only while that text stays
// unchanged in place.
const wchar_t* Prompt(int n) {
    return DrafterText(n).c_str();
}

StateList& StateList::Pick(Action* action, int prompt) {
    m_list.Append(new ChartState{new GetEntities(new Sampler(0), Prompt(prompt)), action});
    return *this;
}

StateList& StateList::Point(Action* action, int prompt, Sampler* sampler) {
    m_list.Append(new ChartState{new GetPoint(sampler ? sampler : new Sampler(0), Prompt(prompt)), action});
    return *this;
}

StateList& StateList::Jig(Action* action, int prompt) {
    m_list.Append(new ChartState{new GetJigPoint(new JigEntity(0, 0), Prompt(prompt), 0), action});
    return *this;
}

GroupManager* Groups() {
    return TheGroupMgr();
}

void GroupModeOn() {
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) vars->SetGroupMode(1, true);
}

int PickTopGroup(ActionSelEntity& action, InputData* input, AcDbObjectId& top) {
    // Cleared first, so that callers can test top alone: it is non-null only after a kNextState
    // pick whose group was found.
    top = AcDbObjectId();
    GroupModeOn();
    // The qualified call runs the base selection itself; a virtual call would land in the derived
    // Perform that called this helper and recurse.
    const int picked = action.ActionSelEntity::Perform(input);
    if (picked != kNextState || input->m_ids->isEmpty() || input->m_ids->first().isNull()) return picked;
    if (GroupManager* groups = Groups()) top = groups->GetTopGroup(input->m_ids->first());
    return picked;
}

int AskedTopGroup(ActionSelEntity& action, InputData* input, const std::function<int()>& ask,
                  const std::function<void(GroupManager*, const AcDbObjectId&)>& act) {
    AcDbObjectId top;
    const int picked = PickTopGroup(action, input, top);
    if (!top.isNull()) {
        GroupManager* groups = Groups();
        groups->HighlightGroup(top, true);
        groups->SetGroupChanged(top, GroupManager::kGroupPicked);
        if (ask() == 1)
            act(groups, top);
        else
            groups->HighlightGroup(top, false);
    }
    input->ResetAll();
    return picked;
}

void HighlightEntity(const AcDbObjectId& id, bool on) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    if (on)
        ent->highlight();
    else
        ent->unhighlight();
    // Each successful open needs its close, or the entity stays open for read and later opens for
    // write fail.
    ent->close();
}

void Redraw() {
    acedCommandS(RTSTR, L"_redraw", RTNONE);
}

int AskDissolve() {
    const std::wstring yes = DrafterText(32);
    const std::wstring no = DrafterText(33);
    acutPrintf(L"\n");
    const std::wstring keywords = yes + L" " + no;
    acedInitGet(0, keywords.c_str());
    // Two keywords of 3 and 2 letters join to 6 characters with the space; the floor of 20 wins
    // and the buffer holds 21 with the terminator.
    std::wstring answer(std::max<std::size_t>(keywords.size(), 20) + 1, L'\0');
    const int rc = acedGetKword(DrafterText(34).c_str(), answer.data(), answer.size());
    if (rc == RTNONE) return 1;
    if (rc != RTNORM) return -1;
    // Cuts the zero padding, without which the comparison with the second keyword would fail; if
    // no terminator is found, min keeps the full length.
    answer.resize(std::min(answer.find(L'\0'), answer.size()));
    if (answer.empty()) return 1;
    return answer == no ? 0 : 1;
}

void EmptyWorkList() {
    if (AcadDb* adb = TheAcadDb()) adb->ClearWorkList(false);
    Redraw();
}

void AlertTwo(int first, int second) {
    const std::wstring text = DrafterText(first) + L"\n" + DrafterText(second);
    acedAlert(text.c_str());
}

void AlertWriteFailure(Acad::ErrorStatus status) {
    // The host's status of a file it may not write over.
    constexpr int kReadOnlyStatus = 303;
    const std::wstring second =
        static_cast<int>(status) == kReadOnlyStatus ? DrafterText(335) : Text(acadErrorStatusText(status));
    const std::wstring text = DrafterText(334) + L"\n" + second;
    acedAlert(text.c_str());
}

std::wstring Text(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

} // namespace grpsteps
