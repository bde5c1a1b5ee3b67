/*
 * Runs a chart as a state machine: each state pairs a getter, which asks for one input and writes
 * it into the shared InputData, with an optional action that consumes it and returns the next
 * step. The chart owns the record, the state list and every getter and action in it. A cancelled
 * Run keeps the state index and the input, so a later Run continues there, while Restart first
 * goes back to the snapshot taken at state 0. Dimension updates and a graphics flush follow each
 * accepted state.
 */
#include "engine/core/ChartAction.h"

#include "cvacaddb/DimReactorPasses.h"
#include "engine/core/GetPointBase.h"
#include "engine/core/InputData.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbTransactionManager.h"
#include "ed/AcApDocManager.h"

int Action::Perform(InputData*) {
    return kNextState;
}

ChartAction::ChartAction(int repeat, InputData* input, ISList* states) : m_input(input), m_repeat(repeat) {
    TakeStates(states);
}

ChartAction::ChartAction(int repeat, ISList* states) : m_repeat(repeat) {
    TakeStates(states);
}

// Copies the pair pointers into the chart's own list, which then owns the pairs; the caller's list
// object is not deleted here. A null pair would end the copy early.
void ChartAction::TakeStates(ISList* states) {
    m_states = new ISList;
    if (!states) return;
    ISListIter it(*states);
    while (void* pair = it.Next())
        m_states->Append(pair);
}

ChartAction::~ChartAction() {
    delete m_input;
    while (!m_states->IsEmpty()) {
        auto* pair = static_cast<ChartState*>(m_states->PopFront());
        if (!pair) continue;
        delete pair->getter;
        delete pair->action;
        delete pair;
    }
    delete m_states;
}

void ChartAction::Reset() {
    if (m_input) m_input->ResetAll();
    m_stateIndex = 0;
}

// Unlike Reset, this keeps what the chart held on entering state 0: entities given at the start
// stay, points typed later go. Without a snapshot it falls back to Reset.
void ChartAction::Restart() {
    if (!m_haveFirst || !m_input || !m_input->m_points || !m_input->m_ids) {
        Reset();
        return;
    }
    *m_input->m_points = m_firstPoints;
    *m_input->m_ids = m_firstIds;
    m_input->m_previewIds.setLogicalLength(0);
    m_stateIndex = 0;
}

namespace {

// After every action: dimensions follow the changed geometry, then the
// screen catches up.
void AfterAction() {
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
    if (AcApDocument* doc = acDocManager->curDocument()) {
        if (AcDbTransactionManager* tm = doc->transactionManager()) {
            tm->queueForGraphicsFlush();
            tm->flushGraphics();
        }
    }
}

} // namespace

int ChartAction::Cancelled() {
    if (m_highlightsPicks && m_repeat == 1 && m_input && m_input->m_ids && !m_input->m_ids->isEmpty()) {
        m_input->HighlightIds(false);
        m_unhighlighted = true;
    }
    return 1;
}

bool ChartAction::PicksGone() const {
    if (!m_input || !m_input->m_ids) return false;
    for (const AcDbObjectId& id : *m_input->m_ids) {
        if (id.isNull() || m_input->m_previewIds.contains(id)) continue;
        if (!id.isValid() || id.isErased()) return true;
    }
    return false;
}

// Compacts the list in place, keeping the order. With ids A (erased), P (a preview) and B it
// leaves P, B and returns true; with A and P it leaves P and returns false.
bool ChartAction::KeepGivenEntities() {
    if (!m_input || !m_input->m_ids) return false;
    AcDbObjectIdArray& ids = *m_input->m_ids;
    // A preview of the current state's drag is the chart's own: it stays
    // (its state brings it back) but is nothing to work on.
    int kept = 0;
    bool left = false;
    for (int i = 0; i < ids.length(); ++i) {
        const AcDbObjectId id = ids[i];
        const bool preview = m_input->m_previewIds.contains(id);
        if (!preview && (id.isNull() || !id.isValid() || id.isErased())) continue;
        ids[kept++] = id;
        left = left || !preview;
    }
    ids.setLogicalLength(kept);
    return left;
}

int ChartAction::Run() {
    const int count = m_states->Count();
    // The first Run settles whether the entities were given or are picked by the states. Later,
    // given ones are filtered and the chart ends once none is left, while a single erased pick
    // sends a picking chart back to its first state.
    if (!m_started) {
        m_started = true;
        m_givenEntities = m_input && m_input->m_ids && !m_input->m_ids->isEmpty();
    } else if (!m_givenEntities && PicksGone()) {
        Reset();
        m_unhighlighted = false;
    }
    m_entitiesGone = false;
    if (m_givenEntities && !KeepGivenEntities()) {
        // Erased, or taken back by U: a transform or a placement of them
        // would change nothing, or bring back copies of what is gone.
        m_entitiesGone = true;
        m_leftAtPrompt = false;
        m_unhighlighted = false;
        return 0;
    }
    if (m_unhighlighted) {
        m_unhighlighted = false;
        if (m_input && m_input->m_ids && !m_input->m_ids->isEmpty()) m_input->HighlightIds(true);
    }
    m_leftAtPrompt = false;
    for (;;) {
        if (m_stateIndex >= count || m_stateIndex < 0) return 0;
        // Taken at each entry to state 0, so a repeating chart restarts from its latest round, not
        // its first.
        if (m_stateIndex == 0 && m_input && m_input->m_points && m_input->m_ids) {
            m_firstPoints = *m_input->m_points;
            m_firstIds = *m_input->m_ids;
            m_haveFirst = true;
        }
        ISListIter it(*m_states);
        auto* pair = static_cast<ChartState*>(it.Next());
        for (int i = 0; i < m_stateIndex; ++i)
            pair = static_cast<ChartState*>(it.Next());

        if (m_input) m_input->m_option = '0';
        pair->getter->Begin();
        int got = GetPointBase::kAskAgain;
        while ((got = pair->getter->Acquire(m_input)) == GetPointBase::kAskAgain) {
        }
        // kInputError lands here too. The index stays, so the next Run asks the same state again.
        if (got != GetPointBase::kAccepted) {
            pair->getter->End();
            m_leftAtPrompt = true;
            return Cancelled();
        }
        const int code = pair->action ? pair->action->Perform(m_input) : kNextState;
        pair->getter->End();
        // What the state's drag made is now the chart's own result.
        if (m_input) m_input->m_previewIds.setLogicalLength(0);
        AfterAction();

        switch (code) {
        case kAbortChart:
            return Cancelled();
        case kNextState:
            ++m_stateIndex;
            // With three states the index goes 2, 3, then back to 0, which ends the chart below
            // unless it repeats.
            if (m_stateIndex == count) m_stateIndex = 0;
            break;
        case kStayState:
            break;
        case kPreviousState:
            if (m_stateIndex > 0) --m_stateIndex;
            break;
        default:
            // Other codes are the index of the state to go to; one outside the list ends the chart
            // at the top of the loop.
            m_stateIndex = code;
            break;
        }
        if (m_stateIndex == 0 && m_repeat != 1) return 0;
    }
}
