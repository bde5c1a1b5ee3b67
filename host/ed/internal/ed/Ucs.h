// The current UCS of the working drawing and conversions between it and
// the world coordinate system.
#pragma once

#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

namespace ed {

struct Ucs {
    AcGePoint3d origin;
    AcGeVector3d xdir{1, 0, 0};
    AcGeVector3d ydir{0, 1, 0};
    AcGeVector3d zdir() const { return xdir.crossProduct(ydir).normal(); }
    AcGePoint3d toWcs(const AcGePoint3d& p) const;
    AcGePoint3d toUcs(const AcGePoint3d& p) const;
    AcGeVector3d toWcs(const AcGeVector3d& v) const;
    AcGeVector3d toUcs(const AcGeVector3d& v) const;
};

Ucs currentUcs();
// Makes `ucs` current in the working drawing (UCSORG/UCSXDIR/UCSYDIR).
void setCurrentUcs(const Ucs& ucs);

} // namespace ed
