#pragma once

// What the stand-in's drawing database offers beyond the host's interface:
// the drawing file and the DXF export in memory, the undo steps that the
// editor's commands make, and the count of graphics requests.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "db/AcDb.h"
#include "db/AcadErrorStatus.h"

class AcDbDatabase;
class AcDbObject;

namespace cvdb {

// The largest handle a drawing file holds; the reader refuses more and the
// writer refuses to write what could not be read back (ids keep the handle
// in their lower 40 bits).
inline constexpr unsigned long long kMaxHandle = (1ULL << 40) - 1;

// The drawing file as bytes: what saveAs writes and readDwgFile reads (tests,
// benchmarks and the fuzz target use them). On any error readDwgBytes leaves
// the database as it was.
Acad::ErrorStatus writeDwgBytes(const AcDbDatabase* db, std::vector<unsigned char>& out,
                                AcDb::AcDbDwgVersion dwgVer = AcDb::kDHL_CURRENT);
Acad::ErrorStatus readDwgBytes(AcDbDatabase* db, std::span<const unsigned char> bytes);
// What the last read of a drawing file repaired ("object 2A (CvGroup) could
// not be read: set to its defaults"), a line each; taken once.
std::vector<std::wstring> takeReadRepairs(AcDbDatabase* db);
// The ASCII DXF that dxfOut writes, as text.
Acad::ErrorStatus dxfOutString(const AcDbDatabase* db, std::string& out);

// Undo steps. Changes are recorded as object snapshots (through the undo
// filer), appends and erase flips, grouped into steps: everything between
// the outermost beginUndoGroup and endUndoGroup is one step (the editor
// makes one per command); changes outside a group form a step each time a
// group begins or undo is asked. undo(n) steps back n steps; redo(n)
// replays what was undone until a new change is recorded.
// The outermost group names its step (the command U names when it takes the
// step back); changes outside a group make a step without a name. A group
// without changes leaves no step, unless a command was begun in it
// (`command`): every command is a step of its own, also one that changed
// nothing or was cancelled, and U takes it back naming it.
void beginUndoGroup(AcDbDatabase* db, const std::wstring& name = {}, bool command = false);
void endUndoGroup(AcDbDatabase* db);
int undoGroupDepth(const AcDbDatabase* db);
int undoStepCount(const AcDbDatabase* db);
int redoStepCount(const AcDbDatabase* db);
// Steps of changes, and the marks that UNDO Mark and BEgin leave between them.
enum class UndoStepKind { kChanges, kMark, kGroupStart };
struct UndoStepInfo {
    std::wstring name;
    UndoStepKind kind = UndoStepKind::kChanges;
};
// The step undo (redo) would take next; false when there is none.
bool nextUndoStep(const AcDbDatabase* db, UndoStepInfo& info);
bool nextRedoStep(const AcDbDatabase* db, UndoStepInfo& info);
// Puts a mark (kMark or kGroupStart) on the undo steps, after what is open.
void addUndoMark(AcDbDatabase* db, UndoStepKind kind);
// How many steps lie above the newest mark of the kind; -1 when there is none.
int stepsAboveMark(const AcDbDatabase* db, UndoStepKind kind);
// Joins the steps above the newest group start into one step named `name`
// and drops the start; false when there is no start. A group with nothing
// in it is a step too, which U takes back naming it.
bool joinStepsAboveGroupStart(AcDbDatabase* db, const std::wstring& name);
// Binds the `count` steps last taken back into one unit of the redo list:
// what one UNDO took back (UNDO n, UNDO Back), one REDO replays whole.
void bindRedoSteps(AcDbDatabase* db, int count);
// How many steps the next REDO replays (0 when there is nothing to redo).
int nextRedoUnit(const AcDbDatabase* db);
// Keeps at most `limit` undo steps (-1 every step, 0 none).
void setUndoLimit(AcDbDatabase* db, int limit);
// The bytes of object state the undo steps hold (the open step included).
std::size_t undoByteCount(const AcDbDatabase* db);
Acad::ErrorStatus undo(AcDbDatabase* db, int steps = 1);
Acad::ErrorStatus redo(AcDbDatabase* db, int steps = 1);
void clearUndo(AcDbDatabase* db);
// The editor's view of a drawing goes back with the step U takes back, as
// the view a command changed is part of it: each step keeps what `take`
// gives when its group begins (empty: nothing to keep), and U or REDO of the
// step hands it to `give`, keeping the view shown then for the way back.
// Set once by the editor; unset, the steps keep no view.
struct UndoViewHooks {
    std::function<std::vector<double>(const AcDbDatabase*)> take;
    std::function<void(AcDbDatabase*, const std::vector<double>&)> give;
};
void setUndoViewHooks(UndoViewHooks hooks);

// The files of the drawings open in the editor are locked, as on the host:
// saveAs and dxfOut write nothing onto a file that a drawing other than the
// database's own holds, and answer eFileLocked. `held` tells whether that is
// so for the file name (and tells the user why nothing was written). Set
// once by the editor; unset, no file is held.
void setHeldFileCheck(std::function<bool(const AcDbDatabase* db, const wchar_t* fileName)> held);
// Whether the check finds the file held for db.
bool fileHeldByOtherDrawing(const AcDbDatabase* db, const wchar_t* fileName);

// The filed state of an object and of the database's variables, as bytes:
// equal bytes mean that nothing a save would write has changed.
std::vector<unsigned char> objectState(const AcDbObject* obj);
std::vector<unsigned char> headerState(const AcDbDatabase* db);

// Graphics requests of objects of the database (counted; the editor regenerates).
int graphicsRequestCount(const AcDbDatabase* db);

} // namespace cvdb
