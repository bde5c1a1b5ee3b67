// One member added to a continued and to a running chain of 100 and 1000
// members: the chain action places and joins it, then the deferred passes
// realign the chain once, as the chart machine runs them after an action.
// The work must grow with the chain at most linearly. And one sample of
// the text drag on a member of a running chain of 100 and 1000 members,
// which must not depend on the chain's length at all.
#include <benchmark/benchmark.h>

#include "BenchHost.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorPasses.h"
#include "engine/core/InputData.h"
#include "engine/dimension/DimensionCharts.h"
#include "engine/input/JigMoveDims.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"

namespace {

constexpr double kStep = 10.0;

// Short vertical lines, one at each measured point.
AcDbEntity* MarkLine(int k) {
    return new AcDbLine(AcGePoint3d(kStep * k, 0, 0), AcGePoint3d(kStep * k, -5, 0));
}

void Passes() {
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
}

// The first member from x = 0 to x = kStep and the chain grown to `members`
// through the chart's own actions; the record as it stands for the next
// point. False when something is not made.
bool BuildChain(bool continued, int members, const AcDbObjectIdArray& marks, InputData& record) {
    AcDbDimension* first =
        Action2PointDim::NewRotatedDim(AcGePoint3d(0, 0, 0), AcGePoint3d(kStep, 0, 0),
                                       AcGePoint3d(kStep / 2, 20, 0), AcGeVector3d::kZAxis, 0.0);
    AcDbObjectId firstId;
    if (!DoesAcadDbExist() || TheAcadDb()->AppendEntity(firstId, first, false) != Acad::eOk) {
        delete first;
        return false;
    }
    record.ResetAll();
    record.m_points->append(AcGePoint3d(0, 0, 0));
    record.m_points->append(AcGePoint3d(kStep, 0, 0));
    record.m_points->append(AcGePoint3d(kStep / 2, 20, 0));
    record.m_ids->append(marks[0]);
    record.m_ids->append(marks[1]);
    record.m_ids->append(firstId);
    ActionContinueDim1 contFirst;
    ActionNCDim1 ncFirst;
    if ((continued ? contFirst.Perform(&record) : ncFirst.Perform(&record)) != kNextState) return false;
    for (int k = 2; k <= members; ++k) {
        record.m_points->append(AcGePoint3d(kStep * k, 0, 0));
        record.m_ids->append(marks[k]);
        ActionContinueDim2 contNext;
        ActionNCDim2 ncNext;
        if ((continued ? contNext.Perform(&record) : ncNext.Perform(&record)) != kStayState) return false;
    }
    Passes();
    return true;
}

void BM_AddChainMember(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const bool continued = state.range(0) == 1;
    const int members = static_cast<int>(state.range(1));
    // Room for the chain and for the members the iterations add.
    constexpr int kSpare = 4096;
    const AcDbObjectIdArray marks = benchhost::NewDrawing(members + kSpare + 1, MarkLine);
    InputData record;
    if (marks.length() != members + kSpare + 1 || !BuildChain(continued, members, marks, record)) {
        state.SkipWithError("chain not made");
        return;
    }
    int next = members + 1;
    for (auto _ : state) {
        if (next >= marks.length()) {
            state.SkipWithError("out of spare points");
            return;
        }
        record.m_points->append(AcGePoint3d(kStep * next, 0, 0));
        record.m_ids->append(marks[next]);
        ActionContinueDim2 contNext;
        ActionNCDim2 ncNext;
        benchmark::DoNotOptimize(continued ? contNext.Perform(&record) : ncNext.Perform(&record));
        Passes();
        ++next;
    }
    state.counters["members"] = members;
}

// One cursor sample of the text drag on a member of a running chain: the
// extension line follows the cursor.
void BM_MoveDimTextSample(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int members = static_cast<int>(state.range(0));
    const AcDbObjectIdArray marks = benchhost::NewDrawing(members + 1, MarkLine);
    InputData record;
    if (marks.length() != members + 1 || !BuildChain(false, members, marks, record)) {
        state.SkipWithError("chain not made");
        return;
    }
    // The record holds the chain's first member.
    InputData dragged;
    dragged.m_ids->append(record.m_ids->at(1));
    JigMoveDimText jig;
    if (jig.Start(&dragged) != 1) {
        state.SkipWithError("drag not started");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        jig.UpdatePreview(AcGePoint3d(kStep * members, 30.0 + (k % 16), 0));
        ++k;
    }
    jig.Cancel();
    state.counters["members"] = members;
}

BENCHMARK(BM_AddChainMember)
    ->ArgNames({"continued", "members"})
    ->Args({1, 100})
    ->Args({1, 1000})
    ->Args({0, 100})
    ->Args({0, 1000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveDimTextSample)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
