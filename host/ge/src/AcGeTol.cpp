/*
 * Defines the one shared gTol, which starts with AcGeTol's default values.
 */
#include "ge/AcGeTol.h"

AcGeTol AcGeContext::gTol;
