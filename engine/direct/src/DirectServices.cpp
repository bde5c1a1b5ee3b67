/*
 * Fills the request table with one factory per direct service. RegisterDirectServices only hands
 * over function pointers, so it constructs no service itself; an object comes into being when its
 * factory is called with a dispatcher.
 */
#include "engine/direct/DirectServices.h"

#include "DaAcadDb.h"
#include "DaCorvaneVar.h"
#include "DaGroup.h"
#include "DaHatch.h"
#include "DaTransform.h"
#include "DaUtilities.h"
#include "DaWorkList.h"
#include "engine/direct/DaTvxConv.h"
#include "engine/core/RequestTable.h"

namespace {

// A service that calls back into its dispatcher.
template <typename Service> DirectAction* NewService(CommandDispatcher* dispatcher) {
    // The new object passes to the caller; nothing here keeps or deletes it.
    return new Service(dispatcher);
}

// The hatch service needs no dispatcher.
DirectAction* NewHatch(CommandDispatcher*) {
    // The unused parameter gives this factory the same signature as NewService, which
    // RegisterService needs.
    return new DaHatch();
}

} // namespace

void RegisterDirectServices() {
    RegisterService(EngineRequest::kWorkList, NewService<DaWorkList>);
    RegisterService(EngineRequest::kAcadDb, NewService<DaAcadDb>);
    RegisterService(EngineRequest::kTransform, NewService<DaTransform>);
    RegisterService(EngineRequest::kUtilities, NewService<DaUtilities>);
    RegisterService(EngineRequest::kCorvaneVar, NewService<DaCorvaneVar>);
    RegisterService(EngineRequest::kHatch, NewHatch);
    RegisterService(EngineRequest::kForeignDrawing, NewService<DaTvxConv>);
    RegisterService(EngineRequest::kGroup, NewService<DaGroup>);
}
