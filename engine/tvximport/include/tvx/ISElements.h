// Every element class of the foreign drawing model.
#pragma once

#include "tvx/ISArcGeom.h"
#include "tvx/ISContourGeom.h"
#include "tvx/ISCoordinate.h"
#include "tvx/ISDimensionGeom.h"
#include "tvx/ISEllipsisGeom.h"
#include "tvx/ISGroupGeom.h"
#include "tvx/ISHatchGeom.h"
#include "tvx/ISLineGeom.h"
#include "tvx/ISMarkerGeom.h"
#include "tvx/ISSplineGeom.h"
#include "tvx/ISTextGeom.h"
