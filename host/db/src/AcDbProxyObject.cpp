#include "db/AcDbProxyObject.h"

#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, ACDB_MAKE_FN(AcDbProxyObject), L"ACAD_PROXY_OBJECT")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity, ACDB_MAKE_FN(AcDbProxyEntity), L"ACAD_PROXY_ENTITY")

const cvdb::ProxyData* cvdb::ProxyData::of(const AcRxObject* object) {
    if (const AcDbProxyObject* p = AcDbProxyObject::cast(object)) return p;
    if (const AcDbProxyEntity* p = AcDbProxyEntity::cast(object)) return p;
    return nullptr;
}

// The base part (owner, reactors, extended data; for entities the common
// properties) is read as usual; everything after it is kept as it came.
Acad::ErrorStatus cvdb::ProxyData::readData(AcDbDwgFiler* f) {
    size_t n = f->bytesLeft();
    if (n == static_cast<size_t>(-1)) return Acad::eNotApplicable;
    std::vector<unsigned char> b(n);
    if (n && f->readBytes(b.data(), n) != Acad::eOk) return f->filerStatus();
    m_bytes = std::move(b);
    return Acad::eOk;
}

Acad::ErrorStatus cvdb::ProxyData::writeData(AcDbDwgFiler* f) const {
    if (!m_bytes.empty()) f->writeBytes(m_bytes.data(), m_bytes.size());
    return f->filerStatus();
}

Acad::ErrorStatus AcDbProxyObject::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(f); es != Acad::eOk) return es;
    return readData(f);
}
Acad::ErrorStatus AcDbProxyObject::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(f); es != Acad::eOk) return es;
    return writeData(f);
}
Acad::ErrorStatus AcDbProxyObject::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbProxyObject");
    f->writeInt32(90, 499);
    return f->filerStatus();
}

Acad::ErrorStatus AcDbProxyEntity::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(f); es != Acad::eOk) return es;
    return readData(f);
}
Acad::ErrorStatus AcDbProxyEntity::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f); es != Acad::eOk) return es;
    return writeData(f);
}
Acad::ErrorStatus AcDbProxyEntity::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbProxyEntity");
    f->writeInt32(90, 498);
    return f->filerStatus();
}
