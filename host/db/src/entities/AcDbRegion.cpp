/*
 * Keeps a flat closed outline as vertices with bulges in the plane's own coordinates, placed by a
 * normal and an elevation, and adds exact edges when an ellipse is among them, since a bulge
 * describes a circular arc. createFromCurves chains curves into such loops, and buildOutline turns
 * a stored loop back into a world-space path. Area, perimeter, extents and explode work from that
 * path, while getAreaProp works in axes its caller gives. m_pts and m_bulges run in parallel, and
 * a non-empty m_edges takes precedence over them in buildOutline.
 */
#include "db/AcDbRegion.h"

#include <algorithm>
#include <cmath>

#include "DbImpl.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbArc.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/Boundary.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRegion, AcDbEntity, ACDB_MAKE_FN(AcDbRegion), L"REGION")

namespace {
// 2: exact edges after the vertices.
constexpr Adesk::UInt8 kRegionVersion = 2;

// Two axis vectors trace a circle when they are equally long and perpendicular, within a tolerance
// relative to their size: (2,0) with (0,2) passes, (2,0) with (0,1) does not.
bool isCircular(const AcGeVector2d& u, const AcGeVector2d& v) {
    const double lu = u.length(), lv = v.length();
    return std::fabs(lu - lv) <= 1e-9 * lu && std::fabs(u.dotProduct(v)) <= 1e-9 * lu * lv;
}

double loopGap(const AcGePoint2d& a, const AcGePoint2d& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The normal of a plane curve path (zero when it has none).
AcGeVector3d pathNormal(const cvdb::CurvePath& path) {
    // One conic piece settles the plane by itself, through its two axis vectors, so it is looked
    // for before the straight pieces.
    for (const cvdb::CurvePiece& p : path.pieces)
        if (p.kind == cvdb::CurvePiece::kConic) return p.u.crossProduct(p.v).normal();
    // Straight pieces only: the cross product of two directions.
    for (size_t i = 0; i + 1 < path.pieces.size(); ++i) {
        // Collinear neighbours give zero and are passed over: the directions (1,0,0), (1,0,0),
        // (0,1,0) yield (0,0,1) from the second pair.
        const AcGeVector3d n = path.pieces[i].u.crossProduct(path.pieces[i + 1].u);
        if (!n.isZeroLength(AcGeTol(1e-12, 1e-12))) return n.normal();
    }
    return AcGeVector3d();
}
} // namespace

AcDbRegion::AcDbRegion() = default;
AcDbRegion::~AcDbRegion() = default;

// Curves must come in order, head to tail, and a loop is closed when an end meets its first
// vertex. A curve that ends where it starts makes a region alone, and several loops may follow one
// another. The caller's array is filled only after the whole input has passed.
Acad::ErrorStatus AcDbRegion::createFromCurves(const AcDbVoidPtrArray& curveSegments,
                                               AcDbVoidPtrArray& regions) {
    std::vector<AcDbRegion*> made;
    // The regions made so far belong to this function until the end, so an error deletes them all,
    // the open one included, and leaves the output array unchanged.
    auto fail = [&](Acad::ErrorStatus es) {
        for (AcDbRegion* r : made)
            delete r;
        return es;
    };
    AcDbRegion* current = nullptr;
    AcGePoint2d end;
    for (void* p : curveSegments) {
        const AcDbCurve* c = AcDbCurve::cast(static_cast<AcDbEntity*>(p));
        if (c == nullptr) return fail(Acad::eNotThatKindOfClass);
        cvdb::CurvePath path;
        if (!AcDbImpl::curvePath(c, path)) return fail(Acad::eInvalidInput);
        // The first curve of a loop fixes the plane, and later ones are expressed in it. A lone
        // straight line has no normal, so world Z is taken.
        AcGeVector3d n = current ? current->m_normal : pathNormal(path);
        if (n.isZeroLength()) n = AcGeVector3d::kZAxis;
        std::vector<AcGePoint2d> pts;
        std::vector<double> bulges;
        AcGePoint2d e;
        if (!cvdb::pathToBulgeLoop(path, n, pts, bulges, e)) return fail(Acad::eInvalidInput);
        // The pieces exactly, beside the vertices (kept when one is elliptical).
        std::vector<Edge> edges;
        for (const cvdb::CurvePiece& p : path.pieces) {
            const AcGePoint3d c = cvdb::wcsToOcs(p.c, n);
            const AcGeVector3d u = cvdb::wcsToOcs(p.u, n), v = cvdb::wcsToOcs(p.v, n);
            edges.push_back({p.kind == cvdb::CurvePiece::kConic, AcGePoint2d(c.x, c.y),
                             AcGeVector2d(u.x, u.y), AcGeVector2d(v.x, v.y), p.t0, p.t1});
        }
        if (current == nullptr) {
            current = new AcDbRegion();
            current->m_normal = n;
            // The elevation is the height of the loop's starting point along the normal, which the
            // 2D vertices cannot hold.
            current->m_elevation = cvdb::wcsToOcs(path.pieces.front().at(path.pieces.front().t0), n).z;
            made.push_back(current);
        } else if (loopGap(end, pts.front()) > 1e-9) {
            return fail(Acad::eInvalidInput); // the chain does not continue here
        }
        current->m_pts.insert(current->m_pts.end(), pts.begin(), pts.end());
        current->m_bulges.insert(current->m_bulges.end(), bulges.begin(), bulges.end());
        current->m_edges.insert(current->m_edges.end(), edges.begin(), edges.end());
        end = e;
        if (loopGap(end, current->m_pts.front()) <= 1e-9) {
            // The properties come from the curve that closes the loop, not from the one that
            // opened it.
            current->setPropertiesFrom(c);
            // Without an ellipse the vertices and bulges are enough, and an empty m_edges makes
            // buildOutline use them.
            if (std::none_of(current->m_edges.begin(), current->m_edges.end(),
                             [](const Edge& x) { return x.conic && !isCircular(x.u, x.v); }))
                current->m_edges.clear();
            current = nullptr; // the loop is closed
        }
    }
    // A chain still open after the last curve fails the whole call, even if earlier loops were
    // closed.
    if (current != nullptr) return fail(Acad::eInvalidInput);
    for (AcDbRegion* r : made)
        regions.append(r);
    return Acad::eOk;
}

AcGeVector3d AcDbRegion::normal() const {
    assertReadEnabled();
    return m_normal;
}

bool AcDbRegion::isNull() const {
    assertReadEnabled();
    return m_pts.size() < 2;
}

// Appends the outline to path in world coordinates, edge i covering the parameters i to i + 1. At
// least two vertices are needed even when exact edges exist.
bool AcDbRegion::buildOutline(cvdb::CurvePath& path) const {
    assertReadEnabled();
    const size_t n = m_pts.size();
    if (n < 2) return false;
    if (!m_edges.empty()) {
        auto wcs = [&](const AcGePoint2d& q) {
            return cvdb::ocsToWcs(AcGePoint3d(q.x, q.y, m_elevation), m_normal);
        };
        // Directions take no elevation, unlike the points above.
        auto vec = [&](const AcGeVector2d& v) {
            return cvdb::ocsToWcs(AcGeVector3d(v.x, v.y, 0.0), m_normal);
        };
        for (size_t i = 0; i < m_edges.size(); ++i) {
            const Edge& e = m_edges[i];
            const double p0 = static_cast<double>(i);
            path.add(e.conic
                         ? cvdb::CurvePiece::conic(wcs(e.c), vec(e.u), vec(e.v), e.t0, e.t1, p0, p0 + 1.0)
                         : cvdb::CurvePiece::seg(wcs(e.c + e.u * e.t0), wcs(e.c + e.u * e.t1), p0, p0 + 1.0));
        }
        path.closed = true;
        return true;
    }
    for (size_t i = 0; i < n; ++i) {
        const AcGePoint2d& a = m_pts[i];
        // The remainder joins the last vertex to the first: with four vertices, i = 3 pairs vertex
        // 3 with vertex 0. m_bulges[i] belongs to the side that leaves vertex i.
        const AcGePoint2d& b = m_pts[(i + 1) % n];
        path.add(cvdb::bulgePiece(cvdb::ocsToWcs(AcGePoint3d(a.x, a.y, m_elevation), m_normal),
                                  cvdb::ocsToWcs(AcGePoint3d(b.x, b.y, m_elevation), m_normal), m_bulges[i],
                                  m_normal, static_cast<double>(i), static_cast<double>(i + 1)));
    }
    path.closed = true;
    return true;
}

Acad::ErrorStatus AcDbRegion::getArea(double& area) const {
    cvdb::CurvePath path;
    if (!buildOutline(path)) return Acad::eInvalidInput;
    area = cvdb::pathArea(path);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getPerimeter(double& perimeter) const {
    cvdb::CurvePath path;
    if (!buildOutline(path)) return Acad::eInvalidInput;
    perimeter = path.length();
    return Acad::eOk;
}

// Moments, product and radii of gyration refer to the caller's origin and axes, the principal
// values to the centroid. The axes need not be unit length, but must be perpendicular and span a
// plane parallel to the region's. Outputs are written after the last check, so an error leaves
// them as they were.
Acad::ErrorStatus AcDbRegion::getAreaProp(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                          const AcGeVector3d& yAxis, double& perimeter, double& area,
                                          AcGePoint2d& centroid, double momInertia[2], double& prodInertia,
                                          double prinMoments[2], AcGeVector2d prinAxes[2],
                                          double radiiGyration[2], AcGePoint2d& extentsLow,
                                          AcGePoint2d& extentsHigh) const {
    assertReadEnabled();
    if (m_pts.size() < 2) return Acad::eInvalidInput;
    if (xAxis.isZeroLength() || yAxis.isZeroLength() || !xAxis.isPerpendicularTo(yAxis))
        return Acad::eInvalidInput;
    const AcGeVector3d ex = xAxis.normal(), ey = yAxis.normal();
    const AcGeVector3d planeNormal = ex.crossProduct(ey);
    if (!planeNormal.isParallelTo(m_normal)) return Acad::eNotApplicable;
    // The loop in the plane's coordinates; a plane seen from the other side
    // runs the arcs the other way.
    const double flip = planeNormal.dotProduct(m_normal) < 0.0 ? -1.0 : 1.0;
    std::vector<AcGePoint2d> pts;
    std::vector<double> bulges;
    for (size_t i = 0; i < m_pts.size(); ++i) {
        const AcGeVector3d w =
            cvdb::ocsToWcs(AcGePoint3d(m_pts[i].x, m_pts[i].y, m_elevation), m_normal) - origin;
        pts.emplace_back(w.dotProduct(ex), w.dotProduct(ey));
        bulges.push_back(flip * m_bulges[i]);
    }
    cvdb::PlaneIntegrals in = cvdb::loopIntegrals(pts, bulges);
    if (!m_edges.empty()) {
        // Elliptical edges: their pieces in the plane's coordinates.
        cvdb::CurvePath path;
        // This cannot fail here, as the vertex count was checked above. No flip is needed either:
        // projecting both axis vectors reverses the turn when the plane is seen from behind.
        buildOutline(path);
        for (cvdb::CurvePiece& p : path.pieces) {
            const AcGeVector3d c = p.c - origin;
            p.c = AcGePoint3d(c.dotProduct(ex), c.dotProduct(ey), 0.0);
            p.u = AcGeVector3d(p.u.dotProduct(ex), p.u.dotProduct(ey), 0.0);
            p.v = AcGeVector3d(p.v.dotProduct(ex), p.v.dotProduct(ey), 0.0);
        }
        in = cvdb::pieceIntegrals(path.pieces);
    }
    // A clockwise loop gives these integrals the opposite sign, so they are turned together;
    // perimeter and extents carry no such sign.
    if (in.area < 0.0) {
        in.area = -in.area;
        in.sx = -in.sx;
        in.sy = -in.sy;
        in.ixx = -in.ixx;
        in.iyy = -in.iyy;
        in.ixy = -in.ixy;
    }
    // The negated test also refuses a NaN area, which a test for area <= 0.0 would let through.
    if (!(in.area > 0.0)) return Acad::eInvalidInput;
    perimeter = in.perimeter;
    area = in.area;
    centroid = AcGePoint2d(in.sx / in.area, in.sy / in.area);
    momInertia[0] = in.ixx;
    momInertia[1] = in.iyy;
    prodInertia = in.ixy;
    // The lower bound keeps a slightly negative moment, left by rounding, out of the square root.
    radiiGyration[0] = std::sqrt(std::max(in.ixx, 0.0) / in.area);
    radiiGyration[1] = std::sqrt(std::max(in.iyy, 0.0) / in.area);
    // About the centroid: I(d) = d' N d for an axis along d.
    const double ixc = in.ixx - in.area * centroid.y * centroid.y;
    const double iyc = in.iyy - in.area * centroid.x * centroid.x;
    const double pc = in.ixy - in.area * centroid.x * centroid.y;
    // Take a rectangle 4 wide and 2 high with a corner at the origin: area 8, centroid (2,1), ixc
    // 2.667, iyc 10.667 and pc 0. Then mean is 6.667 and r is 4, so the principal moments are
    // 2.667 and 10.667, the smaller first.
    const double mean = (ixc + iyc) / 2.0, r = std::hypot((ixc - iyc) / 2.0, pc);
    const double scale = std::max(std::fabs(ixc) + std::fabs(iyc), 1e-300);
    for (int k = 0; k < 2; ++k) {
        const double lambda = k == 0 ? mean - r : mean + r;
        prinMoments[k] = lambda;
        // Both vectors solve for the same axis, but one can shrink to nothing, so the longer is
        // used. For that rectangle and its smaller moment, a is zero and b is (8,0), which gives
        // the X axis.
        AcGeVector2d a(pc, ixc - lambda), b(iyc - lambda, pc);
        AcGeVector2d v = a.length() >= b.length() ? a : b;
        // Equal moments, as in a circle or a square, leave both vectors near zero; no direction is
        // preferred then, so X and Y are given.
        if (v.length() <= 1e-12 * scale) v = k == 0 ? AcGeVector2d(1.0, 0.0) : AcGeVector2d(0.0, 1.0);
        v = v / v.length();
        // One sign for each direction: x positive (y positive on the Y axis).
        if (v.x < -1e-12 || (std::fabs(v.x) <= 1e-12 && v.y < 0.0)) v = -v;
        prinAxes[k] = v;
    }
    extentsLow = in.lo;
    extentsHigh = in.hi;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::transformBy(const AcGeMatrix3d& xform) {
    // Refused before anything changes: an uneven scale can turn a circular arc into an ellipse,
    // which a bulge cannot describe.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const AcGeVector3d n = cvdb::unitNormal(xform * m_normal);
    double elev = cvdb::transformOcsPoint(xform, AcGePoint2d(0, 0), m_elevation, m_normal, n).z;
    auto point = [&](const AcGePoint2d& p) {
        const AcGePoint3d q = cvdb::transformOcsPoint(xform, p, m_elevation, m_normal, n);
        return AcGePoint2d(q.x, q.y);
    };
    // The edges are mapped while m_normal and m_elevation still describe the old plane, because
    // point() reads them; both are replaced after the vertices are done.
    for (Edge& e : m_edges) {
        // An axis vector is mapped as a point, less the mapped origin, which takes out the move:
        // with scale 2 and a shift of 10 along x, (1,0) goes to (12,0) and ends as (2,0).
        const AcGePoint2d o = point(AcGePoint2d(0.0, 0.0));
        e.u = point(AcGePoint2d(e.u.x, e.u.y)) - o;
        e.v = point(AcGePoint2d(e.v.x, e.v.y)) - o;
        e.c = point(e.c);
    }
    cvdb::transformBulgeLoop(xform, m_normal, m_elevation, n, m_pts, m_bulges, elev);
    m_normal = n;
    m_elevation = elev;
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getGeomExtents(AcDbExtents& extents) const {
    cvdb::CurvePath path;
    if (!buildOutline(path)) return Acad::eInvalidExtents;
    return cvdb::pathExtents(path, extents);
}

Acad::ErrorStatus AcDbRegion::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                            AcGePoint3dArray& points, Adesk::GsMarker,
                                            Adesk::GsMarker) const {
    // Both overloads end in the same routine, this one without a projection plane; neither uses
    // the markers.
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbRegion::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                            const AcGePlane& projPlane, AcGePoint3dArray& points,
                                            Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}

// Makes new entities with the region's properties and leaves the region itself unchanged; the
// caller receives the new objects through entitySet.
Acad::ErrorStatus AcDbRegion::explode(AcDbVoidPtrArray& entitySet) const {
    cvdb::CurvePath path;
    if (!buildOutline(path)) return Acad::eInvalidInput;
    for (const cvdb::CurvePiece& p : path.pieces) {
        AcDbEntity* e = nullptr;
        if (p.kind == cvdb::CurvePiece::kSeg) {
            if (p.u.isZeroLength()) continue;
            e = new AcDbLine(p.at(p.t0), p.at(p.t1));
        } else {
            // curveFromPath works on a path, so the piece is wrapped in one of its own; a piece
            // that yields no entity is skipped.
            cvdb::CurvePath one;
            one.add(p);
            e = cvdb::curveFromPath(one, m_normal);
            if (e == nullptr) continue;
        }
        e->setPropertiesFrom(this);
        entitySet.append(e);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // dwgInFields depends on this order: version, plane, vertex count and vertices, edge count and
    // edges. The edge count is written even when it is zero.
    filer->writeUInt8(kRegionVersion);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_elevation);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_pts.size()));
    for (size_t i = 0; i < m_pts.size(); ++i) {
        filer->writePoint2d(m_pts[i]);
        filer->writeDouble(m_bulges[i]);
    }
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_edges.size()));
    for (const Edge& e : m_edges) {
        filer->writeBool(e.conic);
        filer->writePoint2d(e.c);
        filer->writeVector2d(e.u);
        filer->writeVector2d(e.v);
        filer->writeDouble(e.t0);
        filer->writeDouble(e.t1);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRegion::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // Version 1 had no exact edges.
    Adesk::UInt8 version = 0;
    filer->readUInt8(&version);
    if (filer->filerStatus() == Acad::eOk && (version < 1 || version > kRegionVersion))
        return Acad::eInvalidDwgVersion;
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_elevation);
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // A vertex and its bulge take three doubles, 24 bytes, so 240 bytes left allow at most 10
    // vertices. Checking before the resize stops a damaged count from asking for a huge
    // allocation.
    if (count > filer->bytesLeft() / 24) return Acad::eFilerError;
    m_pts.resize(count);
    m_bulges.resize(count);
    for (Adesk::UInt32 i = 0; i < count; ++i) {
        filer->readPoint2d(&m_pts[i]);
        filer->readDouble(&m_bulges[i]);
    }
    // A version 1 record brings no edges, so any from an earlier state must go, or buildOutline
    // would prefer them to the vertices just read.
    m_edges.clear();
    if (version < 2) return filer->filerStatus();
    Adesk::UInt32 edges = 0;
    filer->readUInt32(&edges);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // An edge takes eight doubles and one byte for its flag, 65 bytes in all.
    if (edges > filer->bytesLeft() / 65) return Acad::eFilerError;
    m_edges.resize(edges);
    for (Edge& e : m_edges) {
        filer->readBool(&e.conic);
        filer->readPoint2d(&e.c);
        filer->readVector2d(&e.u);
        filer->readVector2d(&e.v);
        filer->readDouble(&e.t0);
        filer->readDouble(&e.t1);
    }
    return filer->filerStatus();
}

// Returns true only when the edges have been stored. A spline edge, a loop without an ellipse or a
// null region gives false and leaves the region as it was. m_pts is not touched, though
// buildOutline still needs at least two vertices in it.
bool AcDbImpl::setRegionEdges(AcDbRegion* region, const cvdb::BoundaryLoop& loop) {
    std::vector<AcDbRegion::Edge> edges;
    bool elliptical = false;
    for (const cvdb::LoopEdge& e : loop.edges) {
        if (e.kind == cvdb::LoopEdge::kSpline) return false;
        const bool conic = e.kind == cvdb::LoopEdge::kConic;
        elliptical = elliptical || (conic && !isCircular(e.u, e.v));
        edges.push_back({conic, e.c, e.u, e.v, e.t0, e.t1});
    }
    if (!elliptical || region == nullptr) return false;
    region->assertWriteEnabled();
    region->m_edges = std::move(edges);
    return true;
}

bool cvdb::setRegionEdges(AcDbRegion* region, const BoundaryLoop& loop) {
    return AcDbImpl::setRegionEdges(region, loop);
}

Acad::ErrorStatus AcDbRegion::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    // The modeller data itself goes to the file's ACDSDATA section, under
    // this entity's handle (release 2013 and later).
    filer->writeString(AcDb::kDxfSubclass, L"AcDbModelerGeometry");
    filer->writeInt16(70, 1);
    filer->writeBool(290, false);
    filer->writeString(2, L"{00000000-0000-0000-0000-000000000000}");
    return filer->filerStatus();
}
