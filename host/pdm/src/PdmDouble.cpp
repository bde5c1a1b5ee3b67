/*
 * Answers a CAD host as its PDM would, from a configuration of records, texts, macros and fixed
 * function results. ReadConfig fills a Config, from which a Pdm is built; StartDde then lets
 * clients reach Execute and Request through DdeServer. A ___ForRela command picks a record by its
 * file name, binds the running host and gives it a CallbackObject, through which the host calls
 * back into CallFunction, Text and Evaluate. The DDE callback finds its Pdm through a global
 * pointer, and queued program starts wait for StartDueShells. DDE transactions, callbacks and
 * handovers are logged.
 */
#include "pdm/PdmDouble.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <unordered_map>
#include <unordered_set>

#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "com/Ddeml.h"
#include "com/ObjIdl.h"
#include "pdm/CaiInterfaces.h"
#include "win/TextCodec.h"
#include "win/WinFile.h"
#include "win/WinShell.h"

namespace pdm {

namespace {

// Set by the Pdm constructor and cleared by its destructor. DdeServer is a plain function without
// an object of its own, so this pointer is how it reaches the Pdm.
Pdm* g_pdm = nullptr;

// The steady clock is unaffected by changes of the system time, so a delay measured with it
// neither shrinks nor grows. Its values count from an arbitrary point and only make sense compared
// with each other.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Read through NowMs and replaced by SetClock, so the due times of queued shells can follow a
// clock the caller controls.
ClockMs g_clock = SteadyMs;

// Nested macros deeper than this evaluate to nothing.
constexpr int kMaxDepth = 8;

// Text of nothing but white space gives an empty string, because the first loop stops at b and the
// second then has nothing left to cut. A carriage return counts as white space too, which lets
// ReadConfig split at line feeds alone.
std::wstring Trim(std::wstring_view text) {
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && std::iswspace(static_cast<wint_t>(text[a])))
        ++a;
    while (b > a && std::iswspace(static_cast<wint_t>(text[b - 1])))
        --b;
    return std::wstring(text.substr(a, b - a));
}

// Maps one character to one character, so the length stays the same. It serves comparisons without
// regard to case: both sides must go through it, as in Record::Field and ForRela.
std::wstring Upper(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

// The name of a file without its folder and its extension.
std::wstring BaseName(const std::wstring& file) {
    const std::size_t slash = file.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
    // Only the last dot counts: "C:\d\A1.rev.dwg" gives "A1.rev". The folder is cut first, so a
    // dot in a folder's name cannot shorten the result.
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

// The cast to unsigned matters because a failure code is a negative HRESULT: E_FAIL prints as
// 0x80004005. The result is ten characters plus the terminator, within the buffer of 16.
std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

// "<left> = <right>" of a statement.
bool SplitAssignment(const std::wstring& rest, std::wstring& left, std::wstring& right) {
    // Splits at the first " = ", blanks included, so "A = b = c" gives "A" and "b = c", and "A=b"
    // is refused. ReadConfig trims the statement beforehand, so "A = " arrives as "A =" and is
    // refused as well: a value cannot be empty.
    const std::size_t eq = rest.find(L" = ");
    if (eq == std::wstring::npos) return false;
    left = Trim(rest.substr(0, eq));
    right = Trim(rest.substr(eq + 3));
    return !left.empty();
}

bool ParseInt(const std::wstring& text, long long low, long long high, long long& out) {
    // Eleven characters are enough for "-2147483648", and even eleven digits fit a long long, so
    // the sum below cannot overflow before the range check. Blanks, a plus sign and a lone "-" are
    // refused, and out is written only on success.
    if (text.empty() || text.size() > 11) return false;
    std::size_t i = text[0] == L'-' ? 1 : 0;
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
    }
    if (text[0] == L'-') v = -v;
    if (v < low || v > high) return false;
    out = v;
    return true;
}

// For each "(" of the text, the position of the ")" that closes it (npos when
// none does), nesting counted; one pass, so that a text of many unclosed
// macros costs no more than a short one.
std::vector<std::size_t> ClosingParens(const std::wstring& text) {
    // A stack of open positions pairs each ")" with the latest "(" still open. For "((a)" the
    // inner pair gives close[1] = 3, while close[0] stays npos. Entries at positions without a "("
    // are npos too, and a ")" without a partner is ignored.
    std::vector<std::size_t> close(text.size(), std::wstring::npos);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'(') {
            open.push_back(i);
        } else if (text[i] == L')' && !open.empty()) {
            close[open.back()] = i;
            open.pop_back();
        }
    }
    return close;
}

// "#(FindFile "<name>" "<path expression>" [options])".
bool ParseFindFile(const std::wstring& expr, std::wstring& name, std::wstring& path) {
    static const std::wstring kHead = L"#(FindFile";
    if (expr.rfind(kHead, 0) != 0 || expr.back() != L')') return false;
    std::size_t i = kHead.size();
    // Reads the next quoted part and moves i behind its closing quote, so two calls in a row yield
    // the name and then the path. There is no escape for a quote inside a part. Whatever follows
    // the second part is not looked at, so options have no effect.
    auto quoted = [&](std::wstring& out) {
        while (i < expr.size() && expr[i] == L' ')
            ++i;
        if (i >= expr.size() || expr[i] != L'"') return false;
        const std::size_t end = expr.find(L'"', i + 1);
        if (end == std::wstring::npos) return false;
        out = expr.substr(i + 1, end - i - 1);
        i = end + 1;
        return true;
    };
    return quoted(name) && quoted(path);
}

// The PDM's callback object of one record: late-bound and by its vtable.
class CallbackObject final : public com::ComObject<ICAI_Callback> {
public:
    // Keeps the record's key instead of a pointer and looks it up again on each call. If no record
    // has the key, Find gives null and the Pdm falls back to its current record. The late-bound
    // handlers below and the vtable methods end in the same Run, TextOf and ValueOf, so both ways
    // of calling behave and log alike.
    CallbackObject(Pdm& pdm, std::wstring record) : m_pdm(pdm), m_record(std::move(record)) {
        m_table.Add(L"CallFunction", DISPID_CAI_CALLFUNCTION, DISPATCH_METHOD, {L"name", L"arg1", L"arg2"},
                    [this](com::DispCall& call) {
                        std::wstring name, a1, a2;
                        if (HRESULT hr = call.String(0, name); FAILED(hr)) return hr;
                        // An optional argument that is left out or is not a string becomes a null
                        // pointer, which Run keeps apart from an empty string: null is left out of
                        // the log line, an empty string is not.
                        const bool has1 = !call.Missing(1) && call.Arg(1)->vt == VT_BSTR;
                        const bool has2 = !call.Missing(2) && call.Arg(2)->vt == VT_BSTR;
                        if (has1) call.String(1, a1);
                        if (has2) call.String(2, a2);
                        return call.ReturnLong(
                            Run(name, has1 ? a1.c_str() : nullptr, has2 ? a2.c_str() : nullptr));
                    });
        m_table.Add(L"GetText", DISPID_CAI_GETTEXT, DISPATCH_METHOD, {L"key"}, [this](com::DispCall& call) {
            std::wstring key;
            if (HRESULT hr = call.String(0, key); FAILED(hr)) return hr;
            return call.ReturnString(TextOf(key));
        });
        m_table.Add(L"Evaluate", DISPID_CAI_EVALUATE, DISPATCH_METHOD, {L"expression"},
                    [this](com::DispCall& call) {
                        std::wstring expr;
                        if (HRESULT hr = call.String(0, expr); FAILED(hr)) return hr;
                        return call.ReturnString(ValueOf(expr));
                    });
    }

    // Reports no type information. Late-bound callers get their ids from GetIDsOfNames, which the
    // dispatch table answers.
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_INVALIDARG; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return m_table.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) override {
        return m_table.Invoke(id, flags, params, result, excep, argErr);
    }

    HRESULT CallFunction(BSTR name, BSTR argument1, BSTR argument2, LONG* result) override {
        if (!name || !result) return E_INVALIDARG;
        *result = Run(name, argument1, argument2);
        return S_OK;
    }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT GetText(BSTR key, BSTR* text) override {
        if (!key || !text) return E_INVALIDARG;
        *text = SysAllocString(TextOf(key).c_str());
        return S_OK;
    }
    HRESULT Evaluate(BSTR expression, BSTR* result) override {
        if (!expression || !result) return E_INVALIDARG;
        *result = SysAllocString(ValueOf(expression).c_str());
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        // Both ids get the same ICAI_Callback pointer: its vtable begins with the methods of
        // IDispatch, so one pointer serves late-bound and vtable callers.
        if (riid == IID_IDispatch || riid == IID_ICAI_Callback) return static_cast<ICAI_Callback*>(this);
        return ComObject::FindInterface(riid);
    }

private:
    LONG Run(const std::wstring& name, const wchar_t* a1, const wchar_t* a2) {
        // The call is made before its log line is written, so lines logged during the call, such
        // as the SHELL line of an immediate start, stand above the CALLBACK line.
        const LONG r = m_pdm.CallFunction(name, a1, a2, m_pdm.Find(m_record));
        std::wstring args = name;
        if (a1) args += L", " + std::wstring(a1);
        if (a2) args += L", " + std::wstring(a2);
        m_pdm.Log(L"CALLBACK CallFunction \"" + args + L"\" -> " + std::to_wstring(r));
        return r;
    }
    std::wstring TextOf(const std::wstring& key) {
        const std::wstring text = m_pdm.Text(key);
        m_pdm.Log(L"CALLBACK GetText \"" + key + L"\" -> \"" + text + L"\"");
        return text;
    }
    std::wstring ValueOf(const std::wstring& expr) {
        const std::wstring value = m_pdm.Evaluate(expr, m_pdm.Find(m_record));
        m_pdm.Log(L"CALLBACK Evaluate \"" + expr + L"\" -> \"" + value + L"\"");
        return value;
    }

    Pdm& m_pdm;
    std::wstring m_record;
    com::DispatchTable m_table{L"PDM"};
};

// DDEML expects the answers to connect and execute transactions as flag bits in the return value
// itself, typed as a data handle. No data object stands behind such a handle, so nothing has to be
// freed.
HDDEDATA Flag(UINT flag) {
    return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(flag));
}

std::wstring QueryText(DWORD inst, HSZ hsz) {
    // The first call returns the length without the terminator. The second writes the terminator
    // as well, hence the extra character, which is cut off again afterwards.
    const DWORD n = DdeQueryStringW(inst, hsz, nullptr, 0, CP_WINUNICODE);
    std::wstring text(n + 1, L'\0');
    DdeQueryStringW(inst, hsz, text.data(), n + 1, CP_WINUNICODE);
    text.resize(n);
    return text;
}

// The instance of the running DDE server, for DdeServer, whose parameters do not include it.
// StartDde sets it and StopDde resets it together with m_ddeInst.
DWORD g_ddeInst = 0;

HDDEDATA CALLBACK DdeServer(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    Pdm* pdm = ThePdm();
    if (!pdm) return nullptr;
    switch (type) {
    case XTYP_CONNECT:
        // For a connect, hsz1 is the topic and hsz2 the service. Only the topic is compared,
        // without regard to case; 0 refuses the conversation.
        return Flag(Upper(QueryText(g_ddeInst, hsz1)) == Upper(kDdeTopic) ? 1 : 0);
    case XTYP_EXECUTE: {
        // A wide text from a wide client, up to its terminator.
        DWORD size = 0;
        const auto* chars = reinterpret_cast<const wchar_t*>(DdeAccessData(data, &size));
        std::wstring command(chars ? chars : L"", chars ? size / sizeof(wchar_t) : 0);
        // The data block can be longer than the text in it. Without a terminator find gives npos,
        // and the minimum then keeps the whole length.
        command.resize(std::min(command.find(L'\0'), command.size()));
        DdeUnaccessData(data);
        return Flag(pdm->Execute(command));
    }
    case XTYP_REQUEST: {
        std::string text;
        // For a request, hsz2 is the item's name. A busy Pdm answers DDE_FBUSY, which tells the
        // client to try again later, while the null of an unprocessed item is a plain refusal.
        switch (pdm->Request(QueryText(g_ddeInst, hsz2), text)) {
        case Pdm::RequestResult::kBusy:
            return Flag(DDE_FBUSY);
        case Pdm::RequestResult::kNotProcessed:
            return nullptr;
        case Pdm::RequestResult::kData:
            break;
        }
        return DdeCreateDataHandle(g_ddeInst, reinterpret_cast<LPBYTE>(text.data()),
                                   static_cast<DWORD>(text.size()), 0, hsz2, CF_TEXT, 0);
    }
    default:
        return nullptr;
    }
}

} // namespace

// The pointer leads into the record itself, so it is valid only until the fields change. Null
// means there is no such field, which differs from a field with an empty value.
const std::wstring* Record::Field(std::wstring_view name) const {
    const std::wstring wanted = Upper(name);
    for (const auto& [n, v] : fields)
        if (Upper(n) == wanted) return &v;
    return nullptr;
}

// A field that exists under another case keeps its spelling and its place and only gets the new
// value; otherwise the field is appended.
void Record::SetField(const std::wstring& name, const std::wstring& value) {
    const std::wstring wanted = Upper(name);
    for (auto& [n, v] : fields)
        if (Upper(n) == wanted) {
            v = value;
            return;
        }
    fields.emplace_back(name, value);
}

// A starting point for ReadConfig, which works on top of the config it is given: a "text"
// statement with one of these keys replaces that entry, and the others remain.
Config DefaultConfig() {
    Config c;
    c.texts = {
        {L"CRVN001", L"Corvane 2024 Integration in COMPASS"},
        {L"CRVN002", L"Das Zeichenprogramm startet noch. Weiter warten?"},
        {L"CRVN003", L"Das Zeichenprogramm ist noch immer nicht bereit. Weiter warten?"},
        {L"CRVN004", L"Vorlage wählen"},
        {L"CRVN005", L"Zeichnungsvorlagen"},
        {L"CRVN006", L"Für ein Tarvix-Dokument kann keine neue Zeichnung angelegt werden."},
        {L"CRVN007", L"Das Zeichenprogramm läuft nicht."},
        {L"CRVN103", L"COMPASS-Anbindung"},
        {L"CRVN104", L"Anbindung des Zeichenprogramms an COMPASS"},
        {L"CRVN105", L"Version"},
        {L"CRVN106", L"Die Zeichnung wurde geändert. Vorher sichern? <Ja>: "},
        {L"CRVN107", L"Zeichnung einfügen"},
        {L"CRVN108", L"Als Symbol einfügen"},
        {L"CRVN109", L"Als Block einfügen"},
        {L"CRVN110", L"Als externe Referenz einfügen"},
        {L"CRVN111", L"Abbrechen"},
    };
    return c;
}

bool ReadConfig(std::string_view bytes, Config& config, std::string& error) {
    // All statements go into a copy that replaces config only at the end, so a faulty line leaves
    // the caller's config as it was. What config already holds stays, and its record keys count
    // when duplicates are looked for.
    Config out = config;
    Record* record = nullptr;
    // The keys of the records and the current record's fields (upper case), so that each
    // statement is looked up once, whatever the file's size.
    std::unordered_set<std::wstring> keys;
    for (const Record& r : out.records)
        keys.insert(r.key);
    std::unordered_map<std::wstring, std::size_t> fields;
    int lineNo = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        ++lineNo;
        // The limit applies to the raw bytes, before the line is converted, so an overlong line
        // costs no conversion.
        if (end - start > kMaxConfigLine) {
            error = "line " + std::to_string(lineNo) + ": longer than " + std::to_string(kMaxConfigLine) +
                    " bytes";
            return false;
        }
        const std::wstring line = Trim(win::Utf8ToWide(bytes.substr(start, end - start)));
        // Steps over the line feed. After a last line without one, start lies past the end, which
        // also ends the loop.
        start = end + 1;
        if (line.empty() || line[0] == L'#') continue;
        const std::size_t blank = line.find_first_of(L" \t");
        const std::wstring word = line.substr(0, blank);
        const std::wstring rest = blank == std::wstring::npos ? L"" : Trim(line.substr(blank));
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        std::wstring left, right;
        long long n = 0;
        if (word == L"version") {
            if (!ParseInt(rest, 0, 1000000000, n)) return fail("version needs a number");
            out.version = static_cast<int>(n);
        } else if (word == L"application") {
            if (rest.empty()) return fail("application needs a name");
            out.application = rest;
        } else if (word == L"macro" || word == L"text" || word == L"function" || word == L"field") {
            if (!SplitAssignment(rest, left, right))
                return fail(win::WideToUtf8(word) + " needs \"<name> = <value>\"");
            if (word == L"macro") {
                out.macros[left] = right;
            } else if (word == L"text") {
                out.texts[left] = right;
            } else if (word == L"function") {
                if (!ParseInt(right, -2147483648LL, 2147483647LL, n))
                    return fail("a function's result is a number");
                out.functions[left] = static_cast<LONG>(n);
            } else {
                if (!record) return fail("field before any record");
                // The map holds an index into record->fields, not a pointer, because appending can
                // move the elements. If "Title" and later "TITLE" are given for one record,
                // emplace finds the first entry and the second statement replaces its value.
                const auto [at, added] = fields.emplace(Upper(left), record->fields.size());
                if (added) {
                    record->fields.emplace_back(left, right);
                } else {
                    record->fields[at->second].second = right;
                }
            }
        } else if (word == L"shell-delay") {
            if (!ParseInt(rest, 0, 86400000, n)) return fail("shell-delay needs milliseconds");
            out.shellDelayMs = static_cast<int>(n);
        } else if (word == L"record") {
            if (rest.empty()) return fail("record needs a key");
            // Record keys are compared exactly, unlike field names: "A1" and "a1" are two records.
            if (!keys.insert(rest).second) return fail("record " + win::WideToUtf8(rest) + " twice");
            // Growing the vector can move the earlier records, but record is set anew here each
            // time, so the pointer in use always belongs to the last element. The map of field
            // names is emptied with it, as its indexes belong to the previous record.
            record = &out.records.emplace_back();
            record->key = rest;
            fields.clear();
        } else {
            return fail("unknown statement \"" + win::WideToUtf8(word) + "\"");
        }
    }
    config = std::move(out);
    return true;
}

Pdm* ThePdm() {
    return g_pdm;
}

// Returns the previous clock, so a caller can put it back later. A null clock selects the steady
// clock.
ClockMs SetClock(ClockMs clock) {
    const ClockMs old = g_clock;
    g_clock = clock ? clock : SteadyMs;
    return old;
}

std::int64_t NowMs() {
    return g_clock();
}

// The Pdm built last is the one ThePdm returns. The destructor clears the pointer only if it still
// means this object, so destroying an older Pdm does not take away a newer one.
Pdm::Pdm(Config config, std::filesystem::path log) : m_config(std::move(config)), m_log(std::move(log)) {
    g_pdm = this;
}

Pdm::~Pdm() {
    // The DDE server ends first, so no transaction arrives while the callbacks are being released.
    StopDde();
    for (auto& [key, callback] : m_callbacks)
        callback->Release();
    if (g_pdm == this) g_pdm = nullptr;
}

// The file is opened and closed for each line, so a line is handed to the system before the next
// step runs. A folder or file that cannot be created is passed over: logging never makes an
// operation fail.
void Pdm::Log(const std::wstring& line) {
    std::error_code ec;
    std::filesystem::create_directories(m_log.parent_path(), ec);
    if (FILE* f = std::fopen(m_log.c_str(), "a")) {
        const std::string text = win::WideToUtf8(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

Record* Pdm::Find(const std::wstring& key) {
    for (Record& r : m_config.records)
        if (r.key == key) return &r;
    return nullptr;
}

// An unknown key leaves the earlier selection in place.
bool Pdm::Select(const std::wstring& key) {
    if (!Find(key)) return false;
    m_current = key;
    return true;
}

std::wstring Pdm::Text(const std::wstring& key) const {
    auto it = m_config.texts.find(key);
    return it == m_config.texts.end() ? std::wstring() : it->second;
}

std::wstring Pdm::Evaluate(const std::wstring& expression, const Record* record) const {
    if (!record) record = const_cast<Pdm*>(this)->Current();
    struct Eval {
        const Pdm& pdm;
        const Record* record;
        // The order decides: the version macro, then a configured macro equal to the whole
        // expression, then FindFile, then a single macro, then mixed text. A configured macro thus
        // wins over a record's field of the same spelling, and its value is returned without
        // further evaluation. $_CMPXVER is recognised only as the whole expression; inside longer
        // text it stays as written.
        std::wstring Run(const std::wstring& expr, int depth) const {
            if (depth > kMaxDepth) return L"";
            if (expr == L"$_CMPXVER") return std::to_wstring(pdm.m_config.version);
            if (auto it = pdm.m_config.macros.find(expr); it != pdm.m_config.macros.end()) return it->second;
            std::wstring name, path;
            if (ParseFindFile(expr, name, path)) return FindFile(Run(name, depth + 1), Run(path, depth + 1));
            const std::vector<std::size_t> close = ClosingParens(expr);
            // The bracket after the sign must close at the very end. "#(A)" has close[1] = 3 and
            // is one macro, while "#(A) #(B)" also ends in ")" but closes at 3 instead of 8 and is
            // handled as mixed text.
            const bool macro = expr.size() >= 3 && (expr[0] == L'#' || expr[0] == L'$') && expr[1] == L'(' &&
                               close[1] == expr.size() - 1;
            if (macro) {
                const std::wstring inner = expr.substr(2, expr.size() - 3);
                // The prefix is dropped for fields only, so "#(DTY:TITLE)" reads the field TITLE.
                // Environment names are looked up with the full inner text. A name found in
                // neither place gives an empty string, not an error.
                const std::wstring field = inner.rfind(L"DTY:", 0) == 0 ? inner.substr(4) : inner;
                if (expr[0] == L'#' && record) {
                    if (const std::wstring* v = record->Field(field)) return *v;
                }
                if (expr[0] == L'$') {
                    if (auto e = pdm.m_environment.find(inner); e != pdm.m_environment.end())
                        return e->second;
                }
                return L"";
            }
            // Text with macros inside: each replaced by its value.
            std::wstring out;
            for (std::size_t i = 0; i < expr.size();) {
                if ((expr[i] == L'#' || expr[i] == L'$') && i + 1 < expr.size() && expr[i + 1] == L'(') {
                    const std::size_t end = close[i + 1];
                    if (end != std::wstring::npos) {
                        // In "x#(A)y" the bracket at 2 closes at 4, so "#(A)" is evaluated and
                        // copying goes on at 5. A macro that is never closed is copied as it
                        // stands, character by character.
                        out += Run(expr.substr(i, end - i + 1), depth + 1);
                        i = end + 1;
                        continue;
                    }
                }
                out += expr[i++];
            }
            return out;
        }
        static std::wstring FindFile(const std::wstring& name, const std::wstring& path) {
            if (name.empty()) return L"";
            std::size_t start = 0;
            // Tries the folders between the semicolons in order, and the first one holding the
            // file wins. Empty entries are skipped, a missing separator is added, and a directory
            // of that name does not count as a find.
            while (start <= path.size()) {
                std::size_t end = path.find(L';', start);
                if (end == std::wstring::npos) end = path.size();
                std::wstring folder = Trim(path.substr(start, end - start));
                start = end + 1;
                if (folder.empty()) continue;
                if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
                const std::wstring candidate = folder + name;
                const DWORD attributes = GetFileAttributesW(candidate.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                    return candidate;
            }
            return L"";
        }
    };
    return Eval{*this, record}.Run(expression, 0);
}

LONG Pdm::CallFunction(const std::wstring& name, const wchar_t* a1, const wchar_t* a2, Record* record) {
    (void)a2;
    // Without a record of its own the call works on the current one, which may also be null; the
    // record operations below then leave the result at -1.
    if (!record) record = Current();
    LONG result = -1;
    const std::wstring arg = a1 ? a1 : L"";
    if (name == L"___Environment") {
        // Splits at the first "=", so "A=1=2" sets A to "1=2". An empty name is refused, but an
        // empty value is stored.
        const std::size_t eq = arg.find(L'=');
        if (eq != std::wstring::npos && eq > 0) {
            m_environment[arg.substr(0, eq)] = arg.substr(eq + 1);
            result = 0;
        }
    } else if (name == L"___RecordBuffer") {
        static const std::wstring kSet = L"set __CURRENT__ ";
        if (record && arg.rfind(kSet, 0) == 0) {
            const std::wstring assignment = arg.substr(kSet.size());
            const std::size_t eq = assignment.find(L'=');
            if (eq != std::wstring::npos && eq > 0) {
                record->SetField(assignment.substr(0, eq), assignment.substr(eq + 1));
                result = 0;
            }
        } else if (record && arg == L"update __CURRENT__") {
            // The "set" above has already changed the record in memory, so the update has nothing
            // left to write and only reports success.
            result = 0;
        }
    } else if (name == L"___Shell") {
        // "Shellexecute(open '<exe>' '<arguments>' '<folder>' )"
        std::vector<std::wstring> parts;
        static const std::wstring kHead = L"Shellexecute(open ";
        if (arg.rfind(kHead, 0) == 0) {
            std::size_t i = kHead.size();
            // Collects up to three quoted parts. "Shellexecute(open 'a.exe' '/x' 'C:\w' )" gives
            // a.exe, /x and C:\w, and the rest must then be just ")". Otherwise the parts are
            // dropped and nothing is started.
            while (parts.size() < 3) {
                while (i < arg.size() && arg[i] == L' ')
                    ++i;
                if (i >= arg.size() || arg[i] != L'\'') break;
                const std::size_t end = arg.find(L'\'', i + 1);
                if (end == std::wstring::npos) break;
                parts.push_back(arg.substr(i + 1, end - i - 1));
                i = end + 1;
            }
            if (parts.size() == 3 && Trim(arg.substr(i)) != L")") parts.clear();
        }
        if (parts.size() == 3 && !parts[0].empty()) {
            // The due time is fixed here, at the call. With a delay of 0 the program starts before
            // the call returns; otherwise it waits for a StartDueShells at or after that time.
            m_shells.push_back({parts[0], parts[1], parts[2], NowMs() + m_config.shellDelayMs});
            result = 0;
            if (m_config.shellDelayMs == 0) StartDueShells();
        }
    } else if (name == L"CAD_CopyFolder" || name == L"AssMgr2NewObject") {
        result = 0;
    }
    // Comes last on purpose of the order: a configured result replaces the one above, but the
    // effects of the call have already taken place. It also gives functions not handled above a
    // result other than -1.
    if (auto f = m_config.functions.find(name); f != m_config.functions.end()) result = f->second;
    return result;
}

void Pdm::StartDueShells() {
    const std::int64_t now = NowMs();
    // Due entries leave the queue before any of them is started, so each is tried once, in the
    // order queued, and a failed start is not repeated.
    std::vector<PendingShell> due;
    for (auto it = m_shells.begin(); it != m_shells.end();) {
        if (it->dueMs <= now) {
            due.push_back(std::move(*it));
            it = m_shells.erase(it);
        } else {
            ++it;
        }
    }
    for (const PendingShell& s : due) {
        // A folder of "-" stands for none, just like an empty one. ShellExecuteW reports success
        // with a value above 32.
        const bool noFolder = s.folder.empty() || s.folder == L"-";
        const auto r = reinterpret_cast<std::intptr_t>(ShellExecuteW(
            nullptr, L"open", s.exe.c_str(), s.arguments.c_str(), noFolder ? nullptr : s.folder.c_str(), 1));
        Log(L"SHELL \"" + s.exe + L"\" \"" + s.arguments + L"\" \"" + s.folder + L"\" -> " +
            (r > 32 ? L"started" : L"failed"));
    }
}

// There is one object per record key, so repeated handovers of a record give the host the same
// callback. The map keeps its own reference until the destructor; the one added here belongs to
// the caller, who must release it.
IDispatch* Pdm::Callback(const std::wstring& recordKey) {
    auto it = m_callbacks.find(recordKey);
    if (it == m_callbacks.end()) {
        auto* made = new CallbackObject(*this, recordKey);
        it = m_callbacks.emplace(recordKey, static_cast<IDispatch*>(made)).first;
    }
    it->second->AddRef();
    return it->second;
}

bool Pdm::StartDde() {
    if (m_ddeInst) return true;
    if (DdeInitializeW(&m_ddeInst, DdeServer, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
        m_ddeInst = 0;
        return false;
    }
    g_ddeInst = m_ddeInst;
    // The string handle is needed only for the registration and is freed whether or not that
    // succeeds.
    HSZ service = DdeCreateStringHandleW(m_ddeInst, kDdeService, CP_WINUNICODE);
    const bool ok = DdeNameService(m_ddeInst, service, nullptr, DNS_REGISTER) != nullptr;
    DdeFreeStringHandle(m_ddeInst, service);
    return ok;
}

void Pdm::StopDde() {
    if (!m_ddeInst) return;
    // Ending the instance also withdraws its registered service name and closes its conversations,
    // so neither needs a step of its own.
    DdeUninitialize(m_ddeInst);
    m_ddeInst = 0;
    g_ddeInst = 0;
}

// Uses up one busy answer. With m_busy at 2, the next two transactions are turned away and the
// third is processed; Execute and Request draw on the same count.
bool Pdm::TakeBusy() {
    if (m_busy <= 0) return false;
    --m_busy;
    return true;
}

UINT Pdm::Execute(const std::wstring& command) {
    std::wstring result;
    UINT flag = DDE_FNOTPROCESSED;
    if (TakeBusy()) {
        flag = DDE_FBUSY;
        result = L"busy";
    } else if (command == L"front") {
        flag = DDE_FACK;
        result = L"ack";
    } else if (command.rfind(L"___ForRela(", 0) == 0) {
        // Logged before the handover, so this line precedes the HANDOVER line. The client gets an
        // acknowledgement even if the handover fails; only a request for the same text reports the
        // outcome, as "0" or "-1".
        Log(L"DDE EXECUTE \"" + command + L"\" -> ack");
        ForRela(command);
        return DDE_FACK;
    } else {
        result = L"not processed";
    }
    Log(L"DDE EXECUTE \"" + command + L"\" -> " + result);
    return flag;
}

Pdm::RequestResult Pdm::Request(const std::wstring& item, std::string& data) {
    if (TakeBusy()) {
        Log(L"DDE REQUEST \"" + item + L"\" -> busy");
        return RequestResult::kBusy;
    }
    if (item.rfind(L"#Tx", 0) == 0) {
        // The key follows the three characters of the prefix: "#TxCRVN105" asks for CRVN105. An
        // unknown key is still answered, with empty data.
        const std::wstring text = Text(item.substr(3));
        data = win::WideToCp1252(text);
        Log(L"DDE REQUEST \"" + item + L"\" -> \"" + text + L"\"");
        return RequestResult::kData;
    }
    if (item.rfind(L"___ForRela(", 0) == 0) {
        Log(L"DDE REQUEST \"" + item + L"\" -> handed over");
        data = SUCCEEDED(ForRela(item)) ? "0" : "-1";
        return RequestResult::kData;
    }
    Log(L"DDE REQUEST \"" + item + L"\" -> not processed");
    return RequestResult::kNotProcessed;
}

// On success host holds a reference the caller must release; on failure it is null, so ForRela can
// test the pointer alone.
HRESULT Pdm::BindHost(const std::wstring& application, IDispatch** host) {
    *host = nullptr;
    IBindCtx* pbc = nullptr;
    HRESULT hr = CreateBindCtx(0, &pbc);
    if (FAILED(hr)) return hr;
    const std::wstring name = L"Instance:" + application;
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    hr = MkParseDisplayName(pbc, name.c_str(), &eaten, &moniker);
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(hr)) {
        hr = moniker->BindToObject(pbc, nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
        moniker->Release();
    }
    // A bind that succeeds without delivering an object is turned into a failure here, so
    // QueryInterface is not called on a null pointer.
    if (SUCCEEDED(hr) && !unknown) hr = MK_E_UNAVAILABLE;
    if (SUCCEEDED(hr)) {
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(host));
        unknown->Release();
    }
    pbc->Release();
    return hr;
}

HRESULT Pdm::ForRela(const std::wstring& request) {
    // The record whose file has the base name asked for.
    std::wstring base;
    static const std::wstring kName = L"FILE_NAME='";
    if (const std::size_t at = request.find(kName); at != std::wstring::npos) {
        const std::size_t end = request.find(L'\'', at + kName.size());
        if (end != std::wstring::npos) base = request.substr(at + kName.size(), end - at - kName.size());
    }
    Record* found = nullptr;
    for (Record& r : m_config.records) {
        const std::wstring* file = r.Field(L"FILE_NAME");
        // The record's file is reduced to its base name, but the name asked for is taken as it is,
        // so the request must give it without folder and extension. "a1" finds "C:\d\A1.dwg". The
        // first match wins, and an empty name matches nothing.
        if (!base.empty() && file && Upper(BaseName(*file)) == Upper(base)) {
            found = &r;
            break;
        }
    }
    const std::wstring instance = L"\"Instance:" + m_config.application + L"\"";
    if (!found) {
        Log(L"HANDOVER - " + instance + L" -> " + Hex(E_FAIL) + L" (no record of \"" + base + L"\")");
        return E_FAIL;
    }
    // Set before the host is bound, so the record stays current even if a later step fails. Calls
    // without a record of their own then work on it.
    m_current = found->key;
    IDispatch* host = nullptr;
    HRESULT hr = BindHost(m_config.application, &host);
    VARIANT link;
    // Needed because link is cleared at the end on every path, including the one where the host
    // could not be bound and nothing was stored in it.
    VariantInit(&link);
    if (SUCCEEDED(hr)) {
        VARIANT progId;
        progId.vt = VT_BSTR;
        progId.bstrVal = SysAllocString(kHostLinkProgId);
        hr = com::CallByName(host, L"GetInterfaceObject", DISPATCH_METHOD, {progId}, &link);
        if (SUCCEEDED(hr) && (link.vt != VT_DISPATCH || !link.pdispVal)) hr = E_NOINTERFACE;
    }
    if (SUCCEEDED(hr)) {
        VARIANT callback;
        callback.vt = VT_DISPATCH;
        // Callback adds a reference for this variant, and VariantClear gives it back after the
        // call. A host that wants to keep the object has to take a reference of its own.
        callback.pdispVal = Callback(found->key);
        DISPPARAMS params{&callback, nullptr, 1, 0};
        // SetCAICallback, dispatch id 1 of the host link's interface.
        hr = link.pdispVal->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        VariantClear(&callback);
    }
    // The link goes before the host it came from. The log line after it carries the result of the
    // first step that failed, or of SetCAICallback.
    VariantClear(&link);
    if (host) host->Release();
    Log(L"HANDOVER " + found->key + L" " + instance + L" -> " + Hex(hr));
    return hr;
}

} // namespace pdm
