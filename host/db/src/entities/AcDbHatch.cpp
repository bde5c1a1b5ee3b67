#include "db/AcDbHatch.h"

#include <algorithm>
#include <cmath>

#include "DbImpl.h"
#include "EntityGeometry.h"
#include "Nurbs2d.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbSpline.h"
#include "db/Boundary.h"
#include "db/HatchPatternFile.h"
#include "ge/AcGeVector2d.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbHatch, AcDbEntity, ACDB_MAKE_FN(AcDbHatch), L"HATCH")

namespace {
// 2: seed points after the loops; 3: exact edges of each loop after its ids;
// 4: the pattern's origin after the seed points.
constexpr Adesk::UInt8 kHatchVersion = 4;
// The most pattern lines the host draws in a hatch (its HPMAXLINES default).
constexpr double kMaxPatternLines = 1000000.0;

// A line family of the hatch in its plane: angle (radians), origin, offset
// to the next line and dashes, with the hatch's angle and scale applied.
struct Family {
    double angle = 0.0;
    AcGePoint2d base;
    AcGeVector2d offset;
    std::vector<double> dashes;
};

AcGeVector2d rotated(double x, double y, double a) {
    return AcGeVector2d(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
}

struct Run {
    std::vector<AcGePoint2d> pts;
    std::vector<double> bulges;
    AcGePoint2d end;
};

double dist2d(const AcGePoint2d& a, const AcGePoint2d& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool pathToRun(const cvdb::CurvePath& path, const AcGeVector3d& n, Run& run) {
    return cvdb::pathToBulgeLoop(path, n, run.pts, run.bulges, run.end);
}

void reverseRun(Run& run) {
    Run r;
    r.pts.push_back(run.end);
    for (size_t i = run.pts.size(); i-- > 1;)
        r.pts.push_back(run.pts[i]);
    for (size_t i = run.bulges.size(); i-- > 0;)
        r.bulges.push_back(-run.bulges[i]);
    r.end = run.pts.front();
    run = r;
}

// Exact edges (the hatch's own and those of traced loops share their fields).
template <class E> E reversedEdge(E e) {
    if (e.kind == E::kLine) {
        e.c = e.c + e.u * e.t1;
        e.u = -e.u;
        e.t0 = 0.0;
        e.t1 = e.t1 - e.t0;
    } else if (e.kind == E::kConic) {
        e.v = -e.v;
        const double t0 = e.t0;
        e.t0 = -e.t1;
        e.t1 = -t0;
    } else {
        cvdb::Nurbs2d n{e.degree, e.knots, e.ctrl, e.weights};
        if (!n.valid()) return e;
        cvdb::nurbsReverse(n);
        e.knots = n.knots;
        e.ctrl = n.ctrl;
        e.weights = n.weights;
        e.t0 = n.startParam();
        e.t1 = n.endParam();
    }
    return e;
}

template <class E> cvdb::Nurbs2d nurbsOf(const E& e) {
    return cvdb::Nurbs2d{e.degree, e.knots, e.ctrl, e.weights};
}

template <class E> bool isCircular(const E& e) {
    const double lu = e.u.length(), lv = e.v.length();
    return std::fabs(lu - lv) <= 1e-9 * lu && std::fabs(e.u.dotProduct(e.v)) <= 1e-9 * lu * lv;
}

// Whether edges are needed: an elliptical arc or a spline among them.
template <class E> bool needsEdges(const std::vector<E>& edges) {
    for (const E& e : edges)
        if (e.kind == E::kSpline || (e.kind == E::kConic && !isCircular(e))) return true;
    return false;
}

template <class A, class B> void copyEdges(const std::vector<A>& from, std::vector<B>& to) {
    to.clear();
    for (const A& a : from) {
        B b;
        b.kind = static_cast<decltype(b.kind)>(static_cast<int>(a.kind));
        b.c = a.c;
        b.u = a.u;
        b.v = a.v;
        b.t0 = a.t0;
        b.t1 = a.t1;
        b.degree = a.degree;
        b.knots = a.knots;
        b.ctrl = a.ctrl;
        b.weights = a.weights;
        to.push_back(std::move(b));
    }
}

// The pieces of an edge in the plane of normal at elevation; a spline as
// chords, 64 per knot span (its area then within a few parts in 10000).
template <class E>
void addEdgePieces(const E& e, const AcGeVector3d& normal, double elevation, cvdb::CurvePath& path,
                   double p0) {
    auto wcs = [&](const AcGePoint2d& q) { return cvdb::ocsToWcs(AcGePoint3d(q.x, q.y, elevation), normal); };
    auto vec = [&](const AcGeVector2d& v) { return cvdb::ocsToWcs(AcGeVector3d(v.x, v.y, 0.0), normal); };
    if (e.kind == E::kLine) {
        path.add(cvdb::CurvePiece::seg(wcs(e.c + e.u * e.t0), wcs(e.c + e.u * e.t1), p0, p0 + 1.0));
    } else if (e.kind == E::kConic) {
        path.add(cvdb::CurvePiece::conic(wcs(e.c), vec(e.u), vec(e.v), e.t0, e.t1, p0, p0 + 1.0));
    } else {
        const cvdb::Nurbs2d n = nurbsOf(e);
        if (!n.valid()) return;
        std::vector<double> ts;
        for (size_t k = static_cast<size_t>(n.degree); k + 1 + n.degree < n.knots.size(); ++k) {
            const double a = n.knots[k], b = n.knots[k + 1];
            if (b <= a) continue;
            for (int j = 0; j < 64; ++j)
                ts.push_back(a + (b - a) * j / 64.0);
        }
        ts.push_back(n.endParam());
        for (size_t k = 0; k + 1 < ts.size(); ++k)
            path.add(cvdb::CurvePiece::seg(
                wcs(cvdb::nurbsPoint(n, ts[k])), wcs(cvdb::nurbsPoint(n, ts[k + 1])),
                p0 + static_cast<double>(k) / ts.size(), p0 + static_cast<double>(k + 1) / ts.size()));
    }
}

// Exact edges of a path (lines and conics) in the plane of normal.
template <class E>
void pathEdges(const cvdb::CurvePath& path, const AcGeVector3d& normal, std::vector<E>& edges) {
    for (const cvdb::CurvePiece& p : path.pieces) {
        E e;
        const AcGePoint3d c = cvdb::wcsToOcs(p.c, normal);
        const AcGeVector3d u = cvdb::wcsToOcs(p.u, normal), v = cvdb::wcsToOcs(p.v, normal);
        e.kind = p.kind == cvdb::CurvePiece::kSeg ? E::kLine : E::kConic;
        e.c = AcGePoint2d(c.x, c.y);
        e.u = AcGeVector2d(u.x, u.y);
        e.v = AcGeVector2d(v.x, v.y);
        e.t0 = p.t0;
        e.t1 = p.t1;
        edges.push_back(e);
    }
}

// A spline entity as one edge in the plane of normal; false when it is none.
template <class E> bool splineEdge(const AcDbEntity* ent, const AcGeVector3d& normal, E& e) {
    const AcDbSpline* sp = AcDbSpline::cast(ent);
    if (sp == nullptr) return false;
    int degree = 0;
    Adesk::Boolean rational = false, closed = false, periodic = false;
    AcGePoint3dArray ctrl;
    AcGeDoubleArray knots, weights;
    double t1 = 0, t2 = 0;
    if (sp->getNurbsData(degree, rational, closed, periodic, ctrl, knots, weights, t1, t2) != Acad::eOk)
        return false;
    cvdb::Nurbs2d n;
    n.degree = degree;
    for (const AcGePoint3d& q : ctrl) {
        const AcGePoint3d o = cvdb::wcsToOcs(q, normal);
        n.ctrl.emplace_back(o.x, o.y);
    }
    n.knots.assign(knots.begin(), knots.end());
    if (rational) n.weights.assign(weights.begin(), weights.end());
    if (!n.valid()) return false;
    e.kind = E::kSpline;
    e.degree = n.degree;
    e.t0 = n.startParam();
    e.t1 = n.endParam();
    e.knots = std::move(n.knots);
    e.ctrl = std::move(n.ctrl);
    e.weights = std::move(n.weights);
    return true;
}
} // namespace

AcDbHatch::AcDbHatch() = default;
AcDbHatch::~AcDbHatch() = default;

double AcDbHatch::elevation() const {
    assertReadEnabled();
    return m_elevation;
}

Acad::ErrorStatus AcDbHatch::setElevation(double elevation) {
    assertWriteEnabled();
    m_elevation = elevation;
    return Acad::eOk;
}

AcGeVector3d AcDbHatch::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbHatch::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

bool AcDbHatch::associative() const {
    assertReadEnabled();
    return m_associative;
}

Acad::ErrorStatus AcDbHatch::setAssociative(bool isAssociative) {
    assertWriteEnabled();
    m_associative = isAssociative;
    return Acad::eOk;
}

AcDbHatch::HatchStyle AcDbHatch::hatchStyle() const {
    assertReadEnabled();
    return static_cast<HatchStyle>(m_style);
}

Acad::ErrorStatus AcDbHatch::setHatchStyle(HatchStyle style) {
    if (style < kNormal || style > kIgnore) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_style = static_cast<Adesk::Int16>(style);
    return Acad::eOk;
}

AcDbHatch::HatchPatternType AcDbHatch::patternType() const {
    assertReadEnabled();
    return static_cast<HatchPatternType>(m_patternType);
}

ACHAR* AcDbHatch::patternName() const {
    assertReadEnabled();
    return cvdb::dupString(m_patternName);
}

const std::wstring& AcDbHatch::patternNameConst() const {
    assertReadEnabled();
    return m_patternName;
}

Acad::ErrorStatus AcDbHatch::setPattern(HatchPatternType type, const ACHAR* name) {
    if (type < kUserDefined || type > kCustomDefined || name == nullptr) return Acad::eInvalidInput;
    std::wstring n = name;
    if (!n.empty() && n[0] == L'_') n.erase(0, 1);
    if (n.empty() && type != kUserDefined) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_patternType = static_cast<Adesk::Int16>(type);
    m_patternName = n;
    return Acad::eOk;
}

double AcDbHatch::patternAngle() const {
    assertReadEnabled();
    return m_angle;
}

Acad::ErrorStatus AcDbHatch::setPatternAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_angle = cvdb::normAngle(angle);
    return Acad::eOk;
}

double AcDbHatch::patternScale() const {
    assertReadEnabled();
    return m_scale;
}

Acad::ErrorStatus AcDbHatch::setPatternScale(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_scale = scale;
    return Acad::eOk;
}

double AcDbHatch::patternSpace() const {
    assertReadEnabled();
    return m_space;
}

Acad::ErrorStatus AcDbHatch::setPatternSpace(double space) {
    if (!(space > 0.0) || !std::isfinite(space)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_space = space;
    return Acad::eOk;
}

bool AcDbHatch::patternDouble() const {
    assertReadEnabled();
    return m_double;
}

Acad::ErrorStatus AcDbHatch::setPatternDouble(bool isDouble) {
    assertWriteEnabled();
    m_double = isDouble;
    return Acad::eOk;
}

AcGePoint2d AcDbHatch::originPoint() const {
    assertReadEnabled();
    return m_origin;
}

Acad::ErrorStatus AcDbHatch::setOriginPoint(const AcGePoint2d& pt) {
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_origin = pt;
    return Acad::eOk;
}

bool AcDbHatch::isSolidFill() const {
    assertReadEnabled();
    return m_patternType == kPreDefined && m_patternName == L"SOLID";
}

int AcDbHatch::numLoops() const {
    assertReadEnabled();
    return static_cast<int>(m_loops.size());
}

Adesk::Int32 AcDbHatch::loopTypeAt(int loopIndex) const {
    assertReadEnabled();
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return 0;
    return m_loops[loopIndex].type;
}

Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 loopType, const AcDbObjectIdArray& dbObjIds) {
    if (dbObjIds.isEmpty()) return Acad::eInvalidInput;
    Loop loop;
    loop.type = loopType;
    bool have = false;
    AcGePoint2d endPt;
    for (const AcDbObjectId& id : dbObjIds) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return Acad::eInvalidInput;
        cvdb::CurvePath path;
        const bool ok = cvdb::entityPath(ent, path);
        // The exact edges beside the vertices: a spline whole, else the pieces.
        std::vector<Edge> edges(1);
        if (!splineEdge(ent, m_normal, edges.front())) {
            edges.clear();
            pathEdges(path, m_normal, edges);
        }
        ent->close();
        Run run;
        if (!ok || !pathToRun(path, m_normal, run)) return Acad::eInvalidInput;
        if (have && dist2d(run.end, endPt) < dist2d(run.pts.front(), endPt)) {
            reverseRun(run);
            std::reverse(edges.begin(), edges.end());
            for (Edge& e : edges)
                e = reversedEdge(e);
        }
        loop.pts.insert(loop.pts.end(), run.pts.begin(), run.pts.end());
        loop.bulges.insert(loop.bulges.end(), run.bulges.begin(), run.bulges.end());
        loop.edges.insert(loop.edges.end(), edges.begin(), edges.end());
        endPt = run.end;
        have = true;
    }
    if (!needsEdges(loop.edges)) loop.edges.clear();
    const double tol = std::max(AcGeContext::gTol.equalPoint(), 1e-9) * 10.0;
    loop.closed = dist2d(endPt, loop.pts.front()) <= tol;
    if (!loop.closed) {
        // Keep the open end so that the loop can be seen and rejected later.
        loop.pts.push_back(endPt);
        loop.bulges.push_back(0.0);
    }
    loop.ids = dbObjIds;
    assertWriteEnabled();
    m_loops.push_back(loop);
    m_evaluated = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices,
                                        const AcGeDoubleArray& bulges) {
    if (vertices.length() < 2 || (!bulges.isEmpty() && bulges.length() != vertices.length()))
        return Acad::eInvalidInput;
    Loop loop;
    loop.type = loopType | kPolyline;
    for (int i = 0; i < vertices.length(); ++i) {
        loop.pts.push_back(vertices[i]);
        loop.bulges.push_back(bulges.isEmpty() ? 0.0 : bulges[i]);
    }
    if (loop.pts.size() > 2 && dist2d(loop.pts.front(), loop.pts.back()) <= 1e-12) {
        loop.pts.pop_back();
        loop.bulges.pop_back();
    }
    assertWriteEnabled();
    m_loops.push_back(loop);
    m_evaluated = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getLoopAt(int loopIndex, Adesk::Int32& loopType, AcGePoint2dArray& vertices,
                                       AcGeDoubleArray& bulges) const {
    assertReadEnabled();
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    const Loop& l = m_loops[loopIndex];
    loopType = l.type;
    vertices.removeAll();
    bulges.removeAll();
    for (size_t i = 0; i < l.pts.size(); ++i) {
        vertices.append(l.pts[i]);
        bulges.append(l.bulges[i]);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeLoopAt(int loopIndex) {
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_loops.erase(m_loops.begin() + loopIndex);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getAssocObjIds(AcDbObjectIdArray& dbObjIds) const {
    assertReadEnabled();
    for (const Loop& l : m_loops)
        for (const AcDbObjectId& id : l.ids)
            dbObjIds.append(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getAssocObjIdsAt(int loopIndex, AcDbObjectIdArray& dbObjIds) const {
    assertReadEnabled();
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    for (const AcDbObjectId& id : m_loops[loopIndex].ids)
        dbObjIds.append(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeAssocObjIds() {
    assertWriteEnabled();
    for (Loop& l : m_loops)
        l.ids.removeAll();
    return Acad::eOk;
}

namespace {
std::vector<Family> familiesOf(const AcDbHatch* h, int type, const std::wstring& name, double angle,
                               double scale, double space, bool isDouble, const AcGePoint2d& origin) {
    std::vector<Family> out;
    if (type == AcDbHatch::kUserDefined) {
        for (int k = 0; k < (isDouble ? 2 : 1); ++k) {
            const double a = angle + k * AcGe::kPi / 2.0;
            out.push_back({a, origin, rotated(0.0, space, a), {}});
        }
        return out;
    }
    std::vector<cvdb::PatternLine> lines;
    const std::wstring file = type == AcDbHatch::kCustomDefined ? name + L".pat" : std::wstring(L"acad.pat");
    if (!cvdb::hatchPatternLines(name, lines, file.c_str(), h->database()) || lines.empty()) {
        // A pattern the file does not define draws as the plain 45-degree lines.
        cvdb::PatternLine pl;
        pl.angle = 45.0;
        pl.offsetAcross = 3.175;
        lines.push_back(pl);
    }
    for (const cvdb::PatternLine& pl : lines) {
        Family f;
        f.angle = cvdb::normAngle(pl.angle * AcGe::kPi / 180.0 + angle);
        const AcGeVector2d b = rotated(pl.baseX * scale, pl.baseY * scale, angle);
        f.base = origin + b;
        f.offset = rotated(pl.offsetAlong * scale, pl.offsetAcross * scale, f.angle);
        for (double d : pl.dashes)
            f.dashes.push_back(d * scale);
        out.push_back(std::move(f));
    }
    return out;
}
} // namespace

int AcDbHatch::numPatternDefinitions() const {
    assertReadEnabled();
    if (isSolidFill()) return 0;
    return static_cast<int>(
        familiesOf(this, m_patternType, m_patternName, m_angle, m_scale, m_space, m_double, m_origin).size());
}

Acad::ErrorStatus AcDbHatch::getPatternDefinitionAt(int index, double& angle, double& baseX, double& baseY,
                                                    double& offsetX, double& offsetY,
                                                    AcGeDoubleArray& dashes) const {
    assertReadEnabled();
    if (isSolidFill()) return Acad::eInvalidIndex;
    const std::vector<Family> fams =
        familiesOf(this, m_patternType, m_patternName, m_angle, m_scale, m_space, m_double, m_origin);
    if (index < 0 || index >= static_cast<int>(fams.size())) return Acad::eInvalidIndex;
    const Family& f = fams[index];
    angle = f.angle;
    baseX = f.base.x;
    baseY = f.base.y;
    offsetX = f.offset.x;
    offsetY = f.offset.y;
    dashes.removeAll();
    for (double d : f.dashes)
        dashes.append(d);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::evaluateHatch(bool) {
    assertWriteEnabled();
    if (m_loops.empty()) return Acad::eInvalidInput;
    for (const Loop& l : m_loops)
        if (!l.closed || l.pts.size() < 2) return Acad::eInvalidInput;
    if (!isSolidFill()) {
        // Lines needed over the loops' extents: refused when too many (a
        // spacing too dense for the extents), before anything is drawn.
        cvdb::CurvePath path;
        for (const Loop& l : m_loops)
            loopPath(l, path);
        AcGePoint3d lo, hi;
        if (!path.extents(lo, hi)) return Acad::eInvalidInput;
        const double diag = lo.distanceTo(hi);
        double total = 0.0;
        for (const Family& f :
             familiesOf(this, m_patternType, m_patternName, m_angle, m_scale, m_space, m_double, m_origin)) {
            const double across = std::fabs(-f.offset.x * std::sin(f.angle) + f.offset.y * std::cos(f.angle));
            if (!(across > 0.0) || !std::isfinite(across)) return Acad::eInvalidInput;
            total += diag / across + 1.0;
            if (!(total <= kMaxPatternLines)) return Acad::eInvalidInput;
        }
    }
    m_evaluated = true;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::setAssocObjIdsAt(int loopIndex, const AcDbObjectIdArray& dbObjIds) {
    if (loopIndex < 0 || loopIndex >= static_cast<int>(m_loops.size())) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_loops[loopIndex].ids = dbObjIds;
    return Acad::eOk;
}

int AcDbHatch::numSeedPoints() const {
    assertReadEnabled();
    return static_cast<int>(m_seeds.size());
}

const AcGePoint2d& AcDbHatch::getSeedPointAt(int index) const {
    assertReadEnabled();
    static const AcGePoint2d kNone(0.0, 0.0);
    if (index < 0 || index >= static_cast<int>(m_seeds.size())) return kNone;
    return m_seeds[index];
}

Acad::ErrorStatus AcDbHatch::appendSeedPoint(const AcGePoint2d& point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_seeds.push_back(point);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::removeSeedPointAt(int index) {
    if (index < 0 || index >= static_cast<int>(m_seeds.size())) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_seeds.erase(m_seeds.begin() + index);
    return Acad::eOk;
}

// Loops again from the boundary objects: traced around the seed points
// among them when the hatch has seed points, else each loop joined from its
// own objects. Where the boundary objects no longer close around a seed
// point, the curves `added` by the command that changed them (a chamfer,
// a rounding) may close the area again. False (nothing changed) when a loop
// no longer closes.
bool AcDbHatch::recomputeLoops(const std::vector<AcDbObjectId>& added) {
    std::vector<Loop> loops;
    if (!m_seeds.empty()) {
        std::vector<AcDbObjectId> ids;
        for (const Loop& l : m_loops)
            for (const AcDbObjectId& id : l.ids)
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        // The outer loop traced around each seed point, in the order of the
        // seeds: where a boundary went, its seed point goes along.
        std::vector<const Loop*> outers;
        for (const Loop& l : m_loops)
            if (l.type & kExternal) outers.push_back(&l);
        std::vector<AcDbObjectId> more = ids;
        for (const AcDbObjectId& id : added)
            if (std::find(more.begin(), more.end(), id) == more.end()) more.push_back(id);
        std::vector<AcGePoint2d> seeds = m_seeds;
        for (size_t i = 0; i < seeds.size(); ++i) {
            AcGePoint2d& seed = seeds[i];
            const bool islands = m_style != kIgnore;
            // Seed points and loops are in the hatch's plane, as the tracing.
            cvdb::Boundary b;
            cvdb::BoundaryStatus found = cvdb::traceBoundaryAmong(ids, seed, islands, b, m_normal);
            if (found != cvdb::BoundaryStatus::kFound && more.size() > ids.size()) {
                b = cvdb::Boundary();
                found = cvdb::traceBoundaryAmong(more, seed, islands, b, m_normal);
            }
            if (found != cvdb::BoundaryStatus::kFound && m_boundaryMoved && i < outers.size()) {
                AcGePoint2d moved;
                AcGePoint3d lo, hi;
                bool shifted = false;
                if (seedFollowingLoop(*outers[i], seed, moved, shifted, lo, hi)) {
                    b = cvdb::Boundary();
                    found = cvdb::traceBoundaryAmong(ids, moved, islands, b, m_normal);
                    // Only the loop carried along whole: else the point has
                    // come into another area (a bore beside the section).
                    if (found == cvdb::BoundaryStatus::kFound &&
                        !carriedWhole(*outers[i], b.outer, shifted, lo, hi))
                        found = cvdb::BoundaryStatus::kNone;
                    seed = moved;
                }
            }
            if (found != cvdb::BoundaryStatus::kFound) return false;
            // The area around the seed point may shrink or change its outline,
            // but never take in another area: its outer loop is made of its
            // own boundary objects and of the curves the command added (a
            // trimmed line between the section and the bore makes one area of
            // them, which the hatch does not follow).
            if (i < outers.size()) {
                const AcDbObjectIdArray& own = outers[i]->ids;
                for (const AcDbObjectId& id : b.outer.sources)
                    if (!own.contains(id) && std::find(added.begin(), added.end(), id) == added.end())
                        return false;
            }
            auto add = [&](const cvdb::BoundaryLoop& bl, Adesk::Int32 type) {
                Loop l;
                l.type = type | kPolyline;
                l.pts = bl.pts;
                l.bulges = bl.bulges;
                if (needsEdges(bl.edges)) {
                    copyEdges(bl.edges, l.edges);
                    l.type &= ~kPolyline;
                }
                for (const AcDbObjectId& id : bl.sources)
                    l.ids.append(id);
                loops.push_back(std::move(l));
            };
            add(b.outer, kExternal | kDerived);
            for (const cvdb::BoundaryLoop& isl : b.islands)
                if (m_style != kOuter || isl.depth == 1) add(isl, kDerived | (isl.textBox ? kTextbox : 0));
        }
        m_seeds = std::move(seeds);
    } else {
        for (const Loop& old : m_loops) {
            if (old.ids.isEmpty()) {
                loops.push_back(old);
                continue;
            }
            AcDbHatch probe;
            probe.m_normal = m_normal;
            if (probe.appendLoop(old.type, old.ids) != Acad::eOk || !probe.m_loops.back().closed)
                return false;
            loops.push_back(probe.m_loops.back());
        }
    }
    m_loops = std::move(loops);
    m_evaluated = false;
    return true;
}

namespace {
// Pieces in the coordinates of the plane of normal, flattened onto it.
cvdb::CurvePath inPlane(cvdb::CurvePath path, const AcGeVector3d& normal) {
    AcGeMatrix3d toPlane;
    toPlane.setToWorldToPlane(normal);
    path.transformBy(toPlane);
    for (cvdb::CurvePiece& p : path.pieces) {
        p.c.z = 0.0;
        p.u.z = 0.0;
        p.v.z = 0.0;
    }
    return path;
}

// The box of a loop of vertices and bulges in its plane (arcs whole).
bool bulgeLoopBox(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges, AcGePoint3d& lo,
                  AcGePoint3d& hi) {
    cvdb::CurvePath path;
    for (size_t i = 0; i < pts.size() && i < bulges.size(); ++i) {
        const AcGePoint2d& a = pts[i];
        const AcGePoint2d& b = pts[(i + 1) % pts.size()];
        path.add(cvdb::bulgePiece(AcGePoint3d(a.x, a.y, 0.0), AcGePoint3d(b.x, b.y, 0.0), bulges[i],
                                  AcGeVector3d::kZAxis, 0.0, 1.0));
    }
    return path.extents(lo, hi);
}
} // namespace

// Where a seed point went with its outer loop's boundary objects (all in the
// hatch's plane). A move of the objects is found as the shift that puts
// every vertex of the old loop back onto them (`shifted`); else the seed
// takes the same place in the box of the objects' extents (`lo`, `hi`) as
// it had in the box of the loop before (a scale of objects that the loop
// spans whole). False when the objects give no extents or the old loop has
// no area.
bool AcDbHatch::seedFollowingLoop(const Loop& outer, const AcGePoint2d& seed, AcGePoint2d& moved,
                                  bool& shifted, AcGePoint3d& a, AcGePoint3d& c) const {
    shifted = false;
    cvdb::CurvePath path;
    AcGePoint3d lo, hi;
    if (outer.ids.isEmpty() || outer.pts.empty() || !loopPath(outer, path)) return false;
    const cvdb::CurvePath loop = inPlane(path, m_normal);
    if (!loop.extents(lo, hi)) return false;
    cvdb::CurvePath all;
    for (const AcDbObjectId& id : outer.ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
        cvdb::CurvePath one;
        const bool ok = cvdb::entityPath(ent, one);
        ent->close();
        if (!ok) return false;
        all.append(one);
    }
    const cvdb::CurvePath objects = inPlane(all, m_normal);
    const double w = hi.x - lo.x, h = hi.y - lo.y;
    if (!(w > 0.0) || !(h > 0.0) || !objects.extents(a, c)) return false;
    const double tol = 1e-9 * std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(c.x), std::fabs(c.y)});
    // A vertex where the loop runs on along one circle or one line is only
    // where that curve starts, which depends on the axes of its own plane (a
    // UCS turns them): such a vertex may lie on a boundary that stayed, and
    // says nothing of where the loop went.
    const size_t n = outer.pts.size();
    auto seam = [&](size_t k) {
        if (!outer.edges.empty() || loop.pieces.size() != n || n < 3) return false;
        const cvdb::CurvePiece& before = loop.pieces[(k + n - 1) % n];
        const cvdb::CurvePiece& after = loop.pieces[k];
        if (before.kind != after.kind) return false;
        if (before.kind == cvdb::CurvePiece::kConic)
            return before.c.distanceTo(after.c) <= tol &&
                   std::fabs(before.u.length() - after.u.length()) <= tol;
        const double turn = before.u.crossProduct(after.u).length();
        return turn <= 1e-12 * before.u.length() * after.u.length();
    };
    auto onObjects = [&](const AcGeVector2d& d) {
        for (size_t k = 0; k < n; ++k) {
            if (seam(k)) continue;
            const AcGePoint2d& p = outer.pts[k];
            cvdb::CurveHit hit;
            const AcGePoint3d q(p.x + d.x, p.y + d.y, 0.0);
            if (!objects.closest(q, false, hit) || hit.point.distanceTo(q) > tol) return false;
        }
        return true;
    };
    // The shifts that may have carried the loop: an arc's centre of the loop
    // to a centre of the objects, a vertex of the loop to an end of a piece.
    // Where a circle starts depends on the axes of its own plane, which a
    // UCS turns: the loop's vertices need not hold it.
    // Each kind of pair only while that stays cheap (a loop of a thousand
    // arcs against as many boundary arcs would take long); of the vertices
    // then the first alone.
    constexpr size_t kPairs = 4096;
    std::vector<AcGeVector2d> shifts;
    auto conics = [](const cvdb::CurvePath& p) {
        return std::count_if(p.pieces.begin(), p.pieces.end(),
                             [](const cvdb::CurvePiece& q) { return q.kind == cvdb::CurvePiece::kConic; });
    };
    if (static_cast<size_t>(conics(loop)) * static_cast<size_t>(conics(objects)) <= kPairs)
        for (const cvdb::CurvePiece& was : loop.pieces)
            if (was.kind == cvdb::CurvePiece::kConic)
                for (const cvdb::CurvePiece& now : objects.pieces)
                    if (now.kind == cvdb::CurvePiece::kConic)
                        shifts.emplace_back(now.c.x - was.c.x, now.c.y - was.c.y);
    const size_t vertices = outer.pts.size() * objects.pieces.size() <= kPairs ? outer.pts.size() : 1;
    for (const cvdb::CurvePiece& piece : objects.pieces)
        for (double t : {piece.t0, piece.t1}) {
            const AcGePoint3d e = piece.at(t);
            for (size_t k = 0; k < vertices; ++k)
                shifts.emplace_back(e.x - outer.pts[k].x, e.y - outer.pts[k].y);
        }
    // A boundary of the loop that stayed where it was (a circle, a line)
    // keeps the seed on its side: a loop whose vertices fit a turned or
    // mirrored boundary as well as a moved one must not put the seed into
    // the area on the other side of the boundary that stayed.
    auto keepsSides = [&](const AcGeVector2d& d) {
        const AcGePoint3d before(seed.x, seed.y, 0.0), after(seed.x + d.x, seed.y + d.y, 0.0);
        for (const cvdb::CurvePiece& was : loop.pieces) {
            const bool circle =
                was.kind == cvdb::CurvePiece::kConic && std::fabs(was.u.length() - was.v.length()) <= tol;
            if (was.kind == cvdb::CurvePiece::kConic && !circle) continue;
            const bool stayed =
                std::any_of(objects.pieces.begin(), objects.pieces.end(), [&](const cvdb::CurvePiece& now) {
                    if (now.kind != was.kind) return false;
                    if (circle)
                        return now.c.distanceTo(was.c) <= tol &&
                               std::fabs(now.u.length() - was.u.length()) <= tol;
                    const double length = now.u.length();
                    auto off = [&](const AcGePoint3d& p) {
                        return std::fabs(now.u.crossProduct(p - now.c).z) / length;
                    };
                    return length > 0.0 && off(was.c) <= tol && off(was.c + was.u) <= tol;
                });
            if (!stayed) continue;
            auto side = [&](const AcGePoint3d& p) {
                return circle ? p.distanceTo(was.c) - was.u.length() : was.u.crossProduct(p - was.c).z;
            };
            if ((side(before) < 0.0) != (side(after) < 0.0)) return false;
        }
        return true;
    };
    for (const AcGeVector2d& d : shifts) {
        // No shift leaves the seed where its area was not found.
        if (d.length() <= tol) continue;
        if (onObjects(d) && keepsSides(d)) {
            moved = seed + d;
            shifted = true;
            return true;
        }
    }
    moved.set(a.x + (seed.x - lo.x) / w * (c.x - a.x), a.y + (seed.y - lo.y) / h * (c.y - a.y));
    return true;
}

// Whether a loop traced around a seed point that followed its boundary
// objects is the old outer loop carried along: made of the same objects,
// and moved with them (`shifted`) or spanning the box of their extents
// (`lo`, `hi`) as the old loop spanned its own box.
bool AcDbHatch::carriedWhole(const Loop& outer, const cvdb::BoundaryLoop& now, bool shifted,
                             const AcGePoint3d& lo, const AcGePoint3d& hi) const {
    std::vector<AcDbObjectId> before(outer.ids.begin(), outer.ids.end()), after = now.sources;
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) return false;
    if (shifted) return true;
    AcGePoint3d a, c;
    if (!bulgeLoopBox(now.pts, now.bulges, a, c)) return false;
    const double tol = 1e-6 * std::max({1.0, hi.x - lo.x, hi.y - lo.y});
    return std::fabs(a.x - lo.x) <= tol && std::fabs(a.y - lo.y) <= tol && std::fabs(c.x - hi.x) <= tol &&
           std::fabs(c.y - hi.y) <= tol;
}

Acad::ErrorStatus AcDbImpl::appendTracedLoop(AcDbHatch* hatch, int loopType, const cvdb::BoundaryLoop& loop) {
    if (hatch == nullptr || loop.pts.size() < 2 || loop.bulges.size() != loop.pts.size())
        return Acad::eInvalidInput;
    AcDbHatch::Loop l;
    l.type = loopType | AcDbHatch::kPolyline;
    l.pts = loop.pts;
    l.bulges = loop.bulges;
    if (needsEdges(loop.edges)) {
        copyEdges(loop.edges, l.edges);
        l.type &= ~AcDbHatch::kPolyline;
    }
    hatch->assertWriteEnabled();
    hatch->m_loops.push_back(std::move(l));
    hatch->m_evaluated = false;
    return Acad::eOk;
}

Acad::ErrorStatus cvdb::appendTracedLoop(AcDbHatch* hatch, int loopType, const BoundaryLoop& loop) {
    return AcDbImpl::appendTracedLoop(hatch, loopType, loop);
}

void AcDbHatch::dropAssociativity() {
    m_associative = false;
    for (Loop& l : m_loops)
        l.ids.removeAll();
}

namespace {
bool isBoundaryOf(const std::vector<AcDbObjectId>& ids, const AcDbObject* obj) {
    return obj && std::find(ids.begin(), ids.end(), obj->objectId()) != ids.end();
}
// While U or REDO replays a step the hatch gets back the state it had with
// its boundaries from its own record (or never changed with them): following
// them again would make a change of its own after the step.
bool replayingUndo(const AcDbDatabase* db) {
    const AcDbImpl* impl = AcDbImpl::of(db);
    return impl != nullptr && impl->replaying;
}
} // namespace

void AcDbHatch::modified(const AcDbObject* dbObj) {
    if (!m_associative || isErased() || replayingUndo(database())) return;
    std::vector<AcDbObjectId> ids;
    for (const Loop& l : m_loops)
        for (const AcDbObjectId& id : l.ids)
            ids.push_back(id);
    if (!isBoundaryOf(ids, dbObj)) return;
    writeFromNotification();
    m_boundaryMoved = true;
    // At once when the loops still close on all their boundaries; in any
    // case again when the command ends (the other boundaries may be on
    // their way). A loop that lost a boundary now may only have missed the
    // one being changed, which cannot be read while it tells of its change:
    // traced among the fewer objects left, the command's end would never
    // find it again.
    auto sources = [](const std::vector<Loop>& loops) {
        std::vector<AcDbObjectId> found;
        for (const Loop& l : loops)
            for (const AcDbObjectId& id : l.ids)
                found.push_back(id);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    const std::vector<Loop> old = m_loops;
    if (!recomputeLoops() || sources(m_loops) != sources(old) || evaluateHatch() != Acad::eOk) m_loops = old;
    markPending();
    recordGraphicsModified();
}

void AcDbHatch::writeFromNotification() {
    // Told of a boundary's change the hatch is open for notify only, which
    // records nothing: its state before goes into the command's undo step
    // here, as opening it for write would put it there.
    AcDbImpl* impl = AcDbImpl::of(database());
    if (impl != nullptr && impl->recording() && !AcDbImpl::openForWrite(this)) impl->recordModify(this);
    assertWriteEnabled();
}

void AcDbHatch::markPending() {
    AcDbImpl* impl = AcDbImpl::of(database());
    if (impl == nullptr) return;
    const AcDbObjectId id = objectId();
    if (std::find(impl->pendingHatches.begin(), impl->pendingHatches.end(), id) == impl->pendingHatches.end())
        impl->pendingHatches.push_back(id);
}

int AcDbImpl::settleHatches(AcDbDatabase* db) {
    AcDbImpl* impl = of(db);
    if (impl == nullptr || impl->pendingHatches.empty()) return 0;
    std::vector<AcDbObjectId> ids;
    ids.swap(impl->pendingHatches);
    // The curves the command made: a chamfer or a rounding of a boundary's
    // corner closes the area again with one of them.
    std::vector<std::pair<AcDbObjectId, AcDbObjectId>> made; // curve, its block
    if (impl->recording())
        for (const UndoRecord& r : impl->openStep.records)
            if (r.kind == UndoRecord::kAppend && r.stub && r.stub->obj && AcDbCurve::cast(r.stub->obj) &&
                !r.stub->obj->isErased())
                made.emplace_back(AcDbObjectId(r.stub), r.stub->obj->ownerId());
    int dropped = 0;
    for (const AcDbObjectId& id : ids) {
        AcDbHatch* h = nullptr;
        if (acdbOpenObject(h, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (h->m_associative) {
            // Whatever follows (new loops, or the associativity dropped) is
            // the command's change, and U takes it back with the command.
            h->assertWriteEnabled();
            // Only those that reach the hatch's area can close it again.
            std::vector<AcDbObjectId> added;
            AcDbExtents area;
            if (!made.empty() && h->getGeomExtents(area) == Acad::eOk) {
                const double tol = 1e-6 * std::max(1.0, area.minPoint().distanceTo(area.maxPoint()));
                for (const auto& [curve, block] : made) {
                    AcDbEntity* c = nullptr;
                    if (block != h->ownerId() || acdbOpenObject(c, curve, AcDb::kForRead) != Acad::eOk)
                        continue;
                    AcDbExtents e;
                    const bool near = c->getGeomExtents(e) == Acad::eOk &&
                                      e.minPoint().x <= area.maxPoint().x + tol &&
                                      e.minPoint().y <= area.maxPoint().y + tol &&
                                      e.minPoint().z <= area.maxPoint().z + tol &&
                                      area.minPoint().x <= e.maxPoint().x + tol &&
                                      area.minPoint().y <= e.maxPoint().y + tol &&
                                      area.minPoint().z <= e.maxPoint().z + tol;
                    c->close();
                    if (near) added.push_back(curve);
                }
            }
            const std::vector<AcDbHatch::Loop> old = h->m_loops;
            const std::vector<AcGePoint2d> oldSeeds = h->m_seeds;
            if (!h->recomputeLoops(added) || h->evaluateHatch() != Acad::eOk) {
                // The hatch keeps its area where its boundary no longer
                // closes around it, and says that it follows it no more.
                h->m_loops = old;
                h->m_seeds = oldSeeds;
                h->dropAssociativity();
                if (h->m_boundaryMoved) ++dropped;
            } else {
                // Curves that joined the boundary tell the hatch of their changes
                // too. The ids are taken first: closing a curve opened for
                // write tells the hatch, whose loops may change meanwhile.
                std::vector<AcDbObjectId> before;
                for (const AcDbHatch::Loop& l : old)
                    before.insert(before.end(), l.ids.begin(), l.ids.end());
                std::vector<AcDbObjectId> joined;
                for (const AcDbHatch::Loop& l : h->m_loops)
                    for (const AcDbObjectId& b : l.ids)
                        if (std::find(before.begin(), before.end(), b) == before.end() &&
                            std::find(joined.begin(), joined.end(), b) == joined.end())
                            joined.push_back(b);
                for (const AcDbObjectId& b : joined) {
                    AcDbObject* obj = nullptr;
                    if (acdbOpenObject(obj, b, AcDb::kForWrite) != Acad::eOk) continue;
                    if (!obj->hasPersistentReactor(id)) obj->addPersistentReactor(id);
                    obj->close();
                }
            }
        }
        h->m_boundaryMoved = false;
        h->close();
    }
    return dropped;
}

void AcDbHatch::erased(const AcDbObject* dbObj, Adesk::Boolean erasing) {
    if (!m_associative || !erasing || isErased() || replayingUndo(database())) return;
    std::vector<AcDbObjectId> ids;
    for (const Loop& l : m_loops)
        for (const AcDbObjectId& id : l.ids)
            ids.push_back(id);
    if (!isBoundaryOf(ids, dbObj)) return;
    writeFromNotification();
    dropAssociativity();
}

Acad::ErrorStatus AcDbHatch::subErase(Adesk::Boolean erasing) {
    if (!m_associative) return Acad::eOk;
    for (const Loop& l : m_loops)
        for (const AcDbObjectId& id : l.ids) {
            AcDbObject* obj = nullptr;
            if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (erasing)
                obj->removePersistentReactor(objectId());
            else if (!obj->hasPersistentReactor(objectId()))
                obj->addPersistentReactor(objectId());
            obj->close();
        }
    return Acad::eOk;
}

bool AcDbHatch::loopPath(const Loop& loop, cvdb::CurvePath& path) const {
    if (!loop.edges.empty()) {
        for (size_t i = 0; i < loop.edges.size(); ++i)
            addEdgePieces(loop.edges[i], m_normal, m_elevation, path, static_cast<double>(i));
        return true;
    }
    const size_t n = loop.pts.size();
    if (n < 2) return false;
    const size_t segs = loop.closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const AcGePoint2d& a = loop.pts[i];
        const AcGePoint2d& b = loop.pts[(i + 1) % n];
        const AcGePoint3d pa = cvdb::ocsToWcs(AcGePoint3d(a.x, a.y, m_elevation), m_normal);
        const AcGePoint3d pb = cvdb::ocsToWcs(AcGePoint3d(b.x, b.y, m_elevation), m_normal);
        path.add(cvdb::bulgePiece(pa, pb, loop.bulges[i], m_normal, static_cast<double>(i),
                                  static_cast<double>(i + 1)));
    }
    return true;
}

bool AcDbHatch::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    bool any = false;
    for (const Loop& l : m_loops)
        any = loopPath(l, path) || any;
    return any;
}

namespace {
// The loop as a polygon in the hatch plane (arcs sampled), for nesting tests.
std::vector<AcGePoint2d> loopPolygon(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges) {
    std::vector<AcGePoint2d> poly;
    for (size_t i = 0; i < pts.size(); ++i) {
        const AcGePoint2d& a = pts[i];
        const AcGePoint2d& b = pts[(i + 1) % pts.size()];
        const cvdb::CurvePiece p = cvdb::bulgePiece(AcGePoint3d(a.x, a.y, 0), AcGePoint3d(b.x, b.y, 0),
                                                    bulges[i], AcGeVector3d::kZAxis, 0.0, 1.0);
        const int n = p.kind == cvdb::CurvePiece::kSeg ? 1 : 16;
        for (int k = 0; k < n; ++k) {
            const AcGePoint3d q = p.at(p.t0 + (p.t1 - p.t0) * k / n);
            poly.emplace_back(q.x, q.y);
        }
    }
    return poly;
}

bool inside(const std::vector<AcGePoint2d>& poly, const AcGePoint2d& pt) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const AcGePoint2d& a = poly[i];
        const AcGePoint2d& b = poly[j];
        if ((a.y > pt.y) != (b.y > pt.y) && pt.x < (b.x - a.x) * (pt.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}
} // namespace

Acad::ErrorStatus AcDbHatch::getArea(double& area) const {
    assertReadEnabled();
    // The style decides by nesting: a loop inside an odd number of others is
    // a hole; the outer style stops at the outermost islands, the ignore
    // style fills the outermost loops whole.
    std::vector<std::vector<AcGePoint2d>> polys;
    std::vector<double> areas;
    for (const Loop& l : m_loops) {
        cvdb::CurvePath p;
        areas.push_back(loopPath(l, p) && l.closed ? std::fabs(cvdb::pathArea(p)) : 0.0);
        polys.push_back(l.pts.size() >= 2 ? loopPolygon(l.pts, l.bulges) : std::vector<AcGePoint2d>());
    }
    double a = 0.0;
    for (size_t i = 0; i < m_loops.size(); ++i) {
        if (polys[i].empty()) continue;
        int depth = 0;
        for (size_t j = 0; j < m_loops.size(); ++j)
            if (j != i && polys[j].size() >= 3 && areas[j] > areas[i] &&
                inside(polys[j], m_loops[i].pts.front()))
                ++depth;
        if ((m_style == kOuter && depth > 1) || (m_style == kIgnore && depth > 0)) continue;
        a += depth % 2 == 0 ? areas[i] : -areas[i];
    }
    area = std::max(a, 0.0);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    const AcGeVector3d n = cvdb::unitNormal(xform * m_normal);
    const AcGeVector3d patX = xform * cvdb::ocsDirection(m_angle, m_normal);
    double elev = cvdb::transformOcsPoint(xform, AcGePoint2d(0, 0), m_elevation, m_normal, n).z;
    auto point = [&](const AcGePoint2d& p) {
        const AcGePoint3d q = cvdb::transformOcsPoint(xform, p, m_elevation, m_normal, n);
        return AcGePoint2d(q.x, q.y);
    };
    auto vector = [&](const AcGeVector2d& v) {
        const AcGePoint2d o = point(AcGePoint2d(0.0, 0.0)), e = point(AcGePoint2d(v.x, v.y));
        return e - o;
    };
    for (Loop& l : m_loops) {
        for (Edge& e : l.edges) {
            e.c = point(e.c);
            e.u = vector(e.u);
            e.v = vector(e.v);
            for (AcGePoint2d& q : e.ctrl)
                q = point(q);
        }
        cvdb::transformBulgeLoop(xform, m_normal, m_elevation, n, l.pts, l.bulges, elev);
    }
    for (AcGePoint2d& p : m_seeds) {
        const AcGePoint3d q = cvdb::transformOcsPoint(xform, p, m_elevation, m_normal, n);
        p = AcGePoint2d(q.x, q.y);
    }
    // The pattern goes along with the hatch.
    m_origin = point(m_origin);
    m_normal = n;
    m_elevation = elev;
    m_angle = cvdb::ocsAngle(patX, n);
    if (m_associative) markPending(); // moved without its boundaries: no longer associative
    if (!isSolidFill()) {
        m_scale *= s;
        m_space *= s;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    if (!buildOutline(path)) return Acad::eInvalidExtents;
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbHatch::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbHatch::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

Acad::ErrorStatus AcDbHatch::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    for (const Loop& l : m_loops)
        for (const AcGePoint2d& p : l.pts)
            stretchPoints.append(cvdb::ocsToWcs(AcGePoint3d(p.x, p.y, m_elevation), m_normal));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    const AcGeVector3d o = cvdb::wcsToOcs(offset, m_normal);
    for (int idx : indices) {
        int i = idx;
        for (Loop& l : m_loops) {
            if (i >= 0 && i < static_cast<int>(l.pts.size())) {
                l.pts[i].x += o.x;
                l.pts[i].y += o.y;
                // A stretched loop is its vertices from now on.
                l.edges.clear();
                l.type |= kPolyline;
                break;
            }
            i -= static_cast<int>(l.pts.size());
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbHatch::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbHatch::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbHatch::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kHatchVersion);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_elevation);
    filer->writeString(m_patternName);
    filer->writeInt16(m_patternType);
    filer->writeInt16(m_style);
    filer->writeDouble(m_angle);
    filer->writeDouble(m_scale);
    filer->writeDouble(m_space);
    filer->writeBool(m_associative);
    filer->writeBool(m_double);
    filer->writeBool(m_evaluated);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_loops.size()));
    for (const Loop& l : m_loops) {
        filer->writeInt32(l.type);
        filer->writeBool(l.closed);
        filer->writeUInt32(static_cast<Adesk::UInt32>(l.pts.size()));
        for (size_t i = 0; i < l.pts.size(); ++i) {
            filer->writePoint2d(l.pts[i]);
            filer->writeDouble(l.bulges[i]);
        }
        filer->writeUInt32(static_cast<Adesk::UInt32>(l.ids.length()));
        for (const AcDbObjectId& id : l.ids)
            filer->writeSoftPointerId(id);
        filer->writeUInt32(static_cast<Adesk::UInt32>(l.edges.size()));
        for (const Edge& e : l.edges) {
            filer->writeInt16(e.kind);
            filer->writePoint2d(e.c);
            filer->writeVector2d(e.u);
            filer->writeVector2d(e.v);
            filer->writeDouble(e.t0);
            filer->writeDouble(e.t1);
            filer->writeInt16(static_cast<Adesk::Int16>(e.degree));
            filer->writeUInt32(static_cast<Adesk::UInt32>(e.knots.size()));
            for (double k : e.knots)
                filer->writeDouble(k);
            filer->writeUInt32(static_cast<Adesk::UInt32>(e.ctrl.size()));
            for (const AcGePoint2d& q : e.ctrl)
                filer->writePoint2d(q);
            filer->writeUInt32(static_cast<Adesk::UInt32>(e.weights.size()));
            for (double w : e.weights)
                filer->writeDouble(w);
        }
    }
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_seeds.size()));
    for (const AcGePoint2d& p : m_seeds)
        filer->writePoint2d(p);
    filer->writePoint2d(m_origin);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbHatch::dwgInFields(AcDbDwgFiler* filer) {
    // A clone's ids being translated: the boundaries as they were before.
    std::vector<AcDbObjectIdArray> before;
    if (filer->filerType() == AcDb::kIdXlateFiler)
        for (const Loop& l : m_loops)
            before.push_back(l.ids);
    Acad::ErrorStatus es = readFields(filer);
    // A copy follows copied boundaries only: when one of them stayed behind
    // (or is not in this drawing), the copy is not associative.
    if (es == Acad::eOk && filer->filerType() == AcDb::kIdXlateFiler && m_associative) {
        bool allCopied = before.size() == m_loops.size();
        for (size_t i = 0; allCopied && i < m_loops.size(); ++i) {
            const AcDbObjectIdArray& now = m_loops[i].ids;
            allCopied = now.length() == before[i].length();
            for (int k = 0; allCopied && k < now.length(); ++k)
                allCopied = now[k] != before[i][k];
        }
        if (!allCopied) dropAssociativity();
    }
    return es;
}

Acad::ErrorStatus AcDbHatch::readFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // Version 1 had no seed points, 2 no exact edges, 3 no pattern origin.
    Adesk::UInt8 version = 0;
    filer->readUInt8(&version);
    if (filer->filerStatus() == Acad::eOk && (version < 1 || version > kHatchVersion))
        return Acad::eInvalidDwgVersion;
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_elevation);
    filer->readString(m_patternName);
    filer->readInt16(&m_patternType);
    filer->readInt16(&m_style);
    filer->readDouble(&m_angle);
    filer->readDouble(&m_scale);
    filer->readDouble(&m_space);
    filer->readBool(&m_associative);
    filer->readBool(&m_double);
    filer->readBool(&m_evaluated);
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // A loop takes at least 13 bytes, a vertex 24: counts beyond the bytes
    // left are damage, not allocations to make.
    if (count > filer->bytesLeft() / 13) return Acad::eFilerError;
    m_loops.assign(count, Loop());
    for (Loop& l : m_loops) {
        filer->readInt32(&l.type);
        filer->readBool(&l.closed);
        Adesk::UInt32 n = 0;
        filer->readUInt32(&n);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        if (n > filer->bytesLeft() / 24) return Acad::eFilerError;
        l.pts.resize(n);
        l.bulges.resize(n);
        for (Adesk::UInt32 i = 0; i < n; ++i) {
            filer->readPoint2d(&l.pts[i]);
            filer->readDouble(&l.bulges[i]);
        }
        Adesk::UInt32 ni = 0;
        filer->readUInt32(&ni);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        if (ni > filer->bytesLeft()) return Acad::eFilerError;
        for (Adesk::UInt32 i = 0; i < ni; ++i) {
            AcDbObjectId id;
            // An id that no longer resolves is dropped (the filer stays good).
            if (filer->readSoftPointerId(&id) == Acad::eOk && !id.isNull()) l.ids.append(id);
            if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        }
        l.edges.clear();
        if (version < 3) continue;
        Adesk::UInt32 ne = 0;
        filer->readUInt32(&ne);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        // An edge takes at least 80 bytes, a knot or weight 8, a control point 16.
        if (ne > filer->bytesLeft() / 80) return Acad::eFilerError;
        l.edges.resize(ne);
        for (Edge& e : l.edges) {
            Adesk::Int16 kind = 0, degree = 0;
            filer->readInt16(&kind);
            filer->readPoint2d(&e.c);
            filer->readVector2d(&e.u);
            filer->readVector2d(&e.v);
            filer->readDouble(&e.t0);
            filer->readDouble(&e.t1);
            filer->readInt16(&degree);
            if (kind < Edge::kLine || kind > Edge::kSpline) return Acad::eFilerError;
            e.kind = static_cast<Edge::Kind>(kind);
            e.degree = degree;
            auto readCount = [&](size_t unit, Adesk::UInt32& count) {
                filer->readUInt32(&count);
                return filer->filerStatus() == Acad::eOk && count <= filer->bytesLeft() / unit;
            };
            Adesk::UInt32 count = 0;
            if (!readCount(8, count)) return Acad::eFilerError;
            e.knots.resize(count);
            for (double& k : e.knots)
                filer->readDouble(&k);
            if (!readCount(16, count)) return Acad::eFilerError;
            e.ctrl.resize(count);
            for (AcGePoint2d& q : e.ctrl)
                filer->readPoint2d(&q);
            if (!readCount(8, count)) return Acad::eFilerError;
            e.weights.resize(count);
            for (double& w : e.weights)
                filer->readDouble(&w);
            if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
            // A spline that does not hold together is damage.
            if (e.kind == Edge::kSpline && !nurbsOf(e).valid()) return Acad::eFilerError;
        }
    }
    m_seeds.clear();
    if (version >= 2) {
        Adesk::UInt32 ns = 0;
        filer->readUInt32(&ns);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        if (ns > filer->bytesLeft() / 16) return Acad::eFilerError;
        m_seeds.resize(ns);
        for (AcGePoint2d& p : m_seeds)
            filer->readPoint2d(&p);
    }
    // Before version 4 every pattern started at the plane's origin.
    m_origin = AcGePoint2d(0.0, 0.0);
    if (version >= 4) filer->readPoint2d(&m_origin);
    return filer->filerStatus();
}

namespace {
// An edge of a boundary path: 1 line, 2 circular arc, 3 elliptical arc, 4
// spline. A clockwise arc keeps the flag 0 with its angles measured clockwise.
template <class E> void dxfOutEdge(AcDbDxfFiler* filer, const E& e) {
    if (e.kind == E::kLine) {
        filer->writeInt16(72, 1);
        filer->writePoint2d(10, e.c + e.u * e.t0);
        filer->writePoint2d(11, e.c + e.u * e.t1);
        return;
    }
    if (e.kind == E::kConic) {
        // Principal axes: c + a cos s + b sin s with b a quarter turn from a
        // (counter-clockwise: b = ratio * perp(a); clockwise: the other way).
        const double s0 =
            0.5 * std::atan2(2.0 * e.u.dotProduct(e.v), e.u.dotProduct(e.u) - e.v.dotProduct(e.v));
        AcGeVector2d a = e.u * std::cos(s0) + e.v * std::sin(s0);
        AcGeVector2d b = e.v * std::cos(s0) - e.u * std::sin(s0);
        double shift = s0;
        if (b.length() > a.length()) {
            const AcGeVector2d na = b, nb = -a;
            a = na;
            b = nb;
            shift += AcGe::kPi / 2.0;
        }
        const bool ccw = a.x * b.y - a.y * b.x >= 0.0;
        // The start as a counter-clockwise angle: of a circle from the X
        // axis, of an ellipse its own parameter from the major axis.
        const bool circle = isCircular(e);
        const AcGeVector2d p = e.u * std::cos(e.t0) + e.v * std::sin(e.t0);
        const double start = circle ? std::atan2(p.y, p.x)
                                    : std::atan2(ccw ? std::sin(e.t0 - shift) : -std::sin(e.t0 - shift),
                                                 std::cos(e.t0 - shift));
        const double sweep = cvdb::toDegrees(e.t1 - e.t0);
        double from = cvdb::toDegrees(cvdb::normAngle(start));
        if (!ccw) from = 360.0 - from;
        if (from >= 360.0) from -= 360.0;
        filer->writeInt16(72, circle ? 2 : 3);
        filer->writePoint2d(10, e.c);
        if (circle) {
            filer->writeDouble(40, a.length());
        } else {
            filer->writePoint2d(11, AcGePoint2d(a.x, a.y));
            filer->writeDouble(40, b.length() / a.length());
        }
        filer->writeDouble(50, from);
        filer->writeDouble(51, from + sweep);
        filer->writeInt16(73, ccw ? 1 : 0);
        return;
    }
    filer->writeInt16(72, 4);
    filer->writeInt32(94, e.degree);
    filer->writeInt16(73, e.weights.empty() ? 0 : 1);
    filer->writeInt16(74, 0);
    filer->writeInt32(95, static_cast<Adesk::Int32>(e.knots.size()));
    filer->writeInt32(96, static_cast<Adesk::Int32>(e.ctrl.size()));
    for (double k : e.knots)
        filer->writeDouble(40, k);
    for (size_t i = 0; i < e.ctrl.size(); ++i) {
        filer->writePoint2d(10, e.ctrl[i]);
        if (!e.weights.empty()) filer->writeDouble(42, e.weights[i]);
    }
    filer->writeInt32(97, 0); // no fit points
}
} // namespace

Acad::ErrorStatus AcDbHatch::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbHatch");
    filer->writePoint3d(10, AcGePoint3d(0.0, 0.0, m_elevation));
    filer->writeVector3d(210, m_normal);
    filer->writeString(2, m_patternName);
    filer->writeInt16(70, isSolidFill() ? 1 : 0);
    filer->writeInt16(71, m_associative ? 1 : 0);
    filer->writeInt32(91, static_cast<Adesk::Int32>(m_loops.size()));
    for (const Loop& l : m_loops) {
        if (!l.edges.empty()) {
            filer->writeInt32(92, l.type & ~(kNotClosed | kPolyline));
            filer->writeInt32(93, static_cast<Adesk::Int32>(l.edges.size()));
            for (const Edge& e : l.edges)
                dxfOutEdge(filer, e);
            filer->writeInt32(97, static_cast<Adesk::Int32>(l.ids.length()));
            for (const AcDbObjectId& id : l.ids)
                filer->writeObjectId(330, id);
            continue;
        }
        bool hasBulge = false;
        for (double b : l.bulges)
            hasBulge = hasBulge || b != 0.0;
        filer->writeInt32(92, (l.type & ~kNotClosed) | kPolyline);
        filer->writeInt16(72, hasBulge ? 1 : 0);
        filer->writeInt16(73, l.closed ? 1 : 0);
        filer->writeInt32(93, static_cast<Adesk::Int32>(l.pts.size()));
        for (size_t i = 0; i < l.pts.size(); ++i) {
            filer->writePoint2d(10, l.pts[i]);
            if (hasBulge) filer->writeDouble(42, l.bulges[i]);
        }
        filer->writeInt32(97, static_cast<Adesk::Int32>(l.ids.length()));
        for (const AcDbObjectId& id : l.ids)
            filer->writeObjectId(330, id);
    }
    filer->writeInt16(75, m_style);
    filer->writeInt16(76, m_patternType);
    if (!isSolidFill()) {
        const bool user = m_patternType == kUserDefined;
        filer->writeDouble(52, cvdb::toDegrees(m_angle));
        filer->writeDouble(41, user ? m_space : m_scale);
        filer->writeInt16(77, m_double ? 1 : 0);
        // The pattern's line families as drawn (angle and scale applied).
        const std::vector<Family> fams =
            familiesOf(this, m_patternType, m_patternName, m_angle, m_scale, m_space, m_double, m_origin);
        filer->writeInt16(78, static_cast<Adesk::Int16>(fams.size()));
        for (const Family& f : fams) {
            filer->writeDouble(53, cvdb::toDegrees(f.angle));
            filer->writeDouble(43, f.base.x);
            filer->writeDouble(44, f.base.y);
            filer->writeDouble(45, f.offset.x);
            filer->writeDouble(46, f.offset.y);
            filer->writeInt16(79, static_cast<Adesk::Int16>(f.dashes.size()));
            for (double d : f.dashes)
                filer->writeDouble(49, d);
        }
    }
    filer->writeInt32(98, static_cast<Adesk::Int32>(m_seeds.size()));
    for (const AcGePoint2d& p : m_seeds)
        filer->writePoint2d(10, p);
    return filer->filerStatus();
}
