#pragma once

#include "db/AcDbEntity.h"

// A mesh of faces. The stand-in offers the class (type tests) without geometry.
class AcDbPolyFaceMesh : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbPolyFaceMesh);
    AcDbPolyFaceMesh();
    ~AcDbPolyFaceMesh() override;
};
