/*
 * Builds and searches the result buffer chains that hold hatch data under the ACAD application,
 * and joins a LISP list to a filter chain. The functions that build a chain return a new one for
 * the caller to release, or null when a list cannot be built. CvHatchCarrierHead leaves its brace
 * open and CvHatchCarrierTail closes it, so the caller links the items that belong between them
 * and then the tail.
 */
#include "cvacaddb/CvHatchXData.h"

#include <cwchar>
#include <cwctype>

namespace {

constexpr const ACHAR* kAcad = L"ACAD";
constexpr const ACHAR* kAscBounds = L"ASC_BOUNDS";
constexpr int kHatchDataVersion = 19;

bool IsHatchText(const resbuf* rb, int type, const ACHAR* text) {
    return rb && rb->restype == type && rb->resval.rstring && std::wcscmp(rb->resval.rstring, text) == 0;
}

// The first item of the "ACAD" group and the item after it (null at the
// chain's end): a chain from xData starts with its 1001 item; a bare item
// list is the group itself.
const resbuf* GroupItems(const resbuf* chain) {
    if (!chain) return nullptr;
    if (chain->restype != 1001) return chain;
    // A chain that starts with another application's 1001 item gives null, even if an ACAD group
    // follows later.
    return IsHatchText(chain, 1001, kAcad) ? chain->rbnext : nullptr;
}

resbuf* Last(resbuf* chain) {
    while (chain && chain->rbnext)
        chain = chain->rbnext;
    return chain;
}

} // namespace

bool CvHasAscBounds(const resbuf* acadChain) {
    for (const resbuf* rb = GroupItems(acadChain); rb && rb->restype != 1001; rb = rb->rbnext)
        if (IsHatchText(rb, 1000, kAscBounds)) return true;
    return false;
}

resbuf* CvAppendBoundsBackRef(const resbuf* acadChain, const ACHAR* carrierHandle) {
    if (!carrierHandle) return nullptr;
    ACHAR handle[kCvHandleTextLength + 1] = {};
    // wcsncpy writes no terminator when the handle fills the limit; the extra zeroed element ends
    // the text. A longer handle is cut.
    std::wcsncpy(handle, carrierHandle, kCvHandleTextLength);
    resbuf* head = acutBuildList(1001, kAcad, 0);
    if (!head) return nullptr;
    // The group's own items, copied; what follows the group is dropped.
    head->rbnext = acutDupRb(GroupItems(acadChain));
    resbuf* tail = head;
    while (tail->rbnext && tail->rbnext->restype != 1001)
        tail = tail->rbnext;
    acutRelRb(tail->rbnext);
    tail->rbnext = nullptr;
    tail->rbnext =
        acutBuildList(1000, kAscBounds, 1002, L"{", 1070, kHatchDataVersion, 1005, handle, 1002, L"}", 0);
    if (!tail->rbnext) {
        // Releases the copied items too, as they are already linked behind head; acadChain itself
        // is never changed.
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

bool CvIsUserPattern(const ACHAR* pattern) {
    if (!pattern) return false;
    // Only one underscore is skipped: "_U" and "u" match, "__U" and "USER" do not.
    if (pattern[0] == L'_') ++pattern;
    return std::towupper(pattern[0]) == L'U' && pattern[1] == 0;
}

resbuf* CvHatchCarrierHead(const ACHAR* pattern, double first, double second, int value, int count) {
    resbuf* head = acutBuildList(1001, kAcad, 1000, L"HATCH", 1002, L"{", 1070, kHatchDataVersion, 1000,
                                 pattern ? pattern : L"", 1040, first, 1040, second, 0);
    if (!head) return nullptr;
    resbuf* tail = Last(head);
    if (CvIsUserPattern(pattern)) {
        tail->rbnext = acutBuildList(1070, value, 0);
        // If the value item could not be built, tail is null here and the check below releases
        // head.
        tail = tail->rbnext;
    }
    if (tail) tail->rbnext = acutBuildList(1000, kAscBounds, 1070, 1, 1070, 2, 1070, count, 0);
    if (!tail || !tail->rbnext) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

resbuf* CvHatchCarrierTail() {
    const ads_point origin = {0.0, 0.0, 0.0};
    return acutBuildList(1000, L"ASC_SEEDPOINT", 1011, origin, 1002, L"}", 0);
}

// Takes over both chains: the caller goes on with the returned head, which is null when filter is
// null and more held only brackets.
resbuf* CvAppendFilterChain(resbuf* filter, resbuf* more) {
    // Drop the list brackets of the LISP list, keep the rest in order.
    resbuf* kept = nullptr;
    resbuf* keptTail = nullptr;
    while (more) {
        resbuf* next = more->rbnext;
        // Cut the item off first, because acutRelRb releases everything linked behind it.
        more->rbnext = nullptr;
        if (more->restype == RTLB || more->restype == RTLE) {
            acutRelRb(more);
        } else if (!kept) {
            kept = keptTail = more;
        } else {
            keptTail = keptTail->rbnext = more;
        }
        more = next;
    }
    if (!filter) return kept;
    Last(filter)->rbnext = kept;
    return filter;
}
