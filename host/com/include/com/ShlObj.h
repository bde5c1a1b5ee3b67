// The shell's link object: IShellLinkW with IPersistFile over the shell-link
// files of WinShell.h. Created with
//   CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, ...)
// Texts longer than the caller's buffer are cut and end with a terminator.
// Item id lists are not kept: GetIDList gives null with S_FALSE, SetIDList
// E_NOTIMPL. Save to a folder that does not exist gives
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND); Load of a missing or unreadable
// file STG_E_FILENOTFOUND.
#pragma once

#include "com/ObjIdl.h"
#include "win/WinFile.h"
#include "win/WinWindow.h"

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkW;

struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

inline constexpr DWORD SLGP_SHORTPATH = 0x1;
inline constexpr DWORD SLGP_UNCPRIORITY = 0x2;
inline constexpr DWORD SLGP_RAWPATH = 0x4;
inline constexpr DWORD SLR_NO_UI = 0x1;

struct IShellLinkW : IUnknown {
    STDMETHOD(GetPath)(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD fFlags) = 0;
    STDMETHOD(GetIDList)(PIDLIST_ABSOLUTE* ppidl) = 0;
    STDMETHOD(SetIDList)(PCIDLIST_ABSOLUTE pidl) = 0;
    STDMETHOD(GetDescription)(LPWSTR pszName, int cch) = 0;
    STDMETHOD(SetDescription)(LPCWSTR pszName) = 0;
    STDMETHOD(GetWorkingDirectory)(LPWSTR pszDir, int cch) = 0;
    STDMETHOD(SetWorkingDirectory)(LPCWSTR pszDir) = 0;
    STDMETHOD(GetArguments)(LPWSTR pszArgs, int cch) = 0;
    STDMETHOD(SetArguments)(LPCWSTR pszArgs) = 0;
    STDMETHOD(GetHotkey)(WORD* pwHotkey) = 0;
    STDMETHOD(SetHotkey)(WORD wHotkey) = 0;
    STDMETHOD(GetShowCmd)(int* piShowCmd) = 0;
    STDMETHOD(SetShowCmd)(int iShowCmd) = 0;
    STDMETHOD(GetIconLocation)(LPWSTR pszIconPath, int cch, int* piIcon) = 0;
    STDMETHOD(SetIconLocation)(LPCWSTR pszIconPath, int iIcon) = 0;
    STDMETHOD(SetRelativePath)(LPCWSTR pszPathRel, DWORD dwReserved) = 0;
    STDMETHOD(Resolve)(HWND hwnd, DWORD fFlags) = 0;
    STDMETHOD(SetPath)(LPCWSTR pszFile) = 0;
};
using IShellLink = IShellLinkW;
#define IID_IShellLink IID_IShellLinkW

// The shell's allocator (the task allocator: it frees what SHBrowseForFolderW
// returns) and the desktop folder, the root of the folder browser. Both are
// objects of the process: Release after use, as on the platform. Item id
// lists of the desktop folder are not made here: ParseDisplayName gives
// E_NOTIMPL.
struct IBindCtx;
using PIDLIST_RELATIVE = ITEMIDLIST*;
extern const IID IID_IMalloc;
extern const IID IID_IShellFolder;
struct IMalloc : IUnknown {
    STDMETHOD_(void*, Alloc)(SIZE_T cb) = 0;
    STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) = 0;
    STDMETHOD_(void, Free)(void* pv) = 0;
};
struct IShellFolder : IUnknown {
    STDMETHOD(ParseDisplayName)
    (HWND hwnd, IBindCtx* pbc, LPWSTR pszDisplayName, ULONG* pchEaten, PIDLIST_RELATIVE* ppidl,
     ULONG* pdwAttributes) = 0;
};
using LPMALLOC = IMalloc*;
using LPSHELLFOLDER = IShellFolder*;
HRESULT SHGetMalloc(IMalloc** ppMalloc);
HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
