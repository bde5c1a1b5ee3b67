#pragma once

#include <vector>

#include "db/AcCmColor.h"
#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint3d.h"

namespace Mline {
enum MlineJustification { kTop = 0, kZero = 1, kBottom = 2 };
}

// A multiline: parallel lines along a chain of vertices, one per element of
// its multiline style (times the scale); without a style, or with an empty
// one, the standard two elements half a unit on either side.
class AcDbMline : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbMline);

    AcDbMline();
    ~AcDbMline() override;

    AcDbObjectId style() const;
    Acad::ErrorStatus setStyle(const AcDbObjectId& style);
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double scale() const;
    Acad::ErrorStatus setScale(double scale);
    Mline::MlineJustification justification() const;
    Acad::ErrorStatus setJustification(Mline::MlineJustification justification);
    bool closedMline() const;
    Acad::ErrorStatus setClosedMline(bool closed);
    bool supressStartCaps() const;
    Acad::ErrorStatus setSupressStartCaps(bool suppress);
    bool supressEndCaps() const;
    Acad::ErrorStatus setSupressEndCaps(bool suppress);
    Acad::ErrorStatus appendSeg(const AcGePoint3d& point);
    Acad::ErrorStatus removeLastSeg(AcGePoint3d& lastPoint);
    int numVertices() const;
    AcGePoint3d vertexAt(int index) const;
    Acad::ErrorStatus moveVertexAt(int index, const AcGePoint3d& point);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    AcGePoint3dArray& points, Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                    Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    // The element lines (and the end caps unless suppressed) as lines.
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    struct Element {
        double offset = 0.0; // from the vertices (left of the direction positive), justified and scaled
        AcCmColor color;
        AcDbObjectId linetype;
    };
    // The elements of the style, largest offset first.
    std::vector<Element> elements() const;
    AcDbObjectId styleToUse() const;
    // The vertex chain of one element.
    bool elementChain(double offset, std::vector<AcGePoint3d>& pts) const;

    std::vector<AcGePoint3d> m_verts;
    AcDbObjectId m_style;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_scale = 1.0;
    Adesk::Int16 m_just = Mline::kTop;
    bool m_closed = false, m_suppressStart = false, m_suppressEnd = false;
};
