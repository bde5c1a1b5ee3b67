#include "ed/UndoBridge.h"

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"

namespace ed {

namespace {
AcDbDatabase* working() {
    return acdbHostApplicationServices()->workingDatabase();
}
} // namespace

bool undoSteps(int steps) {
    AcDbDatabase* db = working();
    if (!db || db->undoStepCount() == 0) return false;
    return db->undo(steps) == Acad::eOk;
}

bool redoSteps(int steps) {
    AcDbDatabase* db = working();
    if (!db || db->redoStepCount() == 0) return false;
    return db->redo(steps) == Acad::eOk;
}

} // namespace ed
