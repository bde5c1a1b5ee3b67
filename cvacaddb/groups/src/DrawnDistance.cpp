#include "DrawnDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDb3dSolid.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSolid.h"
#include "db/AcDbText.h"
#include "db/AcGi.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGePoint2d.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Blocks in blocks are looked into only so deep (a damaged drawing may hold
// a block that contains itself).
constexpr int kMaxDepth = 8;
// Points taken along an arc of a hatch's boundary.
constexpr int kArcSteps = 16;

// The pick's view: points flattened onto the plane through the pick across
// the direction, the pick at the origin.
struct View {
    AcGePoint3d pick;
    AcGeVector3d look;
    AcGeMatrix3d toFlat;

    AcGePoint2d Flat(const AcGePoint3d& p) const {
        const AcGePoint3d f = toFlat * p;
        return AcGePoint2d(f.x, f.y);
    }
};

double SegmentDistance(const AcGePoint2d& a, const AcGePoint2d& b) {
    const AcGeVector2d ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    double t = len2 > 0.0 ? -(a.x * ab.x + a.y * ab.y) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + ab.x * t, a.y + ab.y * t);
}

// Distance from the origin to a closed outline: 0 inside it (even-odd),
// else to its nearest edge.
double OutlineDistance(const std::vector<AcGePoint2d>& outline, bool filled) {
    if (outline.empty()) return kInf;
    double best = kInf;
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const AcGePoint2d& a = outline[j];
        const AcGePoint2d& b = outline[i];
        best = std::min(best, SegmentDistance(a, b));
        if ((a.y > 0.0) != (b.y > 0.0) && 0.0 < (b.x - a.x) * (0.0 - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return filled && inside ? 0.0 : best;
}

// A box or solid given as its corners in the order 0, 1, 3, 2 round it.
double QuadDistance(const View& view, const AcGePoint3d (&corners)[4]) {
    const std::vector<AcGePoint2d> outline = {view.Flat(corners[0]), view.Flat(corners[1]),
                                              view.Flat(corners[3]), view.Flat(corners[2])};
    return OutlineDistance(outline, true);
}

bool TextBoxDistance(const AcGePoint3dArray& box, const View& view, double& d) {
    if (box.length() != 4) return false;
    const AcGePoint3d corners[4] = {box[0], box[1], box[2], box[3]};
    d = QuadDistance(view, corners);
    return true;
}

// The loops of a hatch as outlines in its plane (arcs as short chords).
std::vector<std::vector<AcGePoint3d>> HatchLoops(const AcDbHatch* hatch) {
    std::vector<std::vector<AcGePoint3d>> loops;
    const AcGeMatrix3d toWorld = AcGeMatrix3d::planeToWorld(hatch->normal());
    const double z = hatch->elevation();
    for (int i = 0; i < hatch->numLoops(); ++i) {
        Adesk::Int32 type = 0;
        AcGePoint2dArray vertices;
        AcGeDoubleArray bulges;
        if (hatch->getLoopAt(i, type, vertices, bulges) != Acad::eOk || vertices.length() < 2) continue;
        std::vector<AcGePoint3d> loop;
        const int n = vertices.length();
        for (int k = 0; k < n; ++k) {
            const AcGePoint2d a = vertices[k];
            const AcGePoint2d b = vertices[(k + 1) % n];
            const double bulge = k < bulges.length() ? bulges[k] : 0.0;
            loop.push_back(toWorld * AcGePoint3d(a.x, a.y, z));
            if (std::fabs(bulge) < 1e-12 || a.isEqualTo(b)) continue;
            // The arc from a to b that the bulge (tan of a quarter of its
            // sweep) gives, its centre left of the chord for a positive one.
            const AcGeVector2d chord = b - a;
            const AcGeVector2d left(-chord.y, chord.x);
            const AcGePoint2d centre = a + chord * 0.5 + left * ((1.0 - bulge * bulge) / (4.0 * bulge));
            const double radius = (a - centre).length();
            const double start = std::atan2(a.y - centre.y, a.x - centre.x);
            const double sweep = 4.0 * std::atan(bulge);
            for (int s = 1; s < kArcSteps; ++s) {
                const double t = start + sweep * s / kArcSteps;
                loop.push_back(toWorld * AcGePoint3d(centre.x + radius * std::cos(t),
                                                     centre.y + radius * std::sin(t), z));
            }
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Distance in the hatch's plane from a point to the nearest line of its
// pattern (dashes taken as drawn through).
double PatternDistance(const AcDbHatch* hatch, const AcGePoint3d& pick) {
    const AcGePoint3d p = AcGeMatrix3d::worldToPlane(hatch->normal()) * pick;
    double best = kInf;
    for (int i = 0; i < hatch->numPatternDefinitions(); ++i) {
        double angle = 0, bx = 0, by = 0, ox = 0, oy = 0;
        AcGeDoubleArray dashes;
        if (hatch->getPatternDefinitionAt(i, angle, bx, by, ox, oy, dashes) != Acad::eOk) continue;
        const double nx = -std::sin(angle), ny = std::cos(angle);
        const double gap = std::fabs(ox * nx + oy * ny);
        const double across = (p.x - bx) * nx + (p.y - by) * ny;
        best = std::min(best, gap > 1e-12 ? std::fabs(std::remainder(across, gap)) : 0.0);
    }
    return best;
}

// A hatch: its boundary, and inside it its pattern lines (the whole area
// when it is filled, or when it is seen at a slant).
bool HatchDistance(const AcDbHatch* hatch, const View& view, double& d) {
    bool any = false;
    bool inside = false;
    d = kInf;
    for (const std::vector<AcGePoint3d>& loop : HatchLoops(hatch)) {
        std::vector<AcGePoint2d> flat;
        flat.reserve(loop.size());
        for (const AcGePoint3d& p : loop)
            flat.push_back(view.Flat(p));
        d = std::min(d, OutlineDistance(flat, false));
        if (OutlineDistance(flat, true) == 0.0) inside = !inside;
        any = true;
    }
    if (!any || !inside) return any;
    const bool alongNormal = hatch->normal().isParallelTo(view.look);
    d = hatch->isSolidFill() || !alongNormal ? 0.0 : std::min(d, PatternDistance(hatch, view.pick));
    return true;
}

bool Measure(AcDbEntity* ent, const View& view, double& d, double& toLines, int depth);

// The nearest of the pieces an entity is drawn with, and the nearest of its
// lines; the pieces go.
bool PiecesDistance(const AcDbEntity* ent, const View& view, double& d, double& toLines, int depth) {
    AcDbVoidPtrArray pieces;
    const Acad::ErrorStatus es = ent->explode(pieces);
    bool any = false;
    d = toLines = kInf;
    for (void* p : pieces) {
        auto* piece = static_cast<AcDbEntity*>(p);
        double sub = 0.0, subLines = kInf;
        if (es == Acad::eOk && Measure(piece, view, sub, subLines, depth + 1)) {
            d = std::min(d, sub);
            toLines = std::min(toLines, subLines);
            any = true;
        }
        delete piece;
    }
    return any;
}

// What a solid body draws (its edges and outlines), taken from its own
// drawing as the view shows it: the nearest of its lines to the pick.
class WireDistance : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiSubEntityTraits {
public:
    explicit WireDistance(const View& view) : m_view(view) {}
    double Nearest() const { return m_best; }

    // The drawing.
    AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
    Adesk::Boolean regenAbort() const override { return false; }
    AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<WireDistance&>(*this); }
    AcGiGeometry* rawGeometry() const override { return const_cast<WireDistance*>(this); }
    Adesk::Boolean isDragging() const override { return false; }
    Adesk::UInt32 numberOfIsolines() const override { return 4; }
    AcGiWorldGeometry& geometry() const override { return const_cast<WireDistance&>(*this); }

    // The traits, which do not change a distance.
    void setColor(Adesk::UInt16) override {}
    void setLayer(AcDbObjectId) override {}
    void setLineType(AcDbObjectId) override {}
    void setSelectionMarker(Adesk::LongPtr) override {}
    void setFillType(AcGiFillType) override {}
    void setLineWeight(AcDb::LineWeight) override {}
    void setLineTypeScale(double) override {}
    Adesk::UInt16 color() const override { return 256; }
    AcDbObjectId layerId() const override { return AcDbObjectId(); }
    AcDbObjectId lineTypeId() const override { return AcDbObjectId(); }
    AcGiFillType fillType() const override { return kAcGiFillNever; }
    AcDb::LineWeight lineWeight() const override { return AcDb::kLnWtByLayer; }
    double lineTypeScale() const override { return 1.0; }

    // The geometry.
    Adesk::Boolean circle(const AcGePoint3d& centre, double radius,
                          const AcGeVector3d& normal) const override {
        return circularArc(centre, radius, normal, normal.perpVector(), 2.0 * M_PI);
    }
    Adesk::Boolean circularArc(const AcGePoint3d& centre, double radius, const AcGeVector3d& normal,
                               const AcGeVector3d& start, double sweep,
                               AcGiArcType = kAcGiArcSimple) const override {
        if (normal.isZeroLength() || start.isZeroLength()) return false;
        const AcGeVector3d u = start.normal() * radius;
        const AcGeVector3d v = normal.normal().crossProduct(start.normal()) * radius;
        AcGePoint3d last = centre + u;
        for (int k = 1; k <= kArcSteps * 4; ++k) {
            const double a = sweep * k / (kArcSteps * 4);
            const AcGePoint3d next = centre + u * std::cos(a) + v * std::sin(a);
            Segment(last, next);
            last = next;
        }
        return false;
    }
    Adesk::Boolean polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d* = nullptr,
                            Adesk::LongPtr = -1) const override {
        for (Adesk::UInt32 i = 0; points && i < count; ++i)
            Segment(points[i], points[i + 1 < count ? i + 1 : i]);
        return false;
    }
    Adesk::Boolean polygon(Adesk::UInt32 count, const AcGePoint3d* points) const override {
        for (Adesk::UInt32 i = 0; points && i < count; ++i)
            Segment(points[i], points[(i + 1) % count]);
        return false;
    }
    Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
                        const ACHAR*) const override {
        return false;
    }
    Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const ACHAR*,
                        Adesk::Int32, Adesk::Boolean, const AcGiTextStyle&) const override {
        return false;
    }
    Adesk::Boolean shell(Adesk::Int32 vertices, const AcGePoint3d* points, Adesk::Int32 size,
                         const Adesk::Int32* faces, const AcGiEdgeData* = nullptr,
                         const AcGiFaceData* = nullptr, const AcGiVertexData* = nullptr,
                         const resbuf* = nullptr, bool = true) const override {
        // Each face's edges: a count of vertices, then their indices.
        for (Adesk::Int32 at = 0; points && faces && at < size;) {
            const Adesk::Int32 n = std::abs(faces[at]);
            if (n == 0 || at + n >= size) break;
            for (Adesk::Int32 k = 0; k < n; ++k) {
                const Adesk::Int32 a = faces[at + 1 + k], b = faces[at + 1 + (k + 1) % n];
                if (a >= 0 && b >= 0 && a < vertices && b < vertices) Segment(points[a], points[b]);
            }
            at += n + 1;
        }
        return false;
    }

private:
    void Segment(const AcGePoint3d& a, const AcGePoint3d& b) const {
        m_best = std::min(m_best, SegmentDistance(m_view.Flat(a), m_view.Flat(b)));
    }

    const View& m_view;
    mutable double m_best = kInf;
};

// `toLines` is the distance to what the entity draws as lines and points;
// texts, solids and hatches cover an area and draw none.
bool Measure(AcDbEntity* ent, const View& view, double& d, double& toLines, int depth) {
    if (!ent || depth > kMaxDepth) return false;
    toLines = kInf;
    auto line = [&](const AcGePoint3d& closest) {
        d = toLines = view.Flat(closest).asVector().length();
        return true;
    };
    AcDbCurve* curve = AcDbCurve::cast(ent);
    if (curve && !AcDb2dPolyline::cast(ent)) {
        AcGePoint3d closest;
        if (curve->getClosestPointTo(view.pick, view.look, closest, false) != Acad::eOk) return false;
        return line(closest);
    }
    if (const AcDbPoint* point = AcDbPoint::cast(ent)) return line(point->position());
    AcGePoint3dArray box;
    if (const AcDbText* text = AcDbText::cast(ent); text && text->getBoundingPoints(box) == Acad::eOk)
        return TextBoxDistance(box, view, d);
    if (const AcDbMText* mtext = AcDbMText::cast(ent); mtext && mtext->getBoundingPoints(box) == Acad::eOk)
        return TextBoxDistance(box, view, d);
    if (const AcDbSolid* solid = AcDbSolid::cast(ent)) {
        AcGePoint3d corners[4];
        for (Adesk::UInt16 i = 0; i < 4; ++i)
            if (solid->getPointAt(i, corners[i]) != Acad::eOk) return false;
        d = QuadDistance(view, corners);
        return true;
    }
    if (const AcDbHatch* hatch = AcDbHatch::cast(ent)) return HatchDistance(hatch, view, d);
    // A solid body by the lines it draws, as the host's pick measures it.
    if (AcDb3dSolid::cast(ent)) {
        WireDistance wires(view);
        ent->worldDraw(&wires);
        if (!std::isfinite(wires.Nearest())) return false;
        d = toLines = wires.Nearest();
        return true;
    }
    // A dimension by the picture it shows now, a block reference by its
    // block's entities placed as the reference shows them; an old-style
    // polyline by its segments.
    if (AcDbDimension::cast(ent) || AcDbBlockReference::cast(ent) || AcDb2dPolyline::cast(ent)) {
        if (PiecesDistance(ent, view, d, toLines, depth)) return true;
        if (const AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) return line(ref->position());
    }
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    AcGePoint3d closest;
    if (!proto || proto->GetClosestPoint(ent, view.pick, view.look, closest, false) != Acad::eOk)
        return false;
    return line(closest);
}

} // namespace

bool DrawnDistance(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& look, double& distance,
                   double* toLines) {
    AcGeVector3d along = look;
    if (along.isZeroLength()) along = AcGeVector3d::kZAxis;
    along.normalize();
    const View view{pick, along, AcGeMatrix3d::worldToPlane(AcGePlane(pick, along))};
    double lines = kInf;
    const bool found = Measure(ent, view, distance, lines, 0);
    if (toLines) *toLines = found ? lines : kInf;
    return found;
}
