// The proxy-stub server of the PDM's CAD-integration interfaces, as its type
// library's generated code: another process of the root calls the PDM's
// objects (ICAI_Callback) and the integration module's (ICAI_Call) by their
// vtables, each method one Invoke of its dispatch id on the object.
#include <iterator>

#include "com/DualInterface.h"
#include "pdm/CaiInterfaces.h"

namespace {

// The class of the proxy-stub, named after the first interface.
const CLSID& PsClsid() {
    return IID_ICAI_Callback;
}

class CaiCallbackProxy final : public com::DualProxy<ICAI_Callback> {
public:
    using DualProxy::DualProxy;
    HRESULT CallFunction(BSTR name, BSTR argument1, BSTR argument2, LONG* result) override {
        return Dual().Long(
            DISPID_CAI_CALLFUNCTION, DISPATCH_METHOD,
            {com::InText(name), com::InOptionalText(argument1), com::InOptionalText(argument2)}, result);
    }
    // Operations of the PDM without a dispatch id known here.
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT GetText(BSTR key, BSTR* text) override {
        return Dual().Text(DISPID_CAI_GETTEXT, DISPATCH_METHOD, {com::InText(key)}, text);
    }
    HRESULT Evaluate(BSTR expression, BSTR* result) override {
        return Dual().Text(DISPID_CAI_EVALUATE, DISPATCH_METHOD, {com::InText(expression)}, result);
    }
};

class CaiCallProxy final : public com::DualProxy<ICAI_Call> {
public:
    using DualProxy::DualProxy;
    HRESULT Call(IDispatch* callback, VARIANT argument) override {
        return Dual().Method(DISPID_CAI_CALL, {com::InObject(callback), argument});
    }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
};

const com::DualProxyEntry kCaiProxies[] = {
    {&IID_ICAI_Callback, com::MakeDualProxy<CaiCallbackProxy>},
    {&IID_ICAI_Call, com::MakeDualProxy<CaiCallProxy>},
};

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != PsClsid()) return CLASS_E_CLASSNOTAVAILABLE;
    return com::HandOut(new com::DualProxyFactory(kCaiProxies, std::size(kCaiProxies)), riid, ppv);
}

// Proxies made here may live as long as the process: the code stays.
extern "C" HRESULT DllCanUnloadNow() {
    return S_FALSE;
}

extern "C" HRESULT DllRegisterServer() {
    return com::RegisterProxyStub(PsClsid(), L"PSFactoryBuffer", kCaiProxies, std::size(kCaiProxies), true);
}

extern "C" HRESULT DllUnregisterServer() {
    return com::RegisterProxyStub(PsClsid(), L"PSFactoryBuffer", kCaiProxies, std::size(kCaiProxies), false);
}
