// AcadDb's switch of the coordinate input point filter, which the engine
// turns on around its point input.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CRVNInputPointFilter.h"
#include "ed/AcApDocManager.h"

void AcadDb::InstallInputPointFilter(bool install) {
    if (!m_document) return;
    AcEdInputPointManager* manager = m_document->inputPointManager();
    if (install)
        manager->registerPointFilter(TheCRVNInputPointFilter());
    else
        manager->revertPointFilter();
}
