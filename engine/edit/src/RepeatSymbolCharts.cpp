// The repeat of the remembered transform on picked entities, and the
// placement of entities a service has just inserted.
#include "engine/edit/EditCharts.h"

#include <climits>
#include <cstdlib>

#include "EditSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "db/resbuf.h"
#include "ed/aced.h"

void ReplayRepeatTransform(const AcDbObjectIdArray& ids) {
    CorvaneVars* vars = edit::Vars(AcDb::kForRead);
    if (!vars) return;
    const AcGeMatrix3d step = vars->GetRepeatMatrix(true);
    vars = edit::Vars(AcDb::kForRead);
    const int copy = vars ? vars->GetRepeatCopy(true) : 0;
    vars = edit::Vars(AcDb::kForRead);
    const Adesk::Int32 count = vars ? vars->GetRepeatNum(true) : 0;
    // The smallest int has no magnitude: it replays nothing, as 0 does.
    if (count == 0 || count == INT_MIN || !edit::IsFinite(step)) return;
    AcadDb* db = TheAcadDb();
    if (!db) return;
    const int mirror = count < 0 ? 1 : 0;
    const long steps = std::labs(static_cast<long>(count));
    // What lies on a locked layer is not moved, nor copied onto it, and the
    // user is told.
    AcDbObjectIdArray picked = ids;
    if (copy == 0)
        ReportLockedLayerUnchanged(CountOnLockedLayers(picked));
    else
        LeaveLockedForCopy(picked);
    // Each step starts from the picked entities, whatever copy mode says.
    edit::CopyModeOff off;
    AcGeMatrix3d xform = step;
    for (long i = 0; i < steps; ++i) {
        AcDbObjectIdArray sources = picked;
        db->TransformEntities(&sources, xform, copy, mirror);
        xform = xform * step;
    }
}

ActionRepeat::ActionRepeat() : ActionSelEntity(kTransformFilter, 0, 1, 1, 0) {}

int ActionRepeat::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && !input->m_ids->isEmpty()) ReplayRepeatTransform(*input->m_ids);
    input->ResetAll();
    return picked;
}

int ActionSymbol::Perform(InputData* input) {
    const int result = ActionMoveRotEntities::Perform(input);
    // From now on the entities stay and further drops make copies.
    if (auto* record = dynamic_cast<InputDataTrans*>(input)) {
        record->m_copyFlag = 1;
        record->m_extraValue = 1;
    }
    return result;
}

RepeatChart::RepeatChart(InputDataTrans* input)
    : ChartAction(1, input, edit::States().Pick(new ActionRepeat, 118).List()) {}

SymbolChart::SymbolChart(InputDataSymbol* input)
    : ChartAction(1, input,
                  edit::States()
                      .Drag(new Action, 6)
                      .DragRot(new ActionSymbol, 44, new SamplerMoveRotEntities)
                      .List()) {}

SymbolChart::~SymbolChart() {
    if (resbuf* empty = acutBuildList(RTSTR, L"", 0)) {
        acedPutSym(L"cv_setgroupname", empty);
        acutRelRb(empty);
    }
}
