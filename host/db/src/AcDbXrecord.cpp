/*
 * Keeps one chain of result buffers and two settings, and carries them to callers, DWG and DXF.
 * The record owns its chain: rbChain and setFromRbChain copy it on the way out and in, and a
 * replaced chain is released. dwgInFields must read in the order dwgOutFields writes.
 */
#include "db/AcDbXrecord.h"

#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/DbResbuf.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbXrecord, AcDbObject, ACDB_MAKE_FN(AcDbXrecord), L"XRECORD")

AcDbXrecord::AcDbXrecord() = default;
AcDbXrecord::~AcDbXrecord() {
    acutRelRb(m_data);
}

Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** ppRb, AcDbDatabase*) const {
    assertReadEnabled();
    *ppRb = acutDupRb(m_data);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& pRb, AcDbDatabase*) {
    // The whole chain is checked before the old one is released, so a refusal changes nothing.
    // Code 999 passes if it has a value kind; a 0 or 1000 anywhere refuses the chain.
    for (const resbuf* rb = &pRb; rb; rb = rb->rbnext)
        if (rb->restype >= 1000 || rb->restype < 1 || acdbRbValueKind(rb->restype) == RTNONE)
            return Acad::eInvalidResBuf;
    assertWriteEnabled();
    acutRelRb(m_data);
    m_data = acutDupRb(&pRb);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::dwgOutFields(AcDbDwgFiler* f) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(f); es != Acad::eOk) return es;
    f->writeBool(m_xlate);
    f->writeUInt8(static_cast<Adesk::UInt8>(m_merge));
    return f->writeResBufChain(m_data);
}

Acad::ErrorStatus AcDbXrecord::dwgInFields(AcDbDwgFiler* f) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(f); es != Acad::eOk) return es;
    bool xlate = true;
    Adesk::UInt8 merge = 1;
    f->readBool(&xlate);
    f->readUInt8(&merge);
    // Read into a local first: a failed read leaves the record's own chain and settings as they
    // were.
    resbuf* data = nullptr;
    if (f->readResBufChain(&data) != Acad::eOk) return f->filerStatus();
    acutRelRb(m_data);
    m_data = data;
    m_xlate = xlate;
    // A byte above the last known mode becomes kDrcIgnore instead of an enum value without a name.
    m_merge =
        merge <= AcDb::kDrcUnmangleName ? static_cast<AcDb::DuplicateRecordCloning>(merge) : AcDb::kDrcIgnore;
    return Acad::eOk;
}

void dbWriteRbChainDxf(AcDbDxfFiler* f, const resbuf* rb, bool xdata);

Acad::ErrorStatus AcDbXrecord::dxfOutFields(AcDbDxfFiler* f) const {
    AcDbObject::dxfOutFields(f);
    f->writeString(100, L"AcDbXrecord");
    f->writeInt16(280, static_cast<Adesk::Int16>(m_merge));
    dbWriteRbChainDxf(f, m_data, false);
    return f->filerStatus();
}
