// The table behind dispatch objects, and late-bound calls by name.
#include "com/DispatchTable.h"

#include <cwctype>

#include "com/ComRuntime.h"

namespace com {
namespace {

// Compares without regard to case, one wchar_t at a time through towlower, so "fullname" finds
// L"FullName". Names of different length never match.
bool SameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// An optional argument left out by the caller arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. A
// VT_ERROR with another code counts as a real value.
bool IsMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

} // namespace

// Gives null for an index past the slots, for a slot nobody filled and for an argument marked as
// omitted, so callers need one test for "not given". The pointer leads into the caller's argument
// array and must not be kept after the call.
const VARIANT* DispCall::Arg(UINT i) const {
    if (i >= m_args.size() || !m_args[i]) {
        return nullptr;
    }
    const VARIANT* v = m_args[i];
    // A caller may pass a variable by reference as a VARIANT inside a VARIANT. One level is
    // followed, so that type and omission are judged on the inner value.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) {
        v = v->pvarVal;
    }
    return IsMissing(*v) ? nullptr : v;
}

// The typed getters Long, Double, Bool and String all go through here. Each failure records the
// argument's index, from which Invoke works out puArgErr; the caller's argument itself is not
// changed, as the conversion goes into `out`.
HRESULT DispCall::Convert(UINT i, VARTYPE vt, VARIANT& out) {
    VariantInit(&out);
    const VARIANT* v = Arg(i);
    if (!v) {
        m_argFailed = true;
        m_failedArg = i;
        return DISP_E_PARAMNOTFOUND;
    }
    const HRESULT hr = VariantChangeType(&out, v, 0, vt);
    if (FAILED(hr)) {
        m_argFailed = true;
        m_failedArg = i;
        // Only lack of memory keeps its own code. The text "abc" asked for as VT_I4 and a number
        // too large for VT_I4 both end as DISP_E_TYPEMISMATCH.
        return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT DispCall::Long(UINT i, LONG& out) {
    VARIANT v;
    const HRESULT hr = Convert(i, VT_I4, v);
    if (SUCCEEDED(hr)) {
        out = v.lVal;
    }
    return hr;
}

HRESULT DispCall::Double(UINT i, double& out) {
    VARIANT v;
    const HRESULT hr = Convert(i, VT_R8, v);
    if (SUCCEEDED(hr)) {
        out = v.dblVal;
    }
    return hr;
}

HRESULT DispCall::Bool(UINT i, bool& out) {
    VARIANT v;
    const HRESULT hr = Convert(i, VT_BOOL, v);
    if (SUCCEEDED(hr)) {
        out = v.boolVal != VARIANT_FALSE;
    }
    return hr;
}

HRESULT DispCall::String(UINT i, std::wstring& out) {
    VARIANT v;
    const HRESULT hr = Convert(i, VT_BSTR, v);
    if (SUCCEEDED(hr)) {
        // The length comes from the BSTR, not from a terminator, so embedded nulls survive. A null
        // BSTR has length 0 and gives an empty string.
        out.assign(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal));
        VariantClear(&v);
    }
    return hr;
}

// Converts nothing: the argument must be VT_DISPATCH, or VT_EMPTY for no object. The pointer is
// borrowed from the argument, so a handler that keeps it must add its own reference.
HRESULT DispCall::Dispatch(UINT i, IDispatch*& out) {
    const VARIANT* v = Arg(i);
    if (v && v->vt == VT_DISPATCH) {
        out = v->pdispVal;
        return S_OK;
    }
    if (v && v->vt == VT_EMPTY) {
        out = nullptr;
        return S_OK;
    }
    m_argFailed = true;
    m_failedArg = i;
    return v ? DISP_E_TYPEMISMATCH : DISP_E_PARAMNOTFOUND;
}

HRESULT DispCall::ReturnLong(LONG v) {
    VariantClear(&result);
    result.vt = VT_I4;
    result.lVal = v;
    return S_OK;
}

HRESULT DispCall::ReturnDouble(double v) {
    VariantClear(&result);
    result.vt = VT_R8;
    result.dblVal = v;
    return S_OK;
}

HRESULT DispCall::ReturnBool(bool v) {
    VariantClear(&result);
    result.vt = VT_BOOL;
    result.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DispCall::ReturnString(const std::wstring& v) {
    VariantClear(&result);
    result.bstrVal = SysAllocStringLen(v.c_str(), static_cast<UINT>(v.size()));
    if (!result.bstrVal) {
        return E_OUTOFMEMORY;
    }
    // The type is set only once the string exists; when allocation fails, the result stays
    // VT_EMPTY and can still be cleared.
    result.vt = VT_BSTR;
    return S_OK;
}

HRESULT DispCall::ReturnObject(IDispatch* v) {
    VariantClear(&result);
    // The result owns a reference of its own, apart from the caller's. Null is allowed and is
    // returned as a VT_DISPATCH without an object.
    if (v) {
        v->AddRef();
    }
    result.vt = VT_DISPATCH;
    result.pdispVal = v;
    return S_OK;
}

// Handlers return this value directly. It only stores the code and text; Invoke copies them into
// EXCEPINFO when it sees DISP_E_EXCEPTION.
HRESULT DispCall::Fail(HRESULT scode, const std::wstring& description) {
    m_scode = scode;
    m_description = description;
    return DISP_E_EXCEPTION;
}

const DispMember* DispatchTable::ById(DISPID id) const {
    for (auto& m : m_members) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

const DispMember* DispatchTable::ByName(std::wstring_view name) const {
    for (auto& m : m_members) {
        if (SameName(m.name, name)) {
            return &m;
        }
    }
    return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) const {
    if (!rgszNames || !rgDispId || cNames == 0) {
        return E_INVALIDARG;
    }
    // Presetting every id means that an early return, too, leaves unknown names marked as such.
    for (UINT i = 0; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
    }
    const DispMember* member = rgszNames[0] ? ByName(rgszNames[0]) : nullptr;
    if (!member) {
        return DISP_E_UNKNOWNNAME;
    }
    rgDispId[0] = member->id;
    HRESULT hr = S_OK;
    // The first name is the member, the others are its parameters, whose ids are their positions.
    // For a member with id 9 and parameters FullFileName and SaveAsType, asking for the member and
    // SaveAsType gives 9 and 1.
    for (UINT i = 1; i < cNames; ++i) {
        for (std::size_t p = 0; rgszNames[i] && p < member->params.size(); ++p) {
            if (SameName(member->params[p], rgszNames[i])) {
                rgDispId[i] = static_cast<DISPID>(p);
            }
        }
        if (rgDispId[i] == DISPID_UNKNOWN) {
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

HRESULT DispatchTable::Invoke(DISPID id, WORD wFlags, DISPPARAMS* params, VARIANT* pVarResult,
                              EXCEPINFO* pExcepInfo, UINT* puArgErr) const {
    const DispMember* member = ById(id);
    if (!member) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Lets a null parameter block pass the checks below as a call without arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) {
        params = &none;
    }
    if (params->cNamedArgs > params->cArgs || (params->cArgs > 0 && !params->rgvarg) ||
        (params->cNamedArgs > 0 && !params->rgdispidNamedArgs)) {
        return E_INVALIDARG;
    }
    const WORD put = wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    DispCall call;
    // A put is tried first, and PUT and PUTREF both reach the handler as DISPATCH_PROPERTYPUT.
    // When a caller sends METHOD and PROPERTYGET together, the method wins if the member has both
    // kinds.
    if (put && (member->kinds & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) {
        call.kind = DISPATCH_PROPERTYPUT;
    } else if ((wFlags & DISPATCH_METHOD) && (member->kinds & DISPATCH_METHOD)) {
        call.kind = DISPATCH_METHOD;
    } else if ((wFlags & DISPATCH_PROPERTYGET) && (member->kinds & DISPATCH_PROPERTYGET)) {
        call.kind = DISPATCH_PROPERTYGET;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }

    // Positional arguments stand after the named ones, last argument first.
    const UINT named = params->cNamedArgs;
    UINT positional = params->cArgs - named;
    bool putGiven = false;
    for (UINT j = 0; j < named; ++j) {
        if (params->rgdispidNamedArgs[j] == DISPID_PROPERTYPUT) {
            call.m_put = &params->rgvarg[j];
            putGiven = true;
        }
    }
    if (call.kind == DISPATCH_PROPERTYPUT && !putGiven) {
        // The value of a put is its last argument.
        if (positional == 0) {
            return DISP_E_PARAMNOTOPTIONAL;
        }
        call.m_put = &params->rgvarg[named];
        // The value leaves the positional count, so it cannot also fill a parameter slot.
        --positional;
    }
    const std::size_t slots = std::max<std::size_t>(member->params.size(), positional);
    // Only members that name their parameters limit the count; one without names accepts any
    // number of positional arguments.
    if (!member->params.empty() && positional > member->params.size()) {
        return DISP_E_BADPARAMCOUNT;
    }
    call.m_args.assign(slots, nullptr);
    const UINT firstPositional = params->cArgs - positional;
    for (UINT i = 0; i < positional; ++i) {
        // Undoes the reversed order: for a call (a, b, c) rgvarg holds c, b, a, and slot 0 reads
        // rgvarg[3 - 1 - 0], which is a.
        call.m_args[i] = &params->rgvarg[params->cArgs - 1 - i];
    }
    (void)firstPositional;
    for (UINT j = 0; j < named; ++j) {
        const DISPID p = params->rgdispidNamedArgs[j];
        if (p == DISPID_PROPERTYPUT) {
            continue;
        }
        if (p < 0 || static_cast<std::size_t>(p) >= member->params.size()) {
            if (puArgErr) {
                *puArgErr = j;
            }
            return DISP_E_PARAMNOTFOUND;
        }
        // Runs after the positional loop, so a named argument replaces a positional one in the
        // same slot.
        call.m_args[static_cast<std::size_t>(p)] = &params->rgvarg[j];
    }

    VariantInit(&call.result);
    const HRESULT hr = member->call(call);
    if (FAILED(hr)) {
        VariantClear(&call.result);
        if (call.m_argFailed && puArgErr) {
            // The index into rgvarg of the failing argument.
            const UINT i = call.m_failedArg;
            // Maps the slot back to rgvarg: with three positional arguments slot 0 is index 2. A
            // named argument for the slot takes precedence in the loop below, and a slot that was
            // never passed reports 0.
            UINT index = i < positional ? params->cArgs - 1 - i : 0;
            for (UINT j = 0; j < named; ++j) {
                if (params->rgdispidNamedArgs[j] == static_cast<DISPID>(i)) {
                    index = j;
                }
            }
            *puArgErr = index;
        }
        if (hr == DISP_E_EXCEPTION) {
            if (pExcepInfo) {
                *pExcepInfo = EXCEPINFO{};
                pExcepInfo->scode = call.m_scode;
                pExcepInfo->bstrSource = SysAllocString(m_source.c_str());
                pExcepInfo->bstrDescription = SysAllocString(call.m_description.c_str());
            }
            // The texts also become the thread's error info, for callers that passed no EXCEPINFO.
            SetErrorText(m_source, call.m_description);
        }
        return hr;
    }
    if (pVarResult) {
        // The result's ownership moves to the caller by plain copy, so call.result must not be
        // cleared on this path.
        VariantClear(pVarResult);
        *pVarResult = call.result;
    } else {
        VariantClear(&call.result);
    }
    return hr;
}

HRESULT CallByName(IDispatch* object, const std::wstring& name, WORD kind, std::vector<VARIANT> args,
                   VARIANT* result) {
    if (!object) {
        return E_POINTER;
    }
    // GetIDsOfNames takes a non-const string, hence the writable copy.
    std::wstring text = name;
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        for (auto& v : args) {
            VariantClear(&v);
        }
        return hr;
    }
    // A bitwise copy in the order Invoke expects. Both vectors now hold the same strings and
    // objects, so only this one is cleared after the call.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    // A put names its value with DISPID_PROPERTYPUT. After the reversal the last argument, the
    // value, stands at index 0, where the single named argument belongs; a put therefore needs at
    // least one argument.
    if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    if (result) {
        VariantInit(result);
    }
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr);
    for (auto& v : reversed) {
        VariantClear(&v);
    }
    return hr;
}

} // namespace com
