#include "ed/UndoBridge.h"

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/DbDatabase.h"

namespace ed {

namespace {
AcDbDatabase* working() {
    return acdbHostApplicationServices()->workingDatabase();
}
} // namespace

bool undoSteps(int steps) {
    AcDbDatabase* db = working();
    if (!db || cvdb::undoStepCount(db) == 0) return false;
    return cvdb::undo(db, steps) == Acad::eOk;
}

bool redoSteps(int steps) {
    AcDbDatabase* db = working();
    if (!db || cvdb::redoStepCount(db) == 0) return false;
    return cvdb::redo(db, steps) == Acad::eOk;
}

} // namespace ed
