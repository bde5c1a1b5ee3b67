/*
 * Reads registry values into the members of the configuration classes. Read opens the key, lets
 * the subclass's Exchange fetch its values through Text and Dword, and closes the key again, so
 * these two work only inside Exchange. CAcadRegistry::Load chains two such reads, the second path
 * depending on the first result.
 */
#include "createprofile/RegConfig.h"

#include <cstdint>
#include <cstdio>
#include <vector>

void RegConfig::Read() {
    const LONG status = RegOpenKeyExW(m_root, m_path, 0, KEY_READ, &m_key);
    if (status != ERROR_SUCCESS) {
        wchar_t message[512] = L"";
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(status), 0, message, 512, nullptr);
        wchar_t root[32];
        // The handle as the platform prints a pointer: 16 hexadecimal digits.
        std::swprintf(root, 32, L"%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_root)));
        CString text = CString(L"Key kann nicht gelesen werden:\n") + root + L" " + m_path + L": " + message;
        throw text;
    }
    Exchange(true);
    RegCloseKey(m_key);
    m_key = nullptr;
}

void RegConfig::Text(LPCTSTR name, CString& value) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call only asks for type and size; the second fetches the data.
    if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
    // The extra zero character ends a text stored without its terminator. 10 bytes give 6 places,
    // and only 10 bytes are offered to the second call, so the last place stays zero.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) ==
        ERROR_SUCCESS)
        value = buffer.data();
}

void RegConfig::Dword(LPCTSTR name, DWORD& value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == 4)
        value = data;
}

CCorvaneRegistry::CCorvaneRegistry()
    : RegConfig(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30") {}

void CCorvaneRegistry::Exchange(bool) {
    Text(L"Location", m_Location);
    Text(L"ProductName", m_ProductName);
    Dword(L"Revision", m_Revision);
    Text(L"AcadVer", m_AcadVer);
    Text(L"AcadProfileTemplate", m_AcadProfileTemplate);
    Text(L"AcadDrawingTemplate", m_AcadDrawingTemplate);
}

void AcadHKCUConfig::Exchange(bool) {
    Text(L"CurVer", m_CurVer);
}

void AcadHKLMConfig::Exchange(bool) {
    Text(L"Location", m_Location);
    Text(L"ProductName", m_ProductName);
}

void CAcadRegistry::Load(LPCTSTR release) {
    m_Release = release;
    const CString key = L"Software\\" + m_Vendor + L"\\" + m_Product + L"\\" + m_Release;
    m_HKCU.SetPath(key);
    m_HKCU.Read();
    // CurVer must have been read by now, as it is the last part of this path:
    // "Software\Autodesk\AutoCAD\R24.3\ACAD-7101:407". A missing CurVer value leaves the member's
    // earlier text in use.
    m_HKLM.SetPath(key + L"\\" + m_HKCU.m_CurVer);
    m_HKLM.Read();
}
