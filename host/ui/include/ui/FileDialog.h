// File dialogs and the shell folder browser. The dialog shows its title,
// filter and proposal on the command line; the user answers with a path
// (Windows-style or Linux; "file <path>" is accepted too). Enter takes the
// proposal, Esc or the end of the input cancels. A relative name is taken in
// the initial folder (else the proposal's folder); a name without extension
// gets the default extension. Opening a missing file (with OFN_FILEMUSTEXIST), or saving over an
// existing one with the overwrite prompt, shows the platform's message box
// and asks again.
#pragma once

#include <optional>
#include <string>

#include "db/resbuf.h"
#include "ui/Dialog.h"

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile; FALSE on cancel (CommDlgExtendedError 0)
// or a buffer too small (FNERR_BUFFERTOOSMALL).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError();

class CFileDialog : public CDialog {
public:
    // The filter in the framework's form: "Text (*.txt)|*.txt|All (*.*)|*.*||".
    explicit CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                         CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    OPENFILENAMEW m_ofn{};

private:
    bool m_open;
    std::wstring m_defExt;
    std::wstring m_filter;
    std::wstring m_title;
    std::wstring m_path;
    std::wstring m_proposal;
};

// The shell folder browser.
struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
inline constexpr UINT BIF_EDITBOX = 0x0010;

// The user names an existing folder; null when cancelled. The result is freed
// with ILFree (or the COM allocator's free, which is the C library's free).
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path);
void ILFree(PIDLIST_ABSOLUTE pidl);
// The item list of a special folder (CSIDL_DESKTOP: the desktop, the root of
// the folder browser); free it with ILFree or the shell allocator's Free.
// E_INVALIDARG for a folder the machine does not have or a null result.
HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);

// The host's file dialogs. Flags of acedGetFileD: 1 save (a new file; the
// overwrite question unless 32), 4 any extension, 16 the proposal is a folder.
// The result is an RTSTR; RTNORM when a name was chosen, RTCAN when cancelled,
// RTERROR on bad arguments. acedGetFileNavDialog gives a new RTSTR list (free
// with acutRelRb); its dialog name is recorded, not interpreted.
int acedGetFileD(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, int flags, resbuf* result);
int acedGetFileNavDialog(const ACHAR* title, const ACHAR* defawlt, const ACHAR* ext, const ACHAR* dialogname,
                         int flags, resbuf** result);
