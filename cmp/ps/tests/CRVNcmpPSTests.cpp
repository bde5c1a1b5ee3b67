// The proxy of ICRVNApplication17 as the proxy-stub server makes it: each
// method one Invoke of its dispatch id, for the interface, on the object's
// proxy, with its arguments in order; the result's code passed back.
#include <string>
#include <vector>

#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/ObjIdl.h"
#include "crvncmp/CRVNcmpLib.h"
#include "testsupport/TempRoot.h"
#include "win/GuidText.h"
#include "win/Registry.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

namespace {

// Stands for the proxy of the object in the host: writes down each Invoke.
class Recorder final : public com::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Not implemented, so a proxy that looked up its methods by name instead of using fixed ids
    // would fail here.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Writes one line for each call: dispatch id, flags, "typed" if the interface id is that of
    // ICRVNApplication17, then the arguments. SetSymbol gives "2 1 typed 'DTY' 'K-100'", where the
    // second number, 1, is DISPATCH_METHOD.
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO* excep,
                   UINT*) override {
        std::wstring call = std::to_wstring(id) + L" " + std::to_wstring(flags) +
                            (riid == IID_ICRVNApplication17 ? L" typed" : L" plain");
        // Automation passes arguments last to first, so counting down restores the order of the
        // declaration. With no arguments the body is not entered.
        for (UINT i = p->cArgs; i-- > 0;) {
            const VARIANT& a = p->rgvarg[i];
            call += a.vt == VT_BSTR       ? L" '" + std::wstring(a.bstrVal ? a.bstrVal : L"") + L"'"
                    : a.vt == VT_DISPATCH ? (a.pdispVal == this ? L" self" : L" object")
                                          : L" vt" + std::to_wstring(a.vt);
        }
        calls.push_back(call);
        // Fails in the way automation objects report errors: the return value says only that there
        // was an exception, and the real code is in scode. The test expects the proxy to pass on
        // that inner code.
        if (id == DISPID_CRVN_INSERTDRAWING && excep) {
            *excep = EXCEPINFO{};
            excep->scode = E_INVALIDARG;
            excep->bstrDescription = SysAllocString(L"bad name");
            return DISP_E_EXCEPTION;
        }
        return S_OK;
    }
    std::vector<std::wstring> calls;

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IDispatch ? static_cast<IDispatch*>(this) : ComObject::FindInterface(riid);
    }
};

class CrvnProxyStub : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_ps = LoadLibraryW((win::ExecutableFolder() / "CRVNcmp24PS.so").wstring().c_str());
        ASSERT_NE(m_ps, nullptr);
    }
    void TearDown() override {
        // COM is shut down before the library is freed, because objects it may still release have
        // their code in that library.
        CoUninitialize();
        com::ResetForTests();
        // TearDown also runs when an assertion in SetUp failed, so the handle may be null.
        if (m_ps) FreeLibrary(m_ps);
        RootTest::TearDown();
    }
    HMODULE m_ps = nullptr;
};

TEST_F(CrvnProxyStub, EachMethodIsOneInvokeOfItsDispatchId) {
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_ps, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
    // The interface names the proxy-stub's class, whose server is this library.
    const std::wstring iid = win::GuidText(IID_ICRVNApplication17);
    std::wstring clsid;
    // Follows the registry the way COM does: from the interface to the class of its proxy-stub,
    // and from that class to the library that serves it.
    ASSERT_TRUE(com::ReadClassesRootDefault(L"Interface\\" + iid + L"\\ProxyStubClsid32", clsid));
    std::wstring server;
    ASSERT_TRUE(com::ReadClassesRootDefault(L"CLSID\\" + clsid + L"\\InprocServer32", server));
    EXPECT_NE(server.find(L"CRVNcmp24PS"), std::wstring::npos) << win::WideToUtf8(server);

    CLSID ps{};
    ASSERT_EQ(CLSIDFromString(clsid.c_str(), &ps), S_OK);
    IPSFactoryBuffer* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(ps, CLSCTX_INPROC_SERVER, nullptr, IID_IPSFactoryBuffer,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    auto* outer = new Recorder;
    IRpcProxyBuffer* buffer = nullptr;
    void* pv = nullptr;
    // The server's table holds ICRVNApplication17 alone, so a proxy for another interface is
    // refused.
    EXPECT_EQ(factory->CreateProxy(outer->Identity(), IID_IDispatch, &buffer, &pv), E_NOINTERFACE);
    ASSERT_EQ(factory->CreateProxy(outer->Identity(), IID_ICRVNApplication17, &buffer, &pv), S_OK);
    // The proxy does not need the factory once it is made.
    factory->Release();
    auto* app = static_cast<ICRVNApplication17*>(pv);

    BSTR name = SysAllocString(L"DTY");
    BSTR value = SysAllocString(L"K-100");
    // Backslashes and a quote mark show that the text goes through without escaping.
    BSTR file = SysAllocString(L"C:\\docs\\a\"b.dwg");
    // The recorder is passed to itself, so that "self" in the log proves the pointer arrived
    // unchanged.
    EXPECT_EQ(app->SetCAICallback(outer), S_OK);
    EXPECT_EQ(app->SetSymbol(name, value), S_OK);
    EXPECT_EQ(app->InsertDrawing(file), E_INVALIDARG); // the failure's own code
    EXPECT_EQ(app->SetOpenDocFromCAI(), S_OK);
    EXPECT_EQ(outer->calls, (std::vector<std::wstring>{L"1 1 typed self", L"2 1 typed 'DTY' 'K-100'",
                                                       L"3 1 typed 'C:\\docs\\a\"b.dwg'", L"4 1 typed"}));
    // Its IUnknown is the outer object's.
    IUnknown* unknown = nullptr;
    // The proxy is aggregated: asked for IUnknown it must answer with the outer object's, or COM's
    // identity rule would be broken.
    ASSERT_EQ(app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, outer->Identity());
    unknown->Release();

    for (BSTR b : {name, value, file})
        SysFreeString(b);
    app->Release(); // the reference CreateProxy counted on the outer object
    buffer->Release();
    // A count of 0 shows that neither the proxy nor the call with the callback kept a reference.
    EXPECT_EQ(outer->Release(), 0u);
}

} // namespace
