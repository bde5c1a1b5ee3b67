// An in-process server for the runtime's tests: a calculator automation class
// ("CorvaneTest.Calculator") and a class whose class object parses display
// names ("CorvaneTest.Item:<name>" gives the item moniker "!<name>").
#include <dlfcn.h>

#include <string>

#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "com/ObjIdl.h"
#include "com/Registrar.h"
#include "win/TextCodec.h"

namespace {

// These two values, which differ only in the last byte, are repeated as text in kScript; change
// both places together, or the registry will name a class that DllGetClassObject refuses.
const CLSID kCalculator = {0x6A1F0C10, 0x2B3D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x01}};
const CLSID kItem = {0x6A1F0C10, 0x2B3D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x02}};

// Live Calculator and ItemParser objects are counted here and server locks below; DllCanUnloadNow
// reads both.
long g_objects = 0;
long g_locks = 0;

// One script serves registering and unregistering. NoRemove keeps the shared CLSID and TypeLib
// keys when the script is undone, while ForceRemove replaces a class's own key as a whole.
// %MODULE% is filled in by RunScript with the path of this library.
const wchar_t* kScript = LR"(HKCR
{
    CorvaneTest.Calculator.1 = s 'Calculator Class'
    {
        CLSID = s '{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E601}'
    }
    CorvaneTest.Calculator = s 'Calculator Class'
    {
        CLSID = s '{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E601}'
        CurVer = s 'CorvaneTest.Calculator.1'
    }
    CorvaneTest.Item = s 'Item Parser'
    {
        CLSID = s '{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E602}'
    }
    NoRemove CLSID
    {
        ForceRemove {6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E601} = s 'Calculator Class'
        {
            ProgID = s 'CorvaneTest.Calculator.1'
            VersionIndependentProgID = s 'CorvaneTest.Calculator'
            'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'TypeLib' = s '{6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E6FF}'
        }
        ForceRemove {6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E602} = s 'Item Parser'
        {
            ProgID = s 'CorvaneTest.Item'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
    }
    NoRemove TypeLib
    {
        ForceRemove {6A1F0C10-2B3D-4E5F-8091-A2B3C4D5E6FF}
        {
            1.0 = s 'CorvaneTest 1.0 Type Library'
        }
    }
}
)";

class Calculator final : public com::DispatchObject<> {
public:
    Calculator() : DispatchObject(L"CorvaneTest.Calculator") {
        ++g_objects;
        // The second argument has a default of 0, so Add(5) returns 5; without the first the call
        // fails.
        m_table.Add(L"Add", 1, DISPATCH_METHOD, {L"a", L"b"}, [](com::DispCall& call) {
            double a = 0;
            double b = 0;
            HRESULT hr = call.Double(0, a);
            if (SUCCEEDED(hr)) {
                hr = call.Double(1, 0.0, b);
            }
            return FAILED(hr) ? hr : call.ReturnDouble(a + b);
        });
        // One handler serves both directions of the property: call.kind tells a read from a write,
        // and whatever is not a read is taken as a write.
        m_table.Add(L"Name", 2, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {}, [this](com::DispCall& call) {
            if (call.kind == DISPATCH_PROPERTYGET) {
                return call.ReturnString(m_name);
            }
            VARIANT text;
            VariantInit(&text);
            // Converting into a local VARIANT leaves the caller's value as it was and lets a
            // number be put as its text. A value with no text form gives a type mismatch and the
            // old name stays.
            const HRESULT hr = VariantChangeType(&text, call.PutValue(), 0, VT_BSTR);
            if (FAILED(hr)) {
                return DISP_E_TYPEMISMATCH;
            }
            // A null BSTR counts as an empty string, with length 0. Taking the length from
            // SysStringLen keeps characters after an embedded null.
            m_name.assign(text.bstrVal ? text.bstrVal : L"", SysStringLen(text.bstrVal));
            VariantClear(&text);
            return S_OK;
        });
        m_table.Add(L"Divide", 3, DISPATCH_METHOD, {L"a", L"b"}, [](com::DispCall& call) {
            double a = 0;
            double b = 0;
            HRESULT hr = call.Double(0, a);
            if (SUCCEEDED(hr)) {
                hr = call.Double(1, b);
            }
            if (FAILED(hr)) {
                return hr;
            }
            // Floating-point division by zero would quietly yield infinity or NaN, so it is turned
            // into an error with a description here.
            if (b == 0) {
                return call.Fail(E_INVALIDARG, L"Division by zero");
            }
            return call.ReturnDouble(a / b);
        });
        // Only the first argument is required: Join("a", "b") gives "a b", and Join("a") gives "a
        // " because the separator is added even when the second part is empty.
        m_table.Add(L"Join", 4, DISPATCH_METHOD, {L"first", L"second", L"separator"},
                    [](com::DispCall& call) {
                        std::wstring first;
                        std::wstring second;
                        std::wstring separator;
                        HRESULT hr = call.String(0, first);
                        if (SUCCEEDED(hr)) {
                            hr = call.String(1, L"", second);
                        }
                        if (SUCCEEDED(hr)) {
                            hr = call.String(2, L" ", separator);
                        }
                        return FAILED(hr) ? hr : call.ReturnString(first + separator + second);
                    });
        // DISPID_VALUE marks the default member, the one a caller reaches by using the object
        // without naming a member.
        m_table.Add(L"Value", DISPID_VALUE, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return call.ReturnLong(42); });
    }

protected:
    ~Calculator() override { --g_objects; }

private:
    std::wstring m_name = L"calc";
};

// The class object does the work itself: it is asked for as a class factory or as a parser, but
// creates no instances.
class ItemParser final : public com::ComObject<IClassFactory, IParseDisplayName> {
public:
    ItemParser() { ++g_objects; }

    HRESULT CreateInstance(IUnknown*, REFIID, void** ppv) override {
        if (ppv) {
            *ppv = nullptr;
        }
        return E_NOTIMPL;
    }
    // The comma operator returns S_OK after the count has changed. Each TRUE needs its matching
    // FALSE, since any count other than zero keeps the library loaded.
    HRESULT LockServer(BOOL fLock) override { return g_locks += fLock ? 1 : -1, S_OK; }
    HRESULT ParseDisplayName(IBindCtx*, LPOLESTR pszDisplayName, ULONG* pchEaten,
                             IMoniker** ppmkOut) override {
        if (!pszDisplayName || !pchEaten || !ppmkOut) {
            return E_INVALIDARG;
        }
        *pchEaten = 0;
        *ppmkOut = nullptr;
        const std::wstring text(pszDisplayName);
        // The first colon ends the class name, so "CorvaneTest.Item:a:b" gives the item "a:b".
        const std::size_t colon = text.find(L':');
        if (colon == std::wstring::npos) {
            return MK_E_SYNTAX;
        }
        const HRESULT hr = CreateItemMoniker(L"!", text.substr(colon + 1).c_str(), ppmkOut);
        // The whole text counts as consumed, prefix included: 20 characters for
        // "CorvaneTest.Item:abc". On failure the count stays 0.
        if (SUCCEEDED(hr)) {
            *pchEaten = static_cast<ULONG>(text.size());
        }
        return hr;
    }

protected:
    ~ItemParser() override { --g_objects; }
    // Each interface is a separate base with its own vtable pointer, so the cast must name the
    // right one before the pointer becomes void*.
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IClassFactory) {
            return static_cast<IClassFactory*>(this);
        }
        if (riid == IID_IParseDisplayName) {
            return static_cast<IParseDisplayName*>(this);
        }
        return ComObject::FindInterface(riid);
    }
};

// Finds the library's file by asking the loader which module contains this function's own address;
// empty when the loader cannot tell.
std::wstring OwnPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname) {
        return L"";
    }
    return win::Utf8ToWide(info.dli_fname);
}

HRESULT RunScript(bool registering) {
    IRegistrar* registrar = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar,
                                  reinterpret_cast<void**>(&registrar));
    if (FAILED(hr)) {
        return hr;
    }
    const std::wstring path = OwnPath();
    // The replacement has to be set before the script runs, because the script refers to it as
    // %MODULE%.
    registrar->AddReplacement(L"MODULE", path.c_str());
    hr = registering ? registrar->StringRegister(kScript) : registrar->StringUnregister(kScript);
    registrar->Release();
    return hr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            LPVOID* ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (rclsid == kCalculator) {
        // The factory is given the address of g_locks, so its locks land in the same count that
        // ItemParser::LockServer changes.
        return com::HandOut(new com::ClassFactory<Calculator>(&g_locks), riid, ppv);
    }
    if (rclsid == kItem) {
        return com::HandOut(new ItemParser, riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    // Unloading while an object or lock remains would leave callers with pointers into unmapped
    // code, so both counts must be zero.
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return RunScript(true);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return RunScript(false);
}
