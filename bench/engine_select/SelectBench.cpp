// A pick in a state after others: ActionSelEntity selects the entity at the
// record's point, takes its drawing scale and highlights every id of the
// record (those of the earlier states too). 1k, 10k and 100k ids: the time
// should grow with the count, not its square.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "BenchHost.h"
#include "engine/input/ActionSelEntity.h"
#include "engine/core/InputData.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace {

// A new drawing with n short lines, ten units apart; their ids go into the
// record.
void DrawingOfLines(int n, InputData& record) {
    *record.m_ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(1, 10.0 * i, 0)); });
}

void BM_PickHighlightingTheRecord(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    auto record = std::make_unique<InputData>();
    DrawingOfLines(n, *record);
    if (record->m_ids->length() != n) {
        state.SkipWithError("drawing not made");
        return;
    }
    ActionSelEntity action(L"", 1, 0, 0, 0);
    const AcGePoint3d pick(0.5, 0, 0);
    for (auto _ : state) {
        record->m_points->append(pick);
        if (action.Perform(record.get()) != kNextState || record->m_ids->length() != n + 1) {
            state.SkipWithError("nothing picked");
            break;
        }
        // The picked id goes again; the record stays at n ids.
        record->m_ids->removeLast();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The record unhighlights its ids when it goes; no command runs here.
    record->ClearIds();
}

BENCHMARK(BM_PickHighlightingTheRecord)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
