#pragma once

// Declared with the other 2D linear entities.
#include "ge/AcGeLinearEnt2d.h"
