// The shell's allocator and desktop folder (see ShlObj.h).
#include "com/ShlObj.h"

// Serves the shell's allocator and desktop folder as two shared objects, created on the first call
// of their getter and kept for the life of the process. Callers reach them through SHGetMalloc and
// SHGetDesktopFolder, and the allocator passes its work on to the COM task allocator.
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

class ShellMalloc final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IMalloc ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The object is static, so references are not counted: the fixed results never reach zero, and
    // QueryInterface need not call AddRef.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
};

class DesktopFolder final : public IShellFolder {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IShellFolder ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Name parsing is not supported; the output is still cleared so that a caller ignoring the
    // result finds null.
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE* ppidl, ULONG*) override {
        if (ppidl) *ppidl = nullptr;
        return E_NOTIMPL;
    }
};

} // namespace

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    static ShellMalloc allocator;
    if (!ppMalloc) return E_INVALIDARG;
    *ppMalloc = &allocator;
    return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
    static DesktopFolder desktop;
    if (!ppshf) return E_INVALIDARG;
    *ppshf = &desktop;
    return S_OK;
}
