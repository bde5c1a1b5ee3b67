// The deferred work of the dimension reactors: each pass empties one queue of
// the current document's record. Every module that changes entities runs all
// four afterwards, in this order. Each stops the host with "Corvane 2024
// Error" when the current document has no record.
#pragma once

void ExecuteEntDimReactors();
void ExecuteDimEntReactors();
void ExecuteContDimReactors();
void ExecuteNCDimReactors();
