// The per-document records of the PDM link: each drawing's CDocData holds its
// link handler, made on first request and deleted with the record when the
// host destroys the drawing.
#pragma once

#include <map>
#include <memory>

#include "CAICallbackHandler.h"
#include "ed/AcApDocManager.h"

class CDocData {
public:
    // The drawing's handler, made when missing.
    CAICallbackHandler* Handler();

private:
    std::unique_ptr<CAICallbackHandler> m_handler;
};

// Keeps one record per document and hears the document manager: a drawing
// the host creates is connected to the PDM unless the PDM announced that it
// opens it itself.
template <class T> class AsdkDataManager : public AcApDocManagerReactor {
public:
    AsdkDataManager() {
        if (acDocManager) acDocManager->addReactor(this);
    }
    ~AsdkDataManager() override {
        if (acDocManager) acDocManager->removeReactor(this);
    }
    AsdkDataManager(const AsdkDataManager&) = delete;
    AsdkDataManager& operator=(const AsdkDataManager&) = delete;

    // The record of a document, inserted when it has none; null for no document.
    T* docData(AcApDocument* doc) {
        if (!doc) return nullptr;
        std::unique_ptr<T>& record = m_records[doc];
        if (!record) record = std::make_unique<T>();
        return record.get();
    }
    bool hasRecord(AcApDocument* doc) const { return m_records.count(doc) != 0; }

    void documentCreated(AcApDocument* doc) override;
    void documentToBeDestroyed(AcApDocument* doc) override { m_records.erase(doc); }

    int m_openDocFromCAI = 0;

private:
    std::map<AcApDocument*, std::unique_ptr<T>> m_records;
};

template <> void AsdkDataManager<CDocData>::documentCreated(AcApDocument* doc);

using CmpDataManager = AsdkDataManager<CDocData>;

// The module's records (null while the module is not loaded).
CmpDataManager* CmpDocVars();
// The handler of a document (the current one for null), made when missing;
// null when there is no such document or no records.
CAICallbackHandler* CmpHandler(AcApDocument* doc = nullptr);
