/*
 * Finds the line of one variant in the text of a library's data file and derives that file's name
 * from the library path. Each line from LineReader is decoded by ReplaceSlashCodes, freed of
 * leading blanks and cut up by NextField, which moves one shared position from field to field. The
 * output is filled only when the first field equals the variant name.
 */
#include "DataFile.h"

#include <charconv>
#include <string>

#include "TextLines.h"

namespace kmd {

namespace {

constexpr std::size_t kDataLineChars = 999;
constexpr std::size_t kNameFieldChars = 550;
constexpr std::size_t kFlagFieldChars = 50;

// The file was written with the umlauts of the DOS code page; read through
// code page 1252 they arrive as these characters.
struct SlashCode {
    wchar_t a, b;
    wchar_t replacement;
};
constexpr SlashCode kSlashCodes[] = {{L'A', L'E', wchar_t{381}},  {L'a', L'e', wchar_t{8222}},
                                     {L'O', L'E', wchar_t{8482}}, {L'o', L'e', wchar_t{8221}},
                                     {L'U', L'E', wchar_t{353}},  {L'u', L'e', wchar_t{129}},
                                     {L'S', L'S', wchar_t{225}},  {L's', L's', wchar_t{225}}};

// A code needs two characters after the slash. "/AE" becomes one character, while the mixed "/Ae"
// matches no pair and is copied as it stands.
std::wstring ReplaceSlashCodes(std::wstring_view line) {
    std::wstring out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'/' && i + 2 < line.size()) {
            wchar_t replacement = 0;
            for (const auto& code : kSlashCodes) {
                if (line[i + 1] == code.a && line[i + 2] == code.b) replacement = code.replacement;
            }
            if (replacement != 0) {
                out.push_back(replacement);
                i += 2;
                continue;
            }
        }
        out.push_back(line[i]);
    }
    return out;
}

// Takes the field at `pos`: up to a semicolon or the end; then skips the
// semicolons and blanks that follow.
std::wstring_view NextField(std::wstring_view line, std::size_t& pos) {
    // A run of separators counts as one: "A;;5" gives "A" and then "5", with no empty field
    // between. At the end of the line the field is empty.
    const std::size_t begin = pos;
    while (pos < line.size() && line[pos] != L';')
        ++pos;
    const std::wstring_view field = line.substr(begin, pos - begin);
    while (pos < line.size() && (line[pos] == L';' || line[pos] == L' '))
        ++pos;
    return field;
}

std::wstring_view SkipBlanks(std::wstring_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == L' ')
        ++i;
    return s.substr(i);
}

// Reads a sign and the digits after it, so " 12x" gives 12. No digits, or a number too large for
// int, gives 0. The plus is dropped because from_chars does not accept one.
int FlagValue(std::wstring_view field) {
    std::string ascii;
    std::size_t i = 0;
    while (i < field.size() && field[i] == L' ')
        ++i;
    if (i < field.size() && (field[i] == L'-' || field[i] == L'+'))
        ascii.push_back(static_cast<char>(field[i++]));
    while (i < field.size() && field[i] >= L'0' && field[i] <= L'9')
        ascii.push_back(static_cast<char>(field[i++]));
    if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}

} // namespace

std::wstring DataFileName(std::wstring_view libraryPath) {
    // At five characters the stem still holds two: "a.xyz" becomes "a.BIC".
    if (libraryPath.size() <= 4) return {};
    std::wstring name(libraryPath.substr(0, libraryPath.size() - 3));
    name += L"BIC";
    return name;
}

bool FindDataFileLine(std::wstring_view text, std::wstring_view variant, DataFileLine& out) {
    const std::wstring_view wanted = SkipBlanks(variant);
    LineReader<wchar_t> lines(text, kDataLineChars);
    std::wstring_view raw;
    while (lines.next(raw)) {
        // The fields below are views into this string, so they must be copied into `out` before
        // the next round replaces it.
        const std::wstring decoded = ReplaceSlashCodes(raw);
        const std::wstring_view line = SkipBlanks(decoded);
        if (line.empty() || line[0] == L';') continue; // a comment
        std::size_t pos = 0;
        const std::wstring_view name = NextField(line, pos).substr(0, kNameFieldChars);
        const std::wstring_view program = NextField(line, pos).substr(0, kNameFieldChars);
        const std::wstring_view flag = NextField(line, pos).substr(0, kFlagFieldChars);
        // `wanted` is neither decoded nor cut: it must hold the replaced characters, and beyond
        // 550 characters it matches no line.
        if (name != wanted) continue;
        out.variant.assign(name);
        out.program.assign(program);
        out.flag = FlagValue(flag);
        return true;
    }
    return false;
}

} // namespace kmd
