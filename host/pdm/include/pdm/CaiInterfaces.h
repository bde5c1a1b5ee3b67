// The PDM's CAD-integration interfaces (its type library cai_dll.tlb), as the
// PDM link uses them: the PDM calls ICAI_Call of the integration module with
// its callback object, and the module (and the host plug-in) call the PDM
// back through ICAI_Callback. Both are dual interfaces: the vtable slots
// after IDispatch are fixed, the dispatch ids are those given here.
#pragma once

#include "com/OleAuto.h"

// {5D44F092-D3C1-11D3-8314-00A0C98B5456}
inline const IID IID_ICAI_Call = {
    0x5D44F092, 0xD3C1, 0x11D3, {0x83, 0x14, 0x00, 0xA0, 0xC9, 0x8B, 0x54, 0x56}};
// {5D44F090-D3C1-11D3-8314-00A0C98B5456}
inline const IID IID_ICAI_Callback = {
    0x5D44F090, 0xD3C1, 0x11D3, {0x83, 0x14, 0x00, 0xA0, 0xC9, 0x8B, 0x54, 0x56}};

// Dispatch ids of ICAI_Callback.
inline constexpr DISPID DISPID_CAI_CALLFUNCTION = 1;
inline constexpr DISPID DISPID_CAI_GETTEXT = 5;
inline constexpr DISPID DISPID_CAI_EVALUATE = 6;
// Dispatch id of ICAI_Call::Call.
inline constexpr DISPID DISPID_CAI_CALL = 1;

// The PDM's object for one call or one drawing.
struct ICAI_Callback : public IDispatch {
    // Slot 7: calls the PDM function `name` with up to two text arguments
    // (null when left out); its integer result. A failure: the PDM is gone.
    virtual HRESULT CallFunction(BSTR name, BSTR argument1, BSTR argument2, LONG* result) = 0;
    // Slots 8 to 10: operations of the PDM that the link does not use.
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    // Slot 11: the catalogue text of `key`.
    virtual HRESULT GetText(BSTR key, BSTR* text) = 0;
    // Slot 12: the PDM's evaluation of a macro expression.
    virtual HRESULT Evaluate(BSTR expression, BSTR* result) = 0;
};

// The integration module's entry, called by the PDM.
struct ICAI_Call : public IDispatch {
    // Slot 7: `argument` holds a SAFEARRAY of two VARIANT strings, the
    // command word and its argument.
    virtual HRESULT Call(IDispatch* callback, VARIANT argument) = 0;
    // Slots 8 to 10.
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
};
