#pragma once

#include "db/AcArray.h"
#include "db/AcCmColor.h"
#include "db/AcDbObject.h"

class AcDbExtents;
class AcGeMatrix3d;
class AcGePlane;
class AcGePoint3d;
class AcGeVector3d;

// A path to a sub-entity (kept minimal: highlighting takes the null path).
class AcDbFullSubentPath {
public:
    AcDbFullSubentPath() = default;
    bool isNull() const { return m_ids.isEmpty(); }
    AcDbObjectIdArray& objectIds() { return m_ids; }
    const AcDbObjectIdArray& objectIds() const { return m_ids; }

private:
    AcDbObjectIdArray m_ids;
};
extern const AcDbFullSubentPath kNullSubent;

// A graphical object of a block. Common properties here; the geometry
// interface is virtual and answers eNotImplementedYet until a class provides it.
class AcDbEntity : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbEntity);

    AcDbEntity();
    ~AcDbEntity() override;

    AcDbObjectId blockId() const { return ownerId(); }

    // Colour.
    AcCmColor color() const { return m_color; }
    virtual Acad::ErrorStatus setColor(const AcCmColor& color, Adesk::Boolean doSubents = true);
    Adesk::UInt16 colorIndex() const { return m_color.colorIndex(); }
    virtual Acad::ErrorStatus setColorIndex(Adesk::UInt16 color, Adesk::Boolean doSubents = true);

    // Layer: by name in the entity's database (the working database while it
    // is in none); eKeyNotFound when there is no such layer. Hidden layers
    // only with allowHiddenLayer.
    AcDbObjectId layerId() const { return m_layerId; }
    // The layer's name (empty when unset); the returned text is the caller's.
    ACHAR* layer() const;
    std::wstring layerName() const;
    virtual Acad::ErrorStatus setLayer(const ACHAR* newVal, Adesk::Boolean doSubents = true,
                                       bool allowHiddenLayer = false);
    virtual Acad::ErrorStatus setLayer(AcDbObjectId newVal, Adesk::Boolean doSubents = true,
                                       bool allowHiddenLayer = false);

    // Linetype.
    AcDbObjectId linetypeId() const { return m_linetypeId; }
    ACHAR* linetype() const;
    std::wstring linetypeName() const;
    virtual Acad::ErrorStatus setLinetype(const ACHAR* newVal, Adesk::Boolean doSubents = true);
    virtual Acad::ErrorStatus setLinetype(AcDbObjectId newVal, Adesk::Boolean doSubents = true);
    double linetypeScale() const { return m_ltscale; }
    virtual Acad::ErrorStatus setLinetypeScale(double newval, Adesk::Boolean doSubents = true);

    // Lineweight.
    AcDb::LineWeight lineWeight() const { return m_lineweight; }
    virtual Acad::ErrorStatus setLineWeight(AcDb::LineWeight newVal, Adesk::Boolean doSubents = true);

    // Visibility.
    AcDb::Visibility visibility() const { return m_visibility; }
    virtual Acad::ErrorStatus setVisibility(AcDb::Visibility newVal, Adesk::Boolean doSubents = true);

    // Layer, colour, linetype, linetype scale, lineweight and visibility of another entity.
    Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* pEntity, Adesk::Boolean doSubents = true);
    // Current layer, colour, linetype, linetype scale and lineweight of the
    // database (the entity's own, else the given one, else the working
    // database); then subSetDatabaseDefaults for class-specific defaults.
    void setDatabaseDefaults();
    void setDatabaseDefaults(AcDbDatabase* pDb);
    virtual void subSetDatabaseDefaults(AcDbDatabase* /*pDb*/) {}

    // Highlighting (recorded, drawn by nobody).
    Acad::ErrorStatus highlight(const AcDbFullSubentPath& subId = kNullSubent,
                                const Adesk::Boolean highlightAll = false) const;
    Acad::ErrorStatus unhighlight(const AcDbFullSubentPath& subId = kNullSubent,
                                  const Adesk::Boolean highlightAll = false) const;
    bool isHighlighted() const { return m_highlighted; }
    // Draws the entity now (a graphics request, counted).
    Acad::ErrorStatus draw();

    // Geometry interface.
    virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
    // Default: clone(), then transformBy on the copy.
    virtual Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const;
    virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
    virtual Acad::ErrorStatus intersectWith(const AcDbEntity* pEnt, AcDb::Intersect intType,
                                            AcGePoint3dArray& points, Adesk::GsMarker thisGsMarker = 0,
                                            Adesk::GsMarker otherGsMarker = 0) const;
    virtual Acad::ErrorStatus intersectWith(const AcDbEntity* pEnt, AcDb::Intersect intType,
                                            const AcGePlane& projPlane, AcGePoint3dArray& points,
                                            Adesk::GsMarker thisGsMarker = 0,
                                            Adesk::GsMarker otherGsMarker = 0) const;
    virtual Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const;
    virtual Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
    virtual Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                            AcDbIntArray& geomIds) const;
    virtual Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
    // New entities (caller owns) that together replace this one.
    virtual Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const;
    // Prints the entity's data through the host's text output.
    virtual void list() const;

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    // Prints the common properties (for list()).
    void listCommon() const;
    // DXF: owned sub-entities written as records of their own right after this
    // entity (vertices and sequence end, attributes ...).
    virtual void getDxfSubEntities(AcDbObjectIdArray& /*ids*/) const {}

private:
    friend class AcDbImpl;
    AcCmColor m_color;
    AcDbObjectId m_layerId;
    AcDbObjectId m_linetypeId;
    double m_ltscale = 1.0;
    AcDb::LineWeight m_lineweight = AcDb::kLnWtByLayer;
    AcDb::Visibility m_visibility = AcDb::kVisible;
    mutable bool m_highlighted = false;
};

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& pEnt, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
