// The four deferred dimension reactor passes after every linked entity of a
// drawing moved: arcs with linked radial dimensions, a tenth of the
// dimensions also in continued chains of ten rotated dimensions. The moves
// (which only queue ids) are timed on their own; so are the passes.
// Lines with rotated dimensions join once the curve implementations give
// their definition points.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorPasses.h"
#include "db/AcDbArc.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "win/WinPath.h"
#include "install/CorvaneInstall.h"

namespace {

using AcGe::kPi;

// One stand-in machine and one drawing with the module loaded, for the run.
void Session() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-bench-dimpasses-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    cvinstall::EnsureDefaultInstallation();
    acDocManager->newDocument();
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24", false)) std::abort();
}

struct Drawing {
    std::vector<AcDbObjectId> arcs;  // every linked entity
    std::vector<AcDbObjectId> chain; // chain members moved as well
};

AcDbObjectId Append(AcDbEntity* ent) {
    ent->setDatabaseDefaults(acDocManager->curDocument()->database());
    AcDbObjectId id;
    if (TheAcadDb()->AppendEntity(id, ent, false) != Acad::eOk) std::abort();
    return id;
}

template <class T> T* Open(AcDbObjectId id) {
    T* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk) std::abort();
    return obj;
}

// n arcs with a linked radial dimension each; n / 10 rotated dimensions in
// continued chains of ten.
Drawing& DrawingOf(int n) {
    static std::map<int, Drawing> drawings;
    auto found = drawings.find(n);
    if (found != drawings.end()) return found->second;
    Session();
    Drawing& d = drawings[n];
    const double y0 = 1000.0 * static_cast<double>(drawings.size());
    for (int i = 0; i < n; ++i) {
        const AcGePoint3d c(30.0 * (i % 100), y0 + 30.0 * (i / 100), 0);
        const AcDbObjectId arc = Append(new AcDbArc(c, 10.0, 0.0, kPi / 2));
        const AcDbObjectId dim = Append(
            new AcDbRadialDimension(c, c + AcGeVector3d(10 / std::sqrt(2.0), 10 / std::sqrt(2.0), 0), 5.0));
        auto* a = Open<AcDbEntity>(arc);
        CvEntityProtocolsOf(a)->AttachEntDimReactor(a, dim, 0, 1);
        a->close();
        auto* m = Open<AcDbEntity>(dim);
        CvEntityProtocolsOf(m)->AttachDimEntReactor(m, arc, AcDbObjectId());
        m->close();
        d.arcs.push_back(arc);
    }
    AcDbObjectId first;
    for (int i = 0; i < n / 10; ++i) {
        const double x = 10.0 * (i % 10), y = y0 - 100.0 - 20.0 * (i / 10);
        const AcDbObjectId id = Append(new AcDbRotatedDimension(
            0.0, AcGePoint3d(x, y, 0), AcGePoint3d(x + 10, y, 0), AcGePoint3d(x, y + 5, 0)));
        auto* dim = Open<AcDbDimension>(id);
        if (i % 10 == 0) {
            CvEntityProtocolsOf(dim)->CreateContDimChain(dim);
            first = id;
        } else {
            auto* head = Open<AcDbDimension>(first);
            head->downgradeOpen();
            CvEntityProtocolsOf(dim)->JoinContDimChain(dim, head);
            head->close();
        }
        dim->close();
        d.chain.push_back(id);
    }
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
    return d;
}

// Moves every linked entity and every chain member a little: only queues ids.
void MoveAll(const Drawing& d, double dx) {
    const AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(dx, 0, 0));
    for (const AcDbObjectId& id : d.arcs) {
        auto* e = Open<AcDbEntity>(id);
        e->transformBy(m);
        e->close();
    }
    for (const AcDbObjectId& id : d.chain) {
        auto* e = Open<AcDbEntity>(id);
        e->transformBy(m);
        e->close();
    }
}

void RunPasses() {
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
}

void BM_Moves(benchmark::State& state) {
    const Drawing& d = DrawingOf(static_cast<int>(state.range(0)));
    double dx = 1.0;
    for (auto _ : state) {
        MoveAll(d, dx);
        dx = -dx;
        state.PauseTiming();
        RunPasses();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.arcs.size() + d.chain.size()));
}

void BM_Passes(benchmark::State& state) {
    const Drawing& d = DrawingOf(static_cast<int>(state.range(0)));
    double dx = 1.0;
    for (auto _ : state) {
        state.PauseTiming();
        MoveAll(d, dx);
        dx = -dx;
        state.ResumeTiming();
        RunPasses();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.arcs.size() + d.chain.size()));
}

BENCHMARK(BM_Moves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Passes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
