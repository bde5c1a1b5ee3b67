// Formula evaluation speed: a fixed set of formulas as variant libraries
// use them (arithmetic, comparisons, "?", functions, variables).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kmd/FormulaEvaluator.h"
#include "kmd/KmdEngine.h"

namespace {

const std::vector<std::wstring> kFormulas = {
    L"(2+3)*4-7/2",         L"d*0.8+k/2",           L"(d>10)?(l-2*k):(l-k)", L"sqrt(sqr(d)+sqr(k))",
    L"sin(30)*d+cos(60)*l", L"atan(k/d)+asin(0.5)", L"d>=8&&l<100||k=3",     L"((l-k)/2+d*1.5)*(b>0?1:-1)",
    L"1e-3*l+tan(45)*d",    L"s-((d-k)/2)*tan(30)",
};

struct Variables {
    kmd::LibEntityList names;
    kmd::LibEntityList values;
    Variables() {
        for (const auto& [n, v] : {std::pair{L"d", L"12"}, std::pair{L"k", L"7.5"}, std::pair{L"l", L"60"},
                                   std::pair{L"b", L"1"}, std::pair{L"s", L"19"}}) {
            names.push_back({std::wstring(n), {}});
            values.push_back({std::wstring(v), {}});
        }
    }
};

// The evaluator with the variables of a selected value: the same formulas
// again and again, as code programs evaluate them (their parsed forms are kept).
void BM_FormulaWithVariables(benchmark::State& state) {
    const Variables vars;
    std::wstring buffer;
    double sum = 0.0;
    for (auto _ : state) {
        for (const auto& f : kFormulas) {
            double r = 0.0;
            kmd::EvaluateFormula(f, {&vars.names, &vars.values}, buffer, r);
            sum += r;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFormulas.size()));
}
BENCHMARK(BM_FormulaWithVariables);

// Every formula text new (a term "+<n>" added, n up to 500): each
// evaluation parses its text first.
void BM_FormulaParsedEachTime(benchmark::State& state) {
    const Variables vars;
    std::vector<std::wstring> texts;
    for (int n = 0; n < 500; ++n)
        for (const auto& f : kFormulas)
            texts.push_back(L"(" + f + L")+" + std::to_wstring(n));
    std::wstring buffer;
    double sum = 0.0;
    std::size_t next = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < kFormulas.size(); ++k) {
            double r = 0.0;
            kmd::EvaluateFormula(texts[next], {&vars.names, &vars.values}, buffer, r);
            next = next + 1 == texts.size() ? 0 : next + 1;
            sum += r;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFormulas.size()));
}
BENCHMARK(BM_FormulaParsedEachTime);

// The plug-in's FormulaEvaluate (no value selected: constant formulas only).
void BM_FormulaEvaluate(benchmark::State& state) {
    const std::vector<std::wstring> constant = {L"(2+3)*4-7/2", L"sqrt(sqr(3)+sqr(4))", L"sin(30)*2+cos(60)",
                                                L"(5>3)?(2*7):(1/4)", L"1e-3*250+tan(45)"};
    double sum = 0.0;
    for (auto _ : state) {
        for (const auto& f : constant) {
            double r = 0.0;
            FormulaEvaluate(f.c_str(), &r);
            sum += r;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * constant.size()));
}
BENCHMARK(BM_FormulaEvaluate);

} // namespace
