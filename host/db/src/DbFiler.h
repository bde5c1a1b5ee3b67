#pragma once

#include <functional>
#include <span>
#include <vector>

#include "db/AcDbDwgFiler.h"

// The binary filer of the stand-in: writes into one growing buffer, reads
// from a byte span with every length checked against what remains. File
// filers write ids as handles; memory filers (undo, copy, clone) write the
// stub reference itself.
class DbBinaryFiler : public AcDbDwgFiler {
public:
    // Writer.
    DbBinaryFiler(AcDb::FilerType type, AcDbDatabase* db, std::vector<unsigned char>* out);
    // Reader.
    DbBinaryFiler(AcDb::FilerType type, AcDbDatabase* db, std::span<const unsigned char> in);

    AcDb::FilerType filerType() const override { return m_type; }
    Acad::ErrorStatus filerStatus() const override { return m_status; }
    void setFilerStatus(Acad::ErrorStatus es) override { m_status = es; }
    void resetFilerStatus() override { m_status = Acad::eOk; }
    AcDbDatabase* database() const override { return m_db; }
    Acad::ErrorStatus dwgVersion(AcDb::AcDbDwgVersion& ver,
                                 AcDb::MaintenanceReleaseVersion& maintVer) const override {
        ver = m_version;
        maintVer = AcDb::kMReleaseCurrent;
        return Acad::eOk;
    }
    void setVersion(AcDb::AcDbDwgVersion v) { m_version = v; }

    Acad::ErrorStatus readBytes(void* buf, size_t len) override;
    Acad::ErrorStatus writeBytes(const void* buf, size_t len) override;
    Acad::ErrorStatus readId(AcDbObjectId& id, AcDb::ReferenceType kind) override;
    Acad::ErrorStatus writeId(const AcDbObjectId& id, AcDb::ReferenceType kind) override;
    size_t bytesLeft() const override { return m_in.size() - m_pos; }
    size_t position() const { return m_pos; }

    // Readers: ids pass through this mapping when set (id translation).
    std::function<AcDbObjectId(AcDbObjectId, AcDb::ReferenceType)> mapId;
    // Writers: every non-null id written, with its kind (clone closure).
    std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>>* collectIds = nullptr;

private:
    AcDb::FilerType m_type;
    AcDbDatabase* m_db;
    std::vector<unsigned char>* m_out = nullptr;
    std::span<const unsigned char> m_in;
    size_t m_pos = 0;
    Acad::ErrorStatus m_status = Acad::eOk;
    AcDb::AcDbDwgVersion m_version = AcDb::kDHL_CURRENT;
    bool m_memoryIds;
};

// Little-endian helpers for the file layout.
void putU8(std::vector<unsigned char>& out, Adesk::UInt8 v);
void putU32(std::vector<unsigned char>& out, Adesk::UInt32 v);
void putU64(std::vector<unsigned char>& out, Adesk::UInt64 v);
Adesk::UInt32 getU32(const unsigned char* p);
Adesk::UInt64 getU64(const unsigned char* p);
