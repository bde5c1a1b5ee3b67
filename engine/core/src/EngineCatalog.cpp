#include "engine/core/EngineCatalog.h"

#include "common/MessageCatalog.h"
#include "ed/aced.h"

namespace {

MessageCatalog* gCatalog = nullptr;

} // namespace

MessageCatalog* DrafterCatalog() {
    return gCatalog;
}

void SetDrafterCatalog(MessageCatalog* catalog) {
    if (catalog == gCatalog) return;
    delete gCatalog;
    gCatalog = catalog;
}

const std::wstring& DrafterText(int number) {
    return gCatalog ? gCatalog->GetMessageText(number) : MessageCatalog::MissingText(number);
}

void ReportLockedLayerEntities(int count) {
    if (count > 0) acutPrintf(L"%d %s.\n", count, DrafterText(321).c_str());
}
