// Test fixture writer: builds Tarvix drawing files byte by byte from a small
// description, so that the reader is tested against bytes laid out as the
// format says (big-endian numbers, fills of 0xCC, member lists ended by
// 0xAA). Test code only.
#pragma once

#include "tvx/ISPoint.h"
#include "tvx/ISRect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The descriptions are written with designated initializers that leave the
// other fields at their defaults, which is what they are for.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Readable points and rectangles in test failures.
inline void PrintTo(const ISPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
// gtest looks for PrintTo in the namespace of the printed type, so these two overloads must stay
// outside tvxtest.
inline void PrintTo(const ISRect& r, std::ostream* os) {
    *os << "(" << r.xmin << ", " << r.ymin << ")-(" << r.xmax << ", " << r.ymax << ")";
}

// Both coordinates of a point within tol.
inline void ExpectNear(const ISPoint& a, const ISPoint& b, double tol = 1e-9) {
    // Both checks are non-fatal, so a wrong x does not hide a wrong y. A NaN fails them.
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

namespace tvxtest {

struct Header {
    std::string title = "Tarvix Drawing 8";
    std::string version = "4.C A";
    std::string sheet = "DIN 3";
    std::string scale = "1:50";
    std::string name = "Fixture";
    std::string date1 = "24.12.98 10:30";
    std::string date2 = "1.1.99";
    std::string origin = "10 20";
    std::vector<std::string> extra; // lines after line 8
    // The header as text; each line ends with a line feed.
    std::string Text() const {
        std::string out;
        // The order of this list is the order in the file, whatever the order of the members.
        for (const std::string* line : {&title, &version, &sheet, &scale, &name, &date1, &date2, &origin})
            out += *line + "\n";
        for (const std::string& line : extra)
            out += line + "\n";
        return out;
    }
};

// One entry of an element's reference list. The key must not be 0, since BasePart writes a 0 in
// its place to end the list. The skipped bytes go out with their own 16-bit length.
struct Ref {
    std::int16_t key = 1;
    std::int32_t target = 0;
    std::vector<std::uint8_t> skipped;
};

// What an element record of any kind begins with. Other records name an element by its id, as
// Dimension does in ref1 and ref2.
struct Base {
    std::int32_t id = 0;
    std::vector<Ref> refs;
    std::string reserved;
    std::uint8_t flags = 0;
    std::string name;
};

struct Pen {
    std::uint8_t fillColor = 4;
    std::uint8_t linetype = 2;
    std::uint8_t pen = 5;
    std::uint8_t layer = 7;
    double scale = 20.0;
};

// The counts are written as given and not derived from the text. The defaults fit "Hello", one
// line of 5 characters; a test with another text sets them itself if it needs them to agree.
struct Text {
    double x = 1, y = 2, angle = 0.5;
    float oblique = 0.25f, height = 3.5f, widthFactor = 0.8f, charSpacing = 0.2f, lineSpacing = 0.6f;
    std::uint8_t hAlign = 1, textFlag = 9;
    std::int16_t lineCount = 1, maxLineLength = 5;
    std::string font = "iso";
    std::string text = "Hello";
};

// One family of hatch lines, 20 bytes in the file: four bytes and two doubles.
struct Family {
    std::uint8_t fillColor = 1, linetype = 2, pen = 3, layer = 4;
    double spacing = 10, angle = 0;
};

// The defaults describe a consistent dimension: the points (0, 0) and (30, 40) are 50 apart, which
// is also the value text.
struct Dimension {
    double p1x = 0, p1y = 0, p2x = 30, p2y = 40;
    std::int32_t ref1 = 0;
    std::uint8_t info1 = 0;
    std::int32_t ref2 = 0;
    std::uint8_t info2 = 0;
    double cx = 0, cy = 0;
    double lineDistance = 10, textGap = 1, unitFactor = 1, textRatio = 0.5, angle = 0, extOffset = 0;
    std::uint8_t arrowCode = 0, tolMode = 0, layoutFlags = 0, extFlags = 0, kind = 0, orientation = 0,
                 textFlags = 0;
    float textHeight = 3.5f, charSpacing = 0.5f;
    // Reaches the file from version 617 on; DimensionRec drops it for older versions.
    std::uint8_t group17Last = 0; // last byte of the field group of version 617
    std::string font = "iso";
    std::uint8_t keepZeros = 0;
    std::string value = "50";
    std::string upperTol, lowerTol;
    std::uint8_t symbol = 32;
    std::string suffix;
};

// Collects records in a byte buffer. Each writing method appends and returns the writer, so a
// chain of calls reads in file order. The version decides which fields a record gets, but the
// writer does not record it in the file: the header passed to File has to carry the same version,
// as HeaderFor gives it.
class Writer {
public:
    explicit Writer(int version = 607) : m_version(version) {}

    int Version() const { return m_version; }
    // Gives the buffer itself, so that a test can change or cut the bytes already written.
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

    // The whole file: the header text, then the records written so far.
    std::vector<std::uint8_t> File(const Header& header) const {
        // Nothing in the writer changes, so more records can be added and File called again.
        std::string text = header.Text();
        std::vector<std::uint8_t> out(text.begin(), text.end());
        out.insert(out.end(), m_bytes.begin(), m_bytes.end());
        return out;
    }

    // --- primitives, big-endian
    Writer& U8(std::uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    Writer& I16(std::int16_t v) {
        // Shifting the unsigned value avoids sign extension: -2 is 0xFFFE and goes out as FF FE.
        auto u = static_cast<std::uint16_t>(v);
        return U8(static_cast<std::uint8_t>(u >> 8)).U8(static_cast<std::uint8_t>(u));
    }
    Writer& U32(std::uint32_t v) {
        // The highest byte goes first: 0x01020304 is written as 01 02 03 04.
        for (int shift = 24; shift >= 0; shift -= 8)
            U8(static_cast<std::uint8_t>(v >> shift));
        return *this;
    }
    Writer& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    // The bits are copied, not converted: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    Writer& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
    Writer& F64(double v) {
        auto u = std::bit_cast<std::uint64_t>(v);
        for (int shift = 56; shift >= 0; shift -= 8)
            U8(static_cast<std::uint8_t>(u >> shift));
        return *this;
    }
    Writer& Str16(const std::string& s) {
        // The length counts bytes and no terminator follows. It has to fit 16 signed bits: 40000
        // would be written as -25536.
        I16(static_cast<std::int16_t>(s.size()));
        return Raw(s);
    }
    Writer& Str8(const std::string& s) {
        // At most 255 bytes: a string of 256 would get the length 0 and still be written in full.
        U8(static_cast<std::uint8_t>(s.size()));
        return Raw(s);
    }
    // No length is written; where one is needed, the caller puts it in front.
    Writer& Raw(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    Writer& Raw(const std::vector<std::uint8_t>& b) {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    Writer& Fill(int n = 4) {
        for (int i = 0; i < n; ++i)
            U8(0xCC);
        return *this;
    }
    // A fill and a record code.
    Writer& Begin(std::uint8_t code, int fill = 4) { return Fill(fill).U8(code); }
    // Ends the member list opened last. Nested groups each need their own call, inner ones first.
    Writer& EndList() { return Begin(0xAA); }

    // --- sections
    Writer& Layer(std::uint8_t number, std::uint8_t a1, std::uint8_t a2, const std::string& comment) {
        return Begin(5).U8(number).U8(a1).U8(a2).Str8(comment);
    }
    Writer& EndLayers() { return Begin(6); }
    Writer& SectionMarker() { return Begin(30); }

    // --- parts
    Writer& BasePart(const Base& b) {
        // The id comes first in every version.
        I32(b.id);
        // From version 460 on a further 32-bit number stands between the id and the references.
        if (m_version >= 460) I32(0x5EED5EED);
        for (const Ref& r : b.refs) {
            // Key, target, length and bytes: a reference with 3 skipped bytes takes 2 + 4 + 2 + 3
            // = 11 bytes.
            I16(r.key).I32(r.target).I16(static_cast<std::int16_t>(r.skipped.size())).Raw(r.skipped);
        }
        // The zero key ends the list and is written even when there are no references.
        I16(0);
        Str16(b.reserved).U8(b.flags).Str16(b.name);
        return *this;
    }
    Writer& PenPart(const Base& b, const Pen& p) {
        // Drawn elements have the pen data right behind the base part; Group, Hatch, HatchPat and
        // Contour use BasePart alone.
        BasePart(b);
        return U8(p.fillColor).U8(p.linetype).U8(p.pen).U8(p.layer).F64(p.scale);
    }
    Writer& Rect(double x1, double y1, double x2, double y2) { return F64(x1).F64(y1).F64(x2).F64(y2); }
    Writer& TextBody(const Text& t) {
        // The fields stand in the order in which ISTextGeom::ReadTextBody takes them, 50 bytes
        // before the two strings. Text and coordinate records share this body, so a change here
        // affects both.
        F64(t.x).F64(t.y).F64(t.angle);
        F32(t.oblique).F32(t.height).F32(t.widthFactor).F32(t.charSpacing).F32(t.lineSpacing);
        U8(t.hAlign).U8(t.textFlag).I16(t.lineCount).I16(t.maxLineLength);
        return Str16(t.font).Str16(t.text);
    }

    // --- element records (fill and code included)
    Writer& Line(const Base& b, double x1, double y1, double x2, double y2, std::uint8_t code = 11,
                 const Pen& p = {}) {
        Begin(code).PenPart(b, p).Rect(x1, y1, x2, y2);
        if (code == 31) Rect(91, 92, 93, 94); // skipped by the reader
        return *this;
    }
    Writer& Arc(const Base& b, double cx, double cy, double r, double start, double sweep,
                std::uint8_t code = 12, double cross = 0.0, const Pen& p = {}) {
        Begin(code).PenPart(b, p).F64(cx).F64(cy).F64(r).F64(start).F64(sweep);
        // Code 26 carries 40 more bytes, four doubles and two integers, and code 16 one more
        // double. For other codes "cross" is not written.
        if (code == 26) Rect(81, 82, 83, 84).I32(85).I32(86);
        if (code == 16) F64(cross);
        return *this;
    }
    Writer& Ellipse(const Base& b, double cx, double cy, double rx, double ry, double rotation, double start,
                    double sweep, std::uint8_t code = 13, const Pen& p = {}) {
        // Seven doubles follow the pen data, whatever the code.
        return Begin(code).PenPart(b, p).F64(cx).F64(cy).F64(rx).F64(ry).F64(rotation).F64(start).F64(sweep);
    }
    Writer& TextRec(const Base& b, const Text& t, const Pen& p = {}) {
        return Begin(14).PenPart(b, p).TextBody(t);
    }
    Writer& Marker(const Base& b, double x, double y, std::int16_t kind, double value,
                   const std::string& text, const Pen& p = {}) {
        return Begin(8).PenPart(b, p).F64(x).F64(y).I16(kind).F64(value).Str16(text);
    }
    Writer& Spline(const Base& b, std::int16_t kind, std::int16_t flags,
                   const std::vector<std::pair<double, double>>& points,
                   std::optional<std::int16_t> countOverride = {}, const Pen& p = {}) {
        Begin(23).PenPart(b, p).I16(kind).I16(flags);
        // countOverride lets the count disagree with the points that follow. With 1000 and only
        // two points, ISSplineGeom would need 16000 bytes and gives the record up as cut short if
        // fewer are left.
        I16(countOverride ? *countOverride : static_cast<std::int16_t>(points.size()));
        for (auto [x, y] : points)
            F64(x).F64(y);
        return *this;
    }
    // Group, hatch and contour heads: the members follow, then EndList.
    Writer& Group(const Base& b, double x1, double y1, double x2, double y2) {
        return Begin(15).BasePart(b).Rect(x1, y1, x2, y2);
    }
    Writer& Hatch(const Base& b, std::uint8_t solid, const std::vector<Family>& families, double x1,
                  double y1, double x2, double y2, std::int64_t countOverride = -1) {
        Begin(18).BasePart(b);
        // Before version 689 the record has no such byte, and the argument is dropped.
        if (m_version >= 689) U8(solid);
        // A negative override means the true number of families. The parameter has 64 bits so that
        // any unsigned 32-bit count can be asked for, even 4294967295.
        U32(static_cast<std::uint32_t>(countOverride >= 0 ? countOverride
                                                          : static_cast<std::int64_t>(families.size())));
        for (const Family& f : families)
            U8(f.fillColor).U8(f.linetype).U8(f.pen).U8(f.layer).F64(f.spacing).F64(f.angle);
        return Rect(x1, y1, x2, y2);
    }
    // The pattern list follows, then EndList, then HatchPatRect, the members
    // and EndList.
    Writer& HatchPat(const Base& b, std::int16_t patternKind) {
        return Begin(19).BasePart(b).I16(patternKind);
    }
    Writer& Contour(const Base& b, std::uint32_t fillColor, std::uint32_t layer, double x1, double y1,
                    double x2, double y2) {
        return Begin(27).BasePart(b).U32(fillColor).U32(layer).Rect(x1, y1, x2, y2);
    }
    Writer& Coordinate(const Base& b, const Pen& p, double l1[4], double l2[4], const Text& t) {
        Begin(22).PenPart(b, p).I32(77);
        // Both arrays must hold at least four numbers, since the array parameters are plain
        // pointers and their size is not checked.
        Rect(l1[0], l1[1], l1[2], l1[3]).Rect(l2[0], l2[1], l2[2], l2[3]);
        return TextBody(t);
    }
    Writer& DimensionRec(const Base& b, const Dimension& d, const Pen& p = {}) {
        // The value has an 8-bit length while the font, the tolerances and the suffix have 16-bit
        // ones, so Str8 and Str16 must not be exchanged here.
        Begin(7).PenPart(b, p);
        F64(d.p1x).F64(d.p1y).F64(d.p2x).F64(d.p2y);
        I32(d.ref1).U8(d.info1).I32(d.ref2).U8(d.info2);
        F64(d.cx).F64(d.cy).F64(d.lineDistance).F64(d.textGap).F64(d.unitFactor).F64(d.textRatio);
        F64(d.angle).F64(d.extOffset);
        U8(d.arrowCode).U8(d.tolMode).U8(d.layoutFlags).U8(d.extFlags).U8(d.kind).U8(d.orientation);
        U8(d.textFlags).F32(d.textHeight).F32(d.charSpacing);
        // Field groups of later versions; their values never reach the
        // element, so they are filled with marker values.
        if (m_version >= 617) F64(617.1).F64(617.2).U8(1).U8(2).U8(3).U8(d.group17Last);
        if (m_version >= 687) F64(687.1).F64(687.2).U8(4);
        if (m_version >= 700) F64(700.1).F64(700.2);
        Str16(d.font).U8(d.keepZeros).Str8(d.value).Str16(d.upperTol).Str16(d.lowerTol);
        return U8(d.symbol).Str16(d.suffix);
    }

private:
    // Set once by the constructor; changing it between records would mix two layouts in one file.
    int m_version;
    std::vector<std::uint8_t> m_bytes;
};

// A version line for a version number 400..999: "d.d d".
inline std::string VersionLine(int version) {
    std::string s = "0.0 0";
    // Each digit replaces one 0 of the pattern, so 617 becomes "6.1 7". A number of 1000 or more
    // would give a character past '9' in the first place.
    s[0] = static_cast<char>('0' + version / 100);
    s[2] = static_cast<char>('0' + version / 10 % 10);
    s[4] = static_cast<char>('0' + version % 10);
    return s;
}

// A writer whose records start the element section of a file of that
// version: no layers, the end of the layer records, and the section marker
// from version 460 on.
inline Writer ElementWriter(int version) {
    // 616 and 480 get the marker, for example, and 450 does not. Element records can be written
    // straight after this.
    Writer w(version);
    w.EndLayers();
    if (version >= 460) w.SectionMarker();
    return w;
}

// Changes the version line and keeps the other defaults. The number must be the one given to the
// Writer, because the reader knows the layout only from this line.
inline Header HeaderFor(int version) {
    Header h;
    h.version = VersionLine(version);
    return h;
}

} // namespace tvxtest
