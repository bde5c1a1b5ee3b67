// Files on Windows-style paths: the C runtime's wide functions and the
// platform's file and folder functions, all on paths mapped by win::MapPath.
//
// _wfopen modes are the C runtime's: "r", "w", "a", each with an optional "+",
// and "b" (binary) or "t" (text, the default). Text mode behaves as the
// platform's C runtime does:
//  * reading: CR LF reads as LF (the file is read and translated when opened);
//  * writing: every LF is written as CR LF. The stream writes into a private
//    buffer file; what it wrote reaches the named file, translated, whenever a
//    function of this header (or win::SyncTextFiles) runs and at process end.
//    After fclose, the next such call brings the file up to date.
// Binary mode passes bytes unchanged. Failures set errno (ENOENT, EACCES, EINVAL).
//
// Streams are the C library's own, so one rule of Linux holds: a stream is
// either narrow or wide, decided by the first function that orients it (after
// fputs, fwprintf on the same stream fails). Narrow functions see the file's
// bytes. Wide functions (fgetws, fputws, fwprintf, fwscanf, fgetwc ...) on a
// stream of _wfopen convert code page 1252, as the platform's C runtime does in
// the "German" locale: characters the code page lacks are written as '?'.
// For that, the first wide function moves the stream onto a private in-memory
// copy of the file, which reaches the file as text streams do (see above),
// also in binary mode; ftell and fseek then count bytes of that copy.
// Other streams (stdout, fopen) keep the C library's conversion, the C locale.
//
// Platform functions (GetFileAttributesW ... FindClose) set GetLastError():
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_FILE_EXISTS / ERROR_ALREADY_EXISTS, ERROR_NO_MORE_FILES.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "win/WinTypes.h"

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

// C runtime.
FILE* _wfopen(const wchar_t* filename, const wchar_t* mode);
errno_t _wfopen_s(FILE** stream, const wchar_t* filename, const wchar_t* mode);
int _wremove(const wchar_t* path);
// Fails (EACCES) when the new name exists, as the platform's C runtime does.
int _wrename(const wchar_t* oldName, const wchar_t* newName);
// mode 0 exists, 2 writable, 4 readable, 6 both; 0 = yes, -1 = no (errno).
int _waccess(const wchar_t* path, int mode);
int _wmkdir(const wchar_t* path);
int _wrmdir(const wchar_t* path);
// Current directory in Windows form; a null buffer allocates with malloc.
wchar_t* _wgetcwd(wchar_t* buffer, int maxlen);
int _wchdir(const wchar_t* path);

// Platform functions.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
// Fails with ERROR_ALREADY_EXISTS or ERROR_PATH_NOT_FOUND (parent missing).
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);
// bFailIfExists: an existing target gives ERROR_FILE_EXISTS; otherwise it is replaced.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Files and folders; fails with ERROR_ALREADY_EXISTS when the target exists and
// ERROR_FILE_NOT_FOUND when the source is missing.
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL DeleteFileW(LPCWSTR lpFileName);

// Enumeration of "folder\pattern" (* and ?, without regard to case; "*.*"
// matches every name). Entries come in name order, "." and ".." first for a
// folder that is not a drive's top folder. No match: INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder is missing).
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Length without terminator on success; when the buffer is too small, the size
// needed with the terminator; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
// TMP, else TEMP, else USERPROFILE, else the Windows folder; ends with a backslash.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// hModule null: the running executable; otherwise a handle from dlopen.
// Result in Windows form; truncated (ERROR_INSUFFICIENT_BUFFER) when too long.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

namespace win {

// Writes `bytes` to a temporary file in the target's folder, flushes it to the
// disk and renames it over `target`, so that readers see either the old or the
// new file, never a part. On failure the old file is left as it was.
std::error_code WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file.
std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& bytes);

// Test hook: the next WriteFileAtomic writes `bytesBeforeFailure` bytes of its
// temporary file and then fails as a full disk would.
void FailNextAtomicWriteForTests(std::size_t bytesBeforeFailure);

// Brings every file written through a text-mode stream up to date (see above).
void SyncTextFiles();

// fgetws / fputws / fwprintf on a narrow stream, one code page 1252 byte per
// character. Same results as the C functions (null / EOF / negative on failure).
// For streams of _wfopen the C functions themselves do the same now; these
// remain for streams that are already narrow.
wchar_t* FgetwsAnsi(wchar_t* buffer, int count, FILE* stream);
int FputwsAnsi(const wchar_t* text, FILE* stream);
int FwprintfAnsi(FILE* stream, const wchar_t* format, ...);

// FILETIME of a file clock time point.
FILETIME ToFileTime(std::filesystem::file_time_type time);

} // namespace win
