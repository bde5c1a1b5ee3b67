/*
 * Turns registry text into a tree of keys and values, turns such a tree back into text, and gives
 * the tree its lookup and edit operations. On reading, the bytes are first decoded to wide text,
 * then a line parser walks that text and builds the tree through AddSubkey and SetValue. The key
 * line read last decides where the value and security lines after it go, so line order matters. A
 * caller that passes a list for skipped lines gets a tolerant read with notes; without it the
 * first bad line fails the whole read and leaves an empty root. Writing goes through the tree
 * recursively and picks for each value a readable form where that keeps the data exact, else hex
 * bytes.
 */
#include "win/RegHive.h"

#include <charconv>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace win {

// Returns a pointer that the tree still owns, or null when there is no such direct child. It does
// not split paths at backslashes.
RegKey* RegKey::FindSubkey(std::wstring_view keyName) const {
    // Looked up on every registry call: the folded name goes into a buffer
    // kept per thread instead of a new string each time.
    thread_local std::wstring buffer;
    std::wstring& folded = buffer; // the thread's buffer found once
    folded.assign(keyName);
    for (wchar_t& c : folded) {
        // ASCII letters are folded in place and the rest go through FoldUpper. The result must
        // equal what FoldUpper gives for the whole name, because AddSubkey stores its keys that
        // way; a difference would make existing keys impossible to find.
        c = c < 0x80 ? ((c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c) : FoldUpper(c);
    }
    auto it = subkeys.find(folded);
    return it == subkeys.end() ? nullptr : it->second.get();
}

// Gets or creates a direct child. An existing key keeps the spelling it was first created with,
// since only a new entry takes keyName as its name.
RegKey& RegKey::AddSubkey(std::wstring_view keyName, bool* created) {
    // try_emplace with just the key leaves a null pointer in a new entry, so it has to be filled
    // below before anything dereferences it.
    auto [it, inserted] = subkeys.try_emplace(FoldUpper(keyName));
    if (inserted) {
        it->second = std::make_unique<RegKey>();
        it->second->name = std::wstring(keyName);
    }
    if (created) {
        *created = inserted;
    }
    return *it->second;
}

namespace {

// Keys with up to this many values are scanned; beyond it they are indexed.
constexpr std::size_t kIndexFrom = 16;

} // namespace

// Returns the place of the value in `values`, or values.size() when there is none; callers must
// test for that before indexing. Names compare without regard to case.
std::size_t RegKey::Find(std::wstring_view valueName) const {
    if (values.size() <= kIndexFrom) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (EqualNoCase(values[i].name, valueName)) {
                return i;
            }
        }
        return values.size();
    }
    // The index is built lazily, and its entry count is the only sign that it is out of date. With
    // 17 values and no index yet, 0 differs from 17 and all names are folded and entered once;
    // later calls go straight to the lookup.
    if (m_valueIndex.size() != values.size()) {
        m_valueIndex.clear();
        m_valueIndex.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            m_valueIndex.emplace(FoldUpper(values[i].name), i);
        }
    }
    auto it = m_valueIndex.find(FoldUpper(valueName));
    return it == m_valueIndex.end() ? values.size() : it->second;
}

// The pointer leads into `values`, so adding or deleting a value can leave it dangling.
RegValue* RegKey::FindValue(std::wstring_view valueName) {
    const std::size_t i = Find(valueName);
    return i < values.size() ? &values[i] : nullptr;
}

const RegValue* RegKey::FindValue(std::wstring_view valueName) const {
    const std::size_t i = Find(valueName);
    return i < values.size() ? &values[i] : nullptr;
}

// Replaces type and data when the name is already there, keeping its place and its first spelling;
// otherwise appends. This keeps names unique within a key, which the count test in Find relies on.
void RegKey::SetValue(std::wstring_view valueName, DWORD type, std::string data) {
    if (RegValue* v = FindValue(valueName)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(RegValue{std::wstring(valueName), type, std::move(data)});
    // An index in use is extended in step, which spares Find a full rebuild after each append. An
    // empty one is left alone, as Find builds it once the key has more than 16 values.
    if (!m_valueIndex.empty()) {
        m_valueIndex.emplace(FoldUpper(valueName), values.size() - 1);
    }
}

// Returns false when the name is not there. The other values keep their order.
bool RegKey::DeleteValue(std::wstring_view valueName) {
    const std::size_t i = Find(valueName);
    if (i >= values.size()) {
        return false;
    }
    // The count test in Find would not be enough here. With 17 indexed values, deleting one and
    // setting the same name again gives 17 once more, yet the old index would still hold the old
    // places; hence the clear below.
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
    // The places after it moved: the index is made again when next needed.
    m_valueIndex.clear();
    return true;
}

namespace {

// Both headers are accepted on reading and make no difference to how the lines after them are
// read. Only this one is written.
constexpr std::wstring_view kHeader5 = L"Windows Registry Editor Version 5.00";
constexpr std::wstring_view kHeader4 = L"REGEDIT4";
// The leading semicolon makes this a comment line to readers of the format that do not know the
// tag.
constexpr std::wstring_view kSecurityTag = L";@security=";

std::wstring_view TrimLeft(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) {
        s.remove_prefix(1);
    }
    return s;
}

// Carriage returns are dropped too, so that lines ending in CR LF read like those ending in LF
// alone.
std::wstring_view TrimRight(std::wstring_view s) {
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::wstring_view Trim(std::wstring_view s) {
    return TrimLeft(TrimRight(s));
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// 1 to 8 hex digits; the whole of `s`.
bool ParseHex32(std::wstring_view s, DWORD& out) {
    // Eight digits fill 32 bits, so the shift below cannot push out a digit. On failure `out`
    // keeps its earlier value.
    if (s.empty() || s.size() > 8) {
        return false;
    }
    DWORD v = 0;
    for (wchar_t c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return false;
        }
        // Each digit moves the earlier ones up by four bits: "1a" gives 1, then 16 + 10 = 26.
        v = (v << 4) | static_cast<DWORD>(d);
    }
    out = v;
    return true;
}

// A comma-separated list of bytes ("01,ff, 2a"); may be empty.
bool ParseHexBytes(std::wstring_view s, std::string& out) {
    // Bytes are appended to `out`, and those read before a bad item stay there, so a caller must
    // drop `out` on failure.
    s = Trim(s);
    if (s.empty()) {
        return true;
    }
    while (true) {
        const std::size_t comma = s.find(L',');
        const std::wstring_view item = Trim(s.substr(0, comma));
        DWORD b = 0;
        // Two digits at most keep the number within one byte. An empty item fails in ParseHex32,
        // so "01,,02" and a trailing comma as in "01," are refused.
        if (item.size() > 2 || !ParseHex32(item, b)) {
            return false;
        }
        out.push_back(static_cast<char>(b));
        if (comma == std::wstring_view::npos) {
            return true;
        }
        s = s.substr(comma + 1);
    }
}

// A quoted text starting at s[0] == '"' with \\ and \" escapes; `rest` gets what follows.
bool ParseQuoted(std::wstring_view s, std::wstring& text, std::wstring_view& rest) {
    text.clear();
    // Starts behind the opening quote, which the caller has already checked.
    for (std::size_t i = 1; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c == L'"') {
            rest = s.substr(i + 1);
            return true;
        }
        // Only a backslash before another backslash or a quote is an escape. Before other
        // characters it stays as text, so \n in a file means these two characters and not a line
        // break.
        if (c == L'\\' && i + 1 < s.size() && (s[i + 1] == L'\\' || s[i + 1] == L'"')) {
            text.push_back(s[i + 1]);
            ++i;
        } else {
            text.push_back(c);
        }
    }
    // The text ended before a closing quote; `rest` has not been set.
    return false;
}

// Writes each unit low byte first whatever the byte order of the host, as registry text data is
// stored. With `terminate`, even an empty text gives two zero bytes.
std::string Utf16Bytes(std::wstring_view text, bool terminate) {
    std::u16string units = WideToUtf16(text);
    if (terminate) {
        units.push_back(0);
    }
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Declared ahead because DecodeText reports bad lines before the definition further down.
std::string LineError(std::size_t line, std::string_view what);

// The text of a hive file. With `badLines`, lines that are not text are left
// out and noted there instead of failing the whole.
bool DecodeText(std::span<const std::uint8_t> bytes, std::wstring& text, std::string& error,
                std::vector<std::string>* badLines) {
    // The bytes FF FE mark little-endian UTF-16; everything else is taken as UTF-8.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        if (bytes.size() % 2 != 0) {
            if (!badLines) {
                error = "UTF-16 text with an odd number of bytes";
                return false;
            }
            badLines->push_back("UTF-16 text with an odd number of bytes: the last byte is left out");
        }
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Starts after the two mark bytes. The bound i + 1 leaves out a single byte at the end, as
        // the note above promises.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
        text = Utf16ToWide(units);
        // The file form is UTF-8, which cannot hold a surrogate without its
        // partner: such a file is damaged text, read with U+FFFD in its place.
        bool unpaired = false;
        for (wchar_t& c : text) {
            // This counts on a wchar_t that holds a whole code point, so that a proper pair no
            // longer shows up as two units in this range.
            if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
                unpaired = true;
            }
        }
        if (unpaired) {
            if (!badLines) {
                error = "UTF-16 text with an unpaired surrogate";
                text.clear();
                return false;
            }
            badLines->push_back("UTF-16 text with an unpaired surrogate: read as U+FFFD");
        }
        return true;
    }
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") {
        raw.remove_prefix(3);
    }
    text = Utf8ToWide(raw);
    // Validity is tested by a round trip: bytes that are not proper UTF-8 do not come back the
    // same after decoding and encoding.
    if (WideToUtf8(text) == raw) {
        return true;
    }
    if (!badLines) {
        error = "the file is not valid UTF-8 text";
        return false;
    }
    // Line by line: a line that is not UTF-8 is left empty and noted.
    text.clear();
    std::size_t lineNo = 0;
    // With `<=` the piece after the last line feed counts as a line too, even when empty. Then pos
    // becomes raw.size() + 1 and the loop ends.
    for (std::size_t pos = 0; pos <= raw.size();) {
        std::size_t end = raw.find('\n', pos);
        if (end == std::string_view::npos) {
            end = raw.size();
        }
        const std::string_view line = raw.substr(pos, end - pos);
        ++lineNo;
        const std::wstring wide = Utf8ToWide(line);
        if (WideToUtf8(wide) == line) {
            text += wide;
        } else {
            badLines->push_back(LineError(lineNo, "not valid UTF-8 text"));
        }
        if (end < raw.size()) {
            text += L'\n';
        }
        pos = end + 1;
    }
    return true;
}

std::string LineError(std::size_t line, std::string_view what) {
    // The largest 64-bit number has 20 digits, so 24 characters are enough and the result needs no
    // error check.
    char num[24];
    auto res = std::to_chars(num, num + sizeof num, line);
    return "line " + std::string(num, res.ptr) + ": " + std::string(what);
}

// Reads the decoded text one line at a time into the tree under m_root. An object is good for one
// Run, since the current key and the line count are not reset. The root name is kept as a view and
// must outlive the parser.
class Parser {
public:
    // With `skipped`, a line that does not read is noted there and left out
    // (with the values of a key line that does not read); else it fails the whole.
    Parser(std::wstring_view rootName, RegKey& root, std::vector<std::string>* skipped)
        : m_rootName(rootName), m_root(root), m_skipped(skipped) {}

    // Returns false only when a line does not read and there is no list for skipped lines. In a
    // tolerant read `error` may hold the last note although true is returned, so the result
    // decides and not the text.
    bool Run(std::wstring_view text, std::string& error) {
        std::size_t pos = 0;
        bool sawHeader = false;
        while (pos <= text.size()) {
            std::size_t end = text.find(L'\n', pos);
            if (end == std::wstring_view::npos) {
                end = text.size();
            }
            std::wstring_view line = TrimRight(text.substr(pos, end - pos));
            pos = end + 1;
            ++m_lineNo;
            // Kept apart from m_lineNo, which moves on over the continuation lines of hex data; an
            // error then names the line where the value starts.
            const std::size_t startLine = m_lineNo;
            std::wstring_view body = TrimLeft(line);
            if (body.empty()) {
                continue;
            }
            if (!sawHeader) {
                // Set before the comparison, so only the first line with content is judged as a
                // header. A comment in that place counts as a missing header.
                sawHeader = true;
                if (body != kHeader5 && body != kHeader4) {
                    error = LineError(startLine, "not a registry file (header missing)");
                    if (!Skip(error)) return false;
                    // The line may be a key or value of its own.
                    if (body.front() != L'[' && body.front() != L'"' && body.front() != L'@') continue;
                } else {
                    continue;
                }
            }
            if (body.front() == L';') {
                // The text after the tag is stored unread. A repeated line replaces the earlier
                // one, and without a current key the line is passed over as a plain comment.
                if (body.starts_with(kSecurityTag) && m_current) {
                    m_current->security = std::wstring(body.substr(kSecurityTag.size()));
                }
                continue;
            }
            if (body.front() == L'[') {
                if (!Section(body, error)) {
                    // Without this, the values under the bad key line would land in the key before
                    // it. They are refused one by one in Value until a key line reads again.
                    m_current = nullptr;
                    m_inBadSection = true;
                    error = LineError(startLine, error);
                    if (!Skip(error)) return false;
                }
                continue;
            }
            if (body.front() == L'"' || body.front() == L'@') {
                // Hex data may continue on following lines after a trailing backslash.
                std::wstring joined;
                // Looks either into `text` or into `joined`, which is declared outside the block
                // below so that it still exists when Value reads the view.
                std::wstring_view valueLine = body;
                if (IsHexLine(body)) {
                    joined = std::wstring(body);
                    while (!joined.empty() && joined.back() == L'\\' && pos <= text.size()) {
                        joined.pop_back();
                        std::size_t e = text.find(L'\n', pos);
                        if (e == std::wstring_view::npos) {
                            e = text.size();
                        }
                        // Trimming removes the indent and any carriage return, so the next
                        // backslash is again the last character. `"a"=hex:01,\` followed by `  02`
                        // becomes `"a"=hex:01,02`.
                        joined += Trim(text.substr(pos, e - pos));
                        pos = e + 1;
                        ++m_lineNo;
                    }
                    valueLine = joined;
                }
                if (!Value(valueLine, error)) {
                    error = LineError(startLine, error);
                    if (!Skip(error)) return false;
                }
                continue;
            }
            error = LineError(startLine, "unexpected text");
            if (!Skip(error)) return false;
        }
        if (!sawHeader) {
            error = "empty file (header missing)";
            // In a tolerant read an empty file is noted and gives a root without content.
            return Skip(error);
        }
        return true;
    }

private:
    // Expects a body that is not empty, which Run has checked. Quoted text and dword values never
    // need joining, as they fit on one line.
    static bool IsHexLine(std::wstring_view body) {
        const std::size_t eq = body.find(L"=hex");
        return eq != std::wstring_view::npos && body.back() == L'\\';
    }

    // Finds or creates the key named in brackets and makes it the current one. m_current changes
    // only on success; Run clears it on failure.
    bool Section(std::wstring_view body, std::string& error) {
        if (body.size() < 2 || body.back() != L']') {
            error = "key line without closing bracket";
            return false;
        }
        std::wstring_view path = body.substr(1, body.size() - 2);
        if (!path.empty() && path.front() == L'-') {
            error = "key deletion is not allowed in a hive file";
            return false;
        }
        std::size_t sep = path.find(L'\\');
        // Without a backslash sep is npos and head is the whole path. Only this first part is
        // compared, so the root name itself must not contain a backslash.
        const std::wstring_view head = path.substr(0, sep);
        if (!EqualNoCase(head, m_rootName)) {
            error = "key outside this hive";
            return false;
        }
        RegKey* key = &m_root;
        std::size_t depth = 0;
        // A line that names only the root skips the loop and makes the root current. Otherwise
        // each turn takes one part and goes one level down.
        while (sep != std::wstring_view::npos) {
            path = path.substr(sep + 1);
            sep = path.find(L'\\');
            const std::wstring_view part = path.substr(0, sep);
            if (part.empty() || part.size() > kRegMaxKeyNameLength) {
                error = "bad key name";
                return false;
            }
            // Depth counts the levels below the root: root\a\b ends at 2. The limit also bounds
            // the recursion in AppendKey for a tree read here.
            if (++depth > kRegMaxDepth) {
                error = "keys nested too deeply";
                return false;
            }
            // Missing parents are made on the way, so a file may list root\a\b without a line for
            // root\a.
            key = &key->AddSubkey(part);
        }
        m_current = key;
        m_inBadSection = false;
        return true;
    }

    // Reads name, equals sign and data in this order, and calls SetValue only once the whole line
    // has proved readable. A name given twice under a key therefore ends with the later data.
    bool Value(std::wstring_view body, std::string& error) {
        if (!m_current) {
            error = m_inBadSection ? "value of a key line that does not read" : "value before the first key";
            return false;
        }
        std::wstring name;
        std::wstring_view rest;
        // The at sign stands for the default value, whose name stays empty.
        if (body.front() == L'@') {
            rest = body.substr(1);
        } else if (!ParseQuoted(body, name, rest)) {
            error = "value name without closing quote";
            return false;
        }
        if (name.size() > kRegMaxValueNameLength) {
            error = "value name too long";
            return false;
        }
        rest = TrimLeft(rest);
        if (rest.empty() || rest.front() != L'=') {
            error = "'=' missing after the value name";
            return false;
        }
        rest = Trim(rest.substr(1));
        if (!rest.empty() && rest.front() == L'"') {
            std::wstring text;
            std::wstring_view after;
            // Only blanks may follow the closing quote; anything else, a comment included, makes
            // the line fail.
            if (!ParseQuoted(rest, text, after) || !Trim(after).empty()) {
                error = "bad text value";
                return false;
            }
            m_current->SetValue(name, REG_SZ, Utf16Bytes(text, true));
            return true;
        }
        if (rest.starts_with(L"dword:")) {
            DWORD v = 0;
            if (!ParseHex32(rest.substr(6), v)) {
                error = "bad dword value";
                return false;
            }
            std::string data(4, '\0');
            for (int i = 0; i < 4; ++i) {
                // Stored low byte first: dword:12345678 becomes the bytes 78 56 34 12.
                data[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
            }
            m_current->SetValue(name, REG_DWORD, std::move(data));
            return true;
        }
        DWORD type = REG_BINARY;
        if (rest.starts_with(L"hex:")) {
            rest = rest.substr(4);
        } else if (rest.starts_with(L"hex(")) {
            // The type stands in hex between the brackets, so hex(b): gives type 11. Up to eight
            // digits are allowed, and the type need not be a known one.
            const std::size_t close = rest.find(L"):");
            if (close == std::wstring_view::npos || !ParseHex32(rest.substr(4, close - 4), type)) {
                error = "bad value type";
                return false;
            }
            rest = rest.substr(close + 2);
        } else {
            error = "unknown value form";
            return false;
        }
        std::string data;
        // An empty list is fine and sets a value without data.
        if (!ParseHexBytes(rest, data)) {
            error = "bad hex bytes";
            return false;
        }
        m_current->SetValue(name, type, std::move(data));
        return true;
    }

    // Notes a line that does not read; false when that fails the whole.
    bool Skip(const std::string& error) {
        if (!m_skipped) return false;
        m_skipped->push_back(error);
        return true;
    }

    std::wstring_view m_rootName;
    RegKey& m_root;
    std::vector<std::string>* m_skipped;
    // The key that value and security lines go to; null before the first key line and after a bad
    // one. It stays valid while other keys are added, because each key is held through its own
    // pointer and does not move.
    RegKey* m_current = nullptr;
    // Only chooses the message for a value without a key; it does not affect what is stored.
    bool m_inBadSection = false;
    // Raised before a line is looked at, so the first line is 1. Blank and continuation lines
    // count as well.
    std::size_t m_lineNo = 0;
};

// Escapes just the two characters that ParseQuoted takes back.
void AppendEscaped(std::string& out, std::wstring_view text) {
    out.push_back('"');
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') {
            escaped.push_back(L'\\');
        }
        escaped.push_back(c);
    }
    out += WideToUtf8(escaped);
    out.push_back('"');
}

// The text of a REG_SZ that can be written in quotes: exactly one terminator,
// nothing that would break the line or not survive UTF-8.
bool QuotableText(const RegValue& v, std::wstring& text) {
    // Two bytes are the least, as the terminator alone takes that much. An odd count cannot be
    // whole UTF-16 units.
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0) {
        return false;
    }
    std::u16string units;
    units.reserve(v.data.size() / 2);
    for (std::size_t i = 0; i + 1 < v.data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(v.data[i]) |
                                              (static_cast<unsigned char>(v.data[i + 1]) << 8)));
    }
    if (units.back() != 0) {
        return false;
    }
    units.pop_back();
    text = Utf16ToWide(units);
    for (wchar_t c : text) {
        // A further zero inside the text is caught here too: "a" with two terminators loses one
        // above and is refused for the other, so it is written as hex and keeps its exact length.
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
    }
    return true;
}

// Pads with zeros up to `width` but never cuts: 0x2a gives 0000002a with width 8, and 0x10 gives
// 10 with width 1.
void AppendHex32(std::string& out, DWORD v, int width) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
    const auto len = static_cast<int>(res.ptr - buf);
    for (int i = len; i < width; ++i) {
        out.push_back('0');
    }
    out.append(buf, res.ptr);
}

void AppendValue(std::string& out, const RegValue& v) {
    if (v.name.empty()) {
        out.push_back('@');
    } else {
        AppendEscaped(out, v.name);
    }
    out.push_back('=');
    std::wstring text;
    // The readable forms are used only when reading them back gives the same bytes. A text without
    // terminator goes out as hex(1): and a REG_DWORD that is not four bytes long as hex(4):.
    if (QuotableText(v, text)) {
        AppendEscaped(out, text);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        for (int i = 3; i >= 0; --i) {
            // Goes from the last byte to the first, undoing the low-byte-first storage: 78 56 34
            // 12 gives 12345678.
            d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
        }
        out += "dword:";
        AppendHex32(out, d, 8);
    } else {
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            out += "hex(";
            AppendHex32(out, v.type, 1);
            out += "):";
        }
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            if (i > 0) {
                // A line break comes before every 24th byte, with the comma and backslash at the
                // end of the line and an indent on the next. Run joins these lines again.
                out += (i % 24 == 0) ? ",\\\n  " : ",";
            }
            AppendHex32(out, static_cast<unsigned char>(v.data[i]), 2);
        }
    }
    out.push_back('\n');
}

// Writes a key before its subkeys and repeats the full path in each key line, since the format has
// no nesting of its own.
void AppendKey(std::string& out, const RegKey& key, const std::wstring& path) {
    out += "\n[";
    out += WideToUtf8(path);
    out += "]\n";
    // Must follow its key line directly or at least come before the next one, because on reading
    // it goes to the current key.
    if (!key.security.empty()) {
        out += WideToUtf8(kSecurityTag);
        out += WideToUtf8(key.security);
        out.push_back('\n');
    }
    for (const RegValue& v : key.values) {
        AppendValue(out, v);
    }
    for (const auto& [folded, sub] : key.subkeys) {
        // Uses the stored name and not the folded map key, so the original spelling is kept in the
        // file.
        AppendKey(out, *sub, path + L"\\" + sub->name);
    }
}

} // namespace

bool ParseRegFile(std::span<const std::uint8_t> bytes, std::wstring_view rootName, RegKey& root,
                  std::string& error, std::vector<std::string>* skipped) {
    // Whatever the root held is dropped first, even if reading fails later; pointers into the old
    // tree are no longer valid.
    root = RegKey{};
    root.name = std::wstring(rootName);
    std::wstring text;
    if (!DecodeText(bytes, text, error, skipped)) {
        return false;
    }
    Parser parser(rootName, root, skipped);
    if (!parser.Run(text, error)) {
        // Run may have added keys before the bad line. They are thrown away so that a failed read
        // leaves no half-filled tree.
        root = RegKey{};
        root.name = std::wstring(rootName);
        return false;
    }
    return true;
}

// The result is UTF-8 without a byte order mark and with plain line feeds. To read it back,
// ParseRegFile needs the same root name, apart from case.
std::string WriteRegFile(const RegKey& root, std::wstring_view rootName) {
    std::string out = WideToUtf8(kHeader5);
    out.push_back('\n');
    AppendKey(out, root, std::wstring(rootName));
    return out;
}

} // namespace win
