// The button-state synchronisation with the installed start files (and with
// up to 5000 further words in the dictionary) on drawings of 0 and 20000 lines: a
// full synchronisation, and 10000 sysVarChanged notifications through the
// reactor. Neither walks the drawing, so neither may grow with its size.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchHost.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"
#include "f83/F83.h"
#include "q9z4ui/ButtonStateSync.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "q9z4ui/UIConfiguration.h"

namespace {

constexpr int kNotifications = 10000;

int g_defined = 0; // further words in the dictionary

// The application with the installed start files and the dimension menu's
// buttons, made once; up to `extraWords` more words defined on top (as many
// as the interpreter's dictionary holds).
bool SetUpPanels(int extraWords) {
    static bool made = false;
    static bool full = false;
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) return false;
    if (!made) {
        static CV_Application app;
        CV_Application::LoadStartFiles(CV_Application::InstalledStartFiles());
        static ModelMenuPanel panel;
        CV_Application::LoadMenuFile(&panel, L"P_DIM2.cvm");
        made = true;
    }
    F83 forth;
    while (!full && g_defined < extraWords) {
        const std::string line = ": W" + std::to_string(g_defined) + " 0 1 1 ;";
        if (forth.Evaluate(line.c_str()) != 0)
            full = true;
        else
            ++g_defined;
    }
    return true;
}

void NewDrawing(int n) {
    benchhost::NewDrawing(n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0)); });
}

void BM_FullSynchronisation(benchmark::State& state) {
    if (!SetUpPanels(static_cast<int>(state.range(1)))) {
        state.SkipWithError("cvacaddb24 did not load");
        return;
    }
    NewDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state)
        CV_App()->SynchronizeAll();
    state.counters["defined"] = g_defined;
}
BENCHMARK(BM_FullSynchronisation)
    ->ArgNames({"lines", "words"})
    ->Args({0, 0})
    ->Args({20000, 0})
    ->Args({0, 5000})
    ->Args({20000, 5000})
    ->Unit(benchmark::kMicrosecond);

void BM_SysVarChangedNotifications(benchmark::State& state) {
    if (!SetUpPanels(static_cast<int>(state.range(1)))) {
        state.SkipWithError("cvacaddb24 did not load");
        return;
    }
    NewDrawing(static_cast<int>(state.range(0)));
    // Variables with rows of their own, and one without.
    static const wchar_t* const kNames[] = {L"ORTHOMODE", L"CECOLOR", L"CLAYER",  L"DIMBLK1", L"DIMSE1",
                                            L"TEXTSIZE",  L"CVPORT",  L"DIMLFAC", L"OSMODE"};
    UserInterfaceReactor* reactor = TheUserInterfaceReactor();
    for (auto _ : state)
        for (int i = 0; i < kNotifications; ++i)
            reactor->sysVarChanged(kNames[i % (sizeof kNames / sizeof kNames[0])], true);
    state.SetItemsProcessed(state.iterations() * kNotifications);
    state.counters["defined"] = g_defined;
}
BENCHMARK(BM_SysVarChangedNotifications)
    ->ArgNames({"lines", "words"})
    ->Args({0, 0})
    ->Args({20000, 0})
    ->Args({0, 5000})
    ->Args({20000, 5000})
    ->Unit(benchmark::kMillisecond);

} // namespace
