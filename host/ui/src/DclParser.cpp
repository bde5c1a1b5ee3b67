/*
 * Turns the bytes of a DCL file into trees of tiles and gives access to the attributes of those
 * tiles. ParseDcl decodes the bytes to wide text and hands it to a Reader, which walks it once
 * from front to back with one shared position, line counter and tile counter. The base of a tile
 * is resolved before its body is read, so the body changes or extends a copy of what the base
 * brings. Finished definitions are stored at once, hence a prototype must stand before its first
 * use. The first error ends the walk and leaves the caller with an empty result.
 */
#include "ui/DclParser.h"

#include <algorithm>
#include <cwctype>
#include <set>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace ui::dcl {

namespace {

// Depth starts at 0 for a definition, so tiles may sit at depths 0 to 64. The limit also bounds
// the recursion of TileBody and SizeOf.
constexpr int kMaxDepth = 64;
// Counted over the whole file, with the copies of prototypes included. A short file could
// otherwise grow by doubling: a row of two one-tile prototypes has 3 tiles, a row of two such rows
// 7, the next 15.
constexpr int kMaxTiles = 20000;

// Resolve looks here first, so a file cannot give one of these names a new meaning.
const std::set<std::wstring>& BuiltinTypes() {
    static const std::set<std::wstring> t = {L"dialog",
                                             L"row",
                                             L"column",
                                             L"boxed_row",
                                             L"boxed_column",
                                             L"radio_row",
                                             L"radio_column",
                                             L"boxed_radio_row",
                                             L"boxed_radio_column",
                                             L"concatenation",
                                             L"paragraph",
                                             L"button",
                                             L"edit_box",
                                             L"list_box",
                                             L"popup_list",
                                             L"toggle",
                                             L"radio_button",
                                             L"text",
                                             L"text_part",
                                             L"image",
                                             L"image_button",
                                             L"slider",
                                             L"spacer",
                                             L"errtile"};
    return t;
}

Tile Button(const wchar_t* key, const wchar_t* label, bool isDefault, bool isCancel) {
    Tile t;
    t.type = L"button";
    t.SetAttr(L"key", key);
    t.SetAttr(L"label", label);
    // Both marks are set only when true, so HasAttr can tell a plain button from a marked one.
    if (isDefault) {
        t.SetAttr(L"is_default", L"true");
    }
    if (isCancel) {
        t.SetAttr(L"is_cancel", L"true");
    }
    return t;
}

// The predefined tiles and clusters of the host's base definitions.
const std::map<std::wstring, Tile>& Predefined() {
    // Built on first use and constant afterwards. Resolve hands out copies, so what a dialog sets
    // on its own tile does not reach this map.
    static const std::map<std::wstring, Tile> p = [] {
        std::map<std::wstring, Tile> m;
        Tile errtile;
        errtile.type = L"text";
        errtile.SetAttr(L"key", L"error");
        m[L"errtile"] = errtile;
        Tile spacer;
        spacer.type = L"spacer";
        m[L"spacer_0"] = spacer;
        m[L"spacer_1"] = spacer;
        m[L"default_button"] = Button(L"", L"", true, false);
        m[L"retirement_button"] = Button(L"", L"", false, false);
        m[L"cancel_button"] = Button(L"cancel", L"Cancel", false, true);
        m[L"help_button"] = Button(L"help", L"&Help...", false, false);
        m[L"info_button"] = Button(L"info", L"&Info...", false, false);
        // The tiles are copied in the order given, which lets one button stand in several rows.
        auto row = [&](std::initializer_list<Tile> kids) {
            Tile r;
            r.type = L"row";
            r.SetAttr(L"fixed_width", L"true");
            r.SetAttr(L"alignment", L"centered");
            r.children = kids;
            return r;
        };
        const Tile ok = Button(L"accept", L"OK", true, false);
        const Tile cancel = Button(L"cancel", L"Cancel", false, true);
        const Tile help = Button(L"help", L"&Help...", false, false);
        const Tile info = Button(L"info", L"&Info...", false, false);
        m[L"ok_only"] = row({ok});
        m[L"ok_cancel"] = row({ok, cancel});
        m[L"ok_cancel_help"] = row({ok, cancel, help});
        m[L"ok_cancel_help_info"] = row({ok, cancel, help, info});
        Tile withErr;
        withErr.type = L"column";
        withErr.children = {row({ok, cancel, help}), errtile};
        m[L"ok_cancel_help_errtile"] = withErr;
        return m;
    }();
    return p;
}

// Serves a single Run: position, counters and result are not reset. Methods that return bool have
// recorded an error when TileBody, Resolve or Value gives false; a false from Expect leaves that
// to its caller.
class Reader {
public:
    Reader(std::wstring text, DclFile& out) : m_s(std::move(text)), m_out(out) {}

    DclParseResult Run() {
        // Space is skipped before the end test, so blanks or comments after the last definition
        // end the loop instead of failing for want of a name.
        while (SkipSpace(), m_pos < m_s.size()) {
            // A directive line is passed over whole; a file named on it is not opened here.
            if (m_s[m_pos] == L'@') {
                SkipLine();
                continue;
            }
            std::wstring name = Word();
            if (name.empty()) {
                return Error(L"a definition name expected");
            }
            if (!Expect(L':')) {
                return Error(L"':' expected after \"" + name + L"\"");
            }
            Tile t;
            if (!TileBody(t, 0)) {
                return m_result;
            }
            // Dialogs stay out of the prototypes, so a later tile cannot take one as its base. A
            // name defined again replaces the earlier entry of its kind.
            if (t.type == L"dialog") {
                m_out.dialogs[name] = std::move(t);
            } else {
                // Must come before the move, which takes the children out of t.
                m_protoSizes[name] = SizeOf(t);
                m_out.prototypes[name] = std::move(t);
            }
        }
        m_result.ok = true;
        return m_result;
    }

private:
    // After ':' : base then "{ ... }" or ";".
    bool TileBody(Tile& t, int depth) {
        if (depth > kMaxDepth) {
            Error(L"tiles nested too deeply");
            return false;
        }
        if (++m_tiles > kMaxTiles) {
            Error(L"too many tiles");
            return false;
        }
        t.line = m_line;
        SkipSpace();
        const std::wstring base = Word();
        if (base.empty()) {
            Error(L"a tile type expected");
            return false;
        }
        // Resolve assigns the whole tile, so it has to run before the body is read. If prototype p
        // sets width to 5 and a tile based on p sets it to 9, the tile ends with 9, while children
        // in the body are added after those of p.
        if (!Resolve(base, t, depth)) {
            return false;
        }
        SkipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == L';') {
            ++m_pos;
            return true;
        }
        if (!Expect(L'{')) {
            Error(L"'{' expected");
            return false;
        }
        for (;;) {
            SkipSpace();
            if (m_pos >= m_s.size()) {
                Error(L"'}' missing at the end of the file");
                return false;
            }
            if (m_s[m_pos] == L'}') {
                ++m_pos;
                SkipSpace();
                if (m_pos < m_s.size() && m_s[m_pos] == L';') {
                    ++m_pos; // a stray ';' after a tile is tolerated
                }
                return true;
            }
            if (m_s[m_pos] == L':') {
                ++m_pos;
                Tile child;
                if (!TileBody(child, depth + 1)) {
                    return false;
                }
                t.children.push_back(std::move(child));
                continue;
            }
            const std::wstring word = Word();
            // Word does not move when no word starts here, and the end of the text was tested
            // above, so m_s[m_pos] is the offending character.
            if (word.empty()) {
                Error(L"unexpected character '" + std::wstring(1, m_s[m_pos]) + L"'");
                return false;
            }
            SkipSpace();
            // The character after the word decides: '=' makes it an attribute, ';' makes it a
            // child given by name alone, such as ok_cancel.
            if (m_pos < m_s.size() && m_s[m_pos] == L'=') {
                ++m_pos;
                std::wstring value;
                if (!Value(value)) {
                    return false;
                }
                if (!Expect(L';')) {
                    Error(L"';' expected after the value of " + word);
                    return false;
                }
                t.SetAttr(word, value);
                continue;
            }
            if (!Expect(L';')) {
                Error(L"'=' or ';' expected after \"" + word + L"\"");
                return false;
            }
            Tile child;
            // A child given by name does not pass through TileBody, so it is counted here.
            if (++m_tiles > kMaxTiles) {
                Error(L"too many tiles");
                return false;
            }
            child.line = m_line;
            if (!Resolve(word, child, depth + 1)) {
                return false;
            }
            t.children.push_back(std::move(child));
        }
    }

    // Tiles of a resolved tile and the depth of its deepest one below it.
    struct Size {
        int tiles = 1;
        int height = 0;
    };
    // A leaf gives 1 tile and height 0. A row of two buttons gives 3 and 1, and a column around
    // that row gives 4 and 2.
    static Size SizeOf(const Tile& t) {
        Size size;
        for (const Tile& c : t.children) {
            const Size cs = SizeOf(c);
            size.tiles += cs.tiles;
            size.height = std::max(size.height, cs.height + 1);
        }
        return size;
    }

    // A prototype brings its whole tree along: the limits count the tiles and
    // the depth it expands to, checked before it is copied.
    bool Resolve(const std::wstring& base, Tile& t, int depth) {
        // Built-in types come first, then the prototypes of the file, then the predefined tiles. A
        // file can therefore define its own ok_cancel, which is used from there on.
        if (BuiltinTypes().count(base)) {
            t.type = base;
            return true;
        }
        auto p = m_out.prototypes.find(base);
        if (p != m_out.prototypes.end()) {
            const Size size = m_protoSizes[base];
            // A prototype of height 2 used at depth 62 reaches 64 and fits; at depth 63 it would
            // reach 65 and is refused.
            if (depth + size.height > kMaxDepth) {
                Error(L"tiles nested too deeply");
                return false;
            }
            // The caller has already counted the tile itself, so a prototype of 3 tiles adds 2
            // here.
            m_tiles += size.tiles - 1;
            if (m_tiles > kMaxTiles) {
                Error(L"too many tiles");
                return false;
            }
            const auto attrs = t.attrs;
            t = p->second;
            for (const auto& [k, v] : attrs) {
                t.SetAttr(k, v);
            }
            return true;
        }
        auto d = Predefined().find(base);
        if (d != Predefined().end()) {
            t = d->second;
            return true;
        }
        Error(L"unknown tile type \"" + base + L"\"");
        return false;
    }

    // Appends to v, which the caller passes in empty. Values stay text, so 12.5 or true comes back
    // as written. A quoted value may be empty, a bare one may not.
    bool Value(std::wstring& v) {
        SkipSpace();
        if (m_pos >= m_s.size()) {
            Error(L"a value expected");
            return false;
        }
        if (m_s[m_pos] == L'"') {
            ++m_pos;
            while (m_pos < m_s.size() && m_s[m_pos] != L'"') {
                wchar_t c = m_s[m_pos++];
                // m_line has not moved yet, so the error names the line the string stands on.
                if (c == L'\n') {
                    Error(L"a string runs past the end of the line");
                    return false;
                }
                // The escaped character is taken together with its backslash, so an escaped quote
                // does not reach the end test of the loop. Apart from n and t, a character stands
                // for itself.
                if (c == L'\\' && m_pos < m_s.size()) {
                    const wchar_t e = m_s[m_pos++];
                    c = e == L'n' ? L'\n' : e == L't' ? L'\t' : e;
                }
                v += c;
            }
            if (m_pos >= m_s.size()) {
                Error(L"a string is not closed");
                return false;
            }
            ++m_pos;
            return true;
        }
        while (m_pos < m_s.size() && (std::iswalnum(static_cast<wint_t>(m_s[m_pos])) || m_s[m_pos] == L'_' ||
                                      m_s[m_pos] == L'.' || m_s[m_pos] == L'-' || m_s[m_pos] == L'+')) {
            v += m_s[m_pos++];
        }
        if (v.empty()) {
            Error(L"a value expected");
            return false;
        }
        return true;
    }

    // An empty result means that no word starts here; only space has been passed then. Callers
    // must treat it as an error or they would not advance.
    std::wstring Word() {
        SkipSpace();
        std::wstring w;
        while (m_pos < m_s.size() && (std::iswalnum(static_cast<wint_t>(m_s[m_pos])) || m_s[m_pos] == L'_')) {
            w += m_s[m_pos++];
        }
        return w;
    }

    bool Expect(wchar_t c) {
        SkipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Stops in front of the newline so that SkipSpace counts it; otherwise later line numbers
    // would be too low.
    void SkipLine() {
        while (m_pos < m_s.size() && m_s[m_pos] != L'\n') {
            ++m_pos;
        }
    }

    void SkipSpace() {
        while (m_pos < m_s.size()) {
            const wchar_t c = m_s[m_pos];
            if (c == L'\n') {
                ++m_line;
                ++m_pos;
            } else if (c == L' ' || c == L'\t' || c == L'\r' || c == 0xFEFF) {
                ++m_pos;
            } else if (c == L'/' && m_pos + 1 < m_s.size() && m_s[m_pos + 1] == L'/') {
                SkipLine();
            } else if (c == L'/' && m_pos + 1 < m_s.size() && m_s[m_pos + 1] == L'*') {
                // Passing both opening characters first keeps their '*' from closing the comment
                // at once.
                m_pos += 2;
                while (m_pos + 1 < m_s.size() && !(m_s[m_pos] == L'*' && m_s[m_pos + 1] == L'/')) {
                    m_line += m_s[m_pos] == L'\n' ? 1 : 0;
                    ++m_pos;
                }
                // In a comment that is not closed the loop stops just before the end, and the
                // clamp keeps m_pos inside the text.
                m_pos = std::min(m_s.size(), m_pos + 2);
            } else {
                break;
            }
        }
    }

    DclParseResult Error(const std::wstring& message) {
        // The first message is kept, since it lies nearest to the cause.
        if (m_result.message.empty()) {
            m_result.ok = false;
            m_result.line = m_line;
            m_result.message = message;
        }
        return m_result;
    }

    std::wstring m_s;
    DclFile& m_out;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_tiles = 0;
    // Filled under the same name as m_out.prototypes, so a prototype found there has its size
    // here.
    std::map<std::wstring, Size> m_protoSizes;
    DclParseResult m_result;
};

// Decides between the two encodings ParseDcl knows. The bytes C3 A9 pass: C3 >> 5 is 6, so two
// bytes are due, and A9 >> 6 is 2. A lone FC, the u umlaut of code page 1252, fails because FC >>
// 3 is 31.
bool ValidUtf8(std::span<const std::uint8_t> b) {
    std::size_t i = 0;
    while (i < b.size()) {
        const std::uint8_t c = b[i];
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The remaining length is tested before the following bytes are read, so a sequence cut
        // off at the end is refused.
        if (n == 0 || b.size() - i < static_cast<std::size_t>(n)) {
            return false;
        }
        for (int k = 1; k < n; ++k) {
            if ((b[i + static_cast<std::size_t>(k)] >> 6) != 2) {
                return false;
            }
        }
        i += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Searches from the back, so the later of two entries with one name wins. The fallback is for a
// missing name; an entry with an empty value returns that value.
std::wstring AttrValue(const Attrs& attrs, const std::wstring& name, const std::wstring& fallback) {
    for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return fallback;
}

std::wstring Tile::Attr(const std::wstring& name, const std::wstring& fallback) const {
    return AttrValue(attrs, name, fallback);
}

bool Tile::HasAttr(const std::wstring& name) const {
    return std::any_of(attrs.begin(), attrs.end(), [&](const auto& a) { return a.first == name; });
}

// Replaces in place, which keeps names unique and leaves the order of first setting intact.
void Tile::SetAttr(const std::wstring& name, const std::wstring& value) {
    for (auto& a : attrs) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    attrs.emplace_back(name, value);
}

// Parsing does not ask this: TileBody accepts children in a tile of whatever type.
bool IsClusterType(const std::wstring& type) {
    return type == L"dialog" || type == L"row" || type == L"column" || type == L"boxed_row" ||
           type == L"boxed_column" || type == L"concatenation" || type == L"paragraph" ||
           IsRadioClusterType(type);
}

bool IsRadioClusterType(const std::wstring& type) {
    return type == L"radio_row" || type == L"radio_column" || type == L"boxed_radio_row" ||
           type == L"boxed_radio_column";
}

// Clears out before the first check, so results of an earlier call do not survive a failure. Empty
// input is valid and gives no definitions.
DclParseResult ParseDcl(std::span<const std::uint8_t> bytes, DclFile& out) {
    out = DclFile{};
    if (bytes.size() > kMaxDclBytes) {
        DclParseResult r;
        r.message = L"the file is too large";
        return r;
    }
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") {
        raw.remove_prefix(3);
    }
    // The same bytes as raw, without the mark: after a mark of 3 bytes the difference of the sizes
    // is 3.
    const auto rest = bytes.subspan(bytes.size() - raw.size());
    std::wstring text = ValidUtf8(rest) ? win::Utf8ToWide(raw) : win::Cp1252ToWide(raw);
    // UTF-16 text with ASCII letters has zero bytes and is turned away here as well.
    if (text.find(L'\0') != std::wstring::npos) {
        DclParseResult r;
        r.message = L"the file holds a NUL character";
        return r;
    }
    Reader reader(std::move(text), out);
    DclParseResult r = reader.Run();
    // Definitions read before the error are already in out and have to go.
    if (!r.ok) {
        out = DclFile{};
    }
    return r;
}

} // namespace ui::dcl
