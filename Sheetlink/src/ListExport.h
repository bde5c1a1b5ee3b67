// The two exports of the drawing's block references into the workbook.
#pragma once

#include "SheetlinkConfig.h"
#include "db/AcDbObjectId.h"

class CExcelConnection;

// One row per matching block reference, its attribute texts in the columns
// of its configuration; the rows of a worksheet follow each other across
// configurations.
bool ExportPositionList(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences,
                        CExcelConnection& connection);
// One row per group of alike block references, with a quantity.
bool ExportPartList(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences,
                    CExcelConnection& connection);
// Whether any of the block references matches a configuration of the list
// (the part list's, else the position list's); when none does, it says so
// and the workbook is not touched.
bool ListMatchesAny(const CSheetlinkConfig& config, const AcDbObjectIdArray& blockReferences, bool partList);
