#pragma once

#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"

// An axis-aligned box in world coordinates. A new box is empty (min above max)
// until a point is added.
class AcDbExtents {
public:
    AcDbExtents();
    AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : m_min(min), m_max(max) {}

    AcGePoint3d minPoint() const { return m_min; }
    AcGePoint3d maxPoint() const { return m_max; }
    Acad::ErrorStatus set(const AcGePoint3d& min, const AcGePoint3d& max);
    bool isEmpty() const { return m_min.x > m_max.x; }
    void addPoint(const AcGePoint3d& pt);
    void addExt(const AcDbExtents& src);
    void expandBy(const AcGeVector3d& vec);
    // The box of the eight transformed corners.
    void transformBy(const AcGeMatrix3d& mat);
    bool contains(const AcGePoint3d& pt) const;
    bool intersects(const AcDbExtents& other) const;

private:
    AcGePoint3d m_min, m_max;
};
