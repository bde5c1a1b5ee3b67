// The chart machine: every interactive command is a chart, an ordered list
// of states, each an input getter and an action, sharing one input record.
#pragma once

#include "common/ISList.h"
#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"

class GetPointBase;
class InputData;

// Next-state codes of Action::Perform; n >= 0 goes to state n.
enum ChartNextState { kNextState = -1, kStayState = -2, kPreviousState = -3, kAbortChart = -4 };

class Action {
public:
    virtual ~Action() = default;
    // Does the state's work with the chart's input record; the result is a
    // next-state code. The base only gathers input.
    virtual int Perform(InputData* input);
};

// One state: its getter and its action, both owned through the pair.
struct ChartState {
    GetPointBase* getter;
    Action* action;
};

class ChartAction {
public:
    // Takes the input record and the pairs of `states` (the list object
    // stays the caller's).
    ChartAction(int repeat, InputData* input, ISList* states);
    // The same without a record; the subclass sets m_input itself.
    ChartAction(int repeat, ISList* states);
    virtual ~ChartAction();
    ChartAction(const ChartAction&) = delete;
    ChartAction& operator=(const ChartAction&) = delete;

    // Empties the record's points and ids and goes back to the first state.
    void Reset();
    // Goes back to the first state with the record as it stood when that
    // state last began: what the user typed or picked after it is dropped,
    // what the chart holds between its rounds (the entities it was given,
    // where a placed symbol stands) is kept.
    void Restart();
    // Runs from the current state; 1 when cancelled or aborted, 0 when done.
    // A chart run again whose own picks are gone since (erased, or taken
    // back by U) starts at its first state instead: it would go on with
    // entities that no longer exist. A chart given its entities (a work
    // list, a symbol to place) goes on with those that are still there and
    // ends at once, changing nothing, when none is left.
    int Run();

    // Whether the last run ended because the entities the chart was given
    // are all gone: it has nothing left to work on.
    bool EntitiesGone() const { return m_entitiesGone; }

    // Whether the last run ended at the user's cancel of a prompt (the user
    // may come back to it) rather than by an action that ended the chart.
    bool LeftAtPrompt() const { return m_leftAtPrompt; }
    int StateIndex() const { return m_stateIndex; }
    int RepeatFlag() const { return m_repeat; }
    InputData* Input() const { return m_input; }

protected:
    // For charts whose picks highlight what they take: a cancel or abort
    // unhighlights the record's ids, and the resumed chart highlights those
    // it still holds again.
    void HighlightsPicks() { m_highlightsPicks = true; }

    InputData* m_input = nullptr;
    ISList* m_states = nullptr;
    int m_stateIndex = 0;
    int m_repeat = 0;

private:
    void TakeStates(ISList* states);
    int Cancelled();
    // Whether an entity the chart picked is no longer in the drawing.
    bool PicksGone() const;
    // Drops the given entities that are gone from the record; whether any
    // is left.
    bool KeepGivenEntities();

    bool m_highlightsPicks = false;
    bool m_unhighlighted = false;
    bool m_leftAtPrompt = false;
    bool m_started = false;
    // The record came with its entities (a service's work list, a symbol to
    // place): the chart has no pick of its own to ask for them again.
    bool m_givenEntities = false;
    bool m_entitiesGone = false;
    // The record's points and ids when the first state last began.
    bool m_haveFirst = false;
    AcGePoint3dArray m_firstPoints;
    AcDbObjectIdArray m_firstIds;
};
