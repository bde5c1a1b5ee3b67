// The resource-script reader: dialogs, string tables and menus of a module's
// ".rc" script into the module's resource table.
#include "ui/ResourceScript.h"

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <optional>
#include <utility>
#include <vector>

#include "ui/CommCtrl.h"
#include "ui/DlgTemplate.h"
#include "ui/UiTypes.h"
#include "ui/ResourceTable.h"
#include "win/Dib.h"
#include "win/TextCodec.h"
#include "win/WinWindow.h"

namespace ui {

namespace {

// Style names beyond those the stand-in's headers define, with the platform's values.
const std::map<std::string, DWORD>& StyleNames() {
    // Built once, on the first call, and shared by later lookups. Names whose value is 0, such as
    // ES_LEFT or TBS_HORZ, still need an entry: a name found neither here nor among the script's
    // defines fails the parse and does not count as 0. IDC_STATIC is kept as 0xFFFFFFFF, which
    // Reader::Value turns back into -1.
    static const std::map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED},
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
        {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
        {"WS_EX_NOPARENTNOTIFY", 0x4},
        {"WS_EX_TRANSPARENT", 0x20},
        {"WS_EX_CLIENTEDGE", 0x200},
        {"WS_EX_CONTEXTHELP", 0x400},
        {"WS_EX_RIGHT", 0x1000},
        {"WS_EX_CONTROLPARENT", 0x10000},
        {"WS_EX_STATICEDGE", 0x20000},
        {"WS_EX_APPWINDOW", 0x40000},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_3DLOOK", 0x4},
        {"DS_FIXEDSYS", 0x8},
        {"DS_NOFAILCREATE", 0x10},
        {"DS_CONTROL", 0x400},
        {"DS_CENTER", 0x800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", DS_SETFONT | 0x8},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_RADIOBUTTON", BS_RADIOBUTTON},
        {"BS_3STATE", BS_3STATE},
        {"BS_AUTO3STATE", BS_AUTO3STATE},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"BS_OWNERDRAW", BS_OWNERDRAW},
        {"BS_BITMAP", BS_BITMAP},
        {"BS_LEFTTEXT", 0x20},
        {"BS_ICON", 0x40},
        {"BS_LEFT", 0x100},
        {"BS_RIGHT", 0x200},
        {"BS_CENTER", 0x300},
        {"BS_VCENTER", 0xC00},
        {"BS_MULTILINE", 0x2000},
        {"BS_FLAT", 0x8000},
        {"ES_LEFT", 0x0},
        {"ES_CENTER", 0x1},
        {"ES_RIGHT", 0x2},
        {"ES_MULTILINE", ES_MULTILINE},
        {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10},
        {"ES_PASSWORD", ES_PASSWORD},
        {"ES_AUTOVSCROLL", 0x40},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_NOHIDESEL", 0x100},
        {"ES_READONLY", ES_READONLY},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", ES_NUMBER},
        {"SS_LEFT", 0x0},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", 0x2},
        {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4},
        {"SS_GRAYRECT", 0x5},
        {"SS_BLACKFRAME", 0x7},
        {"SS_GRAYFRAME", 0x8},
        {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_BITMAP", SS_BITMAP},
        {"SS_ETCHEDHORZ", 0x10},
        {"SS_ETCHEDVERT", 0x11},
        {"SS_ETCHEDFRAME", 0x12},
        {"SS_NOPREFIX", 0x80},
        {"SS_NOTIFY", 0x100},
        {"SS_CENTERIMAGE", 0x200},
        {"SS_SUNKEN", 0x1000},
        {"CBS_SIMPLE", CBS_SIMPLE},
        {"CBS_DROPDOWN", CBS_DROPDOWN},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"CBS_AUTOHSCROLL", 0x40},
        {"CBS_SORT", CBS_SORT},
        {"CBS_HASSTRINGS", 0x200},
        {"CBS_NOINTEGRALHEIGHT", 0x400},
        {"CBS_DISABLENOSCROLL", 0x800},
        {"LBS_NOTIFY", LBS_NOTIFY},
        {"LBS_SORT", LBS_SORT},
        {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
        {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80},
        {"LBS_NOINTEGRALHEIGHT", 0x100},
        {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
        {"LBS_DISABLENOSCROLL", 0x1000},
        {"LBS_STANDARD", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER},
        {"LVS_ICON", LVS_ICON},
        {"LVS_REPORT", LVS_REPORT},
        {"LVS_SMALLICON", 0x2},
        {"LVS_LIST", 0x3},
        {"LVS_SINGLESEL", LVS_SINGLESEL},
        {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
        {"LVS_SORTASCENDING", LVS_SORTASCENDING},
        {"LVS_SORTDESCENDING", LVS_SORTDESCENDING},
        {"LVS_EDITLABELS", LVS_EDITLABELS},
        {"LVS_ALIGNLEFT", 0x800},
        {"LVS_NOSORTHEADER", 0x8000},
        {"TVS_HASBUTTONS", TVS_HASBUTTONS},
        {"TVS_HASLINES", TVS_HASLINES},
        {"TVS_LINESATROOT", TVS_LINESATROOT},
        {"TVS_EDITLABELS", TVS_EDITLABELS},
        {"TVS_DISABLEDRAGDROP", 0x10},
        {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS},
        {"TVS_FULLROWSELECT", TVS_FULLROWSELECT},
        {"TVS_CHECKBOXES", TVS_CHECKBOXES},
        {"TBS_AUTOTICKS", 0x1},
        {"TBS_VERT", 0x2},
        {"TBS_HORZ", 0x0},
        {"TBS_BOTH", 0x8},
        {"TBS_NOTICKS", 0x10},
        {"UDS_WRAP", 0x1},
        {"UDS_SETBUDDYINT", 0x2},
        {"UDS_ALIGNRIGHT", 0x4},
        {"UDS_ALIGNLEFT", 0x8},
        {"UDS_AUTOBUDDY", 0x10},
        {"UDS_ARROWKEYS", 0x20},
        {"UDS_HORZ", 0x40},
        {"UDS_NOTHOUSANDS", 0x80},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"IDABORT", IDABORT},
        {"IDRETRY", IDRETRY},
        {"IDIGNORE", IDIGNORE},
        {"IDYES", IDYES},
        {"IDNO", IDNO},
        {"IDCLOSE", IDCLOSE},
        {"IDHELP", IDHELP},
        {"IDC_STATIC", static_cast<DWORD>(-1)},
    };
    // The reference stays good for the life of the program, so callers may keep iterators into the
    // map.
    return names;
}

// One lexical unit of the script. A default-made token is End, which is what Scan returns once the
// text is used up, however often it is asked. For a Number the text stays empty and the value is
// in number; for the other kinds number stays 0.
struct Token {
    enum Kind { End, Word, Number, Text, Punct } kind = End;
    std::string text; // word, text (unescaped) or punctuation
    long long number = 0;
    // The line on which the token starts, counted from 1, for the error messages.
    int line = 0;
};

// Splits the script into tokens with one token of lookahead and resolves names to values.
// Preprocess has to run first: it fills the text that Scan reads, and until then Next gives End. A
// failure is recorded but does not stop the reader, so loops over tokens must test Failed
// themselves.
class Reader {
public:
    // Keeps just a view, so the caller's text must live until Preprocess has copied it.
    explicit Reader(std::string_view script) : m_s(script) {}

    // The #define lines are taken first; other preprocessor lines are skipped.
    bool Preprocess(std::string& error) {
        // The script without its preprocessor lines. The whole script goes through here before the
        // first token is read, so a define also holds for lines above it, and of two defines for
        // one name the later wins. Conditions are not evaluated: the lines between an #if and its
        // #endif stay in the text.
        std::string out;
        int line = 1;
        std::size_t start = 0;
        while (start < m_s.size()) {
            std::size_t nl = m_s.find('\n', start);
            // A last line without a newline ends at the end of the script; start then becomes size
            // + 1 and the loop stops.
            if (nl == std::string_view::npos) nl = m_s.size();
            std::string_view l = m_s.substr(start, nl - start);
            // The carriage return counts as a blank here, so scripts with CR LF line ends work and
            // a line holding nothing but "\r" is not mistaken for content.
            std::size_t first = l.find_first_not_of(" \t\r");
            if (first != std::string_view::npos && l[first] == '#') {
                std::string_view d = l.substr(first + 1);
                const std::size_t at = d.find_first_not_of(" \t");
                // Blanks between '#' and the directive are allowed, as in "#  define". A lone '#'
                // leaves an empty view, which matches no directive.
                d = at == std::string_view::npos ? std::string_view() : d.substr(at);
                if (d.substr(0, 6) == "define") {
                    std::string_view rest = d.substr(6);
                    const std::size_t n0 = rest.find_first_not_of(" \t");
                    if (n0 != std::string_view::npos) {
                        rest = rest.substr(n0);
                        // The name runs to the first blank or the end of the line; the remainder,
                        // trimmed, is the value. "#define IDD_MAIN  101" stores "101" under
                        // IDD_MAIN, while a define without a value stores an empty string.
                        const std::size_t n1 = rest.find_first_of(" \t\r");
                        const std::string name(rest.substr(0, n1));
                        std::string value(n1 == std::string_view::npos ? "" : rest.substr(n1));
                        // The value is kept as text and interpreted when Value looks it up, so a
                        // define may refer to one that comes later.
                        m_defines[name] = Trim(value);
                    }
                }
                // Without this empty line, Scan would count too few lines and the error messages
                // would point above the real place.
                out += '\n'; // keep the line numbers
            } else {
                out.append(l);
                out += '\n';
            }
            ++line;
            start = nl + 1;
        }
        m_text = std::move(out);
        (void)error;
        return true;
    }

    // Takes the next token, the one already looked at if Peek has been called. It returns a copy,
    // so the token stays valid while further ones are read.
    Token Next() {
        if (m_peeked) {
            m_peeked = false;
            return m_peek;
        }
        return Scan();
    }
    // Looks at the next token without taking it; repeated calls give the same one. The reference
    // is to the single lookahead slot, so its content changes with the first Peek after a Next.
    // Scanning ahead may itself record a failure, before the token is taken.
    const Token& Peek() {
        if (!m_peeked) {
            m_peek = Scan();
            m_peeked = true;
        }
        return m_peek;
    }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // The first failure is kept and later ones are dropped. Parsing often goes on for a few tokens
    // after an error, and the messages that follow from it would hide the cause.
    void Fail(int line, const std::string& what) {
        if (m_error.empty()) m_error = "line " + std::to_string(line) + ": " + what;
    }

    // A number, a defined name or a style name; false when unknown.
    bool Value(const std::string& word, long long& v, int depth = 0) const {
        // The script's own defines come before the built-in names. The depth limit ends circular
        // defines: with "#define A B" and "#define B A" the lookup stops following them after 16
        // steps and falls through to the style names, then returns false.
        auto d = m_defines.find(word);
        if (d != m_defines.end() && depth < 16) {
            std::string value = d->second;
            // "(1000)" and "1000L" as written by resource editors.
            while (value.size() > 1 && value.front() == '(' && value.back() == ')')
                value = Trim(value.substr(1, value.size() - 2));
            // A value that is not a number is taken as another name. With "#define A B" and
            // "#define B 0x10", looking up A fails to parse "B", recurses, and gives 16.
            if (ParseNumber(value, v)) return true;
            return Value(value, v, depth + 1);
        }
        auto s = StyleNames().find(word);
        if (s != StyleNames().end()) {
            // Goes through int so that values with the top bit set come out negative: IDC_STATIC
            // gives -1, not 4294967295. The bits are the same again when a caller casts the result
            // to DWORD.
            v = static_cast<int>(s->second);
            return true;
        }
        return false;
    }

private:
    static std::string Trim(std::string s) {
        const std::size_t a = s.find_first_not_of(" \t\r");
        // Text of nothing but blanks gives an empty string; without this test the subtraction
        // below would work on npos.
        if (a == std::string::npos) return {};
        const std::size_t b = s.find_last_not_of(" \t\r");
        return s.substr(a, b - a + 1);
    }
    // True when the entire string is one number, with v set. The first-character test keeps out
    // names, and also leading blanks and '+', which strtoll would accept.
    static bool ParseNumber(const std::string& s, long long& v) {
        if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) return false;
        char* end = nullptr;
        // Base 0 takes the C prefixes: "0x10" is 16, "010" is 8 and "10" is 10.
        v = std::strtoll(s.c_str(), &end, 0);
        // Any run of L and U suffixes is passed over, so "1000L" and "5UL" end at the terminator
        // and count as numbers, while "12ab" stops at 'a' and is refused.
        while (end && (*end == 'L' || *end == 'l' || *end == 'U' || *end == 'u'))
            ++end;
        return end && *end == '\0';
    }

    // Reads one token from m_pos and moves past it. Blanks and comments are skipped first,
    // counting newlines, so that the line stored in the token is the one where it begins.
    Token Scan() {
        Token t;
        // Blanks and comments.
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                // Newlines are counted here and inside block comments; the token branches below do
                // not touch the count.
                ++m_line;
                ++m_pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                // Stops in front of the newline and leaves it to the loop above, which counts it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                const std::size_t end = m_text.find("*/", m_pos + 2);
                // A block comment that is never closed swallows the rest of the script, and the
                // next token is End.
                const std::size_t stop = end == std::string::npos ? m_text.size() : end + 2;
                for (std::size_t i = m_pos; i < stop; ++i)
                    if (m_text[i] == '\n') ++m_line;
                m_pos = stop;
            } else {
                break;
            }
        }
        t.line = m_line;
        // The default kind is End, so the token goes back as it is apart from its line.
        if (m_pos >= m_text.size()) return t;
        const char c = m_text[m_pos];
        if (c == '"') {
            t.kind = Token::Text;
            ++m_pos;
            while (true) {
                // A text has to close on its own line. The error carries the line of the opening
                // quote, and the part read so far is returned as a Text token; the recorded
                // failure is what stops the parser.
                if (m_pos >= m_text.size() || m_text[m_pos] == '\n') {
                    Fail(t.line, "a text without its closing quote");
                    return t;
                }
                const char d = m_text[m_pos++];
                if (d == '"') {
                    // A doubled quote inside a text stands for one quote: "say ""hi""" reads as
                    // say "hi". A quote followed by anything else ends the text.
                    if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                        t.text += '"';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                if (d == '\\' && m_pos < m_text.size()) {
                    const char e = m_text[m_pos++];
                    // Only n, t and r are translated. Any other character after a backslash stands
                    // for itself, so a doubled backslash in a file name gives one and an escaped
                    // quote does not end the text.
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    continue;
                }
                t.text += d;
            }
            return t;
        }
        // A minus sign belongs to the number when a digit follows directly; otherwise it becomes
        // punctuation. The casts to unsigned char are needed because the character tests are
        // undefined for negative values, which bytes above 127 can be.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '-' && m_pos + 1 < m_text.size() &&
             std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
            std::size_t end = m_pos + 1;
            // Takes the whole run of letters and digits, so "0x1F" and "1000L" arrive at
            // ParseNumber in one piece and "12ab" is reported whole instead of splitting into a
            // number and a word.
            while (end < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[end])))
                ++end;
            const std::string word = m_text.substr(m_pos, end - m_pos);
            m_pos = end;
            if (!ParseNumber(word, t.number)) Fail(t.line, "not a number: " + word);
            t.kind = Token::Number;
            return t;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = m_pos + 1;
            while (end < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_'))
                ++end;
            t.kind = Token::Word;
            t.text = m_text.substr(m_pos, end - m_pos);
            m_pos = end;
            return t;
        }
        // Whatever is left is punctuation of one character, not checked here. The parser refuses
        // it where it does not fit the grammar.
        t.kind = Token::Punct;
        t.text = std::string(1, c);
        ++m_pos;
        return t;
    }

    // The caller's script, read by Preprocess alone; from then on the reader works on its own copy
    // in m_text.
    std::string_view m_s;
    std::string m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::map<std::string, std::string> m_defines;
    // The lookahead slot. It holds a token not yet taken while m_peeked is true.
    Token m_peek;
    bool m_peeked = false;
    // Empty means no failure so far; Failed tests just this.
    std::string m_error;
};

// The result of a style expression, kept as two masks so that a statement can remove bits that
// come from its defaults. Users compute set & ~cleared at the end, so a cleared bit loses wherever
// it stood in the expression.
struct Style {
    DWORD set = 0;
    DWORD cleared = 0;
};

// The first picture of an icon file (a device-independent bitmap whose
// height counts its mask rows too): made a bitmap file of its colour rows
// and read as one. Icons stored as PNG are not taken.
win::BmpError ReadIcon(std::span<const std::uint8_t> bytes, win::Dib& out) {
    // Little-endian reads without a bounds check: the caller has to test the size before using
    // them.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // The 6-byte file header (a zero, type 1 for icons, the number of pictures) and the first
    // 16-byte directory entry must be there. The size test stands first so that u16 never reads
    // past a short file.
    if (bytes.size() < 6 + 16 || u16(0) != 0 || u16(2) != 1 || u16(4) == 0)
        return win::BmpError::BadSignature;
    // In the directory entry, the length of the picture's data is at byte 8 and its position in
    // the file at byte 12.
    const std::uint32_t size = u32(6 + 8);
    const std::uint32_t offset = u32(6 + 12);
    // The size is compared with what remains after offset, not offset + size with the total,
    // because that 32-bit sum could wrap around. At least 40 bytes are required so that the header
    // fields read below lie inside the data.
    if (offset > bytes.size() || size > bytes.size() - offset || size < 40) return win::BmpError::TooShort;
    const std::span<const std::uint8_t> dib = bytes.subspan(offset, size);
    auto d32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(dib[at] | (dib[at + 1] << 8) | (dib[at + 2] << 16) |
                                          (dib[at + 3] << 24));
    };
    const std::uint32_t headerSize = d32(0);
    // Just the plain 40-byte bitmap header is taken. A PNG picture starts with its own signature
    // instead of a header size and ends here.
    if (headerSize != 40) return win::BmpError::BadHeaderSize;
    const std::uint32_t bits = dib[14] | (dib[15] << 8);
    std::uint32_t colours = d32(32);
    // Zero means a full palette for pictures of 8 bits or fewer: 4 bits give 16 colours, 8 bits
    // give 256. At higher depths it means there is no palette.
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    // Room for the 14-byte bitmap file header, which an icon's picture lacks; the picture follows
    // unchanged, with its mask rows at the end.
    std::vector<std::uint8_t> file(14, 0);
    file.insert(file.end(), dib.begin(), dib.end());
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    // Where the pixels start: file header, bitmap header, then four bytes per palette entry. A
    // 4-bit icon with 16 colours gives 14 + 40 + 64 = 118, a 32-bit one without palette 54.
    put32(10, 14 + headerSize + colours * 4);
    const std::int32_t height = static_cast<std::int32_t>(d32(8));
    // The header's height covers colour and mask rows together, so a 32 by 32 icon says 64 and is
    // patched to 32. The field is at byte 8 of the bitmap header, hence 14 + 8 in the file.
    put32(14 + 8, static_cast<std::uint32_t>(height / 2));
    return win::ReadBmp(file, out);
}

// A recursive-descent parser over the reader's tokens. Run collects the script's resources in the
// public vectors and registers nothing itself, so a caller can check a script without side
// effects. The vectors may hold partial results after a failure and are meant for use when Run has
// returned true.
class Parser {
public:
    explicit Parser(std::string_view script) : m_in(script) {}

    // Reads statements until the end of the script or the first failure. error is written on
    // failure and left alone on success.
    bool Run(std::string& error) {
        if (!m_in.Preprocess(error)) return false;
        while (!m_in.Failed()) {
            const Token t = m_in.Next();
            if (t.kind == Token::End) break;
            // STRINGTABLE and LANGUAGE are the statements that stand without a name in front, so
            // they are tested before the first token is taken as a resource's id.
            if (t.kind == Token::Word && t.text == "STRINGTABLE") {
                StringTable();
            } else if (t.kind == Token::Word && t.text == "LANGUAGE") {
                SkipLanguage();
            } else if (t.kind == Token::Word || t.kind == Token::Number) {
                Resource(t);
            } else {
                m_in.Fail(t.line, "unexpected \"" + t.text + "\"");
            }
        }
        if (m_in.Failed()) {
            error = m_in.Error();
            return false;
        }
        return true;
    }

    // Each vector keeps script order, and an id given twice appears twice; nothing is merged here.
    std::vector<std::pair<UINT, DialogTemplate>> dialogs;
    std::vector<std::pair<UINT, std::wstring>> strings;
    std::vector<std::pair<UINT, std::vector<MenuItem>>> menus;
    // BITMAP and ICON statements: the id (or the name when not numeric) and the file.
    struct FileResource {
        bool icon = false;
        UINT id = 0;
        // Empty when the id is numeric or a known name. LoadResourceScript chooses between
        // registering by id and by name on this alone.
        std::string name;
        std::string file;
        // Kept so that a missing or unreadable file, found after parsing, can still be reported at
        // its statement.
        int line = 0;
    };
    std::vector<FileResource> files;

private:
    bool Is(const char* punct) {
        const Token& t = m_in.Peek();
        return t.kind == Token::Punct && t.text == punct;
    }
    bool IsWord(const char* word) {
        const Token& t = m_in.Peek();
        return t.kind == Token::Word && t.text == word;
    }
    // Takes one token whether it fits or not. After a mismatch the caller simply goes on, since
    // the reader keeps the first error and the loops stop on Failed.
    void Expect(const char* punct) {
        const Token t = m_in.Next();
        if (t.kind != Token::Punct || t.text != punct)
            m_in.Fail(t.line, std::string("expected \"") + punct + "\"");
    }
    // Both spellings of an opening bracket are accepted, BEGIN and "{". Callers leave at once when
    // this returns false.
    bool Begin() {
        const Token t = m_in.Next();
        if ((t.kind == Token::Word && t.text == "BEGIN") || (t.kind == Token::Punct && t.text == "{"))
            return true;
        m_in.Fail(t.line, "expected BEGIN");
        return false;
    }
    // The end of the script counts too, so a block without its END leaves its loop; the call to
    // End that follows then reports it.
    bool AtEnd() {
        const Token& t = m_in.Peek();
        return (t.kind == Token::Word && t.text == "END") || (t.kind == Token::Punct && t.text == "}") ||
               t.kind == Token::End;
    }
    void End() {
        const Token t = m_in.Next();
        if (!((t.kind == Token::Word && t.text == "END") || (t.kind == Token::Punct && t.text == "}")))
            m_in.Fail(t.line, "expected END");
    }

    // A number, name or parenthesised style expression; NOT marks bits to clear.
    Style Expr() {
        // Values joined by '|' or '+' are gathered by OR, and NOT applies to the one operand after
        // it. "WS_CHILD | NOT WS_VISIBLE" gives set = WS_CHILD and cleared = WS_VISIBLE.
        Style s;
        bool more = true;
        // With a failure already recorded nothing is read and both masks stay 0, so Number gives 0
        // for the fields that follow an error.
        while (more && !m_in.Failed()) {
            bool negate = false;
            if (IsWord("NOT")) {
                m_in.Next();
                negate = true;
            }
            const Token t = m_in.Next();
            long long v = 0;
            if (t.kind == Token::Number) {
                v = t.number;
            } else if (t.kind == Token::Word) {
                if (!m_in.Value(t.text, v)) {
                    m_in.Fail(t.line, "unknown name " + t.text);
                    return s;
                }
            } else if (t.kind == Token::Punct && t.text == "(") {
                const Style inner = Expr();
                Expect(")");
                v = inner.set;
                // Bits cleared inside parentheses stay cleared outside. A NOT in front of the
                // parentheses clears the bits the inner expression sets.
                s.cleared |= inner.cleared;
            } else {
                m_in.Fail(t.line, "expected a value");
                return s;
            }
            if (negate)
                s.cleared |= static_cast<DWORD>(v);
            else
                s.set |= static_cast<DWORD>(v);
            // Without a joining sign the expression ends, and the token after it is left for the
            // caller.
            more = Is("|") || Is("+");
            if (more) m_in.Next();
        }
        return s;
    }
    // A plain number is read as an expression with one operand, so names and parentheses work
    // there too. The cast to int restores the sign lost in the DWORD mask: -1 is held as
    // 0xFFFFFFFF and comes back as -1.
    long long Number() { return static_cast<int>(Expr().set); }
    std::wstring Text() {
        const Token t = m_in.Next();
        if (t.kind != Token::Text) {
            m_in.Fail(t.line, "expected a text in double quotes");
            return {};
        }
        return win::Utf8ToWide(t.text);
    }
    // Turns a token that has already been taken into an id. A word must be known to the reader; 0
    // comes back along with a recorded failure.
    UINT Id(const Token& t) {
        if (t.kind == Token::Number) return static_cast<UINT>(t.number);
        long long v = 0;
        if (t.kind == Token::Word && m_in.Value(t.text, v)) return static_cast<UINT>(v);
        m_in.Fail(t.line, "unknown resource id " + t.text);
        return 0;
    }

    // LANGUAGE primary, sub (names of the platform's language table) and the like.
    void SkipLanguage() {
        // The tokens are taken without looking them up, so language names need no define.
        // "LANGUAGE 9, 1" uses up both numbers and the comma, "VERSION 2" just its one value.
        m_in.Next();
        if (Is(",")) {
            m_in.Next();
            m_in.Next();
        }
    }

    void StringTable() {
        while (!IsWord("BEGIN") && !Is("{") && m_in.Peek().kind == Token::Word)
            m_in.Next(); // DISCARDABLE and the like
        if (!Begin()) return;
        while (!AtEnd() && !m_in.Failed()) {
            // Entries are an id, an optional comma and a text. With the comma optional, both "101,
            // "Open"" and "101 "Open"" are read.
            const UINT id = static_cast<UINT>(Number());
            if (Is(",")) m_in.Next();
            strings.emplace_back(id, Text());
        }
        End();
    }

    // Called with the opening BEGIN or "{" still unread, so the depth goes from 0 to 1 on the
    // first token. For a block with one nested block it runs 1, 2, 1, 0 and returns at the outer
    // END. A quoted "END" is a Text token and does not count.
    void SkipBlock() {
        int depth = 0;
        while (!m_in.Failed()) {
            const Token t = m_in.Next();
            if (t.kind == Token::End) {
                m_in.Fail(t.line, "a block without its END");
                return;
            }
            const bool open =
                (t.kind == Token::Word && t.text == "BEGIN") || (t.kind == Token::Punct && t.text == "{");
            const bool close =
                (t.kind == Token::Word && t.text == "END") || (t.kind == Token::Punct && t.text == "}");
            if (open) ++depth;
            if (close && --depth == 0) return;
        }
    }

    // Handles a statement of the form "name TYPE ...", where name has already been taken. The
    // types not handled by name are read past, so scripts with other resources still load.
    void Resource(const Token& name) {
        const Token type = m_in.Next();
        if (type.kind != Token::Word) {
            m_in.Fail(type.line, "expected a resource type after " + name.text);
            return;
        }
        // Dialogs and menus need an id that resolves to a number: Id fails on an unknown word.
        // Bitmaps and icons below accept such a word as the resource's name.
        if (type.text == "DIALOG" || type.text == "DIALOGEX")
            return Dialog(Id(name), type.text == "DIALOGEX");
        if (type.text == "MENU") {
            const UINT id = Id(name);
            // Load options between the type and the block are passed over.
            while (!IsWord("BEGIN") && !Is("{") && m_in.Peek().kind == Token::Word)
                m_in.Next();
            if (!Begin()) return;
            std::vector<MenuItem> bar = MenuItems();
            End();
            menus.emplace_back(id, std::move(bar));
            return;
        }
        if (type.text == "BITMAP" || type.text == "ICON") {
            FileResource r;
            r.icon = type.text == "ICON";
            r.line = type.line;
            long long v = 0;
            if (name.kind == Token::Number)
                r.id = static_cast<UINT>(name.number);
            else if (m_in.Value(name.text, v))
                r.id = static_cast<UINT>(v);
            else
                r.name = name.text;
            while (m_in.Peek().kind == Token::Word) // load options (DISCARDABLE, MOVEABLE ...)
                m_in.Next();
            const Token file = m_in.Next();
            if (file.kind != Token::Text) {
                m_in.Fail(file.line,
                          "expected the file name of " + type.text + " " +
                              (name.kind == Token::Number ? std::to_string(name.number) : name.text));
                return;
            }
            r.file = file.text;
            files.push_back(std::move(r));
            return;
        }
        // Anything else: a file resource on one line, or a block.
        while (!m_in.Failed()) {
            // Peeked, not taken, because SkipBlock has to see the opening token itself to get its
            // depth right.
            const Token& t = m_in.Peek();
            if (t.kind == Token::End) return;
            if (t.kind == Token::Text) {
                m_in.Next();
                return;
            }
            if ((t.kind == Token::Word && t.text == "BEGIN") || (t.kind == Token::Punct && t.text == "{")) {
                SkipBlock();
                return;
            }
            m_in.Next();
        }
    }

    // Reads items up to the closing END, which is left for the caller. A POPUP calls this again
    // for its own block, so the result is a tree as deep as the script nests. An item being read
    // when an error breaks the loop is dropped.
    std::vector<MenuItem> MenuItems() {
        std::vector<MenuItem> items;
        while (!AtEnd() && !m_in.Failed()) {
            const Token t = m_in.Next();
            MenuItem item;
            if (t.kind == Token::Word && t.text == "POPUP") {
                item.text = Text();
                MenuOptions(item);
                if (!Begin()) break;
                item.popup = MenuItems();
                End();
            } else if (t.kind == Token::Word && t.text == "MENUITEM") {
                // A separator stays a default MenuItem, with neither text nor id set from the
                // script.
                if (IsWord("SEPARATOR")) {
                    m_in.Next();
                } else {
                    item.text = Text();
                    Expect(",");
                    item.id = static_cast<UINT>(Number());
                    MenuOptions(item);
                }
            } else {
                m_in.Fail(t.line, "expected POPUP or MENUITEM");
                break;
            }
            items.push_back(std::move(item));
        }
        return items;
    }
    void MenuOptions(MenuItem& item) {
        // Options may follow a comma or just a blank, as in "GRAYED, CHECKED" or "GRAYED CHECKED".
        // A word that is no option ends the list untaken, since it is the next MENUITEM, POPUP,
        // BEGIN or END. After a comma, though, an option is required.
        while (Is(",") || (m_in.Peek().kind == Token::Word && IsMenuOption(m_in.Peek().text))) {
            if (Is(",")) m_in.Next();
            const Token o = m_in.Next();
            if (o.kind != Token::Word || !IsMenuOption(o.text)) {
                m_in.Fail(o.line, "unknown menu option " + o.text);
                return;
            }
            // INACTIVE is treated like GRAYED. The break and HELP options are accepted without
            // effect on the item.
            if (o.text == "GRAYED" || o.text == "INACTIVE") item.grayed = true;
            if (o.text == "CHECKED") item.checked = true;
        }
    }
    static bool IsMenuOption(const std::string& w) {
        return w == "GRAYED" || w == "CHECKED" || w == "INACTIVE" || w == "MENUBARBREAK" ||
               w == "MENUBREAK" || w == "HELP";
    }

    // Reads the part after DIALOG or DIALOGEX: the rectangle, the statements in any order up to
    // BEGIN, then the controls. The position is read to keep the tokens in step but not stored, as
    // are the help id and the extended style.
    void Dialog(UINT id, bool extended) {
        DialogTemplate d;
        Number(); // x
        Expect(",");
        Number(); // y
        Expect(",");
        d.cx = static_cast<int>(Number());
        Expect(",");
        d.cy = static_cast<int>(Number());
        if (extended && Is(",")) {
            m_in.Next();
            Number(); // help id
        }
        // The style of a dialog without a STYLE statement. A STYLE statement replaces it entirely,
        // so its NOT works on the bits it names itself and not on these.
        DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        while (!m_in.Failed() && !IsWord("BEGIN") && !Is("{")) {
            const Token t = m_in.Next();
            if (t.kind != Token::Word) {
                m_in.Fail(t.line, "expected a dialog statement");
                return;
            }
            if (t.text == "STYLE") {
                const Style s = Expr();
                style = s.set & ~s.cleared;
            } else if (t.text == "EXSTYLE") {
                Expr();
            } else if (t.text == "CAPTION") {
                d.caption = Text();
            } else if (t.text == "FONT") {
                d.fontSize = static_cast<int>(Number());
                Expect(",");
                d.font = Text();
                // DIALOGEX may add weight, italic and character set after the face name; however
                // many there are, they are read and dropped.
                while (Is(",")) {
                    m_in.Next();
                    Number(); // weight, italic, character set
                }
            } else if (t.text == "MENU" || t.text == "CLASS") {
                m_in.Next();
            } else if (t.text == "LANGUAGE" || t.text == "CHARACTERISTICS" || t.text == "VERSION") {
                SkipLanguage();
            } else {
                m_in.Fail(t.line, "unknown dialog statement " + t.text);
                return;
            }
        }
        // The frame and window-type bits are taken out of the stored style. WS_CHILD lives on in
        // d.child, and WS_VISIBLE is put back below. WS_CAPTION includes the bits of WS_BORDER and
        // WS_DLGFRAME, so the latter goes too.
        d.style = style & ~(WS_POPUP | WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_BORDER);
        d.child = (style & WS_CHILD) != 0;
        if (style & WS_VISIBLE) d.style |= WS_VISIBLE;
        if (!Begin()) return;
        while (!AtEnd() && !m_in.Failed())
            Control(d);
        End();
        dialogs.emplace_back(id, std::move(d));
    }

    // Position and size, then the optional style and extended style.
    void Rect(ControlTemplate& c, Style& style, bool withSize = true) {
        c.x = static_cast<int>(Number());
        Expect(",");
        c.y = static_cast<int>(Number());
        if (withSize || Is(",")) {
            Expect(",");
            c.cx = static_cast<int>(Number());
            Expect(",");
            c.cy = static_cast<int>(Number());
        }
        if (Is(",")) {
            m_in.Next();
            const Style s = Expr();
            // Added to the defaults the caller has put in, not replacing them. "NOT WS_TABSTOP" on
            // a push button lands in cleared and later removes the tab stop that its statement
            // set.
            style.set |= s.set;
            style.cleared |= s.cleared;
            if (Is(",")) {
                m_in.Next();
                Expr();
            }
        }
    }

    // Maps a window class, and for buttons and statics also the style, to the kind of control.
    // Class names compare without regard to case, so "Button" and "BUTTON" agree. An unlisted
    // class is no error and becomes Custom.
    static ControlKind KindOfClass(const std::wstring& cls, DWORD style) {
        // A class written as an id in braces names an ActiveX control; Control then keeps the
        // string as its classId.
        if (cls.size() > 1 && cls.front() == L'{') return ControlKind::ActiveX;
        std::wstring u;
        for (wchar_t c : cls)
            u += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        if (u == L"BUTTON") {
            // The button type is a number in the low bits, not a set of flags, so it is masked out
            // and compared whole. Push buttons and types not listed end in the default.
            switch (style & BS_TYPEMASK) {
            case BS_GROUPBOX:
                return ControlKind::GroupBox;
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                return ControlKind::CheckBox;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return ControlKind::RadioButton;
            case BS_OWNERDRAW:
                return ControlKind::BitmapButton;
            default:
                return ControlKind::Button;
            }
        }
        if (u == L"EDIT") return ControlKind::Edit;
        if (u == L"STATIC")
            return (style & 0x1F) == SS_BITMAP || (style & 0x1F) == 3 ? ControlKind::Picture
                                                                      : ControlKind::Static;
        if (u == L"LISTBOX") return ControlKind::ListBox;
        if (u == L"COMBOBOX") return ControlKind::ComboBox;
        if (u == L"SYSLISTVIEW32") return ControlKind::ListView;
        if (u == L"SYSTREEVIEW32") return ControlKind::TreeView;
        if (u == L"MSCTLS_TRACKBAR32") return ControlKind::Slider;
        if (u == L"MSCTLS_UPDOWN32") return ControlKind::Spin;
        if (u == L"SYSTABCONTROL32") return ControlKind::Tab;
        return ControlKind::Custom;
    }

    // Reads one control statement and adds its control to the dialog. Each short form, such as
    // LTEXT or EDITTEXT, supplies its own kind and default style; CONTROL spells out the class and
    // style and has its kind worked out from them.
    void Control(DialogTemplate& d) {
        const Token t = m_in.Next();
        if (t.kind != Token::Word) {
            m_in.Fail(t.line, "expected a control statement");
            return;
        }
        const std::string& w = t.text;
        ControlTemplate c;
        Style style;
        // Controls are visible children unless the script says otherwise; "NOT WS_VISIBLE" ends up
        // in cleared and makes the control hidden below.
        style.set = WS_CHILD | WS_VISIBLE;
        // The form with a text in front: text, id, rectangle. The defaults go in before Rect,
        // which then adds the script's own style bits.
        auto labelled = [&](ControlKind kind, DWORD extra) {
            c.kind = kind;
            c.text = Text();
            Expect(",");
            c.id = static_cast<int>(Number());
            Expect(",");
            style.set |= extra;
            Rect(c, style);
        };
        // The form without a text: id, then rectangle.
        auto plain = [&](ControlKind kind, DWORD extra) {
            c.kind = kind;
            c.id = static_cast<int>(Number());
            Expect(",");
            style.set |= extra;
            Rect(c, style);
        };
        if (w == "LTEXT" || w == "RTEXT" || w == "CTEXT") {
            labelled(ControlKind::Static, w == "CTEXT" ? SS_CENTER : w == "RTEXT" ? 0x2 : 0);
        } else if (w == "PUSHBUTTON") {
            labelled(ControlKind::Button, BS_PUSHBUTTON | WS_TABSTOP);
        } else if (w == "DEFPUSHBUTTON") {
            labelled(ControlKind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP);
        } else if (w == "GROUPBOX") {
            labelled(ControlKind::GroupBox, BS_GROUPBOX);
        } else if (w == "CHECKBOX" || w == "AUTOCHECKBOX" || w == "STATE3" || w == "AUTO3STATE") {
            const DWORD type = w == "CHECKBOX"       ? BS_CHECKBOX
                               : w == "AUTOCHECKBOX" ? BS_AUTOCHECKBOX
                               : w == "STATE3"       ? BS_3STATE
                                                     : BS_AUTO3STATE;
            labelled(ControlKind::CheckBox, type | WS_TABSTOP);
        } else if (w == "RADIOBUTTON" || w == "AUTORADIOBUTTON") {
            labelled(ControlKind::RadioButton, w == "RADIOBUTTON" ? BS_RADIOBUTTON : BS_AUTORADIOBUTTON);
        } else if (w == "EDITTEXT") {
            plain(ControlKind::Edit, WS_BORDER | WS_TABSTOP);
        } else if (w == "LISTBOX") {
            plain(ControlKind::ListBox, WS_BORDER | LBS_NOTIFY);
        } else if (w == "COMBOBOX") {
            plain(ControlKind::ComboBox, WS_TABSTOP);
        } else if (w == "ICON") {
            c.kind = ControlKind::Picture;
            const Token icon = m_in.Next(); // a text or an id
            if (icon.kind != Token::Text && icon.kind != Token::Word && icon.kind != Token::Number)
                m_in.Fail(icon.line, "expected the icon");
            Expect(",");
            c.id = static_cast<int>(Number());
            Expect(",");
            // With "ICON 5, -1, 7, 7" the position is 7, 7 and the size keeps the defaults of
            // ControlTemplate.
            Rect(c, style, false);
        } else if (w == "CONTROL") {
            c.text = Text();
            Expect(",");
            c.id = static_cast<int>(Number());
            Expect(",");
            const Token cls = m_in.Next();
            std::wstring className;
            if (cls.kind == Token::Text) {
                className = win::Utf8ToWide(cls.text);
            } else if (cls.kind == Token::Word) {
                // WC_LISTVIEW and the like name the window classes.
                static const std::map<std::string, std::wstring> names = {
                    {"WC_LISTVIEW", L"SysListView32"},
                    {"WC_TREEVIEW", L"SysTreeView32"},
                    {"WC_TABCONTROL", L"SysTabControl32"},
                    {"TRACKBAR_CLASS", L"msctls_trackbar32"},
                    {"UPDOWN_CLASS", L"msctls_updown32"},
                    {"WC_BUTTON", L"Button"},
                    {"WC_EDIT", L"Edit"},
                    {"WC_STATIC", L"Static"}};
                // An unquoted class must be one of these constants. A quoted one is passed on as
                // it is, so any class can be named that way.
                auto it = names.find(cls.text);
                if (it == names.end())
                    m_in.Fail(cls.line, "unknown window class " + cls.text);
                else
                    className = it->second;
            } else {
                m_in.Fail(cls.line, "expected the control's class");
            }
            Expect(",");
            // Unlike in the short forms, the style is required here and comes before the
            // rectangle, which is why Rect is not used.
            const Style s = Expr();
            style.set |= s.set;
            style.cleared |= s.cleared;
            Expect(",");
            c.x = static_cast<int>(Number());
            Expect(",");
            c.y = static_cast<int>(Number());
            Expect(",");
            c.cx = static_cast<int>(Number());
            Expect(",");
            c.cy = static_cast<int>(Number());
            if (Is(",")) {
                m_in.Next();
                Expr();
            }
            // Needs the finished style: a "Static" with SS_BITMAP is a picture, one without it a
            // label.
            c.kind = KindOfClass(className, style.set & ~style.cleared);
            if (c.kind == ControlKind::ActiveX) c.classId = className;
        } else {
            m_in.Fail(t.line, "unknown control statement " + w);
            return;
        }
        // Cleared bits are removed once, after defaults and script bits have been joined. Visible,
        // disabled and group then become fields and leave the stored style together with WS_CHILD;
        // WS_TABSTOP stays in it.
        const DWORD all = style.set & ~style.cleared;
        c.hidden = !(all & WS_VISIBLE);
        c.disabled = (all & WS_DISABLED) != 0;
        c.group = (all & WS_GROUP) != 0;
        c.style = all & ~(WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_GROUP);
        d.controls.push_back(std::move(c));
    }

    Reader m_in;
};

} // namespace

// Lists the picture files a script names, so that a caller can gather them for LoadResourceScript.
// On failure the list is left as it was.
bool ResourceScriptFiles(std::string_view script, std::vector<std::string>& files, std::string& error) {
    Parser p(script);
    if (!p.Run(error)) return false;
    files.clear();
    // Each name appears once, in the order of its first use, even if several statements share a
    // file. Names compare exactly, case included.
    for (const Parser::FileResource& r : p.files)
        if (std::find(files.begin(), files.end(), r.file) == files.end()) files.push_back(r.file);
    return true;
}

bool LoadResourceScript(HINSTANCE module, std::string_view script, std::string& error) {
    // Without files the pictures are neither checked nor registered; dialogs, strings and menus
    // are.
    return LoadResourceScript(module, script, error, nullptr, 0);
}

bool LoadResourceScript(HINSTANCE module, std::string_view script, std::string& error,
                        const ResourceFile* files, std::size_t fileCount) {
    // Works in two stages: parse and decode everything, then register. A bad script or picture
    // returns before the first Register call, so the module's table is not left half filled.
    Parser p(script);
    if (!p.Run(error)) return false;
    // Every bitmap and icon file must be given and sound (a module without
    // files only checks the script).
    std::vector<std::pair<const Parser::FileResource*, std::shared_ptr<const win::Dib>>> pictures;
    if (files) {
        for (const Parser::FileResource& r : p.files) {
            const ResourceFile* f = nullptr;
            // The name must match the script's text exactly, after its escapes are read; of two
            // files with one name the first is used.
            for (std::size_t i = 0; i < fileCount && !f; ++i)
                if (r.file == files[i].name) f = &files[i];
            const std::string where = "line " + std::to_string(r.line) + ": ";
            if (!f) {
                error = where + "no file " + r.file;
                return false;
            }
            auto dib = std::make_shared<win::Dib>();
            const std::span<const std::uint8_t> bytes(f->data, f->size);
            const win::BmpError e = r.icon ? ReadIcon(bytes, *dib) : win::ReadBmp(bytes, *dib);
            if (e != win::BmpError::None) {
                error = where + r.file + ": " + win::BmpErrorText(e);
                return false;
            }
            // Points into p.files, which is not changed after Run and lives until the function
            // returns.
            pictures.emplace_back(&r, std::move(dib));
        }
    }
    // With a null module the call is a pure check of the script and of any files given.
    if (!module) return true;
    for (auto& [r, dib] : pictures) {
        // Widening byte by byte is enough: such a name comes from a Word token, made of letters,
        // digits and underscores.
        const std::wstring name(r->name.begin(), r->name.end());
        if (r->icon)
            r->name.empty() ? RegisterIcon(module, r->id, dib) : RegisterIcon(module, name, dib);
        else
            r->name.empty() ? RegisterBitmap(module, r->id, dib) : RegisterBitmap(module, name, dib);
    }
    // The parser's results are moved out, as p is not used again after this.
    for (auto& [id, d] : p.dialogs)
        RegisterDialog(module, id, std::move(d));
    for (auto& [id, s] : p.strings)
        RegisterString(module, id, std::move(s));
    for (auto& [id, m] : p.menus)
        RegisterMenu(module, id, std::move(m));
    return true;
}

} // namespace ui
