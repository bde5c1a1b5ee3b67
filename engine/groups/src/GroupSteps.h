// What the group commands share: the building of a chart's state list, the
// group pick, the dissolve question and small display steps.
#pragma once

#include <functional>
#include <string>

#include "common/ISList.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"

class Action;
class ActionSelEntity;
class GetPointBase;
class GroupManager;
class InputData;
class Sampler;

namespace grpsteps {

// The catalogue text n as a prompt (it lives as long as the catalogue).
const wchar_t* Prompt(int n);

// The state list of a chart under construction.
class StateList {
public:
    StateList() = default;
    StateList(const StateList&) = delete;
    StateList& operator=(const StateList&) = delete;
    // GetEntities with a plain sampler.
    StateList& Pick(Action* action, int prompt);
    // GetPoint with the sampler (a plain one when null).
    StateList& Point(Action* action, int prompt, Sampler* sampler = nullptr);
    // GetJigPoint over the plain preview entity.
    StateList& Jig(Action* action, int prompt);
    ISList* List() { return &m_list; }

private:
    ISList m_list;
};

// The document's group manager (never null while a drawing is open).
GroupManager* Groups();

// Selections take whole groups from now on: the drawing's GroupMode is set
// on and stays on.
void GroupModeOn();

// The group pick: group mode on, the action's own selection, then the group
// directly below the actual group that holds the first picked id (null
// when the pick lies in the actual group itself, in none below it, or
// nothing was picked). Returns the selection's result.
int PickTopGroup(ActionSelEntity& action, InputData* input, AcDbObjectId& top);

// The group pick with a question: the group directly below the actual group
// is highlighted and marked as picked; when `ask` answers 1, `act` gets it,
// else it is unhighlighted again. The record is emptied; returns the
// selection's result.
int AskedTopGroup(ActionSelEntity& action, InputData* input, const std::function<int()>& ask,
                  const std::function<void(GroupManager*, const AcDbObjectId&)>& act);

// Highlights or unhighlights one entity (opened for read and closed).
void HighlightEntity(const AcDbObjectId& id, bool on);

// The host command "_redraw".
void Redraw();

// The dissolve question (catalogue text 34 with the keywords 32 and 33):
// 1 dissolve (Enter or any keyword but the second), 0 keep (exactly the
// second keyword), -1 cancelled or failed. The answer's room grows with
// the keywords.
int AskDissolve();

// Empties the work list (its temporary entities erased) and redraws.
void EmptyWorkList();

// The two catalogue texts as one alert of two lines.
void AlertTwo(int first, int second);

// A drawing that could not be written: catalogue text 334 over, for a file
// that cannot be written over, text 335, else the host's text for status.
void AlertWriteFailure(Acad::ErrorStatus status);

// The text into a new std::wstring, empty for null.
std::wstring Text(const wchar_t* text);

} // namespace grpsteps
