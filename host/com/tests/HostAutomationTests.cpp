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

// Starts each test with one new drawing and fetches the application from the running object table,
// as an outside client would. The document counts in the tests rely on that single drawing.
class HostAutomationTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        // The document manager is shared by the whole process, so drawings left by earlier tests
        // are closed first.
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        ASSERT_EQ(com::RegisterHostAutomation(), S_OK);
        IUnknown* found = nullptr;
        ASSERT_EQ(GetActiveObject(CLSID_AcadApplication, nullptr, &found), S_OK);
        // The pointer is asked for as IAcadApplication but kept as IDispatch. That works because a
        // dual interface derives from IDispatch, so its first methods are the same.
        ASSERT_EQ(found->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&m_app)), S_OK);
        // QueryInterface added a reference for m_app, so the one from GetActiveObject is given
        // back here.
        found->Release();
    }
    void TearDown() override {
        // SetUp can stop before m_app is set, hence the test. The release has to come before the
        // base class compares the number of live objects.
        if (m_app) {
            m_app->Release();
        }
        acDocManager->closeAll();
        ComTest::TearDown();
    }

    // The variant owns a new BSTR. When it goes to CallByName the tests do not free it afterwards;
    // when it goes to Invoke directly they clear it themselves.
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
        // The reference inside the result passes to the caller, who must release it; clearing the
        // variant here would take it away again.
        return result.pdispVal;
    }
    // The result belongs to the caller. The tests use it directly for numbers and flags, which
    // need no clearing; strings go through TextOf.
    static VARIANT Value(IDispatch* on, const wchar_t* name) {
        VARIANT result;
        EXPECT_EQ(com::CallByName(on, name, DISPATCH_PROPERTYGET, {}, &result), S_OK) << name;
        return result;
    }
    // Copies the text before the variant is cleared, since clearing frees the BSTR. A result that
    // is not a string reads as empty.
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
    // The folder is made through Drive(), where the files of drive C: are found, so that SaveAs
    // has somewhere to write.
    std::filesystem::create_directories(Drive() / "work");
    ASSERT_EQ(com::CallByName(doc, L"SaveAs", DISPATCH_METHOD, {Text(first)}, nullptr), S_OK);
    EXPECT_TRUE(std::filesystem::exists(Drive() / "work" / "erste.dwg"));
    EXPECT_EQ(TextOf(doc, L"FullName"), first);
    doc->Release();

    // Open it again read-only through the collection and draw into it.
    IDispatch* docs = Object(m_app, L"Documents", DISPATCH_PROPERTYGET);
    ASSERT_NE(docs, nullptr);
    // The second argument asks for read-only, which the ReadOnly check below confirms.
    IDispatch* opened = Object(docs, L"Open", DISPATCH_METHOD, {Text(first), Flag(true)});
    ASSERT_NE(opened, nullptr);
    VARIANT count = Value(docs, L"Count");
    // The drawing saved above is still open although its object was released, so the read-only one
    // makes two.
    EXPECT_EQ(count.lVal, 2);
    VARIANT readOnly = Value(opened, L"ReadOnly");
    EXPECT_EQ(readOnly.boolVal, VARIANT_TRUE);
    VARIANT active = Value(opened, L"Active");
    EXPECT_EQ(active.boolVal, VARIANT_TRUE);

    // The blank after "10,0" enters the second point and the newline ends the command, which
    // leaves exactly one line in the drawing.
    ASSERT_EQ(com::CallByName(opened, L"SendCommand", DISPATCH_METHOD, {Text(L"_LINE 0,0 10,0 \n")}, nullptr),
              S_OK);
    EXPECT_EQ(ed::currentSpaceEntities().size(), 1u);

    // A read-only drawing is not saved over itself, but under a new name.
    EXCEPINFO info{};
    VARIANT arg = Text(first);
    DISPPARAMS params{&arg, nullptr, 1, 0};
    // Invoke is called directly because the test needs the EXCEPINFO with the underlying code; the
    // return value only says that an exception occurred.
    EXPECT_EQ(opened->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_ACCESSDENIED);
    // The strings in EXCEPINFO belong to the caller, and so does the argument. Left alone, they
    // would fail the fixture's BSTR count.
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
    // Closed through byName, while opened still refers to the same drawing. That object outlives
    // its drawing and has to answer with an error from then on.
    ASSERT_EQ(com::CallByName(byName, L"Close", DISPATCH_METHOD, {Flag(false)}, nullptr), S_OK);
    count = Value(docs, L"Count");
    EXPECT_EQ(count.lVal, 1);
    VARIANT gone;
    EXPECT_EQ(com::CallByName(opened, L"FullName", DISPATCH_PROPERTYGET, {}, &gone), DISP_E_EXCEPTION);
    IErrorInfo* error = nullptr;
    // GetErrorInfo takes the pending error object away from the thread. Without this and the
    // release it would still be alive when the fixture counts objects.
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
    // The server registers its own classes, so the module can be unloaded again:
    // GetInterfaceObject finds the class through its ProgID.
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
    // params still points to arg, so the new text is passed without building the parameters again.
    arg = Text(L"missingapp.arx");
    EXPECT_EQ(m_app->Invoke(19, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_EXCEPTION);
    VariantClear(&arg);
    IErrorInfo* error = nullptr;
    // Takes away whatever error object the failures above left on the thread, so that it does not
    // count as unreleased.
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
    // Creating the class yields the running application itself and not a second one. The call
    // still adds a reference, which is released below.
    EXPECT_EQ(same, m_app);
    same->Release();

    ASSERT_EQ(com::CallByName(m_app, L"Quit", DISPATCH_METHOD, {}, nullptr), S_OK);
    // Quit only leaves a request in the session. It is cleared because the session outlives this
    // test and later ones would find it still set.
    EXPECT_TRUE(ed::session().quitRequested());
    ed::session().clearQuit();
}

// Each object is also its dual interface, whose methods do what the members
// of the same dispatch ids do; failures come back as their own codes.
TEST_F(HostAutomationTest, TheObjectsAnswerByTheirDualInterfaces) {
    IAcadApplication* app = nullptr;
    ASSERT_EQ(m_app->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app)), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(app->get_Name(&text), S_OK);
    EXPECT_STREQ(text, L"cvhost");
    SysFreeString(text);
    // A missing place for the result is reported as an error and not written through.
    EXPECT_EQ(app->get_Name(nullptr), E_POINTER);
    ASSERT_EQ(app->put_Visible(VARIANT_FALSE), S_OK);
    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ(app->get_Visible(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);

    IAcadDocuments* docs = nullptr;
    ASSERT_EQ(app->get_Documents(&docs), S_OK);
    VARIANT none;
    // This is COM's way to say that an optional argument was left out. It owns nothing, so it can
    // be passed again and again and needs no clearing.
    none.vt = VT_ERROR;
    none.scode = DISP_E_PARAMNOTFOUND;
    IAcadDocument* doc = nullptr;
    ASSERT_EQ(docs->Add(none, &doc), S_OK);
    ASSERT_NE(doc, nullptr);
    LONG count = 0;
    ASSERT_EQ(docs->get_Count(&count), S_OK);
    // The fixture's drawing and the one just added.
    EXPECT_EQ(count, 2);
    const std::wstring path = L"C:\\work\\dual.dwg";
    std::filesystem::create_directories(Drive() / "work");
    BSTR name = SysAllocString(path.c_str());
    // A BSTR passed in stays with the caller, so name is freed at the end of the test; one
    // received, like text, is freed after use.
    ASSERT_EQ(doc->SaveAs(name, none, none), S_OK);
    ASSERT_EQ(doc->get_FullName(&text), S_OK);
    EXPECT_EQ(std::wstring(text), path);
    SysFreeString(text);
    BSTR line = SysAllocString(L"_LINE 0,0 10,0 \n");
    ASSERT_EQ(doc->SendCommand(line), S_OK);
    SysFreeString(line);
    EXPECT_EQ(ed::currentSpaceEntities().size(), 1u);

    // A failure is its own code with its text as error info.
    BSTR missing = SysAllocString(L"C:\\work\\none.dwg");
    IAcadDocument* notOpened = nullptr;
    // A direct interface call returns the failure's own code, where Invoke would return
    // DISP_E_EXCEPTION and put the code in the EXCEPINFO.
    EXPECT_EQ(docs->Open(missing, none, none, &notOpened), E_FAIL);
    EXPECT_EQ(notOpened, nullptr);
    IErrorInfo* error = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    error->Release();
    SysFreeString(missing);

    // The same drawing by name; its interfaces are one object's.
    VARIANT index;
    index.vt = VT_BSTR;
    index.bstrVal = SysAllocString(L"dual.dwg");
    IAcadDocument* found = nullptr;
    ASSERT_EQ(docs->Item(index, &found), S_OK);
    VariantClear(&index);
    ASSERT_EQ(found->get_Active(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(found->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(found->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // IDispatch is the base of the dual interface, so both must be the same address and not two
    // separate objects.
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(found));
    void* other = nullptr;
    // A document must not answer for the application's interface.
    EXPECT_EQ(found->QueryInterface(IID_IAcadApplication, &other), E_NOINTERFACE);
    dispatch->Release();
    unknown->Release();

    IAcadState* state = nullptr;
    ASSERT_EQ(app->GetAcadState(&state), S_OK);
    flag = VARIANT_FALSE;
    ASSERT_EQ(state->get_IsQuiescent(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    state->Release();
    ASSERT_EQ(found->Close(none, none), S_OK);
    ASSERT_EQ(docs->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    // doc and found refer to the same drawing, so closing it through one leaves the other without
    // a drawing. The call fails and gives back no string to free.
    EXPECT_EQ(doc->get_Name(&text), E_FAIL);

    SysFreeString(name);
    found->Release();
    doc->Release();
    docs->Release();
    app->Release();
}

} // namespace
