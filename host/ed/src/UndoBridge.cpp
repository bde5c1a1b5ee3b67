#include "ed/UndoBridge.h"

#include "db/AcDbDatabase.h"
#include "ed/HostCommandKit.h"

namespace ed {

bool undoSteps(int steps) {
    AcDbDatabase* db = workingDb();
    if (!db || db->undoStepCount() == 0) return false;
    return db->undo(steps) == Acad::eOk;
}

bool redoSteps(int steps) {
    AcDbDatabase* db = workingDb();
    if (!db || db->redoStepCount() == 0) return false;
    return db->redo(steps) == Acad::eOk;
}

} // namespace ed
