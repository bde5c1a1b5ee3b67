// The stand-in's draw contexts: they record the primitives an entity draws,
// with the sub-entity traits in force, so that the host's display, the
// drawing picture and tests can see what was drawn.
#pragma once

#include <string>
#include <vector>

#include "db/AcGi.h"

class AcDbEntity;

namespace cvgi {

struct Primitive {
    enum class Kind { Circle, Arc, Polyline, Polygon, Text, Shell };
    Kind kind = Kind::Polyline;
    std::vector<AcGePoint3d> points; // polyline, polygon and shell vertices; text position
    AcGePoint3d center;
    double radius = 0;
    AcGeVector3d normal = AcGeVector3d::kZAxis;
    AcGeVector3d direction; // arc start vector, text direction
    double sweep = 0;
    AcGiArcType arcType = kAcGiArcSimple;
    std::wstring text;
    double height = 0, widthFactor = 1, oblique = 0;
    std::wstring font;
    std::vector<Adesk::Int32> faces;
    Adesk::LongPtr baseMarker = -1;
    // The traits in force.
    Adesk::UInt16 color = 256;
    AcDbObjectId layer, linetype;
    Adesk::LongPtr marker = 0;
    AcGiFillType fill = kAcGiFillNever;
};

// Traits and primitives of one drawing.
struct Recording {
    std::vector<Primitive> primitives;
    Adesk::UInt16 color = 256;
    AcDbObjectId layer, linetype;
    Adesk::LongPtr marker = 0;
    AcGiFillType fill = kAcGiFillNever;
    AcDb::LineWeight lineWeight = AcDb::kLnWtByLayer;
    double linetypeScale = 1.0;

    Primitive& add(Primitive::Kind kind);
};

class Traits : public AcGiSubEntityTraits {
public:
    explicit Traits(Recording& r) : m_r(r) {}
    void setColor(Adesk::UInt16 color) override { m_r.color = color; }
    void setLayer(AcDbObjectId id) override { m_r.layer = id; }
    void setLineType(AcDbObjectId id) override { m_r.linetype = id; }
    void setSelectionMarker(Adesk::LongPtr marker) override { m_r.marker = marker; }
    void setFillType(AcGiFillType fill) override { m_r.fill = fill; }
    void setLineWeight(AcDb::LineWeight w) override { m_r.lineWeight = w; }
    void setLineTypeScale(double scale) override { m_r.linetypeScale = scale; }
    Adesk::UInt16 color() const override { return m_r.color; }
    AcDbObjectId layerId() const override { return m_r.layer; }
    AcDbObjectId lineTypeId() const override { return m_r.linetype; }
    AcGiFillType fillType() const override { return m_r.fill; }
    AcDb::LineWeight lineWeight() const override { return m_r.lineWeight; }
    double lineTypeScale() const override { return m_r.linetypeScale; }

private:
    Recording& m_r;
};

// Records into `r` (world or viewport geometry by Base).
template <class Base> class Geometry : public Base {
public:
    explicit Geometry(Recording& r) : m_r(r) {}
    Adesk::Boolean circle(const AcGePoint3d& center, double radius,
                          const AcGeVector3d& normal) const override;
    Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                               const AcGeVector3d& startVector, double sweepAngle,
                               AcGiArcType arcType) const override;
    Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* points, const AcGeVector3d* normal,
                            Adesk::LongPtr baseMarker) const override;
    Adesk::Boolean polygon(Adesk::UInt32 n, const AcGePoint3d* points) const override;
    Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                        const AcGeVector3d& direction, double height, double width, double oblique,
                        const ACHAR* msg) const override;
    Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                        const AcGeVector3d& direction, const ACHAR* msg, Adesk::Int32 length,
                        Adesk::Boolean raw, const AcGiTextStyle& style) const override;
    Adesk::Boolean shell(Adesk::Int32 nbVertex, const AcGePoint3d* points, Adesk::Int32 faceListSize,
                         const Adesk::Int32* faces, const AcGiEdgeData*, const AcGiFaceData*,
                         const AcGiVertexData*, const resbuf*, bool) const override;

private:
    Recording& m_r;
};

// A world draw context for one regeneration (or one drag sample).
class WorldDraw : public AcGiWorldDraw {
public:
    explicit WorldDraw(bool dragging = false, AcGiRegenType type = kAcGiStandardDisplay)
        : m_dragging(dragging), m_type(type) {}
    AcGiRegenType regenType() const override { return m_type; }
    Adesk::Boolean regenAbort() const override { return false; }
    AcGiSubEntityTraits& subEntityTraits() const override { return m_traits; }
    AcGiGeometry* rawGeometry() const override { return &m_geometry; }
    Adesk::Boolean isDragging() const override { return m_dragging; }
    Adesk::UInt32 numberOfIsolines() const override { return 4; }
    AcGiWorldGeometry& geometry() const override { return m_geometry; }

    Recording& recording() { return m_recording; }
    const std::vector<Primitive>& primitives() const { return m_recording.primitives; }

private:
    bool m_dragging;
    AcGiRegenType m_type;
    mutable Recording m_recording;
    mutable Traits m_traits{m_recording};
    mutable Geometry<AcGiWorldGeometry> m_geometry{m_recording};
};

// A viewport draw context: the viewport's display rectangle as given.
class ViewportDraw : public AcGiViewportDraw, private AcGiViewport {
public:
    ViewportDraw(const AcGePoint2d& lowerLeft, const AcGePoint2d& upperRight, bool dragging = false)
        : m_lowerLeft(lowerLeft), m_upperRight(upperRight), m_dragging(dragging) {}
    AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
    Adesk::Boolean regenAbort() const override { return false; }
    AcGiSubEntityTraits& subEntityTraits() const override { return m_traits; }
    AcGiGeometry* rawGeometry() const override { return &m_geometry; }
    Adesk::Boolean isDragging() const override { return m_dragging; }
    Adesk::UInt32 numberOfIsolines() const override { return 4; }
    AcGiViewportGeometry& geometry() const override { return m_geometry; }
    AcGiViewport& viewport() const override { return const_cast<ViewportDraw&>(*this); }
    Adesk::UInt32 sequenceNumber() const override { return 0; }
    void getViewportDcsCorners(AcGePoint2d& lowerLeft, AcGePoint2d& upperRight) const override {
        lowerLeft = m_lowerLeft;
        upperRight = m_upperRight;
    }
    Adesk::UInt32 viewportId() const override { return 2; }

    Recording& recording() { return m_recording; }
    const std::vector<Primitive>& primitives() const { return m_recording.primitives; }

private:
    AcGePoint2d m_lowerLeft, m_upperRight;
    bool m_dragging;
    mutable Recording m_recording;
    mutable Traits m_traits{m_recording};
    mutable Geometry<AcGiViewportGeometry> m_geometry{m_recording};
};

// Draws an entity as the host's display does: worldDraw, and viewportDraw
// in `viewport` when worldDraw leaves the rest to it (returns false). The
// traits start as the entity's colour, layer and linetype.
void drawEntity(AcDbEntity* entity, WorldDraw& world, ViewportDraw& viewport);

// One line per primitive, for tests and diagnostics ("circle 0,0,0 r5 c1").
std::wstring describe(const std::vector<Primitive>& primitives);

} // namespace cvgi
