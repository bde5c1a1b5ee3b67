#pragma once

#include <string>

#include "db/AcDbEntity.h"
#include "db/AcDbEntityEnums.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint3d.h"

// Pieces and outlines of the entities: the library's own geometry.
namespace cvdb {
class CurvePath;
}

// A single line of text. Position and alignment point in world
// coordinates; the rotation is measured in the plane of the normal from its
// arbitrary-axis X direction.
class AcDbText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbText);

    AcDbText();
    AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
             double height = 0.0, double rotation = 0.0);
    ~AcDbText() override;

    AcGePoint3d position() const;
    Acad::ErrorStatus setPosition(const AcGePoint3d& position);
    AcGePoint3d alignmentPoint() const;
    Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& point);
    Adesk::Boolean isDefaultAlignment() const;
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double thickness() const;
    Acad::ErrorStatus setThickness(double thickness);
    double oblique() const;
    Acad::ErrorStatus setOblique(double angle);
    double rotation() const;
    Acad::ErrorStatus setRotation(double angle);
    double height() const;
    Acad::ErrorStatus setHeight(double height);
    double widthFactor() const;
    Acad::ErrorStatus setWidthFactor(double factor);
    Adesk::Boolean isMirroredInX() const;
    Acad::ErrorStatus mirrorInX(Adesk::Boolean mirror);
    Adesk::Boolean isMirroredInY() const;
    Acad::ErrorStatus mirrorInY(Adesk::Boolean mirror);
    AcDb::TextHorzMode horizontalMode() const;
    Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
    AcDb::TextVertMode verticalMode() const;
    Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
    AcDbObjectId textStyle() const;
    Acad::ErrorStatus setTextStyle(AcDbObjectId style);
    // The text; the returned copy belongs to the caller (delete[]).
    ACHAR* textString() const;
    const std::wstring& textStringConst() const;
    Acad::ErrorStatus setTextString(const ACHAR* text);

    // Text style and height of the database, unless set before.
    void subSetDatabaseDefaults(AcDbDatabase* pDb) override;

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    // The corners of the text's box: top left, top right, bottom left,
    // bottom right (eDegenerateGeometry for a text that shows nothing).
    Acad::ErrorStatus getBoundingPoints(AcGePoint3dArray& points) const;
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

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

protected:
    // The common text fields in DXF (subclass AcDbText), without the second
    // AcDbText part that only TEXT has.
    void dxfOutTextFields(AcDbDxfFiler* filer, bool verticalModeHere) const;
    // Copies the text fields (for attributes made from definitions).
    void copyTextFrom(const AcDbText& other);

private:
    friend class AcDbImpl; // the geometry of the library reaches the outline through it
    // The text box as four edges (an estimate: the stand-in has no fonts).
    bool buildOutline(cvdb::CurvePath& path) const;

    AcGePoint3d m_position, m_alignment;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    std::wstring m_text;
    AcDbObjectId m_style;
    double m_height = 2.5;
    double m_rotation = 0.0;
    double m_widthFactor = 1.0;
    double m_oblique = 0.0;
    double m_thickness = 0.0;
    Adesk::Int16 m_generation = 0; // 2 mirrored in X, 4 mirrored in Y
    Adesk::Int16 m_horz = 0, m_vert = 0;
    bool m_styleSet = false, m_heightSet = false;
};
