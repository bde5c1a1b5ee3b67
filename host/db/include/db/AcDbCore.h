#pragma once

// Everything of the drawing database core in one include (objects, ids,
// entities, tables, dictionaries, xrecords, filers, reactors, transactions,
// cloning), as module code often wants it.
#include "db/AcArray.h"
#include "db/AcCmColor.h"
#include "db/AcDb.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcDbGroup.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbObject.h"
#include "db/AcDbObjectId.h"
#include "db/AcDbProxyObject.h"
#include "db/AcDbSortentsTable.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbTransactionManager.h"
#include "db/AcDbXrecord.h"
#include "db/AcRxClass.h"
#include "db/AcRxEvent.h"
#include "db/AcadErrorStatus.h"
#include "db/resbuf.h"
