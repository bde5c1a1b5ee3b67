// The module frame of WexmoorSheetlink24: its commands and what they share.
#pragma once

#include "DocData.h"
#include "db/AcDbObjectId.h"
#include "ui/CString.h"

class CExcelConnection;

// The workbook beside a drawing: its extension replaced by ".xls" (or
// ".xls" appended when its name has none).
CString GetWorkbookPath(const CString& drawingPath);
// The same for the current document.
CString GetWorkbookPath();
// What every command does first: the configuration's template into the
// connection, COM, a saved drawing, the program and the drawing's workbook.
bool PrepareExcel(CExcelConnection& connection);
// The block references of the current drawing's model space, in its order.
bool CollectBlockReferences(AcDbObjectIdArray& ids);

void CrvnPosList();
void CrvnPartList();
void CrvnOpenStlFile();

// The module's per-document records while it is loaded (null otherwise).
AsdkDataManager<CDocData>* SheetlinkDataManager();
