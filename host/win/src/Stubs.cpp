// Temporary bodies so that the library links while the implementation is written.
#include <cerrno>

#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/Registry.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {
// Each thread has its own value, and only SetLastError changes it. The failing bodies below leave
// it alone, so after one of them GetLastError still gives whatever the thread stored before.
thread_local DWORD lastError = 0;
// Root returns a reference, so it needs an object that outlives the call.
const std::filesystem::path emptyPath;
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD e) { lastError = e; }
// The descriptor is left untouched, so a caller must check the result before using it.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR, DWORD) { return FALSE; }
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL) { return FALSE; }
// One literal serves all codes; it has static storage, so the pointer stays valid and must not be
// freed.
const wchar_t* win::ErrorText(DWORD) { return L""; }

// Every key is reported as absent, and the handle behind PHKEY is not written.
LONG RegOpenKeyExW(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) { return ERROR_FILE_NOT_FOUND; }
LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) { return ERROR_FILE_NOT_FOUND; }
// Creation is refused rather than reported as not found, and neither the handle nor the
// disposition is filled in.
LONG RegCreateKeyExW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY, LPDWORD) { return ERROR_ACCESS_DENIED; }
LONG RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY, LPDWORD) { return ERROR_ACCESS_DENIED; }
LONG RegCloseKey(HKEY) { return ERROR_INVALID_HANDLE; }
// Type, data and size keep what the caller put there, so a default set beforehand survives.
LONG RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_FILE_NOT_FOUND; }
LONG RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_FILE_NOT_FOUND; }
LONG RegSetValueExW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
LONG RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
// The end of the list is reported even for index 0, so a loop over subkeys stops before its first
// pass.
LONG RegEnumKeyExW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME) { return ERROR_NO_MORE_ITEMS; }
LONG RegEnumKeyExA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, PFILETIME) { return ERROR_NO_MORE_ITEMS; }
LONG RegEnumValueW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_NO_MORE_ITEMS; }
LONG RegEnumValueA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_NO_MORE_ITEMS; }
// None of the counts are written; they mean nothing after this result.
LONG RegQueryInfoKeyW(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, PFILETIME) { return ERROR_INVALID_HANDLE; }
LONG RegQueryInfoKeyA(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, PFILETIME) { return ERROR_INVALID_HANDLE; }
LONG RegDeleteKeyW(HKEY, LPCWSTR) { return ERROR_FILE_NOT_FOUND; }
LONG RegDeleteKeyA(HKEY, LPCSTR) { return ERROR_FILE_NOT_FOUND; }
LONG RegDeleteValueW(HKEY, LPCWSTR) { return ERROR_FILE_NOT_FOUND; }
LONG RegDeleteValueA(HKEY, LPCSTR) { return ERROR_FILE_NOT_FOUND; }
void win::RegistryReload() {}
std::filesystem::path win::RegistryHiveFile(HKEY) { return {}; }
std::wstring win::RegistryKeySecurity(HKEY) { return {}; }

std::wstring win::Cp1252ToWide(std::string_view) { return {}; }
// The flag behind the bool pointer is not set, so callers must initialise it themselves.
std::string win::WideToCp1252(std::wstring_view, bool*) { return {}; }
std::wstring win::Utf8ToWide(std::string_view) { return {}; }
std::string win::WideToUtf8(std::wstring_view) { return {}; }
std::u16string win::WideToUtf16(std::wstring_view) { return {}; }
std::wstring win::Utf16ToWide(std::u16string_view) { return {}; }
// Characters come back unfolded, as does the whole text in the overload below.
wchar_t win::FoldUpper(wchar_t c) { return c; }
std::wstring win::FoldUpper(std::wstring_view t) { return std::wstring(t); }
// Gives 0 for any pair, so a sort that relies on it sees no order.
int win::CompareNoCase(std::wstring_view, std::wstring_view) { return 0; }
// Gives false even for a text compared with itself, so a search that relies on it finds nothing.
bool win::EqualNoCase(std::wstring_view, std::wstring_view) { return false; }
UINT GetACP() { return 1252; }
// Zero is the failure result, also when a caller only asks for the needed length, so the usual
// two-step conversion stops before it allocates.
int MultiByteToWideChar(UINT, DWORD, LPCSTR, int, LPWSTR, int) { return 0; }
int WideCharToMultiByte(UINT, DWORD, LPCWSTR, int, LPSTR, int, LPCSTR, LPBOOL) { return 0; }

const std::filesystem::path& win::Root() { return emptyPath; }
// The path is dropped, and Root keeps returning the same object.
void win::SetRoot(const std::filesystem::path&) {}
std::filesystem::path win::ResolveRoot(std::string_view) { return {}; }
std::filesystem::path win::MapPath(std::wstring_view) { return {}; }
std::wstring win::ToWindowsPath(const std::filesystem::path&) { return {}; }
std::filesystem::path win::ExecutableFolder() { return {}; }
std::filesystem::path win::ModuleFolderOf(const void*) { return {}; }
void win::ResetForTests(const std::filesystem::path&) {}

// errno is set because callers of fopen-like functions read the reason there.
FILE* _wfopen(const wchar_t*, const wchar_t*) { errno = ENOENT; return nullptr; }
// Here the reason is the return value; neither errno nor the FILE pointer is written.
errno_t _wfopen_s(FILE**, const wchar_t*, const wchar_t*) { return ENOENT; }
// This and the other -1 results below leave errno as it was, so it does not explain the failure.
int _wremove(const wchar_t*) { return -1; }
int _wrename(const wchar_t*, const wchar_t*) { return -1; }
int _waccess(const wchar_t*, int) { return -1; }
int _wmkdir(const wchar_t*) { return -1; }
int _wrmdir(const wchar_t*) { return -1; }
wchar_t* _wgetcwd(wchar_t*, int) { return nullptr; }
int _wchdir(const wchar_t*) { return -1; }
// Failure is this special value and not 0, so test for it before looking at attribute bits.
DWORD GetFileAttributesW(LPCWSTR) { return INVALID_FILE_ATTRIBUTES; }
BOOL GetFileAttributesExW(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID) { return FALSE; }
BOOL CreateDirectoryW(LPCWSTR, LPSECURITY_ATTRIBUTES) { return FALSE; }
BOOL RemoveDirectoryW(LPCWSTR) { return FALSE; }
BOOL CopyFileW(LPCWSTR, LPCWSTR, BOOL) { return FALSE; }
BOOL MoveFileW(LPCWSTR, LPCWSTR) { return FALSE; }
BOOL MoveFileExW(LPCWSTR, LPCWSTR, DWORD) { return FALSE; }
BOOL DeleteFileW(LPCWSTR) { return FALSE; }
// A failed search gives INVALID_HANDLE_VALUE, not null, so a null check does not notice it.
HANDLE FindFirstFileW(LPCWSTR, LPWIN32_FIND_DATAW) { return INVALID_HANDLE_VALUE; }
BOOL FindNextFileW(HANDLE, LPWIN32_FIND_DATAW) { return FALSE; }
BOOL FindClose(HANDLE) { return FALSE; }
DWORD GetCurrentDirectoryW(DWORD, LPWSTR) { return 0; }
BOOL SetCurrentDirectoryW(LPCWSTR) { return FALSE; }
DWORD GetTempPathW(DWORD, LPWSTR) { return 0; }
DWORD GetModuleFileNameW(HMODULE, LPWSTR, DWORD) { return 0; }
std::error_code win::WriteFileAtomic(const std::filesystem::path&, std::string_view) { return std::make_error_code(std::errc::io_error); }
// The output string is left unchanged, so old content in it must not be taken for the file's.
std::error_code win::ReadFileBytes(const std::filesystem::path&, std::string&) { return std::make_error_code(std::errc::io_error); }
void win::FailNextAtomicWriteForTests(std::size_t) {}
void win::SyncTextFiles() {}
// Every time maps to the same zeroed value, so comparing two results always finds them equal.
FILETIME win::ToFileTime(std::filesystem::file_time_type) { return {}; }

DWORD GetEnvironmentVariableW(LPCWSTR, LPWSTR, DWORD) { return 0; }
BOOL SetEnvironmentVariableW(LPCWSTR, LPCWSTR) { return FALSE; }
wchar_t* _wgetenv(const wchar_t*) { return nullptr; }
int _wputenv(const wchar_t*) { return -1; }
errno_t _wputenv_s(const wchar_t*, const wchar_t*) { return EINVAL; }
DWORD ExpandEnvironmentStringsW(LPCWSTR, LPWSTR, DWORD) { return 0; }
// The id is the same in every process, so names built from it are not unique.
DWORD GetCurrentProcessId() { return 0; }
// nullopt means the variable is not set, which differs from one set to an empty text. SetEnv below
// stores nothing, so this holds after it too.
std::optional<std::wstring> win::GetEnv(std::wstring_view) { return std::nullopt; }
void win::SetEnv(std::wstring_view, std::wstring_view) {}
void win::UnsetEnv(std::wstring_view) {}
// The text comes back as it is, with names between percent signs still in place, while
// ExpandEnvironmentStringsW above reports failure.
std::wstring win::ExpandEnvironment(std::wstring_view t) { return std::wstring(t); }
void win::ApplyEnvironmentDefaults(const std::filesystem::path&, bool) {}
