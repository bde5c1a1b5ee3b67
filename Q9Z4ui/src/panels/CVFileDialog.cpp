/*
 * Works out a starting path for the open and save dialogs, shows the dialog and returns the path
 * the user picked. Each entry point builds m_path from a proposed name and a semicolon-separated
 * folder list, then calls Run, which offers m_path as the initial name and replaces it with the
 * choice. The two symbol browsers first resolve their parameter and then go through
 * OpenFromSearchList. A null result means the dialog was not confirmed. Otherwise the pointer
 * refers to m_path's own buffer, so it holds only until m_path changes or the object goes away.
 */
#include "q9z4ui/CVFileDialog.h"

#include "q9z4ui/UIConfiguration.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"

namespace {

// Mode 0 asks only whether the path exists, so files and folders both pass.
bool Exists(const std::wstring& path) {
    return !path.empty() && _waccess(path.c_str(), 0) == 0;
}

bool IsFolder(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    // The failure value has every bit set, so without the first test a missing path would count as
    // a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Cuts the path at its last backslash until it exists or has none left.
void CutToExisting(std::wstring& path) {
    while (!Exists(path)) {
        const std::size_t at = path.rfind(L'\\');
        // The path may still not exist at this point, so both callers test Exists again before
        // adding a wildcard.
        if (at == std::wstring::npos) return;
        path.erase(at);
    }
}

// Building a std::wstring from a null pointer is undefined, so null becomes an empty string here.
std::wstring Text(const wchar_t* text) {
    return text ? text : L"";
}

} // namespace

void CVFileDialog::SlashesToBackslashes(std::wstring& text) {
    for (wchar_t& c : text)
        if (c == L'/') c = L'\\';
}

void CVFileDialog::CollapseBackslashes(std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'\\' || out.empty() || out.back() != L'\\') out += c;
    text = std::move(out);
}

// Entries are tried from left to right, and the first one that is a folder and readable (mode 4)
// wins. It is returned as listed, without an added backslash. Callers append a name directly, so
// an entry needs its own trailing backslash, as the fallback has.
std::wstring CVFileDialog::FirstReadableFolder(const wchar_t* searchList) {
    std::wstring list = Text(searchList);
    SlashesToBackslashes(list);
    std::size_t start = 0;
    // For "a;b" the entries start at 0 and 2, then start becomes 4, past the size of 3, and the
    // loop ends. Empty entries, as after a trailing semicolon, are skipped.
    while (start <= list.size()) {
        std::size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        const std::wstring entry = list.substr(start, end - start);
        if (!entry.empty() && _waccess(entry.c_str(), 4) == 0 && IsFolder(entry)) return entry;
        start = end + 1;
    }
    return L".\\";
}

void CVFileDialog::SaveWorkingDirectory() {
    m_savedDirectory.clear();
    // With no buffer the call returns the size including the terminator, and with one it returns
    // the length without it: 8 and then 7 for "C:\Temp". A second result not below the first means
    // the directory changed to a longer one in between, so nothing is saved.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return;
    std::wstring dir(needed, L'\0');
    const DWORD got = GetCurrentDirectoryW(needed, dir.data());
    if (got == 0 || got >= needed) return;
    dir.resize(got);
    m_savedDirectory = dir;
}

void CVFileDialog::RestoreWorkingDirectory() {
    if (!m_savedDirectory.empty()) SetCurrentDirectoryW(m_savedDirectory.c_str());
}

const wchar_t* CVFileDialog::Run(bool open, const wchar_t* defExt, const wchar_t* filter,
                                 unsigned long flags) {
    SaveWorkingDirectory();
    CFileDialog dialog(open ? TRUE : FALSE, defExt, m_path.c_str(), static_cast<DWORD>(flags), filter,
                       m_parent);
    const INT_PTR answer = dialog.DoModal();
    // The dialog can change the process's current directory, so it is put back before the answer
    // is looked at, on cancel too.
    RestoreWorkingDirectory();
    if (answer != IDOK) return nullptr;
    m_path = dialog.GetPathName().GetString();
    return m_path.c_str();
}

const wchar_t* CVFileDialog::OpenMenuFile(const wchar_t* proposedName) {
    const std::wstring folder = FirstReadableFolder(UIConfiguration::Instance().GetMenuPath());
    m_path = folder + (proposedName ? std::wstring(proposedName) : UIMessage(1001));
    SlashesToBackslashes(m_path);
    // Missing trailing parts are dropped, so the dialog starts at the deepest part of the proposal
    // that exists.
    CutToExisting(m_path);
    if (Exists(m_path)) m_path += L"\\*";
    CollapseBackslashes(m_path);
    return Run(true, UIMessage(1001).c_str(), UIMessage(1002).c_str(), 0);
}

const wchar_t* CVFileDialog::SaveMenuFileAs(const wchar_t* proposedPath) {
    std::wstring proposal = Text(proposedPath);
    SlashesToBackslashes(proposal);
    std::wstring folder;
    std::wstring name;
    // Absolute means a drive with a backslash, or a leading backslash. "C:menu" fails both tests
    // and is appended to the menu folder like a plain name.
    const bool absolute = (proposal.size() >= 3 && proposal[1] == L':' && proposal[2] == L'\\') ||
                          (!proposal.empty() && proposal[0] == L'\\');
    if (absolute) {
        // "C:\menus\a" splits into "C:\menus\" and "a". The folder keeps its backslash because the
        // name is appended directly.
        const std::size_t at = proposal.rfind(L'\\');
        folder = proposal.substr(0, at) + L"\\";
        name = proposal.substr(at + 1);
    } else {
        std::wstring list = Text(UIConfiguration::Instance().GetMenuPath());
        // Only the first entry is used. Without a semicolon, find returns npos and substr takes
        // the whole list.
        folder = list.substr(0, list.find(L';'));
        SlashesToBackslashes(folder);
        name = proposal;
    }
    // Mode 6 asks for reading and writing. A missing folder may be created after a question, while
    // an existing one that fails the test brings a warning and the current directory instead.
    if (_waccess(folder.c_str(), 6) != 0) {
        if (!Exists(folder)) {
            wchar_t question[4096];
            std::swprintf(question, std::size(question), L"%ls\n%ls\n%ls\n\n%ls", UIMessage(1005).c_str(),
                          folder.c_str(), UIMessage(1006).c_str(), UIMessage(1007).c_str());
            // On yes, "C:\a\b\" leads to attempts at "C:", "C:\a" and "C:\a\b". The last level is
            // reached only because the folder ends in a backslash.
            if (MessageBoxW(m_parent ? m_parent->GetSafeHwnd() : nullptr, question, UIMessage(1003).c_str(),
                            MB_YESNO | MB_ICONQUESTION) == IDYES) {
                // Every folder of the path, one level after the other (failures not reported).
                for (std::size_t at = folder.find(L'\\', 1); at != std::wstring::npos;
                     at = folder.find(L'\\', at + 1))
                    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
            } else {
                folder = L".\\";
            }
        } else {
            wchar_t warning[4096];
            std::swprintf(warning, std::size(warning), L"%ls\n\t%ls", UIMessage(1004).c_str(),
                          folder.c_str());
            MessageBoxW(m_parent ? m_parent->GetSafeHwnd() : nullptr, warning, UIMessage(1003).c_str(),
                        MB_OK | MB_ICONWARNING);
            folder = L".\\";
        }
    }
    m_path = folder + (name.empty() ? UIMessage(1001) : name);
    CollapseBackslashes(m_path);
    return Run(false, UIMessage(1001).c_str(), UIMessage(1002).c_str(),
               OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
}

const wchar_t* CVFileDialog::OpenFromSearchList(const wchar_t* searchList, const wchar_t* name) {
    std::wstring given = Text(name);
    SlashesToBackslashes(given);
    if (given.size() >= 3 && given[1] == L':' && given[2] == L'\\') {
        m_path = given;
        CutToExisting(m_path);
        // Trailing backslashes go first so that exactly one precedes the wildcard: "C:\sym\"
        // becomes "C:\sym" and then "C:\sym\*".
        while (!m_path.empty() && m_path.back() == L'\\')
            m_path.pop_back();
        if (Exists(m_path)) m_path += L"\\*";
    } else {
        m_path = FirstReadableFolder(searchList) + given;
    }
    CollapseBackslashes(m_path);
    // Catches a path that still ends at a folder, such as "D:\sym\" joined with an empty name,
    // which becomes "D:\sym\*".
    if (!m_path.empty() && m_path.back() == L'\\') m_path += L"*";
    return Run(true, UIMessage(1008).c_str(), UIMessage(1009).c_str(), 0);
}

const wchar_t* CVFileDialog::BrowseDrawingSymbol(const wchar_t* parameter) {
    UIConfiguration& config = UIConfiguration::Instance();
    const std::wstring list = Text(config.GetSymbolPath());
    if (!parameter || !*parameter) return OpenFromSearchList(list.c_str(), L"*");
    std::wstring resolved = config.ResolveSymbolFile(parameter, 0);
    // A parameter that can't be resolved is still offered as typed.
    if (resolved.empty()) resolved = parameter;
    return OpenFromSearchList(list.c_str(), resolved.c_str());
}

// Same steps as BrowseDrawingSymbol, but with the other search path and 1 as the second argument
// to ResolveSymbolFile.
const wchar_t* CVFileDialog::BrowseTarvixSymbol(const wchar_t* parameter) {
    UIConfiguration& config = UIConfiguration::Instance();
    const std::wstring list = Text(config.GetTvxSymbolPath());
    if (!parameter || !*parameter) return OpenFromSearchList(list.c_str(), L"*");
    std::wstring resolved = config.ResolveSymbolFile(parameter, 1);
    if (resolved.empty()) resolved = parameter;
    return OpenFromSearchList(list.c_str(), resolved.c_str());
}
