// A record per open document, kept by a document-manager reactor that drops
// a document's record when the document goes away.
#pragma once

#include <map>

#include "ed/AcApDocManager.h"

// The spreadsheet export keeps nothing per document yet.
struct CDocData {};

template <typename T> class AsdkDataManager : public AcApDocManagerReactor {
public:
    AsdkDataManager() { acDocManager->addReactor(this); }
    ~AsdkDataManager() override { acDocManager->removeReactor(this); }
    AsdkDataManager(const AsdkDataManager&) = delete;
    AsdkDataManager& operator=(const AsdkDataManager&) = delete;

    void documentToBeDestroyed(AcApDocument* doc) override { m_dataMap.erase(doc); }
    // The document's record, made at its first use.
    T& docData(AcApDocument* doc) { return m_dataMap[doc]; }
    T& docData() { return docData(acDocManager->curDocument()); }
    std::size_t size() const { return m_dataMap.size(); }

private:
    std::map<AcApDocument*, T> m_dataMap;
};
