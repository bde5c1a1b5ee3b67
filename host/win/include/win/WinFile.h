// Files on Windows-style paths: the C runtime's wide functions and the
// platform's file and folder functions. Drive letters are folders of the
// stand-in machine; names match existing files without regard to case.
//
// _wfopen modes are the C runtime's: "r", "w", "a", each with an optional "+",
// and "b" (binary) or "t" (text, the default). Text mode behaves as the
// platform's C runtime does:
//  * reading: CR LF reads as LF (the file is read and translated when opened);
//  * writing: every LF is written as CR LF. The stream writes into a private
//    buffer file; what it wrote reaches the named file, translated, whenever a
//    function of this header runs and at process end.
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

#include <cstdint>
#include <cstdio>

#include "win/WinTypes.h"

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
// Neither a file nor a folder: a device, a pipe or a socket.
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
// A link (symbolic link or junction) to a file or folder.
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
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

// The descriptor of a stream, and the C runtime's functions on descriptors.
// Bad descriptors give -1 and EBADF; a null stream -1 and EINVAL.
int _fileno(FILE* stream);
// Length in bytes; -1 and EOVERFLOW beyond the platform's long (32 bits).
long _filelength(int fd);
// Writes what the system holds of the file to the disk.
int _commit(int fd);

// File status as the platform's C runtime reports it (the 32-bit size form).
// st_mode holds one of the _S_IF types and the _S_IREAD / _S_IWRITE / _S_IEXEC
// bits (read always; write unless read-only; execute for folders and .exe,
// .com, .bat, .cmd files), repeated for group and others. _wstat gives the
// drive number (0 = A:) as st_dev and st_rdev; _fstat the descriptor for a
// character device, else 0. The platform has no inode numbers (st_ino 0).
inline constexpr unsigned short _S_IFMT = 0xF000;
inline constexpr unsigned short _S_IFDIR = 0x4000;
inline constexpr unsigned short _S_IFCHR = 0x2000;
inline constexpr unsigned short _S_IFIFO = 0x1000;
inline constexpr unsigned short _S_IFREG = 0x8000;
inline constexpr unsigned short _S_IREAD = 0x0100;
inline constexpr unsigned short _S_IWRITE = 0x0080;
inline constexpr unsigned short _S_IEXEC = 0x0040;

// The Linux C library names st_atime, st_mtime and st_ctime as macros for its
// own record. Its header is taken here, once, and those macros dropped, so
// that the platform's record below has plain members in every file.
#include <sys/stat.h>
#undef st_atime
#undef st_mtime
#undef st_ctime
struct _stat {
    unsigned int st_dev;
    unsigned short st_ino;
    unsigned short st_mode;
    short st_nlink;
    short st_uid;
    short st_gid;
    unsigned int st_rdev;
    std::int32_t st_size;
    std::int64_t st_atime;
    std::int64_t st_mtime;
    std::int64_t st_ctime;
};

// 0, or -1 with errno: ENOENT (no such file or folder; a path ending in a
// separator that is not a drive's top folder), EOVERFLOW (larger than the
// 32-bit size), EBADF (_fstat of a bad descriptor).
int _wstat(const wchar_t* path, struct _stat* buffer);
int _fstat(int fd, struct _stat* buffer);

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
// A symbolic link at lpSymlinkFileName to lpTargetFileName (a full path, or one
// relative to the link's folder; the target need not exist). Fails with
// ERROR_ALREADY_EXISTS when the link's name is taken, ERROR_PATH_NOT_FOUND when
// its folder is missing.
inline constexpr DWORD SYMBOLIC_LINK_FLAG_DIRECTORY = 0x1;
inline constexpr DWORD SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE = 0x2;
BOOLEAN CreateSymbolicLinkW(LPCWSTR lpSymlinkFileName, LPCWSTR lpTargetFileName, DWORD dwFlags);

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

// File handles and file mappings. CreateFileW opens a file for the access
// asked (GENERIC_READ, GENERIC_WRITE); the share mode is accepted but not
// enforced (other openers are not refused). A mapping's size beyond the file's
// end grows a file mapped for writing; size 0 maps the whole file (an empty
// file then gives ERROR_FILE_INVALID). Views start at a multiple of 64 KB
// (ERROR_MAPPED_ALIGNMENT otherwise); a view stays valid after its mapping
// and file handles are closed, until UnmapViewOfFile. Writes through a
// FILE_MAP_WRITE view reach the file (FlushViewOfFile forces them out).
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_WRITECOPY = 0x08;
inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;
inline constexpr LONG ERROR_FILE_INVALID = 1006;
inline constexpr LONG ERROR_INVALID_ADDRESS = 487;
inline constexpr LONG ERROR_MAPPED_ALIGNMENT = 1132;

// INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS on an
// existing file succeed with ERROR_ALREADY_EXISTS as the last error.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// Synchronous reads and writes at the handle's position (no overlapped I/O:
// lpOverlapped must be null). A read at the end succeeds with 0 bytes.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// A null handle on failure (not INVALID_HANDLE_VALUE). Named mappings are
// not shared between processes.
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);
