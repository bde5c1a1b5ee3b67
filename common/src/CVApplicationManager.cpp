/*
 * Keeps the name of the current application and the menu geometry of each application in the
 * user's registry, below one AppMgr key. The name is a value of that key and is mirrored in
 * m_appName; geometry lives in a subkey named after the application. Default construction adopts
 * the stored name, while the other constructors and SetAppName overwrite it. Reading geometry also
 * creates the subkey and fills in missing values, so a query can write to the registry.
 */
#include "common/CVApplicationManager.h"

#include <cwchar>

#include "win/Registry.h"

const wchar_t* const CVApplicationManager::kDefaultAppName = L"Corvane 2024";
const wchar_t* const CVApplicationManager::kAppMgrKey =
    L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\AppMgr";

namespace {

const wchar_t* const kCurrentAppName = L"CurrentAppName";
const wchar_t* const kMenuBarHeight = L"MenuBarHeight";

// Value names and defaults of one menu window; the defaults stand in the order x, y, width,
// height, which GetMenuGeometry indexes by position.
struct GeometryNames {
    const wchar_t* x;
    const wchar_t* y;
    const wchar_t* width;
    const wchar_t* height;
    int defaults[4];
};

// Entry 0 is the main menu, entry 1 the submenu. By default they sit side by side: the main menu
// covers x 0 to 656 and the submenu starts at 656.
const GeometryNames kGeometry[2] = {
    {L"MainMenuX", L"MainMenuY", L"MainMenuWidth", L"MainMenuHeight", {0, 0, 656, 137}},
    {L"SubMenuX", L"SubMenuY", L"SubMenuWidth", L"SubMenuHeight", {656, 0, 396, 137}},
};

// Opens the key for reading and writing and creates what is missing on the path. The caller closes
// the result; null means it could be neither opened nor created.
HKEY CreateKey(const std::wstring& path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The stored name, read whatever its length. Missing: the value does not
// exist at all; present but unreadable (not a string): empty optional-like
// flag in `present`.
bool ReadName(HKEY key, std::wstring& name, bool& present) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, kCurrentAppName, nullptr, &type, nullptr, &size);
    present = rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
    if (!present || type != REG_SZ) return false;
    // One character more than the data needs, so the buffer ends in a null even when the value was
    // stored without one: 10 bytes of data give 6 characters. The assign from c_str() below relies
    // on that.
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, kCurrentAppName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    name.assign(buffer.c_str());
    return true;
}

// The byte count includes the terminating null, so "AB" is written as 6 bytes.
void WriteName(HKEY key, const std::wstring& name) {
    RegSetValueExW(key, kCurrentAppName, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
}

} // namespace

// `value` carries the default in and the result out: a stored DWORD replaces it, otherwise it
// stays as passed and is written when the value is missing.
void ReadOrWriteDword(HKEY key, const wchar_t* name, DWORD& value) {
    DWORD type = 0;
    DWORD stored = 0;
    DWORD size = sizeof(stored);
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
    if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(stored)) {
        value = stored;
        return;
    }
    // Only a missing value is filled in; one that is there but is no DWORD
    // is left for whoever wrote it (the default is used meanwhile).
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// Starts from the default name, which stays in force when the key cannot be opened or the stored
// value is not a string.
CVApplicationManager::CVApplicationManager() : m_appName(kDefaultAppName) {
    HKEY key = CreateKey(kAppMgrKey);
    if (!key) return;
    std::wstring name;
    bool present = false;
    if (ReadName(key, name, present))
        m_appName = name;
    else if (!present)
        // Only a missing value is filled in; one that is there but cannot be
        // read as a name is left for whoever wrote it.
        WriteName(key, m_appName);
    RegCloseKey(key);
}

// Makes the name current for the user as well: a manager default-constructed afterwards picks it
// up from the registry.
CVApplicationManager::CVApplicationManager(const std::wstring& name) : m_appName(name) {
    WriteCurrentAppName();
}

// A null name becomes an empty one, since a std::wstring must not be built from a null pointer.
CVApplicationManager::CVApplicationManager(const wchar_t* name) : m_appName(name ? name : L"") {
    WriteCurrentAppName();
}

void CVApplicationManager::SetAppName(const std::wstring& name) {
    m_appName = name;
    WriteCurrentAppName();
}

// Stores m_appName, so callers set the member first. A failure is not reported; the member keeps
// the new name either way.
void CVApplicationManager::WriteCurrentAppName() {
    HKEY key = CreateKey(kAppMgrKey);
    if (!key) return;
    WriteName(key, m_appName);
    RegCloseKey(key);
}

// Refreshes m_appName from the registry. Unlike the default constructor it neither creates the key
// nor writes a missing name; on failure the name held so far is returned. The reference is to the
// member and changes with it.
const std::wstring& CVApplicationManager::ReadCurrentAppName() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppMgrKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                      &key) != ERROR_SUCCESS)
        return m_appName;
    std::wstring name;
    bool present = false;
    if (ReadName(key, name, present)) m_appName = name;
    RegCloseKey(key);
    return m_appName;
}

// Each subkey of AppMgr counts as one application. When the enumeration fails midway, the names
// gathered so far stay in the list and the failing status is returned.
LONG CVApplicationManager::GetApplications(std::vector<std::wstring>& names) {
    names.clear();
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kAppMgrKey, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD count = 0;
    DWORD longest = 0;
    rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
    for (DWORD i = 0; rc == ERROR_SUCCESS && i < count; ++i) {
        // The longest length is reported without the terminating null, hence the extra character.
        // `length` is reset for each key because the call overwrites it with the length of the
        // name found.
        std::wstring buffer(longest + 1, L'\0');
        DWORD length = longest + 1;
        rc = RegEnumKeyExW(key, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) names.emplace_back(buffer.c_str());
    }
    RegCloseKey(key);
    return rc;
}

// An empty name is turned away because it names no subkey. RegDeleteKeyW does not delete a key
// that has subkeys of its own. The stored current name and m_appName are left alone, even when
// they name the deleted application.
LONG CVApplicationManager::DeleteApplication(const std::wstring& name) {
    if (name.empty()) return ERROR_BAD_ARGUMENTS;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kAppMgrKey, 0, KEY_READ | KEY_WRITE, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegDeleteKeyW(key, name.c_str());
    RegCloseKey(key);
    return rc;
}

// Uses the name held in memory; a name stored meanwhile by another manager counts only after
// ReadCurrentAppName.
void CVApplicationManager::GetMenuGeometry(int& x, int& y, int& width, int& height, int which) {
    GetMenuGeometry(m_appName, x, y, width, height, which);
}

void CVApplicationManager::GetMenuGeometry(const std::wstring& name, int& x, int& y, int& width, int& height,
                                           int which) {
    // Any `which` other than kSubMenu selects the main menu. The outputs get their defaults before
    // the first early return, so the caller has usable numbers even for an empty name or a key
    // that fails to open.
    const GeometryNames& g = kGeometry[which == kSubMenu ? 1 : 0];
    x = g.defaults[0];
    y = g.defaults[1];
    width = g.defaults[2];
    height = g.defaults[3];
    if (name.empty()) return;
    HKEY key = CreateKey(std::wstring(kAppMgrKey) + L"\\" + name);
    if (!key) return;
    DWORD values[4] = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                       static_cast<DWORD>(height)};
    ReadOrWriteDword(key, g.x, values[0]);
    ReadOrWriteDword(key, g.y, values[1]);
    ReadOrWriteDword(key, g.width, values[2]);
    ReadOrWriteDword(key, g.height, values[3]);
    // The bar height is one value per application, shared by both menus and 0 when missing. It is
    // added to the stored height only in the result: a stored 137 with a bar of 20 gives 157.
    DWORD bar = 0;
    ReadOrWriteDword(key, kMenuBarHeight, bar);
    RegCloseKey(key);
    x = static_cast<int>(values[0]);
    y = static_cast<int>(values[1]);
    width = static_cast<int>(values[2]);
    height = static_cast<int>(values[3] + bar);
}

// Writes the four values unconditionally, and does nothing for an empty name. A negative
// coordinate survives the DWORD: -5 is stored as 0xFFFFFFFB and GetMenuGeometry casts it back to
// -5.
void CVApplicationManager::SetMenuGeometry(const std::wstring& name, int x, int y, int width, int height,
                                           int which) {
    if (name.empty()) return;
    const GeometryNames& g = kGeometry[which == kSubMenu ? 1 : 0];
    HKEY key = CreateKey(std::wstring(kAppMgrKey) + L"\\" + name);
    if (!key) return;
    const wchar_t* names[4] = {g.x, g.y, g.width, g.height};
    const int values[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i) {
        DWORD v = static_cast<DWORD>(values[i]);
        RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    }
    RegCloseKey(key);
}

// Gives 0 for an empty name or a key that fails to open. A missing value is also written as 0, so
// the call can create the application's subkey.
int CVApplicationManager::GetMenuBarHeight(const std::wstring& name) {
    if (name.empty()) return 0;
    HKEY key = CreateKey(std::wstring(kAppMgrKey) + L"\\" + name);
    if (!key) return 0;
    DWORD bar = 0;
    ReadOrWriteDword(key, kMenuBarHeight, bar);
    RegCloseKey(key);
    return static_cast<int>(bar);
}

// Asks for the application held in m_appName; a missing height is stored as 0 and therefore reads
// as no bar.
bool CVApplicationManager::HasMenuBar() {
    // An empty name opens the AppMgr key itself ("AppMgr\" plus nothing).
    HKEY key = CreateKey(std::wstring(kAppMgrKey) + L"\\" + m_appName);
    if (!key) return false;
    DWORD bar = 0;
    ReadOrWriteDword(key, kMenuBarHeight, bar);
    RegCloseKey(key);
    return bar != 0;
}
