#include "db/AcDbProxyObject.h"

#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, ACDB_MAKE_FN(AcDbProxyObject), L"ACAD_PROXY_OBJECT")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity, ACDB_MAKE_FN(AcDbProxyEntity), L"ACAD_PROXY_ENTITY")

// The base part (owner, reactors, extended data; for entities the common
// properties) is read as usual; everything after it is kept as it came.
namespace {
Acad::ErrorStatus readRest(AcDbDwgFiler* f, std::vector<unsigned char>& bytes) {
    size_t n = f->bytesLeft();
    if (n == static_cast<size_t>(-1)) return Acad::eNotApplicable;
    std::vector<unsigned char> b(n);
    if (n && f->readBytes(b.data(), n) != Acad::eOk) return f->filerStatus();
    bytes = std::move(b);
    return Acad::eOk;
}
} // namespace

Acad::ErrorStatus AcDbProxyObject::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(f); es != Acad::eOk) return es;
    return readRest(f, m_bytes);
}
Acad::ErrorStatus AcDbProxyObject::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(f); es != Acad::eOk) return es;
    if (!m_bytes.empty()) f->writeBytes(m_bytes.data(), m_bytes.size());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbProxyObject::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeAscii(100, "AcDbProxyObject");
    f->writeInt32(90, 499);
    return f->filerStatus();
}

Acad::ErrorStatus AcDbProxyEntity::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(f); es != Acad::eOk) return es;
    return readRest(f, m_bytes);
}
Acad::ErrorStatus AcDbProxyEntity::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f); es != Acad::eOk) return es;
    if (!m_bytes.empty()) f->writeBytes(m_bytes.data(), m_bytes.size());
    return f->filerStatus();
}
Acad::ErrorStatus AcDbProxyEntity::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeAscii(100, "AcDbProxyEntity");
    f->writeInt32(90, 498);
    return f->filerStatus();
}
