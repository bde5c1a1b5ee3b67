// Shared by the geometry tests: a tight tolerance and pi.
#pragma once

#include "ge/AcGeTol.h"
#include "ge/AcGeTypes.h"

inline const AcGeTol kTight(1e-12, 1e-12);
inline constexpr double kPi = AcGe::kPi;
