#pragma once

#include <vector>

#include "db/AcDbEntity.h"
#include "db/AcDbObjectIterator.h"
#include "db/AcDbSequenceEnd.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeScale3d.h"

class AcDbAttribute;

// An insertion of a block: the block's entities placed by position, scale
// factors, rotation (about the normal, from its arbitrary-axis X direction)
// and normal. Attributes are owned sub-entities in the order they were
// appended, followed by a sequence end, as on the host.
class AcDbBlockReference : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockReference);

    AcDbBlockReference();
    AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
    ~AcDbBlockReference() override;

    AcDbObjectId blockTableRecord() const;
    virtual Acad::ErrorStatus setBlockTableRecord(AcDbObjectId blockId);
    AcGePoint3d position() const;
    virtual Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    AcGeScale3d scaleFactors() const;
    // A zero factor is refused (eInvalidInput).
    virtual Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
    double rotation() const;
    virtual Acad::ErrorStatus setRotation(double angle);
    AcGeVector3d normal() const;
    virtual Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    // Block coordinates to world: base point to position, then scale,
    // rotation and the plane of the normal.
    AcGeMatrix3d blockTransform() const;
    // Position, normal, rotation and scale factors from a matrix without
    // shear (eCannotScaleNonUniformly for one with shear).
    virtual Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& xform);

    // Takes ownership of the attribute. In a database it gets its id and stays
    // open for the caller to close.
    Acad::ErrorStatus appendAttribute(AcDbAttribute* attribute);
    Acad::ErrorStatus appendAttribute(AcDbObjectId& attributeId, AcDbAttribute* attribute);
    // In append order; the caller deletes the iterator.
    AcDbObjectIterator* attributeIterator() const;
    Acad::ErrorStatus openSequenceEnd(AcDbSequenceEnd*& seqEnd, AcDb::OpenMode mode);
    bool hasAttributes() const;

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
    // Transformed copies of the block's entities (attribute definitions
    // left out), then each visible attribute as a text.
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;

    AcRxObject* clone() const override;
    void subObjectAdded() override;
    Acad::ErrorStatus subErase(Adesk::Boolean erasing) override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    void getDxfSubEntities(AcDbObjectIdArray& ids) const override;
    // The INSERT fields up to the normal (the multiple insert adds its own).
    void dxfOutInsertFields(AcDbDxfFiler* filer, const ACHAR* subclass) const;
    // Copies of the block's entities under a matrix (explode and the grid of
    // a multiple insert).
    Acad::ErrorStatus explodeWith(const AcGeMatrix3d& xform, AcDbVoidPtrArray& entitySet) const;
    // Adds the extents of the visible attributes.
    void addAttributeExtents(AcDbExtents& all) const;
    // The base point of the block (its origin), or the world origin.
    AcGePoint3d blockBasePoint() const;

private:
    std::vector<AcDbObjectId> m_attrIds;
    std::vector<AcDbAttribute*> m_pending;
    AcDbObjectId m_seqEnd;
    AcDbObjectId m_block;
    AcGePoint3d m_position;
    AcGeScale3d m_scale;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_rotation = 0.0;
};

// A rectangular grid of insertions of one block.
class AcDbMInsertBlock : public AcDbBlockReference {
public:
    ACRX_DECLARE_MEMBERS(AcDbMInsertBlock);

    AcDbMInsertBlock();
    AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord, Adesk::UInt16 columns,
                     Adesk::UInt16 rows, double columnSpacing, double rowSpacing);
    ~AcDbMInsertBlock() override;

    Adesk::UInt16 columns() const;
    Acad::ErrorStatus setColumns(Adesk::UInt16 columns);
    Adesk::UInt16 rows() const;
    Acad::ErrorStatus setRows(Adesk::UInt16 rows);
    double columnSpacing() const;
    Acad::ErrorStatus setColumnSpacing(double spacing);
    double rowSpacing() const;
    Acad::ErrorStatus setRowSpacing(double spacing);

    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    Adesk::UInt16 m_columns = 1, m_rows = 1;
    double m_columnSpacing = 0.0, m_rowSpacing = 0.0;
};
