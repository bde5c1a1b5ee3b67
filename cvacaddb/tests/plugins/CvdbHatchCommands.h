// The hatch command of the test module, for scripts until the engine's
// hatching exists:
//   CVDBHATCH  a prompted selection of boundaries, the pattern, the two reals
//              and the integer of AcadDb::CreateHatch; prints its status.
#pragma once

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "ed/aced.h"

namespace cvdbhatch {

inline void cvdbHatch() {
    ads_name ss;
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return;
    AcDbObjectIdArray boundaries;
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name ent;
        AcDbObjectId id;
        if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) boundaries.append(id);
    }
    acedSSFree(ss);
    ACHAR pattern[AcadDb::kBlockNameLength] = {};
    double first = 0.0, second = 0.0;
    int value = 0;
    if (acedGetString(0, L"\nPattern: ", pattern, AcadDb::kBlockNameLength) != RTNORM) return;
    if (acedGetReal(L"\nScale or spacing: ", &first) != RTNORM) return;
    if (acedGetReal(L"\nAngle: ", &second) != RTNORM) return;
    if (acedGetInt(L"\nValue: ", &value) != RTNORM) return;
    const Acad::ErrorStatus es = TheAcadDb(nullptr)->CreateHatch(boundaries, pattern, first, second, value);
    acutPrintf(L"\nCreateHatch: %d\n", static_cast<int>(es));
}

} // namespace cvdbhatch
