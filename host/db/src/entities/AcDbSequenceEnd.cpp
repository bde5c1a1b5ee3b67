/*
 * Ties AcDbSequenceEnd to its base AcDbEntity and the name SEQEND, with defaulted construction.
 */
#include "db/AcDbSequenceEnd.h"

#include "RxClassRegistry.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbSequenceEnd, AcDbEntity, ACDB_MAKE_FN(AcDbSequenceEnd), L"SEQEND")

AcDbSequenceEnd::AcDbSequenceEnd() = default;
AcDbSequenceEnd::~AcDbSequenceEnd() = default;
