// Registrar scripts: reading, registering, unregistering, and bad scripts.
#include <cstring>
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/OleAuto.h"
#include "com/RegScript.h"
#include "com/Registrar.h"
#include "win/Registry.h"

namespace {

// Checks registrar scripts on two paths: through the registrar object, with the outcome read back
// from the registry, and through the parser alone, with its messages compared word for word. Run
// creates a registrar, supplies the MODULE replacement and registers or unregisters a script.
// Value turns a registry entry into text, so that missing keys and numbers can be compared like
// strings. The registry is the state shared between successive runs within a test, so the order of
// registering, registering again and unregistering matters.
class RegScriptTest : public ComTest {
protected:
    // Returns the registrar's result unchecked, because some tests expect a failure. The default
    // module path is only text to be written and is not loaded.
    HRESULT Run(const std::wstring& script, bool registering, const std::wstring& module = L"C:\\x\\m.dll") {
        IRegistrar* registrar = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar,
                                      reinterpret_cast<void**>(&registrar));
        if (FAILED(hr)) {
            return hr;
        }
        registrar->AddReplacement(L"MODULE", module.c_str());
        hr = registering ? registrar->StringRegister(script.c_str())
                         : registrar->StringUnregister(script.c_str());
        registrar->Release();
        return hr;
    }
    // A null name reads the key's default value. Missing keys and values give marker texts, and a
    // number reads as "dword 16".
    static std::wstring Value(const std::wstring& key, const wchar_t* name = nullptr) {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
            return L"<no key>";
        }
        // Zeroed so that a string stored without its terminator still ends. The size passed is in
        // bytes, and a value that does not fit is reported as "<no value>".
        wchar_t buffer[512] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        const LONG rc =
            RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
        RegCloseKey(handle);
        if (rc != ERROR_SUCCESS) {
            return L"<no value>";
        }
        if (type == REG_DWORD) {
            DWORD n = 0;
            std::memcpy(&n, buffer, sizeof n);
            return L"dword " + std::to_wstring(n);
        }
        return buffer;
    }
};

// A doubled quote inside quotes stands for one, so the value 'It''s' is named It's, and its d
// '0x10' is stored as the number 16. Keys without a modifier are removed on unregistering, while
// NoRemove protects the shared CLSID key.
const wchar_t* kScript = LR"(HKCR
{
    Instance.1 = s 'InstanceMoniker Class'
    {
        CLSID = s '{C4779BF0-1C54-11D3-A3EE-000000000000}'
    }
    Instance = s 'InstanceMoniker Class'
    {
        CurVer = s 'Instance.1'
    }
    NoRemove CLSID
    {
        ForceRemove {C4779BF0-1C54-11D3-A3EE-000000000000} = s 'InstanceMoniker Class'
        {
            ProgID = s 'Instance.1'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
                val 'It''s' = d '0x10'
            }
        }
    }
}
)";

TEST_F(RegScriptTest, RegistersAndUnregistersWhatTheScriptStates) {
    // The quote and braces in the path would end the string or open a block if the replaced text
    // were parsed as script. They must arrive in the registry unchanged.
    ASSERT_EQ(Run(kScript, true, L"C:\\Program Files\\it's {odd}.dll"), S_OK);
    const std::wstring clsidKey = L"CLSID\\{C4779BF0-1C54-11D3-A3EE-000000000000}";
    EXPECT_EQ(Value(clsidKey), L"InstanceMoniker Class");
    EXPECT_EQ(Value(clsidKey + L"\\InprocServer32"), L"C:\\Program Files\\it's {odd}.dll");
    EXPECT_EQ(Value(clsidKey + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    EXPECT_EQ(Value(clsidKey + L"\\InprocServer32", L"It's"), L"dword 16");
    EXPECT_EQ(Value(L"Instance\\CurVer"), L"Instance.1");
    CLSID clsid{};
    // The script gives Instance no CLSID of its own, only CurVer. The lookup has to go on to
    // Instance.1 to find the class id.
    ASSERT_EQ(CLSIDFromProgID(L"Instance", &clsid), S_OK);
    EXPECT_EQ(clsid.Data1, 0xC4779BF0u);

    // ForceRemove drops what was left below the key before.
    HKEY stale = nullptr;
    // Makes a subkey the script does not mention, so only clearing the whole key can remove it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (clsidKey + L"\\Stale").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(Run(kScript, true), S_OK);
    EXPECT_EQ(Value(clsidKey + L"\\Stale"), L"<no key>");

    ASSERT_EQ(Run(kScript, false), S_OK);
    EXPECT_EQ(Value(clsidKey), L"<no key>");
    EXPECT_EQ(Value(L"Instance.1"), L"<no key>");
    EXPECT_EQ(CLSIDFromProgID(L"Instance", &clsid), CO_E_CLASSSTRING);
    HKEY kept = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &kept), ERROR_SUCCESS) << "NoRemove";
    RegCloseKey(kept);
    // Unregistering twice is no fault.
    EXPECT_EQ(Run(kScript, false), S_OK);
}

TEST_F(RegScriptTest, BadScriptsAreRefusedWithTheirLineAndChangeNothing) {
    struct Case {
        const wchar_t* script;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {L"HKXX { a }", L"line 1: unknown root key 'HKXX'"},
        {L"HKCR { a = s 'x' ", L"line 1: '}' missing"},
        {L"HKCR {\n a = s 'x }", L"line 2: a quote is not closed"},
        {L"HKCR {\n a = q 'x' }", L"line 2: unknown value type"},
        {L"HKCR { a = d 'zwölf' }", L"line 1: a number expected"},
        {L"HKCR { a = d '0x100000000' }", L"line 1: a number out of range"},
        {L"HKCR { a = b 'abc' }", L"line 1: hex bytes expected"},
        {L"HKCR { a = s '%NOPE%' }", L"line 1: no replacement for %NOPE%"},
        {L"HKCR { a = s '50%' }", L"line 1: '%' without its closing '%'"},
        {L"HKCR { val x = s 'y' }", L"line 1: a value outside a key"},
        {L"HKCR { '' }", L"line 1: a key name must have 1 to 255 characters"},
        {L"HKCR { = }", L"line 1: a name expected"},
        {L"{", L"line 1: a root key expected"},
    };
    for (const Case& c : cases) {
        std::vector<com::RegScriptRoot> script;
        std::wstring error;
        EXPECT_FALSE(com::ParseRegScript(c.script, {{L"MODULE", L"m"}}, script, error)) << c.script;
        EXPECT_EQ(error, c.message) << c.script;
        // A failed parse leaves no roots behind, so a caller cannot apply the part that was read
        // before the fault.
        EXPECT_TRUE(script.empty());
    }
    // Deep nesting is bounded.
    std::wstring deep = L"HKCR {";
    // None of these 40 blocks is closed, yet the message is about depth and not about a missing
    // brace: the limit is reached before the end of the text.
    for (int i = 0; i < 40; ++i) {
        deep += L" k {";
    }
    std::vector<com::RegScriptRoot> script;
    std::wstring error;
    EXPECT_FALSE(com::ParseRegScript(deep, {}, script, error));
    EXPECT_EQ(error, L"line 1: keys nested too deeply");

    // Through the registrar: E_INVALIDARG, the reason as error info, no key written.
    EXPECT_EQ(Run(L"HKCR { Written = s 'x' } HKCR { a = s 'x", true), E_INVALIDARG);
    EXPECT_EQ(Value(L"Written"), L"<no key>");
    IErrorInfo* info = nullptr;
    // GetErrorInfo takes the error object off the thread and hands its reference to the caller, so
    // it can be fetched only once.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_STREQ(text, L"line 1: a quote is not closed");
    SysFreeString(text);
    info->Release();
}

} // namespace
