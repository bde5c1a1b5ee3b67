#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/AcCmColor.h"
#include "db/AcDbDimVars.h"
#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint3d.h"

namespace cvdb {
struct TextBlock;
}

// The dimension family. Every dimension has a style, an optional text (empty
// or containing "<>" for the measured value), a text position that is either
// the default one or set by the user, and an anonymous block ("*D<n>") with
// the lines, arrow heads and text that show it. The dimension variables are
// the style's unless overridden; overrides are kept as the host keeps them:
// the "ACAD" extended data sub-group "DSTYLE" with pairs of (1070 group code)
// and the value (1070, 1040, 1000 or 1005 handle).
class AcDbDimension : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimension);

    ~AcDbDimension() override;

    AcDbObjectId dimensionStyle() const;
    Acad::ErrorStatus setDimensionStyle(AcDbObjectId style);
    // The text; the returned copy belongs to the caller (delete[]).
    ACHAR* dimensionText() const;
    const std::wstring& dimensionTextConst() const;
    Acad::ErrorStatus setDimensionText(const ACHAR* text);
    AcGePoint3d textPosition() const;
    Acad::ErrorStatus setTextPosition(const AcGePoint3d& position);
    bool isUsingDefaultTextPosition() const;
    Acad::ErrorStatus useDefaultTextPosition();
    Acad::ErrorStatus useSetTextPosition();
    double textRotation() const;
    Acad::ErrorStatus setTextRotation(double angle);
    double horizontalRotation() const;
    Acad::ErrorStatus setHorizontalRotation(double angle);
    AcGeVector3d normal() const;
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double elevation() const;
    Acad::ErrorStatus setElevation(double elevation);

    // The block that shows the dimension (null until it is made).
    AcDbObjectId dimBlockId() const;
    Acad::ErrorStatus setDimBlockId(const AcDbObjectId& blockId);
    // Remakes the block from the current definition (dimension in a database).
    Acad::ErrorStatus recomputeDimBlock(bool forceUpdate = true);
    // The measured value: length, or angle in radians.
    virtual Acad::ErrorStatus measurement(double& value) const = 0;
    // The text as shown ("<>" and an empty text replaced by the formatted value).
    std::wstring formattedText() const;

    // Every dimension variable: the override when there is one, else the
    // style's value; setters write an override (removed again when the value
    // equals the style's).
    ACDB_DIMVARS(ACDB_DIMVAR_DECLARE)
    // Names of the arrow blocks ("." when none).
    std::wstring dimblkName() const;
    std::wstring dimblk1Name() const;
    std::wstring dimblk2Name() const;
    // Raw access to the overrides: a new resbuf of the kind of the variable
    // (caller frees) or null when there is none; removal by code.
    resbuf* dimVarOverride(int code) const;
    Acad::ErrorStatus removeDimVarOverride(int code);

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    AcGePoint3dArray& points, Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    Acad::ErrorStatus intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                    const AcGePlane& projPlane, AcGePoint3dArray& points,
                                    Adesk::GsMarker thisGsMarker = 0,
                                    Adesk::GsMarker otherGsMarker = 0) const override;
    // Defining points, then the text position.
    Acad::ErrorStatus getStretchPoints(AcGePoint3dArray& stretchPoints) const override;
    Acad::ErrorStatus moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    Acad::ErrorStatus getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                    AcDbIntArray& geomIds) const override;
    Acad::ErrorStatus moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
    // Copies of the entities of the dimension's block (made afresh when it has none).
    Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;

    // A copy outside the database; it gets a block of its own when appended.
    AcRxObject* clone() const override;
    void subSetDatabaseDefaults(AcDbDatabase* pDb) override;
    void subObjectAdded() override;
    Acad::ErrorStatus subClose() override;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Entities that show the dimension, new (caller owns), in world coordinates.
    void buildGeometry(std::vector<AcDbEntity*>& out) const;

protected:
    AcDbDimension();

    // Kind-specific parts.
    virtual int dxfKind() const = 0;             // DXF group 70 type (0-6)
    virtual AcGePoint3d dxfDefPoint() const = 0; // DXF group 10
    virtual void dxfOutKind(AcDbDxfFiler* filer) const = 0;
    virtual void kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                              double& textAngle) const = 0;
    virtual void getDefPoints(std::vector<AcGePoint3d>& pts) const = 0;
    virtual void setDefPoint(int index, const AcGePoint3d& pt) = 0;
    virtual bool isAngular() const { return false; }
    virtual const ACHAR* textPrefix() const { return L""; }
    // The direction in which a text placed by the user grows when a
    // tolerance lengthens it (its near end staying), zero for both ways.
    virtual AcGeVector3d textGrowth() const { return AcGeVector3d(); }
    // The text as drawn about its position: plain, or with its tolerance
    // or limits as pieces of their own.
    cvdb::TextBlock textBlock() const;
    // From the stored text point to the middle of the text as drawn: a
    // placed text whose tolerance lengthens it grows along textGrowth, its
    // near end held, so its middle (the text position users and files see)
    // lies half the added length beyond the stored point.
    AcGeVector3d textShift() const;
    // A kind whose text grows along its own points keeps a placed text's
    // middle where it is while they change: the middle before, then held.
    AcGePoint3d placedTextMiddle() const;
    void holdTextMiddle(const AcGePoint3d& middle);

    // Drawing helpers for the kinds.
    void addLine(std::vector<AcDbEntity*>& out, const AcGePoint3d& a, const AcGePoint3d& b) const;
    // An arrow head with its tip at tip, pointing along dir.
    void addArrow(std::vector<AcDbEntity*>& out, const AcGePoint3d& tip, const AcGeVector3d& dir) const;
    double effectiveScale() const;
    // Marks the block out of date (remade when the dimension is closed).
    void changed();
    // Filing of the kinds: a version byte.
    static Acad::ErrorStatus checkVersion(AcDbDwgFiler* filer);

private:
    // The value of a variable as the style record's getByCode gives it
    // (caller frees): the override, else the style's, else the default.
    resbuf* effectiveValue(int code) const;
    resbuf* styleValue(int code) const;
    // Sets (value in getByCode form, taken over) or removes (null) an override.
    Acad::ErrorStatus setVar(int code, resbuf* value);
    Acad::ErrorStatus setBlockVarByName(int code, const ACHAR* name);
    AcDbObjectId styleToUse() const;
    // Whether the dimension still names records of another drawing: a copy
    // on its way in, whose ids are translated after it was added. Its
    // picture is made once they are.
    bool namesOtherDatabase() const;

    std::wstring m_text;
    AcDbObjectId m_style, m_dimBlock;
    AcGePoint3d m_textPos;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_textRotation = 0.0, m_horizRotation = 0.0, m_elevation = 0.0;
    bool m_defaultTextPos = true;
    bool m_blockStale = true;
    mutable std::map<int, std::wstring> m_textCache; // values of text variables handed out
};

// Every kind, so that this header gives the whole family as the host's does.
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbDiametricDimension.h"
