/*
 * Keeps a flat polyline as 2D vertices in a plane given by a normal and an elevation, and turns
 * them into world coordinates when asked. A vertex carries the bulge and widths of the segment
 * that starts at it; a bulge of 0 is a straight line, and a negative width stands for the constant
 * width. Parameters count segments, so 2.5 is halfway along the third. buildPath() makes world
 * pieces from this, which explode() turns into lines and arcs, while cutting and offsetting work
 * in the plane and return new polylines.
 */
#include "db/AcDbPolyline.h"

#include <cmath>

#include "EntityGeometry.h"
#include "PolylineOffset.h"
#include "RxClassRegistry.h"
#include "db/AcDbArc.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbLine.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve, ACDB_MAKE_FN(AcDbPolyline), L"LWPOLYLINE")

namespace {
constexpr Adesk::UInt8 kPolylineVersion = 1;
}

AcDbPolyline::AcDbPolyline() = default;
// Reserves room and adds no vertices: numVerts() is still 0 afterwards.
AcDbPolyline::AcDbPolyline(unsigned int numVerts) {
    m_verts.reserve(numVerts);
}
AcDbPolyline::~AcDbPolyline() = default;

unsigned int AcDbPolyline::numVerts() const {
    assertReadEnabled();
    return static_cast<unsigned int>(m_verts.size());
}

// Inserts before the given index, and an index equal to the vertex count appends. The vertices
// from there on move up by one, each with its bulge and widths.
Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge,
                                            double startWidth, double endWidth) {
    if (index > m_verts.size()) return Acad::eInvalidIndex;
    // Points and bulges that are not finite are refused before write access is asserted, so a
    // rejected call leaves the polyline as it was.
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || !std::isfinite(bulge)) return Acad::eInvalidInput;
    assertWriteEnabled();
    Vertex v;
    v.pt = pt;
    v.bulge = bulge;
    v.startWidth = startWidth;
    v.endWidth = endWidth;
    m_verts.insert(m_verts.begin() + index, v);
    return Acad::eOk;
}

// The bulge goes with the vertex, so the segment that now joins its neighbours has the shape
// stored at the previous one.
Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_verts.erase(m_verts.begin() + index);
    return Acad::eOk;
}

// With reuse set, the first numVerts vertices stay: 5 vertices cut to 3 keep 0, 1 and 2, while
// asking for 8 leaves the 5 as they are. Without it the list is emptied and numVerts doesn't
// matter.
Acad::ErrorStatus AcDbPolyline::reset(Adesk::Boolean reuse, unsigned int numVerts) {
    assertWriteEnabled();
    if (!reuse)
        m_verts.clear();
    else if (numVerts < m_verts.size())
        m_verts.resize(numVerts);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const {
    assertReadEnabled();
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    pt = m_verts[index].pt;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const {
    assertReadEnabled();
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    // The elevation is the third coordinate in the polyline's own plane; the normal then takes the
    // point to world coordinates.
    pt = cvdb::ocsToWcs(AcGePoint3d(m_verts[index].pt.x, m_verts[index].pt.y, m_elevation), m_normal);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt) {
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_verts[index].pt = pt;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
    assertReadEnabled();
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    bulge = m_verts[index].bulge;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge) {
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    if (!std::isfinite(bulge)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_verts[index].bulge = bulge;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
    assertReadEnabled();
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    // Start and end are resolved separately, so one may be its own value while the other falls
    // back to the constant width.
    startWidth = m_verts[index].startWidth < 0.0 ? m_constWidth : m_verts[index].startWidth;
    endWidth = m_verts[index].endWidth < 0.0 ? m_constWidth : m_verts[index].endWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth) {
    if (index >= m_verts.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_verts[index].startWidth = startWidth;
    m_verts[index].endWidth = endWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& width) const {
    assertReadEnabled();
    width = m_constWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double width) {
    if (width < 0.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    // The vertices are set to -1 so that they follow the constant width. Without this, widths set
    // earlier would still win in getWidthsAt().
    m_constWidth = width;
    for (Vertex& v : m_verts)
        v.startWidth = v.endWidth = -1.0;
    return Acad::eOk;
}

double AcDbPolyline::elevation() const {
    assertReadEnabled();
    return m_elevation;
}

void AcDbPolyline::setElevation(double elevation) {
    assertWriteEnabled();
    m_elevation = elevation;
}

AcGeVector3d AcDbPolyline::normal() const {
    assertReadEnabled();
    return m_normal;
}

// A zero vector is ignored without a word to the caller, as there is no status to return.
void AcDbPolyline::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return;
    assertWriteEnabled();
    m_normal = normal.normal();
}

double AcDbPolyline::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbPolyline::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

void AcDbPolyline::setClosed(Adesk::Boolean closed) {
    assertWriteEnabled();
    m_closed = closed;
}

Adesk::Boolean AcDbPolyline::isClosed() const {
    assertReadEnabled();
    return m_closed;
}

// Looks at the last vertex too, so a bulge there counts even on an open polyline, where no segment
// starts at it.
Adesk::Boolean AcDbPolyline::isOnlyLines() const {
    assertReadEnabled();
    for (const Vertex& v : m_verts)
        if (v.bulge != 0.0) return false;
    return true;
}

// Makes one world piece for each segment, with segment i covering the parameters i to i + 1. Fewer
// than two vertices make no path.
bool AcDbPolyline::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    const size_t n = m_verts.size();
    if (n < 2) return false;
    // A closed polyline has one more segment, from the last vertex back to the first: 4 vertices
    // give 4 segments closed and 3 open. The modulo below handles that step.
    const size_t segs = m_closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const Vertex& a = m_verts[i];
        const Vertex& b = m_verts[(i + 1) % n];
        const AcGePoint3d pa = cvdb::ocsToWcs(AcGePoint3d(a.pt.x, a.pt.y, m_elevation), m_normal);
        const AcGePoint3d pb = cvdb::ocsToWcs(AcGePoint3d(b.pt.x, b.pt.y, m_elevation), m_normal);
        path.add(
            cvdb::bulgePiece(pa, pb, a.bulge, m_normal, static_cast<double>(i), static_cast<double>(i + 1)));
    }
    path.closed = m_closed;
    return true;
}

// Returns the part between parameters a and b as a new polyline that the caller must take over, or
// null for an empty or reversed range. From 0.5 to 2.25 it visits segments 0, 1 and 2 with the
// parts 0.5-1, 0-1 and 0-0.25, and so makes three vertices plus an end point.
AcDbCurve* AcDbPolyline::subCurve(double a, double b) const {
    const size_t n = m_verts.size();
    if (n < 2 || b <= a) return nullptr;
    const size_t segs = m_closed ? n : n - 1;
    AcDbPolyline* pl = new AcDbPolyline();
    pl->m_normal = m_normal;
    pl->m_elevation = m_elevation;
    pl->m_thickness = m_thickness;
    pl->m_constWidth = m_constWidth;
    auto pointAt = [&](size_t seg, double f) {
        const Vertex& va = m_verts[seg % n];
        const Vertex& vb = m_verts[(seg + 1) % n];
        // Built at height 0 about the Z axis, since just the position in the plane is wanted; the
        // copied normal and elevation place it in the world.
        cvdb::CurvePiece p =
            cvdb::bulgePiece(AcGePoint3d(va.pt.x, va.pt.y, 0.0), AcGePoint3d(vb.pt.x, vb.pt.y, 0.0), va.bulge,
                             AcGeVector3d::kZAxis, 0.0, 1.0);
        const AcGePoint3d q = p.at(p.fromParam(f));
        return AcGePoint2d(q.x, q.y);
    };
    // One vertex per segment touched, each with the bulge of its part of the
    // segment; closed polylines wrap round (a range may run past the end).
    double k = std::floor(a);
    // A start just short of a vertex through rounding counts as that vertex, which avoids a first
    // segment of practically no length.
    if (a - k >= 1.0 - 1e-12) k += 1.0;
    double lastK = k;
    for (; k < b - 1e-12; k += 1.0) {
        const double f0 = std::max(a - k, 0.0), f1 = std::min(b - k, 1.0);
        if (f1 - f0 <= 1e-12) continue;
        // On a closed polyline of 4 segments the range 3.5 to 4.5 takes the second half of segment
        // 3 and then the first half of segment 0.
        const size_t seg = static_cast<size_t>(k) % segs;
        const Vertex& v = m_verts[seg % n];
        // The bulge is the tangent of a quarter of the arc's angle, so the angle is what can be
        // divided and not the bulge. Half of a semicircle with bulge 1 has the angle π/2 and gets
        // tan(π/8), about 0.414.
        const double theta = 4.0 * std::atan(v.bulge);
        pl->m_verts.push_back(
            {pointAt(seg, f0), std::tan(theta * (f1 - f0) / 4.0), v.startWidth, v.endWidth});
        lastK = k;
    }
    // The end point has no segment after it, hence no bulge and no widths of its own. It is found
    // on the last segment used, so that b falling on a vertex doesn't reach into the next segment.
    pl->m_verts.push_back(
        {pointAt(static_cast<size_t>(lastK) % segs, std::min(b - lastK, 1.0)), 0.0, -1.0, -1.0});
    pl->setPropertiesFrom(this);
    return pl;
}

// The offset is worked out on the plane coordinates and bulges, and one new polyline is appended
// for the caller to take over. Its plane, thickness and constant width are copied, and its
// vertices follow that constant width.
Acad::ErrorStatus AcDbPolyline::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    if (m_verts.size() < 2) return cvdb::kErrDegenerate;
    std::vector<cvdb::OffsetVertex> in, out;
    for (const Vertex& v : m_verts)
        in.push_back({v.pt.x, v.pt.y, v.bulge});
    if (!cvdb::offsetPolyline(in, m_closed, offsetDist, out)) return Acad::eInvalidInput;
    AcDbPolyline* pl = new AcDbPolyline();
    pl->m_normal = m_normal;
    pl->m_elevation = m_elevation;
    pl->m_thickness = m_thickness;
    pl->m_constWidth = m_constWidth;
    pl->m_closed = m_closed;
    for (const cvdb::OffsetVertex& v : out)
        pl->m_verts.push_back({AcGePoint2d(v.x, v.y), v.bulge, -1.0, -1.0});
    pl->setPropertiesFrom(this);
    offsetCurves.append(pl);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& xform) {
    // Unequal scaling would turn arcs into pieces of ellipses, which a bulge cannot express, so it
    // is refused before anything changes.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    const AcGeVector3d n = cvdb::unitNormal(xform * m_normal);
    const bool mirror = cvdb::isMirroring(xform);
    double elev = m_elevation;
    for (size_t i = 0; i < m_verts.size(); ++i) {
        Vertex& v = m_verts[i];
        // Uses the old normal and elevation for each vertex; the members must therefore not be
        // updated until the loop is over.
        const AcGePoint3d o = cvdb::transformOcsPoint(xform, v.pt, m_elevation, m_normal, n);
        v.pt = AcGePoint2d(o.x, o.y);
        // The vertices share one plane, so the first one gives the new elevation for the whole
        // polyline.
        if (i == 0) elev = o.z;
        // A mirror reverses the sense of rotation about the transformed normal, and the sign of
        // the bulge holds that sense.
        if (mirror) v.bulge = -v.bulge;
        // Negative widths are markers for the constant width, which is scaled further down, and
        // are left alone.
        if (v.startWidth > 0.0) v.startWidth *= s;
        if (v.endWidth > 0.0) v.endWidth *= s;
    }
    // With no vertices to take it from, the elevation comes from the origin of the old plane.
    if (m_verts.empty()) elev = cvdb::transformOcsPoint(xform, AcGePoint2d(0, 0), m_elevation, m_normal, n).z;
    m_normal = n;
    m_elevation = elev;
    m_constWidth *= s;
    m_thickness *= s;
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    for (unsigned i = 0; i < m_verts.size(); ++i) {
        AcGePoint3d p;
        getPointAt(i, p);
        stretchPoints.append(p);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    // The offset is turned into the polyline's plane and its part along the normal is dropped, so
    // the polyline stays flat. With normal +Z, an offset of (1, 2, 5) moves a vertex by (1, 2).
    const AcGeVector3d o = cvdb::wcsToOcs(offset, m_normal);
    for (int i : indices) {
        // Indices are vertex numbers, as in getStretchPoints(); those out of range are skipped
        // without an error.
        if (i < 0 || static_cast<size_t>(i) >= m_verts.size()) continue;
        m_verts[i].pt.x += o.x;
        m_verts[i].pt.y += o.y;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                              AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbPolyline::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

// Makes a line or an arc for each segment, in order, and appends them for the caller to take over.
// They get the polyline's normal, thickness and general properties.
Acad::ErrorStatus AcDbPolyline::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    cvdb::CurvePath path;
    if (!buildPath(path)) return Acad::eInvalidInput;
    for (const cvdb::CurvePiece& p : path.pieces) {
        AcDbEntity* e = nullptr;
        if (p.kind == cvdb::CurvePiece::kSeg) {
            // Two vertices at the same place give a line of no length, which is left out.
            if (p.u.isZeroLength()) continue;
            AcDbLine* l = new AcDbLine(p.at(p.t0), p.at(p.t1));
            l->setNormal(m_normal);
            l->setThickness(m_thickness);
            e = l;
        } else {
            const AcGePoint3d a = p.at(p.t0), b = p.at(p.t1);
            const bool ccw = p.u.crossProduct(p.v).dotProduct(m_normal) > 0.0;
            const double r = p.u.length();
            double a0 = cvdb::ocsAngle(a - p.c, m_normal), a1 = cvdb::ocsAngle(b - p.c, m_normal);
            // An arc entity runs counterclockwise about its normal from start to end angle. A
            // clockwise piece from π to 0 is therefore stored as 0 to π, which covers the same
            // points.
            if (!ccw) std::swap(a0, a1);
            AcDbArc* arc = new AcDbArc(p.c, m_normal, r, a0, a1);
            arc->setThickness(m_thickness);
            e = arc;
        }
        e->setPropertiesFrom(this);
        entitySet.append(e);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kPolylineVersion);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_elevation);
    filer->writeDouble(m_thickness);
    filer->writeDouble(m_constWidth);
    filer->writeBool(m_closed);
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_verts.size()));
    for (const Vertex& v : m_verts) {
        filer->writePoint2d(v.pt);
        filer->writeDouble(v.bulge);
        filer->writeDouble(v.startWidth);
        filer->writeDouble(v.endWidth);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPolyline::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kPolylineVersion)) return Acad::eInvalidDwgVersion;
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_elevation);
    filer->readDouble(&m_thickness);
    filer->readDouble(&m_constWidth);
    filer->readBool(&m_closed);
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    // The status is checked before the count is used, because after a failed read the number means
    // nothing.
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // Each vertex takes 40 bytes: a count beyond the bytes left is damage.
    if (count > filer->bytesLeft() / 40) return Acad::eFilerError;
    // Clearing first makes resize() build new vertices, so no values from an earlier state remain.
    m_verts.clear();
    m_verts.resize(count);
    for (Vertex& v : m_verts) {
        filer->readPoint2d(&v.pt);
        filer->readDouble(&v.bulge);
        filer->readDouble(&v.startWidth);
        filer->readDouble(&v.endWidth);
    }
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPolyline::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbPolyline");
    filer->writeInt32(90, static_cast<Adesk::Int32>(m_verts.size()));
    // The 1 marks a closed polyline; the 128 is set either way.
    filer->writeInt16(70, static_cast<Adesk::Int16>((m_closed ? 1 : 0) | 128));
    filer->writeDouble(43, m_constWidth);
    if (m_elevation != 0.0) filer->writeDouble(38, m_elevation);
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    for (const Vertex& v : m_verts) {
        // The point opens a new vertex in DXF, so the widths and bulge that belong to it have to
        // follow it and come before the next point.
        filer->writePoint2d(10, v.pt);
        if (v.startWidth > 0.0) filer->writeDouble(40, v.startWidth);
        if (v.endWidth > 0.0) filer->writeDouble(41, v.endWidth);
        if (v.bulge != 0.0) filer->writeDouble(42, v.bulge);
    }
    filer->writeVector3d(210, m_normal);
    return filer->filerStatus();
}
