/*
 * Ids here are thin wrappers around a stub pointer, and each query reads the stub's fields:
 * object, erased flag, database and handle. Handles are plain 64-bit numbers that convert to and
 * from hexadecimal text. An id can also be packed into one integer from its database's serial and
 * its handle, then turned back by finding the database first and the stub within it.
 */
#include "db/AcDbObjectId.h"

#include <cwchar>

#include "DbImpl.h"
#include "db/AcDbHandle.h"

const AcDbObjectId AcDbObjectId::kNull;

// A stub without an object in memory is not valid, though handle() and database() still answer for
// it.
bool AcDbObjectId::isValid() const {
    return m_stub && m_stub->obj;
}
bool AcDbObjectId::isErased() const {
    return m_stub && m_stub->erased;
}
AcDbDatabase* AcDbObjectId::database() const {
    return m_stub ? m_stub->db : nullptr;
}
AcDbHandle AcDbObjectId::handle() const {
    return m_stub ? AcDbHandle(m_stub->handle) : AcDbHandle();
}

AcDbHandle::AcDbHandle(const ACHAR* hexText) {
    if (!hexText) return;
    Adesk::UInt64 v = 0;
    int digits = 0;
    for (const ACHAR* p = hexText; *p; ++p) {
        int d;
        if (*p >= L'0' && *p <= L'9')
            d = *p - L'0';
        else if (*p >= L'a' && *p <= L'f')
            d = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'F')
            d = *p - L'A' + 10;
        else
            return;                     // not a handle: null
        if (v == 0 && d == 0) continue; // leading zeros
        // Only digits after the leading zeros count, so any amount of padding is accepted, but a
        // 17th significant digit would overflow 64 bits and leaves the value unset.
        if (++digits > 16) return;
        v = (v << 4) | static_cast<Adesk::UInt64>(d);
    }
    m_value = v;
}

bool AcDbHandle::getIntoAsciiBuffer(ACHAR* pBuf, size_t nBufLen) const {
    std::wstring t = text();
    // The terminator needs room too: "1F" takes a buffer of three characters.
    if (!pBuf || nBufLen < t.size() + 1) return false;
    std::wmemcpy(pBuf, t.c_str(), t.size() + 1);
    return true;
}

std::wstring AcDbHandle::text() const {
    static const wchar_t* digits = L"0123456789ABCDEF";
    if (m_value == 0) return L"0";
    std::wstring s;
    // The lowest digit comes out first, so each one goes in front: 0x1F yields F, then 1F. Zero
    // would yield no digits, hence the case above.
    for (Adesk::UInt64 v = m_value; v; v >>= 4)
        s.insert(s.begin(), digits[v & 0xF]);
    return s;
}

// Id values: the database's number in the upper 24 bits, the handle in the
// lower 40 (the drawing reader refuses larger handles).
static constexpr int kHandleBits = 40;

Adesk::IntDbId AcDbObjectId::asOldId() const {
    if (!m_stub) return 0;
    AcDbImpl* impl = AcDbImpl::of(m_stub->db);
    Adesk::UInt64 serial = impl ? impl->serial : 0;
    // Serial 2 with handle 0x1F gives 0x2000000001F; fromOldId() splits it at the same bit.
    return static_cast<Adesk::IntDbId>((serial << kHandleBits) |
                                       (m_stub->handle & ((1ULL << kHandleBits) - 1)));
}

AcDbObjectId AcDbObjectId::fromOldId(Adesk::IntDbId oldId) {
    auto v = static_cast<Adesk::UInt64>(oldId);
    AcDbDatabase* db = dbBySerial(static_cast<Adesk::UInt32>(v >> kHandleBits));
    if (!db) return AcDbObjectId();
    AcDbStub* s = AcDbImpl::of(db)->findStub(v & ((1ULL << kHandleBits) - 1));
    return AcDbObjectId(s);
}

AcDbObjectId& AcDbObjectId::setFromOldId(Adesk::IntDbId oldId) {
    *this = fromOldId(oldId);
    return *this;
}

bool AcDbObjectId::convertToRedirectedId() {
    return m_stub != nullptr;
}

bool AcDbObjectId::isEffectivelyErased() const {
    if (!m_stub) return false;
    if (m_stub->erased) return true;
    // An object whose owner chain is erased counts as erased.
    const AcDbStub* s = m_stub;
    // The depth limit ends the walk even if owners form a cycle. A stub without an object also
    // ends it, as its owner cannot be asked.
    for (int depth = 0; s && s->obj && depth < 64; ++depth) {
        AcDbObjectId owner = s->obj->ownerId();
        s = owner.stub();
        if (s && s->erased) return true;
    }
    return false;
}

AcRxClass* AcDbObjectId::objectClass() const {
    return m_stub && m_stub->obj ? m_stub->obj->isA() : nullptr;
}
