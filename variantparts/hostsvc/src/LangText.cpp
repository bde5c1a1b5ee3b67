/*
 * Supplies the program's texts by number in a chosen language. A plain text source (.LNG) is
 * compiled into a binary file (.LNC) that holds one table of text offsets per language. LangLoad
 * sets both paths, LangEnsure recompiles where the binary no longer fits the source, and
 * LangSelect notes the position and length of one language's table, which LangGetText then uses.
 * All of this shares one LangState, so LangLoad has to come before the lookups; until a language
 * is selected, LangGetText answers with the caller's default text.
 */
#include "kmdhost/LangText.h"

#include "Cp1252Text.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "ed/aced.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/Transliterate.h"
#include "ui/adsdlg.h"
#include "win/CodePage.h"
#include "win/WinFile.h"

namespace {

constexpr std::size_t kLangLineChars = 499;
// Caps both the bytes LncText takes from the file and the text LangGetText joins from them.
constexpr std::size_t kLangTextChars = 5554;
constexpr std::size_t kLangDefaultChars = 554;
// LangSelectDialog stops listing here; further languages in the file are not offered.
constexpr int kLangDialogNames = 50;

struct LangState {
    std::wstring sourcePath;
    std::wstring compiledPath;
    // Normalised name in code page 1252. Empty is a valid state: it makes LangCurrent decide by
    // the flags in the compiled file.
    std::string current;
    std::string loadedName = "NONE";
    // Where the selected language's offset table starts in the compiled file, and how many texts
    // it has. A count of 0 fails the range test in LangGetText, so each id then gives the default
    // text.
    std::int32_t tablePos = 0;
    std::int32_t count = 0;
    // These four back the pointers that LangGetText, LangCurrent and LangListNext return. Such a
    // pointer holds only until the next call that fills the same buffer, so a caller who needs the
    // text longer must copy it.
    std::wstring textBuffer;
    std::wstring defaultBuffer;
    std::wstring currentBuffer;
    std::wstring listBuffer;
    std::size_t listPos = 0;
    // Row chosen while the language dialog is open; -1 means none.
    int dialogPick = -1;
    // The compiled file as last read, with the size and time of the last
    // write it had then (see CompiledBytes).
    std::wstring heldPath;
    std::uint64_t heldSize = 0;
    FILETIME heldWritten{};
    std::vector<std::uint8_t> held;
    bool holding = false;
    // How often the compiled file was read (see LangTextsKey).
    std::uint64_t reads = 0;
};

// Built on the first call, so code that runs during static initialisation can use it too.
LangState& Lang() {
    static LangState state;
    return state;
}

std::wstring Wide(const std::string& bytes) {
    return WideOfCp1252(bytes);
}

std::string Narrow(const wchar_t* text) {
    return text ? Cp1252OfWide(text) : std::string();
}

// Low byte first, put together byte by byte so that the position needs no alignment: 2C 01 00 00
// gives 300. The span is not checked here; callers make sure that four bytes follow.
std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t at) {
    const std::uint32_t v = static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                            (static_cast<std::uint32_t>(b[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(b[at + 3]) << 24);
    return static_cast<std::int32_t>(v);
}

// Overwrites four bytes in place, low byte first. The vector must already reach at + 3, since
// nothing is appended.
void PutI32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A zero-terminated name in a fixed field.
std::string FieldText(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
    // A name that fills the whole field needs no zero behind it; the width ends the loop.
    std::string out;
    for (std::size_t i = 0; i < width && b[at + i]; ++i)
        out += static_cast<char>(b[at + i]);
    return out;
}

// The whole file; text mode reads CR LF as LF.
bool ReadFileBytes(const std::wstring& path, bool text, std::vector<std::uint8_t>& out) {
    out.clear();
    // Text mode also takes a Ctrl-Z byte as the end of the file, so the compiled file has to be
    // read in binary mode.
    FILE* f = _wfopen(path.c_str(), text ? L"rt" : L"rb");
    if (!f) return false;
    std::uint8_t chunk[8192];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // A zero count from fread means either end of file or an error; only ferror tells them apart.
    // After an error, out still holds the part that was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool SourceSize(std::int32_t& size) {
    struct _stat st {};
    if (_wstat(Lang().sourcePath.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
    // The size on disk, which still counts each CR that a text mode read drops. It is therefore
    // not the length of what ReadFileBytes delivers, and both sides of the comparison in IsStale
    // must come from here.
    size = st.st_size;
    return true;
}

// The compiled file's content, read again only where its size or time of
// last write changed since it was last read: a dialog looks up its texts one
// at a time, and reading the whole file for each costs more than the dialog.
// Null where the file cannot be read.
const std::vector<std::uint8_t>* CompiledBytes() {
    LangState& s = Lang();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(s.compiledPath.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        s.holding = false;
        s.held.clear();
        return nullptr;
    }
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (s.holding && s.heldPath == s.compiledPath && s.heldSize == size &&
        s.heldWritten.dwLowDateTime == data.ftLastWriteTime.dwLowDateTime &&
        s.heldWritten.dwHighDateTime == data.ftLastWriteTime.dwHighDateTime)
        return &s.held;
    // Cleared before the read, so a read that fails halfway cannot leave partial bytes marked as
    // good.
    s.holding = false;
    // Counted even if the read then fails, because the held bytes are replaced either way.
    ++s.reads;
    if (!ReadFileBytes(s.compiledPath, false, s.held)) return nullptr;
    // A file that changed while it was read is read again next time.
    s.holding = s.held.size() == size;
    s.heldPath = s.compiledPath;
    s.heldSize = size;
    s.heldWritten = data.ftLastWriteTime;
    // Points into the shared state: a later call may refill the same vector, so do not keep the
    // pointer across calls that look at the file.
    return &s.held;
}

bool ReadCompiled(std::vector<std::uint8_t>& bytes, LncImage& image) {
    const std::vector<std::uint8_t>* held = CompiledBytes();
    if (!held) return false;
    // A copy, so the caller's bytes stay as they are if the held ones are replaced later.
    bytes = *held;
    return LncRead(bytes, image);
}

// Besides its answer, this takes over the language name from the header. That is done before the
// tables are checked, so a file with a good header but broken tables still passes its language on
// to the rebuild in LangCompile.
bool IsStale() {
    LangState& s = Lang();
    const std::vector<std::uint8_t>* held = CompiledBytes();
    if (!held) return true;
    const std::vector<std::uint8_t>& bytes = *held;
    // The length test must come first, as ReadI32 does not check its range.
    if (bytes.size() < kLncHeaderSize || static_cast<std::uint32_t>(ReadI32(bytes, 0)) != kLncMagic)
        return true;
    s.current = LangNormaliseName(FieldText(bytes, 4, 100));
    LncImage image;
    if (!LncRead(bytes, image)) return true;
    std::int32_t size = 0;
    // A source that cannot be found counts as stale as well. The header stores the source size
    // plus one: a source of 1200 bytes is stored as 1201, and even an empty one gives 1, so 0 or
    // less marks a header without a usable size.
    if (image.sourceSize <= 0 || !SourceSize(size)) return true;
    return static_cast<std::int64_t>(image.sourceSize) != static_cast<std::int64_t>(size) + 1;
}

// prefix + middle + suffix, at most `limit` characters.
std::wstring Joined(const wchar_t* prefix, const std::wstring& middle, const wchar_t* suffix,
                    std::size_t limit) {
    std::wstring out = prefix ? prefix : L"";
    out += middle;
    if (suffix) out += suffix;
    if (out.size() > limit) out.resize(limit);
    return out;
}

// Replaces the two characters backslash and n by a space and a line feed. The length stays the
// same, so the size limits applied before still hold.
void LineBreaks(std::wstring& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'\\' && text[i + 1] == L'n') {
            text[i] = L' ';
            text[i + 1] = L'\n';
        }
}

// Handed over without a length, so the null at the end has to stay. The dialog name and the keys
// are repeated in LangSelectDialog and must be changed together with it.
const wchar_t* const kLanguageDialog[] = {
    L"normsellang : dialog {",
    L"  label = 'Language';",
    L"  : text { label = 'To activate new language,'; }",
    L"  : text { label = 'reactivate program!'; }",
    L"  : list_box { key = 'langlist'; height = 8; multiple_select = false; allow_accept = false; }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'ok'; label = 'OK'; is_default = true; }",
    L"    : button { key = 'cancel'; label = 'Cancel'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// The list box reports the row as decimal text, counted from 0 in the order of ads_add_list.
void OnLanguagePicked(ads_callback_packet* p) {
    Lang().dialogPick = p->value ? static_cast<int>(std::wcstol(p->value, nullptr, 10)) : -1;
}

void OnLanguageOk(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 1);
}

void OnLanguageCancel(ads_callback_packet* p) {
    Lang().dialogPick = -1;
    ads_done_dialog(p->dialog, 0);
}

} // namespace

// Brings names from the source, the compiled file and callers to one form, so that they can be
// compared byte by byte. It skips leading blanks, stops at a zero or line feed, and drops trailing
// blanks: "  Deutsch " becomes "DEUTSCH". The length limit applies before the trailing blanks go.
std::string LangNormaliseName(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    std::string out;
    for (; i < bytes.size() && out.size() < kLangNameChars && bytes[i] != '\0' && bytes[i] != '\n'; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // In code page 1252 the small umlauts also lie 0x20 above their capitals, so 0xE4 becomes
        // 0xC4. Other accented letters stay as they are. No locale is involved.
        if ((c >= 'a' && c <= 'z') || c == 0xE4 || c == 0xF6 || c == 0xFC)
            c = static_cast<unsigned char>(c - 0x20);
        out += static_cast<char>(c);
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A line that begins with backslash, L and a blank opens a language, and the lines after it are
// its texts. The id of a text is its position there, counted from 0, and blank lines count too.
// The line feed stays in the text, because LncText needs it to find the end.
std::vector<LangSourceLanguage> LangParseSource(std::span<const std::uint8_t> bytes) {
    std::vector<LangSourceLanguage> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // One read of at most 499 characters, ending after a line feed.
        std::string line;
        // A longer line goes on in a further entry, which takes an id of its own: 600 bytes give
        // one entry of 499 and one of 101.
        while (i < bytes.size() && line.size() < kLangLineChars) {
            const char c = static_cast<char>(bytes[i++]);
            line += c;
            if (c == '\n') break;
        }
        if (line.size() >= 3 && line[0] == '\\' && line[1] == 'L' && line[2] == ' ') {
            out.push_back({LangNormaliseName(std::string_view(line).substr(3)), {}});
            continue;
        }
        // Lines before the first language belong to none and are dropped.
        if (!out.empty()) out.back().texts.push_back(std::move(line));
    }
    return out;
}

// Checks the whole structure before anything is looked up: a header, then for each language a
// record directly followed by its offset table. On false, out may already hold the languages that
// passed.
bool LncRead(std::span<const std::uint8_t> bytes, LncImage& out) {
    out = LncImage();
    if (bytes.size() < kLncHeaderSize || static_cast<std::uint32_t>(ReadI32(bytes, 0)) != kLncMagic)
        return false;
    out.current = LangNormaliseName(FieldText(bytes, 4, 100));
    out.sourceSize = ReadI32(bytes, 104);
    const auto size = static_cast<std::int64_t>(bytes.size());
    std::int64_t pos = kLncHeaderSize;
    // Every record lies behind the previous one's table, so the walk ends.
    while (pos + static_cast<std::int64_t>(kLncEntrySize) <= size) {
        const auto at = static_cast<std::size_t>(pos);
        LncLanguage language;
        language.name = LangNormaliseName(FieldText(bytes, at, 55));
        language.current = bytes[at + 55] == 1;
        language.tablePos = ReadI32(bytes, at + 60);
        language.count = ReadI32(bytes, at + 64);
        // A 16-bit mark, low byte first, set in the last record. Without it the walk runs to the
        // end of the file and the image is refused.
        const bool last = (bytes[at + 68] | (bytes[at + 69] << 8)) == 1;
        const std::int64_t table = pos + static_cast<std::int64_t>(kLncEntrySize);
        // Computed in 64 bits, so a huge count from a damaged file cannot wrap round and pass the
        // size test.
        if (language.tablePos != table || language.count < 0 ||
            table + 4 * static_cast<std::int64_t>(language.count) > size)
            return false;
        for (std::int32_t k = 0; k < language.count; ++k) {
            // Offsets count from the start of the file, not from the table.
            const std::int32_t offset = ReadI32(bytes, static_cast<std::size_t>(table + 4 * k));
            if (offset < 0 || offset >= size) return false;
        }
        out.languages.push_back(language);
        if (last) return true;
        pos = table + 4 * static_cast<std::int64_t>(language.count);
    }
    return false;
}

// Tests its ranges again, although LncRead did so, because the caller's table position may stem
// from an earlier state of the file than these bytes. With a table at 200, id 3 reads the slot at
// 212 and needs 216 bytes.
bool LncText(std::span<const std::uint8_t> bytes, std::int32_t tablePos, std::int32_t count, int id,
             std::string& out) {
    out.clear();
    if (id < 0 || id >= count) return false;
    const std::int64_t slot = static_cast<std::int64_t>(tablePos) + 4 * static_cast<std::int64_t>(id);
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (slot <= 0 || slot + 4 > size) return false;
    const std::int32_t offset = ReadI32(bytes, static_cast<std::size_t>(slot));
    if (offset < 0 || offset >= size) return false;
    // Texts lie back to back without a length; the line feed ends them and is not returned. An
    // entry that LangParseSource cut at its limit has none, so it reads on into the rest of its
    // line.
    for (auto i = static_cast<std::size_t>(offset);
         i < bytes.size() && bytes[i] != '\n' && out.size() < kLangTextChars; ++i)
        out += static_cast<char>(bytes[i]);
    return true;
}

// Works in two passes: first the header and all records with empty tables, then the texts, whose
// offsets are filled into the tables as they are appended. An empty result means failure, with the
// reason in error.
std::vector<std::uint8_t> LncBuild(const std::vector<LangSourceLanguage>& languages,
                                   const std::string& current, std::int32_t sourceSizePlusOne,
                                   std::wstring& error) {
    std::vector<std::uint8_t> out;
    if (languages.empty()) {
        error = L"error: <no language definitions>!";
        return out;
    }
    // The first language sets the number; the others must match it, since an id has to mean the
    // same text in each of them.
    const std::size_t count = languages.front().texts.size();
    for (const LangSourceLanguage& language : languages) {
        if (language.texts.size() != count) {
            error = std::wstring(L"error: ") +
                    (language.texts.size() < count ? L"<less strings in " : L"<to many strings in ") +
                    Wide(language.name) + L"!";
            return out;
        }
    }
    // The size is added up beforehand because offsets are stored as signed 32-bit values; past
    // 0x7FFFFFFF they would turn negative.
    std::size_t total = kLncHeaderSize;
    for (const LangSourceLanguage& language : languages) {
        total += kLncEntrySize + 4 * count;
        for (const std::string& text : language.texts)
            total += text.size();
    }
    if (total > 0x7FFFFFFF) {
        error = L"error: <language file too large>!";
        return out;
    }
    // The zero fill also ends the names, which are copied without a terminator.
    out.assign(kLncHeaderSize, 0);
    PutI32(out, 0, static_cast<std::int32_t>(kLncMagic));
    for (std::size_t i = 0; i < current.size() && i < kLangNameChars; ++i)
        out[4 + i] = static_cast<std::uint8_t>(current[i]);
    PutI32(out, 104, sourceSizePlusOne);
    std::vector<std::size_t> tables;
    for (std::size_t l = 0; l < languages.size(); ++l) {
        const std::size_t at = out.size();
        out.resize(at + kLncEntrySize + 4 * count, 0);
        const std::string& name = languages[l].name;
        for (std::size_t i = 0; i < name.size() && i < kLangNameChars; ++i)
            out[at + i] = static_cast<std::uint8_t>(name[i]);
        out[at + 55] = name == current ? 1 : 0;
        // LncRead accepts a table only directly behind its record, so this must stay the record's
        // own end.
        PutI32(out, at + 60, static_cast<std::int32_t>(at + kLncEntrySize));
        PutI32(out, at + 64, static_cast<std::int32_t>(count));
        out[at + 68] = l + 1 == languages.size() ? 1 : 0;
        // Kept as positions, not pointers, since the vector may move when the texts are appended.
        tables.push_back(at + kLncEntrySize);
    }
    for (std::size_t l = 0; l < languages.size(); ++l)
        for (std::size_t k = 0; k < count; ++k) {
            // The current end of the output is where the next text starts, so the offset must be
            // stored before the text is appended.
            PutI32(out, tables[l] + 4 * k, static_cast<std::int32_t>(out.size()));
            const std::string& text = languages[l].texts[k];
            out.insert(out.end(), text.begin(), text.end());
        }
    return out;
}

void LangAlert(const wchar_t* text) {
    acedAlert(text ? text : L"");
}

void LangAlert8(const char* text) {
    acedAlert(text ? text : "");
}

void LangPrint(const wchar_t* text) {
    // The text goes in as an argument, so a percent sign in it is printed and not read as a
    // format.
    acutPrintf(L"%s", text ? text : L"");
}

void LangPrint3(const wchar_t* a, const wchar_t* b, const wchar_t* c) {
    std::wstring out;
    for (const wchar_t* part : {a, b, c})
        if (part) out += std::wstring(part).substr(0, 330);
    LangPrint(out.c_str());
}

int LangLoad(const wchar_t* name) {
    LangState& s = Lang();
    wchar_t base[kBrvPathChars] = {};
    GetLocalBasePath(base, kBrvPathChars);
    std::wstring path =
        std::wstring(base) + std::wstring(name ? name : L"").substr(0, kLangNameChars) + L".LNG";
    const std::size_t dot = path.find_last_of(L'.');
    s.sourcePath = path.substr(0, dot + 1) + L"LNG";
    s.compiledPath = path.substr(0, dot + 1) + L"LNC";
    // Stands only until IsStale finds a header it can read and takes the name from there.
    s.current = "DEUTSCH";
    return LangEnsure();
}

int LangEnsure() {
    if (IsStale() && !LangCompile()) return 0;
    // A header without a name leaves the choice to the file's flags.
    const std::wstring current = LangCurrent();
    return LangSelect(current.c_str());
}

// Returns 1 only if the whole file was written. It does not select a language; the old table
// position may no longer fit, so the callers go on with LangSelect.
int LangCompile() {
    LangState& s = Lang();
    LangPrint3(L"\nCompiling ", s.sourcePath.c_str(), L" ...");
    std::vector<std::uint8_t> source;
    std::int32_t size = 0;
    int result = 0;
    if (!ReadFileBytes(s.sourcePath, true, source) || !SourceSize(size)) {
        LangAlert((L"Failed to open " + s.sourcePath + L"!").c_str());
        // The progress is the same on every outcome.
        LangPrint(L"..");
        LangPrint(L"..");
    } else {
        LangPrint(L"..");
        const std::vector<LangSourceLanguage> languages = LangParseSource(source);
        std::wstring error;
        // For the largest size, adding one would overflow, so LncBuild is skipped. The error text
        // then stays empty, and the alert below uses its own.
        const std::vector<std::uint8_t> compiled =
            size < 0x7FFFFFFF ? LncBuild(languages, s.current, size + 1, error) : std::vector<std::uint8_t>();
        LangPrint(L"..");
        if (compiled.empty()) {
            LangAlert(error.empty() ? L"error: <language file too large>!" : error.c_str());
        } else {
            // Forces a new read even if the new file should have the same size and time as the old
            // one.
            s.holding = false;
            _wremove(s.compiledPath.c_str());
            FILE* f = _wfopen(s.compiledPath.c_str(), L"wb");
            bool written = f && std::fwrite(compiled.data(), 1, compiled.size(), f) == compiled.size();
            // Buffered bytes may reach the disk only on closing, so a failure here counts as a
            // failed write.
            if (f && std::fclose(f) != 0) written = false;
            if (!written) {
                _wremove(s.compiledPath.c_str());
                LangAlert((L"Failed to access " + s.compiledPath + L"!").c_str());
            } else {
                result = 1;
            }
        }
    }
    LangPrint(L"..");
    LangPrint(L".. done.\n");
    return result;
}

const wchar_t* LangGetText(int id, const wchar_t* prefix, const wchar_t* defaultText, const wchar_t* suffix) {
    LangState& s = Lang();
    if (id >= 0 && id < s.count) {
        const std::vector<std::uint8_t>* bytes = CompiledBytes();
        std::string text;
        if (bytes && LncText(*bytes, s.tablePos, s.count, id, text)) {
            const std::wstring joined = Joined(prefix, Wide(text), suffix, kLangTextChars);
            // Joining comes first, so prefix and suffix are transliterated along with the text.
            // The default text further down does not go through this step.
            s.textBuffer = Transliterate(joined.c_str(), kTranslitIn);
            LineBreaks(s.textBuffer);
            return s.textBuffer.c_str();
        }
    }
    // Each part is taken only while the buffer has room left.
    std::wstring out;
    // With 540 characters held, the next part adds at most 14; from 550 on, parts are skipped.
    for (const wchar_t* part : {prefix, defaultText ? defaultText : L"<invalid>", suffix}) {
        if (!part || out.size() >= 550) continue;
        out += std::wstring(part).substr(0, kLangDefaultChars - out.size());
    }
    s.defaultBuffer = out;
    LineBreaks(s.defaultBuffer);
    return s.defaultBuffer.c_str();
}

std::wstring LangTextsKey() {
    LangState& s = Lang();
    // Must run before the key is built: it is what notices a changed file and raises the read
    // count.
    const bool readable = CompiledBytes() != nullptr;
    // A file read anew counts as another: what was taken from it may differ.
    return s.compiledPath + L"|" + std::to_wstring(s.reads) + (readable ? L"|" : L"|-|") +
           std::to_wstring(s.tablePos) + L"|" + std::to_wstring(s.count);
}

// A failed search alerts and leaves the earlier selection in force. If a name occurs twice, the
// first one is taken.
int LangSelect(const wchar_t* name) {
    LangState& s = Lang();
    const std::string wanted = LangNormaliseName(Narrow(name));
    std::vector<std::uint8_t> bytes;
    LncImage image;
    if (ReadCompiled(bytes, image)) {
        for (const LncLanguage& language : image.languages) {
            if (language.name != wanted) continue;
            s.loadedName = language.name;
            s.tablePos = language.tablePos;
            s.count = language.count;
            return 1;
        }
    }
    LangAlert((L"Language " + Wide(wanted) + L" not found!").c_str());
    return 0;
}

// Where no name is set, the first flagged language counts, then the first in the file, then
// DEUTSCH if nothing can be read. The result is stored, so the file is asked only once.
const wchar_t* LangCurrent() {
    LangState& s = Lang();
    if (s.current.empty()) {
        std::vector<std::uint8_t> bytes;
        LncImage image;
        if (!ReadCompiled(bytes, image) || image.languages.empty()) {
            s.current = "DEUTSCH";
        } else {
            s.current = image.languages.front().name;
            for (const LncLanguage& language : image.languages)
                if (language.current) {
                    s.current = language.name;
                    break;
                }
        }
    }
    s.currentBuffer = Wide(s.current);
    return s.currentBuffer.c_str();
}

// A positive restart gives the first language and 0 the next one; null ends the list. The position
// is shared, so two walks cannot run at the same time.
const wchar_t* LangListNext(int restart) {
    LangState& s = Lang();
    s.listPos = restart > 0 ? 0 : s.listPos + 1;
    std::vector<std::uint8_t> bytes;
    LncImage image;
    if (!ReadCompiled(bytes, image) || s.listPos >= image.languages.size()) return nullptr;
    s.listBuffer = Wide(image.languages[s.listPos].name);
    return s.listBuffer.c_str();
}

// Returns 1 once the chosen language is in use, -1 if the dialog could not be set up, and 0
// otherwise, as on cancel.
int LangSelectDialog() {
    LangState& s = Lang();
    std::vector<std::wstring> names;
    const std::wstring current = LangCurrent();
    int preset = -1;
    for (const wchar_t* name = LangListNext(1); name && names.size() < kLangDialogNames;
         name = LangListNext(0)) {
        if (preset < 0 && current == name) preset = static_cast<int>(names.size());
        names.emplace_back(name);
    }
    if (names.empty()) {
        LangAlert(L"No Languages found!");
        return 0;
    }
    int dcl = -1;
    if (!DclLoadDefinition(nullptr, kLanguageDialog, &dcl)) return -1;
    ads_hdlg dialog = nullptr;
    int status = 0;
    // The row preset below does not count as a pick: OK without a click in the list keeps -1 and
    // changes nothing.
    s.dialogPick = -1;
    if (ads_new_dialog(L"normsellang", dcl, NULLCB, &dialog) != RTNORM || !dialog) {
        ads_unload_dialog(dcl);
        return -1;
    }
    ads_start_list(dialog, L"langlist", LIST_NEW, 0);
    for (const std::wstring& name : names)
        ads_add_list(name.c_str());
    ads_end_list();
    if (preset >= 0) ads_set_tile(dialog, L"langlist", std::to_wstring(preset).c_str());
    ads_action_tile(dialog, L"langlist", OnLanguagePicked);
    ads_action_tile(dialog, L"ok", OnLanguageOk);
    ads_action_tile(dialog, L"cancel", OnLanguageCancel);
    ads_start_dialog(dialog, &status);
    ads_unload_dialog(dcl);
    const int pick = status == 1 ? s.dialogPick : -1;
    if (pick < 0 || pick >= static_cast<int>(names.size())) return 0;
    // Must precede LangCompile, which writes this name into the header and flags the matching
    // record; that is how the choice lasts beyond this run. If the source cannot be opened, the
    // old compiled file stays, and LangSelect can still find the language there.
    s.current = Narrow(names[static_cast<std::size_t>(pick)].c_str());
    LangCompile();
    return LangSelect(names[static_cast<std::size_t>(pick)].c_str());
}

void LangResetForTests() {
    Lang() = LangState();
}
