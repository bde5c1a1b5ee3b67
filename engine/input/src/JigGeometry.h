// The construction families use these too; the header lives with the
// public ones.
#pragma once

#include "engine/input/JigGeometry.h"
