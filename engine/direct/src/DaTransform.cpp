#include "DaTransform.h"

#include "cvacaddb/AcadDb.h"
#include "engine/core/ChartAction.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/InputData.h"
#include "ed/aced.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Without a builder every kind answers "not there".
ChartAction* NoTransformChart(TransformChart, InputDataTrans*) {
    return nullptr;
}

TransformChartBuilder gChartBuilder = NoTransformChart;

struct TransformRow {
    int copyFlag;
    TransformChart listChart;
    TransformChart pickChart;
};

// Codes 0 to 8; code 7 (repeat) has its own road.
constexpr TransformRow kTransforms[] = {
    {0, TransformChart::kMoveList, TransformChart::kMoveEnt},
    {1, TransformChart::kMoveList, TransformChart::kMoveEnt},
    {0, TransformChart::kRotateList, TransformChart::kRotateEnt},
    {1, TransformChart::kRotateList, TransformChart::kRotateEnt},
    {0, TransformChart::kMirrorList, TransformChart::kMirrorEnt},
    {1, TransformChart::kMirrorList, TransformChart::kMirrorEnt},
    {1, TransformChart::kNCopyList, TransformChart::kNCopy},
    {0, TransformChart::kRepeat, TransformChart::kRepeat},
    {0, TransformChart::kScaleList, TransformChart::kScale},
};

bool Gone(const AcDbObjectId& id) {
    return id.isNull() || !id.isValid() || id.isErased();
}

// The work list's entities that are still in the drawing and shown. With a work list
// of its own (SelectMode not 0) the entities erased since they were listed
// (host ERASE, U) leave it first: a transform would change nothing with
// them, or bring back copies of what is gone.
AcDbObjectIdArray LiveWorkList(AcadDb* db) {
    AcDbObjectIdArray live;
    if (!db) return live;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    const bool ownList = !vars || vars->GetSelectMode(true) != 0;
    if (ownList) {
        const AcDbObjectIdArray* listed = db->GetWorkListEntities();
        if (listed && std::any_of(listed->begin(), listed->end(), Gone)) {
            db->RemoveErasedEntitiesFromWorkList();
            db->HighlightWorkList(true);
        }
    }
    const AcDbObjectIdArray* work = db->GetWorkListEntities();
    if (!work) return live;
    for (const AcDbObjectId& id : *work)
        if (!Gone(id)) live.append(id);
    // What was listed and lies on a layer since frozen or turned off is not
    // seen: it is neither transformed nor copied, and stays listed for when
    // its layer is shown again. The user is told how many.
    LeaveHiddenOut(live);
    return live;
}

} // namespace

TransformChartBuilder DaTransform::SetChartBuilder(TransformChartBuilder builder) {
    TransformChartBuilder previous = gChartBuilder;
    gChartBuilder = builder ? builder : NoTransformChart;
    return previous;
}

TransformChartBuilder SetTransformChartBuilder(TransformChartBuilder builder) {
    return DaTransform::SetChartBuilder(builder);
}

int DaTransform::Execute(int code, const wchar_t*) {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    if (vars && vars->GetSelectMode(true) != 0) acedSSSetFirst(nullptr, nullptr);
    if (code < 0 || code > 8) return kNoSuchCode;
    return code == 7 ? Repeat() : StartTransform(code);
}

int DaTransform::StartTransform(int code) {
    if (code < 0 || code > 8 || code == 7) return kNoSuchCode;
    const TransformRow& row = kTransforms[code];
    const AcDbObjectIdArray work = LiveWorkList(TheAcadDb());
    auto* input = new InputDataTrans(row.copyFlag, 0);
    if (!work.isEmpty()) {
        input->m_ids->append(work);
        RunTransformChart(row.listChart, input);
    } else {
        RunTransformChart(row.pickChart, input);
    }
    return 1;
}

int DaTransform::Repeat() {
    AcadDb* db = TheAcadDb();
    const AcDbObjectIdArray work = LiveWorkList(db);
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    const Adesk::Int16 copy = vars ? vars->GetRepeatCopy(true) : 0;
    if (work.isEmpty()) {
        RunTransformChart(TransformChart::kRepeat, new InputDataTrans(copy, 0));
        return 1;
    }
    vars = TheCorvaneVars(AcDb::kForRead);
    const Adesk::Int32 count = vars ? vars->GetRepeatNum(true) : 1;
    vars = TheCorvaneVars(AcDb::kForRead);
    const AcGeMatrix3d step = vars ? vars->GetRepeatMatrix(true) : AcGeMatrix3d::kIdentity;
    const int mirror = count < 0 ? 1 : 0;
    // Step i applies the step transform i times: copies land i steps away,
    // moved entities go on by i steps.
    // Each step starts from the work list as it was: a copy that becomes
    // the selection (CopyMode) must not be the source of the next step.
    AcDbObjectIdArray sources = work;
    AcGeMatrix3d xform = step;
    const long steps = std::labs(static_cast<long>(count));
    // What lies on a locked layer is not moved, nor copied onto it, and the
    // user is told.
    if (copy == 0 && steps > 0) ReportLockedLayerUnchanged(CountOnLockedLayers(sources));
    if (copy != 0 && steps > 0) LeaveLockedForCopy(sources);
    for (long i = 0; i < steps; ++i) {
        AcDbObjectIdArray ids = sources;
        db->TransformEntities(&ids, xform, copy, mirror);
        xform = xform * step;
    }
    return kDone;
}

void DaTransform::RunTransformChart(TransformChart kind, InputDataTrans* input) {
    ChartAction* chart = gChartBuilder(kind, input);
    if (!chart) {
        acedAlert(L"Not implemented yet");
        delete input;
        return;
    }
    if (m_dispatcher)
        m_dispatcher->RunChart(chart);
    else
        delete chart;
}
