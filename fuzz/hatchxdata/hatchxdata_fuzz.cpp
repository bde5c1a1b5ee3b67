// Arbitrary chains, as a damaged drawing or a LISP program could hand them
// over, through the associative-hatch data routines: the "ASC_BOUNDS" test
// and the back reference on a boundary's "ACAD" data, the carrier data, and
// the "newtmp" list appended to a selection filter.
// Invariants: nothing crashes, leaks or reads past a chain; a back reference
// is found again; every result is a well-formed chain of the expected length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "cvacaddb/CvHatchXData.h"

namespace {

struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

const wchar_t* const kTexts[] = {L"ASC_BOUNDS", L"HATCH", L"{",  L"}", L"ACAD",
                                 L"OTHER",      L"_U",    L"1A", L"",  L"U"};
const int kTypes[] = {1000, 1001, 1002, 1005, 1040, 1070, 1011, 5016, 5017, 0, 8, 1004};

resbuf* Item(Bytes& in) {
    const int type = kTypes[in.next() % 12];
    switch (type) {
    case 1040:
        return acutBuildList(type, static_cast<double>(static_cast<std::int8_t>(in.next())) / 4.0, 0);
    case 1070:
        return acutBuildList(type, static_cast<int>(static_cast<std::int8_t>(in.next())), 0);
    case 1011: {
        const ads_real p[3] = {static_cast<double>(in.next()), 0.0, 1.0};
        return acutBuildList(type, p, 0);
    }
    case 5016:
    case 5017:
        return acutBuildList(type, 0);
    case 0:
        return acutBuildList(RTDXF0, L"LINE", 0);
    case 1004: {
        resbuf* rb = acutNewRb(type);
        rb->resval.rbinary.clen = 0;
        rb->resval.rbinary.buf = nullptr;
        return rb;
    }
    default: {
        const std::uint8_t pick = in.next();
        if (pick == 0xff) {
            resbuf* rb = acutNewRb(type);
            rb->resval.rstring = nullptr;
            return rb;
        }
        return acutBuildList(type, kTexts[pick % 10], 0);
    }
    }
}

resbuf* Chain(Bytes& in, bool acadFirst) {
    resbuf* head = acadFirst ? acutBuildList(1001, L"ACAD", 0) : nullptr;
    resbuf* tail = head;
    for (int count = in.next() % 24; count > 0 && in.n; --count) {
        resbuf* rb = Item(in);
        if (!rb) continue;
        if (!head)
            head = tail = rb;
        else
            tail = tail->rbnext = rb;
    }
    return head;
}

int Length(const resbuf* rb) {
    int n = 0;
    for (; rb; rb = rb->rbnext)
        ++n;
    return n;
}

// Items of the "ACAD" group as the routines read it.
int GroupLength(const resbuf* rb) {
    if (!rb) return 0;
    if (rb->restype == 1001) {
        if (!rb->resval.rstring || std::wcscmp(rb->resval.rstring, L"ACAD") != 0) return 0;
        rb = rb->rbnext;
    }
    int n = 0;
    for (; rb && rb->restype != 1001; rb = rb->rbnext)
        ++n;
    return n;
}

int Brackets(const resbuf* rb) {
    int n = 0;
    for (; rb; rb = rb->rbnext)
        n += rb->restype == RTLB || rb->restype == RTLE;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    const std::uint8_t mode = in.next();

    // A boundary's data and its back reference.
    resbuf* acad = Chain(in, (mode & 1) != 0);
    const bool had = CvHasAscBounds(acad);
    const wchar_t* handle = (mode & 2) ? L"1A" : L"0123456789ABCDEF0123456789ABCDEF0123456789";
    resbuf* withRef = CvAppendBoundsBackRef(acad, handle);
    if (!withRef || withRef->restype != 1001 || !CvHasAscBounds(withRef)) std::abort();
    if (Length(withRef) != 1 + GroupLength(acad) + 5) std::abort();
    for (const resbuf* rb = withRef; rb; rb = rb->rbnext)
        if (rb->restype == 1005 && rb->resval.rstring &&
            std::wcslen(rb->resval.rstring) > kCvHandleTextLength)
            std::abort();
    if (had && !CvHasAscBounds(withRef)) std::abort();
    acutRelRb(withRef);
    acutRelRb(acad);

    // The carrier data of a pattern.
    const wchar_t* pattern = kTexts[(mode >> 2) % 10];
    resbuf* head = CvHatchCarrierHead(pattern, 1.0, 0.5, mode, mode % 7);
    if (!head || Length(head) != 11 + (CvIsUserPattern(pattern) ? 1 : 0)) std::abort();
    acutRelRb(head);

    // A filter extended by a "newtmp" list.
    resbuf* filter = Chain(in, false);
    resbuf* more = Chain(in, false);
    const int expected = Length(filter) + Length(more) - Brackets(more);
    const int filterBrackets = Brackets(filter);
    resbuf* all = CvAppendFilterChain(filter, more);
    if (Length(all) != expected || Brackets(all) != filterBrackets) std::abort();
    acutRelRb(all);
    return 0;
}
