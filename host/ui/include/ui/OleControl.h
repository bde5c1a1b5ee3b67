// ActiveX controls in dialogs, as the framework contains them. After
// AfxEnableControlContainer a dialog template may hold a control by its class
// id ("{90EC9093-...}"); the dialog creates it with CoCreateInstance (a
// control that cannot be created makes the dialog fail, DoModal gives -1) and
// connects itself to the control's events. Code drives the control through
// CWnd::InvokeHelper by DISPID (the wrapper classes a class wizard writes)
// and reaches its IUnknown with CWnd::GetControlUnknown; the control's events
// reach the handlers of the dialog's event sink map:
//
//   class CColorDlg : public CPropertyPage {
//       void OnSelChangedColor(LONG oldColour, LONG newColour);
//       DECLARE_EVENTSINK_MAP()
//   };
//   BEGIN_EVENTSINK_MAP(CColorDlg, CPropertyPage)
//       ON_EVENT(CColorDlg, 1028, 1, CColorDlg::OnSelChangedColor, VTS_I4 VTS_I4)
//   END_EVENTSINK_MAP()
//
// The parameter types of InvokeHelper and of event handlers are named by the
// VTS_ strings. A VT_I4 is the platform's 32-bit LONG (results are stored as
// LONG, arguments read as the platform's long and cut to 32 bits); a VT_BSTR
// result is stored into a CString, a VT_BSTR argument is a wide text.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "com/OleAuto.h"
#include "ui/File.h"

class CCmdTarget;

// Allows dialogs of the process to contain ActiveX controls.
void AfxEnableControlContainer();

// Parameter type strings (one byte per parameter, the VARTYPE).
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A" // VT_ERROR
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_I1 "\x10"
#define VTS_UI1 "\x11"

// A failed automation call (InvokeHelper): COleDispatchException when the
// object raised an exception (DISP_E_EXCEPTION, with its description), else
// COleException with the failure's SCODE.
class COleException : public CException {
public:
    explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
    BOOL GetErrorMessage(LPTSTR text, UINT maxChars, UINT* helpContext = nullptr) const override;
    SCODE m_sc;
};

class COleDispatchException : public CException {
public:
    COleDispatchException(LPCTSTR description, UINT helpId, WORD code)
        : m_wCode(code), m_strDescription(description), m_dwHelpContext(helpId) {}
    BOOL GetErrorMessage(LPTSTR text, UINT maxChars, UINT* helpContext = nullptr) const override;
    WORD m_wCode;
    CString m_strDescription;
    DWORD m_dwHelpContext;
    CString m_strHelpFile;
    CString m_strSource;
    SCODE m_scError = S_OK;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD code, LPCTSTR description, UINT helpId = 0);

namespace ui {

// An event handler: the converted arguments of the event, in order.
using EventFn = std::function<HRESULT(CCmdTarget*, DISPPARAMS*)>;

struct EventSinkEntry {
    UINT id = 0;       // the control's id
    DISPID dispid = 0; // the event
    EventFn fn;
};

struct EventSinkMap {
    const EventSinkMap* (*base)();
    const EventSinkEntry* entries;
    std::size_t count;
};

// An argument of the VARTYPE its VTS byte names, as the handler's parameter type.
template <class A> A FromVariant(const VARIANT& v) {
    if constexpr (std::is_same_v<A, LPCWSTR> || std::is_same_v<A, LPWSTR>) {
        return v.bstrVal ? v.bstrVal : const_cast<LPWSTR>(L"");
    } else if constexpr (std::is_floating_point_v<A>) {
        return v.vt == VT_R4 ? static_cast<A>(v.fltVal) : static_cast<A>(v.dblVal);
    } else if constexpr (std::is_pointer_v<A>) {
        return reinterpret_cast<A>(v.punkVal);
    } else {
        switch (v.vt) {
        case VT_I2:
            return static_cast<A>(v.iVal);
        case VT_BOOL:
            return static_cast<A>(v.boolVal ? 1 : 0);
        case VT_I1:
        case VT_UI1:
            return static_cast<A>(v.bVal);
        default:
            return static_cast<A>(v.lVal);
        }
    }
}

template <class T, class R, class... A, std::size_t... I>
HRESULT CallEvent(T* target, R (T::*f)(A...), std::array<VARIANT, sizeof...(A)>& args,
                  std::index_sequence<I...>) {
    (target->*f)(FromVariant<A>(args[I])...);
    return S_OK;
}

// The handler of an ON_EVENT entry: checks the count, converts each
// argument to the VTS type (DISP_E_TYPEMISMATCH when it cannot be), calls.
template <class T, class R, class... A> EventFn EventHandler(R (T::*f)(A...), const char* vts) {
    return [f, types = std::string(vts)](CCmdTarget* target, DISPPARAMS* params) -> HRESULT {
        constexpr std::size_t n = sizeof...(A);
        const UINT given = params ? params->cArgs : 0;
        if (given != n || types.size() != n) {
            return DISP_E_BADPARAMCOUNT;
        }
        std::array<VARIANT, n> args{};
        HRESULT hr = S_OK;
        for (std::size_t i = 0; i < n; ++i) {
            VariantInit(&args[i]);
            if (SUCCEEDED(hr)) {
                // The arguments come last first.
                hr = VariantChangeType(&args[i], &params->rgvarg[n - 1 - i], 0,
                                       static_cast<VARTYPE>(static_cast<unsigned char>(types[i])));
            }
        }
        if (SUCCEEDED(hr)) {
            hr = CallEvent(static_cast<T*>(target), f, args, std::index_sequence_for<A...>{});
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
        for (VARIANT& v : args) {
            VariantClear(&v);
        }
        return hr;
    };
}

} // namespace ui

#define DECLARE_EVENTSINK_MAP()                                                                              \
public:                                                                                                      \
    const ui::EventSinkMap* GetEventSinkMap() const override;                                                \
    static const ui::EventSinkMap* GetThisEventSinkMap();

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                             \
    const ui::EventSinkMap* theClass::GetEventSinkMap() const {                                              \
        return GetThisEventSinkMap();                                                                        \
    }                                                                                                        \
    const ui::EventSinkMap* theClass::GetThisEventSinkMap() {                                                \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const ui::EventSinkEntry entries[] = {

#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams)                                                \
    ui::EventSinkEntry{static_cast<UINT>(id), static_cast<DISPID>(dispid),                                   \
                       ui::EventHandler<ThisClass>(&pfnHandler, vtsParams)},

#define END_EVENTSINK_MAP()                                                                                  \
    ui::EventSinkEntry {}                                                                                    \
    }                                                                                                        \
    ;                                                                                                        \
    static const ui::EventSinkMap map{&TheBaseClass::GetThisEventSinkMap, entries,                           \
                                      sizeof(entries) / sizeof(entries[0]) - 1};                             \
    return &map;                                                                                             \
    }
