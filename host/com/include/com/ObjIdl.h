// Streams, persistence, monikers, bind contexts and the running object table
// as the platform names them.
//
// The running object table lives in the process: it holds a reference on each
// registered object and moniker until the entry is revoked or the last
// CoUninitialize of the thread. Two monikers name the same entry when their
// IROTData comparison data are equal (monikers without IROTData are compared
// by IsEqual).
#pragma once

#include "com/ObjBase.h"

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IPersist;
extern const IID IID_IPersistStream;
extern const IID IID_IPersistFile;
extern const IID IID_IMoniker;
extern const IID IID_IEnumMoniker;
extern const IID IID_IBindCtx;
extern const IID IID_IRunningObjectTable;
extern const IID IID_IROTData;
extern const IID IID_IParseDisplayName;
extern const CLSID CLSID_ItemMoniker;
extern const CLSID CLSID_ClassMoniker;

struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

struct ISequentialStream : IUnknown {
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};
struct IStream : ISequentialStream {
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) = 0;
    STDMETHOD(CopyTo)
    (IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) = 0;
    STDMETHOD(Commit)(DWORD grfCommitFlags) = 0;
    STDMETHOD(Revert)() = 0;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    STDMETHOD(Clone)(IStream** ppstm) = 0;
};
using LPSTREAM = IStream*;

struct IPersist : IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) = 0;
};
struct IPersistStream : IPersist {
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(IStream* pStm) = 0;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) = 0;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) = 0;
};
inline constexpr DWORD STGM_READ = 0x0;
inline constexpr DWORD STGM_WRITE = 0x1;
inline constexpr DWORD STGM_READWRITE = 0x2;
struct IPersistFile : IPersist {
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) = 0;
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) = 0;
};

struct IMoniker;
struct IEnumMoniker;
struct IRunningObjectTable;

struct BIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
};
struct IEnumString;

struct IBindCtx : IUnknown {
    STDMETHOD(RegisterObjectBound)(IUnknown* punk) = 0;
    STDMETHOD(RevokeObjectBound)(IUnknown* punk) = 0;
    STDMETHOD(ReleaseBoundObjects)() = 0;
    STDMETHOD(SetBindOptions)(BIND_OPTS* pbindopts) = 0;
    STDMETHOD(GetBindOptions)(BIND_OPTS* pbindopts) = 0;
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** pprot) = 0;
    STDMETHOD(RegisterObjectParam)(LPOLESTR pszKey, IUnknown* punk) = 0;
    STDMETHOD(GetObjectParam)(LPOLESTR pszKey, IUnknown** ppunk) = 0;
    STDMETHOD(EnumObjectParam)(IEnumString** ppenum) = 0;
    STDMETHOD(RevokeObjectParam)(LPOLESTR pszKey) = 0;
};
using LPBC = IBindCtx*;

enum MKSYS : DWORD {
    MKSYS_NONE = 0,
    MKSYS_GENERICCOMPOSITE = 1,
    MKSYS_FILEMONIKER = 2,
    MKSYS_ANTIMONIKER = 3,
    MKSYS_ITEMMONIKER = 4,
    MKSYS_POINTERMONIKER = 5,
    MKSYS_CLASSMONIKER = 7,
};

struct IMoniker : IPersistStream {
    STDMETHOD(BindToObject)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) = 0;
    STDMETHOD(BindToStorage)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) = 0;
    STDMETHOD(Reduce)(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) = 0;
    STDMETHOD(ComposeWith)(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) = 0;
    STDMETHOD(Enum)(BOOL fForward, IEnumMoniker** ppenumMoniker) = 0;
    STDMETHOD(IsEqual)(IMoniker* pmkOtherMoniker) = 0;
    STDMETHOD(Hash)(DWORD* pdwHash) = 0;
    STDMETHOD(IsRunning)(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) = 0;
    STDMETHOD(GetTimeOfLastChange)(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) = 0;
    STDMETHOD(Inverse)(IMoniker** ppmk) = 0;
    STDMETHOD(CommonPrefixWith)(IMoniker* pmkOther, IMoniker** ppmkPrefix) = 0;
    STDMETHOD(RelativePathTo)(IMoniker* pmkOther, IMoniker** ppmkRelPath) = 0;
    STDMETHOD(GetDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;
    STDMETHOD(ParseDisplayName)
    (IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName, ULONG* pchEaten, IMoniker** ppmkOut) = 0;
    STDMETHOD(IsSystemMoniker)(DWORD* pdwMksys) = 0;
};
using LPMONIKER = IMoniker*;

struct IEnumMoniker : IUnknown {
    STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumMoniker** ppenum) = 0;
};

struct IROTData : IUnknown {
    STDMETHOD(GetComparisonData)(BYTE* pbData, ULONG cbMax, ULONG* pcbData) = 0;
};

inline constexpr DWORD ROTFLAGS_REGISTRATIONKEEPSALIVE = 0x1;
inline constexpr DWORD ROTFLAGS_ALLOWANYCLIENT = 0x2;

struct IRunningObjectTable : IUnknown {
    // A moniker already registered: the new entry is made all the same and
    // MK_S_MONIKERALREADYREGISTERED returned.
    STDMETHOD(Register)
    (DWORD grfFlags, IUnknown* punkObject, IMoniker* pmkObjectName, DWORD* pdwRegister) = 0;
    STDMETHOD(Revoke)(DWORD dwRegister) = 0;
    STDMETHOD(IsRunning)(IMoniker* pmkObjectName) = 0;
    STDMETHOD(GetObject)(IMoniker* pmkObjectName, IUnknown** ppunkObject) = 0;
    STDMETHOD(NoteChangeTime)(DWORD dwRegister, FILETIME* pfiletime) = 0;
    STDMETHOD(GetTimeOfLastChange)(IMoniker* pmkObjectName, FILETIME* pfiletime) = 0;
    // The monikers in the order of registration.
    STDMETHOD(EnumRunning)(IEnumMoniker** ppenumMoniker) = 0;
};

struct IParseDisplayName : IUnknown {
    STDMETHOD(ParseDisplayName)
    (IBindCtx* pbc, LPOLESTR pszDisplayName, ULONG* pchEaten, IMoniker** ppmkOut) = 0;
};

HRESULT CreateBindCtx(DWORD reserved, LPBC* ppbc);
HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** pprot);
// Item moniker: display name delimiter + item ("!" "{...}" gives "!{...}").
HRESULT CreateItemMoniker(LPCOLESTR lpszDelim, LPCOLESTR lpszItem, LPMONIKER* ppmk);
// Class moniker: display name "clsid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX:";
// binding gives the class object.
HRESULT CreateClassMoniker(REFCLSID rclsid, LPMONIKER* ppmk);
// "clsid:<guid>:" gives a class moniker; "<ProgID>:<rest>" or "@<ProgID>..."
// goes to the IParseDisplayName of that class's class object, which parses
// the whole text. A text that names no class: MK_E_SYNTAX with *pchEaten at
// the place of the fault.
HRESULT MkParseDisplayName(LPBC pbc, LPCOLESTR szUserName, ULONG* pchEaten, LPMONIKER* ppmk);
HRESULT BindMoniker(LPMONIKER pmk, DWORD grfOpt, REFIID iidResult, LPVOID* ppvResult);

// Interfaces across processes: the proxy of an interface other than IUnknown
// and IDispatch is made by the proxy-stub server that
// HKEY_CLASSES_ROOT\Interface\{IID}\ProxyStubClsid32 names; its class object
// is an IPSFactoryBuffer. The proxy of a dual interface makes each method one
// IDispatch::Invoke on the other process's object, so no stub is needed there.
extern const IID IID_IPSFactoryBuffer;
extern const IID IID_IRpcProxyBuffer;

struct IRpcChannelBuffer;
struct IRpcStubBuffer;

// The proxy's own lifetime, apart from the object it speaks for.
struct IRpcProxyBuffer : IUnknown {
    STDMETHOD(Connect)(IRpcChannelBuffer* pRpcChannelBuffer) = 0;
    STDMETHOD_(void, Disconnect)() = 0;
};

struct IPSFactoryBuffer : IUnknown {
    // A proxy of riid whose IUnknown is pUnkOuter; *ppv is the interface
    // (counted on pUnkOuter), *ppProxy what keeps it alive.
    STDMETHOD(CreateProxy)(IUnknown* pUnkOuter, REFIID riid, IRpcProxyBuffer** ppProxy, void** ppv) = 0;
    STDMETHOD(CreateStub)(REFIID riid, IUnknown* pUnkServer, IRpcStubBuffer** ppStub) = 0;
};
