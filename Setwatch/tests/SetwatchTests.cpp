/*
 * Tests the built Setwatch module from outside, as a COM client would. For each test the fixture
 * loads the module, lets it register itself and opens a bind context and the running object table;
 * Parse then turns a text into a moniker that the test must release. The tests go from
 * registration through parsing and comparing to binding, within one process and against a child
 * process. Named serves as the registered object and shows by its count whether references
 * balance.
 */
#include <string>

#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

namespace {

// Repeated here because the module is loaded at run time; it must agree with
// CLSID_InstanceMoniker.
const CLSID kClsid = {0xC4779BF0, 0x1C54, 0x11D3, {0xA3, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

// COM on a fresh root with Setwatch registered as the installation does it.
class Setwatch : public cvtest::RootTest {
protected:
    void SetUp() override {
        // The root comes first, so that the registration below lands on it.
        RootTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_module = LoadLibraryW((win::ExecutableFolder() / "Setwatch.so").wstring().c_str());
        ASSERT_NE(m_module, nullptr);
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        ASSERT_EQ(CreateBindCtx(0, &m_pbc), S_OK);
        ASSERT_EQ(m_pbc->GetRunningObjectTable(&m_rot), S_OK);
    }
    void TearDown() override {
        // Runs also after a SetUp that stopped at an ASSERT, hence the null checks. The interfaces
        // go back before CoUninitialize and the module is freed after it, since COM may hold its
        // class object until then.
        if (m_rot) m_rot->Release();
        if (m_pbc) m_pbc->Release();
        CoUninitialize();
        if (m_module) FreeLibrary(m_module);
        RootTest::TearDown();
    }

    IMoniker* Parse(const wchar_t* text, HRESULT expected = S_OK) {
        // Starts at a number that is not the length of a text used here, so a count left unwritten
        // shows up in the comparison.
        ULONG eaten = 99;
        IMoniker* m = nullptr;
        EXPECT_EQ(MkParseDisplayName(m_pbc, text, &eaten, &m), expected) << text;
        if (expected == S_OK) {
            EXPECT_EQ(eaten, std::wcslen(text)) << text;
        }
        return m;
    }

    static std::wstring DisplayName(IMoniker* m) {
        IBindCtx* pbc = nullptr;
        CreateBindCtx(0, &pbc);
        LPOLESTR name = nullptr;
        std::wstring out = SUCCEEDED(m->GetDisplayName(pbc, nullptr, &name)) ? name : L"?";
        CoTaskMemFree(name);
        pbc->Release();
        return out;
    }

    // A null value name reads the key's default value. A missing key and a missing value give
    // different marker texts, so a failed comparison tells which it was.
    static std::wstring ClassesRootText(const std::wstring& key, const wchar_t* value) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return L"<no key>";
        // Zeroed, so a shorter text is terminated however it was stored; one that does not fit
        // makes the query fail and gives "<no value>".
        wchar_t text[512] = {};
        DWORD size = sizeof text;
        DWORD type = 0;
        const LONG r = RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(k);
        return r == ERROR_SUCCESS ? std::wstring(text) : L"<no value>";
    }

    HMODULE m_module = nullptr;
    IBindCtx* m_pbc = nullptr;
    IRunningObjectTable* m_rot = nullptr;
};

class Named final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown) return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; } // lives on the test's stack
    // Starts at 1 for the test itself; being back at 1 in the end means that the table and the
    // binders returned their references.
    ULONG m_refs = 1;
};

TEST_F(Setwatch, RegistrationNamesTheClassItsProgIdsAndTypeLibrary) {
    const std::wstring clsid = L"CLSID\\{C4779BF0-1C54-11D3-A3EE-000000000000}";
    EXPECT_EQ(ClassesRootText(L"Instance.1", nullptr), L"InstanceMoniker Class");
    EXPECT_EQ(ClassesRootText(L"Instance\\CurVer", nullptr), L"Instance.1");
    EXPECT_EQ(ClassesRootText(L"Instance\\CLSID", nullptr), L"{C4779BF0-1C54-11D3-A3EE-000000000000}");
    EXPECT_EQ(ClassesRootText(clsid + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    EXPECT_EQ(ClassesRootText(clsid + L"\\VersionIndependentProgID", nullptr), L"Instance");
    EXPECT_EQ(ClassesRootText(L"TypeLib\\{C4779BE1-1C54-11D3-A3EE-000000000000}\\1.0", nullptr),
              L"Setwatch 1.0 Type Library");
    auto unreg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_module, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_EQ(ClassesRootText(clsid, nullptr), L"<no key>");
    Parse(L"Instance:x", MK_E_SYNTAX); // the class is gone
}

TEST_F(Setwatch, TheMonikerKeepsTheNameAfterTheFirstColon) {
    IMoniker* m = Parse(L"Instance:Profil: Grün");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(DisplayName(m), L"Profil: Grün");
    CLSID clsid{};
    EXPECT_EQ(m->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == kClsid);
    IROTData* data = nullptr;
    ASSERT_EQ(m->QueryInterface(IID_IROTData, reinterpret_cast<void**>(&data)), S_OK);
    BYTE buffer[64];
    ULONG used = 0;
    EXPECT_EQ(data->GetComparisonData(buffer, sizeof buffer, &used), S_OK);
    EXPECT_EQ(used, 2u * 13); // twelve characters and the terminator
    EXPECT_EQ(buffer[0], 'P');
    EXPECT_EQ(buffer[2 * 10], 0xFC); // two bytes a character, low byte first
    EXPECT_EQ(buffer[2 * 10 + 1], 0);
    // One byte less than the 26 needed must be refused, not filled with a shortened name.
    EXPECT_EQ(data->GetComparisonData(buffer, 25, &used), E_OUTOFMEMORY);
    data->Release();
    DWORD kind = 99;
    EXPECT_EQ(m->IsSystemMoniker(&kind), S_FALSE);
    EXPECT_EQ(kind, static_cast<DWORD>(MKSYS_NONE));
    IMoniker* reduced = nullptr;
    EXPECT_EQ(m->Reduce(m_pbc, 0, nullptr, &reduced), MK_S_REDUCED_TO_SELF);
    EXPECT_EQ(reduced, m);
    // Reduce returned the same object with one more reference; this gives it back, and m stays
    // alive for the calls below.
    reduced->Release();
    DWORD hash = 0;
    EXPECT_EQ(m->Hash(&hash), E_NOTIMPL);
    EXPECT_EQ(m->IsDirty(), E_NOTIMPL);
    m->Release();
}

TEST_F(Setwatch, EqualNamesOfAnyCaseBindTheFirstRegistration) {
    IMoniker* first = Parse(L"Instance:Profile");
    IMoniker* second = Parse(L"Instance:PROFILE");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->IsEqual(second), S_OK);
    Named a;
    Named b;
    DWORD ca = 0;
    DWORD cb = 0;
    // Their comparison data differ: two entries.
    EXPECT_EQ(m_rot->Register(0, &a, first, &ca), S_OK);
    EXPECT_EQ(m_rot->Register(0, &b, second, &cb), S_OK);
    // Both monikers must reach a: "PROFILE" equals "Profile" for IsEqual, and the entry registered
    // first ends the walk, although b has an entry with the exact letters.
    for (IMoniker* m : {first, second}) {
        IUnknown* bound = nullptr;
        EXPECT_EQ(m->BindToObject(m_pbc, nullptr, IID_IUnknown, reinterpret_cast<void**>(&bound)), S_OK);
        EXPECT_EQ(bound, &a);
        if (bound) bound->Release();
        EXPECT_EQ(m->IsRunning(m_pbc, nullptr, nullptr), S_OK);
    }
    // Nothing under that name: no object and a failure, not a success with null.
    IMoniker* other = Parse(L"Instance:other");
    // Starts as a pointer that is not null, so the check below proves that BindToObject cleared
    // it.
    IUnknown* bound = reinterpret_cast<IUnknown*>(&a);
    EXPECT_EQ(other->BindToObject(m_pbc, nullptr, IID_IUnknown, reinterpret_cast<void**>(&bound)),
              MK_E_UNAVAILABLE);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(other->IsRunning(m_pbc, nullptr, nullptr), S_FALSE);
    // The table holds references to a and b until their entries are revoked, so this must come
    // before the counts are checked and before the two leave the stack.
    m_rot->Revoke(ca);
    m_rot->Revoke(cb);
    for (IMoniker* m : {first, second, other})
        m->Release();
    EXPECT_EQ(a.m_refs, 1u);
    EXPECT_EQ(b.m_refs, 1u);
}

// The way the two processes of the product meet: one registers its object
// under "Instance:<profile>", the other binds the same display name.
TEST_F(Setwatch, AnotherProcessIsFoundByItsInstanceName) {
    cvtest::ChildProcess child("com_peer_child", {"Instance:cvhost profile"});
    // Binding before the child has reported could miss its registration.
    ASSERT_EQ(child.firstLine().rfind("ready", 0), 0u) << child.firstLine();
    IMoniker* m = Parse(L"Instance:CVHOST PROFILE");
    IDispatch* d = nullptr;
    ASSERT_EQ(m->BindToObject(m_pbc, nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    LPOLESTR name = const_cast<LPOLESTR>(L"Echo");
    DISPID echo = 0;
    // A name lookup makes the object answer, which shows more than a pointer that is not null.
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &echo), S_OK);
    // Released while the child still runs, so that there is a process to take the call.
    d->Release();
    child.Kill();
    IUnknown* bound = nullptr;
    EXPECT_EQ(m->BindToObject(m_pbc, nullptr, IID_IUnknown, reinterpret_cast<void**>(&bound)),
              MK_E_UNAVAILABLE);
    m->Release();
}

TEST_F(Setwatch, ParsingRefusesWhatNamesNothing) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(kClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IParseDisplayName* parser = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IParseDisplayName, reinterpret_cast<void**>(&parser)), S_OK);
    ULONG eaten = 5;
    // Both eaten and m start with values that a refusal must overwrite: 5 becomes 0 and m becomes
    // null. The pointer is borrowed without a reference, so m is not released.
    IMoniker* m = reinterpret_cast<IMoniker*>(factory);
    EXPECT_EQ(parser->ParseDisplayName(m_pbc, const_cast<LPOLESTR>(L"no colon"), &eaten, &m), MK_E_SYNTAX);
    EXPECT_EQ(eaten, 0u);
    EXPECT_EQ(m, nullptr);
    IUnknown* made = nullptr;
    // The factory serves as the outer object merely because something other than null is needed to
    // ask for aggregation.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void**>(&made)),
              CLASS_E_NOAGGREGATION);
    // One class object, kept.
    IClassFactory* again = nullptr;
    CoGetClassObject(kClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(&again));
    EXPECT_EQ(again, factory);
    again->Release();
    parser->Release();
    factory->Release();
    auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_module, "DllCanUnloadNow"));
    // No moniker and no lock is left, so the module may go although the class object is still
    // kept: that one is not counted.
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace
