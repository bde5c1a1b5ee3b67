/*
 * Moves an object's fields to and from a byte buffer, for drawing files and for in-memory copies
 * alike. An instance either appends to a caller's vector or reads a span from the front, and its
 * first failed byte transfer stops all later ones through the shared status. Ids travel as 64-bit
 * values: handles in a file, stub addresses in every other filer type. The free functions handle
 * fixed-order integers and counted lists of owned ids.
 */
#include "DbFiler.h"

#include <algorithm>
#include <cstring>

#include "DbImpl.h"

DbBinaryFiler::DbBinaryFiler(AcDb::FilerType type, AcDbDatabase* db, std::vector<unsigned char>* out)
    : m_type(type), m_db(db), m_out(out), m_memoryIds(type != AcDb::kFileFiler) {}

DbBinaryFiler::DbBinaryFiler(AcDb::FilerType type, AcDbDatabase* db, std::span<const unsigned char> in)
    : m_type(type), m_db(db), m_in(in), m_memoryIds(type != AcDb::kFileFiler) {}

Acad::ErrorStatus DbBinaryFiler::readBytes(void* buf, size_t len) {
    if (m_status != Acad::eOk) return m_status;
    // Comparing with what is left, rather than adding len to m_pos, cannot overflow; m_pos never
    // passes the end, so the subtraction cannot wrap. A refused read consumes nothing.
    if (m_out || len > m_in.size() - m_pos) {
        m_status = Acad::eEndOfFile;
        return m_status;
    }
    if (len) std::memcpy(buf, m_in.data() + m_pos, len);
    m_pos += len;
    return Acad::eOk;
}

Acad::ErrorStatus DbBinaryFiler::writeBytes(const void* buf, size_t len) {
    if (m_status != Acad::eOk) return m_status;
    if (!m_out) {
        m_status = Acad::eIsReading;
        return m_status;
    }
    const auto* p = static_cast<const unsigned char*>(buf);
    m_out->insert(m_out->end(), p, p + len);
    return Acad::eOk;
}

Acad::ErrorStatus DbBinaryFiler::readId(AcDbObjectId& id, AcDb::ReferenceType kind) {
    id.setNull();
    Adesk::UInt64 v = 0;
    if (Acad::ErrorStatus es = readUInt64(&v); es != Acad::eOk) return es;
    if (v == 0) return Acad::eOk;
    // A stub address means something only within this process and while its database lives.
    if (m_memoryIds) {
        id = AcDbObjectId(reinterpret_cast<AcDbStub*>(static_cast<std::uintptr_t>(v)));
    } else {
        AcDbImpl* impl = AcDbImpl::of(m_db);
        AcDbStub* s = impl ? impl->findStub(v) : nullptr;
        if (!s || !s->obj) return Acad::eUnknownHandle; // the filer's own status stays as it is
        id = AcDbObjectId(s);
    }
    // The map sees the id as it was stored, and its answer replaces it, null included. Null ids
    // returned earlier and never reach it.
    if (mapId) id = mapId(id, kind);
    return Acad::eOk;
}

Acad::ErrorStatus DbBinaryFiler::writeId(const AcDbObjectId& id, AcDb::ReferenceType kind) {
    if (m_memoryIds) {
        if (collectIds && !id.isNull()) collectIds->emplace_back(id, kind);
        return writeUInt64(static_cast<Adesk::UInt64>(reinterpret_cast<std::uintptr_t>(id.stub())));
    }
    // Files name objects of their own database only; erased objects are not saved.
    if (id.isNull() || id.database() != m_db || !id.isValid() || id.isErased()) return writeUInt64(0);
    return writeUInt64(id.handle().value());
}

void putU8(std::vector<unsigned char>& out, Adesk::UInt8 v) {
    out.push_back(v);
}
void putU32(std::vector<unsigned char>& out, Adesk::UInt32 v) {
    // Lowest byte first whatever the machine: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void putU64(std::vector<unsigned char>& out, Adesk::UInt64 v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
Adesk::UInt32 getU32(const unsigned char* p) {
    Adesk::UInt32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
Adesk::UInt64 getU64(const unsigned char* p) {
    Adesk::UInt64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void dbWriteOwnedIds(AcDbDwgFiler* f, const std::vector<AcDbObjectId>& ids) {
    // Counted first, then written: no copy of a list that may hold a whole drawing.
    const bool file = f->filerType() == AcDb::kFileFiler;
    // The count and the loop must share this test, since the reader takes exactly as many ids as
    // the count says.
    auto written = [file](const AcDbObjectId& id) { return !file || (id.isValid() && !id.isErased()); };
    f->writeUInt32(static_cast<Adesk::UInt32>(std::count_if(ids.begin(), ids.end(), written)));
    for (const AcDbObjectId& id : ids)
        if (written(id)) f->writeHardOwnershipId(id);
}

Acad::ErrorStatus dbReadOwnedIds(AcDbDwgFiler* f, std::vector<AcDbObjectId>& ids) {
    Adesk::UInt32 n = 0;
    if (f->readUInt32(&n) != Acad::eOk) return f->filerStatus();
    // Each id takes 8 bytes, so a count of 3 needs 24 left. Checked before reserve, so a damaged
    // count cannot demand huge memory, and ids keeps its old content.
    if (static_cast<size_t>(n) * 8 > f->bytesLeft()) {
        f->setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    ids.clear();
    ids.reserve(n);
    for (Adesk::UInt32 i = 0; i < n; ++i) {
        AcDbObjectId id;
        f->readHardOwnershipId(&id);
        // Ids that come back null are dropped, so the list may end up shorter than n.
        if (!id.isNull()) ids.push_back(id);
    }
    return f->filerStatus();
}
