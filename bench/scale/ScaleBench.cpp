// Interaction and group work at drawing scale. Each benchmark measures two
// sizes in the same run and reports their ratio (the larger case's median
// time over the smaller case's median time), so that a loaded machine moves
// both alike. Run it pinned to one core in a release build:
//   taskset -c 0 build/bench/bin/bench_scale   (0: a processor the shell may use)
// Counters: small_s and large_s the medians in seconds, ratio their ratio.
//
// BM_EngineLinesInOneScript: 1k and 10k engine lines ("cv 1000 1 x", two
//   points, Esc), each in one script on a new drawing; each line picks and
//   snaps at its points. Linear work gives 10; wanted within 12.
// BM_EngineLinesInLargeDrawing: 100 engine lines in a drawing of 1k lines and
//   in one of 1M lines, after a first line (which may build an index): the
//   lines should cost what they touch, not what the drawing holds; wanted
//   within 3.
// BM_WindowOf100: a window selection ("_W") that takes 100 lines in drawings
//   of 10k and 1M lines, after a first one; wanted within 3.
// BM_GroupsToBlocks10kTo100k: "CV 1002 18" answered "Ja" on a work list of
//   10k and 100k lines in groups of ten; wanted within 12.
// The siblings of that conversion, each on 10k and 100k lines in groups of
// ten on the work list, each checked to have done its work; wanted within 12:
//   BM_GroupsMade10kTo100k: the groups of ten made of the lines;
//   BM_GroupsExploded10kTo100k: every group dissolved into the root;
//   BM_BlocksToGroups10kTo100k: "CV 1002 17" answered "Ja" on the work list
//     of the group block references "CV 1002 18" made (untimed);
//   BM_GroupsCopied10kTo100k: the host's COPY of all, every group copied;
//   BM_GroupsErased10kTo100k: "CV 1002 1" answered "Ja" (the work list
//     erased; the emptied groups stay until a purge).
// BM_GroupTree1kTo10k: a group tree of 1k and 10k groups (two levels, at most
//   100 children each, 10 lines per group) built; wanted within 12.
// BM_OpenLispAcrossLines: one LISP expression left open over 16k and 160k
//   script lines ("(progn", a line "1" each, ")") read and run; wanted
//   within 12.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "GroupDrawings.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "engine/core/CommandDispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Times `run(size)` `times` times for each size (after `prepare(size)`,
// untimed, before each) and reports the medians and their ratio. Three runs
// of each size: the first run of a size touches memory the process never had
// and pays for faulting it in, so a median of runs of the smaller size beside
// a single run of the larger one would compare warm memory with cold.
void Ratio(benchmark::State& state, int small, int large, int smallTimes, int largeTimes,
           const std::function<bool(int)>& prepare, const std::function<void(int)>& run) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    for (auto _ : state) {
        std::vector<double> ts, tl;
        for (int i = 0; i < smallTimes; ++i) {
            if (!prepare(small)) {
                state.SkipWithError("drawing not made");
                return;
            }
            ts.push_back(seconds([&] { run(small); }));
        }
        for (int i = 0; i < largeTimes; ++i) {
            if (!prepare(large)) {
                state.SkipWithError("drawing not made");
                return;
            }
            tl.push_back(seconds([&] { run(large); }));
        }
        const double s = median(ts), l = median(tl);
        state.SetIterationTime(l);
        state.counters["small_s"] = s;
        state.counters["large_s"] = l;
        state.counters["ratio"] = s > 0 ? l / s : 0;
    }
    acDocManager->closeAll();
}

// Runs the script's lines through the command line of the current drawing.
void RunScript(const std::string& text) {
    ed::ScriptInput script(text);
    ed::session().pushInput(&script);
    ed::session().runCommandLoop();
    ed::session().popInput(&script);
}

// n engine lines, each from (x, y) to (x + 8, y + 3), y going up by 10.
std::string EngineLines(int n, double x, double y0) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        const double y = y0 + 10.0 * i;
        s += "cv 1000 1 x\n" + std::to_string(x) + "," + std::to_string(y) + "\n" + std::to_string(x + 8) +
             "," + std::to_string(y + 3) + "\n^C\n";
    }
    return s;
}

// The entities of the current drawing's model space, erased ones included.
size_t ModelCount() {
    AcDbBlockTableRecord* ms = nullptr;
    AcDbDatabase* db = acDocManager->curDocument()->database();
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
    const size_t n = ms->entityIds().size();
    ms->close();
    return n;
}

// The script of engine lines, checked to have drawn them.
void RunEngineLines(int n, double x, double y0) {
    const size_t before = ModelCount();
    RunScript(EngineLines(n, x, y0));
    if (ModelCount() < before + static_cast<size_t>(n)) {
        const std::wstring& t = ed::session().transcript();
        fprintf(stderr, "engine lines not drawn: %zu -> %zu\n%ls\n", before, ModelCount(),
                t.substr(t.size() > 2000 ? t.size() - 2000 : 0).c_str());
        std::abort();
    }
}

// A drawing of n short lines on a grid of 1000 columns, 10 units apart.
bool GridDrawing(int n) {
    const AcDbObjectIdArray ids = benchhost::NewDrawing(n, [](int i) {
        const double x = 10.0 * (i % 1000), y = 10.0 * (i / 1000);
        return new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 4, y + 2, 0));
    });
    return ids.length() == n;
}

void BM_EngineLinesInOneScript(benchmark::State& state) {
    Ratio(
        state, 1000, 10000, 3, 3, [](int) { return GridDrawing(0); }, [](int n) { RunEngineLines(n, 0, 0); });
}
BENCHMARK(BM_EngineLinesInOneScript)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_EngineLinesInLargeDrawing(benchmark::State& state) {
    constexpr int kLines = 100;
    Ratio(
        state, 1000, 1000000, 3, 3,
        [](int n) {
            // The first line after the drawing is made is not timed.
            if (!GridDrawing(n)) return false;
            RunEngineLines(1, -200, 0);
            return true;
        },
        [](int) { RunEngineLines(kLines, -100, 0); });
}
BENCHMARK(BM_EngineLinesInLargeDrawing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_WindowOf100(benchmark::State& state) {
    constexpr int kSelections = 50;
    Ratio(
        state, 10000, 1000000, 3, 3,
        [](int n) {
            if (!GridDrawing(n)) return false;
            ads_name ss;
            ads_point a = {-1, -1, 0}, b = {95, 95, 0};
            if (acedSSGet(L"_W", a, b, nullptr, ss) != RTNORM) return false;
            Adesk::Int32 count = 0;
            acedSSLength(ss, &count);
            acedSSFree(ss);
            return count == 100;
        },
        [](int) {
            for (int i = 0; i < kSelections; ++i) {
                ads_name ss;
                ads_point a = {-1, -1, 0}, b = {95, 95, 0};
                if (acedSSGet(L"_W", a, b, nullptr, ss) == RTNORM) acedSSFree(ss);
            }
        });
}
BENCHMARK(BM_WindowOf100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// What a group benchmark leaves in the current drawing: its live lines and
// block references in model space and its top-level groups.
struct GroupCounts {
    int lines = 0, references = 0, groups = 0;
};

GroupCounts CountGroupWork() {
    GroupCounts c;
    AcDbBlockTableRecord* ms = nullptr;
    AcDbDatabase* db = acDocManager->curDocument()->database();
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
        for (const AcDbObjectId& id : ms->entityIds()) {
            if (id.isErased()) continue;
            if (id.objectClass() == AcDbLine::desc()) ++c.lines;
            if (id.objectClass() == AcDbBlockReference::desc()) ++c.references;
        }
        ms->close();
    }
    GroupManager* gm = TheGroupMgr();
    AcDbDictionary* root = nullptr;
    if (gm && gm->EnsureRootGroup() == Acad::eOk &&
        acdbOpenObject(root, gm->GetRootGroupDictId(), AcDb::kForRead) == Acad::eOk) {
        AcDbObjectIdArray children;
        int members = 0;
        gm->GetChildGroups(root, children, members);
        c.groups = children.length();
        root->close();
    }
    return c;
}

// Stops the program when a group benchmark did not do its work: a figure of
// work left undone would look fast.
void RequireGroupWork(const char* what, int n, GroupCounts want) {
    const GroupCounts got = CountGroupWork();
    if (got.lines == want.lines && got.references == want.references && got.groups == want.groups) return;
    fprintf(stderr, "%s on %d lines: %d lines, %d references, %d groups; wanted %d, %d, %d\n", what, n,
            got.lines, got.references, got.groups, want.lines, want.references, want.groups);
    std::abort();
}

// Runs the work-list service `code` of the current drawing, answering its
// question "Ja".
void WorkListService(int code) {
    ed::QueueInput input;
    ed::session().pushInput(&input);
    input.push(L"Ja");
    if (CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher())
        dispatcher->Dispatch(1002, code, L"arg");
    ed::session().popInput(&input);
}

constexpr int kGroupSize = 10;

void BM_GroupsToBlocks10kTo100k(benchmark::State& state) {
    Ratio(
        state, 10000, 100000, 3, 3, [](int n) { return benchhost::GroupedWorkList(n, kGroupSize); },
        [](int n) {
            WorkListService(18);
            RequireGroupWork("groups made blocks", n, {0, n / kGroupSize, 0});
        });
}
BENCHMARK(BM_GroupsToBlocks10kTo100k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_GroupsMade10kTo100k(benchmark::State& state) {
    static AcDbObjectIdArray lines;
    Ratio(
        state, 10000, 100000, 3, 3,
        [](int n) {
            lines = benchhost::NewDrawing(n, [](int i) {
                return new AcDbLine(AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(1, 10.0 * i, 0));
            });
            return lines.length() == n;
        },
        [](int n) {
            benchhost::GroupLines(lines, kGroupSize);
            RequireGroupWork("groups made", n, {n, 0, n / kGroupSize});
        });
}
BENCHMARK(BM_GroupsMade10kTo100k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_GroupsExploded10kTo100k(benchmark::State& state) {
    Ratio(
        state, 10000, 100000, 3, 3, [](int n) { return benchhost::GroupedWorkList(n, kGroupSize); },
        [](int n) {
            GroupManager* gm = TheGroupMgr();
            AcDbDictionary* root = nullptr;
            AcDbObjectIdArray groups;
            int members = 0;
            if (acdbOpenObject(root, gm->GetRootGroupDictId(), AcDb::kForRead) == Acad::eOk) {
                gm->GetChildGroups(root, groups, members);
                root->close();
            }
            for (const AcDbObjectId& group : groups)
                gm->ExplodeGroup(group, true);
            RequireGroupWork("groups exploded", n, {n, 0, 0});
        });
}
BENCHMARK(BM_GroupsExploded10kTo100k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_BlocksToGroups10kTo100k(benchmark::State& state) {
    Ratio(
        state, 10000, 100000, 3, 3,
        [](int n) {
            if (!benchhost::GroupedWorkList(n, kGroupSize)) return false;
            WorkListService(18);
            // The references on the work list.
            AcDbObjectIdArray refs;
            AcDbBlockTableRecord* ms = nullptr;
            if (acdbOpenObject(ms, acDocManager->curDocument()->database()->modelSpaceId(), AcDb::kForRead) !=
                Acad::eOk)
                return false;
            for (const AcDbObjectId& id : ms->entityIds())
                if (!id.isErased() && id.objectClass() == AcDbBlockReference::desc()) refs.append(id);
            ms->close();
            TheAcadDb()->AddToWorkList(&refs);
            return refs.length() == n / kGroupSize;
        },
        [](int n) {
            WorkListService(17);
            // Each group made of a block keeps its origin as a marker reference.
            RequireGroupWork("blocks made groups", n, {n, n / kGroupSize, n / kGroupSize});
        });
}
BENCHMARK(BM_BlocksToGroups10kTo100k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_GroupsCopied10kTo100k(benchmark::State& state) {
    Ratio(
        state, 10000, 100000, 3, 3, [](int n) { return benchhost::GroupedWorkList(n, kGroupSize); },
        [](int n) {
            RunScript("_COPY\nALL\n\n0,0\n20,0\n");
            RequireGroupWork("groups copied", n, {2 * n, 0, 2 * n / kGroupSize});
        });
}
BENCHMARK(BM_GroupsCopied10kTo100k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_GroupsErased10kTo100k(benchmark::State& state) {
    Ratio(
        state, 10000, 100000, 3, 3, [](int n) { return benchhost::GroupedWorkList(n, kGroupSize); },
        [](int n) {
            WorkListService(1);
            // The emptied groups stay until they are purged.
            RequireGroupWork("groups erased", n, {0, 0, n / kGroupSize});
        });
}
BENCHMARK(BM_GroupsErased10kTo100k)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_GroupTree1kTo10k(benchmark::State& state) {
    Ratio(
        state, 1000, 10000, 3, 3,
        [](int) {
            if (!GridDrawing(0)) return false;
            TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
            return TheGroupMgr() != nullptr;
        },
        [](int n) { benchhost::BuildGroupTree(TheGroupMgr(), n); });
}
BENCHMARK(BM_GroupTree1kTo10k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_OpenLispAcrossLines(benchmark::State& state) {
    Ratio(
        state, 16384, 163840, 3, 3, [](int) { return GridDrawing(0); },
        [](int n) {
            std::string text = "(progn\n";
            for (int i = 0; i < n; ++i)
                text += "1\n";
            text += ")\n";
            RunScript(text);
        });
}
BENCHMARK(BM_OpenLispAcrossLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
