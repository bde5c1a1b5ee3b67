// An in-memory filer for tests that write or read an object's fields.
#pragma once

#include <cstring>
#include <vector>

#include "db/AcDbDwgFiler.h"

// An in-memory filer: bytes as written, ids by position in a side list.
class MemFiler : public AcDbDwgFiler {
public:
    explicit MemFiler(AcDb::FilerType type = AcDb::kFileFiler) : m_type(type) {}
    AcDb::FilerType filerType() const override { return m_type; }
    Acad::ErrorStatus filerStatus() const override { return m_status; }
    void setFilerStatus(Acad::ErrorStatus es) override { m_status = es; }
    void resetFilerStatus() override { m_status = Acad::eOk; }
    AcDbDatabase* database() const override { return nullptr; }
    Acad::ErrorStatus readBytes(void* buf, size_t len) override {
        // An error sticks: further reads return it and leave buf untouched until
        // resetFilerStatus().
        if (m_status != Acad::eOk) return m_status;
        // Comparing with the rest keeps m_pos + len from overflowing, and m_pos never passes the
        // size, so the subtraction cannot wrap. With 3 bytes left a 4-byte read fails and consumes
        // nothing.
        if (len > m_bytes.size() - m_pos) return m_status = Acad::eEndOfFile;
        std::memcpy(buf, m_bytes.data() + m_pos, len);
        m_pos += len;
        return Acad::eOk;
    }
    Acad::ErrorStatus writeBytes(const void* buf, size_t len) override {
        const auto* p = static_cast<const unsigned char*>(buf);
        // Writes append at the end wherever m_pos stands.
        m_bytes.insert(m_bytes.end(), p, p + len);
        return Acad::eOk;
    }
    Acad::ErrorStatus readId(AcDbObjectId& id, AcDb::ReferenceType) override {
        Adesk::UInt32 i = 0;
        if (readUInt32(&i) != Acad::eOk) return m_status;
        // An index beyond the list gives a null id, not an error.
        id = i < m_ids.size() ? m_ids[i] : AcDbObjectId();
        return Acad::eOk;
    }
    Acad::ErrorStatus writeId(const AcDbObjectId& id, AcDb::ReferenceType) override {
        // The stream holds only the position: the first id is written as 0, the next as 1, and an
        // id written twice takes two entries.
        m_ids.push_back(id);
        return writeUInt32(static_cast<Adesk::UInt32>(m_ids.size() - 1));
    }
    size_t bytesLeft() const override { return m_bytes.size() - m_pos; }
    // The status stays, so after a failed read resetFilerStatus() is needed too.
    void rewind() { m_pos = 0; }
    size_t size() const { return m_bytes.size(); }

private:
    AcDb::FilerType m_type;
    Acad::ErrorStatus m_status = Acad::eOk;
    std::vector<unsigned char> m_bytes;
    std::vector<AcDbObjectId> m_ids;
    size_t m_pos = 0;
};
