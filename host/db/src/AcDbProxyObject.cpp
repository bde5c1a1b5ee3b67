/*
 * Stands in for objects and entities of other classes, keeping the original class names,
 * application name and flags beside the raw data. Reading a drawing lets the base class take its
 * part and stores all remaining bytes untouched; writing sends the base part and then those same
 * bytes, so the data survives a round trip without being understood. The object and entity
 * variants share the byte helpers and differ in their base class and DXF markers.
 */
#include "db/AcDbProxyObject.h"

#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject, ACDB_MAKE_FN(AcDbProxyObject), L"ACAD_PROXY_OBJECT")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity, ACDB_MAKE_FN(AcDbProxyEntity), L"ACAD_PROXY_ENTITY")

bool cvdb::proxyClassOf(const AcRxObject* object, ProxyClass& cls) {
    // The two proxy types have different bases, so each needs its own cast. For any other object
    // cls stays as it was and the result is false.
    if (const AcDbProxyObject* p = AcDbProxyObject::cast(object)) {
        cls = {p->originalClassName(), p->originalDxfName(), p->applicationName(), p->proxyFlags()};
        return true;
    }
    if (const AcDbProxyEntity* p = AcDbProxyEntity::cast(object)) {
        cls = {p->originalClassName(), p->originalDxfName(), p->applicationName(), p->proxyFlags()};
        return true;
    }
    return false;
}

namespace {
// The base part (owner, reactors, extended data; for entities the common
// properties) is read as usual; everything after it is kept as it came.
Acad::ErrorStatus readProxyBytes(AcDbDwgFiler* f, std::vector<unsigned char>& bytes) {
    size_t n = f->bytesLeft();
    // The largest size_t value means the filer cannot tell how much is left, so there is no length
    // to read the remainder by.
    if (n == static_cast<size_t>(-1)) return Acad::eNotApplicable;
    // Reading goes into a local buffer, so a failed read leaves the caller's earlier bytes in
    // place. With nothing left, the result is an empty buffer and success.
    std::vector<unsigned char> b(n);
    if (n && f->readBytes(b.data(), n) != Acad::eOk) return f->filerStatus();
    bytes = std::move(b);
    return Acad::eOk;
}

Acad::ErrorStatus writeProxyBytes(AcDbDwgFiler* f, const std::vector<unsigned char>& bytes) {
    if (!bytes.empty()) f->writeBytes(bytes.data(), bytes.size());
    return f->filerStatus();
}

} // namespace

void AcDbImpl::setProxyClass(AcDbObject* proxy, const std::wstring& cls, const std::wstring& dxf,
                             const std::wstring& app, int flags) {
    // Fills the private members that proxyClassOf() later reports. An object that is neither kind
    // of proxy is left alone.
    if (auto* p = AcDbProxyObject::cast(proxy)) {
        p->m_className = cls;
        p->m_dxfName = dxf;
        p->m_appName = app;
        p->m_proxyFlags = flags;
    } else if (auto* e = AcDbProxyEntity::cast(proxy)) {
        e->m_className = cls;
        e->m_dxfName = dxf;
        e->m_appName = app;
        e->m_proxyFlags = flags;
    }
}

Acad::ErrorStatus AcDbProxyObject::dwgInFields(AcDbDwgFiler* f) {
    // The base must read first: readProxyBytes() takes everything from the filer's current
    // position to the end, including anything the base had not yet consumed.
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(f); es != Acad::eOk) return es;
    return readProxyBytes(f, m_bytes);
}
Acad::ErrorStatus AcDbProxyObject::dwgOutFields(AcDbDwgFiler* f) const {
    // Same order as reading, since the kept bytes carry no length or marker of their own.
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(f); es != Acad::eOk) return es;
    return writeProxyBytes(f, m_bytes);
}
Acad::ErrorStatus AcDbProxyObject::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbProxyObject");
    f->writeInt32(90, 499);
    return f->filerStatus();
}

Acad::ErrorStatus AcDbProxyEntity::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(f); es != Acad::eOk) return es;
    return readProxyBytes(f, m_bytes);
}
Acad::ErrorStatus AcDbProxyEntity::dwgOutFields(AcDbDwgFiler* f) const {
    // The entity base writes the common properties here, so the kept bytes must hold only what
    // followed them.
    if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(f); es != Acad::eOk) return es;
    return writeProxyBytes(f, m_bytes);
}
Acad::ErrorStatus AcDbProxyEntity::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbEntity::dxfOutFields(f);
    f->writeString(100, L"AcDbProxyEntity");
    f->writeInt32(90, 498);
    return f->filerStatus();
}
