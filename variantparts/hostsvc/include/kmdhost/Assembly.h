// The solid components of an assembly element: primitives, copy patterns,
// polar arrays, unions and subtractions, built with the host's solid
// commands, each placed by its placement matrix relative to the assembly's
// point.
#pragma once

#include "db/resbuf.h"

// Most items a copy pattern or a polar array of one component may make.
inline constexpr long kAssemblyMaxItems = 10000;

// Builds the components of the assembly whose opening record the element
// list's cursor has just passed, at the assembly point `p`; the records up to
// and including the closing one are read. Every entity made is added to
// `selection` (a new set when it names none). 1 when every component was
// built; 0 when one failed (the assembly ends there, what was built stays).
int AssemblyBuild(const ads_point p, ads_name selection);
