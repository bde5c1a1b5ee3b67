/*
 * Stores load settings for applications in the registry, one key per application under the product
 * key, and loads modules according to them. AcadAppInfo writes, reads and deletes one such key.
 * The two functions in ed list the application names, read each record back through AcadAppInfo
 * and hand the module name to the dynamic linker, either at startup or when a command name is
 * looked up. Applications whose record cannot be read are passed over.
 */
#include "ed/AcadAppInfo.h"
#include "ed/AppLoading.h"

#include <vector>

#include "ed/AcRxApp.h"
#include "win/Registry.h"

namespace {

std::wstring appKey(const std::wstring& name) {
    return std::wstring(acrxProductKey()) + L"\\Applications\\" + name;
}

// Asks twice: first for type and size, then for the data. On failure out keeps its old value.
bool readString(HKEY key, const wchar_t* name, std::wstring& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The size is in bytes; the extra zeroed element ends the text even if the value was stored
    // without a terminator.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    out.assign(buf.data());
    return true;
}

bool readDword(HKEY key, const wchar_t* name, DWORD& out) {
    DWORD type = 0, size = sizeof(DWORD);
    BYTE bytes[4] = {0, 0, 0, 0};
    if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != 4)
        return false;
    // Low byte first, matching writeToRegistry: bytes 02 01 00 00 give 0x0102 on a host of either
    // byte order.
    out = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
          static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return true;
}

} // namespace

const ACHAR* acrxProductKey() {
    return L"Software\\Corvane\\cvhost\\R24.0";
}

AcadApp::ErrorStatus AcadAppInfo::writeToRegistry() {
    // A backslash separates key levels, so a name holding one would land in a nested key that the
    // enumeration of Applications does not reach.
    if (m_appName.empty() || m_appName.find(L'\\') != std::wstring::npos) return AcadApp::eInvalidKey;
    HKEY key = nullptr;
    DWORD disp = 0;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, appKey(m_appName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disp);
    if (rc == ERROR_ACCESS_DENIED) return AcadApp::eRegAccessDenied;
    if (rc != ERROR_SUCCESS) return AcadApp::eUnknownError;
    DWORD reasons = static_cast<DWORD>(m_reasons);
    BYTE dw[4] = {static_cast<BYTE>(reasons), static_cast<BYTE>(reasons >> 8),
                  static_cast<BYTE>(reasons >> 16), static_cast<BYTE>(reasons >> 24)};
    // The chain stops at the first failed write, and values already written stay. String sizes are
    // in bytes and count the terminator.
    bool ok = RegSetValueExW(key, L"DESCRIPTION", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_desc.c_str()),
                             static_cast<DWORD>((m_desc.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
              RegSetValueExW(key, L"LOADCTRLS", 0, REG_DWORD, dw, 4) == ERROR_SUCCESS &&
              RegSetValueExW(key, L"LOADER", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_module.c_str()),
                             static_cast<DWORD>((m_module.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok ? AcadApp::eOk : AcadApp::eUnknownError;
}

AcadApp::ErrorStatus AcadAppInfo::readFromRegistry() {
    if (m_appName.empty()) return AcadApp::eInvalidKey;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, appKey(m_appName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return AcadApp::eKeyNotFound;
    DWORD reasons = 0;
    // LOADER and LOADCTRLS are required, the description is not. m_reasons changes only on
    // success, but m_module may already be replaced when LOADCTRLS fails.
    bool ok = readString(key, L"LOADER", m_module) && readDword(key, L"LOADCTRLS", reasons);
    readString(key, L"DESCRIPTION", m_desc);
    RegCloseKey(key);
    if (!ok) return AcadApp::eValueNotFound;
    m_reasons = AcadApp::LoadReasons(reasons);
    return AcadApp::eOk;
}

AcadApp::ErrorStatus AcadAppInfo::delFromRegistry() {
    if (m_appName.empty()) return AcadApp::eInvalidKey;
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, appKey(m_appName).c_str()) == ERROR_SUCCESS
               ? AcadApp::eOk
               : AcadApp::eKeyNotFound;
}

namespace ed {

// Returns the number of modules that failed to load; 0 also when there is no Applications key.
int loadStartupApplications() {
    HKEY apps = nullptr;
    std::wstring path = std::wstring(acrxProductKey()) + L"\\Applications";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &apps) != ERROR_SUCCESS) return 0;
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // The call overwrites len with the name's length, so it is reset to the full capacity on
        // each pass.
        DWORD len = 256;
        if (RegEnumKeyExW(apps, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    // Names are gathered and the key closed before any loading, because a starting module can run
    // code that changes these keys and would shift the indexes.
    RegCloseKey(apps);
    int failed = 0;
    for (const std::wstring& n : names) {
        AcadAppInfo info;
        info.setAppName(n.c_str());
        if (info.readFromRegistry() != AcadApp::eOk) continue;
        // kLoadDisabled wins over the startup flag.
        if (!(info.loadReason() & AcadApp::kOnAcadStartup) || (info.loadReason() & AcadApp::kLoadDisabled))
            continue;
        if (!acrxDynamicLinker->loadModule(info.moduleName(), true)) ++failed;
    }
    return failed;
}

// Loads the first enabled application that lists the command under its Commands key. True is also
// the answer when that module was loaded already.
bool demandLoadForCommand(const std::wstring& globalName) {
    HKEY apps = nullptr;
    std::wstring path = std::wstring(acrxProductKey()) + L"\\Applications";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &apps) != ERROR_SUCCESS) return false;
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD len = 256;
        if (RegEnumKeyExW(apps, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    RegCloseKey(apps);
    for (const std::wstring& n : names) {
        AcadAppInfo info;
        info.setAppName(n.c_str());
        if (info.readFromRegistry() != AcadApp::eOk) continue;
        if (!(info.loadReason() & AcadApp::kOnCommandInvocation) ||
            (info.loadReason() & AcadApp::kLoadDisabled))
            continue;
        HKEY cmds = nullptr;
        std::wstring cmdKey = path + L"\\" + n + L"\\Commands";
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, cmdKey.c_str(), 0, KEY_READ, &cmds) != ERROR_SUCCESS) continue;
        DWORD type = 0, size = 0;
        // Only the value's presence counts; its type and data are ignored.
        bool listed =
            RegQueryValueExW(cmds, globalName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        RegCloseKey(cmds);
        // If the load fails, the search goes on to the next application listing the command.
        if (listed && acrxDynamicLinker->loadModule(info.moduleName(), true)) return true;
    }
    return false;
}

} // namespace ed
