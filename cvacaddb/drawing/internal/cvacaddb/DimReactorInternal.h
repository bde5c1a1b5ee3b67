// What the dimension reactors share inside cvacaddb24 only.
#pragma once

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"

class AcDbObject;

// Stores a new reactor object in the current drawing's reactor dictionary
// (which closes it) and adds it to the watcher's persistent reactors. A
// reactor that cannot be stored is deleted and nothing is attached.
Acad::ErrorStatus StoreAndAttachDimReactor(AcDbObject* reactor, AcDbObject* watcher);
