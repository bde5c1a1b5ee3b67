#pragma once

#include <vector>

#include "db/AcDbCurve.h"
#include "db/AcDbEntityEnums.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSequenceEnd.h"

class AcDb2dVertex;

// The old-style 2D polyline. Its vertices are objects of their own, owned by
// the polyline and followed by a sequence end, as on the host: a polyline in a
// database holds their ids; one outside keeps them until it is appended.
class AcDb2dPolyline : public AcDbCurve {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dPolyline);

    AcDb2dPolyline();
    // Simple vertices at the given (object-coordinate) points.
    AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0.0,
                   Adesk::Boolean closed = false, double defaultStartWidth = 0.0,
                   double defaultEndWidth = 0.0, const AcGeDoubleArray* bulges = nullptr);
    ~AcDb2dPolyline() override;

    AcDb::Poly2dType polyType() const;
    Acad::ErrorStatus setPolyType(AcDb::Poly2dType type);
    double elevation() const;
    Acad::ErrorStatus setElevation(double elevation);
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double thickness() const;
    Acad::ErrorStatus setThickness(double thickness);
    double defaultStartWidth() const;
    Acad::ErrorStatus setDefaultStartWidth(double width);
    double defaultEndWidth() const;
    Acad::ErrorStatus setDefaultEndWidth(double width);
    Acad::ErrorStatus makeClosed();
    Acad::ErrorStatus makeOpen();
    Acad::ErrorStatus setClosed(Adesk::Boolean closed);

    // Takes ownership of the vertex. In a database the vertex gets its id
    // and stays open for the caller to close.
    Acad::ErrorStatus appendVertex(AcDb2dVertex* vertex);
    Acad::ErrorStatus appendVertex(AcDbObjectId& outVertexId, AcDb2dVertex* vertex);
    // The caller deletes the iterator.
    AcDbObjectIterator* vertexIterator() const;
    Acad::ErrorStatus openVertex(AcDb2dVertex*& vertex, AcDbObjectId vertexId, AcDb::OpenMode mode,
                                 bool openErased = false) const;
    Acad::ErrorStatus openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode);
    // World coordinates of a vertex of this polyline.
    AcGePoint3d vertexPosition(const AcDb2dVertex& vertex) const;
    int numVerts() const;

    Adesk::Boolean isClosed() const override;
    Acad::ErrorStatus getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const override;
    Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params,
                                     AcDbVoidPtrArray& curveSegments) const override;
    using AcDbCurve::getSplitCurves;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;

    // A copy outside the database with copies of the vertices.
    AcRxObject* clone() const override;
    void subObjectAdded() override;
    Acad::ErrorStatus subErase(Adesk::Boolean erasing) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    void getDxfSubEntities(AcDbObjectIdArray& ids) const override;
    bool buildPath(cvdb::CurvePath& path) const override;

private:
    struct VertexData {
        AcGePoint3d pos;
        double bulge;
        double startWidth, endWidth;
        int type;
    };
    // Vertex data in order (only the generated curve vertices for fitted
    // polylines). False when a vertex cannot be opened.
    bool collect(std::vector<VertexData>& out, bool curveOnly) const;
    // Calls f for each vertex open for write (resident or pending).
    bool forEachVertexForWrite(void (*f)(AcDb2dVertex*, void*), void* ctx);
    void clearPending();
    static AcDb2dPolyline* fromVertices(const AcDb2dPolyline& like, const std::vector<VertexData>& verts,
                                        bool closed);

    std::vector<AcDbObjectId> m_vertexIds;
    std::vector<AcDb2dVertex*> m_pending;
    AcDbObjectId m_seqEnd;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_elevation = 0.0;
    double m_thickness = 0.0;
    double m_startWidth = 0.0, m_endWidth = 0.0;
    Adesk::Int16 m_type = AcDb::k2dSimplePoly;
    bool m_closed = false;
};

// A vertex of an old-style 2D polyline: position in the polyline's object
// coordinates (z is the elevation), bulge and widths of the following segment.
class AcDb2dVertex : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDb2dVertex);

    AcDb2dVertex();
    AcDb2dVertex(const AcGePoint3d& position, double bulge = 0.0, double startWidth = 0.0,
                 double endWidth = 0.0, double tangent = 0.0);
    ~AcDb2dVertex() override;

    AcDb::Vertex2dType vertexType() const;
    Acad::ErrorStatus setVertexType(AcDb::Vertex2dType type);
    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    double bulge() const;
    Acad::ErrorStatus setBulge(double bulge);
    double startWidth() const;
    Acad::ErrorStatus setStartWidth(double width);
    double endWidth() const;
    Acad::ErrorStatus setEndWidth(double width);
    double tangent() const;
    Acad::ErrorStatus setTangent(double tangent);
    bool isTangentUsed() const;
    Acad::ErrorStatus useTangent();
    Acad::ErrorStatus ignoreTangent();

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDb2dPolyline;
    AcGePoint3d m_position;
    double m_bulge = 0.0, m_startWidth = 0.0, m_endWidth = 0.0, m_tangent = 0.0;
    Adesk::Int16 m_type = AcDb::k2dVertex;
    bool m_tangentUsed = false;
};
