/*
 * Converts a library's variant index between memory and its cached text form. FormatIndexFile
 * encodes texts with AppendText; ParseIndexFile splits the bytes with LineReader and decodes them
 * with ReadText. Both directions share kUmlauts, so a changed entry affects writing and reading
 * alike. Numbers pass through AppendNumber and ReadNumber, where -1 marks an unreadable value.
 * File access is left to the caller.
 */
#include "IndexFile.h"

#include <charconv>

#include "TextLines.h"

namespace kmd {

namespace {

constexpr std::size_t kTextLineChars = 549;
constexpr std::size_t kNumberLineChars = 149;

struct Umlaut {
    wchar_t letter;
    char code[3];
};
constexpr Umlaut kUmlauts[] = {{L'\u00C4', "AE"}, {L'\u00E4', "ae"}, {L'\u00D6', "OE"}, {L'\u00F6', "oe"},
                               {L'\u00DC', "UE"}, {L'\u00FC', "ue"}, {L'\u00DF', "SS"}};

void AppendText(std::string& out, std::wstring_view text) {
    for (const wchar_t c : text) {
        bool done = false;
        for (const auto& u : kUmlauts) {
            if (c == u.letter) {
                out.push_back('/');
                out.append(u.code, 2);
                done = true;
                break;
            }
        }
        if (done) continue;
        // Header texts are Latin-1; anything else cannot be stored in this file.
        out.push_back(static_cast<unsigned>(c) <= 0xFFu ? static_cast<char>(c) : '?');
    }
}

std::wstring ReadText(std::string_view line) {
    std::wstring out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Two characters must remain after the slash, so a slash near the line's end is taken
        // literally, as is one with no known code behind it. "/AEx" becomes U+00C4 followed by x.
        if (line[i] == '/' && i + 2 < line.size()) {
            const std::string_view code = line.substr(i + 1, 2);
            wchar_t letter = 0;
            for (const auto& u : kUmlauts) {
                if (code == std::string_view(u.code, 2)) letter = u.letter;
            }
            // The table holds only the upper-case "SS", so the lower-case spelling is accepted
            // here.
            if (code == "ss") letter = L'\u00DF';
            if (letter != 0) {
                out.push_back(letter);
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(line[i])));
    }
    return out;
}

// Skips blanks and one plus sign, which from_chars would refuse, and ignores what follows the
// digits: " +42 x" gives 42. No digits or an overflow gives -1.
std::int64_t ReadNumber(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i < line.size() && line[i] == '+') ++i;
    std::int64_t value = -1;
    const auto [ptr, ec] = std::from_chars(line.data() + i, line.data() + line.size(), value);
    (void)ptr;
    return ec == std::errc() ? value : -1;
}

void AppendNumber(std::string& out, std::int64_t n) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    out.append(buf, end);
}

} // namespace

std::wstring IndexFileName(std::wstring_view libraryPath) {
    if (libraryPath.size() < 6 || libraryPath.size() > 549) return {};
    std::wstring name(libraryPath.substr(0, libraryPath.size() - 3));
    name += L"JMP";
    return name;
}

std::string FormatIndexFile(std::wstring_view libraryPath, std::int64_t librarySize,
                            const std::vector<VariantIndexEntry>& variants) {
    std::string out;
    AppendText(out, libraryPath);
    out += "\r\n";
    AppendNumber(out, librarySize);
    out += "\r\n";
    for (const auto& v : variants) {
        AppendText(out, v.name);
        out += "\r\n";
        AppendNumber(out, v.offset);
        out += "\r\n";
    }
    return out;
}

std::int64_t MaxIndexFileBytes(std::int64_t librarySize) {
    // Twice the library: a name's umlauts take three characters here.
    return 2 * librarySize + static_cast<std::int64_t>(kTextLineChars + kNumberLineChars + 4);
}

// A true result only means that a first line existed; check out.complete before relying on the
// list. Pairs read before a bad number stay in out.variants.
bool ParseIndexFile(std::span<const std::uint8_t> bytes, IndexFileContent& out) {
    out = IndexFileContent{};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LineReader<char> lines(text, kTextLineChars);
    std::string_view line;
    if (!lines.next(line)) return false;
    out.libraryPath = ReadText(line);
    out.librarySize = lines.next(line) ? ReadNumber(line.substr(0, kNumberLineChars)) : -1;
    bool whole = out.librarySize >= 0;
    std::string_view number;
    while (lines.next(line)) {
        if (!lines.next(number)) {
            whole = false; // a name without its offset
            break;
        }
        const std::int64_t offset = ReadNumber(number.substr(0, kNumberLineChars));
        if (offset == -1) {
            whole = false;
            break;
        }
        out.variants.push_back({ReadText(line), offset});
    }
    // The first successful next() proves that text is not empty, so back() is valid here. A
    // missing final line feed marks a file that was cut inside its last line, even if that line's
    // digits still parse.
    out.complete = whole && text.back() == '\n';
    return true;
}

} // namespace kmd
