// ActiveX controls in dialogs: made by class id, driven by DISPID through
// InvokeHelper, their events delivered to the dialog's event sink map.
#include <atomic>
#include <cstdarg>
#include <cwchar>
#include <vector>

#include "UiInternal.h"
#include "com/OCIdl.h"
#include "ui/ControlState.h"
#include "ui/OleControl.h"

namespace {

// Until AfxEnableControlContainer sets this, MakeOleControl returns null whatever class id it
// gets.
std::atomic<bool> gContainerEnabled{false};

// Calls the handler of the dialog's event sink map (its class's entries
// before its base class's) for an event of the control `id`.
HRESULT DeliverEvent(HWND dialog, UINT id, DISPID dispid, DISPPARAMS* params) {
    CWnd* target = CWnd::FromHandlePermanent(dialog);
    // Without a permanent CWnd there is no sink map to search, so the event is dropped and
    // reported as handled.
    if (!target) return S_OK;
    for (const ui::EventSinkMap* map = target->GetEventSinkMap(); map;
         map = map->base ? map->base() : nullptr) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const ui::EventSinkEntry& e = map->entries[i];
            // The first match ends the search, so a derived class's handler hides its base's; its
            // HRESULT goes back to the control.
            if (e.id == id && e.dispid == dispid && e.fn) return e.fn(target, params);
        }
    }
    return S_OK; // an event nobody handles
}

// The dialog's connection to one control's events.
class EventSink : public IDispatch {
public:
    explicit EventSink(HWND control) : m_control(control) {}
    virtual ~EventSink() = default;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            // The pointer handed out carries its own reference, which the receiver must release.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is copied first, because the member no longer exists after the delete.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        // The connection point may hold the sink longer than the window exists; events that come
        // after that are dropped.
        if (!IsWindow(m_control)) return S_OK;
        // Parent and id are read at each event instead of being stored, so the event goes to
        // whichever dialog is the parent at that moment.
        return DeliverEvent(GetParent(m_control), static_cast<UINT>(GetDlgCtrlID(m_control)), dispid, params);
    }

private:
    HWND m_control;
    // Starts at one for the creator; ConnectOleControl gives that reference up once Advise has
    // been tried.
    std::atomic<ULONG> m_refs{1};
};

} // namespace

namespace ui {

// Owns one reference to the control and, once events are connected, one to its connection point.
// The pointer `point` is set only after a successful Advise, so when it is not null the cookie is
// valid. Copying is disabled because two copies would release the same references twice.
struct OleSite {
    IUnknown* control = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    OleSite() = default;
    OleSite(const OleSite&) = delete;
    OleSite& operator=(const OleSite&) = delete;
    ~OleSite() {
        if (point) {
            // The connection is ended while both the point and the control are still held, and
            // only then are they released.
            point->Unadvise(cookie);
            point->Release();
        }
        if (control) control->Release();
    }
};

// Returns null when the container is not enabled, the class id does not parse or the object cannot
// be made. The control lives until the last holder of the shared site lets go.
std::shared_ptr<OleSite> MakeOleControl(const std::wstring& classId) {
    if (!gContainerEnabled) return nullptr;
    CLSID clsid{};
    if (FAILED(CLSIDFromString(classId.c_str(), &clsid))) return nullptr;
    auto site = std::make_shared<OleSite>();
    // Only in-process servers are accepted. On failure the new site goes away with null pointers,
    // which its destructor skips.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&site->control))) ||
        !site->control)
        return nullptr;
    return site;
}

void ResetControlContainerForTests() {
    gContainerEnabled = false;
}

// Needs the site to be in the window's state already. A window without a control is left alone,
// and a control that offers no IDispatch connection point simply stays unconnected.
void ConnectOleControl(HWND control) {
    WindowData* d = DataOf(control);
    if (!d || !d->state.ole || !d->state.ole->control) return;
    OleSite& site = *d->state.ole;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(site.control->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(&container))) ||
        !container)
        return; // a control without events
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(IID_IDispatch, &point)) && point) {
        auto* sink = new EventSink(control);
        // On success the reference to the point passes to the site, whose destructor releases it;
        // on failure it has no other owner and must be released here.
        if (SUCCEEDED(point->Advise(sink, &site.cookie)))
            site.point = point;
        else
            point->Release();
        // From here on the sink lives only as long as the connection point holds it.
        sink->Release();
    }
    container->Release();
}

// The arguments must already be in reverse order, and they stay the caller's to clear. A missing
// control and one without IDispatch both give E_NOINTERFACE.
HRESULT InvokeOleControl(HWND control, DISPID dispid, WORD flags, std::vector<VARIANT>& argsLastFirst,
                         VARIANT* result, EXCEPINFO* info) {
    WindowData* d = DataOf(control);
    if (!d || !d->state.ole || !d->state.ole->control) return E_NOINTERFACE;
    IDispatch* dispatch = nullptr;
    if (FAILED(d->state.ole->control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
        !dispatch)
        return E_NOINTERFACE;
    DISPPARAMS params{};
    params.rgvarg = argsLastFirst.empty() ? nullptr : argsLastFirst.data();
    params.cArgs = static_cast<UINT>(argsLastFirst.size());
    DISPID put = DISPID_PROPERTYPUT;
    // Automation requires the new value of a property to be a named argument, DISPID_PROPERTYPUT.
    // Named arguments come first in rgvarg, and with the list reversed that place holds the
    // caller's last argument, the value being put.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    UINT argError = 0;
    const HRESULT hr = dispatch->Invoke(dispid, IID_NULL, 0, flags, &params, result, info, &argError);
    // Balances the reference that QueryInterface added; the site keeps its own.
    dispatch->Release();
    return hr;
}

} // namespace ui

void AfxEnableControlContainer() {
    gContainerEnabled = true;
}

BOOL COleException::GetErrorMessage(LPTSTR text, UINT maxChars, UINT* help) const {
    if (help) *help = 0;
    if (!text || maxChars == 0) return FALSE;
    wchar_t buf[64];
    // Ten characters of text and eight hex digits, 18 in all, fit the buffer: E_INVALIDARG gives
    // "OLE error 80070057". The caller's buffer may be shorter, hence the truncating copy.
    std::swprintf(buf, 64, L"OLE error %08X", static_cast<unsigned>(m_sc));
    ui::CopyTruncated(buf, text, maxChars);
    return TRUE;
}

BOOL COleDispatchException::GetErrorMessage(LPTSTR text, UINT maxChars, UINT* help) const {
    // The help context is filled in even when the text buffer is refused.
    if (help) *help = m_dwHelpContext;
    if (!text || maxChars == 0) return FALSE;
    ui::CopyTruncated(m_strDescription.str(), text, maxChars);
    return TRUE;
}

void AfxThrowOleException(SCODE sc) {
    // Exceptions are thrown as pointers to heap objects, so a handler has to catch COleException*
    // and not a reference.
    throw new COleException(sc);
}

void AfxThrowOleDispatchException(WORD code, LPCTSTR description, UINT helpId) {
    throw new COleDispatchException(description, helpId, code);
}

// Returns the site's own pointer without adding a reference, so the caller must not release it.
// Null means no window or no control.
LPUNKNOWN CWnd::GetControlUnknown() {
    ui::WindowData* d = m_hWnd ? ui::DataOf(m_hWnd) : nullptr;
    return d && d->state.ole ? d->state.ole->control : nullptr;
}

// Calls a method or property of the hosted control. Each byte of pbParamInfo gives the type of one
// variadic argument, and a zero byte ends the list. The result is converted to vtRet and stored
// through pvRet, which must point to the matching type: LONG for VT_I4, BOOL for VT_BOOL, CString
// for VT_BSTR. Failures are thrown, as COleDispatchException when the control raised an exception
// and as COleException otherwise.
void CWnd::InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...) {
    // The arguments as the VTS bytes name them, then last first for DISPPARAMS.
    std::vector<VARIANT> args;
    va_list ap;
    va_start(ap, pbParamInfo);
    for (const BYTE* p = pbParamInfo; p && *p; ++p) {
        VARIANT v;
        VariantInit(&v);
        v.vt = *p;
        switch (*p) {
        case VT_I2:
            // Variadic arguments arrive promoted, short and byte as int and float as double, so
            // they are read in the wider type and then narrowed.
            v.iVal = static_cast<SHORT>(va_arg(ap, int));
            break;
        case VT_I4:
            v.lVal = static_cast<LONG>(va_arg(ap, long)); // the platform's long is 32 bits
            break;
        case VT_R4:
            v.fltVal = static_cast<FLOAT>(va_arg(ap, double));
            break;
        case VT_R8:
            v.dblVal = va_arg(ap, double);
            break;
        case VT_BOOL:
            // VARIANT_TRUE is -1, so a C++ TRUE of 1 has to be mapped, not copied.
            v.boolVal = va_arg(ap, int) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_ERROR:
            v.scode = static_cast<SCODE>(va_arg(ap, long));
            break;
        case VT_I1:
        case VT_UI1:
            // Signed and unsigned bytes share the same storage in the union, so one case serves
            // both.
            v.bVal = static_cast<BYTE>(va_arg(ap, int));
            break;
        case VT_BSTR: {
            const wchar_t* text = va_arg(ap, const wchar_t*);
            // The control expects a real BSTR, so the text is copied, and a null pointer becomes
            // an empty string. VariantClear frees the copy after the call.
            v.bstrVal = SysAllocString(text ? text : L"");
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN:
            v.punkVal = va_arg(ap, IUnknown*);
            // Balances the Release that VariantClear does on this argument later.
            if (v.punkVal) v.punkVal->AddRef();
            break;
        case VT_VARIANT: {
            const VARIANT* given = va_arg(ap, const VARIANT*);
            // VariantCopy clears its target first, so the target must be a valid empty variant and
            // not one marked VT_VARIANT. The copy takes the type of the given value; a null
            // pointer leaves it empty.
            v.vt = VT_EMPTY;
            if (given) VariantCopy(&v, given);
            break;
        }
        default:
            va_end(ap);
            // The throw leaves the function, so the arguments collected so far must be cleared
            // before it.
            for (VARIANT& a : args)
                VariantClear(&a);
            AfxThrowOleException(E_INVALIDARG);
        }
        args.push_back(v);
    }
    va_end(ap);
    // Arguments 1, 2, 3 become 3, 2, 1. These are bitwise copies that share strings and references
    // with args, so only args is cleared below.
    std::vector<VARIANT> lastFirst(args.rbegin(), args.rend());
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    HRESULT hr =
        ui::InvokeOleControl(m_hWnd, dispid, flags, lastFirst, vtRet == VT_EMPTY ? nullptr : &result, &info);
    for (VARIANT& a : args)
        VariantClear(&a);
    if (hr == DISP_E_EXCEPTION) {
        // The text is copied before its BSTR is freed; the strings of EXCEPINFO belong to the
        // caller of Invoke.
        const std::wstring description = info.bstrDescription ? info.bstrDescription : L"";
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        AfxThrowOleDispatchException(info.wCode, description.c_str(), info.dwHelpContext);
    }
    if (FAILED(hr)) AfxThrowOleException(hr);
    if (vtRet == VT_EMPTY || !pvRet) {
        // A result that nobody wants may still own a string or an object.
        VariantClear(&result);
        return;
    }
    // A control may answer in another type: a VT_I4 result of 5 asked for as VT_R8 becomes 5.0.
    // VT_VARIANT takes the result as it came.
    if (vtRet != VT_VARIANT && result.vt != vtRet) {
        VARIANT converted;
        VariantInit(&converted);
        hr = VariantChangeType(&converted, &result, 0, vtRet);
        VariantClear(&result);
        if (FAILED(hr)) AfxThrowOleException(hr);
        // A bitwise hand-over: result now owns the value, so converted must not be cleared.
        result = converted;
    }
    switch (vtRet) {
    case VT_I2:
        *static_cast<SHORT*>(pvRet) = result.iVal;
        break;
    case VT_I4:
        *static_cast<LONG*>(pvRet) = result.lVal;
        break;
    case VT_R4:
        *static_cast<FLOAT*>(pvRet) = result.fltVal;
        break;
    case VT_R8:
        *static_cast<double*>(pvRet) = result.dblVal;
        break;
    case VT_BOOL:
        *static_cast<BOOL*>(pvRet) = result.boolVal ? TRUE : FALSE;
        break;
    case VT_I1:
    case VT_UI1:
        *static_cast<BYTE*>(pvRet) = result.bVal;
        break;
    case VT_BSTR:
        *static_cast<CString*>(pvRet) = result.bstrVal ? result.bstrVal : L"";
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // The caller owns the reference.
        *static_cast<IUnknown**>(pvRet) = result.punkVal;
        // Marked empty so that the last VariantClear does not release the reference just handed
        // over.
        result.vt = VT_EMPTY;
        break;
    // The whole value moves to the caller, who must clear it. The target is overwritten as it is,
    // so it should hold nothing that still needs clearing.
    case VT_VARIANT:
        *static_cast<VARIANT*>(pvRet) = result;
        result.vt = VT_EMPTY;
        break;
    default:
        VariantClear(&result);
        AfxThrowOleException(E_INVALIDARG);
    }
    VariantClear(&result);
}
