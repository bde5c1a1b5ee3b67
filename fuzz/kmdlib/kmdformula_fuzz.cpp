// Feeds arbitrary texts to the formula evaluator, with a few variables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kmd/FormulaEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kmd;
    // Four names stand against three values, and each list has an entry without text, so the
    // evaluator also meets incomplete variables.
    static const LibEntityList names = {{L"x", {}}, {L"d", {}}, {L"e1", {}}, {std::nullopt, {}}};
    static const LibEntityList values = {{L"10", {}}, {L"-2.5e3", {}}, {std::nullopt, {}}};
    std::wstring formula;
    formula.reserve(size);
    // Each byte becomes one character from 0 to 255, so zero bytes stay inside the formula.
    for (std::size_t i = 0; i < size; ++i)
        formula.push_back(static_cast<wchar_t>(data[i]));
    std::wstring buffer;
    double result = 0.0;
    EvaluateFormula(formula, {&names, &values}, buffer, result);
    return 0;
}
