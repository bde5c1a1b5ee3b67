/*
 * Keeps one process-wide message catalog and looks up texts by number, falling back to
 * MessageCatalog::MissingText until LoadCvMessageCatalog has run.
 */
#include "cvacaddb/CvMessages.h"

#include <memory>

#include "common/MessageCatalog.h"

namespace {

std::unique_ptr<MessageCatalog>& Catalog() {
    static std::unique_ptr<MessageCatalog> catalog;
    return catalog;
}

} // namespace

MessageCatalog* TheCvMessageCatalog() {
    return Catalog().get();
}

void LoadCvMessageCatalog(const std::wstring& path) {
    // The first load wins: later paths are ignored until the catalog is reset.
    if (!Catalog()) Catalog() = std::make_unique<MessageCatalog>(path.c_str());
}

const std::wstring& CvMessageText(int number) {
    if (const MessageCatalog* catalog = Catalog().get()) return catalog->GetMessageText(number);
    return MessageCatalog::MissingText(number);
}

void ResetCvMessageCatalogForTests() {
    Catalog().reset();
}
