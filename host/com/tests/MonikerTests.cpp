// The running object table, bind contexts, item and class monikers, active
// objects and the parsing of display names.
#include <string>
#include <vector>

#include "ComTestFixture.h"
#include "com/DispatchTable.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "win/WinProcess.h"

namespace {

// Runs the running object table, active objects, monikers and bind contexts against bare dispatch
// objects whose only role is to be recognised again by pointer. The fixture fetches the table once
// per test and keeps it in m_rot. The tests register objects there under monikers, then reach them
// by table lookup, by binding the moniker or by parsing a display name. Each pointer a call hands
// out is a reference the test must release, because the base fixture looks for leftovers at the
// end.
class Thing final : public com::DispatchObject<> {};

class MonikerTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ASSERT_EQ(GetRunningObjectTable(0, &m_rot), S_OK);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp has failed, and then m_rot is still null.
        // The release comes before the base TearDown so that this reference is gone when leftovers
        // are counted.
        if (m_rot) {
            m_rot->Release();
        }
        ComTest::TearDown();
    }

    // The caller owns the returned moniker. The "!" delimiter becomes part of the display name, so
    // Item(L"Drawing1") shows as "!Drawing1".
    static IMoniker* Item(const wchar_t* name) {
        IMoniker* moniker = nullptr;
        EXPECT_EQ(CreateItemMoniker(L"!", name, &moniker), S_OK);
        return moniker;
    }
    // The text comes from the task allocator, so it is copied first and then freed with
    // CoTaskMemFree. A failure gives a marker text, which makes the comparison in the test fail
    // visibly instead of reading a null pointer.
    static std::wstring DisplayName(IMoniker* moniker) {
        LPOLESTR text = nullptr;
        if (FAILED(moniker->GetDisplayName(nullptr, nullptr, &text))) {
            return L"<failed>";
        }
        std::wstring result = text;
        CoTaskMemFree(text);
        return result;
    }
    static void RegisterServer() {
        // sizeof counts the terminating zero, hence the - 1. The path is widened one char at a
        // time, which keeps ASCII paths intact.
        const std::wstring path(COM_TEST_SERVER, COM_TEST_SERVER + sizeof(COM_TEST_SERVER) - 1);
        HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
        auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
        ASSERT_EQ(registerServer(), S_OK);
        // The registration has to outlive the module: the test resolves the registered classes
        // after this unload.
        FreeLibrary(module);
    }

    IRunningObjectTable* m_rot = nullptr;
};

TEST_F(MonikerTest, RegisterLookUpEnumerateAndRevoke) {
    IDispatch* first = new Thing;
    IDispatch* second = new Thing;
    IMoniker* name = Item(L"Drawing1");
    // Differs from name only in case. The table must treat both as the same name, while each
    // moniker keeps its own spelling for display.
    IMoniker* sameName = Item(L"DRAWING1");
    IMoniker* other = Item(L"Drawing2");

    DWORD cookie1 = 0;
    DWORD cookie2 = 0;
    DWORD cookie3 = 0;
    ASSERT_EQ(m_rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, first, name, &cookie1), S_OK);
    // This is a success code: the duplicate gets an entry and a cookie of its own, and has to be
    // revoked separately.
    EXPECT_EQ(m_rot->Register(0, second, sameName, &cookie2), MK_S_MONIKERALREADYREGISTERED);
    ASSERT_EQ(m_rot->Register(0, second, other, &cookie3), S_OK);
    EXPECT_NE(cookie1, cookie2);

    EXPECT_EQ(m_rot->IsRunning(sameName), S_OK);
    IUnknown* found = nullptr;
    ASSERT_EQ(m_rot->GetObject(sameName, &found), S_OK);
    // COM promises a stable pointer only for IUnknown obtained through QueryInterface, so first is
    // asked for its identity before it is compared with found.
    IUnknown* identity = nullptr;
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(found, identity) << "the first registration wins";
    identity->Release();
    found->Release();

    // The monikers come in the order of registration.
    IEnumMoniker* running = nullptr;
    ASSERT_EQ(m_rot->EnumRunning(&running), S_OK);
    std::vector<std::wstring> names;
    IMoniker* next = nullptr;
    ULONG fetched = 0;
    // Next returns S_FALSE once nothing is left, which ends the loop. Each moniker fetched carries
    // a reference.
    while (running->Next(1, &next, &fetched) == S_OK) {
        names.push_back(DisplayName(next));
        next->Release();
    }
    running->Release();
    EXPECT_EQ(names, (std::vector<std::wstring>{L"!Drawing1", L"!DRAWING1", L"!Drawing2"}));

    // The moniker asks the table itself whether it runs; binding finds the object.
    IBindCtx* pbc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);
    EXPECT_EQ(other->IsRunning(pbc, nullptr, nullptr), S_OK);
    IDispatch* bound = nullptr;
    ASSERT_EQ(other->BindToObject(pbc, nullptr, IID_IDispatch, reinterpret_cast<void**>(&bound)), S_OK);
    EXPECT_EQ(bound, second);
    bound->Release();

    // Revoking the first entry uncovers the second one: cookie2 was registered under the same
    // name, so the lookup now succeeds through it. Only after cookie2 goes too does the name stop
    // running.
    ASSERT_EQ(m_rot->Revoke(cookie1), S_OK);
    EXPECT_EQ(m_rot->Revoke(cookie1), E_INVALIDARG);
    ASSERT_EQ(m_rot->GetObject(name, &found), S_OK) << "the second entry of the same name remains";
    found->Release();
    ASSERT_EQ(m_rot->Revoke(cookie2), S_OK);
    EXPECT_EQ(m_rot->IsRunning(name), S_FALSE);
    EXPECT_EQ(m_rot->GetObject(name, &found), MK_E_UNAVAILABLE);
    // found still held the pointer released above, so null here shows that the failed lookup
    // cleared it.
    EXPECT_EQ(found, nullptr);
    // For the same missing entry the table answers MK_E_UNAVAILABLE, but the moniker answers
    // MK_E_NOOBJECT.
    EXPECT_EQ(name->BindToObject(pbc, nullptr, IID_IDispatch, reinterpret_cast<void**>(&bound)),
              MK_E_NOOBJECT);

    // Bad calls.
    EXPECT_EQ(m_rot->Register(0, nullptr, name, &cookie1), E_INVALIDARG);
    EXPECT_EQ(m_rot->Register(0x100, first, name, &cookie1), E_INVALIDARG);
    EXPECT_EQ(m_rot->GetObject(nullptr, &found), E_INVALIDARG);

    // Cookie 3 stays registered: the last CoUninitialize releases it (the
    // fixture checks that nothing is left).
    pbc->Release();
    for (IUnknown* p : std::vector<IUnknown*>{first, second, name, sameName, other}) {
        p->Release();
    }
}

TEST_F(MonikerTest, ActiveObjectsByClassId) {
    const CLSID clsid = {0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    IUnknown* found = nullptr;
    // No server is registered for this class id. Active objects are looked up among the
    // registrations alone, so none is needed.
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &found), MK_E_UNAVAILABLE);

    IDispatch* app = new Thing;
    DWORD cookie = 0;
    ASSERT_EQ(RegisterActiveObject(app, clsid, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    ASSERT_EQ(GetActiveObject(clsid, nullptr, &found), S_OK);
    IDispatch* again = nullptr;
    ASSERT_EQ(found->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, app);
    again->Release();
    found->Release();
    ASSERT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &found), MK_E_UNAVAILABLE);
    // 7 is neither ACTIVEOBJECT_STRONG nor ACTIVEOBJECT_WEAK.
    EXPECT_EQ(RegisterActiveObject(app, clsid, 7, &cookie), E_INVALIDARG);
    app->Release();
}

TEST_F(MonikerTest, DisplayNamesParseThroughTheNamedClass) {
    // Must come first: the ProgIDs and class ids parsed below are found only once the test server
    // has registered them.
    RegisterServer();
    IBindCtx* pbc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);

    // A class moniker binds to the class object.
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    const wchar_t* classText = L"clsid:6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E601:";
    ASSERT_EQ(MkParseDisplayName(pbc, classText, &eaten, &moniker), S_OK);
    // The whole text is consumed: 6 characters for "clsid:", 36 for the id without braces and 1
    // for the closing colon make 43.
    EXPECT_EQ(eaten, 43u);
    EXPECT_EQ(DisplayName(moniker), classText);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(moniker->BindToObject(pbc, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->Release();
    IMoniker* reduced = nullptr;
    EXPECT_EQ(moniker->Reduce(pbc, 0, nullptr, &reduced), MK_S_REDUCED_TO_SELF);
    // A class moniker cannot be reduced further and returns itself with a reference added, so
    // reduced and moniker are released separately.
    EXPECT_EQ(reduced, moniker);
    reduced->Release();
    moniker->Release();

    // "<ProgID>:<rest>" goes to that class's IParseDisplayName.
    ASSERT_EQ(MkParseDisplayName(pbc, L"CorvaneTest.Item:Zeichnung", &eaten, &moniker), S_OK);
    // "CorvaneTest.Item" has 16 characters, the colon 1 and "Zeichnung" 9, which makes 26.
    EXPECT_EQ(eaten, 26u);
    EXPECT_EQ(DisplayName(moniker), L"!Zeichnung");
    IDispatch* drawing = new Thing;
    DWORD cookie = 0;
    // The class turned the rest of the name into an item moniker, and that binds through the
    // table. Without this registration BindMoniker would find no object.
    ASSERT_EQ(m_rot->Register(0, drawing, moniker, &cookie), S_OK);
    IDispatch* bound = nullptr;
    ASSERT_EQ(BindMoniker(moniker, 0, IID_IDispatch, reinterpret_cast<void**>(&bound)), S_OK);
    EXPECT_EQ(bound, drawing);
    bound->Release();
    EXPECT_EQ(m_rot->Revoke(cookie), S_OK);
    drawing->Release();
    moniker->Release();

    // Names that name no class are refused, never crash.
    const std::wstring longName(5000, L'x');
    for (const wchar_t* bad : {L"", L"NoColon", L"No.Such.Class:thing", L":x", L"clsid:zzzz", L"clsid:", L"@",
                               L"CorvaneTest.Calculator:x", longName.c_str()}) {
        // A non-null start value, so that the null check below proves the failed call cleared the
        // pointer.
        moniker = reinterpret_cast<IMoniker*>(1);
        EXPECT_EQ(MkParseDisplayName(pbc, bad, &eaten, &moniker), MK_E_SYNTAX) << bad;
        EXPECT_EQ(moniker, nullptr);
    }
    EXPECT_EQ(MkParseDisplayName(pbc, nullptr, &eaten, &moniker), E_INVALIDARG);
    EXPECT_EQ(MkParseDisplayName(nullptr, L"clsid:x", &eaten, &moniker), E_INVALIDARG);
    pbc->Release();
}

TEST_F(MonikerTest, BindContextHoldsBoundObjectsAndParameters) {
    IBindCtx* pbc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &pbc), S_OK);
    IDispatch* thing = new Thing;
    ASSERT_EQ(pbc->RegisterObjectBound(thing), S_OK);
    // GetObjectParam and RegisterObjectParam take a non-const string, so the key is a mutable
    // wstring and not a literal.
    std::wstring key = L"Key";
    ASSERT_EQ(pbc->RegisterObjectParam(key.data(), thing), S_OK);
    IUnknown* param = nullptr;
    ASSERT_EQ(pbc->GetObjectParam(key.data(), &param), S_OK);
    param->Release();
    IRunningObjectTable* rot = nullptr;
    ASSERT_EQ(pbc->GetRunningObjectTable(&rot), S_OK);
    // The context hands out the same table the fixture holds, with a reference of its own.
    EXPECT_EQ(rot, m_rot);
    rot->Release();
    thing->Release();
    // The bind context's references go with it.
    pbc->Release();
    // The argument is reserved and must be 0.
    EXPECT_EQ(CreateBindCtx(1, &pbc), E_INVALIDARG);
}

} // namespace
