// Steps the work-list, drawing-access and group services share: the redraw,
// the work list as pick-first set, the chart path and the object-id
// argument of the group editor.
#pragma once

#include <string>

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "IdArgument.h"
#include "engine/direct/ChartHooks.h"

class ChartAction;
class InputDataSymbol;
class CommandDispatcher;
struct resbuf;

namespace svcsteps {

// The host command "_redraw".
void Redraw();
// Highlights the work list.
void HighlightWorkList();
// The current drawing's select mode (1: the program keeps the work list).
bool SelectModeOn();
// Runs the chart through the dispatcher (deleted without one).
void RunChart(CommandDispatcher* dispatcher, ChartAction* chart);
// Clears the pick-first set, then runs the chart through the dispatcher;
// without a chart the user is told it is not there yet. Always 1.
int RunChartPath(CommandDispatcher* dispatcher, ChartAction* chart);
int RunChartPath(CommandDispatcher* dispatcher, ServiceChart kind);
// Lets the user drag the record's entities into place with the symbol
// chart; without it the record goes at once, erasing them, as a cancelled
// placement does.
void RunSymbolChart(CommandDispatcher* dispatcher, InputDataSymbol* input);
// Runs the symbol chart made over the record. Cancelled before its first
// drop, the chart is let go at once: the record erases the inserted
// entities now rather than when a later chart replaces the remembered one.
void PlaceSymbol(CommandDispatcher* dispatcher, ChartAction* chart, InputDataSymbol* input);
// Makes the work list's entities the pick-first set (when it holds any);
// false when the host selection set cannot be made.
bool PickFirstFromWorkList(const AcDbObjectIdArray& ids);
// Runs a host command list made with acutBuildList (freed here); false
// when there is no list.
bool RunCommandList(resbuf* list);

// The top groups (directly below the actual group) of the entities, each
// once in the order met; entities of the actual group itself and the root
// group are left out.
AcDbObjectIdArray TopGroupsOf(const AcDbObjectIdArray& entities);

// What an object-id argument must name.
enum class IdKind { kGroup, kBlockReference };
// The id the group editor wrote (the hexadecimal of asOldId), when it
// names a live object of the current drawing of that kind; else the null id.
AcDbObjectId ParseIdArgument(const wchar_t* text, IdKind kind);

} // namespace svcsteps
