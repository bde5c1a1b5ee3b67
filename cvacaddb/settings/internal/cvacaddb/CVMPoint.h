// Points as they cross the companion interface: a VARIANT holding an array
// of three doubles (x, y, z).
#pragma once

#include "com/OleAuto.h"
#include "ge/AcGePoint3d.h"

// A new VARIANT (VT_ARRAY | VT_R8) of the point; the caller clears it.
HRESULT CvmPointToVariant(const AcGePoint3d& point, VARIANT& out);

// The point of an answer: only a one-dimensional array of exactly three
// doubles is taken; anything else gives the conversion's failure
// (DISP_E_TYPEMISMATCH or DISP_E_BADINDEX) and leaves the point unchanged.
HRESULT CvmPointFromVariant(const VARIANT& in, AcGePoint3d& point);
