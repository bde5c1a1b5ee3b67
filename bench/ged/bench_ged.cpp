// The group editor palette over large drawings: a tree of 1k or 10k groups
// (top groups of 99 children, one line each) with the drawing's branch and
// one top group open; the change reports 1 (a group made and removed again),
// 4 (the actual group shown) and 7 (the drawing's tree rebuilt); finding a
// group whose branch is closed, opening its path; opening a group of 1k
// children; and listing a folder of 10k files with Tarvix files known by
// their ending or by their first line. A report goes through the tree's
// index of nodes, so it costs about the same at 1k and at 10k groups; the
// listing sorts in n log n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchHost.h"
#include "FilePage.h"
#include "GedConfiguration.h"
#include "GedManager.h"
#include "GedNodes.h"
#include "GroupPage.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "win/WinFile.h"

namespace {

constexpr int kChildren = 99;

bool GedReady() {
    static const bool ready = benchhost::Ready(benchhost::Modules::DrawingAccess) &&
                              acrxDynamicLinker->loadModule(L"CRVNcvged18", false) && TheGedManager();
    return ready;
}

AcDbObjectId NewLine(double y) {
    AcDbBlockTableRecord* ms = nullptr;
    AcDbDatabase* db = acDocManager->curDocument()->database();
    AcDbObjectId id;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        return id;
    }
    auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
    ms->appendAcDbEntity(id, line);
    line->close();
    ms->close();
    return id;
}

// A named child of parent (null: the root) with one line; the actual group stays.
AcDbObjectId MakeGroup(GroupManager* gm, const std::wstring& name, AcDbObjectId parent) {
    const AcDbObjectId actual = gm->GetActualGroupDictId();
    if (!parent.isNull()) {
        gm->SetNewActualGroup(parent, false);
    }
    gm->CreateNewGroup(name.c_str(), nullptr, false);
    const AcDbObjectId made = gm->GetActualGroupDictId();
    AcDbObjectIdArray ids;
    ids.append(NewLine(0));
    gm->ClearNewEntities();
    gm->AssignEntitiesToGroup(ids, made);
    gm->SetNewActualGroup(actual, false);
    return made;
}

struct Tree {
    AcApDocument* doc = nullptr;
    AcDbObjectId firstTop;
    AcDbObjectId lastLeaf;
};

// A new drawing holding n groups; the palette shows its branch open.
Tree BuildTree(int n) {
    acDocManager->closeAll();
    Tree t;
    t.doc = acDocManager->newDocument();
    TheCorvaneVars(AcDb::kForWrite, t.doc)->SetGroupMode(1, true);
    GroupManager* gm = TheGroupMgr(t.doc);
    gm->SetEditorUpdateMode(false);
    for (int top = 0; top < n / (kChildren + 1); ++top) {
        const AcDbObjectId parent = MakeGroup(gm, L"G" + std::to_wstring(top), AcDbObjectId());
        t.firstTop = top == 0 ? parent : t.firstTop;
        for (int c = 0; c < kChildren; ++c) {
            t.lastLeaf = MakeGroup(gm, L"C" + std::to_wstring(c), parent);
        }
    }
    gm->SetEditorUpdateMode(true);
    AcDbObjectId none;
    GedGroupChanged(t.doc, &none, GroupManager::kTreeChanged);
    return t;
}

void Reports(benchmark::State& state) {
    if (!GedReady()) {
        state.SkipWithError("the palette did not load");
        return;
    }
    Tree t = BuildTree(static_cast<int>(state.range(0)));
    CGroupPage* page = TheGedManager()->GroupPage();
    CRVNGroup first(t.firstTop, t.doc);
    page->ShowGroup(&first, true);
    AcDbObjectId id = t.firstTop;
    AcDbObjectId none;
    for (auto _ : state) {
        switch (state.range(1)) {
        case 1:
            GedGroupChanged(t.doc, &id, GroupManager::kGroupCreated);
            GedGroupChanged(t.doc, &id, GroupManager::kGroupChanged);
            break;
        case 4:
            GedGroupChanged(t.doc, &id, GroupManager::kActualGroupChanged);
            break;
        default:
            GedGroupChanged(t.doc, &none, GroupManager::kTreeChanged);
            break;
        }
    }
    state.SetLabel("reason " + std::to_string(state.range(1)));
}
BENCHMARK(Reports)->ArgsProduct({{1000, 10000}, {1, 4, 7}})->Unit(benchmark::kMicrosecond)->Iterations(200);

void FindGroupItemWithExpand(benchmark::State& state) {
    if (!GedReady()) {
        state.SkipWithError("the palette did not load");
        return;
    }
    Tree t = BuildTree(static_cast<int>(state.range(0)));
    CGroupPage* page = TheGedManager()->GroupPage();
    AcDbObjectId none;
    for (auto _ : state) {
        state.PauseTiming();
        GedGroupChanged(t.doc, &none, GroupManager::kTreeChanged);
        CRVNGroup leaf(t.lastLeaf, t.doc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(page->FindGroupItem(&leaf, true));
    }
}
BENCHMARK(FindGroupItemWithExpand)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

void ExpandThousandChildren(benchmark::State& state) {
    if (!GedReady()) {
        state.SkipWithError("the palette did not load");
        return;
    }
    acDocManager->closeAll();
    AcApDocument* doc = acDocManager->newDocument();
    GroupManager* gm = TheGroupMgr(doc);
    gm->SetEditorUpdateMode(false);
    const AcDbObjectId parent = MakeGroup(gm, L"Baugruppe", AcDbObjectId());
    for (int c = 0; c < 1000; ++c) {
        MakeGroup(gm, L"Teil" + std::to_wstring(c), parent);
    }
    gm->SetEditorUpdateMode(true);
    CGroupPage* page = TheGedManager()->GroupPage();
    AcDbObjectId none;
    for (auto _ : state) {
        state.PauseTiming();
        GedGroupChanged(doc, &none, GroupManager::kTreeChanged);
        CRVNGroup group(parent, doc);
        page->FindGroupItem(&group, true); // the drawing's branch, with the group's node closed
        state.ResumeTiming();
        // The group's 1k children are read and inserted.
        page->ExpandGroup(&group);
    }
}
BENCHMARK(ExpandThousandChildren)->Unit(benchmark::kMillisecond)->Iterations(10);

void ListFolder(benchmark::State& state) {
    if (!GedReady()) {
        state.SkipWithError("the palette did not load");
        return;
    }
    static bool made = false;
    if (!made) {
        CreateDirectoryW(L"C:\\Viele", nullptr);
        for (int i = 0; i < 10000; ++i) {
            const std::wstring name = L"C:\\Viele\\Teil" + std::to_wstring((i * 7919) % 10000) +
                                      (i % 3 == 0   ? L".dwg"
                                       : i % 3 == 1 ? L".tvx"
                                                    : L".txt");
            if (FILE* f = _wfopen(name.c_str(), L"wb")) {
                std::fputs(i % 3 == 2 ? "Tarvix Drawing\n" : "x\n", f);
                std::fclose(f);
            }
        }
        made = true;
    }
    CCrvnGedConfiguration* settings = TheGedManager()->Settings();
    settings->m_baseFolder = L"C:\\Viele";
    settings->m_checkTvxExtension = static_cast<DWORD>(state.range(0));
    CFilePage* page = TheGedManager()->FilePage();
    for (auto _ : state) {
        page->FillRoot();
    }
    state.SetLabel(state.range(0) ? "by ending" : "by first line");
}
BENCHMARK(ListFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
