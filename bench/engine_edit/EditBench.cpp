// The editing actions on large sets; each should grow linearly with the set.
// BM_WindowStretch: a window stretch over 10k and 100k entities, a tenth of
// them hatches whose four boundary lines join the list as it is walked.
// BM_Scale: the scale command over the same sets (answered yes), the
// boundaries tested against the selection through a hash set.
// BM_NCopy: 1000 copies in a row of 10 entities.
#include <benchmark/benchmark.h>

#include "BenchHost.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/InputData.h"
#include "engine/edit/EditCharts.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"

namespace {

// n entities on a grid: nine of ten are lines, the tenth a hatch over a
// square of four boundary lines (appended besides). The ids of the n.
AcDbObjectIdArray EditDrawing(int n) {
    benchhost::NewDrawing(0, [](int) { return nullptr; });
    AcDbObjectIdArray ids(n);
    AcadDb* adb = TheAcadDb();
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 * (i % 1000);
        const double y = 10.0 * (i / 1000);
        AcDbObjectId id;
        if (i % 10 != 9) {
            auto* line = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 5, y + 5, 0));
            if (adb->AppendEntity(id, line, false) != Acad::eOk) {
                delete line;
                continue;
            }
            ids.append(id);
            continue;
        }
        const AcGePoint3d corners[4] = {AcGePoint3d(x, y, 0), AcGePoint3d(x + 5, y, 0),
                                        AcGePoint3d(x + 5, y + 5, 0), AcGePoint3d(x, y + 5, 0)};
        AcDbObjectIdArray loop;
        for (int k = 0; k < 4; ++k) {
            auto* side = new AcDbLine(corners[k], corners[(k + 1) % 4]);
            side->setVisibility(AcDb::kInvisible);
            if (adb->AppendEntity(id, side, false) == Acad::eOk)
                loop.append(id);
            else
                delete side;
        }
        auto* hatch = new AcDbHatch;
        hatch->setAssociative(true);
        hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
        hatch->appendLoop(AcDbHatch::kExternal, loop);
        if (adb->AppendEntity(id, hatch, false) != Acad::eOk) {
            delete hatch;
            continue;
        }
        ids.append(id);
    }
    return ids;
}

void BM_WindowStretch(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray ids = EditDrawing(n);
    // The window holds the upper right corner of every square and line.
    const double top = 10.0 * (n / 1000 + 1);
    const AcGePoint3dArray polygon = StretchWindow(AcGePoint3d(-1, -1, 0), AcGePoint3d(10000, top, 0));
    double sign = 1.0;
    for (auto _ : state) {
        AcDbObjectIdArray list = ids;
        ActionStretchBox::StretchEntities(list, AcGeVector3d(0.5 * sign, 0, 0), polygon);
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    acDocManager->closeAll();
}

void BM_Scale(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray ids = EditDrawing(n);
    ed::QueueInput input;
    ed::session().pushInput(&input);
    InputDataScale record;
    ActionScaleEntities action;
    // The scale goes back and forth between 1 and 2.
    double scale = 2.0;
    for (auto _ : state) {
        state.PauseTiming();
        record.ResetAll();
        record.m_ids->append(ids);
        record.m_points->append(AcGePoint3d(0, 0, 0));
        record.m_scaleValue = scale;
        input.push(L"Ja");
        state.ResumeTiming();
        action.Perform(&record);
        scale = scale == 2.0 ? 1.0 : 2.0;
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    acDocManager->closeAll();
}

void BM_NCopy(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int copies = static_cast<int>(state.range(0));
    ed::QueueInput input;
    ed::session().pushInput(&input);
    for (auto _ : state) {
        state.PauseTiming();
        const AcDbObjectIdArray ids = benchhost::NewDrawing(
            10, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(5, i, 0)); });
        InputDataTrans record(1, 0);
        record.m_ids->append(ids);
        record.m_points->append(AcGePoint3d(0, 0, 0));
        record.m_points->append(AcGePoint3d(20, 0, 0));
        input.push(L"");
        input.push(std::to_wstring(copies));
        state.ResumeTiming();
        ActionNCopyEntities().Perform(&record);
        state.PauseTiming();
        record.ClearIds();
        state.ResumeTiming();
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * copies * 10);
    acDocManager->closeAll();
}

BENCHMARK(BM_WindowStretch)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Scale)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NCopy)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
