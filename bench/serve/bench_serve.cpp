// cvhost's serving command line, fed through its main window as another
// program feeds it (WM_COPYDATA), with the peer service running:
//   BM_LongestSentText  a text of the most lines one text may have (empty
//                       lines, each an Enter at "Command:"), taken and run to
//                       its end; the other programs are served between its lines
//   BM_RefusedSentText  a text of 16 MB, 4 million empty lines: refused whole
//   BM_LongQueuedText   the same number of lines queued for the document (as
//                       SendCommand queues them) and run to their end
//   BM_FailingLines     32 sent lines of 1 Mi characters, each an unknown
//                       command, run; counter: what the session keeps of them
//                       afterwards (MiB above the start; to stay near 0)
//   BM_AnswersInOneLine  a script line "(princ)" followed by 128 Ki, 256 Ki
//                       and 512 Ki blanks, each ending an answer: time to grow
//                       with the line's length, not its square
// Each run ends the session's command loop with QUIT, and what one leaves
// unread stays with the session of this process: run one benchmark per
// process (--benchmark_filter=BM_LongQueuedText and so on) for its figure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ServeInput.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "win/PeerService.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"

namespace {

HWND g_main = nullptr;
ServeInput* g_input = nullptr;

LRESULT Send(const std::wstring& text) {
    COPYDATASTRUCT cds{1, static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                       const_cast<wchar_t*>(text.data())};
    return SendMessageW(g_main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

void BM_LongestSentText(benchmark::State& state) {
    const std::wstring text = std::wstring(ServeInput::kMaxSentLines - 1, L'\n') + L"QUIT\n";
    ed::Session& session = ed::session();
    for (auto _ : state) {
        if (Send(text) != TRUE) {
            state.SkipWithError("the text was refused");
            break;
        }
        session.pushInput(g_input);
        session.runCommandLoop();
        session.popInput(g_input);
        session.clearQuit();
    }
    state.counters["lines"] = static_cast<double>(ServeInput::kMaxSentLines);
}
BENCHMARK(BM_LongestSentText)->Unit(benchmark::kMillisecond);

void BM_RefusedSentText(benchmark::State& state) {
    const std::wstring text(4'000'000, L'\n');
    for (auto _ : state) {
        if (Send(text) != FALSE) {
            state.SkipWithError("the text was taken");
            break;
        }
    }
}
BENCHMARK(BM_RefusedSentText)->Unit(benchmark::kMillisecond);

void BM_LongQueuedText(benchmark::State& state) {
    const std::wstring text = std::wstring(ServeInput::kMaxSentLines - 1, L'\n') + L"QUIT\n";
    ed::Session& session = ed::session();
    for (auto _ : state) {
        acDocManager->sendStringToExecute(acDocManager->curDocument(), text.c_str(), false);
        session.pushInput(g_input);
        session.runCommandLoop();
        session.popInput(g_input);
        session.clearQuit();
    }
    state.counters["lines"] = static_cast<double>(ServeInput::kMaxSentLines);
}
BENCHMARK(BM_LongQueuedText)->Iterations(1)->Unit(benchmark::kMillisecond);

// The resident set in KiB.
long ResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void BM_FailingLines(benchmark::State& state) {
    const std::wstring line = std::wstring(ed::kMaxInputLine, L'x') + L"\n";
    ed::Session& session = ed::session();
    for (auto _ : state) {
        const long start = ResidentKiB();
        for (int i = 0; i < 32; ++i) {
            if (Send(line) != TRUE) {
                state.SkipWithError("the text was refused");
                return;
            }
            session.pushInput(g_input);
            Send(L"QUIT\n");
            session.runCommandLoop();
            session.popInput(g_input);
            session.clearQuit();
        }
        state.counters["kept_MiB"] = (ResidentKiB() - start) / 1024.0;
        state.counters["errors"] = session.errorCount();
        session.resetErrors();
    }
}
BENCHMARK(BM_FailingLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AnswersInOneLine(benchmark::State& state) {
    const std::string bytes =
        "(princ)" + std::string(static_cast<std::size_t>(state.range(0)), ' ') + "\nQUIT\n";
    ed::Session& session = ed::session();
    for (auto _ : state) {
        ed::ScriptInput script(bytes);
        session.pushInput(&script);
        session.runCommandLoop();
        session.popInput(&script);
        session.clearQuit();
    }
    state.counters["blanks"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AnswersInOneLine)
    ->Arg(128 << 10)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/corvane-benchserve-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path root = pattern;
    win::ResolveRoot(root.string());
    std::string error;
    if (!win::ipc::Start(error)) {
        std::fprintf(stderr, "bench_serve: %s\n", error.c_str());
        return 1;
    }
    int status = 1;
    if (acDocManager->newDocument()) {
        g_main = CreateWindowExW(0, L"Static", L"cvhost", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ServeInput input(false);
        g_input = &input;
        WireMainWindow(g_main, input);
        // The refusals' lines on the error output are not the benchmark's.
        std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        (void)quiet;
        win::SetWindowHandler(g_main, nullptr);
        DestroyWindow(g_main);
        acDocManager->closeAll();
        status = 0;
    }
    win::ipc::Stop();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
