/*
 * Holds the user interface's settings in one object made on first use, reading them from words of
 * a Forth dictionary. Path texts are read when first asked for, mostly with their %NAME% parts
 * expanded, and then cached; several have a built-in default for a word that is not defined. The
 * file lookups at the end build on these paths: a prefix character picks a base folder, other
 * relative names go through a search path. Messages come from a catalogue that is also opened on
 * first use.
 */
#include "q9z4ui/UIConfiguration.h"

#include <cstdio>
#include <memory>

#include "cvacaddb/CvAcadDbConfig.h"
#include "common/ISErrorHandler.h"
#include "common/MessageCatalog.h"
#include "win/Environment.h"
#include "win/WinFile.h"

namespace {

std::unique_ptr<UIConfiguration>& TheInstance() {
    static std::unique_ptr<UIConfiguration> instance;
    return instance;
}

std::unique_ptr<MessageCatalog>& TheCatalogue() {
    static std::unique_ptr<MessageCatalog> catalogue;
    return catalogue;
}

std::wstring Environment(const std::wstring& name) {
    // The size query counts the terminating null, while the second call returns the length without
    // it, so success means got < needed. If the value has grown in between, got is not smaller and
    // the result is empty.
    DWORD needed = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), needed);
    value.resize(got < needed ? got : 0);
    return value;
}

bool CanRead(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return false;
    fclose(f);
    return true;
}

// A prefix folder followed by the rest of a name; one separator is dropped
// where the folder ends with "/" and the rest begins with one.
std::wstring JoinPrefix(const std::wstring& folder, const wchar_t* rest) {
    std::wstring out = folder;
    if (!out.empty() && out.back() == L'/' && (rest[0] == L'/' || rest[0] == L'\\')) ++rest;
    out += rest;
    return out;
}

} // namespace

const std::wstring& UIMessage(int number) {
    auto& catalogue = TheCatalogue();
    if (!catalogue) {
        const std::wstring path = TheConfigMgr()->ProductLibPath() + L"Q9Z4ui.txt";
        catalogue = std::make_unique<MessageCatalog>(path.c_str());
    }
    return catalogue->GetMessageText(number);
}

void ResetUIMessagesForTests() {
    TheCatalogue().reset();
}

UIConfiguration& UIConfiguration::Instance() {
    auto& instance = TheInstance();
    if (!instance) instance.reset(new UIConfiguration());
    return *instance;
}

void UIConfiguration::ResetForTests() {
    TheInstance().reset();
}

UIConfiguration::UIConfiguration() {
    // Entry 0 starts as white, the others as black.
    m_colours[0] = 0xFFFFFF;
    for (int i = 1; i < 256; ++i)
        m_colours[i] = 0;
    if (m_forth.FindWord("@"))
        m_fetchWord = m_forth.PopCell();
    else
        ReportError(L"Fatal: Can't find forth word \"@\"");
    // The cells are kept rather than their values, so the getters see whatever the variable holds
    // at the time of the call.
    m_appendPathMenu = m_forth.DefineVariable("APPEND_PATH_MENU", 1);
    m_showTooltips = m_forth.DefineVariable("SHOW_TOOLTIPS", 0);
    m_tooltipDelay = m_forth.DefineVariable("TOOLTIP_DELAY", 1000);
    m_actionByPress = m_forth.DefineVariable("ACTION_BY_PRESS", 0);
}

int UIConfiguration::Variable(const F83::Cell* cell) const {
    // Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF becomes -1. A null cell reads as
    // 0.
    return cell ? static_cast<int>(static_cast<std::uint32_t>(*cell)) : 0;
}

int UIConfiguration::GetShowTooltips() const {
    return Variable(m_showTooltips);
}
int UIConfiguration::GetTooltipDelay() const {
    return Variable(m_tooltipDelay);
}
int UIConfiguration::GetActionByPress() const {
    return Variable(m_actionByPress);
}
int UIConfiguration::GetAppendPathMenu() const {
    return Variable(m_appendPathMenu);
}

void UIConfiguration::SetColor(int index, COLORREF value) {
    if (index < 0 || index > 255) {
        ReportWarning(L"Farbindex %d ausserhalb 0..255 ignoriert\n", index);
        return;
    }
    m_colours[index] = value;
}

COLORREF UIConfiguration::GetColor(int index) const {
    return index >= 0 && index <= 255 ? m_colours[index] : 0;
}

bool UIConfiguration::ReadTextWord(const char* name, std::wstring& text) {
    // A missing word leaves the text untouched, so callers can tell "not defined" from an empty
    // text only by the return value.
    if (!m_forth.FindWord(name)) return false;
    m_forth.Execute();
    text = m_forth.PopString();
    return true;
}

// Null means that the word is not defined, and read stays false then, so a later call looks again
// unless the caller has set a default. A text that fails to expand is cached as empty, which keeps
// its error from being reported on every call.
const wchar_t* UIConfiguration::ExpandedWord(const char* name, std::wstring& cache, bool& read) {
    if (!read) {
        std::wstring raw;
        if (!ReadTextWord(name, raw)) return nullptr;
        const std::wstring wide(name, name + std::char_traits<char>::length(name));
        ExpandPath(raw.c_str(), cache, wide.c_str());
        read = true;
    }
    return cache.c_str();
}

const wchar_t* UIConfiguration::GetMenuPath() {
    return ExpandedWord("MENU_PATH", m_menuPath, m_menuPathRead);
}

const wchar_t* UIConfiguration::GetSymbolPath() {
    return ExpandedWord("SYMBOL_PATH", m_symbolPath, m_symbolPathRead);
}

const wchar_t* UIConfiguration::GetTvxSymbolPath() {
    if (!ExpandedWord("TARVIX_SYMBOL_PATH", m_tvxSymbolPath, m_tvxSymbolPathRead)) {
        const wchar_t* home = TheConfigMgr()->GetHomePath();
        // Without a home folder this becomes "/Tarvix/".
        m_tvxSymbolPath = std::wstring(home ? home : L"") + L"/Tarvix/";
        m_tvxSymbolPathRead = true;
    }
    return m_tvxSymbolPath.c_str();
}

const wchar_t* UIConfiguration::GetTvxPath() {
    if (!m_tvxPathRead) {
        // This text is used as the word gives it; %NAME% parts are not expanded here.
        if (!ReadTextWord("TARVIX_PATH", m_tvxPath)) m_tvxPath = L"/usr/Tarvix/";
        m_tvxPathRead = true;
    }
    return m_tvxPath.c_str();
}

const wchar_t* UIConfiguration::GetAdminPath() {
    if (!m_adminPathRead) {
        if (!ReadTextWord("CADMIN_PATH", m_adminPath)) m_adminPath = L"/usr/cadmin/Tarvix/";
        m_adminPathRead = true;
    }
    return m_adminPath.c_str();
}

const wchar_t* UIConfiguration::GetHelpViewer() {
    if (!ExpandedWord("HELP_VIEWER", m_helpViewer, m_helpViewerRead)) {
        m_helpViewer = L"IExplorer.exe";
        m_helpViewerRead = true;
    }
    return m_helpViewer.c_str();
}

const wchar_t* UIConfiguration::GetBitmapEditor() {
    if (!ExpandedWord("BITMAP_EDITOR", m_bitmapEditor, m_bitmapEditorRead)) {
        ExpandPath(L"%windir%\\system32\\mspaint.exe", m_bitmapEditor, L"BITMAP_EDITOR");
        m_bitmapEditorRead = true;
    }
    return m_bitmapEditor.c_str();
}

// Nothing is cached, so each call runs the word again. A failed expansion leaves the text empty
// and thereby also ends in the fallback. Only the first four characters are compared with "auto",
// so longer texts beginning that way count too.
std::wstring UIConfiguration::StartMenu(const char* word, const wchar_t* fallback) {
    std::wstring raw;
    std::wstring expanded;
    if (ReadTextWord(word, raw)) {
        const std::wstring wide(word, word + std::char_traits<char>::length(word));
        ExpandPath(raw.c_str(), expanded, wide.c_str());
    }
    // "auto" and texts too short to name a menu ask for the edition's menu.
    if (expanded.size() < 4 || expanded.compare(0, 4, L"auto") == 0) ExpandPath(fallback, expanded, L"");
    return expanded;
}

std::wstring UIConfiguration::GetStartMainMenu() {
    return StartMenu("START_MAIN_MENU", TheConfigMgr()->IsCVMAvailable(0) == 1 ? L"std_m.cvm" : L"std.cvm");
}

std::wstring UIConfiguration::GetStartSubMenu() {
    return StartMenu("START_SUB_MENU",
                     TheConfigMgr()->IsCVMAvailable(0) == 1 ? L"P_DIM2_m.cvm" : L"P_DIM2.cvm");
}

// Returns 0 when the word was found and 1 otherwise. The word pushes the family first and the exe
// last: "1 2 3" gives family 1, sub 2, exe 3. On a miss familyId keeps the caller's value.
int UIConfiguration::LookupButtonWord(const wchar_t* name, int& exeId, int& subId, int& familyId) {
    exeId = -1;
    subId = -1;
    if (!name || !m_forth.FindWordW(name)) return 1;
    m_forth.Execute();
    exeId = m_forth.PopInt();
    subId = m_forth.PopInt();
    familyId = m_forth.PopInt();
    return 0;
}

// The result is built aside and moved to the target only at the end, so an unclosed "%" leaves the
// target empty and not half filled. The text must not point into the target, which is cleared
// before the text is read.
void UIConfiguration::ExpandPath(const wchar_t* text, std::wstring& target, const wchar_t* wordName) {
    target.clear();
    if (!text) return;
    std::wstring out;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        const wchar_t* close = p + 1;
        while (*close && *close != L'%')
            ++close;
        if (!*close) {
            // The catalogue's text takes the word's name where it has "%s".
            std::wstring message = UIMessage(0);
            const std::wstring::size_type at = message.find(L"%s");
            if (at != std::wstring::npos) message.replace(at, 2, wordName ? wordName : L"");
            ReportError(L"%ls", message.c_str());
            return;
        }
        const std::wstring name(p + 1, close);
        // "IA" is reserved for the installation folder and is tested first, so an environment
        // variable of that name is not consulted.
        if (name == L"IA")
            out += TheConfigMgr()->ProductInstPath();
        else
            out += Environment(name);
        // Resumes on the closing "%", which the loop's own step then passes.
        p = close;
    }
    target = std::move(out);
}

// Names with a prefix or an absolute path are returned without a check that the file exists; only
// candidates from the search path are opened. An empty result means that nothing was found or an
// argument was null, and a null search path has that effect even on names that would not use it.
std::wstring UIConfiguration::ResolveFile(const wchar_t* name, const wchar_t* searchPath) {
    if (!name || !searchPath) return {};
    switch (name[0]) {
    case L'!':
        return JoinPrefix(GetAdminPath(), name + 1);
    case L'$':
        return JoinPrefix(GetTvxPath(), name + 1);
    case L'~':
        return JoinPrefix(GetTvxSymbolPath(), name + 1);
    case L'/':
        return name;
    default:
        break;
    }
    // The tests run left to right and stop at the terminator, so a short name is not read past its
    // end.
    if (name[0] && name[1] == L':' && name[2] == L'\\') return name;
    const std::wstring path(searchPath);
    std::wstring::size_type start = 0;
    // With "a/;b/" and "x.cvm" this tries "a/x.cvm", then "b/x.cvm"; the first readable one wins.
    // An empty element tries the bare name.
    while (true) {
        const std::wstring::size_type end = path.find(L';', start);
        // Elements end with their own separator: element and name are joined as they are.
        const std::wstring candidate =
            path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start) + name;
        if (CanRead(candidate)) return candidate;
        if (end == std::wstring::npos) return {};
        start = end + 1;
    }
}

std::wstring UIConfiguration::ResolveMenuFile(const wchar_t* name) {
    if (name && (name[0] == L'~' || name[0] == L'!' || name[0] == L'$')) {
        // "~x.cvm" becomes "~menu/x.cvm" when APPEND_PATH_MENU is nonzero and "~/x.cvm" otherwise.
        // ResolveFile then replaces the prefix, and JoinPrefix drops the doubled slash of the
        // second form.
        std::wstring rewritten(1, name[0]);
        rewritten += GetAppendPathMenu() != 0 ? L"menu/" : L"/";
        rewritten += name + 1;
        return ResolveFile(rewritten.c_str(), GetMenuPath());
    }
    return ResolveFile(name, GetMenuPath());
}

std::wstring UIConfiguration::ResolveSymbolFile(const wchar_t* name, int tarvix) {
    return ResolveFile(name, tarvix == 1 ? GetTvxSymbolPath() : GetSymbolPath());
}
