/*
 * Implements the heavy 2D polyline, whose vertices are entities of their own, and those vertices.
 * A polyline outside a database owns its vertices through the pointers in m_pending; once it is
 * added, they are reached through m_vertexIds. collect merges both lists into plain data, and the
 * path, offset, split, explode and stretch point code all start from it. Vertex positions are kept
 * in the polyline's object coordinates, with the height taken from m_elevation, so world points
 * depend on the polyline's normal and elevation too. Offsetting and splitting end in fromVertices,
 * which makes new polylines outside the database.
 */
#include "db/AcDb2dPolyline.h"

#include <cmath>
#include <memory>

#include "EntityGeometry.h"
#include "OwnedSubEntities.h"
#include "PolylineOffset.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbPolyline.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDb2dPolyline, AcDbCurve, ACDB_MAKE_FN(AcDb2dPolyline), L"POLYLINE")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDb2dVertex, AcDbEntity, ACDB_MAKE_FN(AcDb2dVertex), L"VERTEX")

namespace {
// Written by both the polyline and its vertices, so raising it changes the expected version of
// both records.
constexpr Adesk::UInt8 k2dPolylineVersion = 1;

// A vertex of a polyline in a database, read without opening it (the
// polyline is open; its vertices belong to it).
const AcDb2dVertex* peekVertex(const AcDbObjectId& id) {
    return cvdb::peekOwned<AcDb2dVertex>(id);
}
} // namespace

// ---------------------------------------------------------------- polyline

AcDb2dPolyline::AcDb2dPolyline() = default;

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation,
                               Adesk::Boolean closed, double defaultStartWidth, double defaultEndWidth,
                               const AcGeDoubleArray* bulges)
    : m_elevation(elevation), m_startWidth(defaultStartWidth), m_endWidth(defaultEndWidth),
      m_type(static_cast<Adesk::Int16>(type)), m_closed(closed) {
    for (int i = 0; i < vertices.length(); ++i) {
        // A missing or short bulge array leaves the remaining segments straight.
        const double b = (bulges && i < bulges->length()) ? (*bulges)[i] : 0.0;
        // The z of the given points is dropped in favour of the elevation, which keeps all
        // vertices in one plane.
        m_pending.push_back(new AcDb2dVertex(AcGePoint3d(vertices[i].x, vertices[i].y, elevation), b,
                                             defaultStartWidth, defaultEndWidth));
    }
}

AcDb2dPolyline::~AcDb2dPolyline() {
    // Only the pending vertices are deleted; those in m_vertexIds are database objects and outlive
    // this C++ object.
    clearPending();
}

void AcDb2dPolyline::clearPending() {
    for (AcDb2dVertex* v : m_pending)
        delete v;
    m_pending.clear();
}

AcDb::Poly2dType AcDb2dPolyline::polyType() const {
    assertReadEnabled();
    return static_cast<AcDb::Poly2dType>(m_type);
}

Acad::ErrorStatus AcDb2dPolyline::setPolyType(AcDb::Poly2dType type) {
    // The range test relies on the enum values running without gaps from the simple to the cubic
    // spline type. Bad input is refused before the object is touched for writing.
    if (type < AcDb::k2dSimplePoly || type > AcDb::k2dCubicSplinePoly) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_type = static_cast<Adesk::Int16>(type);
    return Acad::eOk;
}

double AcDb2dPolyline::elevation() const {
    assertReadEnabled();
    return m_elevation;
}

Acad::ErrorStatus AcDb2dPolyline::setElevation(double elevation) {
    assertWriteEnabled();
    // No vertex has to be rewritten: code that computes points puts m_elevation in place of the z
    // stored in the vertex.
    m_elevation = elevation;
    return Acad::eOk;
}

AcGeVector3d AcDb2dPolyline::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDb2dPolyline::setNormal(const AcGeVector3d& normal) {
    // A zero vector has no direction and could not be scaled to unit length, which the stored
    // normal is kept at.
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDb2dPolyline::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDb2dPolyline::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

double AcDb2dPolyline::defaultStartWidth() const {
    assertReadEnabled();
    return m_startWidth;
}

Acad::ErrorStatus AcDb2dPolyline::setDefaultStartWidth(double width) {
    if (width < 0.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    // This changes the default alone; vertices that exist already keep the widths they were given.
    m_startWidth = width;
    return Acad::eOk;
}

double AcDb2dPolyline::defaultEndWidth() const {
    assertReadEnabled();
    return m_endWidth;
}

Acad::ErrorStatus AcDb2dPolyline::setDefaultEndWidth(double width) {
    if (width < 0.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_endWidth = width;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::makeClosed() {
    return setClosed(true);
}
Acad::ErrorStatus AcDb2dPolyline::makeOpen() {
    return setClosed(false);
}

Acad::ErrorStatus AcDb2dPolyline::setClosed(Adesk::Boolean closed) {
    assertWriteEnabled();
    // Closing adds no vertex. The extra segment is implied from the last vertex back to the first,
    // and the last vertex's bulge shapes it.
    m_closed = closed;
    return Acad::eOk;
}

Adesk::Boolean AcDb2dPolyline::isClosed() const {
    assertReadEnabled();
    return m_closed;
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDb2dVertex* vertex) {
    AcDbObjectId id;
    return appendVertex(id, vertex);
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(AcDbObjectId& outVertexId, AcDb2dVertex* vertex) {
    // Cleared first, so that a refused vertex leaves the caller with a null id.
    outVertexId.setNull();
    if (vertex == nullptr) return Acad::eNullObjectPointer;
    // A vertex that already lives in a database has an owner and cannot be taken over.
    if (vertex->database() != nullptr) return Acad::eAlreadyInDb;
    assertWriteEnabled();
    vertex->setPropertiesFrom(this);
    return cvdb::appendOwned(this, vertex, outVertexId, m_vertexIds, m_pending, m_seqEnd);
}

void AcDb2dPolyline::subObjectAdded() {
    AcDbDatabase* db = database();
    // Outside a database there is nothing to join, and the vertices stay in m_pending.
    if (db == nullptr) return;
    // Vertices made while the polyline was outside the database join it now.
    cvdb::addPendingOwned(this, db, m_pending, m_vertexIds, m_seqEnd);
}

Acad::ErrorStatus AcDb2dPolyline::subErase(Adesk::Boolean erasing) {
    // The vertices and the sequence end go (and come back) with the polyline.
    cvdb::eraseOwned(m_vertexIds, m_seqEnd, erasing);
    return Acad::eOk;
}

void AcDb2dPolyline::getDxfSubEntities(AcDbObjectIdArray& ids) const {
    // Only what really is a vertex (a damaged drawing may name anything).
    for (const AcDbObjectId& id : m_vertexIds)
        if (peekVertex(id) != nullptr) ids.append(id);
    if (cvdb::isSequenceEnd(m_seqEnd)) ids.append(m_seqEnd);
}

AcDbObjectIterator* AcDb2dPolyline::vertexIterator() const {
    assertReadEnabled();
    // The pending pointers are copied, so the iterator works on a snapshot of that list. The
    // caller must delete the returned iterator.
    std::vector<AcDbEntity*> pending(m_pending.begin(), m_pending.end());
    return new AcDbObjectIterator(m_vertexIds, std::move(pending));
}

Acad::ErrorStatus AcDb2dPolyline::openVertex(AcDb2dVertex*& vertex, AcDbObjectId vertexId,
                                             AcDb::OpenMode mode, bool openErased) const {
    vertex = nullptr;
    return acdbOpenObject(vertex, vertexId, mode, openErased);
}

Acad::ErrorStatus AcDb2dPolyline::openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode) {
    return cvdb::openOwnedSequenceEnd(m_seqEnd, seqEnd, mode);
}

AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& vertex) const {
    assertReadEnabled();
    // The vertex's own z is ignored. With normal +Z and elevation 2, a vertex stored as (3,4,9) is
    // at (3,4,2) in the world.
    const AcGePoint3d p = vertex.m_position;
    return cvdb::ocsToWcs(AcGePoint3d(p.x, p.y, m_elevation), m_normal);
}

int AcDb2dPolyline::numVerts() const {
    assertReadEnabled();
    // Pending vertices and unerased database vertices are added up. Spline control vertices count
    // as well, so the result can exceed the number of points on the drawn curve.
    int n = static_cast<int>(m_pending.size());
    for (const AcDbObjectId& id : m_vertexIds)
        if (!id.isErased()) ++n;
    return n;
}

// Gathers vertex data with the pending vertices first, then the unerased ones in id order;
// moveStretchPointsAt depends on that order. An unerased id that does not lead to a vertex makes
// it fail with out empty, rather than yield a curve with a gap.
bool AcDb2dPolyline::collect(std::vector<VertexData>& out, bool curveOnly) const {
    out.clear();
    std::vector<const AcDb2dVertex*> verts;
    for (const AcDb2dVertex* v : m_pending)
        verts.push_back(v);
    for (const AcDbObjectId& id : m_vertexIds) {
        if (id.isErased()) continue;
        const AcDb2dVertex* v = peekVertex(id);
        if (v == nullptr) return false;
        verts.push_back(v);
    }
    // A fitted polyline is drawn through its generated vertices; its
    // control vertices only frame it.
    bool fitted = false;
    for (const AcDb2dVertex* v : verts)
        if (v->m_type == AcDb::k2dSplineFitVertex || v->m_type == AcDb::k2dCurveFitVertex) fitted = true;
    for (const AcDb2dVertex* v : verts) {
        // Control vertices are left out only if generated ones exist. With 4 control and 9
        // spline-fit vertices the curve has 9 points; with 4 control vertices alone it runs
        // through those 4.
        if (curveOnly && fitted && v->m_type == AcDb::k2dSplineCtlVertex) continue;
        out.push_back({v->m_position, v->m_bulge, v->m_startWidth, v->m_endWidth, v->m_type});
    }
    return true;
}

bool AcDb2dPolyline::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    std::vector<VertexData> v;
    if (!collect(v, true) || v.size() < 2) return false;
    const size_t n = v.size();
    // Four vertices give three segments when open and four when closed; in the closed case the
    // modulo below joins vertex 3 to vertex 0.
    const size_t segs = m_closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const VertexData& a = v[i];
        const VertexData& b = v[(i + 1) % n];
        const AcGePoint3d pa = cvdb::ocsToWcs(AcGePoint3d(a.pos.x, a.pos.y, m_elevation), m_normal);
        const AcGePoint3d pb = cvdb::ocsToWcs(AcGePoint3d(b.pos.x, b.pos.y, m_elevation), m_normal);
        // Each segment takes the bulge of its start vertex and covers one unit of parameter, so
        // vertex i lies at parameter i. An open polyline's last bulge has no effect.
        path.add(
            cvdb::bulgePiece(pa, pb, a.bulge, m_normal, static_cast<double>(i), static_cast<double>(i + 1)));
    }
    path.closed = m_closed;
    return true;
}

// Builds a polyline outside the database that looks like the given one but has other vertices, all
// kept in m_pending. Neither the curve type nor the vertex types are carried over: callers pass
// points of the curve as drawn, which needs no further fitting. The caller owns the result.
AcDb2dPolyline* AcDb2dPolyline::fromVertices(const AcDb2dPolyline& like, const std::vector<VertexData>& verts,
                                             bool closed) {
    AcDb2dPolyline* pl = new AcDb2dPolyline();
    pl->m_normal = like.m_normal;
    pl->m_elevation = like.m_elevation;
    pl->m_thickness = like.m_thickness;
    pl->m_startWidth = like.m_startWidth;
    pl->m_endWidth = like.m_endWidth;
    pl->m_closed = closed;
    pl->setPropertiesFrom(&like);
    for (const VertexData& d : verts) {
        AcDb2dVertex* v = new AcDb2dVertex(AcGePoint3d(d.pos.x, d.pos.y, like.m_elevation), d.bulge,
                                           d.startWidth, d.endWidth);
        v->setPropertiesFrom(&like);
        pl->m_pending.push_back(v);
    }
    return pl;
}

Acad::ErrorStatus AcDb2dPolyline::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    std::vector<VertexData> v;
    if (!collect(v, true) || v.size() < 2) return cvdb::kErrDegenerate;
    std::vector<cvdb::OffsetVertex> in, out;
    // The offset is worked out in the polyline's own plane, so x, y and bulge are enough; normal
    // and elevation come back through fromVertices.
    for (const VertexData& d : v)
        in.push_back({d.pos.x, d.pos.y, d.bulge});
    if (!cvdb::offsetPolyline(in, m_closed, offsetDist, out)) return Acad::eInvalidInput;
    std::vector<VertexData> res;
    // Offset vertices need not match the source vertices one to one, so they get zero widths
    // instead of copied ones.
    for (const cvdb::OffsetVertex& o : out)
        res.push_back({AcGePoint3d(o.x, o.y, m_elevation), o.bulge, 0.0, 0.0, 0});
    offsetCurves.append(fromVertices(*this, res, m_closed));
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::getSplitCurves(const AcGeDoubleArray& params,
                                                 AcDbVoidPtrArray& curveSegments) const {
    assertReadEnabled();
    // Split as the equivalent lightweight polyline, then turn the pieces back.
    std::vector<VertexData> v;
    if (!collect(v, true) || v.size() < 2) return cvdb::kErrDegenerate;
    AcDbPolyline temp;
    temp.setNormal(m_normal);
    temp.setElevation(m_elevation);
    temp.setClosed(m_closed);
    // The vertices go in at the same indices, so a parameter of this curve means the same place on
    // the temporary one.
    for (size_t i = 0; i < v.size(); ++i)
        temp.addVertexAt(static_cast<unsigned>(i), AcGePoint2d(v[i].pos.x, v[i].pos.y), v[i].bulge);
    AcDbVoidPtrArray pieces;
    const Acad::ErrorStatus es = temp.getSplitCurves(params, pieces);
    if (es != Acad::eOk) return es;
    for (int i = 0; i < pieces.length(); ++i) {
        // The lightweight piece is only a carrier; it is freed at the end of each pass, after its
        // points and bulges have been copied.
        std::unique_ptr<AcDbPolyline> p(static_cast<AcDbPolyline*>(pieces[i]));
        std::vector<VertexData> pv;
        for (unsigned k = 0; k < p->numVerts(); ++k) {
            AcGePoint2d q;
            double b;
            p->getPointAt(k, q);
            p->getBulgeAt(k, b);
            pv.push_back({AcGePoint3d(q.x, q.y, m_elevation), b, 0.0, 0.0, 0});
        }
        // A piece is open even when the source was closed.
        curveSegments.append(fromVertices(*this, pv, false));
    }
    return Acad::eOk;
}

// Runs f on every vertex, with ctx carrying the state that a plain function pointer cannot
// capture. It stops with false at the first database vertex that cannot be opened.
bool AcDb2dPolyline::forEachVertexForWrite(void (*f)(AcDb2dVertex*, void*), void* ctx) {
    for (AcDb2dVertex* v : m_pending)
        f(v, ctx);
    for (const AcDbObjectId& id : m_vertexIds) {
        AcDb2dVertex* v = nullptr;
        // Erased vertices are opened too, so that one brought back later by undo fits the changed
        // polyline.
        if (acdbOpenObject(v, id, AcDb::kForWrite, true) != Acad::eOk) return false;
        // Each vertex is an object of its own: its state before goes into undo.
        v->assertWriteEnabled();
        f(v, ctx);
        v->close();
    }
    return true;
}

Acad::ErrorStatus AcDb2dPolyline::transformBy(const AcGeMatrix3d& xform) {
    // A bulge describes a circular arc, and unequal scaling would turn that into an ellipse, which
    // a vertex cannot store.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    // Every vertex is converted from the old plane to the new one, so both planes are held here
    // while the members still have their old values.
    struct Ctx {
        const AcGeMatrix3d* m;
        AcGeVector3d oldN, newN;
        double oldElev, newElev, scale;
        bool mirror, first;
    } ctx{&xform,
          m_normal,
          cvdb::unitNormal(xform * m_normal),
          m_elevation,
          m_elevation,
          cvdb::uniformScale(xform),
          cvdb::isMirroring(xform),
          true};
    // All points of the plane share one height, so transforming its origin is enough to find the
    // new elevation. Moving a polyline with normal +Z and elevation 2 by (0,0,5) gives 7.
    ctx.newElev = cvdb::transformOcsPoint(xform, AcGePoint2d(0, 0), m_elevation, m_normal, ctx.newN).z;
    const bool ok = forEachVertexForWrite(
        [](AcDb2dVertex* v, void* p) {
            Ctx& c = *static_cast<Ctx*>(p);
            const AcGePoint2d at(v->m_position.x, v->m_position.y);
            v->m_position = cvdb::transformOcsPoint(*c.m, at, c.oldElev, c.oldN, c.newN);
            // The sign of a bulge gives the turning direction as seen along the normal. Mirroring
            // reverses it, so 0.5 becomes -0.5; otherwise arcs would curve to the wrong side.
            if (c.mirror) v->m_bulge = -v->m_bulge;
            v->m_startWidth *= c.scale;
            v->m_endWidth *= c.scale;
        },
        &ctx);
    if (!ok) return Acad::eWasOpenedForWrite;
    // The plane is replaced only after the loop. Widths and thickness are lengths and scale with
    // the drawing: a factor of 2 turns a width of 0.5 into 1.
    m_normal = ctx.newN;
    m_elevation = ctx.newElev;
    m_startWidth *= ctx.scale;
    m_endWidth *= ctx.scale;
    m_thickness *= ctx.scale;
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    std::vector<VertexData> v;
    // Control vertices are included here, unlike in the drawn curve, so that the frame of a spline
    // can be edited.
    if (!collect(v, false)) return Acad::eInvalidInput;
    for (const VertexData& d : v)
        stretchPoints.append(cvdb::ocsToWcs(AcGePoint3d(d.pos.x, d.pos.y, m_elevation), m_normal));
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::moveStretchPointsAt(const AcDbIntArray& indices,
                                                      const AcGeVector3d& offset) {
    assertWriteEnabled();
    // The offset comes in world coordinates and the vertices are in object coordinates. Its z part
    // is dropped below so they stay in the plane: with normal +Z, an offset of (2,3,7) moves a
    // vertex by (2,3,0).
    const AcGeVector3d o = cvdb::wcsToOcs(offset, m_normal);
    // Erased vertices are skipped just as in collect, so an index means the same vertex in both.
    // With no pending vertices and ids A, B (erased) and C, index 1 is C.
    std::vector<AcDbObjectId> live;
    for (const AcDbObjectId& id : m_vertexIds)
        if (!id.isErased()) live.push_back(id);
    for (int i : indices) {
        if (i < 0) continue;
        if (static_cast<size_t>(i) < m_pending.size()) {
            m_pending[i]->m_position += AcGeVector3d(o.x, o.y, 0.0);
            continue;
        }
        const size_t k = static_cast<size_t>(i) - m_pending.size();
        // Indices past the end are skipped, as are negative ones and vertices that cannot be
        // opened; the other vertices still move.
        if (k >= live.size()) continue;
        AcDb2dVertex* v = nullptr;
        if (acdbOpenObject(v, live[k], AcDb::kForWrite) != Acad::eOk) continue;
        v->assertWriteEnabled();
        v->m_position += AcGeVector3d(o.x, o.y, 0.0);
        v->close();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                AcDbIntArray&) const {
    // The grips are the stretch points in the same order, which lets moveGripPointsAt pass its
    // indices straight on.
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDb2dPolyline::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDb2dPolyline::explode(AcDbVoidPtrArray& entitySet) const {
    assertReadEnabled();
    std::vector<VertexData> v;
    if (!collect(v, true) || v.size() < 2) return Acad::eInvalidInput;
    // The lightweight polyline does the work of breaking the curve into pieces. Thickness has to
    // be handed over here, because the results do not pass through fromVertices.
    AcDbPolyline temp;
    temp.setNormal(m_normal);
    temp.setElevation(m_elevation);
    temp.setClosed(m_closed);
    temp.setThickness(m_thickness);
    for (size_t i = 0; i < v.size(); ++i)
        temp.addVertexAt(static_cast<unsigned>(i), AcGePoint2d(v[i].pos.x, v[i].pos.y), v[i].bulge);
    // The caller's array may already hold entities; only those added from this length on take over
    // the polyline's properties.
    const int before = entitySet.length();
    const Acad::ErrorStatus es = temp.explode(entitySet);
    for (int i = before; i < entitySet.length(); ++i)
        static_cast<AcDbEntity*>(entitySet[i])->setPropertiesFrom(this);
    return es;
}

AcRxObject* AcDb2dPolyline::clone() const {
    AcRxObject* made = AcDbCurve::clone();
    AcDb2dPolyline* copy = AcDb2dPolyline::cast(made);
    // If the base class did not produce a polyline, its result is returned as it is.
    if (copy == nullptr) return made;
    // The copy gets vertices of its own, outside the database.
    cvdb::cloneOwned(m_pending, m_vertexIds, copy->m_pending, copy->m_vertexIds, copy->m_seqEnd);
    return copy;
}

Acad::ErrorStatus AcDb2dPolyline::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(k2dPolylineVersion);
    filer->writeInt16(m_type);
    filer->writeDouble(m_elevation);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_thickness);
    filer->writeDouble(m_startWidth);
    filer->writeDouble(m_endWidth);
    filer->writeBool(m_closed);
    // Only the ids of the vertices and of the sequence end are stored here; the vertices write
    // their own records. Pending vertices have no id and are not written.
    cvdb::dwgOutOwnedIds(filer, m_vertexIds, m_seqEnd);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dPolyline::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // The version is tested before any field is read, so an unknown layout leaves these members
    // unchanged. The reads that follow must keep the order of dwgOutFields.
    if (cvdb::isOtherVersion(filer, k2dPolylineVersion)) return Acad::eInvalidDwgVersion;
    filer->readInt16(&m_type);
    filer->readDouble(&m_elevation);
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_thickness);
    filer->readDouble(&m_startWidth);
    filer->readDouble(&m_endWidth);
    filer->readBool(&m_closed);
    return cvdb::dwgInOwnedIds(filer, m_vertexIds, m_seqEnd);
}

Acad::ErrorStatus AcDb2dPolyline::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDb2dPolyline");
    // Group 66 tells the reader that vertex entities follow this one.
    filer->writeInt16(66, 1);
    // This is not a point on the curve: x and y are zero, and z carries the elevation.
    filer->writePoint3d(10, AcGePoint3d(0.0, 0.0, m_elevation));
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    // Bit 1 means closed, 2 curve-fit and 4 spline-fit. A closed cubic spline polyline gets 1 | 4
    // = 5, and group 75 below then tells cubic (6) from quadratic (5).
    int flags = m_closed ? 1 : 0;
    if (m_type == AcDb::k2dFitCurvePoly) flags |= 2;
    if (m_type == AcDb::k2dQuadSplinePoly || m_type == AcDb::k2dCubicSplinePoly) flags |= 4;
    filer->writeInt16(70, static_cast<Adesk::Int16>(flags));
    if (m_startWidth != 0.0) filer->writeDouble(40, m_startWidth);
    if (m_endWidth != 0.0) filer->writeDouble(41, m_endWidth);
    const int smooth = m_type == AcDb::k2dQuadSplinePoly ? 5 : (m_type == AcDb::k2dCubicSplinePoly ? 6 : 0);
    if (smooth != 0) filer->writeInt16(75, static_cast<Adesk::Int16>(smooth));
    filer->writeVector3d(210, m_normal);
    return filer->filerStatus();
}

// ---------------------------------------------------------------- vertex

AcDb2dVertex::AcDb2dVertex() = default;

// The tangent is stored without switching it on; setTangent does both.
AcDb2dVertex::AcDb2dVertex(const AcGePoint3d& position, double bulge, double startWidth, double endWidth,
                           double tangent)
    : m_position(position), m_bulge(bulge), m_startWidth(startWidth), m_endWidth(endWidth),
      m_tangent(tangent) {}

AcDb2dVertex::~AcDb2dVertex() = default;

AcDb::Vertex2dType AcDb2dVertex::vertexType() const {
    assertReadEnabled();
    return static_cast<AcDb::Vertex2dType>(m_type);
}

Acad::ErrorStatus AcDb2dVertex::setVertexType(AcDb::Vertex2dType type) {
    if (type < AcDb::k2dVertex || type > AcDb::k2dCurveFitVertex) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_type = static_cast<Adesk::Int16>(type);
    return Acad::eOk;
}

AcGePoint3d AcDb2dVertex::position() const {
    // The value is in the polyline's object coordinates. For the world position use vertexPosition
    // of the polyline that owns the vertex.
    assertReadEnabled();
    return m_position;
}

Acad::ErrorStatus AcDb2dVertex::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}

double AcDb2dVertex::bulge() const {
    assertReadEnabled();
    return m_bulge;
}

Acad::ErrorStatus AcDb2dVertex::setBulge(double bulge) {
    // The bulge is the tangent of a quarter of the arc's angle: 0 is straight, 1 a half circle,
    // and about 0.414 a quarter circle. A full circle would need an infinite bulge, which a single
    // segment cannot hold.
    if (!std::isfinite(bulge)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_bulge = bulge;
    return Acad::eOk;
}

double AcDb2dVertex::startWidth() const {
    assertReadEnabled();
    return m_startWidth;
}

Acad::ErrorStatus AcDb2dVertex::setStartWidth(double width) {
    if (width < 0.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_startWidth = width;
    return Acad::eOk;
}

double AcDb2dVertex::endWidth() const {
    assertReadEnabled();
    return m_endWidth;
}

Acad::ErrorStatus AcDb2dVertex::setEndWidth(double width) {
    if (width < 0.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_endWidth = width;
    return Acad::eOk;
}

double AcDb2dVertex::tangent() const {
    assertReadEnabled();
    return m_tangent;
}

Acad::ErrorStatus AcDb2dVertex::setTangent(double tangent) {
    assertWriteEnabled();
    m_tangent = tangent;
    // Setting a direction also turns it on, so no separate call to useTangent is needed.
    m_tangentUsed = true;
    return Acad::eOk;
}

bool AcDb2dVertex::isTangentUsed() const {
    assertReadEnabled();
    return m_tangentUsed;
}

Acad::ErrorStatus AcDb2dVertex::useTangent() {
    assertWriteEnabled();
    m_tangentUsed = true;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dVertex::ignoreTangent() {
    assertWriteEnabled();
    // The angle itself is kept, so useTangent can bring it back later.
    m_tangentUsed = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dVertex::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(k2dPolylineVersion);
    filer->writePoint3d(m_position);
    filer->writeDouble(m_bulge);
    filer->writeDouble(m_startWidth);
    filer->writeDouble(m_endWidth);
    // The tangent is written even when it is ignored, so it survives a DWG round trip; DXF output
    // leaves it out in that case.
    filer->writeDouble(m_tangent);
    filer->writeInt16(m_type);
    filer->writeBool(m_tangentUsed);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dVertex::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, k2dPolylineVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    filer->readDouble(&m_bulge);
    filer->readDouble(&m_startWidth);
    filer->readDouble(&m_endWidth);
    filer->readDouble(&m_tangent);
    filer->readInt16(&m_type);
    filer->readBool(&m_tangentUsed);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb2dVertex::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbVertex");
    filer->writeString(AcDb::kDxfSubclass, L"AcDb2dVertex");
    filer->writePoint3d(10, m_position);
    if (m_startWidth != 0.0) filer->writeDouble(40, m_startWidth);
    if (m_endWidth != 0.0) filer->writeDouble(41, m_endWidth);
    if (m_bulge != 0.0) filer->writeDouble(42, m_bulge);
    // Bit 1 marks a curve-fit vertex, 8 a spline-fit vertex and 16 a control vertex; a plain
    // vertex has none of these. Bit 2 is added for a tangent in use, so a curve-fit vertex with a
    // tangent gets 1 | 2 = 3.
    int flags = 0;
    switch (m_type) {
    case AcDb::k2dCurveFitVertex:
        flags = 1;
        break;
    case AcDb::k2dSplineFitVertex:
        flags = 8;
        break;
    case AcDb::k2dSplineCtlVertex:
        flags = 16;
        break;
    default:
        break;
    }
    if (m_tangentUsed) flags |= 2;
    filer->writeInt16(70, static_cast<Adesk::Int16>(flags));
    // The tangent is held in radians while DXF angles are in degrees: pi/2 is written as 90.
    if (m_tangentUsed) filer->writeDouble(50, cvdb::toDegrees(m_tangent));
    return filer->filerStatus();
}
