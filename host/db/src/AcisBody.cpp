// The binary ACIS format as DXF readers expect it for a plane region:
//
//   header   "ACIS BinaryFile", version 21800, records 0, bodies + 1, flags 12,
//            product, ACIS version, date, units in mm and the two tolerances
//   records  asmheader, body, lump, shell, face (double-sided, "out"),
//            plane-surface, then per loop: loop, and per edge coedge, edge,
//            vertex (the edge's start), point, straight- or ellipse-curve
//   end      "End-of-ASM-data"
//
// Each record is its type (parts before the last "-" as tag 0x0E, the last as
// 0x0D), the attribute pointer and id, its fields and the end tag 0x11.
// Pointers are record indexes. Edges run along their curves (forward), so a
// clockwise arc gets an ellipse curve whose normal points the other way.
#include "AcisBody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace cvdb {

namespace {

enum Tag : unsigned char {
    kInt = 0x04,
    kDouble = 0x06,
    kStr = 0x07,
    kTrue = 0x0A,  // reversed, double, a finite interval
    kFalse = 0x0B, // forward, single, forward_v, an infinite interval
    kPtr = 0x0C,
    kType = 0x0D,
    kTypeEx = 0x0E,
    kEnd = 0x11,
    kPos = 0x13,
    kDir = 0x14,
};

class Sab {
public:
    std::vector<unsigned char> bytes;

    void raw(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void le32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<unsigned char>(u >> (8 * k)));
    }
    void le64(double d) {
        std::uint64_t u = 0;
        std::memcpy(&u, &d, sizeof u);
        for (int k = 0; k < 8; ++k)
            bytes.push_back(static_cast<unsigned char>(u >> (8 * k)));
    }
    void tag(Tag t) { bytes.push_back(t); }
    void str(Tag t, std::string_view s) {
        tag(t);
        bytes.push_back(static_cast<unsigned char>(std::min<size_t>(s.size(), 255)));
        raw(s.substr(0, 255));
    }
    void str(std::string_view s) { str(kStr, s); }
    void integer(std::int32_t v) {
        tag(kInt);
        le32(v);
    }
    void real(double v) {
        tag(kDouble);
        le64(v);
    }
    void ptr(int index) {
        tag(kPtr);
        le32(index);
    }
    void flag(bool b) { tag(b ? kTrue : kFalse); }
    void vec(Tag t, double x, double y, double z) {
        tag(t);
        le64(x);
        le64(y);
        le64(z);
    }
    void pos(const AcGePoint3d& p) { vec(kPos, p.x, p.y, p.z); }
    void pos(const AcGeVector3d& v) { vec(kPos, v.x, v.y, v.z); }
    void dir(const AcGeVector3d& v) { vec(kDir, v.x, v.y, v.z); }
    void infinite() { tag(kFalse); }

    // The start of a record: its type, no attributes, no id; then the
    // pattern pointer every topology and geometry record has.
    void begin(std::string_view type, bool pattern = true) {
        for (size_t dash; (dash = type.find('-')) != std::string_view::npos; type.remove_prefix(dash + 1))
            str(kTypeEx, type.substr(0, dash));
        str(kType, type);
        ptr(-1);
        integer(-1);
        if (pattern) ptr(-1);
    }
    void end() { tag(kEnd); }
};

// Signed area of a closed path about n (counter-clockwise positive).
double signedArea(const CurvePath& path, const AcGeVector3d& n) {
    return 0.5 * path.doubleAreaVector().dotProduct(n);
}

CurvePiece reversedPiece(const CurvePiece& p) {
    if (p.kind == CurvePiece::kSeg) return CurvePiece::seg(p.at(p.t1), p.at(p.t0), p.p1, p.p0);
    return CurvePiece::conic(p.c, p.u, -p.v, -p.t1, -p.t0, p.p1, p.p0);
}

// An edge of a loop in the form the records take.
struct Edge {
    bool straight = true;
    AcGePoint3d start, end;
    // straight: origin = start, unit direction, parameters 0 .. length
    // elliptical: centre, normal, major axis (its length the major radius), ratio
    AcGePoint3d centre;
    AcGeVector3d dir, normal, major;
    double ratio = 1.0;
    double t0 = 0.0, t1 = 0.0;
};

bool edgeOf(const CurvePiece& p, Edge& e) {
    e.start = p.at(p.t0);
    e.end = p.at(p.t1);
    if (p.kind == CurvePiece::kSeg) {
        const AcGeVector3d d = e.end - e.start;
        const double len = d.length();
        if (!(len > 0.0)) return false;
        e.straight = true;
        e.dir = d / len;
        e.t0 = 0.0;
        e.t1 = len;
        return true;
    }
    // c + u cos s + v sin s with conjugate u, v: the principal axes lie at
    // s* with tan 2s* = 2 u.v / (u.u - v.v).
    const double s = 0.5 * std::atan2(2.0 * p.u.dotProduct(p.v), p.u.dotProduct(p.u) - p.v.dotProduct(p.v));
    AcGeVector3d a = p.u * std::cos(s) + p.v * std::sin(s);
    AcGeVector3d b = p.v * std::cos(s) - p.u * std::sin(s);
    double shift = s;
    if (b.length() > a.length()) { // the other axis is the major one: a quarter turn on
        const AcGeVector3d na = b, nb = -a;
        a = na;
        b = nb;
        shift += AcGe::kPi / 2.0;
    }
    const double la = a.length(), lb = b.length();
    const AcGeVector3d n = a.crossProduct(b);
    if (!(la > 0.0) || !(lb > 0.0) || n.isZeroLength()) return false;
    e.straight = false;
    e.centre = p.c;
    e.major = a;
    e.normal = n.normal();
    e.ratio = lb / la;
    e.t0 = p.t0 - shift;
    e.t1 = p.t1 - shift;
    // Parameters from -pi on, as the modeller keeps them.
    const double k = std::floor((e.t0 + AcGe::kPi) / AcGe::kTwoPi);
    e.t0 -= k * AcGe::kTwoPi;
    e.t1 -= k * AcGe::kTwoPi;
    return true;
}

std::string dateText() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %d", kDays[t.tm_wday % 7],
                  kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return buf;
}

} // namespace

std::vector<unsigned char> planarRegionSab(const std::vector<CurvePath>& loops, const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return {};
    const AcGeVector3d n = normal.normal();
    // The edges of each loop, turned the way the face wants them.
    std::vector<std::vector<Edge>> edgeLoops;
    for (const CurvePath& path : loops) {
        if (path.pieces.empty()) continue;
        const bool hole = !edgeLoops.empty();
        const bool ccw = signedArea(path, n) >= 0.0;
        std::vector<CurvePiece> pieces = path.pieces;
        if (ccw == hole) {
            std::reverse(pieces.begin(), pieces.end());
            for (CurvePiece& p : pieces)
                p = reversedPiece(p);
        }
        std::vector<Edge> edges;
        for (const CurvePiece& p : pieces)
            if (Edge e; edgeOf(p, e)) edges.push_back(e);
        if (!edges.empty()) edgeLoops.push_back(std::move(edges));
    }
    if (edgeLoops.empty()) return {};

    // Record indexes: 0 asmheader, 1 body, 2 lump, 3 shell, 4 face, 5 surface,
    // then each loop and its edges' five records.
    constexpr int kBody = 1, kLump = 2, kShell = 3, kFace = 4, kSurface = 5;
    std::vector<int> loopIndex;
    int next = 6;
    for (const auto& edges : edgeLoops) {
        loopIndex.push_back(next);
        next += 1 + 5 * static_cast<int>(edges.size());
    }
    Sab s;
    s.raw("ACIS BinaryFile");
    s.le32(21800);
    s.le32(0);
    s.le32(2); // the body and the asm header
    s.le32(12);
    s.str("Corvane 2024");
    s.str("ACIS 218.00 NT");
    s.str(dateText());
    s.real(1.0);
    s.real(9.9999999999999995e-7);
    s.real(1e-10);

    s.begin("asmheader", false);
    s.str("208.0.4.7009");
    s.end();
    s.begin("body");
    s.ptr(kLump);
    s.ptr(-1); // wire
    s.ptr(-1); // transform
    s.end();
    s.begin("lump");
    s.ptr(-1); // next lump
    s.ptr(kShell);
    s.ptr(kBody);
    s.end();
    s.begin("shell");
    s.ptr(-1); // next shell
    s.ptr(-1); // subshell
    s.ptr(kFace);
    s.ptr(-1); // wire
    s.ptr(kLump);
    s.end();
    s.begin("face");
    s.ptr(-1); // next face
    s.ptr(loopIndex.front());
    s.ptr(kShell);
    s.ptr(-1); // subshell
    s.ptr(kSurface);
    s.flag(false); // forward
    s.flag(true);  // double-sided, as regions are
    s.flag(false); // out
    s.end();
    // The plane through the first vertex; its u direction the OCS X axis of the normal.
    AcGeVector3d ux, uy;
    planeAxes(n, ux, uy);
    s.begin("plane-surface");
    s.pos(edgeLoops.front().front().start);
    s.dir(n);
    s.dir(ux);
    s.flag(false); // forward_v
    for (int k = 0; k < 4; ++k)
        s.infinite();
    s.end();

    for (size_t l = 0; l < edgeLoops.size(); ++l) {
        const std::vector<Edge>& edges = edgeLoops[l];
        const int base = loopIndex[l] + 1;
        const int m = static_cast<int>(edges.size());
        auto coedge = [&](int j) { return base + 5 * ((j % m + m) % m); };
        s.begin("loop");
        s.ptr(l + 1 < edgeLoops.size() ? loopIndex[l + 1] : -1);
        s.ptr(coedge(0));
        s.ptr(kFace);
        s.end();
        for (int j = 0; j < m; ++j) {
            const Edge& e = edges[j];
            const int c = coedge(j), edge = c + 1, vertex = c + 2, point = c + 3, curve = c + 4;
            const int endVertex = coedge(j + 1) + 2; // a whole circle's: its own start
            s.begin("coedge");
            s.ptr(coedge(j + 1));
            s.ptr(coedge(j - 1));
            s.ptr(-1); // no partner: one face
            s.ptr(edge);
            s.flag(false); // forward
            s.ptr(loopIndex[l]);
            s.integer(0);
            s.ptr(-1); // pcurve
            s.end();
            s.begin("edge");
            s.ptr(vertex);
            s.real(e.t0);
            s.ptr(endVertex);
            s.real(e.t1);
            s.ptr(c);
            s.ptr(curve);
            s.flag(false); // forward
            s.str("unknown");
            s.end();
            s.begin("vertex");
            s.ptr(edge);
            s.integer(0);
            s.ptr(point);
            s.end();
            s.begin("point");
            s.pos(e.start);
            s.end();
            if (e.straight) {
                s.begin("straight-curve");
                s.pos(e.start);
                s.dir(e.dir);
            } else {
                s.begin("ellipse-curve");
                s.pos(e.centre);
                s.dir(e.normal);
                s.pos(e.major);
                s.real(e.ratio);
            }
            s.infinite();
            s.infinite();
            s.end();
        }
    }
    // End-of-ASM-data, in the form of a record type.
    s.str(kTypeEx, "End");
    s.str(kTypeEx, "of");
    s.str(kTypeEx, "ASM");
    s.str(kType, "data");
    return std::move(s.bytes);
}

} // namespace cvdb
