// BSTR: the byte length in the four bytes before the text, a terminator after.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "com/ComRuntime.h"
#include "com/OleAuto.h"

namespace com {
namespace {

// Creates, replaces and frees BSTRs on the C heap. New strings come from Allocate, which stores
// the byte length and returns the address just past it; Block steps back to the start for freeing
// and for reading the length. The counter rises with each block and falls with each free of a
// non-null string, so LiveStrings shows what is still held.
std::atomic<std::size_t> g_liveStrings{0};

// Room for bytes of text: the length prefix, the text, a whole terminator.
BSTR Allocate(UINT bytes) {
    if (bytes > std::numeric_limits<UINT>::max() - 2 * sizeof(OLECHAR) - sizeof(UINT)) {
        return nullptr;
    }
    // A byte length may end inside a character. With a 4-byte OLECHAR and 5 bytes, the next whole
    // character is bytes 8 to 11, inside the 5 + 8 reserved; calloc has zeroed it.
    const std::size_t total = sizeof(UINT) + bytes + 2 * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::calloc(1, total));
    if (!block) {
        return nullptr;
    }
    std::memcpy(block, &bytes, sizeof(UINT));
    ++g_liveStrings;
    return reinterpret_cast<BSTR>(block + sizeof(UINT));
}

unsigned char* Block(BSTR text) {
    return reinterpret_cast<unsigned char*>(text) - sizeof(UINT);
}

} // namespace

std::size_t LiveStrings() {
    return g_liveStrings.load();
}

} // namespace com

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) {
        return nullptr;
    }
    return SysAllocStringLen(psz, static_cast<UINT>(std::wcslen(psz)));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    // Without this bound the product could wrap to a small block that wmemcpy would overrun.
    if (ui > std::numeric_limits<UINT>::max() / sizeof(OLECHAR) - 4) {
        return nullptr;
    }
    BSTR text = com::Allocate(static_cast<UINT>(ui * sizeof(OLECHAR)));
    if (text && strIn) {
        std::wmemcpy(text, strIn, ui);
    }
    return text;
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    BSTR text = com::Allocate(len);
    if (text && psz) {
        std::memcpy(text, psz, len);
    }
    return text;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) {
        return FALSE;
    }
    // Copied before the old string is freed, since psz may point into it; a failed copy leaves
    // *pbstr as it was.
    BSTR copy = SysAllocString(psz);
    if (psz && !copy) {
        return FALSE;
    }
    SysFreeString(*pbstr);
    *pbstr = copy;
    return TRUE;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString) {
        --com::g_liveStrings;
        std::free(com::Block(bstrString));
    }
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) {
        return 0;
    }
    UINT bytes = 0;
    std::memcpy(&bytes, com::Block(bstr), sizeof(UINT));
    return bytes;
}

UINT SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
