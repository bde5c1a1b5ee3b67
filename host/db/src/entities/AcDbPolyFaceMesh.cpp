/*
 * Models a mesh as a list of child objects: vertices that hold points, and face records that name
 * up to four vertices by number. Children added outside a database wait as pointers the mesh owns;
 * once it joins a database they are handed over and known by id. Counting, extents, drawing and
 * edge building go through collect(), which flattens both lists into plain points and faces.
 * Vertex numbers start at 1 and follow the order of the vertices among the children, and a
 * negative number hides the edge that starts at that corner.
 */
#include "db/AcDbPolyFaceMesh.h"

#include <cstdlib>

#include "EntityGeometry.h"
#include "OwnedSubEntities.h"
#include "RxClassRegistry.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcGi.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbPolyFaceMesh, AcDbEntity, ACDB_MAKE_FN(AcDbPolyFaceMesh), L"POLYLINE")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbPolyFaceMeshVertex, AcDbEntity, ACDB_MAKE_FN(AcDbPolyFaceMeshVertex),
                            L"VERTEX")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbFaceRecord, AcDbEntity, ACDB_MAKE_FN(AcDbFaceRecord), L"VERTEX")

namespace {
// 1: the vertex and face ids; before that the class had no fields.
constexpr Adesk::UInt8 kPolyFaceVersion = 1;
} // namespace

// ---------------------------------------------------------------- mesh

AcDbPolyFaceMesh::AcDbPolyFaceMesh() = default;

// Pending children belong to the mesh until a database takes them, so they are deleted here. Those
// known by id are not touched.
AcDbPolyFaceMesh::~AcDbPolyFaceMesh() {
    for (AcDbEntity* e : m_pending)
        delete e;
}

// The common path of the four public append calls. The id is nulled first, so a refused call does
// not leave an old one with the caller. A child that already has a database is turned away, since
// it cannot be owned twice.
Acad::ErrorStatus AcDbPolyFaceMesh::append(AcDbObjectId& outId, AcDbEntity* sub) {
    outId.setNull();
    if (sub == nullptr) return Acad::eNullObjectPointer;
    if (sub->database() != nullptr) return Acad::eAlreadyInDb;
    assertWriteEnabled();
    // The child takes over the mesh's general entity properties before it is stored, replacing
    // what the caller had set on it.
    sub->setPropertiesFrom(this);
    return cvdb::appendOwned(this, sub, outId, m_subIds, m_pending, m_seqEnd);
}

// For callers that don't need the id; it is dropped here.
Acad::ErrorStatus AcDbPolyFaceMesh::appendVertex(AcDbPolyFaceMeshVertex* vertex) {
    AcDbObjectId id;
    return append(id, vertex);
}

Acad::ErrorStatus AcDbPolyFaceMesh::appendVertex(AcDbObjectId& outVertexId, AcDbPolyFaceMeshVertex* vertex) {
    return append(outVertexId, vertex);
}

Acad::ErrorStatus AcDbPolyFaceMesh::appendFaceRecord(AcDbFaceRecord* face) {
    AcDbObjectId id;
    return append(id, face);
}

Acad::ErrorStatus AcDbPolyFaceMesh::appendFaceRecord(AcDbObjectId& outFaceId, AcDbFaceRecord* face) {
    return append(outFaceId, face);
}

// The caller gets a new iterator and must delete it. It covers vertices and face records alike, in
// the order they were appended, and works on copies of both lists, so children appended later
// don't show up in it.
AcDbObjectIterator* AcDbPolyFaceMesh::vertexIterator() const {
    assertReadEnabled();
    return new AcDbObjectIterator(m_subIds, m_pending);
}

// The pointer is nulled first, so that it is not left holding an old value if the open fails. An
// opened vertex has to be closed by the caller.
Acad::ErrorStatus AcDbPolyFaceMesh::openVertex(AcDbPolyFaceMeshVertex*& vertex, AcDbObjectId vertexId,
                                               AcDb::OpenMode mode, bool openErased) const {
    vertex = nullptr;
    return acdbOpenObject(vertex, vertexId, mode, openErased);
}

Acad::ErrorStatus AcDbPolyFaceMesh::openFaceRecord(AcDbFaceRecord*& face, AcDbObjectId faceId,
                                                   AcDb::OpenMode mode, bool openErased) const {
    face = nullptr;
    return acdbOpenObject(face, faceId, mode, openErased);
}

Acad::ErrorStatus AcDbPolyFaceMesh::openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode) {
    return cvdb::openOwnedSequenceEnd(m_seqEnd, seqEnd, mode);
}

// Fills the points, and the faces if asked for, from the pending and the database children. The
// place of a point in the result plus one is the number face records use for it, so the order of
// the children must be kept. A false return means a live child could not be reached.
bool AcDbPolyFaceMesh::collect(std::vector<AcGePoint3d>& points, std::vector<Face>* faces) const {
    points.clear();
    if (faces) faces->clear();
    // Children are gathered in full before anything is read from them. A failure in the loop below
    // therefore leaves points and faces empty, not half filled.
    std::vector<const AcDbEntity*> subs(m_pending.begin(), m_pending.end());
    for (const AcDbObjectId& id : m_subIds) {
        // Erased children are left out, so the vertices after an erased one move down by one in
        // the numbering.
        if (id.isErased()) continue;
        const AcDbEntity* e = cvdb::peekOwned<AcDbEntity>(id);
        if (e == nullptr) return false;
        subs.push_back(e);
    }
    for (const AcDbEntity* e : subs) {
        if (const auto* v = AcDbPolyFaceMeshVertex::cast(e)) points.push_back(v->m_position);
        if (const auto* f = AcDbFaceRecord::cast(e); f && faces)
            faces->push_back({{f->m_index[0], f->m_index[1], f->m_index[2], f->m_index[3]}});
    }
    return true;
}

// If collect() fails the list is empty and the count is 0.
Adesk::Int16 AcDbPolyFaceMesh::numVertices() const {
    assertReadEnabled();
    std::vector<AcGePoint3d> p;
    collect(p, nullptr);
    return static_cast<Adesk::Int16>(p.size());
}

Adesk::Int16 AcDbPolyFaceMesh::numFaces() const {
    assertReadEnabled();
    std::vector<AcGePoint3d> p;
    std::vector<Face> f;
    collect(p, &f);
    return static_cast<Adesk::Int16>(f.size());
}

void AcDbPolyFaceMesh::subObjectAdded() {
    AcDbDatabase* db = database();
    if (db == nullptr) return;
    // Vertices and faces made while the mesh was outside the database join it now.
    cvdb::addPendingOwned(this, db, m_pending, m_subIds, m_seqEnd);
}

// Erasing the mesh takes its children and the sequence end along; the same call with erasing false
// brings them back.
Acad::ErrorStatus AcDbPolyFaceMesh::subErase(Adesk::Boolean erasing) {
    cvdb::eraseOwned(m_subIds, m_seqEnd, erasing);
    return Acad::eOk;
}

void AcDbPolyFaceMesh::getDxfSubEntities(AcDbObjectIdArray& ids) const {
    // Only what really is a vertex or a face (a damaged drawing may name anything).
    for (const AcDbObjectId& id : m_subIds)
        if (cvdb::peekOwned<AcDbPolyFaceMeshVertex>(id) || cvdb::peekOwned<AcDbFaceRecord>(id))
            ids.append(id);
    // The sequence end goes last, because in DXF it closes the run of vertices that follows a
    // polyline.
    if (cvdb::isSequenceEnd(m_seqEnd)) ids.append(m_seqEnd);
}

// Moves the vertices one by one, the pending ones directly and the others by opening them for
// write. Face records hold numbers and not points, so they need no change.
Acad::ErrorStatus AcDbPolyFaceMesh::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcDbEntity* e : m_pending)
        if (auto* v = AcDbPolyFaceMeshVertex::cast(e)) v->m_position = xform * v->m_position;
    for (const AcDbObjectId& id : m_subIds) {
        if (cvdb::peekOwned<AcDbPolyFaceMeshVertex>(id) == nullptr) continue;
        AcDbPolyFaceMeshVertex* v = nullptr;
        // An open can fail when someone else holds the vertex; the caller then gets an error and
        // the remaining vertices are not visited.
        if (acdbOpenObject(v, id, AcDb::kForWrite) != Acad::eOk) return Acad::eWasOpenedForWrite;
        // Each vertex is an object of its own: its state before goes into undo.
        v->assertWriteEnabled();
        v->m_position = xform * v->m_position;
        v->close();
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMesh::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    std::vector<AcGePoint3d> p;
    // With no vertices there is no box to give, so an empty mesh is reported in the same way as
    // one that could not be read.
    if (!collect(p, nullptr) || p.empty()) return Acad::eInvalidExtents;
    return cvdb::extentsOf(p.data(), static_cast<int>(p.size()), extents);
}

Acad::ErrorStatus AcDbPolyFaceMesh::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    std::vector<AcGePoint3d> p;
    // The caller's array is touched after collect() has succeeded, so an error adds no points to
    // it.
    if (!collect(p, nullptr)) return Acad::eInvalidInput;
    for (const AcGePoint3d& q : p)
        stretchPoints.append(q);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMesh::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                  AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

// Draws each visible face edge as a line of two points. An edge shared by two faces is drawn once
// for each of them.
Adesk::Boolean AcDbPolyFaceMesh::subWorldDraw(AcGiWorldDraw* mode) {
    assertReadEnabled();
    std::vector<AcGePoint3d> p;
    std::vector<Face> faces;
    if (mode == nullptr || !collect(p, &faces)) return true;
    const auto n = static_cast<int>(p.size());
    for (const Face& f : faces) {
        int corners = 0;
        // The first 0 ends the face: {1, 2, 3, 0} is a triangle with three corners.
        while (corners < 4 && f.index[corners] != 0)
            ++corners;
        for (int i = 0; i < corners; ++i) {
            if (f.index[i] < 0) continue; // an invisible edge
            // The sign belongs to the edge and not to the vertex, hence the absolute values. The
            // modulo closes the face: for {1, -2, 3, 0} the edges 1-2 and 3-1 are drawn and 2-3 is
            // not.
            const int a = std::abs(f.index[i]), b = std::abs(f.index[(i + 1) % corners]);
            // Face records are stored unchecked and may name a vertex that doesn't exist. Zero
            // cannot occur here, as the corner count stops before it, so a - 1 and b - 1 are valid
            // indices after this test.
            if (a > n || b > n || a == b) continue;
            const AcGePoint3d edge[2] = {p[a - 1], p[b - 1]};
            mode->geometry().polyline(2, edge);
        }
    }
    return true;
}

// Walks the faces as subWorldDraw() does but puts the edges in a path as straight pieces, with the
// invisible ones included if hidden is set. False means that the children could not be read or
// that no edge was left.
bool AcDbPolyFaceMesh::buildFaceEdges(cvdb::CurvePath& path, bool hidden) const {
    assertReadEnabled();
    std::vector<AcGePoint3d> p;
    std::vector<Face> faces;
    if (!collect(p, &faces)) return false;
    const auto n = static_cast<int>(p.size());
    for (const Face& f : faces) {
        int corners = 0;
        while (corners < 4 && f.index[corners] != 0)
            ++corners;
        for (int i = 0; i < corners; ++i) {
            if (f.index[i] < 0 && !hidden) continue;
            const int a = std::abs(f.index[i]), b = std::abs(f.index[(i + 1) % corners]);
            if (a > n || b > n || a == b) continue;
            // Each edge has its own range from 0 to 1; the parameters don't run on from edge to
            // edge.
            path.add(cvdb::CurvePiece::seg(p[a - 1], p[b - 1], 0.0, 1.0));
        }
    }
    return !path.empty();
}

// The base class makes the new mesh and the children are then copied into it, so the two meshes
// don't share vertices. If the result is not a polyface mesh it is returned as it came.
AcRxObject* AcDbPolyFaceMesh::clone() const {
    AcRxObject* made = AcDbEntity::clone();
    AcDbPolyFaceMesh* copy = AcDbPolyFaceMesh::cast(made);
    if (copy == nullptr) return made;
    cvdb::cloneOwned(m_pending, m_subIds, copy->m_pending, copy->m_subIds, copy->m_seqEnd);
    return copy;
}

// Files the ids of the children and of the sequence end; points and vertex numbers are in the
// children's own data.
Acad::ErrorStatus AcDbPolyFaceMesh::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kPolyFaceVersion);
    cvdb::dwgOutOwnedIds(filer, m_subIds, m_seqEnd);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPolyFaceMesh::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // A mesh filed before it had fields holds nothing more.
    if (filer->bytesLeft() == 0) return Acad::eOk;
    // Comes after the test for remaining bytes, because reading a version from an empty remainder
    // would turn an old mesh into an error.
    if (cvdb::isOtherVersion(filer, kPolyFaceVersion)) return Acad::eInvalidDwgVersion;
    return cvdb::dwgInOwnedIds(filer, m_subIds, m_seqEnd);
}

Acad::ErrorStatus AcDbPolyFaceMesh::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    std::vector<AcGePoint3d> p;
    std::vector<Face> f;
    collect(p, &f);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbPolyFaceMesh");
    filer->writeInt16(66, 1);
    // The point is a placeholder; the real coordinates are written with the vertices.
    filer->writePoint3d(10, AcGePoint3d::kOrigin);
    filer->writeInt16(70, 64);
    // Counted through collect(), so erased children are not included and the numbers match the
    // numbering the faces use.
    filer->writeInt16(71, static_cast<Adesk::Int16>(p.size()));
    filer->writeInt16(72, static_cast<Adesk::Int16>(f.size()));
    return filer->filerStatus();
}

// ---------------------------------------------------------------- vertex

AcDbPolyFaceMeshVertex::AcDbPolyFaceMeshVertex() = default;
AcDbPolyFaceMeshVertex::AcDbPolyFaceMeshVertex(const AcGePoint3d& position) : m_position(position) {}
AcDbPolyFaceMeshVertex::~AcDbPolyFaceMeshVertex() = default;

AcGePoint3d AcDbPolyFaceMeshVertex::position() const {
    assertReadEnabled();
    return m_position;
}

Acad::ErrorStatus AcDbPolyFaceMeshVertex::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMeshVertex::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_position = xform * m_position;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMeshVertex::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kPolyFaceVersion);
    filer->writePoint3d(m_position);
    return filer->filerStatus();
}

// Shares its version number with the mesh and the face record, so raising that constant affects
// the reading of all three.
Acad::ErrorStatus AcDbPolyFaceMeshVertex::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kPolyFaceVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPolyFaceMeshVertex::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbVertex");
    // Two subclass markers are written in a row, the general one for vertices and then the one for
    // this kind.
    filer->writeString(AcDb::kDxfSubclass, L"AcDbPolyFaceMeshVertex");
    filer->writePoint3d(10, m_position);
    filer->writeInt16(70, 192); // a mesh vertex of a polyface
    return filer->filerStatus();
}

// ---------------------------------------------------------------- face record

AcDbFaceRecord::AcDbFaceRecord() = default;
// Vertex numbers count from 1, and 0 marks an unused corner. A negative number hides the edge from
// that corner to the next.
AcDbFaceRecord::AcDbFaceRecord(Adesk::Int16 vtx0, Adesk::Int16 vtx1, Adesk::Int16 vtx2, Adesk::Int16 vtx3)
    : m_index{vtx0, vtx1, vtx2, vtx3} {}
AcDbFaceRecord::~AcDbFaceRecord() = default;

// Despite its name, faceIdx is the corner within this face, 0 to 3. The sign is removed, so a
// stored -5 comes back as 5; isEdgeVisibleAt() tells what the sign meant.
Acad::ErrorStatus AcDbFaceRecord::getVertexAt(Adesk::UInt16 faceIdx, Adesk::Int16& vtxIdx) const {
    assertReadEnabled();
    if (faceIdx > 3) return Acad::eInvalidIndex;
    vtxIdx = static_cast<Adesk::Int16>(std::abs(m_index[faceIdx]));
    return Acad::eOk;
}

// Stores the number with its sign, so the edge's visibility is replaced too: writing 5 over -7
// makes the edge visible again. Whether the vertex exists is not checked here but when the mesh is
// drawn.
Acad::ErrorStatus AcDbFaceRecord::setVertexAt(Adesk::UInt16 faceIdx, Adesk::Int16 vtxIdx) {
    if (faceIdx > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_index[faceIdx] = vtxIdx;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbFaceRecord::isEdgeVisibleAt(Adesk::UInt16 faceIdx, Adesk::Boolean& visible) const {
    assertReadEnabled();
    if (faceIdx > 3) return Acad::eInvalidIndex;
    // An unused corner holds 0 and counts as visible.
    visible = m_index[faceIdx] >= 0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbFaceRecord::makeEdgeVisibleAt(Adesk::UInt16 faceIdx) {
    if (faceIdx > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_index[faceIdx] = static_cast<Adesk::Int16>(std::abs(m_index[faceIdx]));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbFaceRecord::makeEdgeInvisibleAt(Adesk::UInt16 faceIdx) {
    if (faceIdx > 3) return Acad::eInvalidIndex;
    assertWriteEnabled();
    // Negating the absolute value makes repeated calls harmless: 5 becomes -5 and stays -5. An
    // unused corner stays 0, so it cannot be marked hidden.
    m_index[faceIdx] = static_cast<Adesk::Int16>(-std::abs(m_index[faceIdx]));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbFaceRecord::transformBy(const AcGeMatrix3d&) {
    return Acad::eOk; // it holds no geometry of its own
}

Acad::ErrorStatus AcDbFaceRecord::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kPolyFaceVersion);
    for (Adesk::Int16 i : m_index)
        filer->writeInt16(i);
    return filer->filerStatus();
}

// Four numbers are read whatever the face's shape, as dwgOutFields() writes the zeros of unused
// corners too.
Acad::ErrorStatus AcDbFaceRecord::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kPolyFaceVersion)) return Acad::eInvalidDwgVersion;
    for (Adesk::Int16& i : m_index)
        filer->readInt16(&i);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbFaceRecord::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbFaceRecord");
    filer->writePoint3d(10, AcGePoint3d::kOrigin);
    filer->writeInt16(70, 128); // a face record of a polyface
    for (int i = 0; i < 4; ++i)
        if (m_index[i] != 0) filer->writeInt16(71 + i, m_index[i]);
    return filer->filerStatus();
}
