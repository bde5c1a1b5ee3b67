// The direct-action services of this family: transform (ExeId 1004),
// utilities (1005), settings (1006) and hatch (1007).
#pragma once

// Registers each service's factory in the dispatcher's request table; the
// module calls it at start-up, before any dispatcher is made.
void RegisterDirectServices();
