#include "db/AcDbPolyFaceMesh.h"

#include "RxClassRegistry.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbPolyFaceMesh, AcDbEntity, ACDB_MAKE_FN(AcDbPolyFaceMesh), L"POLYLINE")

AcDbPolyFaceMesh::AcDbPolyFaceMesh() = default;
AcDbPolyFaceMesh::~AcDbPolyFaceMesh() = default;
