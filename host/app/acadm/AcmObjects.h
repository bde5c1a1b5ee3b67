// The mechanical add-on's drawing objects: part references (a part of the
// parts list, placed in the drawing), balloons (the item number of a part,
// pointing at one of its references) and parts lists (the table of items).
// They are entities of their own classes ("ACMPARTREF", "ACMBALLOON",
// "ACMPARTLIST"), filed in the drawing and written to DXF with their data.
#pragma once

#include <string>
#include <vector>

#include "db/AcDbEntity.h"
#include "ge/AcGePoint3d.h"

// A part reference. Several references may stand for the same part: a
// reference made for an existing one names it as its master, and the part is
// the one of the first reference of that chain.
class AcmPartRef : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcmPartRef);
    AcmPartRef();
    ~AcmPartRef() override;

    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    std::wstring name() const;
    Acad::ErrorStatus setName(const std::wstring& name);
    AcDbObjectId master() const;
    Acad::ErrorStatus setMaster(const AcDbObjectId& master);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& points, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;

private:
    AcGePoint3d m_position;
    std::wstring m_name;
    AcDbObjectId m_master;
};

// A balloon: its circle's centre, the point of the reference it points at,
// the reference and the item number it shows.
class AcmBalloon : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcmBalloon);
    AcmBalloon();
    ~AcmBalloon() override;

    static constexpr double kRadius = 5.0;

    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    AcGePoint3d anchor() const;
    Acad::ErrorStatus setAnchor(const AcGePoint3d& anchor);
    AcDbObjectId partRef() const;
    Acad::ErrorStatus setPartRef(const AcDbObjectId& ref);
    int item() const;
    Acad::ErrorStatus setItem(int item);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;

private:
    AcGePoint3d m_position;
    AcGePoint3d m_anchor;
    AcDbObjectId m_partRef;
    int m_item = 0;
};

// One row of a parts list.
struct AcmPartRow {
    int item = 0;
    int quantity = 0;
    std::wstring name;
};

// A parts list: a table growing upwards from its lower left corner, a
// heading row on top of the items.
class AcmPartList : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcmPartList);
    AcmPartList();
    ~AcmPartList() override;

    static constexpr double kRowHeight = 7.0;
    static constexpr double kWidth = 90.0;

    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    std::vector<AcmPartRow> rows() const;
    Acad::ErrorStatus setRows(std::vector<AcmPartRow> rows);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* draw) override;

private:
    AcGePoint3d m_position;
    std::vector<AcmPartRow> m_rows;
};

// Registers and removes the three classes.
void AcmRegisterClasses();
void AcmRemoveClasses();
