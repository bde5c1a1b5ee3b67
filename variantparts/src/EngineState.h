// The engine's module-wide state: one instance for the process, reached only
// by the engine's own functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kmd/ErrorRegister.h"
#include "kmd/KmdEngine.h"
#include "kmd/LibEntity.h"
#include "kmd/LibraryReader.h"

namespace kmd {

inline constexpr int kWalkValueSet = 15000;
inline constexpr int kWalkComplete = 15010;
inline constexpr int kWalkFailed = 15020;
inline constexpr int kLineClassCount = 7;
inline constexpr int kElemLineClass = 10500;

struct RegisterEntry {
    std::wstring name;
    std::wstring path;
};

// What the current element reports to the caller.
struct ElementOutput {
    int kind = 0;
    std::array<double, 5> values{};
    std::wstring text;
    std::wstring tag;
    LibEntityList components; // the assembly line's component entries
    int faceFlag = 0;
};

struct WalkState {
    std::size_t cursor = 0;                // the five parallel cursors
    std::vector<std::vector<int>> choices; // per variable: the option path chosen
    std::optional<std::wstring> pendingInput;
    int pendingChoice = -1;
    std::optional<std::wstring> choiceTitle;
    LibEntityList options;
    std::size_t optionCursor = 0;
    std::optional<std::wstring> prompt;
    int lastResult = kWalkFailed;
    bool complete = false;
    bool first = true;
};

// The internal class of hidden lines; reported as class 3.
inline constexpr int kHiddenLineClass = 8;

struct BlockEntry {
    bool executing = true;
    bool begin = false;
    bool skipped = false;
    double penX = 0.0, penY = 0.0;
};

struct CodeRunState {
    LibEntityList codes;
    std::size_t cursor = 0;
    bool leaveLine = false; // the cursor's line gave the current element
    bool ended = false;
    bool preview = false;
    double penX = 0.0, penY = 0.0, penZ = 0.0;
    bool executing = true;
    int lineClass = 1;
    bool skipMode = false;
    bool textSubstitution = false;
    int region = 0;
    std::vector<BlockEntry> blocks; // the block stack of the code program
    // The variables a preview program sees when no value is selected.
    LibEntityList previewNames, previewValues;
};

struct EngineState {
    std::wstring baseFolder;

    std::vector<RegisterEntry> registerList;
    std::size_t regNameCursor = 0;
    std::size_t regPathCursor = 0;

    bool libraryOpen = false;
    std::wstring libPath;
    std::wstring libName;
    std::wstring jointTableName;
    std::vector<VariantIndexEntry> variants;
    std::size_t variantCursor = 0;

    int variantIndex = -1;
    std::wstring variantName;
    std::int64_t variantOffset = -1;
    SectionSpans sections{};
    LibEntityList matrices;
    LibEntityList valueNames;
    std::size_t valueNameCursor = 0;

    bool valueSelected = false;
    std::wstring valueName;
    LibEntityList varNames, varPrompts, varValues, varDepends;
    LibEntityList valueRow;

    WalkState walk;
    CodeRunState run;
    ElementOutput element;
    std::array<bool, kLineClassCount> lineClassSkip{};
    bool hiddenMode = false;

    std::wstring formulaBuffer;

    ErrorRegister libError;
    ErrorRegister formulaError;

    // Result fields of the last data file lookup.
    std::wstring dataVariant;
    std::wstring dataProgram;
    int dataFlag = 0;
    KmdAlertHandler alert = nullptr;
    KmdNoticeHandler notice = nullptr;
};

EngineState& Engine();

// Shared steps of the engine's functions.
void ClearErrors(EngineState& s);
void ReleaseValue(EngineState& s);
void ReleaseVariant(EngineState& s);
void CloseLibrary(EngineState& s);
// Reads a located section of the selected variant. False (list empty) when
// the section is absent or its tag is not at its offset.
bool ReadSection(EngineState& s, Section section, TableSelection selection, LibEntityList& out);
// The entity position that holds view `view` in the code tables (1-based);
// 0, which keeps nothing, for a view outside the tables.
inline int ViewEntity(int view) {
    return view >= 0 && view < 32000 ? view + 1 : 0;
}
// The value of an integer text (opcodes, flags): its leading number.
int IntegerOf(const std::optional<std::wstring>& text);
void Alert(EngineState& s, const wchar_t* text);
void Notice(EngineState& s, const std::wstring& text);

// Runs `body`; an exception (memory) posts library error 1 and gives `failure`.
template <typename Body, typename Result> Result Guarded(Body&& body, Result failure) noexcept {
    try {
        return static_cast<Result>(body());
    } catch (...) {
        Engine().libError.post(liberr::kLowMemory);
        return failure;
    }
}

} // namespace kmd
