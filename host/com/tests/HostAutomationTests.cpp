// The host's automation objects driven as a client in another program would
// drive them: found in the running object table, documents opened, commands
// sent, drawings saved.
#include <filesystem>
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/AcadAutomation.h"
#include "com/DispatchTable.h"
#include "com/HostAutomation.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/SelectionSets.h"
#include "win/WinProcess.h"

namespace {

class HostAutomationTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        ASSERT_EQ(com::RegisterHostAutomation(), S_OK);
        IUnknown* found = nullptr;
        ASSERT_EQ(GetActiveObject(CLSID_AcadApplication, nullptr, &found), S_OK);
        ASSERT_EQ(found->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&m_app)), S_OK);
        found->Release();
    }
    void TearDown() override {
        if (m_app) {
            m_app->Release();
        }
        acDocManager->closeAll();
        ComTest::TearDown();
    }

    static VARIANT Text(const std::wstring& s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(s.c_str());
        return v;
    }
    static VARIANT Flag(bool b) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    // A member's result as an object (null when it is none).
    static IDispatch* Object(IDispatch* on, const wchar_t* name, WORD kind, std::vector<VARIANT> args = {}) {
        VARIANT result;
        EXPECT_EQ(com::CallByName(on, name, kind, std::move(args), &result), S_OK) << name;
        if (result.vt != VT_DISPATCH) {
            VariantClear(&result);
            return nullptr;
        }
        return result.pdispVal;
    }
    static VARIANT Value(IDispatch* on, const wchar_t* name) {
        VARIANT result;
        EXPECT_EQ(com::CallByName(on, name, DISPATCH_PROPERTYGET, {}, &result), S_OK) << name;
        return result;
    }
    static std::wstring TextOf(IDispatch* on, const wchar_t* name) {
        VARIANT v = Value(on, name);
        std::wstring s = v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : L"";
        VariantClear(&v);
        return s;
    }

    IDispatch* m_app = nullptr;
};

TEST_F(HostAutomationTest, OpenSendCommandAndSaveAs) {
    IDispatch* doc = Object(m_app, L"ActiveDocument", DISPATCH_PROPERTYGET);
    ASSERT_NE(doc, nullptr);
    const std::wstring first = L"C:\\work\\erste.dwg";
    std::filesystem::create_directories(Drive() / "work");
    ASSERT_EQ(com::CallByName(doc, L"SaveAs", DISPATCH_METHOD, {Text(first)}, nullptr), S_OK);
    EXPECT_TRUE(std::filesystem::exists(Drive() / "work" / "erste.dwg"));
    EXPECT_EQ(TextOf(doc, L"FullName"), first);
    doc->Release();

    // Open it again read-only through the collection and draw into it.
    IDispatch* docs = Object(m_app, L"Documents", DISPATCH_PROPERTYGET);
    ASSERT_NE(docs, nullptr);
    IDispatch* opened = Object(docs, L"Open", DISPATCH_METHOD, {Text(first), Flag(true)});
    ASSERT_NE(opened, nullptr);
    VARIANT count = Value(docs, L"Count");
    EXPECT_EQ(count.lVal, 2);
    VARIANT readOnly = Value(opened, L"ReadOnly");
    EXPECT_EQ(readOnly.boolVal, VARIANT_TRUE);
    VARIANT active = Value(opened, L"Active");
    EXPECT_EQ(active.boolVal, VARIANT_TRUE);

    ASSERT_EQ(com::CallByName(opened, L"SendCommand", DISPATCH_METHOD, {Text(L"_LINE 0,0 10,0 \n")}, nullptr),
              S_OK);
    EXPECT_EQ(ed::currentSpaceEntities().size(), 1u);

    // A read-only drawing is not saved over itself, but under a new name.
    EXCEPINFO info{};
    VARIANT arg = Text(first);
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(opened->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_ACCESSDENIED);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    VariantClear(&arg);
    const std::wstring second = L"C:\\work\\zweite.dwg";
    ASSERT_EQ(com::CallByName(opened, L"SaveAs", DISPATCH_METHOD, {Text(second)}, nullptr), S_OK);
    EXPECT_TRUE(std::filesystem::exists(Drive() / "work" / "zweite.dwg"));

    // Found again by name; closed, the object reports the drawing gone.
    IDispatch* byName = Object(docs, L"Item", DISPATCH_METHOD, {Text(L"zweite.dwg")});
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(TextOf(byName, L"FullName"), second);
    ASSERT_EQ(com::CallByName(byName, L"Close", DISPATCH_METHOD, {Flag(false)}, nullptr), S_OK);
    count = Value(docs, L"Count");
    EXPECT_EQ(count.lVal, 1);
    VARIANT gone;
    EXPECT_EQ(com::CallByName(opened, L"FullName", DISPATCH_PROPERTYGET, {}, &gone), DISP_E_EXCEPTION);
    IErrorInfo* error = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    error->Release();

    byName->Release();
    opened->Release();
    docs->Release();
}

TEST_F(HostAutomationTest, StateInterfaceObjectsAndApplications) {
    IDispatch* state = Object(m_app, L"GetAcadState", DISPATCH_METHOD);
    ASSERT_NE(state, nullptr);
    VARIANT quiet = Value(state, L"IsQuiescent");
    EXPECT_EQ(quiet.vt, VT_BOOL);
    EXPECT_EQ(quiet.boolVal, VARIANT_TRUE);
    state->Release();

    // GetInterfaceObject creates a registered class inside the host.
    const std::wstring server(COM_TEST_SERVER, COM_TEST_SERVER + sizeof(COM_TEST_SERVER) - 1);
    HMODULE module = LoadLibraryW(server.c_str());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"))(), S_OK);
    FreeLibrary(module);
    IDispatch* calc =
        Object(m_app, L"GetInterfaceObject", DISPATCH_METHOD, {Text(L"CorvaneTest.Calculator.1")});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(TextOf(calc, L"Name"), L"calc");
    calc->Release();

    // Unknown ProgIDs and applications are exceptions with the cause.
    EXCEPINFO info{};
    VARIANT arg = Text(L"No.Such.Thing");
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(m_app->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CO_E_CLASSSTRING);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    VariantClear(&arg);
    arg = Text(L"missingapp.arx");
    EXPECT_EQ(m_app->Invoke(19, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_EXCEPTION);
    VariantClear(&arg);
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) == S_OK) {
        error->Release();
    }

    // The host's own ProgID names the application's class.
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"CvHost.Application", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_AcadApplication));
    IDispatch* same = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&same)),
              S_OK);
    EXPECT_EQ(same, m_app);
    same->Release();

    ASSERT_EQ(com::CallByName(m_app, L"Quit", DISPATCH_METHOD, {}, nullptr), S_OK);
    EXPECT_TRUE(ed::session().quitRequested());
    ed::session().clearQuit();
}

} // namespace
