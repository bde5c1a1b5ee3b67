// The PDM's callback and the host's automation objects as the module's tests
// fake them, in process: each records the calls it receives in one log.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ApplicationManager.h"
#include "com/AcadAutomation.h"
#include "com/ComObject.h"
#include "crvncmp/CRVNcmpLib.h"
#include "pdm/CaiInterfaces.h"

namespace caitest {

inline std::wstring Text(BSTR b) {
    return b ? std::wstring(b, SysStringLen(b)) : std::wstring(L"(null)");
}

// IDispatch of a fake: nothing late-bound.
template <class Primary> class FakeDispatch : public com::ComObject<Primary> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// The PDM's callback: macros, texts and function results as configured.
class FakeCallback final : public FakeDispatch<ICAI_Callback> {
public:
    std::map<std::wstring, std::wstring> macros;
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, LONG> functions;
    std::vector<std::wstring> log;
    std::function<void(const std::wstring&)> onFunction;
    std::function<void()> onEvaluate; // may throw, as a faulty PDM would
    ULONG Refs() {
        AddRef();
        return Release();
    }

    HRESULT CallFunction(BSTR name, BSTR a1, BSTR a2, LONG* result) override {
        const std::wstring n = Text(name);
        log.push_back(L"FUNC " + n + L" " + Text(a1) + (a2 ? L" " + Text(a2) : L""));
        if (onFunction) onFunction(n);
        auto it = functions.find(n);
        *result = it == functions.end() ? 0 : it->second;
        return S_OK;
    }
    HRESULT Reserved8() override { return E_FAIL; }
    HRESULT Reserved9() override { return E_FAIL; }
    HRESULT Reserved10() override { return E_FAIL; }
    HRESULT GetText(BSTR key, BSTR* text) override {
        const std::wstring k = Text(key);
        log.push_back(L"TEXT " + k);
        auto it = texts.find(k);
        *text = SysAllocString(it == texts.end() ? (L"<" + k + L">").c_str() : it->second.c_str());
        return S_OK;
    }
    HRESULT Evaluate(BSTR expression, BSTR* result) override {
        const std::wstring e = Text(expression);
        log.push_back(L"EVAL " + e);
        if (onEvaluate) onEvaluate();
        auto it = macros.find(e);
        *result = it == macros.end() ? nullptr : SysAllocString(it->second.c_str());
        return S_OK;
    }
    // The calls of one kind ("FUNC", "EVAL", "TEXT"), without the kind.
    std::vector<std::wstring> Calls(const std::wstring& kind) const {
        std::vector<std::wstring> out;
        for (const auto& l : log)
            if (l.rfind(kind + L" ", 0) == 0) out.push_back(l.substr(kind.size() + 1));
        return out;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_ICAI_Callback) return static_cast<ICAI_Callback*>(this);
        return ComObject::FindInterface(riid);
    }
};

struct HostLog {
    std::vector<std::wstring> calls;
    bool Has(const std::wstring& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

class FakeDocument final : public FakeDispatch<IAcadDocument> {
public:
    FakeDocument(HostLog& log, std::wstring name, bool readOnly)
        : m_log(log), name(std::move(name)), readOnly(readOnly) {}
    HostLog& m_log;
    std::wstring name;
    bool readOnly;
    HRESULT sendResult = S_OK;

    HRESULT get_Name(BSTR* n) override { return *n = SysAllocString(name.c_str()), S_OK; }
    HRESULT get_FullName(BSTR* n) override { return *n = SysAllocString(name.c_str()), S_OK; }
    HRESULT get_Path(BSTR* n) override { return *n = SysAllocString(L""), S_OK; }
    HRESULT get_ReadOnly(VARIANT_BOOL* r) override {
        return *r = readOnly ? VARIANT_TRUE : VARIANT_FALSE, S_OK;
    }
    HRESULT get_Saved(VARIANT_BOOL* s) override { return *s = VARIANT_TRUE, S_OK; }
    HRESULT get_Active(VARIANT_BOOL* a) override { return *a = VARIANT_TRUE, S_OK; }
    HRESULT Activate() override { return m_log.calls.push_back(L"Activate " + name), S_OK; }
    HRESULT Save() override { return S_OK; }
    HRESULT SaveAs(BSTR file, VARIANT type, VARIANT security) override {
        m_log.calls.push_back(L"SaveAs " + Text(file) +
                              (type.vt == VT_ERROR && security.vt == VT_ERROR ? L"" : L" +"));
        return S_OK;
    }
    HRESULT Close(VARIANT save, VARIANT file) override {
        m_log.calls.push_back(L"Close " + name + L" " + std::to_wstring(save.vt == VT_I4 ? save.lVal : -1) +
                              (file.vt == VT_ERROR ? L"" : L" +"));
        return S_OK;
    }
    HRESULT SendCommand(BSTR command) override {
        m_log.calls.push_back(L"SendCommand " + name + L" [" + Text(command) + L"]");
        return sendResult;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_IAcadDocument) return static_cast<IAcadDocument*>(this);
        return ComObject::FindInterface(riid);
    }
};

class FakeDocuments final : public FakeDispatch<IAcadDocuments> {
public:
    explicit FakeDocuments(HostLog& log) : m_log(log) {}
    ~FakeDocuments() override {
        for (auto* d : open)
            d->Release();
    }
    HostLog& m_log;
    std::vector<FakeDocument*> open;
    bool openReadOnly = false; // the host opens every drawing read-only

    FakeDocument* Make(const std::wstring& name, bool readOnly) {
        auto* d = new FakeDocument(m_log, name, readOnly);
        open.push_back(d);
        return d;
    }
    HRESULT Item(VARIANT index, IAcadDocument** doc) override {
        if (index.vt != VT_I4 || index.lVal < 0 || static_cast<size_t>(index.lVal) >= open.size())
            return E_INVALIDARG;
        return open[index.lVal]->QueryInterface(IID_IAcadDocument, reinterpret_cast<void**>(doc));
    }
    HRESULT get_Count(LONG* n) override { return *n = static_cast<LONG>(open.size()), S_OK; }
    HRESULT Add(VARIANT templ, IAcadDocument** doc) override {
        m_log.calls.push_back(L"Add " + (templ.vt == VT_BSTR ? Text(templ.bstrVal) : L"?"));
        return Make(L"Drawing" + std::to_wstring(open.size() + 1) + L".dwg", false)
            ->QueryInterface(IID_IAcadDocument, reinterpret_cast<void**>(doc));
    }
    HRESULT Open(BSTR name, VARIANT readOnly, VARIANT password, IAcadDocument** doc) override {
        const bool ro = readOnly.vt == VT_BOOL && readOnly.boolVal != VARIANT_FALSE;
        m_log.calls.push_back(L"Open " + Text(name) + (ro ? L" read-only" : L"") +
                              (password.vt == VT_ERROR ? L"" : L" +"));
        return Make(Text(name), ro || openReadOnly)
            ->QueryInterface(IID_IAcadDocument, reinterpret_cast<void**>(doc));
    }
    HRESULT Close() override { return S_OK; }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_IAcadDocuments) return static_cast<IAcadDocuments*>(this);
        return ComObject::FindInterface(riid);
    }
};

class FakeState final : public FakeDispatch<IAcadState> {
public:
    // Answers of IsQuiescent in turn; the last one repeats.
    std::vector<bool> answers{true};
    size_t asked = 0;
    HRESULT get_IsQuiescent(VARIANT_BOOL* q) override {
        const bool a = answers[std::min(asked, answers.size() - 1)];
        ++asked;
        *q = a ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_IAcadState) return static_cast<IAcadState*>(this);
        return ComObject::FindInterface(riid);
    }
};

class FakeLink final : public FakeDispatch<ICRVNApplication17> {
public:
    explicit FakeLink(HostLog& log) : m_log(log) {}
    HostLog& m_log;
    HRESULT SetCAICallback(IDispatch* callback) override {
        m_log.calls.push_back(callback ? L"SetCAICallback" : L"SetCAICallback null");
        return S_OK;
    }
    HRESULT SetSymbol(BSTR name, BSTR value) override {
        m_log.calls.push_back(L"SetSymbol " + Text(name) + L"=" + Text(value));
        return S_OK;
    }
    HRESULT InsertDrawing(BSTR file) override {
        m_log.calls.push_back(L"InsertDrawing " + Text(file));
        return S_OK;
    }
    HRESULT SetOpenDocFromCAI() override {
        m_log.calls.push_back(L"SetOpenDocFromCAI");
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_ICRVNApplication17)
            return static_cast<ICRVNApplication17*>(this);
        return ComObject::FindInterface(riid);
    }
};

class FakeApplication final : public FakeDispatch<IAcadApplication> {
public:
    FakeApplication() : documents(new FakeDocuments(log)), state(new FakeState), link(new FakeLink(log)) {}
    ~FakeApplication() override {
        documents->Release();
        state->Release();
        link->Release();
    }
    HostLog log;
    FakeDocuments* documents;
    FakeState* state;
    FakeLink* link;
    bool hasLink = true;
    FakeDocument* active = nullptr; // the active document, none when null
    bool activeFails = false;       // reading the active document fails

    HRESULT get_ActiveDocument(IAcadDocument** d) override {
        *d = nullptr;
        if (activeFails) return E_FAIL;
        if (!active) return S_OK; // as the host answers without a drawing
        return active->QueryInterface(IID_IAcadDocument, reinterpret_cast<void**>(d));
    }
    HRESULT get_Documents(IAcadDocuments** d) override {
        return documents->QueryInterface(IID_IAcadDocuments, reinterpret_cast<void**>(d));
    }
    HRESULT get_FullName(BSTR* n) override { return *n = SysAllocString(L"cvhost"), S_OK; }
    HRESULT get_Name(BSTR* n) override { return *n = SysAllocString(L"cvhost"), S_OK; }
    HRESULT get_Version(BSTR* n) override { return *n = SysAllocString(L"24"), S_OK; }
    HRESULT get_Visible(VARIANT_BOOL* v) override { return *v = VARIANT_TRUE, S_OK; }
    HRESULT put_Visible(VARIANT_BOOL) override { return S_OK; }
    HRESULT ListArx(VARIANT*) override { return E_NOTIMPL; }
    HRESULT LoadArx(BSTR name) override { return log.calls.push_back(L"LoadArx " + Text(name)), S_OK; }
    HRESULT GetInterfaceObject(BSTR progId, IDispatch** object) override {
        *object = nullptr;
        log.calls.push_back(L"GetInterfaceObject " + Text(progId));
        if (!hasLink || Text(progId) != L"CRVNCmp.CRVNApplication17.1") return E_FAIL;
        return link->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object));
    }
    HRESULT UnloadArx(BSTR) override { return S_OK; }
    HRESULT Quit() override { return log.calls.push_back(L"Quit"), S_OK; }
    HRESULT GetAcadState(IAcadState** s) override {
        return state->QueryInterface(IID_IAcadState, reinterpret_cast<void**>(s));
    }
    // The calls that begin with `prefix`.
    std::vector<std::wstring> Calls(const std::wstring& prefix) const {
        std::vector<std::wstring> out;
        for (const auto& c : log.calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IDispatch || riid == IID_IAcadApplication)
            return static_cast<IAcadApplication*>(this);
        return ComObject::FindInterface(riid);
    }
};

// A clock that does not wait: sleeps are counted (and may act), waits on
// the start event time out a given number of times, then take the event.
class FakeWaits final : public CAIWaits {
public:
    std::vector<DWORD> sleeps;
    std::function<void(size_t)> onSleep; // with the number of sleeps so far
    int timeouts = 0;
    std::atomic<int> waits{0};
    void Sleep(DWORD ms) override {
        sleeps.push_back(ms);
        if (onSleep) onSleep(sleeps.size());
    }
    DWORD Wait(HANDLE handle, DWORD ms) override {
        ++waits;
        if (timeouts > 0) {
            --timeouts;
            return WAIT_TIMEOUT;
        }
        return ::WaitForSingleObject(handle, ms == 30000 ? INFINITE : ms);
    }
};

} // namespace caitest
