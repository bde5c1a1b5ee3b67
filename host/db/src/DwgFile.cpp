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
#include <cwchar>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// How much of a drawing file a save holds before it writes it out.
constexpr size_t kSaveBlock = size_t(1) << 20;
using cvdb::kMaxHandle;

// CRC-32 (the zlib polynomial), eight bytes a step: the check runs over
// every byte of a drawing, so it has to keep up with the writer. `c` is the
// running value (start 0xFFFFFFFF, the check is its complement).
Adesk::UInt32 crc32Update(Adesk::UInt32 c, const unsigned char* p, size_t n) {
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
    return c;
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
    // The current UCS's name, when it has one: tag "U" and the record.
    if (es == Acad::eOk && !d.header.ucsname.isNull()) {
        f->writeUInt8('U');
        f->writeHardPointerId(d.header.ucsname);
        es = f->filerStatus();
    }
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
    d.header.ucsname.setNull();
    if (es != Acad::eOk || f->bytesLeft() == 0) return es;
    Adesk::UInt8 tag = 0;
    Adesk::UInt32 length = 0;
    f->readUInt8(&tag);
    if (tag == 'U') {
        f->readHardPointerId(&d.header.ucsname);
        if (f->filerStatus() != Acad::eOk || f->bytesLeft() == 0) return f->filerStatus();
        f->readUInt8(&tag);
    }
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

// Where the writer's bytes go. They gather in `bytes`; once more than
// `flushAt` have gathered, the writer hands them to `flush` between two
// objects, so that a save never holds more than about that much of the file.
// Without `flush` every byte stays in `bytes` (writeDwgBytes).
struct DwgOut {
    explicit DwgOut(std::vector<unsigned char>& b) : bytes(b) {}
    std::vector<unsigned char>& bytes;
    std::function<Acad::ErrorStatus(std::span<const unsigned char>)> flush;
    size_t flushAt = SIZE_MAX;
    Adesk::UInt32 crc = 0xFFFFFFFFu; // over the bytes handed on so far

    Acad::ErrorStatus pass() {
        crc = crc32Update(crc, bytes.data(), bytes.size());
        Acad::ErrorStatus es = flush(bytes);
        bytes.clear();
        return es;
    }
    Acad::ErrorStatus passIfFull() { return flush && bytes.size() >= flushAt ? pass() : Acad::eOk; }
    // The closing CRC-32 after the last byte, and everything still held handed on.
    Acad::ErrorStatus finish() {
        Adesk::UInt32 c = crc32Update(crc, bytes.data(), bytes.size()) ^ 0xFFFFFFFFu;
        if (!flush) {
            putU32(bytes, c);
            return Acad::eOk;
        }
        if (Acad::ErrorStatus es = pass(); es != Acad::eOk) return es;
        putU32(bytes, c);
        return flush(bytes);
    }
};

void patchU64(std::vector<unsigned char>& bytes, size_t at, Adesk::UInt64 v) {
    for (int i = 0; i < 8; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

Acad::ErrorStatus writeDwg(const AcDbDatabase* db, AcDb::AcDbDwgVersion dwgVer, DwgOut& sink) {
    AcDbImpl& d = *AcDbImpl::of(db);
    DbInternalAccess access;
    std::vector<unsigned char>& out = sink.bytes;
    out.clear();
    // Handles beyond what the reader takes: the file could never be opened again.
    if (d.handseed > kMaxHandle + 1) return Acad::eHandleExists;
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    putU32(out, kFormat);
    putU32(out, static_cast<Adesk::UInt32>(dwgVer));
    putU64(out, d.handseed);

    DbBinaryFiler f(AcDb::kFileFiler, const_cast<AcDbDatabase*>(db), &out);
    f.setVersion(dwgVer);
    size_t lenPos = out.size();
    putU64(out, 0);
    if (Acad::ErrorStatus es = writeHeaderBlock(d, &f); es != Acad::eOk) return es;
    patchU64(out, lenPos, out.size() - lenPos - 8);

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
        patchU64(out, dataLenPos, out.size() - start);
        if (es = sink.passIfFull(); es != Acad::eOk) return es;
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
    return sink.finish();
}

} // namespace

Acad::ErrorStatus cvdb::writeDwgBytes(const AcDbDatabase* db, std::vector<unsigned char>& out,
                                      AcDb::AcDbDwgVersion dwgVer) {
    out.reserve(AcDbImpl::of(db)->stubs.size() * 128 + 4096); // one allocation for typical objects
    DwgOut sink(out);
    return writeDwg(db, dwgVer, sink);
}

namespace {

// The bytes of a drawing file, taken front to back: from memory, or from the
// file itself through a buffer of its own.
class DwgSource {
public:
    virtual ~DwgSource() = default;
    size_t size() const { return m_size; }
    size_t tell() const { return m_pos; }
    // The next n bytes in one piece (n at most `contiguous()`), valid until
    // the next call; null when they cannot be had.
    virtual const unsigned char* take(size_t n) = 0;
    // Between 1 and `most` of the next bytes (their count in `got`); null at the end.
    virtual const unsigned char* takeSome(size_t most, size_t& got) = 0;
    virtual bool seek(size_t offset) = 0;
    virtual size_t contiguous() const = 0;
    // The file could not be read as its size promised.
    bool failed() const { return m_failed; }

protected:
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_failed = false;
};

class SpanSource : public DwgSource {
public:
    explicit SpanSource(std::span<const unsigned char> bytes) : m_bytes(bytes) { m_size = bytes.size(); }
    const unsigned char* take(size_t n) override {
        if (n > m_size - m_pos) return nullptr;
        const unsigned char* p = m_bytes.data() + m_pos;
        m_pos += n;
        return p;
    }
    const unsigned char* takeSome(size_t most, size_t& got) override {
        got = std::min(most, m_size - m_pos);
        return got ? take(got) : nullptr;
    }
    bool seek(size_t offset) override {
        if (offset > m_size) return false;
        m_pos = offset;
        return true;
    }
    size_t contiguous() const override { return m_size; }

private:
    std::span<const unsigned char> m_bytes;
};

class FileSource : public DwgSource {
public:
    static constexpr size_t kBuffer = size_t(256) << 10;
    FileSource(int fd, size_t size) : m_fd(fd), m_buffer(kBuffer) { m_size = size; }
    ~FileSource() override { ::close(m_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const unsigned char* take(size_t n) override {
        if (n > m_size - m_pos || n > kBuffer || !fill(n)) return nullptr;
        const unsigned char* p = m_buffer.data() + m_at;
        m_at += n;
        m_pos += n;
        return p;
    }
    const unsigned char* takeSome(size_t most, size_t& got) override {
        got = 0;
        if (m_pos == m_size || !fill(1)) return nullptr;
        got = std::min({most, m_held - m_at, m_size - m_pos});
        return take(got);
    }
    bool seek(size_t offset) override {
        if (offset > m_size || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
        m_pos = offset;
        m_at = m_held = 0;
        return true;
    }
    size_t contiguous() const override { return kBuffer; }

private:
    // At least n bytes held past the read position.
    bool fill(size_t n) {
        if (m_held - m_at >= n) return true;
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_held - m_at);
        m_held -= m_at;
        m_at = 0;
        while (m_held < n) {
            const ssize_t got = ::read(m_fd, m_buffer.data() + m_held, kBuffer - m_held);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                m_failed = true; // an error, or a file shorter than its size
                return false;
            }
            m_held += static_cast<size_t>(got);
        }
        return true;
    }

    int m_fd;
    std::vector<unsigned char> m_buffer;
    size_t m_at = 0;   // read position in the buffer
    size_t m_held = 0; // bytes in the buffer
};

// Copies the next n bytes of `src` into `out`, adding them to the CRC.
bool takeInto(DwgSource& src, size_t n, std::vector<unsigned char>& out, Adesk::UInt32& crc) {
    out.clear();
    out.reserve(n);
    while (out.size() < n) {
        size_t got = 0;
        const unsigned char* p = src.takeSome(n - out.size(), got);
        if (!p) return false;
        crc = crc32Update(crc, p, got);
        out.insert(out.end(), p, p + got);
    }
    return true;
}

// What the first pass learns of a drawing file.
struct DwgLayout {
    Adesk::UInt32 version = 0;
    Adesk::UInt64 handseed = 0;
    std::vector<unsigned char> header;
    size_t firstRecord = 0;
    std::vector<Adesk::UInt32> classOf; // each record's class index, in file order
    std::vector<ClassKey> classes;
};

// The first pass: the layout checked up to the class table, the handle table
// made in `d`, and every byte added to `crc`. Stops at the first fault.
Acad::ErrorStatus scanDwg(DwgSource& src, size_t end, AcDbImpl& d, DwgLayout& out, Adesk::UInt32& crc) {
    auto take = [&](size_t n) {
        const unsigned char* p = n <= end - src.tell() ? src.take(n) : nullptr;
        if (p) crc = crc32Update(crc, p, n);
        return p;
    };
    const unsigned char* p = take(4 + 4 + 8 + 8);
    if (!p) return Acad::eDwgObjectImproperlyRead;
    if (getU32(p) != kFormat) return Acad::eInvalidDwgVersion;
    out.version = getU32(p + 4);
    if (out.version > AcDb::kDHL_Max) return Acad::eInvalidDwgVersion;
    out.handseed = getU64(p + 8);
    if (out.handseed == 0 || out.handseed > kMaxHandle + 1) return Acad::eDwgObjectImproperlyRead;
    const Adesk::UInt64 headerLen = getU64(p + 16);
    if (headerLen > end - src.tell()) return Acad::eDwgObjectImproperlyRead;
    if (!takeInto(src, static_cast<size_t>(headerLen), out.header, crc))
        return Acad::eDwgObjectImproperlyRead;
    if (!(p = take(8))) return Acad::eDwgObjectImproperlyRead;
    const Adesk::UInt64 count = getU64(p);
    // 21 bytes: the smallest record.
    if (count > (end - src.tell()) / 21) return Acad::eDwgObjectImproperlyRead;
    out.firstRecord = src.tell();
    out.classOf.reserve(static_cast<size_t>(count));
    Adesk::UInt64 lastHandle = 0;
    for (Adesk::UInt64 i = 0; i < count; ++i) {
        if (!(p = take(21))) return Acad::eDwgObjectImproperlyRead;
        const Adesk::UInt64 handle = getU64(p);
        const Adesk::UInt64 len = getU64(p + 13);
        if (handle <= lastHandle || handle >= out.handseed || len > end - src.tell())
            return Acad::eDwgObjectImproperlyRead;
        out.classOf.push_back(getU32(p + 8));
        lastHandle = handle;
        d.newStub(handle);
        for (size_t left = static_cast<size_t>(len); left > 0;) {
            size_t got = 0;
            const unsigned char* data = src.takeSome(left, got);
            if (!data) return Acad::eDwgObjectImproperlyRead;
            crc = crc32Update(crc, data, got);
            left -= got;
        }
    }

    // Class table: the rest up to the CRC.
    std::vector<unsigned char> table;
    if (!takeInto(src, end - src.tell(), table, crc)) return Acad::eDwgObjectImproperlyRead;
    DbBinaryFiler cf(AcDb::kFileFiler, d.db, std::span<const unsigned char>(table));
    Adesk::UInt32 nClasses = 0;
    if (cf.readUInt32(&nClasses) != Acad::eOk || static_cast<size_t>(nClasses) * 17 > cf.bytesLeft())
        return Acad::eDwgObjectImproperlyRead;
    out.classes.resize(nClasses);
    for (ClassKey& c : out.classes) {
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
    for (Adesk::UInt32 cls : out.classOf)
        if (cls >= nClasses) return Acad::eDwgObjectImproperlyRead;
    return Acad::eOk;
}

// An object of an application's class that its class cannot read (a count
// or value out of every range): made again in its class's first state, with
// what its host base class holds (owner, reactors, layer ...) read from its
// bytes, so that one bad object does not keep the drawing closed. The
// database notes the object and what was done. False when the base part
// cannot be read either, or the class is the host's own.
bool remakeUnreadable(AcDbStub& s, std::span<const unsigned char> data, AcDbImpl& d,
                      std::unique_ptr<AcDbImpl>& slot, std::unique_ptr<AcDbImpl>& fresh) {
    AcRxClass* cls = s.obj->isA();
    if (!cls || !*cls->appName()) return false;
    if (cvdb::ProxyClass p; cvdb::proxyClassOf(s.obj, p)) return false;
    AcDbObject* remade = AcDbObject::cast(cls->create());
    if (!remade) return false;
    AcDbImpl::setStub(remade, &s);
    DbBinaryFiler f(AcDb::kFileFiler, d.db, data);
    f.setVersion(d.fileVersion);
    std::swap(slot, fresh);
    auto* entity = AcDbEntity::cast(remade);
    const Acad::ErrorStatus rs =
        entity ? entity->AcDbEntity::dwgInFields(&f) : remade->AcDbObject::dwgInFields(&f);
    std::swap(slot, fresh);
    if (rs != Acad::eOk || f.filerStatus() != Acad::eOk) {
        AcDbImpl::setStub(s.obj, &s);
        delete remade;
        return false;
    }
    delete s.obj;
    s.obj = remade;
    wchar_t handle[24];
    std::swprintf(handle, 24, L"%llX", static_cast<unsigned long long>(s.handle));
    d.readRepairs.push_back(L"object " + std::wstring(handle) + L" (" + cls->name() +
                            L") could not be read: set to its defaults");
    return true;
}

// Reads a drawing in two passes over `src`: the first checks the layout and
// the CRC and makes the handle table, the second reads each object's data.
// Nothing of the file is held whole.
Acad::ErrorStatus readDwg(AcDbDatabase* db, DwgSource& src) {
    // Layout checks first: nothing is built from a file that does not hold together.
    const unsigned char* magic = src.size() >= 8 ? src.take(8) : nullptr;
    if (!magic) return src.failed() ? Acad::eFileAccessErr : Acad::eNotADrawingFile;
    if (std::memcmp(magic, kMagic, 8) != 0) return Acad::eNotADrawingFile;
    if (src.size() < 8 + 4 + 4 + 8 + 8 + 8 + 4 + 4) return Acad::eDwgObjectImproperlyRead;
    const size_t end = src.size() - 4;
    Adesk::UInt32 crc = crc32Update(0xFFFFFFFFu, kMagic, 8);

    // Build a fresh object table; it replaces the present one only when all of it reads.
    auto fresh = std::make_unique<AcDbImpl>(db);
    std::unique_ptr<AcDbImpl>& slot = AcDbImpl::slotOf(db);
    AcDbImpl& d = *fresh;
    DwgLayout layout;
    Acad::ErrorStatus es = scanDwg(src, end, d, layout, crc);
    // A file whose CRC does not match says so, whatever else is wrong with it.
    while (src.tell() < end) {
        size_t got = 0;
        const unsigned char* p = src.takeSome(end - src.tell(), got);
        if (!p) break;
        crc = crc32Update(crc, p, got);
    }
    const unsigned char* stored = src.tell() == end ? src.take(4) : nullptr;
    if (!stored) return src.failed() ? Acad::eFileAccessErr : Acad::eDwgObjectImproperlyRead;
    if ((crc ^ 0xFFFFFFFFu) != getU32(stored)) return Acad::eDwgCRCDoesNotMatch;
    if (es != Acad::eOk) return es;

    d.fileVersion = static_cast<AcDb::AcDbDwgVersion>(layout.version);
    const std::vector<ClassKey>& classes = layout.classes;
    std::vector<AcRxClass*> resolved(classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        AcRxClass* c = acrxFindAcRxClass(classes[i].name.c_str());
        resolved[i] = c && c->constructor() ? c : nullptr;
    }
    {
        size_t i = 0;
        for (AcDbStub& s : d.stubs) {
            const Adesk::UInt32 cls = layout.classOf[i++];
            const ClassKey& key = classes[cls];
            AcDbObject* obj = nullptr;
            if (AcRxClass* c = resolved[cls]) {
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
            s.obj = obj;
            AcDbImpl::setStub(obj, &s);
        }
    }
    layout.classOf = {};
    d.handseed = layout.handseed;
    if (es == Acad::eOk) {
        // The second pass: each object's data, in one piece.
        DbInternalAccess access;
        std::vector<unsigned char> large;
        if (!src.seek(layout.firstRecord)) es = Acad::eFileAccessErr;
        for (AcDbStub& s : d.stubs) {
            if (es != Acad::eOk) break;
            const unsigned char* head = src.take(21);
            const size_t len = head ? static_cast<size_t>(getU64(head + 13)) : 0;
            const unsigned char* data = nullptr;
            if (head && len <= src.contiguous()) {
                data = src.take(len);
            } else if (head) {
                Adesk::UInt32 unused = 0;
                if (takeInto(src, len, large, unused)) data = large.data();
            }
            if (!head || (!data && len > 0)) {
                es = src.failed() ? Acad::eFileAccessErr : Acad::eDwgObjectImproperlyRead;
                break;
            }
            DbBinaryFiler f(AcDb::kFileFiler, db, std::span<const unsigned char>(data, len));
            f.setVersion(d.fileVersion);
            // The object table being built is reached through this database while reading.
            std::swap(slot, fresh);
            Acad::ErrorStatus rs = s.obj->dwgInFields(&f);
            std::swap(slot, fresh);
            if ((rs != Acad::eOk || f.filerStatus() != Acad::eOk || f.bytesLeft() != 0) &&
                !remakeUnreadable(s, std::span<const unsigned char>(data, len), d, slot, fresh)) {
                es = rs != Acad::eOk && rs != Acad::eUnknownHandle ? rs : Acad::eDwgObjectImproperlyRead;
                if (es == Acad::eEndOfFile) es = Acad::eDwgObjectImproperlyRead;
                break;
            }
            AcDbImpl::markClosed(s.obj);
        }
    }
    if (es == Acad::eOk) {
        DbBinaryFiler hf(AcDb::kFileFiler, db, std::span<const unsigned char>(layout.header));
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

} // namespace

std::vector<std::wstring> cvdb::takeReadRepairs(AcDbDatabase* db) {
    std::unique_ptr<AcDbImpl>& slot = AcDbImpl::slotOf(db);
    return slot ? std::exchange(slot->readRepairs, {}) : std::vector<std::wstring>();
}

Acad::ErrorStatus cvdb::readDwgBytes(AcDbDatabase* db, std::span<const unsigned char> bytes) {
    SpanSource src(bytes);
    return readDwg(db, src);
}

Acad::ErrorStatus AcDbDatabase::readDwgFile(const ACHAR* fileName, int, bool, const wchar_t*) {
    if (!fileName || !*fileName) return Acad::eNoFileName;
    std::filesystem::path path = win::MapPath(fileName);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Acad::eFileNotFound;
    win::SyncTextFiles();
    Acad::ErrorStatus es;
    // What is no regular file (a FIFO, a device, a folder) is refused
    // without being waited on or read.
    const int fd = win::OpenFileWithoutWaiting(path, O_RDONLY);
    if (fd < 0) return Acad::eFileAccessErr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Acad::eFileAccessErr;
    }
    // Parsed as it is read: the file is never held whole, and one that is
    // no drawing is refused at its first block.
    FileSource src(fd, static_cast<size_t>(st.st_size));
    es = readDwg(this, src);
    if (es != Acad::eOk) return es;
    m_impl->filename = fileName;
    for (AcRxEventReactor* r : dbEventReactors())
        r->dwgFileOpened(this, fileName);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName, bool bBakAndRename, AcDb::AcDbDwgVersion dwgVer,
                                       const void*) {
    if (!fileName || !*fileName) return Acad::eNoFileName;
    // The file of another open drawing is locked: nothing begins.
    if (cvdb::fileHeldByOtherDrawing(this, fileName)) return Acad::eFileLocked;
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginSave(this, fileName);
    std::filesystem::path path = win::MapPath(fileName);
    // The previous file becomes the ".bak" only once the new one is complete,
    // and each is replaced whole: a failure at any point keeps both as they were.
    std::filesystem::path bak;
    if (bBakAndRename) bak = std::filesystem::path(path).replace_extension(".bak");
    // The file is written as it is made, a block at a time, into a temporary
    // that replaces the drawing only once complete. It is made only when the
    // first block is ready: a drawing the writer refuses leaves no trace.
    win::AtomicFileWriter file;
    bool opened = false;
    auto failed = [](const std::error_code& ec) {
        return ec == std::errc::no_space_on_device || ec.value() == EDQUOT ? Acad::eOutOfDisk
                                                                           : Acad::eFileAccessErr;
    };
    // The block's memory is kept for the next save, as the DXF export keeps
    // its own: a fresh megabyte each time costs more than a small drawing's
    // bytes. A save inside another finds none kept and makes its own.
    static thread_local std::vector<unsigned char> kept;
    std::vector<unsigned char> block;
    block.swap(kept);
    block.clear();
    block.reserve(kSaveBlock + kSaveBlock / 4);
    struct GiveBack {
        std::vector<unsigned char>& block;
        ~GiveBack() {
            block.clear();
            kept.swap(block);
        }
    } giveBack{block};
    DwgOut sink(block);
    sink.flushAt = kSaveBlock;
    sink.flush = [&](std::span<const unsigned char> bytes) {
        std::error_code ec;
        if (!opened) {
            opened = true;
            ec = file.Open(path, bak);
        }
        if (!ec) ec = file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return ec ? failed(ec) : Acad::eOk;
    };
    if (Acad::ErrorStatus es = writeDwg(this, dwgVer, sink); es != Acad::eOk) return es;
    if (const std::error_code ec = file.Commit()) return failed(ec);
    m_impl->filename = fileName;
    for (AcRxEventReactor* r : dbEventReactors())
        r->saveComplete(this, fileName);
    return Acad::eOk;
}
