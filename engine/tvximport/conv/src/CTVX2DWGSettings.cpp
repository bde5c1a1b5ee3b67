/*
 * Creates and opens the keys of the conversion settings tree under the local machine hive and
 * fills in values that are absent. WriteDefaults stores the root path and hands the work to the
 * shared writer. CreateKey appends to that stored root, so WriteDefaults has to run first or the
 * path must carry the whole key name.
 */
#include "CTVX2DWGSettings.h"

#include "common/ConvKeySecurity.h"
#include "common/ConversionTree.h"
#include "win/Registry.h"

void CTVX2DWGSettings::WriteDefaults(const wchar_t* rootPath) {
    if (!rootPath || !*rootPath) return;
    m_rootPath = rootPath;
    // The shared writer keeps the contract's order and its explicit access
    // list: a key open to everyone could be taken over by any user.
    convtree::WriteConversionDefaults(m_rootPath, convtree::DefaultsWriter::Engine);
}

int CTVX2DWGSettings::CreateKey(const wchar_t* subPath, HKEY& key) {
    key = nullptr;
    std::wstring path = m_rootPath;
    if (subPath) path += subPath;
    if (path.empty()) return 0;
    const convtree::ConvKeySecurity security;
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, security.Attributes(), &key, &disposition);
    // The key is nulled again on failure, so a caller never holds a handle it would have to close.
    if (rc != ERROR_SUCCESS) {
        key = nullptr;
        return 0;
    }
    return 1;
}

int CTVX2DWGSettings::SetDwordIfMissing(const wchar_t* name, int value, HKEY key) {
    // The query passes no buffers and only tests existence. An error other than a missing value,
    // such as denied access, also returns 0 without writing.
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) return 0;
    const auto bytes = convtree::DwordBytes(value);
    return RegSetValueExW(key, name, 0, REG_DWORD, bytes.data(), 4) == ERROR_SUCCESS ? 1 : 0;
}

int CTVX2DWGSettings::SetStringIfMissing(const wchar_t* name, const wchar_t* text, HKEY key) {
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) return 0;
    const std::wstring data = text ? text : L"";
    // The size is in bytes and includes the terminating null: "abc" gives (3 + 1) * 2 = 8.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS
               ? 1
               : 0;
}
