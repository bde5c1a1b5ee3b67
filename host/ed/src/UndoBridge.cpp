#include "ed/UndoBridge.h"

#include "db/AcDbDatabase.h"
#include "ed/HostCommandKit.h"
#include "db/DbDatabase.h"

namespace ed {

bool undoSteps(int steps) {
    AcDbDatabase* db = workingDb();
    if (!db || cvdb::undoStepCount(db) == 0) return false;
    return cvdb::undo(db, steps) == Acad::eOk;
}

bool redoSteps(int steps) {
    AcDbDatabase* db = workingDb();
    if (!db || cvdb::redoStepCount(db) == 0) return false;
    return cvdb::redo(db, steps) == Acad::eOk;
}

} // namespace ed
