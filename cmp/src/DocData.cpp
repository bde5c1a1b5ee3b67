#include "DocData.h"

CAICallbackHandler* CDocData::Handler() {
    if (!m_handler) m_handler = std::make_unique<CAICallbackHandler>();
    return m_handler.get();
}

template <> void AsdkDataManager<CDocData>::documentCreated(AcApDocument* doc) {
    // The PDM hands its callback over itself for a drawing it opens.
    if (m_openDocFromCAI == 1) return;
    try {
        if (CDocData* record = docData(doc)) record->Handler()->Connect(doc, 0);
    } catch (...) {
        // A notification of the host must not fail: the drawing stays unlinked.
    }
}

CAICallbackHandler* CmpHandler(AcApDocument* doc) {
    CmpDataManager* records = CmpDocVars();
    if (!records) return nullptr;
    CDocData* record = records->docData(doc ? doc : acDocManager->curDocument());
    return record ? record->Handler() : nullptr;
}
