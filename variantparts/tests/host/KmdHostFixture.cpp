/*
 * Prepares the registry entries that describe an installed product and lets a test remove them
 * again. Companion doubles are driven through LISP symbols named after the module: replies are
 * stored under the request code, and the number of calls is read back from a counter symbol.
 */
#include "KmdHostFixture.h"

#include "kmdhost/AppEnv.h"
#include "testsupport/ResetHooks.h"
#include "win/Registry.h"

namespace {
const cvtest::Reset kServices([] { KmdHostResetForTests(); });
constexpr const wchar_t* kKey = L"SOFTWARE\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
} // namespace

void KmdHostTest::SetUp() {
    EdTest::SetUp();
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    auto set = [&](const wchar_t* name, const std::wstring& value) {
        // The size is in bytes and includes the closing null: "R24.0" counts as 6 characters, not
        // 5.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    set(L"Location", kLocation);
    set(L"AcadVer", L"R24.0");
    set(L"ProductName", L"Corvane 2024");
    set(L"AcadProfileTemplate", L"C:\\Corvane\\acad\\corvane2024.arg");
    RegCloseKey(key);
}

void KmdHostTest::RemoveProductValue(const wchar_t* name) {
    if (!name) {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
        return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

bool KmdHostTest::LoadCompanion(const wchar_t* name) {
    return acedArxLoad(name) == RTNORM;
}

// Takes over the value and releases it once it is stored, so the caller must not use it
// afterwards. Code 7 for module M sets the symbol M_7.
void KmdHostTest::SetReply(const wchar_t* module, int code, resbuf* value) {
    const std::wstring symbol = std::wstring(module) + L"_" + std::to_wstring(code);
    acedPutSym(symbol.c_str(), value);
    acutRelRb(value);
}

int KmdHostTest::Calls(const wchar_t* module) {
    resbuf* v = nullptr;
    const std::wstring symbol = std::wstring(module) + L"_CALLS";
    int n = 0;
    // An unset counter, or one that is not a short integer, counts as zero calls.
    if (acedGetSym(symbol.c_str(), &v) == RTNORM && v && v->restype == RTSHORT) n = v->resval.rint;
    acutRelRb(v);
    return n;
}
