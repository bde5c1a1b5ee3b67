// The previews of circles, arcs and ellipses. Unlike the line jigs they do
// not drag the database entity: each reshapes an entity of its own kind that
// lives only in memory and draws it in its world draw. What Start appends is
// an empty placeholder of the same kind, which the state's action gives its
// final geometry from the accepted points (or erases).
#pragma once

#include <memory>

#include "engine/input/JigEntity.h"

class AcDbArc;
class AcDbCircle;
class AcDbEllipse;

// Point 0 the centre; the radius follows the cursor.
class JigCircle : public JigEntity {
public:
    JigCircle();
    ~JigCircle() override;

    void UpdatePreview(const AcGePoint3d& cursor) override;
    // The member gets centre point 0 and radius 1; the placeholder is a new
    // default circle.
    AcDbEntity* MakeEntity() override;

    // The in-memory preview, null before the first MakeEntity.
    const AcDbCircle* GetMember() const { return m_circle.get(); }

protected:
    JigCircle(int minPoints, int maxEntities);
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

    std::unique_ptr<AcDbCircle> m_circle;
};

// Points 0 and 1 on the circle; the cursor is the third point.
class JigCircle3P : public JigCircle {
public:
    JigCircle3P();
    void UpdatePreview(const AcGePoint3d& cursor) override;
};

// Point 0 the centre, point 1 fixes the radius and the start angle; the
// cursor gives the end angle.
class JigArc : public JigEntity {
public:
    JigArc();
    ~JigArc() override;

    void UpdatePreview(const AcGePoint3d& cursor) override;
    // Also moves LASTPOINT to the centre, so that relative input refers to it.
    AcDbEntity* MakeEntity() override;

    const AcDbArc* GetMember() const { return m_arc.get(); }

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

    std::unique_ptr<AcDbArc> m_arc;
};

// Points 0 and 1 on the arc, from point 0 to the cursor through point 1.
class JigArc3P : public JigArc {
public:
    JigArc3P() = default;
    void UpdatePreview(const AcGePoint3d& cursor) override;
};

// Point 0 the centre, point 1 the end of the first axis; the cursor is the
// corner of the box the two axes span, the larger extent the major axis.
class JigEllipse : public JigEntity {
public:
    JigEllipse();
    ~JigEllipse() override;

    void UpdatePreview(const AcGePoint3d& cursor) override;
    // Also moves LASTPOINT to the centre.
    AcDbEntity* MakeEntity() override;
    // The half-axis options: with 'a' the point (WCS) is held at the option
    // value's distance along the first axis, with 'b' across it; other
    // letters constrain it from LASTPOINT. The centre and the axis end are
    // given in WCS and left in UCS.
    virtual void ApplyAxisConstraint(AcGePoint3d& point, AcGePoint3d& center, AcGePoint3d& axisEnd);

    const AcDbEllipse* GetMember() const { return m_ellipse.get(); }

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* mode) override;

    std::unique_ptr<AcDbEllipse> m_ellipse;
};
