/*
 * Holds the single engine state and the steps that take it down and read from it. Teardown is
 * nested: CloseLibrary calls ReleaseVariant, which calls ReleaseValue, so no value outlives its
 * variant and no variant its library. ReadSection opens the library file anew each time, using the
 * path and section spans kept in the state.
 */
#include "EngineState.h"

#include "DecimalText.h"
#include "KmdFile.h"

namespace kmd {

EngineState& Engine() {
    // Lives for the process; nothing is freed at module unload.
    static EngineState* state = new EngineState();
    return *state;
}

void ClearErrors(EngineState& s) {
    s.libError.clear();
    s.formulaError.clear();
}

void ReleaseValue(EngineState& s) {
    s.walk = WalkState{};
    s.valueSelected = false;
    s.valueName.clear();
    s.varNames.clear();
    s.varPrompts.clear();
    s.varValues.clear();
    s.varDepends.clear();
    s.valueRow.clear();
}

void ReleaseVariant(EngineState& s) {
    ReleaseValue(s);
    s.variantIndex = -1;
    s.variantName.clear();
    s.variantOffset = -1;
    s.sections.fill(SectionSpan{});
    s.matrices.clear();
    s.valueNames.clear();
    s.valueNameCursor = 0;
    // The code run forgets its program and block stack; text substitution stays
    // off until the next ElemFirst.
    s.run = CodeRunState{};
    s.element = ElementOutput{};
}

void CloseLibrary(EngineState& s) {
    s.libError.clear();
    ReleaseVariant(s);
    s.libraryOpen = false;
    s.libPath.clear();
    s.libName.clear();
    s.jointTableName.clear();
    s.variants.clear();
    s.variantCursor = 0;
}

bool ReadSection(EngineState& s, Section section, TableSelection selection, LibEntityList& out) {
    out.clear();
    const SectionSpan span = s.sections[static_cast<std::size_t>(section)];
    // An absent section is no error and posts none; only a file that cannot be opened or read
    // does.
    if (span.offset < 0) return false;
    LibraryFile file;
    if (!file.open(s.libPath)) {
        s.libError.post(liberr::kOpenLibrary);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!file.read(span.offset, span.end - span.offset, bytes)) {
        s.libError.post(liberr::kOpenLibrary);
        return false;
    }
    return ReadSectionTable(bytes, span.offset, section, selection, s.libError, out);
}

int IntegerOf(const std::optional<std::wstring>& text) {
    if (!text) return 0;
    const double v = LeadingDecimal(*text);
    // Casting a number outside the range of int is undefined, so such numbers, infinities
    // included, give 0. Inside it the fraction is cut off: "2.9" gives 2.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int>(v);
}

void Alert(EngineState& s, const wchar_t* text) {
    if (s.alert) s.alert(text);
}

void Notice(EngineState& s, const std::wstring& text) {
    if (s.notice) s.notice(text.c_str());
}

} // namespace kmd
