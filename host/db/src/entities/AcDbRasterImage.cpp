/*
 * Registers the raster image entity under the DXF name IMAGE, with default construction and
 * destruction.
 */
#include "db/AcDbRasterImage.h"

#include "RxClassRegistry.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRasterImage, AcDbEntity, ACDB_MAKE_FN(AcDbRasterImage), L"IMAGE")

AcDbRasterImage::AcDbRasterImage() = default;
AcDbRasterImage::~AcDbRasterImage() = default;
