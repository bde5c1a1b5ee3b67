// AcadDb: the standard layers of the mechanical add-on, reached through the
// companion bridge. Without the companion every member answers "none", and
// the callers fall back to the suite's own layers and pens.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CVMUtils.h"

AcDbObjectId AcadDb::GetMechanicalLayer(const ACHAR* name) {
    AcDbObjectId layer;
    if (!name || !*name || !TheCVMUtils()->IsAvailable(0)) return layer;
    TheCVMUtils()->GetMechanicalLayer(layer, name, false);
    return layer;
}

AcDbObjectId AcadDb::GetMechanicalHatchLayer() {
    AcDbObjectId layer;
    GetMechanicalHatchLayer(layer);
    return layer;
}

Acad::ErrorStatus AcadDb::GetMechanicalHatchLayer(AcDbObjectId& id) {
    id.setNull();
    if (!TheCVMUtils()->IsAvailable(0)) return Acad::eNotApplicable;
    return TheCVMUtils()->GetHatchLayer(id, false);
}

bool AcadDb::UseMechanicalHatchLayer() {
    if (!TheCVMUtils()->IsAvailable(0)) return false;
    AcDbObjectId layer;
    TheCVMUtils()->GetHatchLayer(layer, true);
    return !layer.isNull();
}
