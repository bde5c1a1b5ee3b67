// A pick in a state after others: ActionSelEntity selects the entity at the
// record's point, takes its drawing scale and highlights every id of the
// record (those of the earlier states too). 1k, 10k and 100k ids: the time
// should grow with the count, not its square.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ActionSelEntity.h"
#include "CorvaneInstall.h"
#include "InputData.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "win/WinPath.h"

namespace {

// A machine of its own in a temporary folder with the default installation
// and both modules loaded as the host loads them, made on first use.
class BenchHost {
public:
    static bool Ready() {
        static BenchHost host;
        return host.m_ready;
    }

private:
    BenchHost() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-bench-engine-select-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        m_folder = pattern;
        win::ResetForTests(pattern);
        cvinstall::EnsureDefaultInstallation();
        acDocManager->newDocument();
        m_ready = acrxDynamicLinker->loadModule(L"cvacaddb24", false) &&
                  acrxDynamicLinker->loadModule(L"drafter24", false);
    }
    // Runs among the static destructors: only the folder goes.
    ~BenchHost() {
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }

    std::string m_folder;
    bool m_ready = false;
};

// A new drawing with n short lines, ten units apart; their ids go into the
// record.
void DrawingOfLines(int n, InputData& record) {
    acDocManager->closeAll();
    AcApDocument* doc = acDocManager->newDocument();
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, doc->database()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return;
    for (int i = 0; i < n; ++i) {
        auto* line = new AcDbLine(AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(1, 10.0 * i, 0));
        AcDbObjectId id;
        ms->appendAcDbEntity(id, line);
        line->close();
        record.m_ids->append(id);
    }
    ms->close();
}

void BM_PickHighlightingTheRecord(benchmark::State& state) {
    if (!BenchHost::Ready()) {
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
