#include "q9z4ui/MenuFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "q9z4ui/ButtonComp.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "common/ISErrorHandler.h"
#include "q9z4ui/UIConfiguration.h"
#include "win/CodePage.h"
#include "win/WinFile.h"

namespace {

// Menu files are small; a larger file is refused whole, never read in part:
// a menu cut short and saved again would lose its end.
constexpr std::size_t kMaxMenuFileBytes = 64u << 20;

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The first lines of the two kinds of menu file.
constexpr const char* kMenuHeaders[] = {"Tarvix Menu", "Corvane Q9Z4 Menu"};
// What a file's first read takes: enough for any header line.
constexpr std::size_t kHeaderBytes = 4096;

// Whether `bytes`, a file's start, can begin a menu file: one of the
// headers, or as much of one as there is.
bool MayBeMenu(const std::uint8_t* bytes, std::size_t size) {
    for (const char* header : kMenuHeaders) {
        const std::size_t n = std::min(size, std::strlen(header));
        if (std::memcmp(bytes, header, n) == 0) return true;
    }
    return false;
}

// A line of a refused file as it is shown: control characters as \xNN, so
// that none reaches the terminal, and no more than 80 characters of it.
std::wstring Shown(const std::wstring& line) {
    constexpr std::size_t kShownChars = 80;
    std::wstring out;
    for (std::size_t i = 0; i < line.size() && i < kShownChars; ++i) {
        const wchar_t c = line[i];
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            wchar_t code[8];
            std::swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            out += code;
        } else {
            out += c;
        }
    }
    if (line.size() > kShownChars) out += L"...";
    return out;
}

// The bytes of a file's lines: a line without its line end (and CR).
std::string_view LineAt(std::string_view bytes, std::size_t& pos) {
    const std::size_t end = bytes.find('\n', pos);
    std::string_view line =
        bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? bytes.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// A line of text: no control character but TAB.
bool IsTextLine(std::string_view line) {
    return std::none_of(line.begin(), line.end(),
                        [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// The version line of the own format: the product version and a "." with
// the revision number ("5.30.0").
bool IsOwnVersionLine(std::string_view line) {
    const std::size_t dot = line.rfind('.');
    if (!IsTextLine(line) || dot == std::string_view::npos || dot == 0 || dot + 1 == line.size())
        return false;
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(dot) + 1, line.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A cursor over one line of a menu file.
struct LineScan {
    std::string_view line;
    std::size_t p = 0;

    bool AtEnd() const { return p == line.size(); }
    bool Blanks() {
        const std::size_t from = p;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        return p > from;
    }
    bool Integer() {
        if (p < line.size() && (line[p] == '-' || line[p] == '+')) ++p;
        const std::size_t from = p;
        while (p < line.size() && line[p] >= '0' && line[p] <= '9')
            ++p;
        return p > from;
    }
    // A button's head: shape, ExeId and SubId, after blanks of the line's start.
    bool ButtonHead() {
        const std::size_t shape = p;
        while (p < line.size() && line[p] != ' ' && line[p] != '\t')
            ++p;
        return p > shape && Blanks() && Integer() && Blanks() && Integer();
    }
};

// A button line of the own format: shape, ExeId, SubId, the quoted Args and
// comment each ended by a TAB, bitmap number, X and Y; or a line of blanks.
// The quoted fields may hold control characters (a line end in Args as
// menus saved before the caret form wrote it); the rest of the line may not.
bool IsOwnButtonLine(std::string_view line) {
    LineScan s{line};
    auto quoted = [&s] {
        const std::size_t tab = s.line.find('\t', s.p);
        if (s.AtEnd() || s.line[s.p] != '"' || tab == std::string_view::npos || s.line[tab - 1] != '"')
            return false;
        s.p = tab + 1;
        return true;
    };
    s.Blanks();
    if (s.AtEnd()) return true;
    const std::size_t head = s.p;
    if (!s.ButtonHead() || !IsTextLine(line.substr(head, s.p - head)) || !s.Blanks() || !quoted() ||
        !quoted())
        return false;
    s.Blanks();
    if (!s.Integer() || !s.Blanks() || !s.Integer() || !s.Blanks() || !s.Integer()) return false;
    s.Blanks();
    return s.AtEnd();
}

// Whether line `number` of an own menu file (whose first line was
// recognised) is a line of its kind. No such line is longer than this.
constexpr std::size_t kMaxOwnLineBytes = 4096;
bool OwnLineFits(int number, std::string_view line) {
    if (line.size() > kMaxOwnLineBytes) return false;
    return number == 1   ? true
           : number == 2 ? IsOwnVersionLine(line)
           : number <= 6 ? IsTextLine(line)
                         : IsOwnButtonLine(line);
}

// The first line of a menu file for which `fits` (line number, line) is
// false, with its number; 0 when every line is one of its kind.
template <class Fits> int FirstForeignLine(std::string_view bytes, std::string_view& refused, Fits fits) {
    std::size_t pos = 0;
    for (int number = 1; pos < bytes.size(); ++number) {
        const std::string_view line = LineAt(bytes, pos);
        if (!fits(number, line)) {
            refused = line;
            return number;
        }
    }
    return 0;
}

// A Tarvix button line: its head (shape, ExeId, SubId), the fields cmd,
// Args and geometry each ended by a TAB, and the first of its image words,
// which may go on over the lines that follow. No line of such a file is
// longer than this (a picture of the largest size on one line).
constexpr std::size_t kMaxTvxLineBytes = 1u << 20;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Counts the image words ("%hx") from `p` to the line's end into `words`;
// false when anything else stands there.
bool CountHexWords(std::string_view line, std::size_t p, long long& words) {
    for (;;) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p == line.size()) return true;
        if (line[p] == '0' && p + 2 < line.size() && (line[p + 1] | 0x20) == 'x' && IsHexDigit(line[p + 2]))
            p += 2;
        const std::size_t from = p;
        while (p < line.size() && IsHexDigit(line[p]))
            ++p;
        if (p == from || (p < line.size() && line[p] != ' ' && line[p] != '\t')) return false;
        ++words;
    }
}

// Whether line `number` of a Tarvix menu file is a line of its kind: a
// header line, a button line, the rest of the last button's image words
// (`wordsLeft`, how many it still has) or a blank line.
bool TvxLineFits(int number, std::string_view line, long long& wordsLeft) {
    if (line.size() > kMaxTvxLineBytes || !IsTextLine(line)) return false;
    if (number <= 5) return true;
    long long words = 0;
    if (wordsLeft > 0) {
        if (!CountHexWords(line, 0, words) || words > wordsLeft) return false;
        wordsLeft -= words;
        return true;
    }
    LineScan s{line};
    s.Blanks();
    if (s.AtEnd()) return true;
    if (!s.ButtonHead()) return false;
    s.Blanks();
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const std::size_t tab = line.find('\t', s.p);
        if (tab == std::string_view::npos) return false;
        field = line.substr(s.p, tab - s.p);
        s.p = tab + 1;
    }
    const std::wstring geometry(fields[2].begin(), fields[2].end());
    int x = 0, y = 0, width = 10, height = 10;
    ParseGeometry(geometry, x, y, width, height);
    const long long rowWords = (static_cast<long long>(width) + 15) / 16;
    const long long wanted = rowWords > 0 && height > 0 ? rowWords * height : 0;
    if (!CountHexWords(line, s.p, words) || words > wanted) return false;
    wordsLeft = wanted - words;
    return true;
}

// A refused line as shown: its bytes as the characters of the menu's code page.
std::wstring Widened(std::string_view line) {
    std::wstring out(line.size(), L'\0');
    for (std::size_t i = 0; i < line.size(); ++i)
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(line[i]));
    if (!line.empty())
        MultiByteToWideChar(1252, 0, line.data(), static_cast<int>(line.size()), out.data(),
                            static_cast<int>(line.size()));
    for (std::size_t i = 0; i < line.size(); ++i)
        if (out[i] == 0) out[i] = static_cast<unsigned char>(line[i]);
    return out;
}

// An integer in C notation (decimal, 0x hexadecimal, leading-0 octal) at
// text[pos]; false when no digit is there.
bool ParseCInt(const std::wstring& text, std::size_t& pos, long& value) {
    std::size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) negative = text[p++] == L'-';
    int base = 10;
    if (p + 1 < text.size() && text[p] == L'0' && (text[p + 1] == L'x' || text[p + 1] == L'X') &&
        p + 2 < text.size() && std::iswxdigit(text[p + 2])) {
        base = 16;
        p += 2;
    } else if (p < text.size() && text[p] == L'0') {
        base = 8;
    }
    const std::size_t start = p;
    long v = 0;
    while (p < text.size()) {
        const wchar_t c = text[p];
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            break;
        if (d >= base) break;
        if (v < 100000) v = v * base + d; // beyond every accepted range: stays out of range
        ++p;
    }
    if (p == start) return false;
    value = negative ? -v : v;
    pos = p;
    return true;
}

// A geometry number: an optional sign of its own, then digits; neither makes
// the text fail.
bool GeometryNumber(const std::wstring& text, std::size_t& pos, int& value) {
    std::size_t p = pos;
    bool negative = false;
    bool any = false;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) {
        negative = text[p++] == L'-';
        any = true;
    }
    long v = 0;
    while (p < text.size() && text[p] >= L'0' && text[p] <= L'9') {
        if (v < 100000000) v = v * 10 + (text[p] - L'0');
        ++p;
        any = true;
    }
    if (!any) return false;
    value = static_cast<int>(negative ? -v : v);
    pos = p;
    return true;
}

std::wstring DropLast(std::wstring field) {
    // The closing quote; an empty field stays empty.
    if (!field.empty()) field.pop_back();
    return field;
}

void FinishPanel(MenuPanel* panel, MenuFormat format) {
    panel->SetModified(false);
    panel->SetFormat(format);
    panel->UpdateTitle();
    panel->UpdatePanelView();
    panel->ShowPanel();
}

ButtonComp* CreateButton(wchar_t type, int familyId, int exeId, int subId, const std::wstring& args,
                         bool tarvix) {
    ButtonPanelComp& comp = GetButtonPanelComp();
    if (type == L'G') {
        ReportTrace(1, L"Created ToggleButton exe=%d, sub=%d, arg=\"%ls\"\n", exeId, subId, args.c_str());
        return comp.AddToggleButton(exeId, subId, args.c_str());
    }
    if (type == L'R' || (tarvix && type == L'r')) {
        if (tarvix && type == L'R')
            ReportTrace(1, L"Created RadioChief fam=%d, exe=%d, sub=%d, arg=\"%ls\"\n", familyId, exeId,
                        subId, args.c_str());
        else
            ReportTrace(1, L"Created RadioButton fam=%d, exe=%d, sub=%d, arg=\"%ls\"\n", familyId, exeId,
                        subId, args.c_str());
        return comp.AddRadioButton(familyId, exeId, subId, args.c_str());
    }
    ReportTrace(1, L"Created TouchButton exe=%d, sub=%d, arg=\"%ls\"\n", exeId, subId, args.c_str());
    return comp.AddTouchButton(exeId, subId, args.c_str());
}

// Shape, ExeId and SubId of a button line ("%s%d%d "); false at the end or
// when the line does not start that way.
bool ReadButtonHead(MenuText& text, std::wstring& shape, int& exeId, int& subId) {
    if (!text.ReadWord(shape) || !text.ReadInt(exeId) || !text.ReadInt(subId)) return false;
    text.SkipSpace();
    return true;
}

} // namespace

bool MenuText::ReadLine(std::wstring& line) {
    line.clear();
    if (AtEnd()) return false;
    const std::size_t end = m_text.find(L'\n', m_pos);
    const std::size_t stop = end == std::wstring::npos ? m_text.size() : end;
    line.assign(m_text, m_pos, stop - m_pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    m_pos = end == std::wstring::npos ? m_text.size() : end + 1;
    return true;
}

std::size_t MenuText::ReadFieldUntil(std::wstring& field, wchar_t terminator) {
    field.clear();
    const std::size_t end = m_text.find(terminator, m_pos);
    const std::size_t stop = end == std::wstring::npos ? m_text.size() : end;
    field.assign(m_text, m_pos, stop - m_pos);
    m_pos = end == std::wstring::npos ? m_text.size() : end + 1;
    return field.size();
}

void MenuText::SkipSpace() {
    while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
        ++m_pos;
}

bool MenuText::ReadWord(std::wstring& word) {
    SkipSpace();
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !IsSpace(m_text[m_pos]))
        ++m_pos;
    word.assign(m_text, start, m_pos - start);
    return m_pos > start;
}

bool MenuText::ReadInt(int& value) {
    SkipSpace();
    std::size_t p = m_pos;
    bool negative = false;
    if (p < m_text.size() && (m_text[p] == L'+' || m_text[p] == L'-')) negative = m_text[p++] == L'-';
    const std::size_t digits = p;
    long long v = 0;
    while (p < m_text.size() && m_text[p] >= L'0' && m_text[p] <= L'9') {
        if (v <= std::numeric_limits<int>::max()) v = v * 10 + (m_text[p] - L'0');
        ++p;
    }
    if (p == digits) return false;
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    value = static_cast<int>(negative ? -v : v);
    m_pos = p;
    return true;
}

bool MenuText::ReadHexWord(unsigned short& value) {
    SkipSpace();
    std::size_t p = m_pos;
    if (p + 2 < m_text.size() && m_text[p] == L'0' && (m_text[p + 1] == L'x' || m_text[p + 1] == L'X') &&
        std::iswxdigit(m_text[p + 2]))
        p += 2;
    const std::size_t digits = p;
    unsigned long v = 0;
    while (p < m_text.size() && std::iswxdigit(m_text[p]) && m_text[p] < 128) {
        const wchar_t c = m_text[p];
        const unsigned d = c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
        v = (v << 4 | d) & 0xFFFFFFFFul;
        ++p;
    }
    if (p == digits) return false;
    value = static_cast<unsigned short>(v);
    m_pos = p;
    return true;
}

bool MenuText::SkipPast(wchar_t c) {
    const std::size_t at = m_text.find(c, m_pos);
    if (at == std::wstring::npos) {
        m_pos = m_text.size();
        return false;
    }
    m_pos = at + 1;
    return true;
}

TvxButtonType ParseTvxButtonType(const std::wstring& token) {
    TvxButtonType result;
    if (token.empty()) return result;
    result.type = token[0];
    std::size_t pos = 1;
    const bool radio = result.type == L'R' || result.type == L'r';
    if (radio) {
        long family = 0;
        if (!ParseCInt(token, pos, family) || family < 1 || family > 99) return result;
        result.familyId = static_cast<int>(family);
    }
    if (radio || result.type == L'G') {
        if (pos >= token.size() || (token[pos] != L'+' && token[pos] != L'-')) return result;
        result.sign = token[pos++];
    }
    int colours[4];
    int count = 0;
    while (count < 4) {
        long value = 0;
        if (!ParseCInt(token, pos, value) || value < 0 || value > 255) break;
        colours[count++] = static_cast<int>(value);
        if (count < 4) {
            if (pos >= token.size() || token[pos] != L',') break;
            ++pos;
        }
    }
    if (count == 4)
        for (int i = 0; i < 4; ++i)
            result.colours[i] = colours[i];
    return result;
}

int ParseGeometry(const std::wstring& text, int& x, int& y, int& width, int& height) {
    std::size_t pos = 0;
    int flags = 0;
    int gx = 0, gy = 0, gw = 0, gh = 0;
    if (pos < text.size() && text[pos] == L'=') ++pos;
    if (pos < text.size() && text[pos] != L'+' && text[pos] != L'-' && text[pos] != L'x') {
        const std::size_t start = pos;
        long v = 0;
        while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
            if (v < 100000000) v = v * 10 + (text[pos] - L'0');
            ++pos;
        }
        if (pos == start) return 0;
        gw = static_cast<int>(v);
        flags |= kGeoWidth;
    }
    if (pos < text.size() && (text[pos] == L'x' || text[pos] == L'X')) {
        ++pos;
        if (!GeometryNumber(text, pos, gh)) return 0;
        flags |= kGeoHeight;
    }
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) {
        const bool negative = text[pos++] == L'-';
        if (!GeometryNumber(text, pos, gx)) return 0;
        if (negative) {
            gx = -gx;
            flags |= kGeoXNegative;
        }
        flags |= kGeoX;
        if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) {
            const bool yNegative = text[pos++] == L'-';
            if (!GeometryNumber(text, pos, gy)) return 0;
            if (yNegative) {
                gy = -gy;
                flags |= kGeoYNegative;
            }
            flags |= kGeoY;
        }
    }
    if (pos != text.size()) return 0;
    if (flags & kGeoX) x = gx;
    if (flags & kGeoY) y = gy;
    if (flags & kGeoWidth) width = gw;
    if (flags & kGeoHeight) height = gh;
    return flags;
}

std::wstring EscapeMenuArgs(const std::wstring& args) {
    std::wstring out;
    out.reserve(args.size());
    for (wchar_t c : args) {
        switch (c) {
        case L'\r':
            out += L"^M";
            break;
        case L'\n':
            out += L"^J";
            break;
        case L'\t':
            out += L"^I";
            break;
        case L'^':
            out += L"^^";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::wstring UnescapeMenuArgs(const std::wstring& field) {
    std::wstring out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const wchar_t next = i + 1 < field.size() ? field[i + 1] : L'\0';
        const wchar_t code = next == L'M' ? L'\r' : next == L'J' ? L'\n' : next == L'I' ? L'\t' : next;
        if (field[i] == L'^' && (code != next || next == L'^')) {
            out += code;
            ++i;
        } else {
            out += field[i];
        }
    }
    return out;
}

namespace {

// Blank lines after a menu's head are blanks to its readers: they are not
// kept. What was left out is noted by where it was (the number of the next
// kept line and how many lines were left out before it), so that a line is
// still named by its number in the file.
struct DroppedLines {
    std::vector<std::pair<int, int>> runs; // kept line number, lines left out before it

    int FileLine(int kept) const {
        int before = 0;
        for (const auto& [at, count] : runs) {
            if (at > kept) break;
            before = count;
        }
        return kept + before;
    }
};

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

int LoadKeptBytes(MenuPanel* panel, const wchar_t* resolvedName, const std::uint8_t* data, std::size_t size,
                  const DroppedLines& dropped) {
    std::wstring wide(size, L'\0');
    if (size > 0)
        MultiByteToWideChar(1252, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), wide.data(),
                            static_cast<int>(size));
    // A byte that has no character stays a character of its own code.
    for (std::size_t i = 0; i < size; ++i)
        if (wide[i] == 0 && data[i] != 0) wide[i] = data[i];
    MenuText text(std::move(wide));
    std::wstring first;
    text.ReadLine(first);
    if (StartsWith(first, L"Tarvix Menu")) {
        std::wstring version;
        text.ReadLine(version);
        for (const wchar_t* known : {L"4.4 A", L"4.0 A", L"4.20 A", L"5.6 A"}) {
            if (StartsWith(version, known)) {
                // As an own menu: a line that is no line of the format is
                // named and no button of the file is read.
                std::string_view refused;
                long long wordsLeft = 0;
                const int number = FirstForeignLine(
                    std::string_view(reinterpret_cast<const char*>(data), size), refused,
                    [&](int n, std::string_view line) { return TvxLineFits(n, line, wordsLeft); });
                if (number != 0) {
                    ReportWarning(L"Fatal: Zeile %d ist keine Zeile eines Tarvix Menues: %ls\n",
                                  dropped.FileLine(number), Shown(Widened(refused)).c_str());
                    return 0;
                }
                panel->ClearButtons();
                panel->SetMenuFile(resolvedName);
                return CV_Application::ReadTvxMenu(panel, resolvedName, text);
            }
        }
        ReportWarning(L"Fatal: %ls: %ls\n", UIMessage(22).c_str(), Shown(version).c_str());
        return 0;
    }
    if (StartsWith(first, L"Corvane Q9Z4 Menu")) {
        // A file with a line that is no line of a menu is refused, named by
        // that line; no button of it is read.
        std::string_view refused;
        const int number = FirstForeignLine(std::string_view(reinterpret_cast<const char*>(data), size),
                                            refused, OwnLineFits);
        if (number == 2) {
            ReportWarning(L"Fatal: Diese Version des Corvane Q9Z4 Menues wird nicht unterstuetzt: %ls\n",
                          Shown(Widened(refused)).c_str());
            return 0;
        }
        if (number != 0) {
            ReportWarning(L"Fatal: Zeile %d ist keine Zeile eines Corvane Q9Z4 Menues: %ls\n",
                          dropped.FileLine(number), Shown(Widened(refused)).c_str());
            return 0;
        }
        // The version line names the product version that wrote the file:
        // another one is read as this one's, and said so.
        const std::string_view all(reinterpret_cast<const char*>(data), size);
        std::size_t at = 0;
        LineAt(all, at);
        const std::wstring written = Widened(LineAt(all, at));
        const std::wstring product = TheConfigMgr()->ProductVersion();
        if (!product.empty() && written.substr(0, written.rfind(L'.')) != product)
            ReportWarning(
                L"Warnung: Dieses Corvane Q9Z4 Menue ist von der Version %ls, nicht %ls: es wird wie "
                L"eines dieser Version gelesen\n",
                Shown(written).c_str(), product.c_str());
        panel->ClearButtons();
        panel->SetMenuFile(resolvedName);
        return CV_Application::ReadMenu(panel, resolvedName, text);
    }
    ReportWarning(L"Fatal: Dies ist kein Tarvix und kein Corvane Q9Z4 Menue: %ls\n", Shown(first).c_str());
    return 0;
}

// Why a menu file could not be opened, from the C runtime's errno, in the
// words the menu editor uses for file errors.
std::wstring OpenFailureCause(int err) {
    switch (err) {
    case ENOENT:
        return UIMessage(13);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return UIMessage(14);
    case EMFILE:
    case ENFILE:
        return UIMessage(15);
    case EACCES:
    case EPERM:
    case EISDIR:
        return UIMessage(16);
    case EBUSY:
        return UIMessage(20);
    default:
        return UIMessage(17);
    }
}

// A menu file over the bound: nothing of it is loaded, so that nothing of it
// can be saved back cut short.
void ReportTooLarge(const std::wstring& resolved) {
    ReportWarning(L"Fatal: Die Menuedatei ist zu gross (mehr als %zu Bytes), sie wird nicht gelesen: %ls\n",
                  kMaxMenuFileBytes, resolved.c_str());
}

} // namespace

int CV_Application::LoadMenuFile(MenuPanel* panel, const wchar_t* fileName) {
    const std::wstring resolved = UIConfiguration::Instance().ResolveMenuFile(fileName);
    errno = 0;
    FILE* file = resolved.empty() ? nullptr : _wfopen(resolved.c_str(), L"rb");
    if (!file) {
        // A name that resolved to nothing is shown as it was given. A missing
        // file is no fault of the menu: the panel stays empty, said plainly,
        // with the reason.
        const std::wstring cause = resolved.empty() ? UIMessage(14) : OpenFailureCause(errno);
        ReportWarning(L"%ls: %ls\n%ls\n", UIMessage(23).c_str(),
                      (resolved.empty() ? std::wstring(fileName ? fileName : L"") : resolved).c_str(),
                      cause.c_str());
        return 0;
    }
    // Judged on what was opened, before any of it is read; a file that grows
    // past the bound while it is read is refused as well (below).
    const long length = _filelength(_fileno(file));
    if ((length < 0 && errno == EOVERFLOW) ||
        (length > 0 && static_cast<std::size_t>(length) > kMaxMenuFileBytes)) {
        std::fclose(file);
        ReportTooLarge(resolved);
        return 0;
    }
    // The header first: of a file that is no menu nothing more is read. Of
    // a menu file each line is looked at as it comes: reading stops at the
    // first line that is none of its format's lines (which is kept, for
    // LoadKeptBytes to name), and blank lines after the head are not kept.
    std::string kept;
    DroppedLines dropped;
    std::uint8_t chunk[8192];
    std::size_t got = std::fread(chunk, 1, kHeaderBytes, file);
    std::size_t read = got;
    if (!MayBeMenu(chunk, got)) {
        kept.assign(reinterpret_cast<const char*>(chunk), got);
    } else {
        const bool own = got >= std::strlen(kMenuHeaders[1]) &&
                         std::memcmp(chunk, kMenuHeaders[1], std::strlen(kMenuHeaders[1])) == 0;
        const std::size_t longest = own ? kMaxOwnLineBytes : kMaxTvxLineBytes;
        const int headLines = own ? 6 : 5;
        std::string pending;      // the start of a line whose end has not been read
        std::size_t searched = 0; // no line end in pending before this
        int number = 1;           // of the next line in the file
        int keptLines = 0;
        int left = 0; // lines left out so far
        long long wordsLeft = 0;
        bool foreign = false;
        auto keep = [&](std::string_view line, bool lineEnd) {
            ++keptLines;
            if (left > 0 && (dropped.runs.empty() || dropped.runs.back().second != left))
                dropped.runs.emplace_back(keptLines, left);
            kept.append(line);
            if (lineEnd) kept += '\n';
        };
        for (;;) {
            pending.append(reinterpret_cast<const char*>(chunk), got);
            std::size_t start = 0, end;
            while (!foreign && (end = pending.find('\n', std::max(start, searched))) != std::string::npos) {
                std::string_view line(pending.data() + start, end - start);
                const std::string_view bare =
                    !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
                foreign = own ? !OwnLineFits(number, bare) : !TvxLineFits(number, bare, wordsLeft);
                if (!foreign && number > headLines && IsBlankLine(bare))
                    ++left;
                else
                    keep(line, true);
                ++number;
                start = end + 1;
            }
            pending.erase(0, start);
            searched = pending.size();
            if (!foreign && pending.size() > longest) {
                foreign = true;
                keep(pending, false);
            }
            if (foreign || (got = std::fread(chunk, 1, sizeof chunk, file)) == 0) break;
            read += got;
            if (read > kMaxMenuFileBytes) {
                std::fclose(file);
                ReportTooLarge(resolved);
                return 0;
            }
        }
        // The last line, without a line end.
        if (!foreign && !pending.empty() && !(number > headLines && IsBlankLine(pending)))
            keep(pending, false);
        pending.clear();
        pending.shrink_to_fit();
    }
    std::fclose(file);
    return LoadKeptBytes(panel, resolved.c_str(), reinterpret_cast<const std::uint8_t*>(kept.data()),
                         kept.size(), dropped);
}

int CV_Application::LoadMenuBytes(MenuPanel* panel, const wchar_t* resolvedName, const std::uint8_t* data,
                                  std::size_t size) {
    return LoadKeptBytes(panel, resolvedName, data, size, DroppedLines{});
}

int CV_Application::ReadMenu(MenuPanel* panel, const wchar_t* resolvedName, MenuText& text) {
    std::wstring line;
    for (int i = 0; i < 5; ++i)
        text.ReadLine(line);
    std::wstring shape, args, comment;
    int exeId = 0, subId = 0;
    while (ReadButtonHead(text, shape, exeId, subId)) {
        text.SkipPast(L'"');
        args = UnescapeMenuArgs(DropLast([&] {
            std::wstring f;
            text.ReadFieldUntil(f, L'\t');
            return f;
        }()));
        text.SkipPast(L'"');
        comment = DropLast([&] {
            std::wstring f;
            text.ReadFieldUntil(f, L'\t');
            return f;
        }());
        int bmpFile = 0, xPos = 0, yPos = 0;
        const bool numbers = text.ReadInt(bmpFile) && text.ReadInt(xPos) && text.ReadInt(yPos);
        text.SkipSpace();
        int familyId = 0;
        if (shape[0] == L'R' && shape.size() > 1) {
            std::size_t pos = 1;
            int value = 0;
            if (GeometryNumber(shape, pos, value)) familyId = value;
        }
        ButtonComp* comp = CreateButton(shape[0], familyId, exeId, subId, args, false);
        comp->SetComment(comment.c_str());
        if (ButtonView* view = panel->AddOwnButton(comp, resolvedName, xPos, yPos, bmpFile))
            comp->AttachView(view);
        if (!numbers) break; // a read error ends the file
    }
    FinishPanel(panel, OwnMenu);
    GetButtonPanelComp().NotifyViews();
    return 0;
}

int CV_Application::ReadTvxMenu(MenuPanel* panel, const wchar_t* /*fileName*/, MenuText& text) {
    std::wstring line;
    for (int i = 0; i < 3; ++i)
        text.ReadLine(line);
    std::wstring shape, cmd, args, geometry;
    int exeId = 0, subId = 0;
    std::vector<unsigned short> image;
    while (ReadButtonHead(text, shape, exeId, subId)) {
        text.ReadFieldUntil(cmd, L'\t');
        text.ReadFieldUntil(args, L'\t');
        text.ReadFieldUntil(geometry, L'\t');
        const TvxButtonType type = ParseTvxButtonType(shape);
        int x = 0, y = 0, width = 10, height = 10;
        ParseGeometry(geometry, x, y, width, height);
        image.clear();
        bool readError = false;
        // The image words belong to the button whatever its size: a picture
        // of no sane size is read past (each word takes at least one byte, so
        // the end of the file bounds the loop) and the default one shown.
        const long long words = static_cast<long long>((width + 15) / 16) * height;
        if (width >= 1 && width <= kMaxTvxImageSide && height >= 1 && height <= kMaxTvxImageSide) {
            image.resize(static_cast<std::size_t>(words), 0);
            for (std::size_t i = 0; i < image.size() && !readError; ++i)
                readError = !text.ReadHexWord(image[i]);
        } else if ((width + 15) / 16 > 0 && height > 0) {
            unsigned short skipped = 0;
            for (long long i = 0; i < words && !readError; ++i)
                readError = !text.ReadHexWord(skipped);
            image.clear();
        }
        ButtonComp* comp = CreateButton(type.type, type.familyId, exeId, subId, args, true);
        const RECT rect{x, y, x + width, y + height};
        // An image that is cut short or of no sane size is left to the default picture.
        if (readError) image.clear();
        if (ButtonView* view = panel->AddTarvixButton(comp, cmd.c_str(), rect, image, type))
            comp->AttachView(view);
        if (readError) break;
    }
    FinishPanel(panel, TarvixMenu);
    return 0;
}

void CV_Application::WriteMenuHeader(FILE* file, int buttonCount, int x, int width, int height) {
    CvAcadDbConfig* config = TheConfigMgr();
    fwprintf(file, L"Corvane Q9Z4 Menu\n");
    fwprintf(file, L"%ls.%d\n", config->ProductVersion().c_str(), config->ProductRevision());
    fwprintf(file, L"%d\n", buttonCount);
    fwprintf(file, L"%d %d %d %d\n", x, 0, width, height);
    fwprintf(file, L"\n\n");
}
