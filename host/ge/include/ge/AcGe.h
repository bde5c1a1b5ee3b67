#pragma once

// The whole geometry library.
#include "ge/AcGeTol.h"
#include "ge/AcGeTypes.h"
#include "ge/AcGeVector2d.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGeMatrix2d.h"
#include "ge/AcGeVector3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGeScale3d.h"
#include "ge/AcGeEntity3d.h"
#include "ge/AcGeCurve3d.h"
#include "ge/AcGeLinearEnt3d.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeEllipArc3d.h"
#include "ge/AcGeCurveCurveInt3d.h"
