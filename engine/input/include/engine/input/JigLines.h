// The line construction previews: a line, a construction line, an angle
// bisector, a centre axis, a perpendicular and a tangent. Each appends one
// real entity when it starts and reshapes it at every cursor sample; the
// state's action completes it when the point is accepted.
#pragma once

#include "engine/input/JigEntity.h"

// A line from the first point to the cursor (line and polyline segments).
class JigLine : public JigEntity {
public:
    JigLine() : JigEntity(1, 1) {}
    void UpdatePreview(const AcGePoint3d& cursor) override;
    bool IsOrthoGoverned() override { return true; }
    AcDbEntity* MakeEntity() override;
};

// A construction line through the first point, turned towards the cursor.
class JigXLine : public JigEntity {
public:
    JigXLine() : JigEntity(1, 1) {}
    void UpdatePreview(const AcGePoint3d& cursor) override;
    bool IsOrthoGoverned() override { return true; }
    AcDbEntity* MakeEntity() override;
};

// The bisector of two picked lines from their intersection (point 2); its
// end slides along it with the cursor.
class JigBisector : public JigEntity {
public:
    JigBisector() : JigEntity(3, 3) {}
    void UpdatePreview(const AcGePoint3d& cursor) override;
    AcDbEntity* MakeEntity() override;
};

// The centre axis of a picked line, arc or ellipse: the perpendicular
// through its middle, whose end slides along it with the cursor.
class JigCenterAxis : public JigEntity {
public:
    JigCenterAxis() : JigEntity(0, 2) {}
    void UpdatePreview(const AcGePoint3d& cursor) override;
    AcDbEntity* MakeEntity() override;
};

// A line from the cursor to its foot on the picked curve.
class JigPerpendicular : public JigEntity {
public:
    JigPerpendicular() : JigEntity(0, 2) {}
    void UpdatePreview(const AcGePoint3d& cursor) override;
    AcDbEntity* MakeEntity() override;
};

// A line from the cursor touching the picked arc or circle, on the side of
// the pick point (point 0).
class JigTangent : public JigEntity {
public:
    JigTangent() : JigEntity(1, 2) {}
    void UpdatePreview(const AcGePoint3d& cursor) override;
    AcDbEntity* MakeEntity() override;
};
