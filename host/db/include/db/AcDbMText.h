#pragma once

#include <string>

#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint3d.h"

// Pieces and outlines of the entities: the library's own geometry.
namespace cvdb {
class CurvePath;
}

// Multi-line text: contents with inline format codes, placed at its
// location by one of nine attachment points, wrapped at its width.
class AcDbMText : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbMText);

    enum AttachmentPoint {
        kTopLeft = 1,
        kTopCenter = 2,
        kTopRight = 3,
        kMiddleLeft = 4,
        kMiddleCenter = 5,
        kMiddleRight = 6,
        kBottomLeft = 7,
        kBottomCenter = 8,
        kBottomRight = 9
    };
    enum FlowDirection { kLtoR = 1, kRtoL = 2, kTtoB = 3, kBtoT = 4, kByStyle = 5 };
    // Line spacing: at least (1) or exactly (2) the factor times the normal.
    enum LineSpacingStyle { kAtLeast = 1, kExactly = 2 };

    AcDbMText();
    ~AcDbMText() override;

    AcGePoint3d location() const;
    Acad::ErrorStatus setLocation(const AcGePoint3d& point);
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    // The direction of the text's X axis (in the plane of the normal).
    AcGeVector3d direction() const;
    Acad::ErrorStatus setDirection(const AcGeVector3d& direction);
    // Angle of the direction from the arbitrary-axis X of the normal.
    double rotation() const;
    Acad::ErrorStatus setRotation(double angle);
    double width() const;
    Acad::ErrorStatus setWidth(double width);
    double textHeight() const;
    Acad::ErrorStatus setTextHeight(double height);
    AttachmentPoint attachment() const;
    Acad::ErrorStatus setAttachment(AttachmentPoint attachment);
    FlowDirection flowDirection() const;
    Acad::ErrorStatus setFlowDirection(FlowDirection direction);
    AcDbObjectId textStyle() const;
    Acad::ErrorStatus setTextStyle(AcDbObjectId style);
    LineSpacingStyle lineSpacingStyle() const;
    Acad::ErrorStatus setLineSpacingStyle(LineSpacingStyle style);
    double lineSpacingFactor() const;
    Acad::ErrorStatus setLineSpacingFactor(double factor);
    // The contents with format codes; the returned copy belongs to the caller (delete[]).
    ACHAR* contents() const;
    const std::wstring& contentsConst() const;
    Acad::ErrorStatus setContents(const ACHAR* text);

    // Inline format codes.
    static const ACHAR* obliqueChange() { return L"\\Q"; }
    static const ACHAR* widthChange() { return L"\\W"; }
    static const ACHAR* trackChange() { return L"\\T"; }
    static const ACHAR* heightChange() { return L"\\H"; }
    static const ACHAR* fontChange() { return L"\\F"; }
    static const ACHAR* colorChange() { return L"\\C"; }
    static const ACHAR* alignChange() { return L"\\A"; }
    static const ACHAR* lineBreak() { return L"\\n"; }
    static const ACHAR* paragraphBreak() { return L"\\P"; }
    static const ACHAR* nonBreakSpace() { return L"\\~"; }
    static const ACHAR* blockBegin() { return L"{"; }
    static const ACHAR* blockEnd() { return L"}"; }
    static const ACHAR* underlineOn() { return L"\\L"; }
    static const ACHAR* underlineOff() { return L"\\l"; }
    static const ACHAR* overlineOn() { return L"\\O"; }
    static const ACHAR* overlineOff() { return L"\\o"; }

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

private:
    friend class AcDbImpl; // the geometry of the library reaches the outline through it
    // The text box (estimated: no fonts in the stand-in).
    bool buildOutline(cvdb::CurvePath& path) const;

    AcGePoint3d m_location;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    AcGeVector3d m_direction{1.0, 0.0, 0.0};
    std::wstring m_contents;
    AcDbObjectId m_style;
    double m_width = 0.0;
    double m_height = 2.5;
    double m_spacingFactor = 1.0;
    Adesk::Int16 m_attachment = kTopLeft;
    Adesk::Int16 m_flow = kLtoR;
    Adesk::Int16 m_spacingStyle = kAtLeast;
    bool m_styleSet = false, m_heightSet = false;
};
