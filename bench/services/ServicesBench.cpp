// The direct-action services on large work lists, each request sent through
// the document's dispatcher as "CV" sends it.
//
// BM_RepeatTransform: "CV 1004 7" with the stored transform repeated three
// times, copying, on a work list of 1k, 10k and 100k lines (three copies of
// every line). The time should grow with the count, not its square.
// BM_UnitFactorUpdate: "CV 1006 29" (dimension unit metre) answered "Ja" on a
// drawing of 1k, 10k and 100k dimensions: every dimension gets the new unit
// factor and suffix and its picture remade. Time and memory (the drawing and
// its undo records included) should grow with the count.
// BM_UnitFactorUpdateCold: the same request once in a child process on
// memory it has never touched (its cpu_s includes the copy-on-write faults
// on the drawing the parent made); peak_per_dim and kept_per_dim are the bytes
// the request needs at most and keeps (its undo records) per dimension.
// BM_GroupsToBlocks: "CV 1002 18" answered "Ja" on a work list of 10k and
// 100k lines in groups of ten: each group found once and made a block.
// BM_BalloonGroups: "CV 1008 3 0" on the same work list: the groups found
// once each (the add-on is missing and says so once).
// BM_CoordList: "CV 1003 16" writing the sorted coordinate list of 1k and
// 10k markers (the host's extraction, then the sort).
// BM_SymbolInsert: "CV 1003 6" inserting a symbol drawing of 10k lines in
// 100 groups and placing it.
// Each should grow with the count (n log n for the sort), not its square.
// (More requests of the services join here as their own benchmarks.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>

#include "BenchHost.h"
#include "ChildRun.h"
#include "GroupDrawings.h"
#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbLine.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/SupportPath.h"
#include "install/CorvaneInstall.h"
#include "win/WinFile.h"

namespace {

// A new drawing with n short lines, ten units apart, all in the work list.
bool DrawingWithWorkList(int n) {
    const AcDbObjectIdArray ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(1, 10.0 * i, 0)); });
    if (ids.length() != n) return false;
    AcadDb* db = TheAcadDb();
    if (!db) return false;
    db->AddToWorkList(&ids);
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    if (!vars) return false;
    vars->SetRepeatTransform(AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)), 1, 3, true);
    return db->NumWorkListEntities() == n;
}

int ModelSpaceCount() {
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, acDocManager->curDocument()->database()->modelSpaceId(), AcDb::kForRead) !=
        Acad::eOk)
        return -1;
    int count = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step())
        ++count;
    delete it;
    ms->close();
    return count;
}

void BM_RepeatTransform(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithWorkList(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(1004, 7, L"arg");
        state.PauseTiming();
        const bool copied = ModelSpaceCount() == 4 * n;
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("not three copies of each line");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

BENCHMARK(BM_RepeatTransform)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A new drawing with n rotated dimensions, ten units apart.
bool DrawingWithDimensions(int n) {
    return benchhost::NewDrawing(n, [](int i) {
               return new AcDbRotatedDimension(0.0, AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(20, 10.0 * i, 0),
                                               AcGePoint3d(10, 10.0 * i + 5, 0), L"", AcDbObjectId());
           }).length() == n;
}

void BM_UnitFactorUpdate(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    ed::QueueInput input;
    ed::session().pushInput(&input);
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithDimensions(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        input.push(L"Ja");
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(1006, 29, L"arg");
        state.PauseTiming();
        const bool answered =
            input.remaining() == 0 && acDocManager->curDocument()->database()->dimlfac() == 0.001;
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("the question was not asked or the factor not set");
            break;
        }
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

BENCHMARK(BM_UnitFactorUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnitFactorUpdateCold(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    ed::QueueInput input;
    ed::session().pushInput(&input);
    benchchild::Figures f;
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithDimensions(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        f = benchchild::Run([&] {
            input.push(L"Ja");
            dispatcher->Dispatch(1006, 29, L"arg");
            return input.remaining() == 0 && acDocManager->curDocument()->database()->dimlfac() == 0.001;
        });
        if (!f.ok) {
            state.SkipWithError("the question was not asked or the factor not set");
            break;
        }
        state.SetIterationTime(f.cpuSeconds);
    }
    ed::session().popInput(&input);
    state.counters["cpu_s"] = f.cpuSeconds;
    state.counters["peak_per_dim"] = f.peakAbove() / n;
    state.counters["kept_per_dim"] = f.keptAbove() / n;
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

BENCHMARK(BM_UnitFactorUpdateCold)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// ---------------------------------------------------------------- groups, coordinates, symbols

constexpr int kSmallGroup = 10;

void RunGroupRequest(benchmark::State& state, int exeId, int subId, const wchar_t* args,
                     const wchar_t* answer) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    ed::QueueInput input;
    ed::session().pushInput(&input);
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = benchhost::GroupedWorkList(n, kSmallGroup);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        if (answer) input.push(answer);
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(exeId, subId, args);
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

void BM_GroupsToBlocks(benchmark::State& state) {
    RunGroupRequest(state, 1002, 18, L"arg", L"Ja");
}
BENCHMARK(BM_GroupsToBlocks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BalloonGroups(benchmark::State& state) {
    RunGroupRequest(state, 1008, 3, L"0", nullptr);
}
BENCHMARK(BM_BalloonGroups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A new drawing of n coordinate markers, numbered from n down to 1.
bool DrawingWithMarkers(int n) {
    benchhost::NewDrawing(0, [](int) { return nullptr; });
    AcadDb* db = TheAcadDb();
    if (!db) return false;
    AcDbObjectId block;
    if (db->CreateBlock(block, AcGePoint3d::kOrigin, L"CV_COORD1_0") != Acad::eOk) return false;
    AcDbBlockTableRecord* model = nullptr;
    if (db->OpenModelBlock(model) != Acad::eOk) return false;
    for (int i = 0; i < n; ++i) {
        auto* made = new AcDbBlockReference(AcGePoint3d(i, i, 0), block);
        AcDbObjectId id;
        if (db->FastAppendEntity(id, made, model, false) != Acad::eOk) {
            delete made;
            continue;
        }
        // The append closed it.
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk) continue;
        const std::pair<const wchar_t*, std::wstring> values[] = {
            {L"CV_COORD1", std::to_wstring(n - i)},
            {L"CV_COORDXPOS", std::to_wstring(i)},
            {L"CV_COORDYPOS", std::to_wstring(2 * i)},
        };
        for (const auto& [tag, text] : values) {
            auto* att = new AcDbAttribute(AcGePoint3d::kOrigin, text.c_str(), tag);
            ref->appendAttribute(att);
            att->close();
        }
        ref->close();
    }
    model->close();
    return true;
}

void BM_CoordList(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // The extraction template is the installation's, on the support path.
    ed::supportPath().push_back(cvinstall::SupportFolder());
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithMarkers(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(1003, 16, L"C:\\Users\\corvane\\coordlist.txt");
        state.PauseTiming();
        int lines = 0;
        if (std::FILE* f = _wfopen(L"C:\\Users\\corvane\\coordlist.txt", L"r")) {
            wchar_t buffer[512];
            while (std::fgetws(buffer, 512, f))
                ++lines;
            std::fclose(f);
        }
        state.ResumeTiming();
        if (lines != n) {
            state.SkipWithError("the list does not hold every marker");
            break;
        }
    }
    ed::supportPath().pop_back();
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}
BENCHMARK(BM_CoordList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SymbolInsert(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const wchar_t* file = L"C:\\Users\\corvane\\symbol.dwg";
    if (!benchhost::GroupedWorkList(n, n / 100) ||
        acDocManager->curDocument()->database()->saveAs(file) != Acad::eOk) {
        state.SkipWithError("symbol not made");
        return;
    }
    ed::QueueInput input;
    ed::session().pushInput(&input);
    for (auto _ : state) {
        state.PauseTiming();
        benchhost::NewDrawing(0, [](int) { return nullptr; });
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        input.push(L"0,0");
        input.push(L"10,0");
        state.ResumeTiming();
        if (!dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(1003, 6, file);
        state.PauseTiming();
        const bool placed = input.remaining() == 0;
        state.ResumeTiming();
        if (!placed) {
            state.SkipWithError("the symbol was not placed");
            break;
        }
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}
BENCHMARK(BM_SymbolInsert)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
