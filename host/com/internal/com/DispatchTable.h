// Dispatch objects by table: each member has a name, a DISPID, the kinds of
// call it takes (method, property get, put) and its parameter names; one
// handler per member gets the arguments in declaration order, named ones put
// in their place and missing ones as VT_ERROR/DISP_E_PARAMNOTFOUND.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/ComObject.h"
#include "com/DualInterface.h"
#include "com/OleAuto.h"

namespace com {

// One call of a member, as its handler sees it.
class DispCall {
public:
    WORD kind = DISPATCH_METHOD; // DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT
    VARIANT result{};            // what the call returns (VT_EMPTY at first)

    UINT Count() const { return static_cast<UINT>(m_args.size()); }
    // The argument as given, by reference resolved; null when missing.
    const VARIANT* Arg(UINT i) const;
    bool Missing(UINT i) const { return Arg(i) == nullptr; }
    // The value a property put assigns.
    const VARIANT* PutValue() const { return m_put; }

    // Typed access: DISP_E_PARAMNOTFOUND when missing, DISP_E_TYPEMISMATCH
    // when the argument does not convert; the failing index is reported to
    // the caller of Invoke.
    HRESULT Long(UINT i, LONG& out);
    HRESULT Double(UINT i, double& out);
    HRESULT Bool(UINT i, bool& out);
    HRESULT String(UINT i, std::wstring& out);
    HRESULT Dispatch(UINT i, IDispatch*& out); // a borrowed pointer, may be null
    // The same with a default for a missing argument.
    HRESULT Long(UINT i, LONG def, LONG& out) { return Missing(i) ? (out = def, S_OK) : Long(i, out); }
    HRESULT String(UINT i, const std::wstring& def, std::wstring& out) {
        return Missing(i) ? (out = def, S_OK) : String(i, out);
    }
    HRESULT Bool(UINT i, bool def, bool& out) { return Missing(i) ? (out = def, S_OK) : Bool(i, out); }
    HRESULT Double(UINT i, double def, double& out) {
        return Missing(i) ? (out = def, S_OK) : Double(i, out);
    }

    // Results.
    HRESULT ReturnLong(LONG v);
    HRESULT ReturnDouble(double v);
    HRESULT ReturnBool(bool v);
    HRESULT ReturnString(const std::wstring& v);
    // Takes a reference of its own.
    HRESULT ReturnObject(IDispatch* v);
    // A failure with a description: DISP_E_EXCEPTION with the exception info
    // filled, and the thread's error info set.
    HRESULT Fail(HRESULT scode, const std::wstring& description);

private:
    friend class DispatchTable;
    HRESULT Convert(UINT i, VARTYPE vt, VARIANT& out);

    std::vector<const VARIANT*> m_args;
    const VARIANT* m_put = nullptr;
    UINT m_failedArg = 0;
    bool m_argFailed = false;
    std::wstring m_source;
    std::wstring m_description;
    HRESULT m_scode = S_OK;
};

struct DispMember {
    std::wstring name;
    DISPID id = 0;
    WORD kinds = DISPATCH_METHOD;
    std::vector<std::wstring> params;
    std::function<HRESULT(DispCall&)> call;
};

class DispatchTable {
public:
    explicit DispatchTable(std::wstring source = L"") : m_source(std::move(source)) {}

    void Add(DispMember member) { m_members.push_back(std::move(member)); }
    void Add(const std::wstring& name, DISPID id, WORD kinds, std::vector<std::wstring> params,
             std::function<HRESULT(DispCall&)> call) {
        m_members.push_back({name, id, kinds, std::move(params), std::move(call)});
    }
    const DispMember* ById(DISPID id) const;
    const DispMember* ByName(std::wstring_view name) const;

    HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) const;
    HRESULT Invoke(DISPID id, WORD wFlags, DISPPARAMS* params, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) const;

private:
    std::wstring m_source;
    std::vector<DispMember> m_members;
};

// An IDispatch object whose members are a table; Extra are further
// interfaces the derived class implements (and maps in FindInterface).
template <class... Extra> class DispatchObject : public ComObject<IDispatch, Extra...> {
public:
    explicit DispatchObject(std::wstring source = L"") : m_table(std::move(source)) {}

    HRESULT GetTypeInfoCount(UINT* pctinfo) override { return pctinfo ? (*pctinfo = 0, S_OK) : E_INVALIDARG; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) {
            *ppTInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
        return m_table.GetIDsOfNames(rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* params, VARIANT* pVarResult,
                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        return m_table.Invoke(id, wFlags, params, pVarResult, pExcepInfo, puArgErr);
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch) {
            return static_cast<IDispatch*>(this);
        }
        return ComObject<IDispatch, Extra...>::FindInterface(riid);
    }

    DispatchTable m_table;
};

// A table object that is also the dual interface I (derived from IDispatch):
// QueryInterface gives it for IDispatch and for `iid`, and Dual() calls the
// table by dispatch id, for I's methods.
template <class I> class DualDispatchObject : public ComObject<I> {
public:
    DualDispatchObject(const IID& iid, std::wstring source) : m_table(std::move(source)), m_iid(iid) {}

    HRESULT GetTypeInfoCount(UINT* pctinfo) override { return pctinfo ? (*pctinfo = 0, S_OK) : E_INVALIDARG; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) {
            *ppTInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
        return m_table.GetIDsOfNames(rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* params, VARIANT* pVarResult,
                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        return m_table.Invoke(id, wFlags, params, pVarResult, pExcepInfo, puArgErr);
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == m_iid) {
            return static_cast<I*>(this);
        }
        return ComObject<I>::FindInterface(riid);
    }
    DualCaller Dual() { return DualCaller(this, IID_NULL); }

    DispatchTable m_table;

private:
    IID m_iid;
};

// Calls a member of an object by name (the client side of late binding):
// args in declaration order, owned by the call (cleared after it); kind as
// for Invoke. The result goes to *result when given.
HRESULT CallByName(IDispatch* object, const std::wstring& name, WORD kind, std::vector<VARIANT> args,
                   VARIANT* result);

} // namespace com
