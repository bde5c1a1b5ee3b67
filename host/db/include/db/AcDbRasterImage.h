#pragma once

#include "db/AcDbEntity.h"

// A raster image reference. The stand-in offers the class (type tests) without an image.
class AcDbRasterImage : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbRasterImage);
    AcDbRasterImage();
    ~AcDbRasterImage() override;
};
