// Helpers shared by the host's commands: reading typed values from
// answers, adding entities to the drawing, the view and the UCS.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ed/HostCommand.h"
#include "ge/AcGePoint3d.h"

class AcDbEntity;
class AcDbDatabase;

namespace ed {

// A point answer (a point value or typed coordinates) in UCS; sets
// LASTPOINT. Object snap overrides ("_end", "_cen" ...) typed before the
// point are applied through `pendingSnap`.
// A point or number beyond the range the host takes (valueInRange) is
// reported there ("Value out of range.") and answers false; the command's
// own message for the refused answer is then not shown as well.
bool answerPoint(const Token& t, AcGePoint3d& ucs);
bool answerReal(const Token& t, double& v);
// Whether the answer being fed was refused for its range (and so already
// reported); cleared before each answer.
bool& answerOutOfRange();
bool answerInt(const Token& t, long& v);
// The text of a text answer in upper case without "_" / "." prefixes.
std::wstring answerWord(const Token& t);
// A keyword answer: true when the word is `full` or starts with `abbrev`
// and is a prefix of `full` (both upper case).
bool isKeyword(const std::wstring& word, const wchar_t* abbrev, const wchar_t* full);

// Appends an entity (coordinates WCS) to the current space of the working
// drawing with the current layer, colour and linetype; the entity is
// closed. Null id on failure (the entity is deleted).
AcDbObjectId appendEntity(AcDbEntity* ent);
bool eraseEntity(const AcDbObjectId& id, bool erase = true);
// Opens for write an entity the running command has just made (a copy, an
// exploded piece), also on a locked layer: putting what the command made
// where it belongs is no edit of the layer's objects. Neither the unlock nor
// the lock is an undo step.
Acad::ErrorStatus openMadeForWrite(AcDbEntity*& ent, const AcDbObjectId& id);
// Whether a curve around `centre` reaching `radius` from it stays within the
// range of numbers (a huge centre plus a huge radius overflows). Commands
// refuse such a value at the prompt with "Value out of range.".
bool finiteAround(const AcGePoint3d& centre, double radius);
AcDbDatabase* workingDb();

// Feeds selection answers ("Select objects:") and collects entities.
class SelectionCollector {
public:
    enum class State { More, Done, Cancelled };
    std::wstring prompt() const;
    State feed(const Token& t);
    const std::vector<AcDbObjectId>& ids() const { return m_ids; }
    void add(const std::vector<AcDbObjectId>& ids);
    void remove(const std::vector<AcDbObjectId>& ids);

private:
    std::vector<AcDbObjectId> m_ids;
    std::unordered_set<AcDbObjectId> m_has; // what m_ids holds
    bool m_removing = false;
    // The window being read and its points so far (UCS): two corners of a
    // window, a crossing or a box (its direction tells which), the points of
    // a polygon or a fence.
    enum class Shape { None, Window, Crossing, Box, WindowPolygon, CrossingPolygon, Fence };
    Shape m_shape = Shape::None;
    std::vector<AcGePoint3d> m_points;
    State feedShape(const Token& t);
    bool m_inList = false; // inside an (entity point) pair
    bool m_listHasEntity = false;
};

// The view (VIEWCTR / VIEWSIZE) with a stack for ZOOM Previous.
void setView(const AcGePoint3d& center, double height);
bool previousView();
// U and REDO give back the view a step began with (cvdb::setUndoViewHooks).
void installUndoViewHooks();
// Extents of the current space (false when empty).
bool drawingExtents(AcGePoint3d& mn, AcGePoint3d& mx);

// Transient graphics of acedGrDraw (cleared by REDRAW / REGEN).
struct GrVector {
    AcGePoint3d from, to;
    int color;
    int highlight;
};
std::vector<GrVector>& transientGraphics();
// The entities of the set that the last acedDragGen dragged, in set order.
const std::vector<AcDbObjectId>& lastDragSet();

} // namespace ed
