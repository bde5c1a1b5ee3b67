#pragma once

// Declared with the other linear entities.
#include "ge/AcGeLinearEnt3d.h"
