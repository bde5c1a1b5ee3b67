// The group tree of large drawings, as the engine and the group editor use
// it: trees of 1k and 10k groups (two levels, at most 100 children each, 10
// lines per group) made, looked up entity by entity, expanded, walked and
// purged, made into group blocks and back, redrawn and listed; one group of
// 100k lines joined and read; and the draw order of two groups among 100k
// lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GroupDrawings.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "win/WinPath.h"

namespace {

// Most benchmarks take a new current drawing from NewDrawing, let the benchhost helpers fill it
// with a group tree or loose lines, and time GroupManager calls on it. Where the measured call
// leaves the tree fit for reuse, the drawing is made once before the loop; where it builds or
// converts groups, every iteration makes a new one with the clock paused. The benchmarks do not
// check for a host themselves, so main has to set up the machine folder, a document and the module
// before it runs them.
constexpr int kLinesPerGroup = 10;
constexpr int kChildren = 99;

// A new drawing, current, with grouping on.
GroupManager* NewDrawing() {
    // Closing the earlier drawings first keeps their trees out of the next measurement. A
    // GroupManager from a previous call belongs to a closed document afterwards and must not be
    // used again.
    acDocManager->closeAll();
    AcApDocument* doc = acDocManager->newDocument();
    TheCorvaneVars(AcDb::kForWrite, doc)->SetGroupMode(1, true);
    return TheGroupMgr(doc);
}

// Copies the ids of the model space into an array, so callers can change the drawing while they
// loop over the result. The array is empty if the model space cannot be opened.
AcDbObjectIdArray AllEntities() {
    AcDbObjectIdArray ids;
    AcDbBlockTableRecord* ms = nullptr;
    AcDbDatabase* db = acDocManager->curDocument()->database();
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    // The caller owns the iterator that newIterator hands out. Starting from null means that a
    // failed call skips the loop and the delete does nothing.
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; it && !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        ids.append(id);
    }
    delete it;
    ms->close();
    return ids;
}

void BM_CreateTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        GroupManager* gm = NewDrawing();
        state.ResumeTiming();
        benchhost::BuildGroupTree(gm, n);
    }
    // Items are groups here, not lines, so the rate reads as groups made per second.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LookupPerEntity(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    benchhost::BuildGroupTree(gm, n);
    const AcDbObjectIdArray all = AllEntities();
    for (auto _ : state) {
        for (const AcDbObjectId& id : all) {
            benchmark::DoNotOptimize(gm->GetGroup(id));
            benchmark::DoNotOptimize(gm->GetTopGroup(id));
        }
    }
    // An item is one entity with both of its lookups, so the time of a single lookup is less than
    // the rate suggests.
    state.SetItemsProcessed(state.iterations() * all.length());
}

void BM_ExpandAll(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    benchhost::BuildGroupTree(gm, n);
    const AcDbObjectIdArray all = AllEntities();
    for (auto _ : state) {
        // Both arrays are made anew in each iteration: out starts empty, and the copy of all ids
        // is part of the measured time.
        AcDbObjectIdArray selection = all, out;
        gm->GetGroupEntities(selection, out, true);
        benchmark::DoNotOptimize(out.length());
    }
    state.SetItemsProcessed(state.iterations() * all.length());
}

// Every group through GetChildGroups, with its members.
void Walk(GroupManager* gm, AcDbObjectId groupId, int& count) {
    AcDbDictionary* group = nullptr;
    // A group that does not open ends its branch and adds nothing to count.
    if (acdbOpenObject(group, groupId, AcDb::kForRead) != Acad::eOk) return;
    AcDbObjectIdArray children, members;
    int memberCount = 0;
    gm->GetChildGroups(group, children, memberCount);
    gm->GetGroupEntities(group, members);
    count += members.length();
    // Closed before the descent: the child ids are already copied, so the recursion holds no
    // parent dictionary open while it reads the children.
    group->close();
    for (const AcDbObjectId& child : children)
        Walk(gm, child, count);
}

void BM_WalkAllGroups(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    benchhost::BuildGroupTree(gm, n);
    for (auto _ : state) {
        int count = 0;
        // The walk starts at the root dictionary, so that one is read as well, though the items
        // below count only n.
        Walk(gm, gm->GetRootGroupDictId(), count);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PurgeAtOpen(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    benchhost::BuildGroupTree(gm, n);
    // One tree serves all iterations. This relies on its groups holding lines: if a purge removed
    // groups, later iterations would have less to scan.
    for (auto _ : state)
        benchmark::DoNotOptimize(gm->PurgeEmptyGroups(1));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BigGroup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        GroupManager* gm = NewDrawing();
        gm->CreateNewGroup(L"Big", nullptr, false);
        // Cleared before the lines are appended, so that the new entities joined below are just
        // these n lines.
        gm->ClearNewEntities();
        benchhost::AppendLines(n);
        state.ResumeTiming();
        gm->AddNewEntitiesToActualGroup(false);
        CvGroup* rec = nullptr;
        AcDbDictionary* dict = nullptr;
        if (acdbOpenObject(dict, gm->GetActualGroupDictId(), AcDb::kForRead) == Acad::eOk) {
            // The record is reached through the group's dictionary, which can be closed once the
            // record is open. If either step fails, rec stays null and the reads are skipped.
            gm->GetGroupRecord(dict, rec, AcDb::kForRead);
            dict->close();
        }
        AcDbObjectIdArray members;
        // One join and ten reads of the members go into the same time, while the items count each
        // line once per iteration.
        for (int i = 0; rec && i < 10; ++i)
            benchmark::DoNotOptimize(rec->GetMembers(members, true));
        if (rec) rec->close();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Every top-level group of the tree into a group block reference (its
// children as nested references), then every reference back into groups.
void BM_GroupToBlockAndBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        GroupManager* gm = NewDrawing();
        benchhost::BuildGroupTree(gm, n);
        // The top groups are collected before the clock starts. The loop below then runs over a
        // fixed list while the conversion changes the tree under the root.
        AcDbObjectIdArray tops;
        AcDbDictionary* root = nullptr;
        if (acdbOpenObject(root, gm->GetRootGroupDictId(), AcDb::kForRead) == Acad::eOk) {
            int members = 0;
            gm->GetChildGroups(root, tops, members);
            root->close();
        }
        state.ResumeTiming();
        for (const AcDbObjectId& top : tops)
            gm->Group2BlockRef(top);
        // The model space is listed only now, after the first loop, so that the new references are
        // in it; this scan is timed too. The list is a snapshot: entities that BlockRef2Group adds
        // during the loop are not visited.
        for (const AcDbObjectId& id : AllEntities())
            if (id.objectClass() == AcDbBlockReference::desc()) gm->BlockRef2Group(id);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RedrawWholeTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    benchhost::BuildGroupTree(gm, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(gm->RedrawGroups(nullptr));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ListWholeTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    benchhost::BuildGroupTree(gm, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(gm->ListGroups(nullptr, 0));
    state.SetItemsProcessed(state.iterations() * n);
}

// Two groups of 1000 lines among n lines, moved below and above each other.
void BM_ChangeDrawOrder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GroupManager* gm = NewDrawing();
    AcDbObjectId groups[2];
    for (AcDbObjectId& g : groups) {
        // Back to the root before each creation, because a new group becomes the actual one and
        // the second group would otherwise be made inside the first.
        gm->SetRootGroup(false);
        gm->CreateNewGroup(L"G", nullptr, false);
        g = gm->GetActualGroupDictId();
        benchhost::AppendLines(1000);
        gm->AddNewEntitiesToActualGroup(false);
    }
    gm->SetRootGroup(false);
    // The two groups already hold 2 * 1000 lines, so n = 10000 adds 8000 loose ones. The sizes
    // given at the registration must therefore not go below 2000.
    benchhost::AppendLines(n - 2000);
    // Drops the loose lines from the list of new entities, so they stay outside both groups.
    gm->ClearNewEntities();
    bool below = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gm->ChangeDrawOrder(groups[0], groups[1], below));
        // The direction flips each time, so that every call has an order to change; repeating the
        // same one would ask for what already holds.
        below = !below;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_CreateTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupPerEntity)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAllGroups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurgeAtOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigGroup)->Arg(100000)->Unit(benchmark::kMillisecond);
// Fixed at one iteration: the library would otherwise choose the count from the timed part alone
// and repeat the paused building of the tree just as often.
BENCHMARK(BM_GroupToBlockAndBack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RedrawWholeTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWholeTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeDrawOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN because the setup must come before the first benchmark and
// the teardown after the last.
int main(int argc, char** argv) {
    // A machine of its own in a temporary folder, the module loaded as the
    // host loads it.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-groups-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on pattern holds the name of the real
    // folder, which the reset and the final removal both use.
    if (!::mkdtemp(pattern.data())) return 1;
    win::ResetForTests(pattern);
    acDocManager->newDocument();
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24", false)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Documents are closed while the module that serves their groups is still loaded; the folder
    // goes last, when nothing works in it any more.
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    std::error_code ec;
    // With the error code passed in, a folder that cannot be removed does not throw, and the
    // finished run still returns 0.
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
