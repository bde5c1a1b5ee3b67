// The selection command of the test module, for scripts until the engine's
// commands select:
//   CVDBSELECT  asks a type list (Enter: none), sets it as the entity filter
//               and picks one entity (SelectByUser 0, repeated until an
//               entity of the list is picked); prints the status and the
//               number of entities selected.
#pragma once

#include "cvacaddb/SelectionSet.h"
#include "ed/aced.h"

namespace cvdbselect {

inline void CmdSelect() {
    // A type list may be long; the host cuts what does not fit.
    ACHAR types[1024] = {};
    const int got = acedGetString(0, L"\nEntity types: ", types, sizeof types / sizeof types[0]);
    if (got != RTNORM && got != RTINPUTTRUNCATED) return;
    SelectionSet sel;
    if (*types) sel.SetEntityFilter(types);
    const int rc = sel.SelectByUser(0, L"\nSelect entity: ");
    acutPrintf(L"\nSelectByUser: %d\n", rc);
    acutPrintf(L"GetNumEntities: %d\n", sel.GetNumEntities());
}

} // namespace cvdbselect
