// The drawing interface: what an entity's worldDraw / viewportDraw gets to
// draw itself with. The host hands the entity a draw context whose geometry
// takes the primitives (circle, arc, polyline, polygon, text, shell) with the
// current sub-entity traits (colour, layer, linetype, selection marker,
// fill). The stand-in records what was drawn.
#pragma once

#include <string>

#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcGiDrawable.h"
#include "db/Adesk.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbDatabase;
struct resbuf;

enum AcGiRegenType {
    eAcGiRegenTypeInvalid = 0,
    kAcGiStandardDisplay = 2,
    kAcGiHideOrShadeCommand = 3,
    kAcGiRenderCommand = 4,
    kAcGiForExplode = 5,
    kAcGiSaveWorldDrawForProxy = 6,
};

enum AcGiFillType { kAcGiFillAlways = 1, kAcGiFillNever = 2 };

enum AcGiArcType { kAcGiArcSimple = 0, kAcGiArcSector = 1, kAcGiArcChord = 2 };

// A text style for drawing texts: font file, size, width factor, obliquing.
class AcGiTextStyle {
public:
    AcGiTextStyle() = default;
    explicit AcGiTextStyle(AcDbDatabase* db) { (void)db; }
    virtual ~AcGiTextStyle() = default;

    // Takes the font and the other settings of the text style record named
    // styleName (its font file name when there is no such record); 0 when
    // the font is found nowhere, else a non-zero code as on the host.
    int loadStyleRec(AcDbDatabase* db = nullptr) const;

    void setTextSize(double size) { m_textSize = size; }
    double textSize() const { return m_textSize; }
    void setXScale(double xScale) { m_xScale = xScale; }
    double xScale() const { return m_xScale; }
    void setObliquingAngle(double angle) { m_oblique = angle; }
    double obliquingAngle() const { return m_oblique; }
    void setTrackingPercent(double percent) { m_tracking = percent; }
    double trackingPercent() const { return m_tracking; }
    void setBackward(bool backward) { m_backward = backward; }
    bool isBackward() const { return m_backward; }
    void setUpsideDown(bool upsideDown) { m_upsideDown = upsideDown; }
    bool isUpsideDown() const { return m_upsideDown; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    bool isVertical() const { return m_vertical; }
    Acad::ErrorStatus setFileName(const ACHAR* name) {
        m_fileName = name ? name : L"";
        return Acad::eOk;
    }
    const ACHAR* fileName() const { return m_fileName.c_str(); }
    Acad::ErrorStatus setBigFontFileName(const ACHAR* name) {
        m_bigFont = name ? name : L"";
        return Acad::eOk;
    }
    const ACHAR* bigFontFileName() const { return m_bigFont.c_str(); }
    Acad::ErrorStatus setStyleName(const ACHAR* name) {
        m_styleName = name ? name : L"";
        return Acad::eOk;
    }
    const ACHAR* styleName() const { return m_styleName.c_str(); }

private:
    double m_textSize = 1.0;
    double m_xScale = 1.0;
    double m_oblique = 0.0;
    double m_tracking = 1.0;
    bool m_backward = false;
    bool m_upsideDown = false;
    bool m_vertical = false;
    mutable std::wstring m_fileName;
    std::wstring m_bigFont;
    std::wstring m_styleName;
};

// Properties of what is drawn next.
class AcGiSubEntityTraits {
public:
    virtual ~AcGiSubEntityTraits() = default;
    virtual void setColor(Adesk::UInt16 color) = 0;
    virtual void setLayer(AcDbObjectId layerId) = 0;
    virtual void setLineType(AcDbObjectId linetypeId) = 0;
    virtual void setSelectionMarker(Adesk::LongPtr marker) = 0;
    virtual void setFillType(AcGiFillType fillType) = 0;
    virtual void setLineWeight(AcDb::LineWeight lineWeight) = 0;
    virtual void setLineTypeScale(double scale = 1.0) = 0;
    virtual Adesk::UInt16 color() const = 0;
    virtual AcDbObjectId layerId() const = 0;
    virtual AcDbObjectId lineTypeId() const = 0;
    virtual AcGiFillType fillType() const = 0;
    virtual AcDb::LineWeight lineWeight() const = 0;
    virtual double lineTypeScale() const = 0;
};

class AcGiEdgeData;
class AcGiFaceData;
class AcGiVertexData;

// The primitives. Each returns true when the drawing should stop (the
// user aborted the regeneration), as on the host.
class AcGiGeometry {
public:
    virtual ~AcGiGeometry() = default;
    virtual Adesk::Boolean circle(const AcGePoint3d& center, double radius,
                                  const AcGeVector3d& normal) const = 0;
    virtual Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                                       const AcGeVector3d& startVector, double sweepAngle,
                                       AcGiArcType arcType = kAcGiArcSimple) const = 0;
    virtual Adesk::Boolean polyline(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList,
                                    const AcGeVector3d* pNormal = nullptr,
                                    Adesk::LongPtr lBaseSubEntMarker = -1) const = 0;
    virtual Adesk::Boolean polygon(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList) const = 0;
    virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                                const AcGeVector3d& direction, double height, double width, double oblique,
                                const ACHAR* pMsg) const = 0;
    virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                                const AcGeVector3d& direction, const ACHAR* pMsg, Adesk::Int32 length,
                                Adesk::Boolean raw, const AcGiTextStyle& pTextStyle) const = 0;
    // Faces: a count of vertices, then their indices (a negative count is
    // a hole), repeated.
    virtual Adesk::Boolean shell(Adesk::Int32 nbVertex, const AcGePoint3d* pVertexList,
                                 Adesk::Int32 faceListSize, const Adesk::Int32* pFaceList,
                                 const AcGiEdgeData* pEdgeData = nullptr,
                                 const AcGiFaceData* pFaceData = nullptr,
                                 const AcGiVertexData* pVertexData = nullptr, const resbuf* pResbuf = nullptr,
                                 bool bAutoGenerateNormals = true) const = 0;
};

class AcGiWorldGeometry : public AcGiGeometry {};
class AcGiViewportGeometry : public AcGiGeometry {};

class AcGiCommonDraw {
public:
    virtual ~AcGiCommonDraw() = default;
    virtual AcGiRegenType regenType() const = 0;
    virtual Adesk::Boolean regenAbort() const = 0;
    virtual AcGiSubEntityTraits& subEntityTraits() const = 0;
    virtual AcGiGeometry* rawGeometry() const = 0;
    virtual Adesk::Boolean isDragging() const = 0;
    virtual Adesk::UInt32 numberOfIsolines() const = 0;
};

class AcGiWorldDraw : public AcGiCommonDraw {
public:
    virtual AcGiWorldGeometry& geometry() const = 0;
};

class AcGiViewport {
public:
    virtual ~AcGiViewport() = default;
    // The viewport's corners in display coordinates.
    virtual void getViewportDcsCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const = 0;
    virtual Adesk::UInt32 viewportId() const = 0;
};

class AcGiViewportDraw : public AcGiCommonDraw {
public:
    virtual AcGiViewportGeometry& geometry() const = 0;
    virtual AcGiViewport& viewport() const = 0;
    virtual Adesk::UInt32 sequenceNumber() const = 0;
};
