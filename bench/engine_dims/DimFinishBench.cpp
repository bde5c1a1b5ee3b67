// One finished, linked two-point dimension: the jig appends it
// (Jig2PointDim2's Start) and the chart's action finishes it and links it to
// a line's end and a circle's centre (Action2PointDim), in drawings that
// already hold 1k and 10k dimensions linked the same way. The engine's part
// must not grow with the number of linked dimensions present.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchHost.h"
#include "engine/core/InputData.h"
#include "engine/dimension/DimensionCharts.h"
#include "engine/input/JigDims.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"

namespace {

// A line and a circle per pair k / 2, 100 units apart.
AcDbEntity* PairEntity(int k) {
    const double y = 100.0 * (k / 2);
    if (k % 2 == 0) return new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
    return new AcDbCircle(AcGePoint3d(30, y, 0), AcGeVector3d::kZAxis, 5);
}

// Makes and links the dimension from the line's end to the circle's centre.
bool LinkedDimension(AcDbObjectId line, AcDbObjectId circle, double y) {
    InputData record;
    record.m_points->append(AcGePoint3d(10, y, 0));
    record.m_points->append(AcGePoint3d(30, y, 0));
    record.m_ids->append(line);
    record.m_ids->append(circle);
    Jig2PointDim2 jig;
    if (!jig.Start(&record)) return false;
    record.m_points->append(AcGePoint3d(20, y + 8, 0));
    Action2PointDim action;
    action.Perform(&record);
    return true;
}

void BM_LinkedTwoPointDimension(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int present = static_cast<int>(state.range(0));
    // The pairs of the present dimensions, and kSpare pairs that the measured
    // dimensions take in turn, so that no entity's reactor list grows much.
    constexpr int kSpare = 256;
    const AcDbObjectIdArray ids = benchhost::NewDrawing(2 * (present + kSpare), PairEntity);
    if (ids.length() != 2 * (present + kSpare)) {
        state.SkipWithError("drawing not made");
        return;
    }
    for (int i = 0; i < present; ++i)
        if (!LinkedDimension(ids[2 * i], ids[2 * i + 1], 100.0 * i)) {
            state.SkipWithError("dimension not made");
            return;
        }
    int k = 0;
    for (auto _ : state) {
        const int pair = present + k;
        if (!LinkedDimension(ids[2 * pair], ids[2 * pair + 1], 100.0 * pair)) {
            state.SkipWithError("dimension not made");
            return;
        }
        k = (k + 1) % kSpare;
    }
    state.counters["linked_present"] = present;
}

BENCHMARK(BM_LinkedTwoPointDimension)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
