// The registry: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT
// (other predefined keys, such as HKEY_USERS, give ERROR_INVALID_HANDLE).
//
// Each hive is a text file in the .reg export format under <root>/registry/
// (HKCU.reg, HKLM.reg, HKCR.reg), loaded on first use and written atomically
// after every change. Another process of the suite that changed a hive file is
// seen at the next call (the file is reloaded when it changed on disk).
//
// Keys and value names compare without regard to case; subkeys enumerate in
// name order (upper-case collation, as the platform), values in creation order
// (replacing a value keeps its place). Only leaf keys can be deleted; a key with
// subkeys gives ERROR_ACCESS_DENIED. Handles carry the access they were opened
// with: querying needs KEY_QUERY_VALUE, setting/deleting values KEY_SET_VALUE,
// enumerating subkeys KEY_ENUMERATE_SUB_KEYS, creating a new subkey
// KEY_CREATE_SUB_KEY. A closed or unknown handle gives ERROR_INVALID_HANDLE; a
// handle whose key was deleted gives ERROR_KEY_DELETED. Key names longer than
// 255 characters or with control characters, and value names with line
// breaks, give ERROR_INVALID_PARAMETER (the hive file could not hold them).
// Empty parts of a key path ("a\\b", a leading backslash) are skipped.
// A hive file that cannot be written gives ERROR_CANTWRITE and the change is
// dropped. All functions may be called from any thread.
//
// Stored bytes and the two interfaces
// -----------------------------------
// Values are kept as the platform keeps them: raw bytes; strings (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) as UTF-16LE. What a caller sees depends on the
// interface it uses:
//
// * The W functions take and return wchar_t text, and count string data in
//   bytes of the caller's wchar_t (4 on Linux). A caller that writes
//   `(wcslen(s) + 1) * sizeof(WCHAR)` stores the text with its terminator; a
//   query reports the size the same way, so `cb / sizeof(WCHAR)` characters,
//   ERROR_MORE_DATA and "buffer too small" compare as a caller expects. A byte
//   count that is not a whole number of wchar_t stores the whole characters plus
//   one stray byte (an odd-sized value, as the platform would keep it); such a
//   value reads back through W with a size of `n * sizeof(WCHAR) + 1`.
//   Characters outside the BMP become surrogate pairs in storage.
// * The A functions take and return code-page-1252 bytes; string data is
//   converted to and from UTF-16 the way the platform converts (one byte per
//   character; unmappable characters read back as '?'; a stray odd byte is
//   dropped). Sizes count bytes.
// * Other types (REG_DWORD, REG_BINARY, REG_NONE, ...) are raw bytes through
//   both interfaces, with no conversion. A REG_SZ without terminator stays
//   without terminator.
//
// Query rules: a null data pointer reports the size only; a buffer that is too
// small gives ERROR_MORE_DATA and the needed size; the type is reported
// whenever lpType is given. A value name null or "" is the key's default value.
#pragma once

#include "win/WinTypes.h"

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);

LONG RegCloseKey(HKEY hKey);

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

// lpcchName: in = buffer size in characters with the terminator; out = length without it.
// A buffer too small gives ERROR_MORE_DATA; past the last subkey ERROR_NO_MORE_ITEMS.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);

// Name as for RegEnumKeyEx; data as for RegQueryValueEx.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Figures: subkey count, longest subkey name (characters, no terminator), value
// count, longest value name (characters), longest data (bytes as this interface
// reports them). The class is always empty; the security descriptor size 0.
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime);
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime);

// Deletes a leaf subkey (an empty lpSubKey deletes the key of hKey itself).
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
