// The class object of the instance moniker: it parses "Instance:<name>" into
// a moniker (MkParseDisplayName reaches it through the ProgID "Instance").
// There is one, made at its first use and kept.
#pragma once

#include "com/ObjIdl.h"

class CMonikerFactory final : public IClassFactory, public IParseDisplayName {
public:
    // The one instance, with a reference for the caller.
    static CMonikerFactory* Instance();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // Monikers are made only by parsing: CreateInstance makes none.
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL fLock) override;
    HRESULT ParseDisplayName(IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten,
                             IMoniker** ppmkOut) override;

private:
    CMonikerFactory() = default;
    ULONG m_refs = 1; // the cache's own reference
};
