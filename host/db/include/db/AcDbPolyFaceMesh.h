#pragma once

#include <vector>

#include "db/AcDbEntity.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSequenceEnd.h"
#include "ge/AcGePoint3d.h"

class AcDbPolyFaceMeshVertex;
class AcDbFaceRecord;
namespace cvdb {
class CurvePath;
}

// A mesh of faces: its vertices and then its face records are objects of
// their own, owned by the mesh and followed by a sequence end, as on the
// host. A face record names up to four vertices by their numbers from 1; a
// negative number hides the edge that starts at that vertex.
class AcDbPolyFaceMesh : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyFaceMesh);
    AcDbPolyFaceMesh();
    ~AcDbPolyFaceMesh() override;

    // Takes ownership. In a database the sub-entity gets its id and stays
    // open for the caller to close.
    Acad::ErrorStatus appendVertex(AcDbPolyFaceMeshVertex* vertex);
    Acad::ErrorStatus appendVertex(AcDbObjectId& outVertexId, AcDbPolyFaceMeshVertex* vertex);
    Acad::ErrorStatus appendFaceRecord(AcDbFaceRecord* face);
    Acad::ErrorStatus appendFaceRecord(AcDbObjectId& outFaceId, AcDbFaceRecord* face);
    // Vertices and face records in order; the caller deletes the iterator.
    AcDbObjectIterator* vertexIterator() const;
    Acad::ErrorStatus openVertex(AcDbPolyFaceMeshVertex*& vertex, AcDbObjectId vertexId, AcDb::OpenMode mode,
                                 bool openErased = false) const;
    Acad::ErrorStatus openFaceRecord(AcDbFaceRecord*& face, AcDbObjectId faceId, AcDb::OpenMode mode,
                                     bool openErased = false) const;
    Acad::ErrorStatus openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode);
    Adesk::Int16 numVertices() const;
    Adesk::Int16 numFaces() const;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;

    // A copy outside the database with copies of the vertices and faces.
    AcRxObject* clone() const override;
    void subObjectAdded() override;
    Acad::ErrorStatus subErase(Adesk::Boolean erasing) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    // The visible edges of every face.
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;
    void getDxfSubEntities(AcDbObjectIdArray& ids) const override;

private:
    friend class AcDbImpl; // the selection reaches the faces through it
    struct Face {
        Adesk::Int16 index[4];
    };
    // Vertex positions and faces in order (false when one cannot be read).
    bool collect(std::vector<AcGePoint3d>& points, std::vector<Face>* faces) const;
    // The edges of the faces as drawn (the hidden ones too where `hidden`);
    // false when there is none.
    bool buildFaceEdges(cvdb::CurvePath& path, bool hidden) const;
    Acad::ErrorStatus append(AcDbObjectId& outId, AcDbEntity* sub);

    std::vector<AcDbObjectId> m_subIds;
    std::vector<AcDbEntity*> m_pending;
    AcDbObjectId m_seqEnd;
};

// A vertex of a polyface mesh: its position in world coordinates.
class AcDbPolyFaceMeshVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyFaceMeshVertex);
    AcDbPolyFaceMeshVertex();
    explicit AcDbPolyFaceMeshVertex(const AcGePoint3d& position);
    ~AcDbPolyFaceMeshVertex() override;

    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbPolyFaceMesh;
    AcGePoint3d m_position;
};

// A face of a polyface mesh: up to four vertex numbers from 1 (0: unused
// corner), each with the visibility of the edge that starts there.
class AcDbFaceRecord : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbFaceRecord);
    AcDbFaceRecord();
    // A negative number makes that corner's edge invisible.
    AcDbFaceRecord(Adesk::Int16 vtx0, Adesk::Int16 vtx1, Adesk::Int16 vtx2, Adesk::Int16 vtx3);
    ~AcDbFaceRecord() override;

    // The vertex number (positive) of corner faceIdx (0 to 3).
    Acad::ErrorStatus getVertexAt(Adesk::UInt16 faceIdx, Adesk::Int16& vtxIdx) const;
    Acad::ErrorStatus setVertexAt(Adesk::UInt16 faceIdx, Adesk::Int16 vtxIdx);
    Acad::ErrorStatus isEdgeVisibleAt(Adesk::UInt16 faceIdx, Adesk::Boolean& visible) const;
    Acad::ErrorStatus makeEdgeVisibleAt(Adesk::UInt16 faceIdx);
    Acad::ErrorStatus makeEdgeInvisibleAt(Adesk::UInt16 faceIdx);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbPolyFaceMesh;
    // Signed as in the file: negative for an invisible edge.
    Adesk::Int16 m_index[4] = {0, 0, 0, 0};
};
