// The deferred work of the dimension reactors: each pass empties one queue of
// the current document's record. Every module that changes entities runs all
// four afterwards, in this order. Each function stops the host with
// "Corvane 2024 Error" when the current document has no record.
#pragma once

#include "db/AcDbObjectId.h"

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
