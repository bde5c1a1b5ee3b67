/*
 * Keeps an axis-aligned box as two corners and grows it point by point. Growing and transforming
 * both go through addPoint, which compares the axes separately. An empty box is held inside out,
 * with its minimum above its maximum.
 */
#include "db/AcDbExtents.h"

#include <algorithm>
#include <cmath>

// Inverted corners spare addPoint a special first case: adding x = 5 gives min(1e20, 5) = 5 and
// max(-1e20, 5) = 5.
AcDbExtents::AcDbExtents() : m_min(1e20, 1e20, 1e20), m_max(-1e20, -1e20, -1e20) {}

Acad::ErrorStatus AcDbExtents::set(const AcGePoint3d& min, const AcGePoint3d& max) {
    if (min.x > max.x || min.y > max.y || min.z > max.z) return Acad::eInvalidExtents;
    m_min = min;
    m_max = max;
    return Acad::eOk;
}

void AcDbExtents::addPoint(const AcGePoint3d& p) {
    // A point beyond the range of numbers (geometry that overflowed) has no
    // place in extents: it would make every view and the drawing's limits unusable.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
}

void AcDbExtents::addExt(const AcDbExtents& src) {
    if (src.isEmpty()) return;
    addPoint(src.m_min);
    addPoint(src.m_max);
}

void AcDbExtents::expandBy(const AcGeVector3d& v) {
    if (isEmpty()) return;
    addPoint(m_min + v);
    addPoint(m_max + v);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& mat) {
    if (isEmpty()) return;
    AcGePoint3d a = m_min, b = m_max;
    *this = AcDbExtents();
    // Bits 0, 1 and 2 of i pick the x, y and z side, so i = 5 gives (b.x, a.y, b.z). A rotation
    // can turn any corner into an extreme, hence all eight.
    for (int i = 0; i < 8; ++i)
        addPoint(mat * AcGePoint3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z));
}

bool AcDbExtents::contains(const AcGePoint3d& p) const {
    return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y && p.z >= m_min.z &&
           p.z <= m_max.z;
}

bool AcDbExtents::intersects(const AcDbExtents& o) const {
    return !(isEmpty() || o.isEmpty() || o.m_min.x > m_max.x || o.m_max.x < m_min.x || o.m_min.y > m_max.y ||
             o.m_max.y < m_min.y || o.m_min.z > m_max.z || o.m_max.z < m_min.z);
}
