/*
 * Writes drawing data as DXF text, where each value takes two lines: a group code, then the value.
 * The AcDbDxfFiler methods break points, vectors, scales, angles and object ids down into
 * writeDouble and writeHandle calls, and DbDxfFiler appends the resulting text to m_out and
 * returns m_status. On top of these, the fields shared by all objects and whole resbuf chains are
 * written. Readers take the lines in pairs, so even a null or empty value must still produce its
 * line.
 */
#include "db/AcDbDxfFiler.h"

#include <charconv>
#include <cmath>

#include "DbImpl.h"
#include "db/AcDbObject.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDxfFiler.h"
#include "db/DbResbuf.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeScale3d.h"
#include "ge/AcGeTypes.h"
#include "ge/AcGeVector3d.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

AcRxClass* AcDbDxfFiler::desc() {
    static AcRxClass* c = newAcRxClass(L"AcDbDxfFiler", L"AcRxObject");
    return c;
}
AcRxClass* AcDbDxfFiler::isA() const {
    return desc();
}

// Group codes right-aligned in three columns, as DXF writers do.
void DbDxfFiler::code(int c) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, c);
    size_t n = static_cast<size_t>(r.ptr - buf);
    // Code 5 becomes "  5", while 1004 is already wider and gets no padding.
    if (n < 3) m_out.append(3 - n, ' ');
    m_out.append(buf, n);
    m_out.push_back('\n');
}

Acad::ErrorStatus DbDxfFiler::writeAscii(int c, const char* value) {
    code(c);
    // A null value gives an empty line, which keeps the code and value lines paired.
    m_out.append(value ? value : "");
    m_out.push_back('\n');
    return m_status;
}

Acad::ErrorStatus DbDxfFiler::writeString(int c, const ACHAR* value) {
    code(c);
    // Control characters cannot stand in a line: caret notation (^J, ^I, "^ " for ^).
    std::wstring escaped;
    for (const ACHAR* p = value ? value : L""; *p; ++p) {
        // The caret itself has to be escaped, or a literal "^J" in the text would read back as a
        // line feed.
        if (*p == L'^')
            escaped += L"^ ";
        else if (*p < 32) {
            escaped += L'^';
            // Adding 64 moves a control code to its letter: line feed, 10, becomes 74, which is J.
            escaped += static_cast<wchar_t>(*p + 64);
        } else
            escaped += *p;
    }
    m_out.append(win::WideToUtf8(escaped));
    m_out.push_back('\n');
    return m_status;
}

Acad::ErrorStatus DbDxfFiler::writeInt64(int c, Adesk::Int64 value) {
    code(c);
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars adds no terminating zero, so the end comes from r.ptr.
    m_out.append(buf, r.ptr);
    m_out.push_back('\n');
    return m_status;
}

Acad::ErrorStatus DbDxfFiler::writeDouble(int c, double value, int precision) {
    code(c);
    // Infinity and NaN have no numeric form in the output and would appear as words, so they are
    // written as zero.
    if (!std::isfinite(value)) value = 0.0;
    if (value == 0.0) value = 0.0; // no "-0"
    char buf[64];
    std::to_chars_result r;
    // From 0 to 16 the precision means significant digits, not decimals: 3.14159 with 3 gives
    // 3.14. Any other value selects the shortest text that reads back as exactly the same double.
    if (precision >= 0 && precision < 17)
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    else
        r = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    m_out.append(s);
    // Readers expect a real number to look like one.
    if (s.find_first_of(".eE") == std::string_view::npos) m_out.append(".0");
    m_out.push_back('\n');
    return m_status;
}

Acad::ErrorStatus AcDbDxfFiler::writeAngle(int c, double radians, int precision) {
    // Angles are radians in memory and degrees in the file, so pi / 2 is written as 90.0.
    return writeDouble(c, radians * 180.0 / AcGe::kPi, precision);
}

Acad::ErrorStatus AcDbDxfFiler::writePoint2d(int c, const AcGePoint2d& v, int precision) {
    writeDouble(c, v.x, precision);
    // Coordinates of one point lie ten codes apart: a point at 11 uses 11 and 21, and a 3D point
    // adds 31.
    return writeDouble(c + 10, v.y, precision);
}

Acad::ErrorStatus AcDbDxfFiler::writePoint3d(int c, const AcGePoint3d& v, int precision) {
    writeDouble(c, v.x, precision);
    writeDouble(c + 10, v.y, precision);
    return writeDouble(c + 20, v.z, precision);
}

Acad::ErrorStatus AcDbDxfFiler::writeVector3d(int c, const AcGeVector3d& v, int precision) {
    writeDouble(c, v.x, precision);
    writeDouble(c + 10, v.y, precision);
    return writeDouble(c + 20, v.z, precision);
}

Acad::ErrorStatus AcDbDxfFiler::writeScale3d(int c, const AcGeScale3d& v, int precision) {
    writeDouble(c, v.sx, precision);
    // Scale factors use neighbouring codes, unlike points: starting at 41 they take 41, 42 and 43.
    writeDouble(c + 1, v.sy, precision);
    return writeDouble(c + 2, v.sz, precision);
}

Acad::ErrorStatus DbDxfFiler::writeHandle(int c, const AcDbHandle& handle) {
    code(c);
    std::wstring t = handle.text();
    // Narrows character by character, which is right only while the handle text is plain ASCII.
    m_out.append(t.begin(), t.end());
    m_out.push_back('\n');
    return m_status;
}

Acad::ErrorStatus AcDbDxfFiler::writeObjectId(int c, const AcDbObjectId& id) {
    // An id of another drawing or of an object that is not written names nothing.
    AcDbDatabase* db = database();
    // The pair is still written, with a default handle. A filer without a database skips the
    // comparison of drawings.
    if (id.isNull() || (db && id.database() != db) || !id.isValid() || id.isErased())
        return writeHandle(c, AcDbHandle());
    return writeHandle(c, id.handle());
}

Acad::ErrorStatus DbDxfFiler::writeBytes(int c, const void* bytes, size_t len) {
    static const char* hex = "0123456789ABCDEF";
    const auto* p = static_cast<const unsigned char*>(bytes);
    size_t i = 0;
    // Splits the data into lines of at most 127 bytes, or 254 hex digits, each under its own copy
    // of the code: 300 bytes give lines of 127, 127 and 46. The test stands at the end so that
    // zero length still writes one pair, with an empty value.
    do {
        code(c);
        size_t end = std::min(len, i + 127);
        for (; i < end; ++i) {
            // High half first, so byte 0xAF is written as "AF".
            m_out.push_back(hex[p[i] >> 4]);
            m_out.push_back(hex[p[i] & 15]);
        }
        m_out.push_back('\n');
    } while (i < len);
    return m_status;
}

// Common part of every object: handle, reactors, extension dictionary, owner.
Acad::ErrorStatus AcDbObject::dxfOutFields(AcDbDxfFiler* f) const {
    f->writeHandle(AcDbDimStyleTableRecord::cast(this) ? 105 : 5, objectId().handle());
    if (m_extras) {
        bool any = false;
        for (const AcDbObjectId& id : m_extras->persistentReactors) {
            if (!id.isValid() || id.isErased() || id.database() != database()) continue;
            // The group opens at the first reactor that passes the test, so an object with none
            // left writes no empty braces.
            if (!any) f->writeString(102, L"{ACAD_REACTORS");
            any = true;
            f->writeObjectId(330, id);
        }
        if (any) f->writeString(102, L"}");
    }
    if (m_extDict.isValid() && !m_extDict.isErased()) {
        f->writeString(102, L"{ACAD_XDICTIONARY");
        f->writeObjectId(360, m_extDict);
        f->writeString(102, L"}");
    }
    // The owner uses the same code, 330, as the reactors. Only the braces around the reactor group
    // tell them apart, so this must stay outside them.
    f->writeObjectId(330, m_ownerId);
    return f->filerStatus();
}

// Uses each item's restype as its group code and writes no count, unlike the binary chain. Kinds
// with no case below write nothing at all. No status is returned, so callers have to ask the
// filer.
void dbWriteRbChainDxf(AcDbDxfFiler* f, const resbuf* rb, bool xdata) {
    for (; rb; rb = rb->rbnext) {
        int t = rb->restype;
        if (t == 1004) {
            // A length of zero or less is passed as 0, which gives one empty line.
            f->writeBytes(t, rb->resval.rbinary.buf,
                          rb->resval.rbinary.clen > 0 ? static_cast<size_t>(rb->resval.rbinary.clen) : 0);
            continue;
        }
        switch (acdbRbValueKind(t)) {
        case RTSTR:
            f->writeString(t, rb->resval.rstring);
            break;
        case RTREAL:
            f->writeDouble(t, rb->resval.rreal);
            break;
        case RTSHORT:
            f->writeInt16(t, rb->resval.rint);
            break;
        case RTLONG:
            f->writeInt32(t, rb->resval.rlong);
            break;
        case RTINT64:
            f->writeInt64(t, rb->resval.rint64);
            break;
        case RTPOINT:
        case RT3DPOINT:
            f->writePoint3d(t, AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]));
            break;
        case RTENAME:
            f->writeObjectId(t, AcDbObjectId::fromOldId(rb->resval.rlname[0]));
            break;
        default:
            break;
        }
        (void)xdata;
    }
}

void cvdb::dxfSubEntities(const AcDbEntity* entity, AcDbObjectIdArray& ids) {
    AcDbImpl::dxfSubEntities(entity, ids);
}
