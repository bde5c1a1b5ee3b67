// Speed of the Forth interpreter: the programs of bench/forth/ (loops, arithmetic,
// variables, calls, byte strings, reals, nested loops), the text interpreter and the
// loading of a start file.
#include <benchmark/benchmark.h>

#include <string>

#include "f83/F83.h"
#include "Machine.h"

namespace {

// The seven program benchmarks share RunProgram: it loads one file from this folder before timing
// starts, and every iteration then evaluates the word BENCH, which that file must define. The text
// interpreter and loading benchmarks drive their own F83 directly. Each run builds a new Machine
// first and the F83 on it second, so the machine outlives the interpreter that refers to it.
const std::string kDir = F83_BENCH_DIR;

std::wstring Path(const char* file) {
    const std::string p = kDir + "/" + file;
    // Widens byte by byte without decoding, so the folder and file names have to be plain ASCII.
    return std::wstring(p.begin(), p.end());
}

void RunProgram(benchmark::State& state, const char* file) {
    f83::Machine machine;
    F83 forth(machine);
    forth.SetOutput([](std::string_view) {});
    forth.SetStepLimit(0);
    if (forth.LoadFile(Path(file).c_str()) != 0) {
        state.SkipWithError("program does not load");
        return;
    }
    for (auto _ : state) {
        if (forth.Evaluate("BENCH") != 0) {
            state.SkipWithError("BENCH failed");
            return;
        }
    }
}

void BM_Loop(benchmark::State& s) {
    RunProgram(s, "loop.f");
}
void BM_Arithmetic(benchmark::State& s) {
    RunProgram(s, "arith.f");
}
void BM_Variables(benchmark::State& s) {
    RunProgram(s, "variables.f");
}
void BM_Calls(benchmark::State& s) {
    RunProgram(s, "calls.f");
}
void BM_Strings(benchmark::State& s) {
    RunProgram(s, "strings.f");
}
void BM_Reals(benchmark::State& s) {
    RunProgram(s, "reals.f");
}
void BM_Nested(benchmark::State& s) {
    RunProgram(s, "nested.f");
}

// Tokens, lookups and literals of typed lines.
void BM_TextInterpreter(benchmark::State& state) {
    f83::Machine machine;
    F83 forth(machine);
    forth.SetOutput([](std::string_view) {});
    for (auto _ : state)
        forth.Evaluate("1 2 + DROP 3 4 SWAP OVER * - DROP \"text\" STRLEN DROP 0x10 2.5 2DROP");
    // 17 is the number of blank-separated tokens in the line above and has to change with it.
    state.SetItemsProcessed(state.iterations() * 17);
}

// Compiling a file of definitions and forgetting them again.
void BM_LoadDefinitions(benchmark::State& state) {
    f83::Machine machine;
    F83 forth(machine);
    forth.SetOutput([](std::string_view) {});
    for (auto _ : state) {
        forth.LoadFile(Path("calls.f").c_str());
        // FORGET removes the named word and all defined after it, so the dictionary returns to its
        // old size only while C1 is the first definition in calls.f.
        forth.Evaluate("FORGET C1");
    }
}

} // namespace

BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextInterpreter);
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
