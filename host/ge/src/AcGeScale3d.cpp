/*
 * Reads scale factors off a matrix's axis lengths, negating sx when the matrix mirrors.
 */
#include "ge/AcGeScale3d.h"

AcGeScale3d& AcGeScale3d::extractScale(const AcGeMatrix3d& m) {
    AcGePoint3d o;
    AcGeVector3d x, y, z;
    m.getCoordSystem(o, x, y, z);
    sx = x.length();
    sy = y.length();
    sz = z.length();
    if (m.det() < 0.0) sx = -sx;
    return *this;
}
