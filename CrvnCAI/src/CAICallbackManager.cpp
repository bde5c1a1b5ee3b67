/*
 * Keeps hold of the PDM's callback object and puts the module's questions to it as macro
 * expressions or function calls. SetCallback has to succeed first: without a callback the text
 * queries give an empty text and CallFunction gives -1, so a caller cannot tell a failed query
 * from an empty answer. The version is read on first need and decides the form of the application
 * expressions. ArxApplications fills the list that NextArxApplication then walks.
 */
#include "CAICallbackManager.h"

#include <cwchar>
#include <stdexcept>

#include "CaiText.h"

namespace {

// The PDM's function names and record-buffer requests.
const wchar_t* const kEnvironmentFunction = L"___Environment";
const wchar_t* const kRecordBufferFunction = L"___RecordBuffer";

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// In a text of blanks alone `first` runs up to `last`, the second loop does nothing and the result
// is empty.
std::wstring TrimBlanks(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

CCAICallbackManager& CCAICallbackManager::Instance() {
    static CCAICallbackManager manager;
    return manager;
}

HRESULT CCAICallbackManager::SetCallback(IDispatch* object) {
    // Compares the bare pointers, so the same pointer passed again keeps the callback and its
    // reference without a new query.
    if (!m_callback || static_cast<IUnknown*>(m_callback) != static_cast<IUnknown*>(object)) {
        ICAI_Callback* callback = nullptr;
        if (object && FAILED(object->QueryInterface(IID_ICAI_Callback, reinterpret_cast<void**>(&callback))))
            callback = nullptr;
        // Released only after the query, so an object offered again through a different pointer
        // stays alive in between. The reference gained by QueryInterface is the one held from here
        // on.
        ReleaseCallback();
        m_callback = callback;
    }
    return m_callback ? S_OK : E_FAIL;
}

void CCAICallbackManager::ReleaseCallback() {
    if (m_callback) m_callback->Release();
    m_callback = nullptr;
}

std::wstring CCAICallbackManager::Evaluate(const std::wstring& expression) {
    if (!m_callback) return std::wstring();
    CaiBstr in(expression);
    CaiBstr out;
    if (FAILED(m_callback->Evaluate(in.get(), out.out()))) return std::wstring();
    return out.str();
}

std::wstring CCAICallbackManager::GetText(const std::wstring& key) {
    if (!m_callback) return std::wstring();
    CaiBstr in(key);
    CaiBstr out;
    if (FAILED(m_callback->GetText(in.get(), out.out()))) return std::wstring();
    return out.str();
}

long CCAICallbackManager::CallFunction(const std::wstring& name, const std::wstring& argument) {
    if (name.empty() || !m_callback) return -1;
    CaiBstr function(name);
    CaiBstr first(argument);
    LONG result = 0;
    if (FAILED(m_callback->CallFunction(function.get(), first.get(), nullptr, &result))) return -1;
    return result;
}

long CCAICallbackManager::SetEnvironment(const std::wstring& name, const std::wstring& value) {
    return CallFunction(kEnvironmentFunction, name + L"=" + value);
}

long CCAICallbackManager::GetPdmVersion() {
    // 0 stands for not yet read, so a failed reading is tried again on the next call. Until one
    // succeeds, OldForms() sees 0 <= 500 and picks the old forms; a text "710" gives 710 and the
    // new ones.
    if (m_version == 0) {
        const std::wstring text = Evaluate(L"$_CMPXVER");
        wchar_t* end = nullptr;
        const long value = std::wcstol(text.c_str(), &end, 10);
        // A text that is no number leaves the version unread.
        m_version = end != text.c_str() ? value : 0;
    }
    return m_version;
}

long CCAICallbackManager::UpdateRecordBuffer() {
    CallFunction(kRecordBufferFunction, L"set __CURRENT__ FILE_TYPE=A");
    // A result other than 0 ends the sequence before the update request is sent.
    if (const long result = CallFunction(kRecordBufferFunction, L"set __CURRENT__ FILE_EXT=dwg"); result != 0)
        return result;
    return CallFunction(kRecordBufferFunction, L"update __CURRENT__");
}

std::wstring CCAICallbackManager::ApplicationExpression(const wchar_t* item) {
    // For Template0 this gives "#(DTYAppl $(CAIAppl) Template0)" up to version 500 and
    // "#(Appl:Template0)" above it.
    if (OldForms()) return std::wstring(L"#(DTYAppl $(CAIAppl) ") + item + L")";
    return std::wstring(L"#(Appl:") + item + L")";
}

std::wstring CCAICallbackManager::ApplicationName() {
    return Evaluate(ApplicationExpression(L"CorvaneAppName"));
}

std::wstring CCAICallbackManager::TemplateName() {
    return Evaluate(ApplicationExpression(L"Template0"));
}

std::wstring CCAICallbackManager::TemplatePath() {
    return Evaluate(ApplicationExpression(L"TemplatePath"));
}

std::wstring CCAICallbackManager::TitleTemplatePath() {
    return Evaluate(ApplicationExpression(L"TitleTemplatePath"));
}

std::wstring CCAICallbackManager::StartCommand() {
    if (OldForms())
        return Evaluate(L"Shellexecute(open '#(DTYAppl $(CAIAppl) ExeFileName)' "
                        L"'#(DTYAppl $(CAIAppl) OpenArgument)' '$(WSPATH:|-)' )");
    return Evaluate(L"Shellexecute(open '#(Appl:ExeFileName)' '#(Appl:OpenArgument)' '$(WSPATH:|-)' )");
}

std::wstring CCAICallbackManager::ContainerKey() {
    return Evaluate(L"#(DTY:CONTAINERKEY)");
}

std::wstring CCAICallbackManager::LocalDrawingFlag() {
    return Evaluate(L"#(DTY:CreateLocalDrawing)");
}

std::wstring CCAICallbackManager::TitleIniFile() {
    return Evaluate(L"#(FindFile \"amdtitle.ini\" \"#(Appl:SearchPath)\")");
}

std::wstring CCAICallbackManager::BomIniFile() {
    return Evaluate(L"#(FindFile \"AIMDBom.ini\" \"#(Appl:SearchPath)\")");
}

std::wstring CCAICallbackManager::WorkspacePath() {
    return Evaluate(L"$(WSPATH:/+)");
}

std::wstring CCAICallbackManager::FileType() {
    return Evaluate(L"#(FILE_TYPE)");
}

std::wstring CCAICallbackManager::HostProfile() {
    return Evaluate(L"#(Appl:Profile)");
}

std::vector<std::wstring> CCAICallbackManager::SplitArxList(const std::wstring& text) {
    std::vector<std::wstring> names;
    std::wstring rest = text;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(L',');
        std::wstring piece = comma == std::wstring::npos ? rest : rest.substr(0, comma);
        // With "a.arx, b.arx" the first pass takes "a.arx" and leaves " b.arx", whose blank is
        // trimmed in the second. Two commas in a row put an empty name into the list, while a
        // comma at the very end adds none, since the rest is then empty and the loop stops.
        rest = comma == std::wstring::npos ? std::wstring() : rest.substr(comma + 1);
        names.push_back(TrimBlanks(piece));
    }
    return names;
}

CCAICallbackManager::Position CCAICallbackManager::ArxApplications() {
    m_arx.clear();
    m_arx = SplitArxList(Evaluate(ApplicationExpression(L"ARXApplications")));
    return m_arx.empty() ? kNoPosition : 0;
}

std::wstring CCAICallbackManager::NextArxApplication(Position& position) {
    if (position == kNoPosition || position >= m_arx.size())
        throw std::invalid_argument("no ARX application at this position");
    const std::wstring& name = m_arx[position];
    // Moved on before the evaluation, so an entry the PDM cannot resolve gives an empty text
    // without holding up the walk. With two entries the position goes 0, 1, kNoPosition.
    position = position + 1 < m_arx.size() ? position + 1 : kNoPosition;
    const wchar_t* const path = OldForms() ? L"#(DTYAppl $(CAIAppl) SearchPath)" : L"#(Appl:SearchPath)";
    return Evaluate(L"#(FindFile \"" + name + L"\" \"" + path + L"\" :/)");
}

void CCAICallbackManager::ResetForTests() {
    CCAICallbackManager& manager = Instance();
    manager.ReleaseCallback();
    manager.m_version = 0;
    manager.m_arx.clear();
}
