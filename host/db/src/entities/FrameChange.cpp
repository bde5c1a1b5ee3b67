#include "db/FrameChange.h"

#include <cmath>

#include "EntityGeometry.h"
#include "db/AcDbDimension.h"
#include "ge/AcGeTypes.h"

namespace cvdb {

namespace {

// A dimension's horizontal direction in the world carried by xform; zero for
// any other entity.
AcGeVector3d carriedHorizontal(const AcDbEntity* entity, const AcGeMatrix3d& xform) {
    const AcDbDimension* dim = AcDbDimension::cast(entity);
    if (dim == nullptr) return AcGeVector3d();
    return xform * ocsDirection(-dim->horizontalRotation(), dim->normal());
}

// The horizontal rotation (kept clockwise, as the file keeps it) of a
// dimension whose horizontal direction in the world is h.
void setHorizontal(AcDbEntity* entity, const AcGeVector3d& h) {
    AcDbDimension* dim = AcDbDimension::cast(entity);
    if (dim == nullptr || h.isZeroLength()) return;
    const double a = ocsAngle(h, dim->normal());
    const double rotation = a > 1e-12 && a < AcGe::kTwoPi - 1e-12 ? AcGe::kTwoPi - a : 0.0;
    if (std::abs(rotation - dim->horizontalRotation()) > 1e-12) dim->setHorizontalRotation(rotation);
}

} // namespace

Acad::ErrorStatus transformIntoFrame(AcDbEntity* entity, const AcGeMatrix3d& xform) {
    const AcGeVector3d h = carriedHorizontal(entity, xform);
    const Acad::ErrorStatus es = entity->transformBy(xform);
    if (es == Acad::eOk) setHorizontal(entity, h);
    return es;
}

void carryIntoFrame(const AcDbEntity* source, AcDbEntity* copy, const AcGeMatrix3d& xform) {
    setHorizontal(copy, carriedHorizontal(source, xform));
}

} // namespace cvdb
