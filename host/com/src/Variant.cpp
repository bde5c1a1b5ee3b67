// VARIANT: clear, copy and the conversions among the types automation uses.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <limits>
#include <string>

#include "com/OleAuto.h"

namespace {

// True when a plain copy of the variant would share something that must be duplicated or counted.
// The VT_ARRAY test ignores VT_BYREF, so VariantCopy checks that flag first.
bool Owns(VARTYPE vt) {
    return (vt & VT_ARRAY) || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

// Takes a type code without flags. VT_VARIANT is listed because it is valid as an array element or
// behind a reference; Known refuses it when it stands alone.
bool KnownScalar(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// The gate that clear, copy and change put a type through before touching its payload. VT_EMPTY
// passes only on its own, while VT_VARIANT passes only with a flag, since a variant cannot
// directly hold another one.
bool Known(VARTYPE vt) {
    if (vt & VT_ARRAY) {
        return !(vt & VT_BYREF) && KnownScalar(vt & VT_TYPEMASK) && (vt & VT_TYPEMASK) != VT_EMPTY;
    }
    if (vt & VT_BYREF) {
        return KnownScalar(vt & VT_TYPEMASK) && (vt & VT_TYPEMASK) != VT_EMPTY;
    }
    return KnownScalar(vt) && vt != VT_VARIANT;
}

// The numeric value of a scalar variant.
bool NumberOf(const VARIANT& v, double& out) {
    // Strings are left to ParseNumber. VT_NULL, VT_ERROR, VT_CY and the object types reach the
    // default, which Convert turns into a type mismatch.
    switch (v.vt) {
    case VT_EMPTY:
        out = 0;
        return true;
    case VT_I2:
        out = v.iVal;
        return true;
    case VT_I4:
    case VT_INT:
        out = v.lVal;
        return true;
    case VT_R4:
        out = v.fltVal;
        return true;
    case VT_R8:
    case VT_DATE:
        out = v.dblVal;
        return true;
    case VT_BOOL:
        // Automation's true has all bits set, so it counts as -1 and not 1. Any nonzero boolVal
        // gives the same -1.
        out = v.boolVal ? -1 : 0;
        return true;
    case VT_I1:
        out = v.cVal;
        return true;
    case VT_UI1:
        out = v.bVal;
        return true;
    case VT_UI2:
        out = v.uiVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        out = v.ulVal;
        return true;
    default:
        return false;
    }
}

std::wstring Trim(std::wstring_view text) {
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && std::iswspace(static_cast<wint_t>(text[a]))) {
        ++a;
    }
    // The b > a test stops blank text from being scanned past its start: for two blanks a is
    // already 2, equal to b, and the result is empty.
    while (b > a && std::iswspace(static_cast<wint_t>(text[b - 1]))) {
        --b;
    }
    return std::wstring(text.substr(a, b - a));
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
    const std::size_t n = std::wcslen(b);
    // Equal length comes first, so that the loop can index both strings and a mere prefix such as
    // "Tru" does not match "True".
    if (a.size() != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A number in the C form: optional sign, digits with ".", optional exponent.
bool ParseNumber(BSTR text, double& out) {
    // The length comes from the BSTR and not from a terminator, so a NUL inside the text stays
    // part of it and makes the parse fail. A null BSTR reads as empty text, which is no number.
    const std::wstring t = Trim(text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view());
    if (t.empty() || t.size() > 350) {
        return false;
    }
    std::string narrow;
    for (wchar_t c : t) {
        // Only ASCII survives the narrowing below without changing its value, so digits of other
        // scripts are refused here.
        if (c > 0x7F) {
            return false;
        }
        narrow.push_back(static_cast<char>(c));
    }
    // from_chars takes a leading minus but no plus, so the plus is stepped over. The next test is
    // needed because "+-5" would then parse as -5.
    std::size_t start = narrow[0] == '+' ? 1 : 0;
    if (start == 1 && narrow.size() > 1 && narrow[1] == '-') {
        return false;
    }
    const char* end = narrow.data() + narrow.size();
    auto [ptr, ec] = std::from_chars(narrow.data() + start, end, out, std::chars_format::general);
    // The whole text must be used up, so "12abc" and "1,5" fail. from_chars also accepts "inf" and
    // "nan", which isfinite turns away. On failure out may already have been written, so callers
    // must look at the result first.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

std::wstring FormatNumber(double d) {
    char buffer[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". Large values switch to
    // an exponent, as in "1E+20", and negative zero loses its sign at the end.
    std::snprintf(buffer, sizeof buffer, "%.15G", d);
    std::wstring text;
    for (const char* p = buffer; *p; ++p) {
        text.push_back(static_cast<wchar_t>(*p));
    }
    return text == L"-0" ? L"0" : text;
}

// Rounds half to even and checks the range of an integer type.
template <class T> bool ToInteger(double d, T& out) {
    // A NaN would slip through the range test below, because its comparisons are all false, and
    // the cast would then be undefined.
    if (!std::isfinite(d)) {
        return false;
    }
    const double r = std::nearbyint(d);
    // The range is tested after rounding: for a 16-bit target 32767.4 becomes 32767 and fits,
    // while 32767.5 becomes 32768 and overflows. Halves go to the even neighbour, so 2.5 gives 2
    // and 3.5 gives 4.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max())) {
        return false;
    }
    out = static_cast<T>(r);
    return true;
}

HRESULT DefaultValue(IDispatch* object, VARIANT& out) {
    if (!object) {
        return DISP_E_TYPEMISMATCH;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&out);
    const HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &none, &out, nullptr, nullptr);
    // Whatever code the object failed with, the conversion reports a type mismatch.
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// Converts a non-reference source into out (initialised, empty).
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out, int depth) {
    // An equal type is a deep copy, and it must come before the refusals below: arrays, VT_NULL,
    // VT_ERROR and VT_CY can be "converted" only to themselves, and only here.
    if (src.vt == vt) {
        return VariantCopy(&out, &src);
    }
    if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) {
        return DISP_E_TYPEMISMATCH;
    }
    // An object stands for its default property unless another interface is wanted. That value may
    // be an object again, so the function calls itself.
    if (src.vt == VT_DISPATCH && vt != VT_UNKNOWN) {
        // The depth starts at 0, so five default values in a row are followed and a sixth is
        // refused. This ends the recursion for an object whose default value leads back to itself.
        if ((flags & VARIANT_NOVALUEPROP) || depth > 4) {
            return DISP_E_TYPEMISMATCH;
        }
        VARIANT value;
        HRESULT hr = DefaultValue(src.pdispVal, value);
        if (SUCCEEDED(hr)) {
            hr = Convert(value, flags, vt, out, depth + 1);
        }
        VariantClear(&value);
        return hr;
    }
    if (src.vt == VT_NULL || src.vt == VT_ERROR) {
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) {
            return DISP_E_TYPEMISMATCH;
        }
        // A null pointer has nothing to query, so it simply changes its type and stays null.
        if (!src.punkVal) {
            out.vt = vt;
            out.punkVal = nullptr;
            return S_OK;
        }
        void* p = nullptr;
        if (FAILED(src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p))) {
            return DISP_E_TYPEMISMATCH;
        }
        // The reference that QueryInterface added passes to out, so no AddRef follows; clearing
        // out releases it.
        out.vt = vt;
        out.punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    // Only VT_DISPATCH has a default property to read, so a plain IUnknown does not become text or
    // a number.
    if (src.vt == VT_UNKNOWN) {
        return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_BSTR) {
        std::wstring text;
        double d = 0;
        if (src.vt == VT_EMPTY) {
            text.clear();
        } else if (src.vt == VT_BOOL) {
            if (flags & VARIANT_ALPHABOOL) {
                text = src.boolVal ? L"True" : L"False";
            } else {
                text = src.boolVal ? L"-1" : L"0";
            }
        } else if (src.vt == VT_R4) {
            char buffer[32];
            // A float is good for about seven digits. Printed with fifteen, 0.1f would show as
            // 0.100000001490116; with seven it is "0.1".
            std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(src.fltVal));
            for (const char* p = buffer; *p; ++p) {
                text.push_back(static_cast<wchar_t>(*p));
            }
        } else if (NumberOf(src, d)) {
            text = FormatNumber(d);
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        out.bstrVal = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        // The type is set only after the allocation worked. Until then out still says VT_EMPTY, so
        // the caller can clear it without freeing anything.
        if (!out.bstrVal) {
            return E_OUTOFMEMORY;
        }
        out.vt = VT_BSTR;
        return S_OK;
    }
    double d = 0;
    if (src.vt == VT_BSTR) {
        // The words are tried before the number. Other text falls through to ParseNumber, so "2"
        // becomes true and "yes" is a mismatch.
        if (vt == VT_BOOL) {
            const std::wstring t = Trim(src.bstrVal ? src.bstrVal : L"");
            if (EqualsNoCase(t, L"True") || EqualsNoCase(t, L"#TRUE#")) {
                out.vt = VT_BOOL;
                out.boolVal = VARIANT_TRUE;
                return S_OK;
            }
            if (EqualsNoCase(t, L"False") || EqualsNoCase(t, L"#FALSE#")) {
                out.vt = VT_BOOL;
                out.boolVal = VARIANT_FALSE;
                return S_OK;
            }
        }
        if (!ParseNumber(src.bstrVal, d)) {
            return DISP_E_TYPEMISMATCH;
        }
    } else if (!NumberOf(src, d)) {
        return DISP_E_TYPEMISMATCH;
    }
    // Each case fills the payload and leaves out.vt alone, so an overflow return still hands back
    // a variant marked empty.
    switch (vt) {
    case VT_EMPTY:
        return DISP_E_TYPEMISMATCH;
    case VT_BOOL:
        // No rounding takes place here, so 0.25 is true although it would become 0 as an integer.
        out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_I2:
        if (!ToInteger(d, out.iVal)) {
            return DISP_E_OVERFLOW;
        }
        break;
    case VT_I4:
    case VT_INT:
        if (!ToInteger(d, out.lVal)) {
            return DISP_E_OVERFLOW;
        }
        break;
    case VT_I1:
        if (!ToInteger(d, out.cVal)) {
            return DISP_E_OVERFLOW;
        }
        break;
    case VT_UI1:
        if (!ToInteger(d, out.bVal)) {
            return DISP_E_OVERFLOW;
        }
        break;
    case VT_UI2:
        if (!ToInteger(d, out.uiVal)) {
            return DISP_E_OVERFLOW;
        }
        break;
    case VT_UI4:
    case VT_UINT:
        if (!ToInteger(d, out.ulVal)) {
            return DISP_E_OVERFLOW;
        }
        break;
    case VT_R4:
        // Only values too large are an overflow, such as 1E39; one too small for a float, such as
        // 1E-50, quietly becomes 0.
        if (std::fabs(d) > std::numeric_limits<float>::max()) {
            return DISP_E_OVERFLOW;
        }
        out.fltVal = static_cast<float>(d);
        break;
    case VT_R8:
    // A date is the number itself, taken unchanged. Text like "2024-01-01" has failed in
    // ParseNumber before this point.
    case VT_DATE:
        out.dblVal = d;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out.vt = vt;
    return S_OK;
}

} // namespace

// Overwrites without releasing, so it is for fresh storage or for a variant whose content has been
// freed or handed on.
void VariantInit(VARIANTARG* pvarg) {
    if (pvarg) {
        std::memset(pvarg, 0, sizeof(VARIANT));
        pvarg->vt = VT_EMPTY;
    }
}

// Frees what the variant owns and leaves it empty, so a second clear does nothing. What a VT_BYREF
// variant points to belongs to someone else and is left alone.
HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) {
        return E_INVALIDARG;
    }
    if (!Known(pvarg->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (!(pvarg->vt & VT_BYREF)) {
        if (pvarg->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(pvarg->parray);
            // When the array cannot be destroyed the variant keeps its type and pointer, so the
            // caller still holds it and can try again.
            if (FAILED(hr)) {
                return hr;
            }
        } else if (pvarg->vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if ((pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) && pvarg->punkVal) {
            pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

// The destination must be initialised, since its old content is cleared. The duplicate is made
// before that, so a failed copy leaves the destination as it was, and a source kept alive only by
// the destination is read in time.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) {
        return E_INVALIDARG;
    }
    if (!Known(pvargSrc->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (pvargDest == pvargSrc) {
        return S_OK;
    }
    VARIANT copy = *pvargSrc;
    if (!(copy.vt & VT_BYREF) && Owns(copy.vt)) {
        if (copy.vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
            if (FAILED(hr)) {
                return hr;
            }
        } else if (copy.vt == VT_BSTR) {
            if (pvargSrc->bstrVal) {
                // Copied by byte length, so embedded NULs and an odd number of bytes survive.
                copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                                     SysStringByteLen(pvargSrc->bstrVal));
                if (!copy.bstrVal) {
                    return E_OUTOFMEMORY;
                }
            }
        } else if (copy.punkVal) {
            copy.punkVal->AddRef();
        }
    }
    const HRESULT cleared = VariantClear(pvargDest);
    if (FAILED(cleared)) {
        // The destination refused to be cleared, so the duplicate made above has no owner and must
        // be given up.
        VariantClear(&copy);
        return cleared;
    }
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (!pvarDest || !pvargSrc) {
        return E_INVALIDARG;
    }
    if (!(pvargSrc->vt & VT_BYREF)) {
        return VariantCopy(pvarDest, pvargSrc);
    }
    if (!Known(pvargSrc->vt) || !pvargSrc->byref) {
        return pvargSrc->byref ? DISP_E_BADVARTYPE : E_INVALIDARG;
    }
    const VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    if (vt == VT_VARIANT) {
        // Just one level of reference is followed. VariantCopy would copy an inner reference as a
        // pointer, and the result would not be the independent value this function promises.
        if (pvargSrc->pvarVal->vt & VT_BYREF) {
            return E_INVALIDARG;
        }
        return VariantCopy(pvarDest, pvargSrc->pvarVal);
    }
    // A borrowed view of the target: it takes no reference and duplicates nothing, so it must not
    // be cleared.
    VARIANT direct;
    VariantInit(&direct);
    direct.vt = vt;
    if (vt & VT_ARRAY) {
        direct.parray = *pvargSrc->pparray;
    } else {
        // Types are grouped by width; the union members start at the same address, so copying the
        // bytes through one member serves the others of that size. The default covers the
        // four-byte types.
        switch (vt) {
        case VT_I2:
        case VT_BOOL:
        case VT_UI2:
            std::memcpy(&direct.iVal, pvargSrc->byref, 2);
            break;
        case VT_I1:
        case VT_UI1:
            std::memcpy(&direct.bVal, pvargSrc->byref, 1);
            break;
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            std::memcpy(&direct.dblVal, pvargSrc->byref, 8);
            break;
        case VT_BSTR:
        case VT_UNKNOWN:
        case VT_DISPATCH:
            std::memcpy(&direct.byref, pvargSrc->byref, sizeof(void*));
            break;
        default:
            std::memcpy(&direct.lVal, pvargSrc->byref, 4);
            break;
        }
    }
    // The copy takes its own references to what the target owns.
    return VariantCopy(pvarDest, &direct);
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

// The locale has no name because it is not used: numbers and the words for true and false have one
// form whatever the caller passes.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags,
                            VARTYPE vt) {
    if (!pvargDest || !pvarSrc) {
        return E_INVALIDARG;
    }
    if (!Known(pvarSrc->vt) || (vt & VT_BYREF) || !Known(vt)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT source;
    VariantInit(&source);
    // Working on an independent copy lets source and destination be the same variant. Changing a
    // VT_BSTR "42" in place to VT_I4 copies the string, converts the copy, frees the original
    // below and stores 42.
    HRESULT hr = VariantCopyInd(&source, pvarSrc);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT result;
    VariantInit(&result);
    hr = (source.vt == VT_EMPTY && vt == VT_EMPTY) ? S_OK : Convert(source, wFlags, vt, result, 0);
    VariantClear(&source);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The destination is touched only once the conversion has succeeded, so a mismatch or overflow
    // leaves its old value in place.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *pvargDest = result;
    return S_OK;
}
