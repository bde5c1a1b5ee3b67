#pragma once

#include "db/Adesk.h"

// The drawing interface's handles as far as database objects see them. The
// stand-in renders nothing; objects answer these queries and the host counts
// the requests (see AcDbObject::subWorldDraw).
class AcGiDrawableTraits {
public:
    virtual ~AcGiDrawableTraits() = default;
};
class AcGiWorldDraw {
public:
    virtual ~AcGiWorldDraw() = default;
};
class AcGiViewportDraw {
public:
    virtual ~AcGiViewportDraw() = default;
};
