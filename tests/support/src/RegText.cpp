/*
 * Creates or opens a registry key and stores one string in it, closing the key whether or not the
 * write succeeds.
 */
#include "testsupport/RegText.h"

namespace cvtest {

bool SetRegText(HKEY hive, const std::wstring& path, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size counts bytes, terminator included: "ab" is 3 * sizeof(wchar_t).
    const LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace cvtest
