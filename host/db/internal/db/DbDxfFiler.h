#pragma once

#include <string>

#include "db/AcDbDxfFiler.h"
#include "db/AcDbObjectId.h"

class AcDbEntity;

namespace cvdb {
// The owned sub-entities the DXF writer puts right after an entity (vertices
// and sequence end, attributes ...).
void dxfSubEntities(const AcDbEntity* entity, AcDbObjectIdArray& ids);
} // namespace cvdb

// The host's DXF writer: appends ASCII DXF to a text (UTF-8 texts, numbers
// through std::to_chars, shortest round trip). The caller writes the text
// out once at the end.
class DbDxfFiler final : public AcDbDxfFiler {
public:
    // Appends to out; database is the one being written.
    DbDxfFiler(std::string& out, AcDbDatabase* database) : m_out(out), m_db(database) {}

    AcDbDatabase* database() const override { return m_db; }
    Acad::ErrorStatus filerStatus() const override { return m_status; }
    void setFilerStatus(Acad::ErrorStatus es) override { m_status = es; }
    void resetFilerStatus() override { m_status = Acad::eOk; }

    using AcDbDxfFiler::writeString;
    Acad::ErrorStatus writeString(int code, const ACHAR* value) override;
    Acad::ErrorStatus writeInt64(int code, Adesk::Int64 value) override;
    Acad::ErrorStatus writeDouble(int code, double value, int precision = -1) override;
    Acad::ErrorStatus writeHandle(int code, const AcDbHandle& handle) override;
    Acad::ErrorStatus writeBytes(int code, const void* bytes, size_t len) override;
    // An ASCII text as it is (group names, section names).
    Acad::ErrorStatus writeAscii(int code, const char* value);

private:
    void code(int c);
    std::string& m_out;
    AcDbDatabase* m_db;
    Acad::ErrorStatus m_status = Acad::eOk;
};
