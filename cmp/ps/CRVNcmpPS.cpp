// The proxy-stub server of the link plug-in's type library (CRVNCMPLib), as
// its generated code: the integration module in the PDM's process calls the
// automation object that the host made for it by ICRVNApplication17's vtable,
// each method one Invoke of its dispatch id on the object in the host.
#include <iterator>

#include "com/DualInterface.h"
#include "crvncmp/CRVNcmpLib.h"

namespace {

// The class of the proxy-stub, named after the interface.
const CLSID& PsClsid() {
    return IID_ICRVNApplication17;
}

class CRVNApplication17Proxy final : public com::DualProxy<ICRVNApplication17> {
public:
    using DualProxy::DualProxy;
    HRESULT SetCAICallback(IDispatch* callback) override {
        return Dual().Method(DISPID_CRVN_SETCAICALLBACK, {com::InObject(callback)});
    }
    HRESULT SetSymbol(BSTR name, BSTR value) override {
        return Dual().Method(DISPID_CRVN_SETSYMBOL, {com::InText(name), com::InText(value)});
    }
    HRESULT InsertDrawing(BSTR fileName) override {
        return Dual().Method(DISPID_CRVN_INSERTDRAWING, {com::InText(fileName)});
    }
    HRESULT SetOpenDocFromCAI() override { return Dual().Method(DISPID_CRVN_SETOPENDOCFROMCAI); }
};

const com::DualProxyEntry kCrvnProxies[] = {
    {&IID_ICRVNApplication17, com::MakeDualProxy<CRVNApplication17Proxy>},
};

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != PsClsid()) return CLASS_E_CLASSNOTAVAILABLE;
    return com::HandOut(new com::DualProxyFactory(kCrvnProxies, std::size(kCrvnProxies)), riid, ppv);
}

// Proxies made here may live as long as the process: the code stays.
extern "C" HRESULT DllCanUnloadNow() {
    return S_FALSE;
}

extern "C" HRESULT DllRegisterServer() {
    return com::RegisterProxyStub(PsClsid(), L"PSFactoryBuffer", kCrvnProxies, std::size(kCrvnProxies), true);
}

extern "C" HRESULT DllUnregisterServer() {
    return com::RegisterProxyStub(PsClsid(), L"PSFactoryBuffer", kCrvnProxies, std::size(kCrvnProxies),
                                  false);
}
