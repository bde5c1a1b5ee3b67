// The base of the stand-in's COM objects: reference count, QueryInterface
// through one lookup per class, and the count of live objects that the tests
// check at CoUninitialize.
#pragma once

#include <cstddef>

#include "com/ObjBase.h"

namespace com {

// Objects made on ComObject and not yet destroyed, in the whole process.
std::size_t LiveObjects();
void NoteObjectMade();
void NoteObjectGone();

// Primary is the interface whose IUnknown the object hands out as its
// identity; FindInterface maps further interface ids to the object.
template <class Primary, class... Others> class ComObject : public Primary, public Others... {
public:
    ComObject() { NoteObjectMade(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        *ppv = FindInterface(riid);
        if (!*ppv) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    IUnknown* Identity() { return static_cast<Primary*>(this); }

protected:
    virtual ~ComObject() { NoteObjectGone(); }

    // The object as the interface riid, or null. Derived classes add theirs
    // and end with the base's answer.
    virtual void* FindInterface(REFIID riid) {
        if (riid == IID_IUnknown) {
            return Identity();
        }
        return nullptr;
    }

private:
    ULONG m_refs = 1;
};

// Hands out a reference to p as riid (a pointer made with one reference is
// released here, so the caller's reference is the only one left).
template <class T> HRESULT HandOut(T* made, REFIID riid, void** ppv) {
    const HRESULT hr = made->QueryInterface(riid, ppv);
    made->Release();
    return hr;
}

} // namespace com

namespace com {

// A class object that makes a T (a ComObject with a default constructor) per
// CreateInstance; aggregation is refused. Locks count in lockCount when given.
template <class T> class ClassFactory final : public ComObject<IClassFactory> {
public:
    explicit ClassFactory(long* lockCount = nullptr) : m_lockCount(lockCount) {}

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        if (!ppvObject) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        if (pUnkOuter) {
            return CLASS_E_NOAGGREGATION;
        }
        return HandOut(new T, riid, ppvObject);
    }
    HRESULT LockServer(BOOL fLock) override {
        if (m_lockCount) {
            *m_lockCount += fLock ? 1 : -1;
        }
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : ComObject::FindInterface(riid);
    }

private:
    long* m_lockCount;
};

} // namespace com
