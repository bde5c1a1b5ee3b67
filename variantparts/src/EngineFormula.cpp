/*
 * Evaluates a formula with the state's current variables, a null formula counting as empty.
 * Success gives 1 and the value; an error gives 0, posts its code and leaves the caller's result
 * untouched.
 */
#include "EngineState.h"
#include "kmd/FormulaEvaluator.h"
#include "kmd/KmdEngine.h"

using namespace kmd;

int FormulaEvaluate(const wchar_t* formula, double* result) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            s.formulaError.clear();
            const FormulaVariables variables{&s.varNames, &s.varValues};
            double value = 0.0;
            const int error = EvaluateFormula(formula ? formula : L"", variables, s.formulaBuffer, value);
            if (error != 0) {
                s.formulaError.post(error);
                return 0;
            }
            if (result) *result = value;
            return 1;
        },
        0);
}
