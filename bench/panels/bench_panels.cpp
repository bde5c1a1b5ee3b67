// Panel menus as a user loads them, each run a process of its own started
// from the build's programs (beside this one), on a stand-in machine made
// once:
//   BM_LoadMainMenu/<n>   cvhost with the suite's modules: CRVNLOADMAINMENU
//                         of std.cvm followed by n copies of one of its button
//                         lines, then of std.cvm again (which clears the n
//                         buttons). Time to grow with n, not its square;
//                         counter peak_MB: cvhost's highest resident set
//   BM_MenuButtons/<n>    cvmenu on std.cvm followed by n button lines
//   BM_BlankLines/<prog>  std.cvm followed by 64 MB of blank lines, read by
//                         cvmenu (0) and by CRVNLOADMAINMENU (1): blank lines
//                         cost nothing kept
// The times are wall times of the whole process (its start and the loading
// of the modules included: see BM_LoadMainMenu/0); counter cpu_s its CPU
// seconds (user and system), which a loaded machine disturbs less.
// With CORVANE_BENCH_OLD_BIN set to the bin folder of another build (with
// its corvane-modules.txt beside it) each case runs that build's programs
// (second argument 1) just before this one's (0), for figures side by side.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Machine {
    fs::path bin;
    fs::path oldBin;
    fs::path root;
    std::vector<std::string> modules;
    std::vector<std::string> oldModules;
    std::string header;  // std.cvm's first six lines
    std::string buttons; // its button lines
    std::string button;  // one of them
    bool ready = false;
    ~Machine() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root.parent_path(), ec);
    }
};

struct Usage {
    double peakBytes = 0;
    double cpuSeconds = 0;
};

// Runs a program of the build (of the old one with `old`); its wall seconds,
// peak resident bytes and CPU seconds, or a negative time when it failed.
double Run(const Machine& m, std::vector<std::string> args, Usage& use, bool old = false) {
    std::vector<char*> argv;
    const std::string program = ((old ? m.oldBin : m.bin) / args[0]).string();
    args[0] = program;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    use.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    use.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

Machine& TheMachine() {
    static Machine m;
    if (m.ready) return m;
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return m;
    m.bin = fs::path(std::string(exe, static_cast<std::size_t>(n))).parent_path();
    std::ifstream list(m.bin.parent_path() / "corvane-modules.txt");
    for (std::string name; list >> name;) {
        m.modules.push_back("--load");
        m.modules.push_back(name);
    }
    if (const char* old = std::getenv("CORVANE_BENCH_OLD_BIN"); old && *old) {
        m.oldBin = old;
        std::ifstream oldList(m.oldBin.parent_path() / "corvane-modules.txt");
        for (std::string name; oldList >> name;) {
            m.oldModules.push_back("--load");
            m.oldModules.push_back(name);
        }
    }
    char pattern[] = "/tmp/corvane-benchpanels-XXXXXX";
    if (!::mkdtemp(pattern)) return m;
    m.root = fs::path(pattern) / "root";
    Usage use;
    // The first start lays the machine out (the suite's installation included).
    if (Run(m, {"cvhost", "--root", m.root.string()}, use) < 0) return m;
    std::ifstream in(m.root / "drives" / "c" / "Program Files" / "Wexmoor" / "Corvane 2024" / "lib" / "Q9Z4" /
                         "menu" / "std.cvm",
                     std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    for (int line = 0; line < 6 && at != std::string::npos; ++line)
        at = text.find('\n', at) + 1;
    if (at == 0 || at >= text.size()) return m;
    m.header = text.substr(0, at);
    m.buttons = text.substr(at);
    m.button = m.buttons.substr(0, m.buttons.find('\n') + 1);
    m.ready = true;
    return m;
}

void Write(const fs::path& file, const std::string& head, const std::string& repeated, std::size_t times) {
    std::ofstream out(file, std::ios::binary);
    out << head;
    for (std::size_t i = 0; i < times; ++i)
        out << repeated;
}

double LoadMainMenu(const Machine& m, const fs::path& menu, Usage& use, bool old) {
    const fs::path script = m.root.parent_path() / "load.scr";
    std::ofstream(script) << "CRVNLOADMAINMENU\n" << menu.string() << "\nCRVNLOADMAINMENU\nstd.cvm\n";
    std::vector<std::string> args{"cvhost", "--root", m.root.string()};
    const std::vector<std::string>& modules = old ? m.oldModules : m.modules;
    args.insert(args.end(), modules.begin(), modules.end());
    args.push_back("--script");
    args.push_back(script.string());
    return Run(m, args, use, old);
}

void BM_LoadMainMenu(benchmark::State& state) {
    const Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("no stand-in machine");
        return;
    }
    const fs::path menu = m.root.parent_path() / "many.cvm";
    Write(menu, m.header + m.buttons, m.button, static_cast<std::size_t>(state.range(0)));
    const bool old = state.range(1) != 0;
    if (old && m.oldBin.empty()) {
        state.SkipWithError("no CORVANE_BENCH_OLD_BIN");
        return;
    }
    Usage use;
    for (auto _ : state) {
        const double seconds = LoadMainMenu(m, menu, use, old);
        if (seconds < 0) {
            state.SkipWithError("cvhost failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = use.peakBytes / 1e6;
    state.counters["cpu_s"] = use.cpuSeconds;
}

// Each case of `sizes`, with the old build's run first when there is one.
void Cases(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> sizes) {
    const char* old = std::getenv("CORVANE_BENCH_OLD_BIN");
    for (const std::int64_t n : sizes) {
        if (old && *old) b->Args({n, 1});
        b->Args({n, 0});
    }
}

BENCHMARK(BM_LoadMainMenu)
    ->Apply([](benchmark::internal::Benchmark* b) {
        Cases(b, {0, 3000, 12000, 25000});
    })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// cvmenu on std.cvm followed by n copies of one button line: each picture
// file is looked at once, not once per button.
void BM_MenuButtons(benchmark::State& state) {
    const Machine& m = TheMachine();
    const bool old = state.range(1) != 0;
    if (!m.ready || (old && m.oldBin.empty())) {
        state.SkipWithError("no stand-in machine or no CORVANE_BENCH_OLD_BIN");
        return;
    }
    const fs::path menu = m.root.parent_path() / "buttons.cvm";
    Write(menu, m.header + m.buttons, m.button, static_cast<std::size_t>(state.range(0)));
    Usage use;
    for (auto _ : state) {
        const double seconds = Run(m, {"cvmenu", "--root", m.root.string(), menu.string()}, use, old);
        if (seconds < 0) {
            state.SkipWithError("the menu was not read");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = use.peakBytes / 1e6;
    state.counters["cpu_s"] = use.cpuSeconds;
}
BENCHMARK(BM_MenuButtons)
    ->Apply([](benchmark::internal::Benchmark* b) { Cases(b, {100000}); })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BlankLines(benchmark::State& state) {
    const Machine& m = TheMachine();
    if (!m.ready) {
        state.SkipWithError("no stand-in machine");
        return;
    }
    const fs::path menu = m.root.parent_path() / "blank.cvm";
    Write(menu, m.header + m.buttons, std::string(1 << 20, '\n'), 64);
    const bool old = state.range(1) != 0;
    if (old && m.oldBin.empty()) {
        state.SkipWithError("no CORVANE_BENCH_OLD_BIN");
        return;
    }
    Usage use;
    for (auto _ : state) {
        const double seconds = state.range(0) == 0
                                   ? Run(m, {"cvmenu", "--root", m.root.string(), menu.string()}, use, old)
                                   : LoadMainMenu(m, menu, use, old);
        if (seconds < 0) {
            state.SkipWithError("the menu was not read");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = use.peakBytes / 1e6;
    state.counters["cpu_s"] = use.cpuSeconds;
}
BENCHMARK(BM_BlankLines)
    ->Apply([](benchmark::internal::Benchmark* b) {
        Cases(b, {0, 1});
    })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
