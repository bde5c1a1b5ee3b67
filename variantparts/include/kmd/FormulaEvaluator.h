// The formula language of variant libraries: numbers, variable names,
// parentheses, "?:", "&&", "||", comparisons, the four arithmetic operators
// and eight functions working in degrees.
#pragma once

#include <string>
#include <string_view>

#include "kmd/LibEntity.h"

namespace kmd {

namespace formulaerr {
inline constexpr int kEmpty = 50;
inline constexpr int kMoreOpen = 51;
inline constexpr int kMoreClosed = 52;
inline constexpr int kDivisionByZero = 53;
inline constexpr int kAsinLow = 54;
inline constexpr int kAsinHigh = 55;
inline constexpr int kAcosLow = 56;
inline constexpr int kAcosHigh = 57;
inline constexpr int kRootNegative = 58;
inline constexpr int kUndefinedVariable = 59;
inline constexpr int kOverflow = 63;
} // namespace formulaerr

inline constexpr std::size_t kMaxFormulaChars = 10000;
inline constexpr double kFormulaLimit = 1e35;

// The variables a formula sees: names (line 1 of the variable list) and, at
// the same positions, their current value texts (line 3). Either may be null.
struct FormulaVariables {
    const LibEntityList* names = nullptr;
    const LibEntityList* values = nullptr;
};

// Evaluates `formula`. Returns 0 and sets `result`, or returns the formula
// error code and leaves `result` untouched. `buffer` receives the cleaned
// working copy (kept by the caller so that it is reused).
int EvaluateFormula(std::wstring_view formula, const FormulaVariables& variables, std::wstring& buffer,
                    double& result);

} // namespace kmd
