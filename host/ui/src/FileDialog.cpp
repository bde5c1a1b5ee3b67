/*
 * Replaces graphical file and folder dialogs with a text prompt. The entry points that ask the
 * user translate their own arguments into a ui::FileRequest, and AskForFile loops until it has an
 * acceptable path or the user gives up, which it reports as an empty optional. Each caller then
 * converts that answer into its own result form: a filled structure, a member path, an item list
 * or a result buffer. Item lists are heap blocks holding a marker and a path, which
 * SHGetPathFromIDListW reads back and ILFree releases.
 */
#include "ui/FileDialog.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "UiInternal.h"
#include "ui/FileRequest.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinShell.h"

namespace {

// Holds the last error in a function-local static. RunOfn resets it on entry, so after a FALSE
// result zero covers a cancel, while FNERR_BUFFERTOOSMALL means the chosen path did not fit.
DWORD& LastCommDlgError() {
    static DWORD e = 0;
    return e;
}

// A drive letter with a colon or a leading separator is enough; such names are not joined to a
// start folder.
bool IsAbsolute(const std::wstring& p) {
    return (p.size() >= 2 && p[1] == L':') || (!p.empty() && (p[0] == L'\\' || p[0] == L'/'));
}

// The result has no trailing separator, so "C:\dwg\a.txt" gives "C:\dwg", and a bare name gives an
// empty string. AskForFile puts the separator back when joining.
std::wstring FolderOf(const std::wstring& p) {
    const auto pos = p.find_last_of(L"\\/");
    return pos == std::wstring::npos ? std::wstring() : p.substr(0, pos);
}

std::wstring NameOf(const std::wstring& p) {
    const auto pos = p.find_last_of(L"\\/");
    return pos == std::wstring::npos ? p : p.substr(pos + 1);
}

// Looks at the last path component only, so the dot in "C:\v1.2\plan" does not count as an
// extension.
bool HasExtension(const std::wstring& p) {
    return NameOf(p).find(L'.') != std::wstring::npos;
}

// "Text (*.txt)|*.txt||" or the platform's NUL-separated form, for display.
std::wstring FilterText(const wchar_t* f, bool nulSeparated) {
    if (!f) {
        return {};
    }
    std::wstring out;
    if (nulSeparated) {
        // Steps from string to string, past each terminator, until it meets an empty one.
        // "Text\0*.txt\0\0" becomes "Text|*.txt"; a list lacking the final empty string would be
        // read past its end.
        for (const wchar_t* p = f; *p; p += std::wcslen(p) + 1) {
            out += (out.empty() ? L"" : L"|") + std::wstring(p);
        }
        return out;
    }
    return f;
}

} // namespace

namespace ui {

// Shows the title, filter and proposal once, then prompts until a name passes the checks. For a
// start folder "C:\dwg" and default extension "txt", typing plan yields "C:\dwg\plan.txt". An
// empty optional means cancel or end of input; the caller cannot tell which.
std::optional<std::wstring> AskForFile(const FileRequest& req) {
    std::wstring head =
        L"\n[" + (req.title.empty() ? std::wstring(req.save ? L"Save As" : L"Open") : req.title) + L"]";
    if (!req.filter.empty()) {
        head += L" " + req.filter;
    }
    if (!req.proposal.empty()) {
        head += L" <" + req.proposal + L">";
    }
    ShowText(head + L"\n");
    for (;;) {
        UserLine l = AskUser(req.folder ? L"Folder: " : L"File name: ");
        if (l.kind == UserLine::Kind::Cancel) {
            // Esc or Ctrl-C closes the dialog, said as at every prompt.
            ShowText(L"*Cancel*\n");
            return std::nullopt;
        }
        // With input exhausted another prompt could never be answered, so the loop has to stop
        // here.
        if (l.kind == UserLine::Kind::End) {
            return std::nullopt;
        }
        // Pressing Enter alone accepts the proposal; if there is none, the name stays empty and
        // the question is asked again.
        std::wstring name = l.kind == UserLine::Kind::Enter ? req.proposal : l.text;
        if (name.rfind(L"file ", 0) == 0) {
            name = name.substr(5);
        }
        // Quotes are removed after the "file " prefix, so file "C:\a b.txt" loses both. The length
        // test keeps a single quote character from being treated as a pair.
        if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') {
            name = name.substr(1, name.size() - 2);
        }
        if (name.empty()) {
            continue;
        }
        if (!IsAbsolute(name)) {
            // The explicit start folder wins; otherwise the proposal's folder is used. If both are
            // empty the name stays relative.
            std::wstring dir = !req.initialDir.empty() ? req.initialDir : FolderOf(req.proposal);
            if (!dir.empty()) {
                name = dir + (dir.back() == L'\\' || dir.back() == L'/' ? L"" : L"\\") + name;
            }
        }
        const DWORD attrs = GetFileAttributesW(name.c_str());
        // Folder requests finish here, before the default extension could be added to a folder
        // name.
        if (req.folder) {
            if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                RunMessageBox(name + L"\nThe folder does not exist.", L"Browse for Folder",
                              MB_OK | MB_ICONWARNING);
                continue;
            }
            return name;
        }
        // The extension goes on before the existence test, so the missing-file check and the
        // overwrite question concern the name that is actually returned.
        if (!req.defExt.empty() && !HasExtension(name) && req.defExt != L"*") {
            name += L"." + req.defExt;
        }
        const bool exists = GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!req.save && req.mustExist && !exists) {
            RunMessageBox(name + L"\nFile not found.\nCheck the file name and try again.",
                          req.title.empty() ? L"Open" : req.title, MB_OK | MB_ICONWARNING);
            continue;
        }
        if (req.save && exists && req.overwritePrompt) {
            // Anything but Yes leads back to the prompt for another name rather than cancelling
            // the whole request.
            if (RunMessageBox(name + L" already exists.\nDo you want to replace it?",
                              req.title.empty() ? L"Save As" : req.title,
                              MB_YESNO | MB_ICONWARNING) != IDYES) {
                continue;
            }
        }
        return name;
    }
}

} // namespace ui

namespace {

// Shared body of the open and save calls. lpstrFile serves both ways: on entry it must hold a
// terminated proposal, possibly empty, and on success it receives the path.
BOOL RunOfn(LPOPENFILENAMEW ofn, bool save) {
    LastCommDlgError() = 0;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        return FALSE;
    }
    ui::FileRequest r;
    r.title = ofn->lpstrTitle ? ofn->lpstrTitle : L"";
    r.proposal = ofn->lpstrFile;
    r.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
    r.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
    r.filter = FilterText(ofn->lpstrFilter, true);
    r.save = save;
    r.mustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
    r.overwritePrompt = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    std::optional<std::wstring> chosen = ui::AskForFile(r);
    if (!chosen) {
        return FALSE;
    }
    // The extra one is the terminator: a path of 15 characters needs nMaxFile of at least 16. On
    // this failure the caller's buffer keeps its old text.
    if (chosen->size() + 1 > ofn->nMaxFile) {
        LastCommDlgError() = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::wcscpy(ofn->lpstrFile, chosen->c_str());
    const std::wstring name = NameOf(*chosen);
    // Both offsets count characters from the start of the path. For "C:\dwg\plan.txt" the name
    // begins at 15 - 8 = 7 and the extension at 7 + 4 + 1 = 12; without a dot the extension offset
    // is 0.
    ofn->nFileOffset = static_cast<WORD>(chosen->size() - name.size());
    const auto dot = name.rfind(L'.');
    ofn->nFileExtension = dot == std::wstring::npos ? 0 : static_cast<WORD>(ofn->nFileOffset + dot + 1);
    // A title buffer that is too small is left unchanged and does not make the call fail.
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > name.size()) {
        std::wcscpy(ofn->lpstrFileTitle, name.c_str());
    }
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return RunOfn(ofn, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return RunOfn(ofn, true);
}

DWORD CommDlgExtendedError() {
    return LastCommDlgError();
}

CFileDialog::CFileDialog(BOOL open, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : m_open(open != FALSE), m_defExt(defExt ? defExt : L""), m_filter(filter ? filter : L""),
      m_proposal(fileName ? fileName : L"") {
    m_pParentWnd = parent;
    m_ofn.lStructSize = sizeof(m_ofn);
    // An open dialog refuses a missing file only when the flags ask for it.
    m_ofn.Flags = flags;
}

// Runs the prompt with whatever the caller has put into m_ofn since construction. Title, start
// folder, flags and file buffer come from there, but extension and filter come from the
// constructor's arguments. Cancelling leaves m_path as it was.
INT_PTR CFileDialog::DoModal() {
    ui::FileRequest r;
    r.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : L"";
    // A non-empty caller buffer takes precedence over the name given to the constructor.
    r.proposal = m_ofn.lpstrFile && *m_ofn.lpstrFile ? m_ofn.lpstrFile : m_proposal;
    r.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : L"";
    r.defExt = m_defExt;
    r.filter = m_filter;
    r.save = !m_open;
    r.mustExist = m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST);
    r.overwritePrompt = !m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT);
    std::optional<std::wstring> chosen = ui::AskForFile(r);
    if (!chosen) {
        return IDCANCEL;
    }
    m_path = *chosen;
    // The strict comparison leaves room for the terminator. A path that does not fit is not
    // copied, yet the result is still IDOK and GetPathName returns it in full.
    if (m_ofn.lpstrFile && m_ofn.nMaxFile > m_path.size()) {
        std::wcscpy(m_ofn.lpstrFile, m_path.c_str());
    }
    return IDOK;
}

CString CFileDialog::GetPathName() const {
    return CString(m_path);
}

CString CFileDialog::GetFileName() const {
    return CString(NameOf(m_path));
}

// Splits at the last dot and returns the part without it: "a.tar.gz" gives "gz", and GetFileTitle
// gives "a.tar".
CString CFileDialog::GetFileExt() const {
    const std::wstring n = NameOf(m_path);
    const auto dot = n.rfind(L'.');
    return dot == std::wstring::npos ? CString() : CString(n.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
    const std::wstring n = NameOf(m_path);
    const auto dot = n.rfind(L'.');
    return CString(dot == std::wstring::npos ? n : n.substr(0, dot));
}

CString CFileDialog::GetFolderPath() const {
    return CString(FolderOf(m_path));
}

// The item list of a folder: a marker and the path, allocated with malloc so
// that either ILFree or the COM allocator's free releases it.
struct ITEMIDLIST {
    unsigned int marker;
    // The first element of a longer array; MakeItemList allocates the rest of the characters
    // directly behind it.
    wchar_t path[1];
};

namespace {
// MakeItemList stamps this value into each list it creates, and SHGetPathFromIDListW refuses a
// list that lacks it before touching the path.
constexpr unsigned int kPidlMarker = 0x50494446; // "PIDF"
}

namespace {

PIDLIST_ABSOLUTE MakeItemList(const std::wstring& path) {
    // sizeof already counts one wchar_t, which pays for the terminator. With four-byte wchar_t,
    // "C:\a" takes 8 + 4 * 4 = 24 bytes: 4 for the marker and 20 for five characters.
    const std::size_t bytes = sizeof(ITEMIDLIST) + path.size() * sizeof(wchar_t);
    auto* p = static_cast<ITEMIDLIST*>(std::malloc(bytes));
    if (!p) {
        return nullptr;
    }
    p->marker = kPidlMarker;
    std::wmemcpy(p->path, path.c_str(), path.size() + 1);
    return p;
}

} // namespace

// On success the caller owns the list and must release it. The output pointer is nulled before the
// lookup, so a failure never leaves an old value in it.
HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* ppidl) {
    if (!ppidl) {
        return E_INVALIDARG;
    }
    *ppidl = nullptr;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) {
        return E_INVALIDARG;
    }
    *ppidl = MakeItemList(path);
    return *ppidl ? S_OK : E_OUTOFMEMORY;
}

// Accepts a null bi and then uses the default title. Null is returned both for a cancel and for a
// failed allocation; otherwise the caller owns the list.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi) {
    ui::FileRequest r;
    r.title = bi && bi->lpszTitle ? bi->lpszTitle : L"Browse for Folder";
    r.folder = true;
    std::optional<std::wstring> chosen = ui::AskForFile(r);
    if (!chosen) {
        return nullptr;
    }
    PIDLIST_ABSOLUTE p = MakeItemList(*chosen);
    if (!p) {
        return nullptr;
    }
    if (bi && bi->pszDisplayName) {
        // Only the last path component is stored, and the caller's buffer must have room for
        // MAX_PATH characters.
        ui::CopyTruncated(NameOf(*chosen), bi->pszDisplayName, MAX_PATH);
    }
    return p;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
    if (!pidl || !path || pidl->marker != kPidlMarker) {
        return FALSE;
    }
    const std::size_t n = std::wcslen(pidl->path);
    // The buffer size is not passed in, so MAX_PATH is the assumed capacity. A path of exactly
    // that length is refused too, since its terminator would not fit.
    if (n >= MAX_PATH) {
        return FALSE;
    }
    std::wmemcpy(path, pidl->path, n + 1);
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE pidl) {
    std::free(pidl);
}

namespace {

// Translates the flag bits for both aced calls: 1 asks for a save, 4 stops the extension from
// being appended, 16 makes def the start folder, and 32 drops the overwrite question. The out
// argument is written only when RTNORM is returned.
int HostFileDialog(const ACHAR* title, const ACHAR* def, const ACHAR* ext, int flags, std::wstring& out) {
    ui::FileRequest r;
    r.title = title ? title : L"";
    r.proposal = def ? def : L"";
    std::wstring e = ext ? ext : L"";
    // Accepts ".txt" as well as "txt"; AskForFile adds its own dot, so keeping this one would give
    // "plan..txt".
    if (!e.empty() && e[0] == L'.') {
        e.erase(0, 1);
    }
    r.defExt = (flags & 4) ? std::wstring() : e;
    // Built from e rather than defExt, so the filter is still displayed when bit 4 suppresses the
    // extension.
    r.filter = e.empty() ? std::wstring() : L"*." + e;
    r.save = (flags & 1) != 0;
    r.mustExist = !r.save;
    r.overwritePrompt = r.save && !(flags & 32);
    if (flags & 16) {
        r.initialDir = r.proposal;
        // With the proposal moved to the start folder, Enter alone has nothing to accept and the
        // prompt repeats.
        r.proposal.clear();
    }
    std::optional<std::wstring> chosen = ui::AskForFile(r);
    if (!chosen) {
        return RTCAN;
    }
    out = *chosen;
    return RTNORM;
}

} // namespace

// Fills the caller's resbuf only on success; a cancel returns RTCAN and leaves it alone. The
// string is allocated with new[] and belongs to that resbuf afterwards, and a string already
// stored there is not released first.
int acedGetFileD(const ACHAR* title, const ACHAR* def, const ACHAR* ext, int flags, resbuf* result) {
    if (!result) {
        return RTERROR;
    }
    std::wstring chosen;
    const int rc = HostFileDialog(title, def, ext, flags, chosen);
    if (rc != RTNORM) {
        return rc;
    }
    result->restype = RTSTR;
    result->resval.rstring = new ACHAR[chosen.size() + 1];
    std::wmemcpy(result->resval.rstring, chosen.c_str(), chosen.size() + 1);
    return RTNORM;
}

int acedGetFileNavDialog(const ACHAR* title, const ACHAR* def, const ACHAR* ext, const ACHAR*, int flags,
                         resbuf** result) {
    if (!result) {
        return RTERROR;
    }
    *result = nullptr;
    std::wstring chosen;
    // "*" and several extensions ("dwg;dxf") allow any name.
    std::wstring e = ext ? ext : L"";
    // For such values an empty extension is passed on, so nothing is appended to the typed name
    // and no filter is shown.
    const bool any = e.empty() || e == L"*" || e.find(L';') != std::wstring::npos;
    const int rc = HostFileDialog(title, def, any ? L"" : e.c_str(), flags, chosen);
    if (rc != RTNORM) {
        return rc;
    }
    *result = acutBuildList(RTSTR, chosen.c_str(), 0);
    // A null list after a successful choice means it could not be built, which is reported as
    // RTERROR rather than as a cancel.
    return *result ? RTNORM : RTERROR;
}
