// The transformation and mechanical-layer commands of the test module:
//   CVDBXFORM  a prompted selection, the copy flag (0 or 1) and two points:
//              TransformEntities with the translation between them; prints
//              "TransformEntities: <status>" and "ids: <n>" (the array after);
//   CVDBMECH   a layer name: the companion bridge's IsAvailable with 1 and
//              the drawing access object's GetMechanicalLayer; prints
//              "IsAvailable: <n>" and "GetMechanicalLayer: <name or null>".
#pragma once

#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

namespace cvdbxform {

inline void CmdXform() {
    SelectionSet selection;
    selection.SelectByUser(1, L"\nSelect objects");
    AcDbObjectIdArray ids = *selection.GetEntities();
    int copy = 0;
    if (acedGetInt(L"\nCopy (0 or 1): ", &copy) != RTNORM) return;
    ads_point from, to;
    if (acedGetPoint(nullptr, L"\nBase point: ", from) != RTNORM) return;
    if (acedGetPoint(from, L"\nSecond point: ", to) != RTNORM) return;
    ads_point wFrom, wTo;
    acdbUcs2Wcs(from, wFrom, false);
    acdbUcs2Wcs(to, wTo, false);
    AcGeMatrix3d move =
        AcGeMatrix3d::translation(AcGeVector3d(wTo[0] - wFrom[0], wTo[1] - wFrom[1], wTo[2] - wFrom[2]));
    const Acad::ErrorStatus es = TheAcadDb(nullptr)->TransformEntities(&ids, move, copy, 0);
    acutPrintf(L"\nTransformEntities: %d\n", static_cast<int>(es));
    acutPrintf(L"ids: %d\n", ids.length());
}

inline void CmdMech() {
    ACHAR name[256] = {};
    if (acedGetString(1, L"\nLayer name: ", name) != RTNORM) return;
    acutPrintf(L"\nIsAvailable: %d\n", TheCVMUtils()->IsAvailable(1));
    const AcDbObjectId id = TheAcadDb(nullptr)->GetMechanicalLayer(name);
    std::wstring text = L"null";
    AcDbLayerTableRecord* layer = nullptr;
    if (!id.isNull() && acdbOpenObject(layer, id, AcDb::kForRead) == Acad::eOk) {
        if (layer->getName(text) != Acad::eOk) text = L"?";
        layer->close();
    }
    acutPrintf(L"\nGetMechanicalLayer: %s\n", text.c_str());
}

} // namespace cvdbxform
