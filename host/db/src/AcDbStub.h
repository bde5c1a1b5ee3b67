#pragma once

#include "db/Adesk.h"

class AcDbDatabase;
class AcDbObject;

// The entry of an object in its database's handle table. Stubs live as long
// as their database, so ids stay valid across erase, undo and redo.
struct AcDbStub {
    AcDbDatabase* db = nullptr;
    Adesk::UInt64 handle = 0;
    AcDbObject* obj = nullptr; // null: the object no longer exists (undone, never read)
    bool erased = false;
    // The undo step whose append record made it (AcDbImpl::stepSerial; 0 none).
    Adesk::UInt32 appendStep = 0;
};
