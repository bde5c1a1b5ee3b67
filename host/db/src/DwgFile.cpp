// The stand-in's drawing file: a versioned stream of every object by handle
// and class name.
//
//   magic "CVDWG\r\n\x1a", u32 format, u32 drawing version, u64 handle seed,
//   u64 header length + header (table ids, database variables, and when
//       the drawing has a preview: u8 "P", u32 length, the packed bitmap),
//   u64 object count + per object: u64 handle (ascending), u32 class index,
//       u8 flags, u64 data length + data (the object's dwgOutFields),
//   u32 class count + per class: name, DXF name, application, u32 proxy flags,
//       u8 entity flag,
//   u32 CRC-32 of everything before it.
// Numbers are little-endian; texts are a u32 count of UTF-16 units and the units.

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "DbFiler.h"
#include "DbImpl.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLongTransaction.h"
#include "db/AcDbProxyObject.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxEvent.h"
#include "db/DbDatabase.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/FileBytes.h"

namespace {

constexpr unsigned char kMagic[8] = {'C', 'V', 'D', 'W', 'G', '\r', '\n', 0x1A};
constexpr Adesk::UInt32 kFormat = 1;
using cvdb::kMaxHandle;

// CRC-32 (the zlib polynomial), eight bytes a step: the check runs over
// every byte of a drawing, so it has to keep up with the writer.
Adesk::UInt32 crc32(const unsigned char* p, size_t n) {
    static const auto tables = [] {
        std::array<std::array<Adesk::UInt32, 256>, 8> t{};
        for (Adesk::UInt32 i = 0; i < 256; ++i) {
            Adesk::UInt32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (Adesk::UInt32 i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    Adesk::UInt32 c = 0xFFFFFFFFu;
    while (n >= 8) {
        Adesk::UInt32 lo = c ^ (Adesk::UInt32(p[0]) | Adesk::UInt32(p[1]) << 8 | Adesk::UInt32(p[2]) << 16 |
                                Adesk::UInt32(p[3]) << 24);
        Adesk::UInt32 hi = Adesk::UInt32(p[4]) | Adesk::UInt32(p[5]) << 8 | Adesk::UInt32(p[6]) << 16 |
                           Adesk::UInt32(p[7]) << 24;
        c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
            tables[4][lo >> 24] ^ tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^
            tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--)
        c = tables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

struct ClassKey {
    std::wstring name, dxf, app;
    Adesk::UInt32 flags = 0;
    bool entity = false;
};

ClassKey keyOf(const AcDbObject* o) {
    if (cvdb::ProxyClass p; cvdb::proxyClassOf(o, p))
        return {p.name, p.dxfName, p.appName, static_cast<Adesk::UInt32>(p.flags),
                AcDbEntity::cast(o) != nullptr};
    AcRxClass* c = o->isA();
    return {c->name(), c->dxfName(), c->appName(), static_cast<Adesk::UInt32>(c->proxyFlags()),
            c->isDerivedFrom(AcDbEntity::desc())};
}

// The variables and root objects of the database.
Acad::ErrorStatus writeHeaderBlock(AcDbImpl& d, AcDbDwgFiler* f) {
    for (const AcDbObjectId* id :
         {&d.blockTable, &d.layerTable, &d.textStyleTable, &d.linetypeTable, &d.viewTable, &d.ucsTable,
          &d.viewportTable, &d.regAppTable, &d.dimStyleTable, &d.namedObjects, &d.currentSpace})
        f->writeHardPointerId(*id);
    Acad::ErrorStatus es = fileOutHeader(f, d.header);
    // The preview, when there is one, follows the variables: tag "P", length, bytes.
    if (es == Acad::eOk && !d.thumbnail.empty()) {
        f->writeUInt8('P');
        f->writeUInt32(static_cast<Adesk::UInt32>(d.thumbnail.size()));
        f->writeBytes(d.thumbnail.data(), d.thumbnail.size());
        es = f->filerStatus();
    }
    return es;
}

Acad::ErrorStatus readHeaderBlock(AcDbImpl& d, AcDbDwgFiler* f) {
    for (AcDbObjectId* id :
         {&d.blockTable, &d.layerTable, &d.textStyleTable, &d.linetypeTable, &d.viewTable, &d.ucsTable,
          &d.viewportTable, &d.regAppTable, &d.dimStyleTable, &d.namedObjects, &d.currentSpace})
        f->readHardPointerId(id);
    d.thumbnail.clear();
    Acad::ErrorStatus es = fileInHeader(f, d.header);
    if (es != Acad::eOk || f->bytesLeft() == 0) return es;
    Adesk::UInt8 tag = 0;
    Adesk::UInt32 length = 0;
    f->readUInt8(&tag);
    f->readUInt32(&length);
    if (f->filerStatus() != Acad::eOk || tag != 'P' || length != f->bytesLeft())
        return Acad::eDwgObjectImproperlyRead;
    std::vector<unsigned char> preview(length);
    f->readBytes(preview.data(), preview.size());
    // A preview that does not make a bitmap is dropped; the drawing stays readable.
    if (f->filerStatus() == Acad::eOk && cvdb::validThumbnail(preview)) d.thumbnail = std::move(preview);
    return f->filerStatus();
}

void deleteObjects(AcDbImpl& d) {
    for (AcDbStub& s : d.stubs) {
        if (AcDbObject* o = s.obj) {
            AcDbImpl::setStub(o, nullptr);
            s.obj = nullptr;
            delete o;
        }
    }
}

} // namespace

Acad::ErrorStatus cvdb::writeDwgBytes(const AcDbDatabase* db, std::vector<unsigned char>& out,
                                      AcDb::AcDbDwgVersion dwgVer) {
    AcDbImpl& d = *AcDbImpl::of(db);
    DbInternalAccess access;
    out.clear();
    // Handles beyond what the reader takes: the file could never be opened again.
    if (d.handseed > kMaxHandle + 1) return Acad::eHandleExists;
    out.reserve(d.stubs.size() * 192 + 4096); // one allocation for typical objects
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    putU32(out, kFormat);
    putU32(out, static_cast<Adesk::UInt32>(dwgVer));
    putU64(out, d.handseed);

    DbBinaryFiler f(AcDb::kFileFiler, const_cast<AcDbDatabase*>(db), &out);
    f.setVersion(dwgVer);
    size_t lenPos = out.size();
    putU64(out, 0);
    if (Acad::ErrorStatus es = writeHeaderBlock(d, &f); es != Acad::eOk) return es;
    Adesk::UInt64 headerLen = out.size() - lenPos - 8;
    for (int i = 0; i < 8; ++i)
        out[lenPos + static_cast<size_t>(i)] = static_cast<unsigned char>(headerLen >> (8 * i));

    // A running long transaction belongs to the session, not to the file.
    auto filed = [](const AcDbStub& s) { return s.obj && !s.erased && !AcDbLongTransaction::cast(s.obj); };
    Adesk::UInt64 count = 0;
    for (const AcDbStub& s : d.stubs)
        if (filed(s)) ++count;
    putU64(out, count);

    std::vector<ClassKey> classes;
    std::map<std::wstring, Adesk::UInt32> classIndex;
    std::unordered_map<const AcRxClass*, Adesk::UInt32> byClass; // registered classes: no text per object
    for (const AcDbStub& s : d.stubs) {
        if (!filed(s)) continue;
        Adesk::UInt32 index;
        auto known = s.obj->isAProxy() ? byClass.end() : byClass.find(s.obj->isA());
        if (known != byClass.end()) {
            index = known->second;
        } else {
            ClassKey key = keyOf(s.obj);
            auto [it, added] = classIndex.emplace(key.name, static_cast<Adesk::UInt32>(classes.size()));
            if (added) classes.push_back(key);
            index = it->second;
            if (!s.obj->isAProxy()) byClass.emplace(s.obj->isA(), index);
        }
        putU64(out, s.handle);
        putU32(out, index);
        putU8(out, 0);
        size_t dataLenPos = out.size();
        putU64(out, 0);
        size_t start = out.size();
        Acad::ErrorStatus es = s.obj->dwgOutFields(&f);
        if (es != Acad::eOk) return es;
        Adesk::UInt64 len = out.size() - start;
        for (int i = 0; i < 8; ++i)
            out[dataLenPos + static_cast<size_t>(i)] = static_cast<unsigned char>(len >> (8 * i));
    }
    putU32(out, static_cast<Adesk::UInt32>(classes.size()));
    for (const ClassKey& c : classes) {
        f.writeString(c.name);
        f.writeString(c.dxf);
        f.writeString(c.app);
        f.writeUInt32(c.flags);
        f.writeUInt8(c.entity ? 1 : 0);
    }
    if (f.filerStatus() != Acad::eOk) return f.filerStatus();
    putU32(out, crc32(out.data(), out.size()));
    return Acad::eOk;
}

Acad::ErrorStatus cvdb::readDwgBytes(AcDbDatabase* db, std::span<const unsigned char> bytes) {
    // Layout checks first: nothing is built from a file that does not hold together.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) return Acad::eNotADrawingFile;
    if (bytes.size() < 8 + 4 + 4 + 8 + 8 + 8 + 4 + 4) return Acad::eDwgObjectImproperlyRead;
    const unsigned char* p = bytes.data();
    size_t size = bytes.size();
    if (crc32(p, size - 4) != getU32(p + size - 4)) return Acad::eDwgCRCDoesNotMatch;
    size_t end = size - 4;
    size_t pos = 8;
    Adesk::UInt32 format = getU32(p + pos);
    pos += 4;
    if (format != kFormat) return Acad::eInvalidDwgVersion;
    Adesk::UInt32 version = getU32(p + pos);
    pos += 4;
    if (version > AcDb::kDHL_Max) return Acad::eInvalidDwgVersion;
    Adesk::UInt64 handseed = getU64(p + pos);
    pos += 8;
    if (handseed == 0 || handseed > kMaxHandle + 1) return Acad::eDwgObjectImproperlyRead;
    Adesk::UInt64 headerLen = getU64(p + pos);
    pos += 8;
    if (headerLen > end - pos) return Acad::eDwgObjectImproperlyRead;
    std::span<const unsigned char> headerBytes(p + pos, static_cast<size_t>(headerLen));
    pos += static_cast<size_t>(headerLen);
    if (end - pos < 8) return Acad::eDwgObjectImproperlyRead;
    Adesk::UInt64 count = getU64(p + pos);
    pos += 8;
    if (count > (end - pos) / 21) return Acad::eDwgObjectImproperlyRead; // 21 bytes: the smallest record

    struct Record {
        Adesk::UInt64 handle;
        Adesk::UInt32 cls;
        std::span<const unsigned char> data;
    };
    std::vector<Record> records;
    records.reserve(static_cast<size_t>(count));
    Adesk::UInt64 lastHandle = 0;
    for (Adesk::UInt64 i = 0; i < count; ++i) {
        if (end - pos < 21) return Acad::eDwgObjectImproperlyRead;
        Record r;
        r.handle = getU64(p + pos);
        r.cls = getU32(p + pos + 8);
        Adesk::UInt64 len = getU64(p + pos + 13);
        pos += 21;
        if (r.handle <= lastHandle || r.handle >= handseed || len > end - pos)
            return Acad::eDwgObjectImproperlyRead;
        lastHandle = r.handle;
        r.data = std::span<const unsigned char>(p + pos, static_cast<size_t>(len));
        pos += static_cast<size_t>(len);
        records.push_back(r);
    }

    // Class table.
    DbBinaryFiler cf(AcDb::kFileFiler, db, std::span<const unsigned char>(p + pos, end - pos));
    Adesk::UInt32 nClasses = 0;
    if (cf.readUInt32(&nClasses) != Acad::eOk || static_cast<size_t>(nClasses) * 17 > cf.bytesLeft())
        return Acad::eDwgObjectImproperlyRead;
    std::vector<ClassKey> classes(nClasses);
    for (ClassKey& c : classes) {
        Adesk::UInt8 ent = 0;
        cf.readString(c.name);
        cf.readString(c.dxf);
        cf.readString(c.app);
        cf.readUInt32(&c.flags);
        cf.readUInt8(&ent);
        c.entity = ent != 0;
        if (cf.filerStatus() != Acad::eOk || c.name.empty()) return Acad::eDwgObjectImproperlyRead;
    }
    if (cf.bytesLeft() != 0) return Acad::eDwgObjectImproperlyRead;
    for (const Record& r : records)
        if (r.cls >= nClasses) return Acad::eDwgObjectImproperlyRead;

    // Build a fresh object table; it replaces the present one only when all of it reads.
    auto fresh = std::make_unique<AcDbImpl>(db);
    std::unique_ptr<AcDbImpl>& slot = AcDbImpl::slotOf(db);
    AcDbImpl& d = *fresh;
    d.fileVersion = static_cast<AcDb::AcDbDwgVersion>(version);
    std::vector<AcRxClass*> resolved(nClasses);
    for (size_t i = 0; i < nClasses; ++i) {
        AcRxClass* c = acrxFindAcRxClass(classes[i].name.c_str());
        resolved[i] = c && c->constructor() ? c : nullptr;
    }
    Acad::ErrorStatus es = Acad::eOk;
    for (const Record& r : records) {
        const ClassKey& key = classes[r.cls];
        AcDbObject* obj = nullptr;
        if (AcRxClass* c = resolved[r.cls]) {
            obj = AcDbObject::cast(c->create());
            if (obj && key.entity != obj->isKindOf(AcDbEntity::desc())) {
                delete obj;
                obj = nullptr;
                es = Acad::eDwgObjectImproperlyRead;
                break;
            }
        }
        if (!obj) {
            // Not registered here: kept as a proxy with its bytes.
            if (key.entity) {
                auto* proxy = new AcDbProxyEntity;
                AcDbImpl::setProxyClass(proxy, key.name, key.dxf, key.app, static_cast<int>(key.flags));
                obj = proxy;
            } else {
                auto* proxy = new AcDbProxyObject;
                AcDbImpl::setProxyClass(proxy, key.name, key.dxf, key.app, static_cast<int>(key.flags));
                obj = proxy;
            }
        }
        AcDbStub* s = d.newStub(r.handle);
        s->obj = obj;
        AcDbImpl::setStub(obj, s);
    }
    d.handseed = handseed;
    if (es == Acad::eOk) {
        DbInternalAccess access;
        size_t i = 0;
        for (AcDbStub& s : d.stubs) {
            DbBinaryFiler f(AcDb::kFileFiler, db, records[i++].data);
            f.setVersion(d.fileVersion);
            // The object table being built is reached through this database while reading.
            std::swap(slot, fresh);
            Acad::ErrorStatus rs = s.obj->dwgInFields(&f);
            std::swap(slot, fresh);
            if (rs != Acad::eOk || f.filerStatus() != Acad::eOk || f.bytesLeft() != 0) {
                es = rs != Acad::eOk && rs != Acad::eUnknownHandle ? rs : Acad::eDwgObjectImproperlyRead;
                if (es == Acad::eEndOfFile) es = Acad::eDwgObjectImproperlyRead;
                break;
            }
            AcDbImpl::markClosed(s.obj);
        }
    }
    if (es == Acad::eOk) {
        DbBinaryFiler hf(AcDb::kFileFiler, db, headerBytes);
        std::swap(slot, fresh);
        Acad::ErrorStatus hs = readHeaderBlock(d, &hf);
        std::swap(slot, fresh);
        if (hs != Acad::eOk || hf.bytesLeft() != 0) es = Acad::eDwgObjectImproperlyRead;
    }
    if (es != Acad::eOk) {
        deleteObjects(d);
        return es;
    }
    // The root objects must be what the header says they are.
    {
        auto is = [](AcDbObjectId id, AcRxClass* cls) {
            return id.isNull() || (id.isValid() && id.stub()->obj->isKindOf(cls));
        };
        bool ok =
            is(d.blockTable, AcDbBlockTable::desc()) && is(d.layerTable, AcDbLayerTable::desc()) &&
            is(d.textStyleTable, AcDbTextStyleTable::desc()) &&
            is(d.linetypeTable, AcDbLinetypeTable::desc()) && is(d.viewTable, AcDbViewTable::desc()) &&
            is(d.ucsTable, AcDbUCSTable::desc()) && is(d.viewportTable, AcDbViewportTable::desc()) &&
            is(d.regAppTable, AcDbRegAppTable::desc()) && is(d.dimStyleTable, AcDbDimStyleTable::desc()) &&
            is(d.namedObjects, AcDbDictionary::desc()) && is(d.currentSpace, AcDbBlockTableRecord::desc());
        if (!ok) {
            deleteObjects(d);
            return Acad::eDwgObjectImproperlyRead;
        }
    }
    // Names of records are known now: index the tables.
    {
        DbInternalAccess access;
        for (AcDbStub& s : d.stubs)
            if (auto* t = AcDbSymbolTable::cast(s.obj)) t->reindex();
    }
    // Swap in: the old objects go, their stubs stay (ids held elsewhere turn invalid, never dangling).
    AcDbImpl& old = *slot;
    d.reactors = old.reactors;
    d.filename = old.filename;
    deleteObjects(old);
    for (AcDbStub& s : old.stubs)
        s.db = nullptr;
    std::unique_ptr<AcDbImpl> previous = std::move(slot);
    slot = std::move(fresh);
    // Stubs of the previous table live on in their own deque so that old ids do not dangle.
    slot->retired.push_back(std::move(previous));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::readDwgFile(const ACHAR* fileName, int, bool, const wchar_t*) {
    if (!fileName || !*fileName) return Acad::eNoFileName;
    std::filesystem::path path = win::MapPath(fileName);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Acad::eFileNotFound;
    // A file that is no drawing is known by its first bytes, before the rest is read.
    std::string bytes;
    if (win::ReadFileWithSignature(
            path, std::string_view(reinterpret_cast<const char*>(kMagic), sizeof kMagic), bytes))
        return Acad::eFileAccessErr;
    Acad::ErrorStatus es = cvdb::readDwgBytes(
        this,
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    if (es != Acad::eOk) return es;
    m_impl->filename = fileName;
    for (AcRxEventReactor* r : dbEventReactors())
        r->dwgFileOpened(this, fileName);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName, bool bBakAndRename, AcDb::AcDbDwgVersion dwgVer,
                                       const void*) {
    if (!fileName || !*fileName) return Acad::eNoFileName;
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginSave(this, fileName);
    std::vector<unsigned char> bytes;
    if (Acad::ErrorStatus es = cvdb::writeDwgBytes(this, bytes, dwgVer); es != Acad::eOk) return es;
    std::filesystem::path path = win::MapPath(fileName);
    // The previous file becomes the ".bak" only once the new one is complete,
    // and each is replaced whole: a failure at any point keeps both as they were.
    std::filesystem::path bak;
    if (bBakAndRename) bak = std::filesystem::path(path).replace_extension(".bak");
    const std::error_code ec = win::WriteFileAtomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), bak);
    if (ec)
        return ec == std::errc::no_space_on_device || ec.value() == EDQUOT ? Acad::eOutOfDisk
                                                                           : Acad::eFileAccessErr;
    m_impl->filename = fileName;
    for (AcRxEventReactor* r : dbEventReactors())
        r->saveComplete(this, fileName);
    return Acad::eOk;
}
