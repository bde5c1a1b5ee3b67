// The stand-in machine of a benchmark program: a temporary folder as the
// machine's root, the default installation, a new drawing and the modules
// loaded as the host loads them. Made by the first call; every part of the
// program shares it, and its folder goes when the program ends.
#pragma once

namespace benchhost {

enum class Modules {
    DrawingAccess, // cvacaddb24
    Engine,        // cvacaddb24 and drafter24
};

// Whether the machine is up with the modules the first call asked for.
bool Ready(Modules modules);

} // namespace benchhost
