// The message texts of the two error registers, shown to the user verbatim.
#include <cstddef>

#include "EngineState.h"

namespace {

// Turns the numeric codes held in the engine's two error registers, one for library faults and one
// for formula faults, into fixed message texts, and lets callers read and clear each register.
// Each register has its own table because the number ranges overlap: 60 is a missing library
// selection in one and an empty variable in the other. A code therefore means something only
// together with its register. Looking up a text changes neither register, so an error stays
// readable until it is cleared or replaced.
struct ErrorText {
    int code;
    const wchar_t* text;
};

constexpr ErrorText kLibraryTexts[] = {
    {1, L"Fatal Error: <low memory, malloc failed>!"},
    {5, L"Error: <InserterList underflow>!"},
    {6, L"Error: <no valid buffer for formula>!"},
    {7, L"Error: <invalid code to read>!"},
    {8, L"Error: <invalid data in library>!"},
    {9, L"Error: <to low memory to read all variants>!"},
    {10, L"Error: <invalid ListSeqEnd>!"},
    {11, L"Error: <invalid LineHeader>!"},
    {12, L"Error: <invalid EntityHeader>!"},
    {13, L"Error: <invalid LineSeqEnd>!"},
    {19, L"Error: <invalid jumper to ValuesHeader>!"},
    {20, L"Error: <invalid jumper to ValnamesHeader>!"},
    {21, L"Error: <invalid jumper to VarlistHeader>!"},
    {22, L"Error: <invalid jumper to CodesHeader>!"},
    {23, L"Error: <invalid jumper to CodesExtraHeader>!"},
    {24, L"Error: <invalid jumper to VariantHeader>!"},
    {25, L"Error: <no valid VariantHeader>!"},
    {26, L"Error: <no valid VarlistHeader>!"},
    {27, L"Error: <no valid ValnamesHeader>!"},
    {28, L"Error: <no valid ValuesHeader>!"},
    {29, L"Error: <no valid CodesHeader>!"},
    {30, L"Error: <no valid CodesExtraHeader>!"},
    {40, L"Error: <failed to open registerfile>!"},
    {41, L"Error: <failed to open library>!"},
    {42, L"Error: <file is no valid kelmondalibrary>!"},
    {49, L"Error: <no open registerfile>!"},
    {50, L"Error: <no open library>!"},
    {51, L"Error: <no variant selected>!"},
    {52, L"Error: <no value selected>!"},
    {60, L"Error: <libraryselection not found in registerfile>!"},
    {61, L"Error: <librarypath not found>!"},
    {62, L"<UserCancel>"},
};

constexpr ErrorText kFormulaTexts[] = {
    {50, L"FormulaScanner: <empty formula>!"},
    {51, L"FormulaScanner: <breaks unbalanced, more open ones>!"},
    {52, L"FormulaScanner: <breaks unbalanced, more closed ones>!"},
    {53, L"FormulaScanner: <division by zero>!"},
    {54, L"FormulaScanner: <ArcSinParam lower -1.0>!"},
    {55, L"FormulaScanner: <ArcSinParam greater 1.0>!"},
    {56, L"FormulaScanner: <ArcCosParam lower -1.0>!"},
    {57, L"FormulaScanner: <ArcCosParam greater 1.0>!"},
    {58, L"FormulaScanner: <RootParam is negative>!"},
    {59, L"FormulaScanner: <undefined variable>!"},
    {60, L"FormulaScanner: <empty variable>!"},
    {61, L"FormulaScanner: <variable is not dezimal>!"},
    {63, L"FormulaScanner: <dezimal overflow>l!"},
    {70, L"TextAnalyser:   <no closing break found>!"},
    {71, L"TextAnalyser:   <name of variable is invalid>!"},
    {72, L"Textanalyse:    <variable not found>!"},
    {73, L"Textanalyse:    <empty variable>!"},
    {80, L"Creater:        <failed to construct arc>!"},
};

// N is deduced from the table, so a new entry needs no count updated. The scan takes the first
// match, so a second entry with the same code would never be reached.
template <std::size_t N> const wchar_t* Find(const ErrorText (&table)[N], int code) {
    for (const auto& e : table) {
        if (e.code == code) return e.text;
    }
    // Null means the code has no entry, as with 0 or 2 in both tables; callers must test for it
    // before using the text.
    return nullptr;
}

} // namespace

const wchar_t* LibErrorText(int code) {
    return Find(kLibraryTexts, code);
}
const wchar_t* FormulaErrorText(int code) {
    return Find(kFormulaTexts, code);
}

int LibGetError() {
    return kmd::Engine().libError.code();
}
int FormulaGetError() {
    return kmd::Engine().formulaError.code();
}

// Returns 1 whether or not an error was set, and leaves the formula register untouched.
int LibClearError() {
    kmd::Engine().libError.clear();
    return 1;
}

int FormulaClearError() {
    kmd::Engine().formulaError.clear();
    return 1;
}

// The library register takes precedence: with library code 41 and formula code 53 the user sees
// the failed library open, and the division by zero shows only once the library register is
// cleared.
const wchar_t* EngineErrorText() {
    const auto& s = kmd::Engine();
    if (const wchar_t* text = LibErrorText(s.libError.code())) return text;
    // Reached also when the library code is nonzero but unlisted; the result is null if neither
    // code has a text.
    return FormulaErrorText(s.formulaError.code());
}
