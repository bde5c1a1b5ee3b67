/*
 * Turns numbers, strings, geometry values, handles, binary chunks and resbuf chains into bytes and
 * back, always low byte first, whatever the byte order of the host. The multi-byte numbers go
 * through readLE and writeLE, which call readBytes and writeBytes; the larger values are built
 * from the number methods. Nothing in the stream names a field, so each reader must take the same
 * items in the same order as its writer. Counts come before their data and are checked against
 * bytesLeft() before memory is set aside for them.
 */
#include "db/AcDbDwgFiler.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "db/AcRxClass.h"
#include "db/DbResbuf.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeScale3d.h"
#include "ge/AcGeVector2d.h"
#include "ge/AcGeVector3d.h"

AcRxClass* AcDbDwgFiler::desc() {
    // The static creates the class descriptor on the first call, and later calls return the same
    // pointer.
    static AcRxClass* c = newAcRxClass(L"AcDbDwgFiler", L"AcRxObject");
    return c;
}
AcRxClass* AcDbDwgFiler::isA() const {
    return desc();
}

Acad::ErrorStatus AcDbDwgFiler::dwgVersion(AcDb::AcDbDwgVersion& ver,
                                           AcDb::MaintenanceReleaseVersion& maintVer) const {
    ver = AcDb::kDHL_CURRENT;
    maintVer = AcDb::kMReleaseCurrent;
    return Acad::eOk;
}

namespace {
// Reads the whole value into a buffer first, so a failed read leaves *v untouched.
template <class U> Acad::ErrorStatus readLE(AcDbDwgFiler* f, U* v) {
    unsigned char b[sizeof(U)];
    Acad::ErrorStatus es = f->readBytes(b, sizeof(U));
    if (es != Acad::eOk) return es;
    U r = 0;
    // Folds from the last byte down, because the last one is the most significant: bytes 34 12
    // give 0x12, then 0x1234.
    for (int i = static_cast<int>(sizeof(U)) - 1; i >= 0; --i)
        r = static_cast<U>((r << 8) | b[i]);
    *v = r;
    return Acad::eOk;
}
// Shifts out one byte at a time from the low end, so 0x1234 goes out as 34 12. It must stay the
// mirror of readLE.
template <class U> Acad::ErrorStatus writeLE(AcDbDwgFiler* f, U v) {
    unsigned char b[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    return f->writeBytes(b, sizeof(U));
}
// Reads an unsigned little-endian value and stores its bits as T (the
// signed integer of the same size, or a double).
template <class U, class T> Acad::ErrorStatus readLEAs(AcDbDwgFiler* f, T* v) {
    static_assert(sizeof(U) == sizeof(T));
    U u;
    Acad::ErrorStatus es = readLE(f, &u);
    // Copies the bit pattern without a numeric conversion: 0xFFFF read as a 16-bit signed value
    // becomes -1, and 64 stored bits become the same double.
    if (es == Acad::eOk) *v = std::bit_cast<T>(u);
    return es;
}
// Points, vectors and scales: their N coordinates as doubles. The value is
// set only when the last read succeeds (a failed read stops the filer).
template <size_t N, class T> Acad::ErrorStatus readDoubles(AcDbDwgFiler* f, T* v, double init) {
    double c[N];
    Acad::ErrorStatus es = Acad::eOk;
    for (double& x : c) {
        // readDouble leaves its target alone on failure, so the preset keeps every coordinate
        // defined.
        x = init;
        es = f->readDouble(&x);
    }
    if (es != Acad::eOk) return es;
    // The choice is made at compile time: two-coordinate types have no use for c[2], which would
    // lie outside the array when N is 2.
    if constexpr (N == 2)
        *v = T(c[0], c[1]);
    else
        *v = T(c[0], c[1], c[2]);
    return es;
}
// Writes the values in list order, which is the order readDoubles fills its coordinates. The
// status returned is that of the last write.
Acad::ErrorStatus writeDoubles(AcDbDwgFiler* f, std::initializer_list<double> values) {
    Acad::ErrorStatus es = Acad::eOk;
    for (double x : values)
        es = f->writeDouble(x);
    return es;
}
} // namespace

Acad::ErrorStatus AcDbDwgFiler::readBool(Adesk::Boolean* v) {
    // A boolean takes one byte, and any non-zero byte reads as true. The local keeps *v unchanged
    // when the read fails.
    Adesk::UInt8 b = 0;
    Acad::ErrorStatus es = readUInt8(&b);
    if (es == Acad::eOk) *v = b != 0;
    return es;
}
Acad::ErrorStatus AcDbDwgFiler::readInt16(Adesk::Int16* v) {
    return readLEAs<Adesk::UInt16>(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeInt16(Adesk::Int16 v) {
    return writeLE(this, static_cast<Adesk::UInt16>(v));
}
Acad::ErrorStatus AcDbDwgFiler::readUInt16(Adesk::UInt16* v) {
    return readLE(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeUInt16(Adesk::UInt16 v) {
    return writeLE(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::readInt32(Adesk::Int32* v) {
    return readLEAs<Adesk::UInt32>(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeInt32(Adesk::Int32 v) {
    return writeLE(this, static_cast<Adesk::UInt32>(v));
}
Acad::ErrorStatus AcDbDwgFiler::readUInt32(Adesk::UInt32* v) {
    return readLE(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeUInt32(Adesk::UInt32 v) {
    return writeLE(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::readInt64(Adesk::Int64* v) {
    return readLEAs<Adesk::UInt64>(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeInt64(Adesk::Int64 v) {
    return writeLE(this, static_cast<Adesk::UInt64>(v));
}
Acad::ErrorStatus AcDbDwgFiler::readUInt64(Adesk::UInt64* v) {
    return readLE(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeUInt64(Adesk::UInt64 v) {
    return writeLE(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::readDouble(double* v) {
    return readLEAs<Adesk::UInt64>(this, v);
}
Acad::ErrorStatus AcDbDwgFiler::writeDouble(double v) {
    return writeLE(this, std::bit_cast<Adesk::UInt64>(v));
}

Acad::ErrorStatus AcDbDwgFiler::readPoint2d(AcGePoint2d* v) {
    return readDoubles<2>(this, v, 0.0);
}
Acad::ErrorStatus AcDbDwgFiler::writePoint2d(const AcGePoint2d& v) {
    return writeDoubles(this, {v.x, v.y});
}
Acad::ErrorStatus AcDbDwgFiler::readPoint3d(AcGePoint3d* v) {
    return readDoubles<3>(this, v, 0.0);
}
Acad::ErrorStatus AcDbDwgFiler::writePoint3d(const AcGePoint3d& v) {
    return writeDoubles(this, {v.x, v.y, v.z});
}
Acad::ErrorStatus AcDbDwgFiler::readVector2d(AcGeVector2d* v) {
    return readDoubles<2>(this, v, 0.0);
}
Acad::ErrorStatus AcDbDwgFiler::writeVector2d(const AcGeVector2d& v) {
    return writeDoubles(this, {v.x, v.y});
}
Acad::ErrorStatus AcDbDwgFiler::readVector3d(AcGeVector3d* v) {
    return readDoubles<3>(this, v, 0.0);
}
Acad::ErrorStatus AcDbDwgFiler::writeVector3d(const AcGeVector3d& v) {
    return writeDoubles(this, {v.x, v.y, v.z});
}
Acad::ErrorStatus AcDbDwgFiler::readScale3d(AcGeScale3d* v) {
    // Scale factors are preset to 1.0, the neutral factor, where points and vectors start from
    // 0.0.
    return readDoubles<3>(this, v, 1.0);
}
Acad::ErrorStatus AcDbDwgFiler::writeScale3d(const AcGeScale3d& v) {
    return writeDoubles(this, {v.sx, v.sy, v.sz});
}
Acad::ErrorStatus AcDbDwgFiler::readHandle(AcDbHandle* v) {
    // A handle is stored at a fixed width of 64 bits, whatever its size.
    Adesk::UInt64 u = 0;
    Acad::ErrorStatus es = readUInt64(&u);
    if (es == Acad::eOk) *v = AcDbHandle(u);
    return es;
}
Acad::ErrorStatus AcDbDwgFiler::writeHandle(const AcDbHandle& v) {
    return writeUInt64(v.value());
}

// Strings: 32-bit count of UTF-16 units, then the units (little-endian).
Acad::ErrorStatus AcDbDwgFiler::readString(std::wstring& v) {
    // The old text is dropped before anything is read. A failure in the middle therefore leaves
    // only the characters decoded so far, not a mix with the former value.
    v.clear();
    Adesk::UInt32 n = 0;
    Acad::ErrorStatus es = readUInt32(&n);
    if (es != Acad::eOk) return es;
    // Each unit takes two bytes, so a count above half of what is left cannot be right. Testing
    // this before reserve() stops a damaged count from asking for a huge buffer. The cast comes
    // before the multiplication so that a 64-bit size_t does not wrap: 0x80000000 * 2 in 32 bits
    // would be 0.
    if (static_cast<size_t>(n) * 2 > bytesLeft()) {
        setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    v.reserve(n);
    for (Adesk::UInt32 i = 0; i < n; ++i) {
        Adesk::UInt16 u = 0;
        if ((es = readUInt16(&u)) != Acad::eOk) return es;
        // A high surrogate is joined with the unit after it. When it is the last unit there is
        // nothing to join, and it is stored as it stands.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            Adesk::UInt16 lo = 0;
            if ((es = readUInt16(&lo)) != Acad::eOk) return es;
            ++i;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The result
                // needs a wchar_t of 32 bits.
                v.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
            } else {
                // The high half has no partner and becomes the replacement character. The unit
                // after it has already been taken from the stream, so it is stored here as a
                // character of its own.
                v.push_back(static_cast<wchar_t>(0xFFFD));
                v.push_back(static_cast<wchar_t>(lo));
            }
        } else {
            v.push_back(static_cast<wchar_t>(u));
        }
    }
    return Acad::eOk;
}

// On success the caller owns an array made with new[]; on failure *v is null and there is nothing
// to free.
Acad::ErrorStatus AcDbDwgFiler::readString(ACHAR** v) {
    std::wstring s;
    Acad::ErrorStatus es = readString(s);
    if (es != Acad::eOk) {
        *v = nullptr;
        return es;
    }
    *v = new ACHAR[s.size() + 1];
    // The extra element copies the terminating zero as well.
    std::wmemcpy(*v, s.c_str(), s.size() + 1);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDwgFiler::writeString(const std::wstring& v) {
    // The units are built before anything is written, because the leading count is in UTF-16
    // units, not characters: U+1F600 is one wchar_t but counts as two.
    std::vector<Adesk::UInt16> units;
    units.reserve(v.size());
    for (wchar_t c : v) {
        auto cp = static_cast<std::uint32_t>(c);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Reverses the joining in readString: 0x1F600 - 0x10000 = 0xF600, whose upper bits
            // give 0xD83D and whose low ten bits give 0xDE00.
            cp -= 0x10000;
            units.push_back(static_cast<Adesk::UInt16>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<Adesk::UInt16>(0xDC00 + (cp & 0x3FF)));
        } else {
            // Only values above 0x10FFFF reach the replacement here, since the branch above took
            // the range that needs a pair.
            units.push_back(static_cast<Adesk::UInt16>(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    Acad::ErrorStatus es = writeUInt32(static_cast<Adesk::UInt32>(units.size()));
    // Lays the units out as writeUInt16 would, but sends them in one writeBytes call.
    std::vector<unsigned char> bytes(units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(units[i]);
        bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    if (es == Acad::eOk && !bytes.empty()) es = writeBytes(bytes.data(), bytes.size());
    return es;
}
Acad::ErrorStatus AcDbDwgFiler::writeString(const ACHAR* v) {
    // A null pointer is filed as an empty string, so it reads back as empty and not as null.
    return writeString(std::wstring(v ? v : L""));
}

Acad::ErrorStatus AcDbDwgFiler::readBinaryChunk(ads_binary* v) {
    // Emptied first, so every early return leaves a zero length and a null buffer. After success
    // the caller owns buf, made with new[].
    v->clen = 0;
    v->buf = nullptr;
    Adesk::UInt32 n = 0;
    Acad::ErrorStatus es = readUInt32(&n);
    if (es != Acad::eOk) return es;
    // clen is a short, so 0x7FFF is the longest chunk it can describe.
    if (n > 0x7FFF || n > bytesLeft()) {
        setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    if (n) {
        v->buf = new char[n];
        if ((es = readBytes(v->buf, n)) != Acad::eOk) {
            delete[] v->buf;
            v->buf = nullptr;
            return es;
        }
    }
    // Set only once the bytes are in, so the length never describes a buffer that was freed above.
    v->clen = static_cast<short>(n);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbDwgFiler::writeBinaryChunk(const ads_binary& v) {
    // A negative length counts as zero; cast directly, -1 would become 0xFFFFFFFF.
    Adesk::UInt32 n = v.clen > 0 ? static_cast<Adesk::UInt32>(v.clen) : 0;
    Acad::ErrorStatus es = writeUInt32(n);
    if (es == Acad::eOk && n) es = writeBytes(v.buf, n);
    return es;
}

// Picks the reference type from the group code alone. Writer and reader both call it with the same
// code, so they agree without storing the type: 340 is a hard pointer, 360 a hard ownership, 330
// falls through to a soft pointer.
static AcDb::ReferenceType refKindOfCode(int t) {
    if (t >= 340 && t <= 349) return AcDb::kHardPointerRef;
    if (t >= 350 && t <= 359) return AcDb::kSoftOwnershipRef;
    if (t >= 360 && t <= 369) return AcDb::kHardOwnershipRef;
    return AcDb::kSoftPointerRef;
}

// Chains: 32-bit count, then per item its 16-bit type and its value.
Acad::ErrorStatus AcDbDwgFiler::writeResBufChain(const resbuf* chain) {
    Adesk::UInt32 n = 0;
    // The count goes ahead of the items, so the list is walked once just to get it. A null chain
    // is filed as a count of zero.
    for (const resbuf* rb = chain; rb; rb = rb->rbnext)
        ++n;
    Acad::ErrorStatus es = writeUInt32(n);
    for (const resbuf* rb = chain; rb && es == Acad::eOk; rb = rb->rbnext) {
        writeInt16(rb->restype);
        int t = rb->restype;
        // Binary data has its own length prefix, so it is handled before the lookup by value kind.
        if (t == 1004) {
            es = writeBinaryChunk(rb->resval.rbinary);
            continue;
        }
        switch (acdbRbValueKind(t)) {
        case RTSTR:
            es = writeString(rb->resval.rstring);
            break;
        case RTREAL:
            es = writeDouble(rb->resval.rreal);
            break;
        case RTSHORT:
            es = writeInt16(rb->resval.rint);
            break;
        case RTLONG:
            es = writeInt32(rb->resval.rlong);
            break;
        case RTINT64:
            es = writeInt64(rb->resval.rint64);
            break;
        case RTPOINT:
        case RT3DPOINT:
            // Both point kinds store three doubles, and the reader takes three for both.
            writeDouble(rb->resval.rpoint[0]);
            writeDouble(rb->resval.rpoint[1]);
            es = writeDouble(rb->resval.rpoint[2]);
            break;
        case RTENAME: {
            AcDbObjectId id = AcDbObjectId::fromOldId(rb->resval.rlname[0]);
            es = writeId(id, refKindOfCode(t));
            break;
        }
        default:
            // Kinds without a value file only their type code, and the reader likewise reads
            // nothing more for them.
            es = filerStatus();
            break;
        }
    }
    return es;
}

Acad::ErrorStatus AcDbDwgFiler::readResBufChain(resbuf** chain) {
    *chain = nullptr;
    Adesk::UInt32 n = 0;
    Acad::ErrorStatus es = readUInt32(&n);
    if (es != Acad::eOk) return es;
    // Every item takes at least the two bytes of its type, so 100 items need 200 bytes or more.
    if (static_cast<size_t>(n) * 2 > bytesLeft()) {
        setFilerStatus(Acad::eEndOfFile);
        return Acad::eEndOfFile;
    }
    // Points at the link to fill next. It starts at the caller's pointer, so the first item needs
    // no special case.
    resbuf** tail = chain;
    for (Adesk::UInt32 i = 0; i < n; ++i) {
        Adesk::Int16 t = 0;
        if ((es = readInt16(&t)) != Acad::eOk) break;
        resbuf* rb = acutNewRb(t);
        *tail = rb;
        // The item is linked in before its value is read, so the cleanup at the end also releases
        // an item whose value failed.
        tail = &rb->rbnext;
        if (t == 1004) {
            es = readBinaryChunk(&rb->resval.rbinary);
        } else {
            switch (acdbRbValueKind(t)) {
            case RTSTR: {
                std::wstring s;
                es = readString(s);
                // Allocated whatever the status, so the item holds a terminated string of its own
                // even after a failed read.
                rb->resval.rstring = new ACHAR[s.size() + 1];
                std::wmemcpy(rb->resval.rstring, s.c_str(), s.size() + 1);
                break;
            }
            case RTREAL:
                es = readDouble(&rb->resval.rreal);
                break;
            case RTSHORT:
                es = readInt16(&rb->resval.rint);
                break;
            case RTLONG:
                es = readInt32(&rb->resval.rlong);
                break;
            case RTINT64: {
                Adesk::Int64 v = 0;
                es = readInt64(&v);
                rb->resval.rint64 = v;
                break;
            }
            case RTPOINT:
            case RT3DPOINT:
                readDouble(&rb->resval.rpoint[0]);
                readDouble(&rb->resval.rpoint[1]);
                es = readDouble(&rb->resval.rpoint[2]);
                break;
            case RTENAME: {
                AcDbObjectId id;
                es = readId(id, refKindOfCode(t));
                if (es == Acad::eUnknownHandle)
                    es = Acad::eOk; // a reference to a missing object reads as null
                rb->resval.rlname[0] = id.asOldId();
                rb->resval.rlname[1] = 0;
                break;
            }
            default:
                break;
            }
        }
        if (es != Acad::eOk) break;
    }
    if (es != Acad::eOk) {
        // The caller gets the whole chain or none of it.
        acutRelRb(*chain);
        *chain = nullptr;
    }
    return es;
}
