// A fresh stand-in machine for each test of the process services: its own
// root, registry and environment, no configuration manager and no catalogue
// (the resets of the module's process-wide state run around every test).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvacaddb/CvAcadDbConfig.h"
#include "ed/EdSession.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace cvdbtest {

// Fixture that adds registry helpers to the fresh root. The helpers are static and take the hive
// and the key path separately, and each call opens and closes its own key handle, so calls can
// come in any order.
class ServicesRoot : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Clearing after the base set-up leaves a test only what is written to the transcript from
        // here on.
        ed::session().clearTranscript();
    }

    static void SetText(HKEY hive, const std::wstring& key, const wchar_t* name, const std::wstring& text,
                        DWORD type = REG_SZ, bool terminator = true) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The size counts bytes, with the terminator included by default. With terminator false a
        // three-letter text is stored as three characters instead of four, the unterminated form a
        // reader of the registry must cope with.
        const DWORD bytes = static_cast<DWORD>((text.size() + (terminator ? 1 : 0)) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(h, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    static void SetDword(HKEY hive, const std::wstring& key, const wchar_t* name, DWORD value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    // The stored type and data of a value; type REG_NONE when it is missing.
    static DWORD Query(HKEY hive, const std::wstring& key, const wchar_t* name,
                       std::vector<BYTE>* data = nullptr) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return REG_NONE;
        DWORD type = REG_NONE;
        DWORD size = 0;
        // The first query passes no buffer and fetches only type and size, and the second one
        // fills a buffer of that size.
        if (RegQueryValueExW(h, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) type = REG_NONE;
        if (data && type != REG_NONE) {
            data->assign(size, 0);
            RegQueryValueExW(h, name, nullptr, &type, data->data(), &size);
        }
        RegCloseKey(h);
        return type;
    }
    static std::wstring QueryText(HKEY hive, const std::wstring& key, const wchar_t* name) {
        std::vector<BYTE> data;
        if (Query(hive, key, name, &data) != REG_SZ) return L"<none>";
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        // One trailing null is dropped, so a text written with or without its terminator compares
        // equal.
        if (!text.empty() && text.back() == L'\0') text.pop_back();
        return text;
    }
};

inline const std::wstring kUserRoot = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
inline const std::wstring kProductKey = L"SOFTWARE\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
inline const std::wstring kConvTree = L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG";

} // namespace cvdbtest
