// Small helpers of the module for COM texts and interface pointers.
#pragma once

#include <new>
#include <string>

#include "com/OleAuto.h"

// An owned BSTR; throws std::bad_alloc when a non-empty text cannot be made.
class CaiBstr {
public:
    CaiBstr() = default;
    explicit CaiBstr(const std::wstring& text) {
        m_text = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        if (!m_text) throw std::bad_alloc();
    }
    ~CaiBstr() { SysFreeString(m_text); }
    CaiBstr(const CaiBstr&) = delete;
    CaiBstr& operator=(const CaiBstr&) = delete;

    BSTR get() const { return m_text; }
    // For an out argument: the former text is freed.
    BSTR* out() {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    std::wstring str() const { return m_text ? std::wstring(m_text, SysStringLen(m_text)) : std::wstring(); }

private:
    BSTR m_text = nullptr;
};

// An owned interface pointer.
template <class T> class CaiPtr {
public:
    CaiPtr() = default;
    ~CaiPtr() { reset(); }
    CaiPtr(const CaiPtr&) = delete;
    CaiPtr& operator=(const CaiPtr&) = delete;

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T** out() {
        reset();
        return &m_p;
    }
    void reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }
    // Asks `from` for the interface `iid` into this pointer.
    HRESULT QueryFrom(IUnknown* from, REFIID iid) {
        reset();
        if (!from) return E_POINTER;
        return from->QueryInterface(iid, reinterpret_cast<void**>(&m_p));
    }

private:
    T* m_p = nullptr;
};
