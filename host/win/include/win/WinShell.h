// The shell: ShellExecute, special folders, shell links, the clipboard and
// drag-and-drop data.
//
// ShellExecuteW "open" (or no verb): a program runs as with CreateProcessW;
// a shell link (".lnk") runs its target with its arguments in its working
// folder; any other existing file goes to the handler the stand-in
// registered for its extension, else the request is only recorded, as the
// platform would hand it to another program.
//
// Special folders (under drive C of the stand-in machine):
//   desktop                     C:\Users\corvane\Desktop
//   programs (start menu)       C:\Users\corvane\AppData\Roaming\Microsoft\Windows\Start Menu\Programs
//   personal (documents)        C:\Users\corvane\Documents
//   application data            C:\Users\corvane\AppData\Roaming
//   local application data      C:\Users\corvane\AppData\Local
//   common desktop              C:\Users\Public\Desktop
//   common programs             C:\ProgramData\Microsoft\Windows\Start Menu\Programs
//   common application data     C:\ProgramData
//   program files               C:\Program Files
//   windows / system            C:\Windows, C:\Windows\System32
//
// Shell links are small UTF-8 text files (the ".lnk" file the caller names):
//   [CorvaneShellLink]
//   Path=<target>
//   Arguments=<arguments>
//   WorkingDirectory=<folder>
//   IconLocation=<file>
//   IconIndex=<n>
//   Description=<text>
//   ShowCmd=<n>
// one "Key=value" per line; values hold no line breaks (they are replaced by
// blanks); unknown keys are ignored when reading.
#pragma once

#include "win/WinTypes.h"
#include "win/WinWindow.h"

// ShellExecuteW: a value above 32 on success; else SE_ERR_FNF (2), SE_ERR_PNF (3),
// SE_ERR_NOASSOC (31). A shell link opens its target; a chain of more than a few links
// (a link to itself, a ring) fails with SE_ERR_FNF and ERROR_CANT_RESOLVE_FILENAME.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, INT nShowCmd);
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_NOASSOC = 31;

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// MAX_PATH characters; fCreate (or CSIDL_FLAG_CREATE) creates the folder.
BOOL SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// Creates a folder and every missing folder above it. The path must be fully
// qualified ("X:\...", "\\server\share\...", or a Linux absolute path): else
// ERROR_BAD_PATHNAME. Returns ERROR_SUCCESS, ERROR_ALREADY_EXISTS (the folder
// is there), ERROR_FILE_EXISTS (a file has its name), ERROR_PATH_NOT_FOUND (no
// such drive, or a file where a folder should be), ERROR_FILENAME_EXCED_RANGE
// (MAX_PATH characters or more), ERROR_ACCESS_DENIED; the last error is set to it.
int SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES* psa);

// The file name part of a path: what follows the last backslash, slash or
// colon that is not the path's last character ("C:\dir\" gives "dir\"); the
// path itself when it has none; null for null.
LPWSTR PathFindFileNameW(LPCWSTR pszPath);
// Takes the double quotes off a path given as "..." (in place); TRUE when it
// had them. A path that only begins or only ends with one is left alone.
BOOL PathUnquoteSpacesW(LPWSTR lpsz);
// The full name of a file or folder, made of the current folder (or the
// current folder of a drive given) and the name by text alone: "." and ".."
// resolved, "/" as a backslash. Length without terminator on success; when
// the buffer is too small, the size needed with the terminator; 0 on
// failure. lpFilePart (may be null) gets the last part's start, null for a
// name ending in a separator.
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);

// Global memory blocks (clipboard and drag-and-drop data).
using HGLOBAL = void*;
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);

// Clipboard formats: the standard ones and names registered in the process
// (the same name, in any case, gives the same number, from 0xC000 up).
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_HDROP = 15;
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block (the caller must not free it).
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);

// Drag and drop.
using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;
inline constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;
