#pragma once

// Declared with the plane.
#include "ge/AcGePlane.h"
