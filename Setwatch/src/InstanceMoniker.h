// A moniker that names a running object by a free text: "Instance:<name>"
// meets in the running object table whatever another process registered
// under an equal name (compared without regard to case).
#pragma once

#include <string>

#include "com/ObjIdl.h"

class CInstanceMoniker final : public IMoniker, public IROTData {
public:
    // The name is the text after the first colon of the display name. Null
    // when memory runs out.
    static CInstanceMoniker* Create(const wchar_t* name);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IPersist, IPersistStream
    HRESULT GetClassID(CLSID* pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* pStm) override;
    HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) override;
    // IMoniker
    HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) override;
    HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) override;
    HRESULT Reduce(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft,
                   IMoniker** ppmkReduced) override;
    HRESULT ComposeWith(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) override;
    HRESULT Enum(BOOL fForward, IEnumMoniker** ppenumMoniker) override;
    HRESULT IsEqual(IMoniker* pmkOtherMoniker) override;
    HRESULT Hash(DWORD* pdwHash) override;
    HRESULT IsRunning(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) override;
    HRESULT GetTimeOfLastChange(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) override;
    HRESULT Inverse(IMoniker** ppmk) override;
    HRESULT CommonPrefixWith(IMoniker* pmkOther, IMoniker** ppmkPrefix) override;
    HRESULT RelativePathTo(IMoniker* pmkOther, IMoniker** ppmkRelPath) override;
    HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) override;
    HRESULT ParseDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName, ULONG* pchEaten,
                             IMoniker** ppmkOut) override;
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override;
    // IROTData
    HRESULT GetComparisonData(BYTE* pbData, ULONG cbMax, ULONG* pcbData) override;

private:
    explicit CInstanceMoniker(LPOLESTR name);
    ~CInstanceMoniker();
    CInstanceMoniker(const CInstanceMoniker&) = delete;
    CInstanceMoniker& operator=(const CInstanceMoniker&) = delete;

    ULONG m_refs = 1;
    LPOLESTR m_name; // task-allocated, freed with the object
};
