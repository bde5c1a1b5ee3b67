// The automation class that the PDM's integration module creates in the host
// (GetInterfaceObject "CRVNCmp.CRVNApplication17.1"): it hands over the PDM's
// callback for the current drawing, sets named values of the drawing's link,
// announces a drawing the PDM opens and inserts a drawing file. Calls from the
// PDM's process arrive through IDispatch::Invoke.
#pragma once

#include <atomic>
#include <string>

#include "crvncmp/CRVNcmpLib.h"

class CCRVNApplication17 : public ICRVNApplication17, public ISupportErrorInfo {
public:
    // outer: the controlling object when the class is aggregated, else null.
    explicit CCRVNApplication17(IUnknown* outer = nullptr);
    virtual ~CCRVNApplication17();
    CCRVNApplication17(const CCRVNApplication17&) = delete;
    CCRVNApplication17& operator=(const CCRVNApplication17&) = delete;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDispatch
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHOD(GetIDsOfNames)
    (REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    STDMETHOD(Invoke)
    (DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // ISupportErrorInfo
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override;
    // ICRVNApplication17
    STDMETHOD(SetCAICallback)(IDispatch* callback) override;
    STDMETHOD(SetSymbol)(BSTR name, BSTR value) override;
    STDMETHOD(InsertDrawing)(BSTR fileName) override;
    STDMETHOD(SetOpenDocFromCAI)() override;

    // The object's own IUnknown, which an aggregating object holds.
    IUnknown* Inner() { return &m_inner; }

private:
    // IUnknown of the object itself; the interfaces above delegate to the
    // controlling object while aggregated.
    struct InnerUnknown : IUnknown {
        CCRVNApplication17* self = nullptr;
        STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
        STDMETHOD_(ULONG, AddRef)() override;
        STDMETHOD_(ULONG, Release)() override;
    };

    std::atomic<ULONG> m_refs{1};
    InnerUnknown m_inner;
    IUnknown* m_outer;
};

// The class object of CCRVNApplication17.
HRESULT CmpGetClassObject(REFIID riid, void** ppv);

// The longest file name the symbol request carries: the engine reads its
// argument into 131 characters.
inline constexpr std::size_t kMaxSymbolFileName = 131;
