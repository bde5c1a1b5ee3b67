// The deferred work of the dimension reactors: each pass empties one queue of
// the current document's record. Every module that changes entities runs all
// four afterwards, in this order. Each function stops the host with
// "Corvane 2024 Error" when the current document has no record.
#pragma once

#include "db/AcDbObjectId.h"

class AcadDb;
class DocumentData;

// The switch of the current document's dimension reactors: while it is off,
// reactor notifications queue nothing.
void TurnDimReactorsOn(bool on);
// Its state (callers that switch the reactors off for a while keep it and
// restore it).
bool AreDimReactorsOn();
// Adds an NC dimension to the NC queue, so that the next NC pass lays it out.
void AppendNCDimReactorId(AcDbObjectId id);

void ExecuteEntDimReactors();
void ExecuteDimEntReactors();
void ExecuteContDimReactors();
void ExecuteNCDimReactors();

// Once, when a drawing opens: linked dimensions whose geometry changed where
// the suite was not loaded follow it now, and links to entities that are
// gone are dropped; nothing goes into the undo history. The number of
// dimensions that changed.
int RefitLinkedDimensions(AcadDb* adb, DocumentData* rec);
