// SAFEARRAY: a header with the bounds in reverse order, the element type kept
// before the header, the elements in one zeroed block, first dimension fastest.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "com/ComRuntime.h"
#include "com/OleAuto.h"

namespace com {
namespace {

// Builds, indexes, copies, resizes and destroys typed arrays of one or more dimensions. Arrays
// come into being in Make, which checks type and size; later calls rely on those limits and read
// the element type back through TypeOf. Indexed reads and writes go through SafeArrayPtrOfIndex to
// Offset, which turns indices into a byte position. The array owns its strings, interface pointers
// and variants, so storing or fetching one duplicates it or adds a reference. A nonzero lock count
// in the header makes SafeArrayDestroy and SafeArrayRedim refuse. The counter below rises in Make
// and falls in SafeArrayDestroy, and LiveArrays reports it.
std::atomic<std::size_t> g_liveArrays{0};

constexpr UINT kMaxDims = 64;
constexpr ULONGLONG kMaxElements = 1ull << 28;
constexpr ULONGLONG kMaxBytes = 1ull << 31;

// What precedes the header: the element type, padded to keep alignment.
constexpr std::size_t kPrefix = 16;

// The list doubles as the set of supported types: 0 makes Make refuse the type. A new type that
// owns memory or a reference also needs a branch in ClearElements, SafeArrayCopy,
// SafeArrayGetElement, SafeArrayPutElement and SafeArrayRedim, which otherwise treat it as plain
// bytes.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_UI1:
    case VT_I1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// The flags describe the elements to readers of the header; the functions here decide by TypeOf
// instead.
USHORT Features(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN:
        return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH:
        return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT:
        return FADF_VARIANT | FADF_HAVEVARTYPE;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// Reads the type from the bytes in front of the header, so psa must come from Make; a header built
// elsewhere has no such prefix.
VARTYPE TypeOf(const SAFEARRAY* psa) {
    VARTYPE vt = 0;
    std::memcpy(&vt, reinterpret_cast<const unsigned char*>(psa) - kPrefix, sizeof(vt));
    return vt;
}

// The product cannot overflow, because Make and SafeArrayRedim hold it to kMaxElements. One empty
// dimension makes the whole count 0.
ULONGLONG Count(const SAFEARRAY* psa) {
    ULONGLONG n = 1;
    for (UINT i = 0; i < psa->cDims; ++i) {
        n *= psa->rgsabound[i].cElements;
    }
    return n;
}

// Releases what the elements own and zeroes them.
void ClearElements(SAFEARRAY* psa) {
    if (!psa->pvData) {
        return;
    }
    const ULONGLONG n = Count(psa);
    const VARTYPE vt = TypeOf(psa);
    for (ULONGLONG i = 0; i < n; ++i) {
        void* element = static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements;
        if (vt == VT_BSTR) {
            SysFreeString(*static_cast<BSTR*>(element));
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (auto* unk = *static_cast<IUnknown**>(element)) {
                unk->Release();
            }
        } else if (vt == VT_VARIANT) {
            VariantClear(static_cast<VARIANT*>(element));
        }
    }
    // The byte count fits because kMaxBytes bounds it. Zeroing leaves null strings, null pointers
    // and empty variants instead of stale pointers to released data.
    std::memset(psa->pvData, 0, static_cast<std::size_t>(n * psa->cbElements));
}

// Returns null for an unsupported type, bad dimensions, an oversized array and failed allocation
// alike, so callers cannot tell these apart. The bounds are copied, and the caller keeps its own
// array.
SAFEARRAY* Make(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = ElementSize(vt);
    if (size == 0 || cDims == 0 || cDims > kMaxDims || !bounds) {
        return nullptr;
    }
    ULONGLONG n = 1;
    for (UINT i = 0; i < cDims; ++i) {
        n *= bounds[i].cElements;
        // Checking after each factor keeps the product in range: n is at most 2^28 before a
        // multiplication and a bound is below 2^32, so the result stays below 2^60.
        if (n > kMaxElements) {
            return nullptr;
        }
    }
    // The element limit alone is not enough: 2^28 doubles take exactly 2^31 bytes and pass, while
    // the same number of larger variants is refused.
    if (n * size > kMaxBytes) {
        return nullptr;
    }
    // SAFEARRAY already holds one bound, so only cDims - 1 more are added; three dimensions add
    // two. The earlier refusal of cDims == 0 keeps the subtraction from wrapping.
    const std::size_t header = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + header));
    if (!block) {
        return nullptr;
    }
    std::memcpy(block, &vt, sizeof(vt));
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = Features(vt);
    psa->cbElements = size;
    for (UINT i = 0; i < cDims; ++i) {
        // Callers list the first dimension first, but the header stores it last: with three
        // dimensions, bounds[0] lands in rgsabound[2].
        psa->rgsabound[cDims - 1 - i] = bounds[i];
    }
    // An empty array still gets room for one element, since calloc may return null for a size of
    // zero and that would look like a failure. The zeroed block also means that elements not yet
    // written can be released or copied without harm.
    psa->pvData = std::calloc(static_cast<std::size_t>(n == 0 ? 1 : n), size);
    if (!psa->pvData) {
        std::free(block);
        return nullptr;
    }
    ++g_liveArrays;
    return psa;
}

// The bounds of dimension nDim (1 = first).
const SAFEARRAYBOUND* Bound(SAFEARRAY* psa, UINT nDim) {
    if (!psa || nDim == 0 || nDim > psa->cDims) {
        return nullptr;
    }
    // Undoes the reversal made in Make: in a three-dimensional array, dimension 1 is rgsabound[2]
    // and dimension 3 is rgsabound[0].
    return &psa->rgsabound[psa->cDims - nDim];
}

// Adds up index times stride, starting with the first dimension. For 3 by 4 elements of 4 bytes
// with lower bounds 0 and 1, the indices (2, 3) give 2 + (3 - 1) * 3 = 8, which is byte offset 32.
// The offset is written only on success.
HRESULT Offset(SAFEARRAY* psa, const LONG* rgIndices, ULONGLONG& offset) {
    if (!psa || !rgIndices) {
        return E_INVALIDARG;
    }
    ULONGLONG index = 0;
    ULONGLONG stride = 1;
    for (UINT d = 1; d <= psa->cDims; ++d) {
        const SAFEARRAYBOUND* b = Bound(psa, d);
        // The subtraction is done in 64 bits because an index near the top of LONG minus a
        // negative lower bound does not fit in 32.
        const LONGLONG i = static_cast<LONGLONG>(rgIndices[d - 1]) - b->lLbound;
        if (i < 0 || i >= static_cast<LONGLONG>(b->cElements)) {
            return DISP_E_BADINDEX;
        }
        index += static_cast<ULONGLONG>(i) * stride;
        stride *= b->cElements;
    }
    offset = index * psa->cbElements;
    return S_OK;
}

} // namespace

std::size_t LiveArrays() {
    return g_liveArrays.load();
}

} // namespace com

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    return com::Make(vt, cDims, rgsabound);
}

// The bound can live on the stack because Make copies it into the header.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound{cElements, lLbound};
    return com::Make(vt, 1, &bound);
}

// Null counts as already destroyed. A locked array is refused untouched, since a caller may still
// hold the data address.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) {
        return S_OK;
    }
    if (psa->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    // The elements must be released while the data block and the type prefix still exist.
    com::ClearElements(psa);
    std::free(psa->pvData);
    // The allocation starts kPrefix bytes before the header, so that address, not psa, goes to
    // free.
    std::free(reinterpret_cast<unsigned char*>(psa) - com::kPrefix);
    --com::g_liveArrays;
    return S_OK;
}

// Makes a deep copy: strings are duplicated, interface pointers gain a reference and variants go
// through VariantCopy. A null source succeeds with a null result. The copy starts with no locks,
// whatever the source's count.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) {
        return E_INVALIDARG;
    }
    *ppsaOut = nullptr;
    if (!psa) {
        return S_OK;
    }
    // Make admits at most kMaxDims dimensions, so this fixed array is large enough. It is filled
    // in first-to-last order because Make reverses the bounds again.
    SAFEARRAYBOUND bounds[com::kMaxDims];
    for (UINT d = 1; d <= psa->cDims; ++d) {
        bounds[d - 1] = *com::Bound(psa, d);
    }
    const VARTYPE vt = com::TypeOf(psa);
    SAFEARRAY* copy = com::Make(vt, psa->cDims, bounds);
    if (!copy) {
        return E_OUTOFMEMORY;
    }
    const ULONGLONG n = com::Count(psa);
    for (ULONGLONG i = 0; i < n; ++i) {
        const auto* from = static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements;
        auto* to = static_cast<unsigned char*>(copy->pvData) + i * psa->cbElements;
        if (vt == VT_BSTR) {
            BSTR text = *reinterpret_cast<const BSTR*>(from);
            if (text) {
                *reinterpret_cast<BSTR*>(to) =
                    SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text));
            }
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            IUnknown* unk = *reinterpret_cast<IUnknown* const*>(from);
            if (unk) {
                unk->AddRef();
            }
            *reinterpret_cast<IUnknown**>(to) = unk;
        } else if (vt == VT_VARIANT) {
            const HRESULT hr =
                VariantCopy(reinterpret_cast<VARIANT*>(to), reinterpret_cast<const VARIANT*>(from));
            if (FAILED(hr)) {
                // Destroying a half-filled copy works because the elements not yet reached are
                // still zero from Make.
                SafeArrayDestroy(copy);
                return hr;
            }
        } else {
            std::memcpy(to, from, psa->cbElements);
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) {
        return E_INVALIDARG;
    }
    *pvt = com::TypeOf(psa);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    // Bound accepts a null array, so it can run before the argument checks below. Those then
    // separate a null argument from a dimension out of range.
    const SAFEARRAYBOUND* b = com::Bound(psa, nDim);
    if (!plLbound || !psa) {
        return E_INVALIDARG;
    }
    if (!b) {
        return DISP_E_BADINDEX;
    }
    *plLbound = b->lLbound;
    return S_OK;
}

// The upper bound is inclusive: lower bound 1 with 5 elements gives 5. An empty dimension gives
// one less than its lower bound, such as -1 for 0, so a loop from lower to upper bound does not
// run.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    const SAFEARRAYBOUND* b = com::Bound(psa, nDim);
    if (!plUbound || !psa) {
        return E_INVALIDARG;
    }
    if (!b) {
        return DISP_E_BADINDEX;
    }
    *plUbound = static_cast<LONG>(static_cast<LONGLONG>(b->lLbound) + b->cElements - 1);
    return S_OK;
}

// Locks nest, and each one needs its own SafeArrayUnlock before the array can be resized or
// destroyed.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) {
        return E_INVALIDARG;
    }
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) {
        return E_INVALIDARG;
    }
    // An unlock without a matching lock is reported, which keeps the count from wrapping below
    // zero.
    if (psa->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --psa->cLocks;
    return S_OK;
}

// Takes a lock along with the address, so the block can neither move nor vanish until
// SafeArrayUnaccessData. Elements lie with the first dimension varying fastest.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) {
        return E_INVALIDARG;
    }
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

// Takes no lock, so the address holds only until the array is resized or destroyed. It points into
// the array, which still owns the element.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (!ppvData) {
        return E_INVALIDARG;
    }
    ULONGLONG offset = 0;
    const HRESULT hr = com::Offset(psa, rgIndices, offset);
    if (FAILED(hr)) {
        return hr;
    }
    *ppvData = static_cast<unsigned char*>(psa->pvData) + offset;
    return S_OK;
}

// The caller owns what it receives: a new string, an added reference or a copied variant. The
// previous content of pv is overwritten without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!pv) {
        return E_INVALIDARG;
    }
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr)) {
        return hr;
    }
    const VARTYPE vt = com::TypeOf(psa);
    if (vt == VT_BSTR) {
        BSTR text = *static_cast<BSTR*>(element);
        BSTR copy =
            text ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text)) : nullptr;
        if (text && !copy) {
            return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(pv) = copy;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        IUnknown* unk = *static_cast<IUnknown**>(element);
        if (unk) {
            unk->AddRef();
        }
        *static_cast<IUnknown**>(pv) = unk;
    } else if (vt == VT_VARIANT) {
        VariantInit(static_cast<VARIANT*>(pv));
        return VariantCopy(static_cast<VARIANT*>(pv), static_cast<VARIANT*>(element));
    } else {
        std::memcpy(pv, element, psa->cbElements);
    }
    return S_OK;
}

// For strings and interface pointers pv is the value itself, not its address as in
// SafeArrayGetElement; for the other types it points to the value. The array stores its own copy
// or reference, so the caller keeps what it passed.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    void* element = nullptr;
    const HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr)) {
        return hr;
    }
    const VARTYPE vt = com::TypeOf(psa);
    if (vt == VT_BSTR) {
        BSTR text = static_cast<BSTR>(pv);
        BSTR copy =
            text ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text)) : nullptr;
        // Copying before the old string is freed keeps the element intact when memory runs out,
        // and lets an element's own string be stored back into it.
        if (text && !copy) {
            return E_OUTOFMEMORY;
        }
        SysFreeString(*static_cast<BSTR*>(element));
        *static_cast<BSTR*>(element) = copy;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        auto* unk = static_cast<IUnknown*>(pv);
        // The new reference is taken before the old one is released; otherwise storing the same
        // object again could destroy it in between.
        if (unk) {
            unk->AddRef();
        }
        if (auto* old = *static_cast<IUnknown**>(element)) {
            old->Release();
        }
        *static_cast<IUnknown**>(element) = unk;
    } else if (vt == VT_VARIANT) {
        if (!pv) {
            return E_INVALIDARG;
        }
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<VARIANT*>(pv));
    } else {
        if (!pv) {
            return E_INVALIDARG;
        }
        std::memcpy(element, pv, psa->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (!psa || !psaboundNew) {
        return E_INVALIDARG;
    }
    // The realloc below may move the block, which would break an address held under a lock.
    if (psa->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    // Only the last dimension changes; it is the slowest, so the data keep
    // their places and the block grows or shrinks at its end.
    SAFEARRAYBOUND& last = psa->rgsabound[0];
    // The number of elements in one step of the last dimension. A 3 by 4 array gives 12 / 4 = 3,
    // so growing the last dimension to 6 needs 18 elements.
    const ULONGLONG rest = com::Count(psa) / (last.cElements == 0 ? 1 : last.cElements);
    const ULONGLONG oldCount = com::Count(psa);
    const ULONGLONG newCount = (last.cElements == 0 ? 0 : rest) * psaboundNew->cElements;
    // With an empty last dimension the count is 0, and the size of one step cannot be derived from
    // it.
    if (last.cElements == 0 && psa->cDims > 1) {
        return E_INVALIDARG;
    }
    if (newCount > com::kMaxElements || newCount * psa->cbElements > com::kMaxBytes) {
        return E_OUTOFMEMORY;
    }
    if (newCount < oldCount) {
        // Release what the dropped elements own.
        SAFEARRAYBOUND keep = last;
        const VARTYPE vt = com::TypeOf(psa);
        for (ULONGLONG i = newCount; i < oldCount; ++i) {
            void* element = static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements;
            if (vt == VT_BSTR) {
                SysFreeString(*static_cast<BSTR*>(element));
            } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
                if (auto* unk = *static_cast<IUnknown**>(element)) {
                    unk->Release();
                }
            } else if (vt == VT_VARIANT) {
                VariantClear(static_cast<VARIANT*>(element));
            }
        }
        last = keep;
    }
    // At least one element is requested, because realloc with size zero may free the block or
    // return null.
    void* data =
        std::realloc(psa->pvData, static_cast<std::size_t>((newCount == 0 ? 1 : newCount) * psa->cbElements));
    if (!data) {
        return E_OUTOFMEMORY;
    }
    // realloc leaves the added tail uninitialised; zeroing it keeps later releases from following
    // garbage pointers.
    if (newCount > oldCount) {
        std::memset(static_cast<unsigned char*>(data) + oldCount * psa->cbElements, 0,
                    static_cast<std::size_t>((newCount - oldCount) * psa->cbElements));
    }
    psa->pvData = data;
    last = *psaboundNew;
    return S_OK;
}
