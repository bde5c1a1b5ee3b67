// The reader of registrar scripts and their application to the registry.
#include "com/RegScript.h"

#include <cwctype>

#include "com/ObjBase.h"
#include "win/Registry.h"
#include "win/RegistryStore.h"
#include "win/TextCodec.h"

namespace com {
namespace {

// Reads registrar scripts into a tree of roots, keys and values, and applies that tree to the
// registry or takes it out again. Parser works with one token of lookahead: Next fills m_token,
// Script reads the root keys, and Block calls itself for nested keys while replacements are put
// in. Parsing finishes before anything is applied, so a script with a syntax error changes
// nothing. ApplyRegScript then runs Register or Unregister over the tree inside one registry
// batch, and both use DeleteKeyTree to remove whole subtrees.
constexpr int kMaxDepth = 32;
// Counts keys and values over the whole script, not per block.
constexpr std::size_t kMaxItems = 100000;
// Also bounds how far Next looks for the closing brace of a braced name.
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxText = 1 << 20;

struct Token {
    enum Kind { Word, Quoted, Open, Close, Equals, End } kind = End;
    std::wstring text;
    int line = 1;
};

// Compares without regard to case, one character at a time through towlower, so "hkcr" matches
// "HKCR".
bool SameWord(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

class Parser {
public:
    // Only a view and references are kept, so all three arguments must outlive the parser. The
    // error text must be empty at the start, because Fail keeps what is already there and Script
    // reads it as failure.
    Parser(std::wstring_view text, const RegReplacements& replacements, std::wstring& error)
        : m_text(text), m_replacements(replacements), m_error(error) {}

    bool Script(std::vector<RegScriptRoot>& out) {
        Next();
        while (m_token.kind != Token::End) {
            if (m_token.kind != Token::Word) {
                return Fail(L"a root key expected");
            }
            RegScriptRoot root;
            root.root = RootOf(m_token.text);
            if (!root.root) {
                return Fail(L"unknown root key '" + m_token.text + L"'");
            }
            Next();
            if (m_token.kind != Token::Open) {
                return Fail(L"'{' expected");
            }
            Next();
            if (!Block(root.keys, nullptr, 1)) {
                return false;
            }
            out.push_back(std::move(root));
        }
        // A broken token also ends the loop, because Next reports it as End; only the error text
        // tells that apart from a proper end of the script.
        return m_error.empty();
    }

private:
    static HKEY RootOf(const std::wstring& word) {
        if (SameWord(word, L"HKCR") || SameWord(word, L"HKEY_CLASSES_ROOT")) {
            return HKEY_CLASSES_ROOT;
        }
        if (SameWord(word, L"HKCU") || SameWord(word, L"HKEY_CURRENT_USER")) {
            return HKEY_CURRENT_USER;
        }
        if (SameWord(word, L"HKLM") || SameWord(word, L"HKEY_LOCAL_MACHINE")) {
            return HKEY_LOCAL_MACHINE;
        }
        return nullptr;
    }

    // Keys and values up to the closing brace (consumed).
    bool Block(std::vector<RegScriptKey>& keys, std::vector<RegScriptValue>* values, int depth) {
        // The block of a root counts as depth 1, so a block at depth 33 is refused. This bounds
        // the recursion here and, later, in Register and Unregister.
        if (depth > kMaxDepth) {
            return Fail(L"keys nested too deeply");
        }
        while (m_token.kind != Token::Close) {
            if (m_token.kind == Token::End) {
                return Fail(L"'}' missing");
            }
            if (++m_items > kMaxItems) {
                return Fail(L"too many entries");
            }
            // Only a bare word acts as a keyword. A quoted 'val' or 'Delete' is read as a key
            // name, which is how a key with such a name can be written.
            if (m_token.kind == Token::Word && SameWord(m_token.text, L"val")) {
                // Script passes null for the values of a root, so values can only stand inside a
                // key.
                if (!values) {
                    return Fail(L"a value outside a key");
                }
                Next();
                RegScriptValue value;
                if (!Name(value.name) || !Assignment(value)) {
                    return false;
                }
                values->push_back(std::move(value));
                continue;
            }
            RegScriptKey key;
            if (m_token.kind == Token::Word) {
                if (SameWord(m_token.text, L"NoRemove")) {
                    key.flag = RegScriptKey::Flag::NoRemove;
                } else if (SameWord(m_token.text, L"ForceRemove")) {
                    key.flag = RegScriptKey::Flag::ForceRemove;
                } else if (SameWord(m_token.text, L"Delete")) {
                    key.flag = RegScriptKey::Flag::Delete;
                }
                if (key.flag != RegScriptKey::Flag::None) {
                    Next();
                }
            }
            if (!Name(key.name)) {
                return false;
            }
            // Checked after the replacements, since a replacement can make a name empty or too
            // long. DeleteKeyTree relies on this too: its buffer takes 255 characters and the
            // terminator.
            if (key.name.empty() || key.name.size() > kMaxName) {
                return Fail(L"a key name must have 1 to 255 characters");
            }
            // The default value and the block are both optional, so a name on its own is a
            // complete key.
            if (m_token.kind == Token::Equals) {
                key.hasDefault = true;
                if (!Assignment(key.defaultValue)) {
                    return false;
                }
            }
            if (m_token.kind == Token::Open) {
                Next();
                if (!Block(key.keys, &key.values, depth + 1)) {
                    return false;
                }
            }
            keys.push_back(std::move(key));
        }
        Next();
        return true;
    }

    bool Name(std::wstring& name) {
        if (m_token.kind != Token::Word && m_token.kind != Token::Quoted) {
            return Fail(L"a name expected");
        }
        // The text must be used before Next, which overwrites the current token.
        if (!Replace(m_token.text, name)) {
            return false;
        }
        Next();
        return true;
    }

    // "= <type> '<value>'"
    bool Assignment(RegScriptValue& value) {
        if (m_token.kind != Token::Equals) {
            return Fail(L"'=' expected");
        }
        Next();
        if (m_token.kind != Token::Word || m_token.text.size() != 1) {
            return Fail(L"a value type (s, d, b) expected");
        }
        // The type letter is folded to lower case, so S and s are the same to the switch below and
        // to SetValue.
        value.type = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(m_token.text[0])));
        Next();
        if (m_token.kind != Token::Quoted) {
            return Fail(L"a quoted value expected");
        }
        std::wstring text;
        if (!Replace(m_token.text, text)) {
            return false;
        }
        Next();
        switch (value.type) {
        case L's':
            value.text = std::move(text);
            return true;
        case L'd':
            return Number(text, value.number);
        case L'b':
            return Bytes(text, value.data);
        default:
            return Fail(L"unknown value type");
        }
    }

    bool Number(const std::wstring& text, DWORD& out) {
        std::uint64_t n = 0;
        std::size_t i = 0;
        int base = 10;
        // The prefix counts only if something follows it. A bare "0x" is read as decimal and
        // refused at the x.
        if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
            base = 16;
            i = 2;
        }
        if (i >= text.size()) {
            return Fail(L"a number expected");
        }
        for (; i < text.size(); ++i) {
            const wchar_t c = text[i];
            int digit = -1;
            if (c >= L'0' && c <= L'9') {
                digit = c - L'0';
            } else if (base == 16 && c >= L'a' && c <= L'f') {
                digit = c - L'a' + 10;
            } else if (base == 16 && c >= L'A' && c <= L'F') {
                digit = c - L'A' + 10;
            }
            if (digit < 0) {
                return Fail(L"a number expected");
            }
            n = n * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
            // Checked after each digit, so n is at most 0xFFFFFFFF before the next multiplication
            // and cannot overflow 64 bits. "0x1F" gives 1 * 16 + 15 = 31, while "4294967296" is
            // refused at its last digit.
            if (n > 0xFFFFFFFFu) {
                return Fail(L"a number out of range");
            }
        }
        out = static_cast<DWORD>(n);
        return true;
    }

    // Two hex digits make one byte, without separators: "0aFF" gives 10 and 255. An empty text is
    // accepted and gives no bytes.
    bool Bytes(const std::wstring& text, std::vector<BYTE>& out) {
        if (text.size() % 2 != 0) {
            return Fail(L"hex bytes expected");
        }
        for (std::size_t i = 0; i < text.size(); i += 2) {
            int v = 0;
            for (std::size_t k = 0; k < 2; ++k) {
                const wchar_t c = text[i + k];
                int d = -1;
                if (c >= L'0' && c <= L'9') {
                    d = c - L'0';
                } else if (c >= L'a' && c <= L'f') {
                    d = c - L'a' + 10;
                } else if (c >= L'A' && c <= L'F') {
                    d = c - L'A' + 10;
                }
                if (d < 0) {
                    return Fail(L"hex bytes expected");
                }
                v = v * 16 + d;
            }
            out.push_back(static_cast<BYTE>(v));
        }
        return true;
    }

    // Puts in the replacements of %NAME%; an unknown name is an error.
    bool Replace(const std::wstring& in, std::wstring& out) {
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] != L'%') {
                out.push_back(in[i]);
                continue;
            }
            const std::size_t end = in.find(L'%', i + 1);
            if (end == std::wstring::npos) {
                return Fail(L"'%' without its closing '%'");
            }
            // A doubled sign stands for a plain one, so "50%%" becomes "50%".
            if (end == i + 1) {
                out.push_back(L'%');
            } else {
                const std::wstring name = in.substr(i + 1, end - i - 1);
                auto it = m_replacements.end();
                // The search does not stop at the first match, so if several names differ only in
                // case, the last one in the container's order is used.
                for (auto r = m_replacements.begin(); r != m_replacements.end(); ++r) {
                    if (SameWord(r->first, name)) {
                        it = r;
                    }
                }
                if (it == m_replacements.end()) {
                    return Fail(L"no replacement for %" + name + L"%");
                }
                // The replacement goes in as it is and is not scanned again, so a percent sign
                // inside it has no special meaning.
                out += it->second;
            }
            if (out.size() > kMaxText) {
                return Fail(L"text too long");
            }
            // Moves to the closing sign; the loop's own increment then steps past it.
            i = end;
        }
        return true;
    }

    void Next() {
        m_token = Token{};
        while (m_at < m_text.size()) {
            const wchar_t c = m_text[m_at];
            if (c == L'\n') {
                ++m_line;
            }
            // A byte order mark between tokens is skipped like a blank.
            if (!std::iswspace(static_cast<wint_t>(c)) && c != 0xFEFF) {
                break;
            }
            ++m_at;
        }
        // Set after the blanks and before the token is read, so an error in a quoted text over
        // several lines names the line where it starts.
        m_token.line = m_line;
        if (m_at >= m_text.size()) {
            m_token.kind = Token::End;
            return;
        }
        const wchar_t c = m_text[m_at];
        // "{6A1F...}" is a name (a GUID), "{" before a blank opens a block.
        if (c == L'{' && m_at + 1 < m_text.size() && std::iswxdigit(static_cast<wint_t>(m_text[m_at + 1]))) {
            const std::size_t close = m_text.find(L'}', m_at);
            // With no closing brace near enough, the brace opens a block after all. A block's
            // first name must not touch the brace if it starts with a hex digit: "{Delete X}"
            // would become one single name.
            if (close != std::wstring_view::npos && close - m_at <= kMaxName) {
                m_token.kind = Token::Word;
                m_token.text.assign(m_text.substr(m_at, close - m_at + 1));
                m_at = close + 1;
                return;
            }
        }
        if (c == L'{' || c == L'}' || c == L'=') {
            m_token.kind = c == L'{' ? Token::Open : c == L'}' ? Token::Close : Token::Equals;
            ++m_at;
            return;
        }
        if (c == L'\'') {
            m_token.kind = Token::Quoted;
            ++m_at;
            while (true) {
                if (m_at >= m_text.size()) {
                    Fail(L"a quote is not closed");
                    // End makes the parser stop. Its follow-up complaint, such as a missing brace,
                    // does not replace the message recorded just above.
                    m_token.kind = Token::End;
                    return;
                }
                const wchar_t q = m_text[m_at++];
                if (q == L'\'') {
                    // Two quotes in a row stand for one inside the text: 'it''s' gives it's.
                    if (m_at < m_text.size() && m_text[m_at] == L'\'') {
                        m_token.text.push_back(L'\'');
                        ++m_at;
                        continue;
                    }
                    break;
                }
                if (q == L'\n') {
                    ++m_line;
                }
                if (m_token.text.size() >= kMaxText) {
                    Fail(L"text too long");
                    m_token.kind = Token::End;
                    return;
                }
                m_token.text.push_back(q);
            }
            return;
        }
        m_token.kind = Token::Word;
        // The first character cannot be a blank, brace, equals sign or quote, as those were
        // handled above, so a word has at least one character and the reader moves on.
        while (m_at < m_text.size()) {
            const wchar_t w = m_text[m_at];
            if (std::iswspace(static_cast<wint_t>(w)) || w == L'{' || w == L'}' || w == L'=' || w == L'\'') {
                break;
            }
            if (m_token.text.size() >= kMaxText) {
                Fail(L"word too long");
                m_token.kind = Token::End;
                return;
            }
            m_token.text.push_back(w);
            ++m_at;
        }
    }

    // Keeps the first message only, as later ones are mostly consequences of it. It returns false
    // so that callers can fail and leave in one statement.
    bool Fail(const std::wstring& message) {
        if (m_error.empty()) {
            m_error = L"line " + std::to_wstring(m_token.line ? m_token.line : m_line) + L": " + message;
        }
        return false;
    }

    std::wstring_view m_text;
    const RegReplacements& m_replacements;
    std::wstring& m_error;
    std::size_t m_at = 0;
    int m_line = 1;
    std::size_t m_items = 0;
    Token m_token;
};

HRESULT FromWin32(LONG rc) {
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

LONG SetValue(HKEY key, const RegScriptValue& value) {
    // A null name addresses the default value of the key, so a value written with '' as its name
    // sets the default.
    const wchar_t* name = value.name.empty() ? nullptr : value.name.c_str();
    switch (value.type) {
    case L'd':
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                              sizeof(DWORD));
    case L'b':
        return RegSetValueExW(key, name, 0, REG_BINARY, value.data.data(),
                              static_cast<DWORD>(value.data.size()));
    default:
        // The size is in bytes and includes the terminator: "abc" is stored as 4 * sizeof(wchar_t)
        // bytes.
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                              static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    }
}

HRESULT Register(HKEY parent, const RegScriptKey& key) {
    // A key marked Delete is removed and not created again, so anything the script lists beneath
    // it is ignored. A key that is already gone counts as success.
    if (key.flag == RegScriptKey::Flag::Delete) {
        const LONG rc = DeleteKeyTree(parent, key.name);
        return rc == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(rc);
    }
    if (key.flag == RegScriptKey::Flag::ForceRemove) {
        const LONG rc = DeleteKeyTree(parent, key.name);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
            return FromWin32(rc);
        }
    }
    HKEY handle = nullptr;
    // Opens the key if it exists and creates it otherwise, so registering again writes over the
    // listed values and leaves others alone.
    LONG rc =
        RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    if (rc != ERROR_SUCCESS) {
        return FromWin32(rc);
    }
    HRESULT hr = S_OK;
    if (key.hasDefault) {
        hr = FromWin32(SetValue(handle, key.defaultValue));
    }
    // The loops test hr instead of returning, so the handle is closed below on failure as well.
    for (std::size_t i = 0; SUCCEEDED(hr) && i < key.values.size(); ++i) {
        hr = FromWin32(SetValue(handle, key.values[i]));
    }
    for (std::size_t i = 0; SUCCEEDED(hr) && i < key.keys.size(); ++i) {
        hr = Register(handle, key.keys[i]);
    }
    RegCloseKey(handle);
    return hr;
}

HRESULT Unregister(HKEY parent, const RegScriptKey& key) {
    // Without NoRemove the whole subtree goes, including entries that the script never listed. A
    // key shared with others therefore has to be marked NoRemove.
    if (key.flag != RegScriptKey::Flag::NoRemove) {
        const LONG rc = DeleteKeyTree(parent, key.name);
        return rc == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(rc);
    }
    HKEY handle = nullptr;
    LONG rc = RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, &handle);
    if (rc == ERROR_FILE_NOT_FOUND) {
        return S_OK;
    }
    if (rc != ERROR_SUCCESS) {
        return FromWin32(rc);
    }
    HRESULT hr = S_OK;
    for (auto& value : key.values) {
        // The result is not looked at, so a value that is already gone does not stop the rest.
        RegDeleteValueW(handle, value.name.c_str());
    }
    for (std::size_t i = 0; SUCCEEDED(hr) && i < key.keys.size(); ++i) {
        hr = Unregister(handle, key.keys[i]);
    }
    RegCloseKey(handle);
    return hr;
}

} // namespace

bool ParseRegScript(std::wstring_view text, const RegReplacements& replacements,
                    std::vector<RegScriptRoot>& out, std::wstring& error) {
    out.clear();
    error.clear();
    Parser parser(text, replacements, error);
    if (!parser.Script(out)) {
        // A failed parse hands back no partly read roots, so a caller cannot apply half a script
        // by mistake.
        out.clear();
        if (error.empty()) {
            error = L"script not understood";
        }
        return false;
    }
    return true;
}

bool ParseRegScriptBytes(std::span<const std::uint8_t> bytes, const RegReplacements& replacements,
                         std::vector<RegScriptRoot>& out, std::wstring& error) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The UTF-8 byte order mark is cut off before the bytes are decoded.
    if (view.starts_with("\xEF\xBB\xBF")) {
        view.remove_prefix(3);
    }
    return ParseRegScript(win::Utf8ToWide(view), replacements, out, error);
}

namespace {

HRESULT ApplyRegScriptKeys(const std::vector<RegScriptRoot>& script, bool registering) {
    HRESULT first = S_OK;
    for (auto& root : script) {
        for (auto& key : root.keys) {
            const HRESULT hr = registering ? Register(root.root, key) : Unregister(root.root, key);
            if (FAILED(hr) && SUCCEEDED(first)) {
                first = hr;
                // Registering stops at the first failure and leaves what was done before it in
                // place. Unregistering goes on to remove as much as it can, but still reports the
                // first failure.
                if (registering) {
                    return first;
                }
            }
        }
    }
    return first;
}

} // namespace

HRESULT ApplyRegScript(const std::vector<RegScriptRoot>& script, bool registering) {
    // The script's keys and values reach each hive file in one write.
    win::RegistryBatch batch;
    const HRESULT applied = ApplyRegScriptKeys(script, registering);
    // Commit is called even if applying failed. A failure from applying takes precedence in the
    // result, and a failed write is reported only when applying succeeded.
    const LONG written = batch.Commit();
    return FAILED(applied) || written == ERROR_SUCCESS ? applied : FromWin32(written);
}

LONG DeleteKeyTree(HKEY parent, const std::wstring& name) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
    // A missing key comes back as ERROR_FILE_NOT_FOUND, which Register and Unregister treat as
    // nothing to do.
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    // The names are collected before anything is deleted, because deletion shifts the indexes:
    // with A, B and C, removing A at index 0 would make index 1 give C and skip B.
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t child[256];
        DWORD size = 256;
        rc = RegEnumKeyExW(key, i, child, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            break;
        }
        children.emplace_back(child, size);
    }
    for (auto& child : children) {
        rc = DeleteKeyTree(key, child);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
            RegCloseKey(key);
            return rc;
        }
    }
    // RegDeleteKeyW does not remove a key that has subkeys, so the children go first; the handle
    // is closed before the key itself is deleted.
    RegCloseKey(key);
    return RegDeleteKeyW(parent, name.c_str());
}

} // namespace com
