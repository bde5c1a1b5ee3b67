// The four passes over the current document's reactor queues. No reactor
// queues work yet, so every queue is empty and each pass ends at its first
// step, as an empty queue does.
#include "DimReactorPasses.h"

#include "CvAccessors.h"

namespace {

void RunPass() {
    // The record must exist; an empty queue returns at once without touching
    // the reactor switch.
    CvDocumentDataOrAbort(nullptr);
}

} // namespace

void ExecuteEntDimReactors() {
    RunPass();
}
void ExecuteDimEntReactors() {
    RunPass();
}
void ExecuteContDimReactors() {
    RunPass();
}
void ExecuteNCDimReactors() {
    RunPass();
}
