// Error info: one object per thread, set by a failing server, taken by the
// caller with GetErrorInfo.
#include <string>

#include "RuntimeState.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/OleAuto.h"

namespace com {
namespace {

// Owns one reference to the object it holds, or is null. SetErrorInfo fills it, GetErrorInfo hands
// the reference on and DropErrorInfo releases it.
thread_local IErrorInfo* t_errorInfo = nullptr;

// Serves both sides of error reporting: the setters of ICreateErrorInfo fill the fields that the
// getters of IErrorInfo read. Setters copy their text and take null as empty.
class ErrorInfo final : public ComObject<IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* pGUID) override { return pGUID ? (*pGUID = m_guid, S_OK) : E_INVALIDARG; }
    HRESULT GetSource(BSTR* p) override { return Give(m_source, p); }
    HRESULT GetDescription(BSTR* p) override { return Give(m_description, p); }
    HRESULT GetHelpFile(BSTR* p) override { return Give(m_helpFile, p); }
    HRESULT GetHelpContext(DWORD* p) override { return p ? (*p = m_helpContext, S_OK) : E_INVALIDARG; }

    HRESULT SetGUID(REFGUID rguid) override { return m_guid = rguid, S_OK; }
    HRESULT SetSource(LPOLESTR s) override { return m_source = s ? s : L"", S_OK; }
    HRESULT SetDescription(LPOLESTR s) override { return m_description = s ? s : L"", S_OK; }
    HRESULT SetHelpFile(LPOLESTR s) override { return m_helpFile = s ? s : L"", S_OK; }
    HRESULT SetHelpContext(DWORD c) override { return m_helpContext = c, S_OK; }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IErrorInfo) {
            return static_cast<IErrorInfo*>(this);
        }
        if (riid == IID_ICreateErrorInfo) {
            return static_cast<ICreateErrorInfo*>(this);
        }
        return ComObject::FindInterface(riid);
    }

private:
    // Each call allocates a new BSTR that the caller frees. An unset text comes back as an empty
    // string, not as null.
    static HRESULT Give(const std::wstring& text, BSTR* p) {
        if (!p) {
            return E_INVALIDARG;
        }
        *p = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        return *p ? S_OK : E_OUTOFMEMORY;
    }

    GUID m_guid = IID_NULL;
    std::wstring m_source;
    std::wstring m_description;
    std::wstring m_helpFile;
    DWORD m_helpContext = 0;
};

} // namespace

void DropErrorInfo() {
    if (t_errorInfo) {
        IErrorInfo* info = t_errorInfo;
        // The slot is emptied before the release, so code run by the object's destruction cannot
        // find a dying pointer there.
        t_errorInfo = nullptr;
        info->Release();
    }
}

void SetErrorText(const std::wstring& source, const std::wstring& description) {
    auto* info = new ErrorInfo;
    // The cast only fits the interface's non-const parameter; the setter copies the text.
    info->SetSource(const_cast<LPOLESTR>(source.c_str()));
    info->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    SetErrorInfo(0, info);
    // SetErrorInfo took a reference for the thread, so the one from creation is dropped.
    static_cast<IErrorInfo*>(info)->Release();
}

} // namespace com

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) {
        return E_INVALIDARG;
    }
    *pperrinfo = new com::ErrorInfo;
    return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo) {
    // Adding the reference before dropping the old object keeps it alive when the same object is
    // set again. Null just empties the slot.
    if (perrinfo) {
        perrinfo->AddRef();
    }
    com::DropErrorInfo();
    com::t_errorInfo = perrinfo;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo) {
    if (!pperrinfo) {
        return E_INVALIDARG;
    }
    *pperrinfo = com::t_errorInfo;
    // The slot's reference passes to the caller, with no AddRef. A second call in a row gives null
    // and S_FALSE.
    com::t_errorInfo = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
