// In-process servers: registration through their exports and the registrar,
// ProgIDs, creation and calls through IDispatch.
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/DispatchTable.h"
#include "com/OleAuto.h"
#include "win/Registry.h"
#include "win/WinProcess.h"

namespace {

// Each test starts with COM already initialised once on this thread, as the counts in the first
// test show. CallExport registers or unregisters the test server, and Create then gets objects
// from it by ProgID. A test that needs the server registers it first.
class ServerTest : public ComTest {
protected:
    // Loads the server, runs one of its exports without arguments and unloads it again. A missing
    // module or export is recorded as a test failure and returned as E_FAIL, so callers need to
    // check only the result.
    HRESULT CallExport(const char* name) {
        // Widens the path character by character, which suits plain ASCII. sizeof counts the
        // literal's terminator too, hence the -1.
        HMODULE module = LoadLibraryW(
            std::wstring(COM_TEST_SERVER, COM_TEST_SERVER + sizeof(COM_TEST_SERVER) - 1).c_str());
        EXPECT_NE(module, nullptr);
        if (!module) {
            return E_FAIL;
        }
        auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, name));
        EXPECT_NE(entry, nullptr) << name;
        // The export has to run before FreeLibrary, since its code belongs to the module.
        const HRESULT hr = entry ? entry() : E_FAIL;
        FreeLibrary(module);
        return hr;
    }

    // Resolves the ProgID, then creates the object in process. The checks here do not stop the
    // test, so the result can be null and callers assert on it. The caller owns the reference
    // returned.
    IDispatch* Create(const wchar_t* progId) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
        IDispatch* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    static VARIANT Num(double d) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = d;
        return v;
    }
    static VARIANT Text(const wchar_t* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(s);
        return v;
    }
    // Takes the text out and clears the VARIANT, so the same result variable can serve the next
    // call without leaking its string. Any other type, or a null string, gives a marker that shows
    // up in the failure message.
    static std::wstring TextOf(VARIANT& v) {
        std::wstring s = v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : L"<not a text>";
        VariantClear(&v);
        return s;
    }
};

TEST_F(ServerTest, InitialisationIsCountedPerThread) {
    // S_FALSE reports that the thread was initialised before. The call still counts and needs its
    // own uninitialise: 1 + 1 + 1 = 3 below, and back to 1 after the two matching calls.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_EQ(com::InitCount(), 3);
    OleUninitialize();
    CoUninitialize();
    EXPECT_EQ(com::InitCount(), 1);
    // Unbalanced calls are ignored.
    OleUninitialize();
    EXPECT_EQ(com::InitCount(), 1);

    // Takes away the last count, so creation must fail for lack of initialisation, before the
    // class id matters.
    CoUninitialize();
    IUnknown* object = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_NULL, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
        CO_E_NOTINITIALIZED);
    // Restores the single count that the test started with.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
}

TEST_F(ServerTest, RegisteredServerIsCreatedByProgIdAndUnregistered) {
    CLSID clsid{};
    // The name must be unknown beforehand, or the successes below would not prove that the export
    // registered it.
    EXPECT_EQ(CLSIDFromProgID(L"CorvaneTest.Calculator", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);

    // The registry holds what the script says, with the server's path.
    std::wstring path;
    ASSERT_TRUE(
        com::ReadClassesRootDefault(L"CLSID\\{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E601}\\InprocServer32", path));
    // Only a part of the path is compared, as the folder depends on where the server was built.
    EXPECT_NE(path.find(L"comtestserver"), std::wstring::npos);
    std::wstring typeLib;
    EXPECT_TRUE(
        com::ReadClassesRootDefault(L"TypeLib\\{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E6FF}\\1.0", typeLib));
    EXPECT_EQ(typeLib, L"CorvaneTest 1.0 Type Library");

    CLSID versioned{};
    ASSERT_EQ(CLSIDFromProgID(L"CorvaneTest.Calculator.1", &versioned), S_OK);
    ASSERT_EQ(CLSIDFromProgID(L"corvanetest.calculator", &clsid), S_OK); // through CurVer, any case
    EXPECT_TRUE(IsEqualCLSID(clsid, versioned));
    LPOLESTR progId = nullptr;
    // The way back from the class id gives the versioned name, even though clsid was found through
    // the name without a version. The string is the caller's to free.
    ASSERT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
    EXPECT_STREQ(progId, L"CorvaneTest.Calculator.1");
    CoTaskMemFree(progId);

    IDispatch* calc = Create(L"CorvaneTest.Calculator");
    ASSERT_NE(calc, nullptr);
    VARIANT result;
    // The second argument is a text and is converted to a number on the way: 2 + "3.5" = 5.5.
    ASSERT_EQ(com::CallByName(calc, L"Add", DISPATCH_METHOD, {Num(2), Text(L"3.5")}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_DOUBLE_EQ(result.dblVal, 5.5);
    calc->Release();

    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    // Repeats the lookup made at the start, so unregistering has to bring back the same answer.
    // path only serves as a place to write to here.
    EXPECT_EQ(CLSIDFromProgID(L"CorvaneTest.Calculator", &clsid), CO_E_CLASSSTRING);
    EXPECT_FALSE(com::ReadClassesRootDefault(L"CLSID\\{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E601}", path));
    EXPECT_FALSE(com::ReadClassesRootDefault(L"TypeLib\\{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E6FF}\\1.0", path));
    // NoRemove keys stay.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(ServerTest, ActivationFailuresHaveThePlatformsCodes) {
    CLSID clsid{};
    struct Case {
        const wchar_t* progId;
        HRESULT expected;
    };
    for (const Case& c : std::vector<Case>{
             {L"No.Such.Class", CO_E_CLASSSTRING}, {L"", CO_E_CLASSSTRING}, {L"a\\b", CO_E_CLASSSTRING}}) {
        EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.expected) << c.progId;
    }
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    // Pins the constant to the number callers may compare with. The cast is needed because HRESULT
    // is signed and the literal is not.
    EXPECT_EQ(CO_E_CLASSSTRING, static_cast<HRESULT>(0x800401F3u));

    // A class id with no server, and one whose server file is missing.
    const CLSID unknown = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    HKEY key = nullptr;
    // With this key the class counts as registered, so the next attempt gets past
    // REGDB_E_CLASSNOTREG and fails at loading the file instead.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                              L"CLSID\\{11111111-2222-3333-0102-030405060708}\\InprocServer32", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring missing = L"C:\\nowhere\\missing.dll";
    // The size is in bytes and includes the terminator: 22 characters plus one, times the size of
    // wchar_t.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                   static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ServerTest, DispatchTakesNamedMissingAndWrongArguments) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    IDispatch* calc = Create(L"CorvaneTest.Calculator.1");
    ASSERT_NE(calc, nullptr);

    // Names and parameter names, any case.
    std::wstring member = L"join";
    std::wstring param = L"SEPARATOR";
    std::wstring bad = L"nothing";
    LPOLESTR names[] = {member.data(), param.data(), bad.data()};
    DISPID ids[3] = {};
    // The first name is the member, the others are its parameters. One unknown name fails the
    // whole call, yet the ids that were found are still filled in: 4 for Join and 2 for its
    // separator.
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    LPOLESTR unknownName[] = {bad.data()};
    EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, unknownName, 1, 0, ids), DISP_E_UNKNOWNNAME);

    // Join("a", separator:="-", second:="b"), and Join("a", <missing>, ...).
    VARIANT args[4] = {Text(L"-"), Text(L"b"), Text(L"a")};
    DISPID named[] = {2, 1};
    DISPPARAMS params{args, named, 3, 2};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(calc->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(TextOf(result), L"a-b");
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    // Again in reverse: index 1 is the first argument "a", index 0 the second, marked as left out.
    // The result "a " shows the defaults, a space as separator and an empty second text. The
    // string is shared with args[2], so it is cleared only once, through args.
    VARIANT positional[2] = {missing, args[2]};
    DISPPARAMS two{positional, nullptr, 2, 0};
    ASSERT_EQ(calc->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &two, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(TextOf(result), L"a ");

    // A text that is no number: type mismatch, and which argument (rgvarg index).
    VARIANT mixed[2] = {Text(L"zwei"), Num(1)};
    DISPPARAMS wrong{mixed, nullptr, 2, 0};
    // Starts at a value that no index here can have, so the check shows that Invoke wrote it.
    UINT argErr = 99;
    EXPECT_EQ(calc->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &wrong, &result, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // Missing a required argument; too many arguments; an unknown named one.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(calc->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    VARIANT many[3] = {Num(1), Num(2), Num(3)};
    DISPPARAMS tooMany{many, nullptr, 3, 0};
    EXPECT_EQ(calc->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &tooMany, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    // Attaches many[0] to parameter id 7, which Add does not have.
    DISPID strange[] = {7};
    DISPPARAMS unknownNamed{many, strange, 1, 1};
    EXPECT_EQ(calc->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &unknownNamed, &result, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    // A member that does not exist, and a property called as a method that is none.
    EXPECT_EQ(calc->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Member 1 exists, but not as a property to put, so the flags take part in the lookup as well
    // as the id.
    EXPECT_EQ(calc->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    // Property put and get.
    ASSERT_EQ(com::CallByName(calc, L"Name", DISPATCH_PROPERTYPUT, {Text(L"Rechner")}, nullptr), S_OK);
    ASSERT_EQ(com::CallByName(calc, L"Name", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(TextOf(result), L"Rechner");

    // A failure with a description: exception info and the thread's error info.
    EXCEPINFO info{};
    // Stored in reverse, this is 1 divided by 0.
    VARIANT division[2] = {Num(0), Num(1)};
    DISPPARAMS divide{division, nullptr, 2, 0};
    EXPECT_EQ(calc->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &divide, &result, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    EXPECT_STREQ(info.bstrDescription, L"Division by zero");
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    IErrorInfo* error = nullptr;
    // Fetching the error info also takes it off the thread, which is why the second GetErrorInfo
    // below finds nothing and answers S_FALSE.
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_STREQ(description, L"Division by zero");
    SysFreeString(description);
    error->Release();
    EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE);

    // Invoke leaves the arguments with its caller, unlike CallByName, so the texts are cleared
    // here. The numbers own nothing.
    for (auto& v : args) {
        VariantClear(&v);
    }
    VariantClear(&mixed[0]);
    calc->Release();
}

} // namespace
