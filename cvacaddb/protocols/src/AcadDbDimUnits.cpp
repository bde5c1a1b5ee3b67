// AcadDb's change of the unit factor of every dimension of the drawing: the
// dimensions are found through the selection, past the actual group, and each
// dimension's picture is remade once for its new suffix and factor (which is
// why this lives beside the protocols' implementation).
#include "cvacaddb/AcadDb.h"

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/DimensionCvProto.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbDimension.h"
#include "ed/aced.h"

Acad::ErrorStatus AcadDb::UpdateDimsUnitfac(double factor) {
    if (!m_database) return kNoDatabase;
    // Every dimension of the drawing, whatever the actual group.
    AcDbObjectIdArray dims;
    {
        SelectionSet selection;
        selection.SetEntityFilter(L"DIMENSION");
        selection.SetGroupSelectAll(1);
        if (selection.SelectByFilterOnly() == RTNORM) dims = *selection.GetEntities();
    }
    for (const AcDbObjectId& id : dims) {
        AcDbDimension* dim = nullptr;
        if (acdbOpenObject(dim, id, AcDb::kForWrite) != Acad::eOk) continue;
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim)) {
            // Suffix and factor change the picture once.
            DimensionCvProto::PictureBatch batch;
            proto->UpdateDimUnitSuffix(dim, factor);
            proto->SetDimUnitFactor(dim, factor);
        }
        dim->close();
    }
    return Acad::eOk;
}
