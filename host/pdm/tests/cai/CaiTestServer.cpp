// A stand-in of the integration module for the tests of the PDM double: an
// in-process server of ICAI_Call (the tests register its class under the
// module's ProgID) that calls the PDM back. The command word says how:
//   TEXT <key>     GetText through the vtable
//   EVAL <expr>    Evaluate through the vtable
//   FUNC <name>    CallFunction (no arguments) through the vtable
//   LATE <key>     GetText through IDispatch::Invoke
// Any other word: E_FAIL; an argument that is not an array of two strings:
// E_INVALIDARG.
#include <string>

#include "com/ComObject.h"
#include "com/OleAuto.h"
#include "pdm/CaiInterfaces.h"

namespace {

const CLSID kClsid = {0x6E1D6C51, 0x4B0A, 0x4C8E, {0x9B, 0x21, 0x5F, 0x3A, 0x10, 0x77, 0xC2, 0x01}};

bool Element(SAFEARRAY* array, LONG index, std::wstring& out) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(SafeArrayGetElement(array, &index, &v))) return false;
    const bool ok = v.vt == VT_BSTR;
    if (ok) out = v.bstrVal ? v.bstrVal : L"";
    VariantClear(&v);
    return ok;
}

class CaiCall final : public com::ComObject<ICAI_Call> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_INVALIDARG; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT Call(IDispatch* callback, VARIANT argument) override {
        std::wstring word, arg;
        if (argument.vt != (VT_ARRAY | VT_VARIANT) || !argument.parray ||
            argument.parray->rgsabound[0].cElements < 2 || !Element(argument.parray, 0, word) ||
            !Element(argument.parray, 1, arg))
            return E_INVALIDARG;
        ICAI_Callback* cb = nullptr;
        if (!callback || FAILED(callback->QueryInterface(IID_ICAI_Callback, reinterpret_cast<void**>(&cb))))
            return E_NOINTERFACE;
        BSTR in = SysAllocString(arg.c_str());
        BSTR out = nullptr;
        LONG n = 0;
        HRESULT hr = E_FAIL;
        if (word == L"TEXT") {
            hr = cb->GetText(in, &out);
        } else if (word == L"EVAL") {
            hr = cb->Evaluate(in, &out);
        } else if (word == L"FUNC") {
            hr = cb->CallFunction(in, nullptr, nullptr, &n);
        } else if (word == L"LATE") {
            VARIANT key;
            key.vt = VT_BSTR;
            key.bstrVal = in;
            DISPPARAMS params{&key, nullptr, 1, 0};
            VARIANT result;
            VariantInit(&result);
            hr = cb->Invoke(DISPID_CAI_GETTEXT, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                            nullptr);
            VariantClear(&result);
        }
        SysFreeString(in);
        SysFreeString(out);
        cb->Release();
        return hr;
    }
    HRESULT Reserved8() override { return E_FAIL; }
    HRESULT Reserved9() override { return E_FAIL; }
    HRESULT Reserved10() override { return E_FAIL; }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_ICAI_Call) return static_cast<ICAI_Call*>(this);
        return ComObject::FindInterface(riid);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return com::HandOut(new com::ClassFactory<CaiCall>, riid, ppv);
}
