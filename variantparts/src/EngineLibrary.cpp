// Register file, library opening and the selection of variant and value.
#include <algorithm>

#include "DecimalText.h"
#include "EngineState.h"
#include "IndexFile.h"
#include "KmdFile.h"
#include "RegisterFile.h"
#include "kmd/KmdEngine.h"
#include "kmd/WordStream.h"
#include "win/WinFile.h"

using namespace kmd;

namespace {

// The signature words that open every library.
constexpr std::int64_t kLibraryHeadBytes = 2 * kSignatureWords;

// Null says that nothing is open or selected, which keeps that case apart from an empty name. The
// pointer leads into the state and dies with the text there.
const wchar_t* TextOrNull(const std::wstring& s, bool present) {
    return present ? s.c_str() : nullptr;
}

// Whether no variant of the library follows the one at `last` (or, with
// none, none at all): an index that lists every variant leaves none behind.
bool NoVariantAfter(LibraryFile& file, std::int64_t last) {
    // With no variant to start from, the search begins right behind the signature, two bytes for
    // each of its words.
    const std::int64_t from = last < 0 ? kLibraryHeadBytes : last;
    std::vector<std::uint8_t> tail;
    if (!file.read(from, file.size() - from, tail)) return false;
    ErrorRegister errors; // what the check meets is no error of the library's
    // The stream is given the file offset of its first byte, so positions in it compare directly
    // with `last` and other library offsets.
    WordStream ws(tail, from, errors);
    ws.seek(from);
    if (last >= 0) {
        LibRecord header, length;
        if (!ws.readRecord(header, WordStream::TextMode::Header) || !ws.scanFor(kTagLength) ||
            !ws.readRecord(length, WordStream::TextMode::Header))
            return false;
        // The length counts from the variant's header: a header at 1000 with length 400 puts the
        // search at 1400. Starting there keeps the scan out of the last variant's own body.
        const std::int64_t next = last + LengthRecordValue(length.text);
        // A length ending before the records just read cannot be right. False makes the caller
        // treat the index as damaged, which leads to a full scan.
        if (next < ws.position()) return false;
        ws.seek(next);
    }
    return !ws.scanFor(kTagVariantHeader);
}

// Every state but Taken makes OpenLibraryFile scan the library itself. Only Damaged comes with a
// reason and so can lead to a notice.
enum class IndexState { Taken, Missing, Stale, Damaged };

// The index file is trusted only when it is whole, the library has the
// recorded size, every recorded offset holds a variant header in the
// library's order and no variant follows the last. One written for another
// size of the library is stale (the library changed); anything else wrong
// with it is damage, said in `why`. Of a file larger than any index of the
// library nothing is read.
IndexState TakeIndexFile(LibraryFile& file, const std::wstring& libraryPath,
                         std::vector<VariantIndexEntry>& out, std::wstring& why) {
    const std::wstring name = IndexFileName(libraryPath);
    if (name.empty() || GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
        return IndexState::Missing;
    LibraryFile index;
    if (!index.open(name)) {
        why = L"it cannot be read";
        return IndexState::Damaged;
    }
    if (index.size() > MaxIndexFileBytes(file.size())) {
        why = L"it is larger than any index of the library";
        return IndexState::Damaged;
    }
    std::vector<std::uint8_t> bytes;
    IndexFileContent content;
    if (!index.read(0, index.size(), bytes) || !ParseIndexFile(bytes, content) || !content.complete) {
        why = bytes.empty() ? L"it is empty" : L"it is cut short or no index file";
        return IndexState::Damaged;
    }
    // Tested before the offsets: an index for another size would probably fail there too and be
    // reported as damage instead of being rebuilt quietly.
    if (content.librarySize != file.size()) return IndexState::Stale;
    std::vector<std::uint8_t> word;
    // One less than the end of the signature, so that the first variant may start directly behind
    // it but not inside it. The strict comparison below also rejects repeated and descending
    // offsets.
    std::int64_t previous = kLibraryHeadBytes - 1;
    for (const auto& v : content.variants) {
        bool header = v.offset > previous && file.read(v.offset, 2, word) && word.size() == 2;
        if (header) {
            // Words are stored low byte first and are signed: the bytes FE FF make 0xFFFE, which
            // is -2. The file holds each tag raised by kWordOffset, hence the subtraction before
            // the comparison.
            const int stored =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(word[0] | (word[1] << 8)));
            header = stored - kWordOffset == kTagVariantHeader;
        }
        if (!header) {
            why = L"it lists a variant where the library has none";
            return IndexState::Damaged;
        }
        previous = v.offset;
    }
    // An empty list passes only if the library holds no variant either; -1 then asks for a search
    // from the signature on.
    if (!NoVariantAfter(file, content.variants.empty() ? -1 : content.variants.back().offset)) {
        why = L"it lists fewer variants than the library holds";
        return IndexState::Damaged;
    }
    out = std::move(content.variants);
    return IndexState::Taken;
}

// Reads a library file into the state. The previous library is closed by the
// caller.
bool OpenLibraryFile(EngineState& s, const std::wstring& path) {
    // A file that cannot be opened passes the signature check and fails as such.
    LibraryFile file;
    if (!file.open(path)) {
        s.libError.post(liberr::kOpenLibrary);
        return false;
    }
    std::vector<std::uint8_t> head;
    file.read(0, 2 * kSignatureWords, head);
    if (!CheckSignature(head, s.libError)) {
        s.libError.post(liberr::kBadSignature);
        return false;
    }
    std::vector<VariantIndexEntry> variants;
    std::wstring damage;
    // `damage` stays empty unless the index was Damaged, and the notice further down relies on
    // that.
    if (TakeIndexFile(file, path, variants, damage) != IndexState::Taken) {
        std::vector<std::uint8_t> bytes;
        if (!file.read(0, file.size(), bytes)) {
            s.libError.post(liberr::kOpenLibrary);
            return false;
        }
        if (!ScanVariants(bytes, s.libError, variants)) {
            // Never a failure without its words.
            s.libError.post(liberr::kInvalidData);
            return false;
        }
        // Written only after a complete scan, so that a damaged library never
        // leaves an index that a later open would trust, and only when it reads
        // back as written (a name with a line break would cut the list short).
        // A failed write is ignored.
        const std::wstring indexName = IndexFileName(path);
        if (!indexName.empty()) {
            const std::string text = FormatIndexFile(path, file.size(), variants);
            IndexFileContent check;
            const bool same =
                ParseIndexFile({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, check) &&
                check.variants.size() == variants.size() &&
                std::equal(variants.begin(), variants.end(), check.variants.begin(),
                           [](const VariantIndexEntry& a, const VariantIndexEntry& b) {
                               return a.name == b.name && a.offset == b.offset;
                           });
            // When the text does not read back the same, nothing is written, and the notice then
            // says that the library was read instead.
            const bool written = same && WriteWholeFile(indexName, text);
            // A damaged index is named, with what is wrong with it: a stale
            // or missing one is the usual case and rebuilt without a word.
            if (!damage.empty())
                Notice(s,
                       L"Warning: <index file " + indexName + L" not used: " + damage +
                           (written ? L"; rebuilt from the library>!" : L"; the library was read instead>!"));
        }
    }
    // The state is changed only after every check has passed, so a failed opening leaves it
    // closed, as the caller's CloseLibrary made it. The library's name is not set here:
    // RegOpenLibrary adds it afterwards.
    s.variants = std::move(variants);
    s.variantCursor = 0;
    s.libraryOpen = true;
    s.libPath = path;
    return true;
}

// Checks the register index: 49, 60 and 61 as the register functions post them.
const RegisterEntry* RegisterEntryAt(EngineState& s, int index) {
    // 49 stands for an empty register, 60 for an index outside it and 61 for an entry without a
    // path. The entry returned lies inside registerList and is valid only while that list is
    // unchanged.
    if (s.registerList.empty()) {
        s.libError.post(49);
        return nullptr;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= s.registerList.size()) {
        s.libError.post(60);
        return nullptr;
    }
    const RegisterEntry& e = s.registerList[static_cast<std::size_t>(index)];
    if (e.path.empty()) {
        s.libError.post(61);
        return nullptr;
    }
    return &e;
}

// Only the last character changes: "parts.abc" gives "parts.abL". Paths of one or two characters
// give an empty name, which callers take as having no table.
std::wstring JointTableName(const std::wstring& libraryPath) {
    if (libraryPath.size() <= 2) return {};
    std::wstring name = libraryPath;
    name.back() = L'L';
    return name;
}

// The cursor stops at the end of the list, so further calls keep giving null. Names and paths have
// cursors of their own and can be walked side by side.
const wchar_t* NameAt(const std::vector<RegisterEntry>& list, std::size_t& cursor, bool name) {
    if (cursor >= list.size()) return nullptr;
    const RegisterEntry& e = list[cursor++];
    return name ? e.name.c_str() : e.path.c_str();
}

// Gives an empty text, not null, for an entity without text, because null from ValueNextName means
// the end of the list.
const wchar_t* EntityTextOrBlank(const LibEntity& e) {
    return e.text ? e.text->c_str() : L"";
}

// `which` picks from the view's extent entries in the order min X, min Y, max X, max Y. The
// section is read from the file on each call. A missing entry still counts as success and gives
// 0.0; 0 is returned without a selected variant or when the section cannot be read.
int ViewExtent(int view, double* value, std::size_t which) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            if (!value || s.variantIndex < 0) return 0;
            LibEntityList extents;
            if (!ReadSection(s, Section::CodesExtra, {ViewEntity(view), 0}, extents)) return 0;
            *value =
                which < extents.size() && extents[which].text ? LeadingDecimal(*extents[which].text) : 0.0;
            return 1;
        },
        0);
}

} // namespace

// RegLoad puts this text directly before each relative path and adds no separator, so one must be
// part of either. Entries already loaded keep their full paths; a new folder counts from the next
// RegLoad on.
void RegSetBaseFolder(const wchar_t* folder) {
    Guarded(
        [&] {
            Engine().baseFolder = folder ? folder : L"";
            return 0;
        },
        0);
}

const wchar_t* RegGetBaseFolder() {
    return Engine().baseFolder.c_str();
}

int RegLoad(const wchar_t* registerPath) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            ClearErrors(s);
            // Empties the register and closes the library before the path is looked at, so a
            // failed load leaves no old entries behind.
            LibReleaseAll();
            if (!registerPath || !*registerPath) return 0;
            std::vector<std::uint8_t> bytes;
            if (!ReadWholeFile(registerPath, bytes)) {
                s.libError.post(40);
                return 0;
            }
            const std::wstring text =
                AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            for (auto& line : ParseRegisterFile(text)) {
                std::wstring full = s.baseFolder + line.relativePath;
                // Unreadable files get no entry, so an index counts the entries kept and not the
                // lines of the file: if the second of three libraries is missing, the third has
                // index 1. The load succeeds even when no entry is kept.
                if (!FileReadable(full)) continue;
                s.registerList.push_back({std::move(line.name), std::move(full)});
            }
            return 1;
        },
        0);
}

const wchar_t* RegFirstName() {
    Engine().regNameCursor = 0;
    return RegNextName();
}
const wchar_t* RegNextName() {
    return NameAt(Engine().registerList, Engine().regNameCursor, true);
}
const wchar_t* RegFirstPath() {
    Engine().regPathCursor = 0;
    return RegNextPath();
}
const wchar_t* RegNextPath() {
    return NameAt(Engine().registerList, Engine().regPathCursor, false);
}

int RegOpenLibrary(int index) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            ClearErrors(s);
            // Comes before the index check: a wrong index also leaves no library open.
            CloseLibrary(s);
            const RegisterEntry* entry = RegisterEntryAt(s, index);
            if (!entry) return 0;
            // The copy stays valid even if registerList changes during the opening, in which the
            // notice handler may be called.
            const RegisterEntry copy = *entry;
            if (!OpenLibraryFile(s, copy.path)) return 0;
            s.libName = copy.name;
            return 1;
        },
        0);
}

// Tells by the readable table file beside the library, without opening the library or touching the
// current selection. Earlier errors are not cleared, and a wrong index posts one of the register
// errors.
int RegIsJointLibrary(int index) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            const RegisterEntry* entry = RegisterEntryAt(s, index);
            if (!entry) return 0;
            const std::wstring table = JointTableName(entry->path);
            return !table.empty() && FileReadable(table) ? 1 : 0;
        },
        0);
}

// Opens a library without the register. No name is set, so LibGetName then gives an empty text and
// not null.
int LibOpenFile(const wchar_t* libraryPath) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            ClearErrors(s);
            CloseLibrary(s);
            return OpenLibraryFile(s, libraryPath ? libraryPath : L"") ? 1 : 0;
        },
        0);
}

int LibClose() {
    CloseLibrary(Engine());
    return 1;
}

// The base folder, both handlers and the results of the data file lookup survive. RegLoad depends
// on the first, since it calls this before it builds the full paths.
int LibReleaseAll() {
    EngineState& s = Engine();
    s.formulaBuffer = std::wstring();
    s.registerList.clear();
    s.regNameCursor = s.regPathCursor = 0;
    ClearErrors(s);
    CloseLibrary(s);
    s.lineClassSkip.fill(false);
    s.hiddenMode = false;
    return 1;
}

const wchar_t* LibGetPath() {
    return TextOrNull(Engine().libPath, Engine().libraryOpen);
}
const wchar_t* LibGetName() {
    return TextOrNull(Engine().libName, Engine().libraryOpen);
}

const wchar_t* LibGetJointTableName() {
    return Guarded(
        [&]() -> const wchar_t* {
            EngineState& s = Engine();
            if (!s.libraryOpen) return nullptr;
            // The name is only derived here; unlike in RegIsJointLibrary, the file need not exist.
            // The text is held in the state until the next call or until the library is closed.
            s.jointTableName = JointTableName(s.libPath);
            return s.jointTableName.empty() ? nullptr : s.jointTableName.c_str();
        },
        static_cast<const wchar_t*>(nullptr));
}

const wchar_t* VariantFirstName() {
    Engine().variantCursor = 0;
    return VariantNextName();
}

// Null has two meanings: with error 50 no library is open, without it the list has ended. The
// position of a name in this order is the index that LibSelectVariant takes.
const wchar_t* VariantNextName() {
    EngineState& s = Engine();
    if (!s.libraryOpen) {
        s.libError.post(50);
        return nullptr;
    }
    if (s.variantCursor >= s.variants.size()) return nullptr;
    return s.variants[s.variantCursor++].name.c_str();
}

int LibSelectVariant(int index) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            ClearErrors(s);
            // The old selection goes first, so it is lost even if the new index is invalid. An
            // index out of range gives 0 without an error.
            ReleaseVariant(s);
            if (!s.libraryOpen) {
                s.libError.post(50);
                return 0;
            }
            if (index < 0 || static_cast<std::size_t>(index) >= s.variants.size()) return 0;
            const VariantIndexEntry& entry = s.variants[static_cast<std::size_t>(index)];

            // The sections are looked for up to the next variant's header only, so
            // that a variant without preview or matrices never takes those of the
            // variant behind it.
            LibraryFile file;
            std::vector<std::uint8_t> bytes;
            const bool opened = file.open(s.libPath);
            // Starts at the file's end and shrinks to the nearest later header. With variants at
            // 100, 500 and 900 in a file of 1200 bytes, the second gets 500 to 900 and the last
            // 900 to 1200.
            std::int64_t limit = file.size();
            for (const auto& other : s.variants) {
                if (other.offset > entry.offset && other.offset < limit) limit = other.offset;
            }
            if (!opened || !file.read(entry.offset, limit - entry.offset, bytes)) {
                s.libError.post(liberr::kOpenLibrary);
                return 0;
            }
            if (!LocateSections(bytes, entry.offset, entry.offset, s.libError, s.sections)) {
                // Clears whatever spans were already entered, so that no section of a half-read
                // variant can be used.
                ReleaseVariant(s);
                return 0;
            }
            s.variantIndex = index;
            s.variantName = entry.name;
            s.variantOffset = entry.offset;
            // The result is ignored because a variant may lack matrices; LibGetMatrix then returns
            // 0. The value names alone decide about success.
            ReadSection(s, Section::Matrices, {0, 1}, s.matrices);
            return ReadSection(s, Section::Valnames, {1, 0}, s.valueNames) ? 1 : 0;
        },
        0);
}

const wchar_t* VariantGetName() {
    return TextOrNull(Engine().variantName, Engine().variantIndex >= 0);
}

int VariantRelease() {
    ReleaseVariant(Engine());
    return 1;
}

const wchar_t* ValueFirstName() {
    Engine().valueNameCursor = 0;
    return ValueNextName();
}

const wchar_t* ValueNextName() {
    EngineState& s = Engine();
    if (s.valueNameCursor >= s.valueNames.size()) return nullptr;
    return EntityTextOrBlank(s.valueNames[s.valueNameCursor++]);
}

// Needs an open library (else error 50) and a selected variant (else error 51). An earlier value
// is released before these checks and stays lost if they fail.
int LibSelectValue(int index) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            ClearErrors(s);
            ReleaseValue(s);
            if (!s.libraryOpen) {
                s.libError.post(50);
                return 0;
            }
            if (s.variantIndex < 0) {
                s.libError.post(51);
                return 0;
            }
            if (index < 0 || static_cast<std::size_t>(index) >= s.valueNames.size()) return 0;
            // Four rows of the variable list fill parallel lists, in which one position stands for
            // one variable. Value rows are counted from 1, so index 0 reads row 1. The first
            // failed read stops the chain, and the release below drops the lists already filled.
            const bool ok = ReadSection(s, Section::Varlist, {0, 1}, s.varNames) &&
                            ReadSection(s, Section::Varlist, {0, 2}, s.varPrompts) &&
                            ReadSection(s, Section::Varlist, {0, 3}, s.varValues) &&
                            ReadSection(s, Section::Varlist, {0, 4}, s.varDepends) &&
                            ReadSection(s, Section::Values, {0, index + 1}, s.valueRow);
            if (!ok) {
                ReleaseValue(s);
                return 0;
            }
            // Variables without a current value get an empty one, so that the walk
            // can store their values.
            if (s.varValues.size() < s.varNames.size()) s.varValues.resize(s.varNames.size());
            s.valueName = EntityTextOrBlank(s.valueNames[static_cast<std::size_t>(index)]);
            s.valueSelected = true;
            return 1;
        },
        0);
}

int ValueRelease() {
    ReleaseValue(Engine());
    return 1;
}

// Changes the current selection: the given variant and its first value stay selected afterwards.
// The answer is 1 when a code of the view reads as the integer 333, and 0 also when a selection or
// the reading fails.
int VariantIsAssembly(int variantIndex, int view) {
    return Guarded(
        [&]() -> int {
            if (LibSelectVariant(variantIndex) <= 0 || LibSelectValue(0) <= 0) return 0;
            LibEntityList codes;
            if (!ReadSection(Engine(), Section::Codes, {ViewEntity(view), 0}, codes)) return 0;
            return std::any_of(codes.begin(), codes.end(),
                               [](const LibEntity& e) { return IntegerOf(e.text) == 333; })
                       ? 1
                       : 0;
        },
        0);
}

int LibGetMatrix(int matrix, double values[16]) {
    return Guarded(
        [&]() -> int {
            if (!values) return 0;
            // Indexes 0, 5, 10 and 15 form the diagonal of the identity matrix. It is written
            // before the checks, so a caller that gets 0 for an unknown matrix still holds usable
            // values.
            for (int i = 0; i < 16; ++i)
                values[i] = (i % 5 == 0) ? 1.0 : 0.0;
            const EngineState& s = Engine();
            if (matrix < 1 || s.matrices.empty()) return 0;
            const LibEntityList& all = s.matrices.front().children;
            // Matrices are numbered from 1: number 1 is child 0, and a number equal to the count
            // is the last one allowed.
            if (static_cast<std::size_t>(matrix) > all.size()) return 0;
            // Copied: evaluating may not change the list, but keep the texts safe.
            const LibEntityList texts = all[static_cast<std::size_t>(matrix) - 1].children;
            // An entry that is missing or cannot be evaluated keeps its identity value, and the
            // call still gives 1. Each evaluation clears the formula error first, so only an error
            // of the last evaluated entry remains.
            for (std::size_t i = 0; i < 16 && i < texts.size(); ++i) {
                double v = 0.0;
                if (texts[i].text && FormulaEvaluate(texts[i].text->c_str(), &v) > 0) values[i] = v;
            }
            return 1;
        },
        0);
}

int ViewGetMinX(int view, double* value) {
    return ViewExtent(view, value, 0);
}
int ViewGetMinY(int view, double* value) {
    return ViewExtent(view, value, 1);
}
int ViewGetMaxX(int view, double* value) {
    return ViewExtent(view, value, 2);
}
int ViewGetMaxY(int view, double* value) {
    return ViewExtent(view, value, 3);
}
