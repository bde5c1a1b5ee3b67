// A transaction of the group manager's document for the group operations
// (the current document's when it has none): started
// on construction (the failure is reported on the command line as the host's
// group code does) and ended on destruction. Without start it only lends the
// running transaction, if any.
#pragma once

#include "db/AcDbDatabase.h"
#include "db/AcDbObject.h"
#include "db/AcDbTransactionManager.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

class GroupTrans {
public:
    explicit GroupTrans(AcApDocument* doc, bool start = true)
        : m_tm(doc && doc->database() ? doc->database()->transactionManager() : actrTransactionManager) {
        if (!start) {
            m_tr = m_tm ? m_tm->topTransaction() : nullptr;
            return;
        }
        m_tr = m_tm ? m_tm->startTransaction() : nullptr;
        m_started = m_tr != nullptr;
        if (!m_tr) acutPrintf(L"\nCan't start transaction!\n");
    }
    ~GroupTrans() {
        if (m_started) m_tm->endTransaction();
    }
    GroupTrans(const GroupTrans&) = delete;
    GroupTrans& operator=(const GroupTrans&) = delete;

    explicit operator bool() const { return m_tr != nullptr; }
    // The object through the transaction (not to be closed).
    Acad::ErrorStatus get(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
        obj = nullptr;
        if (!m_tr) return Acad::eNoActiveTransactions;
        return m_tr->getObject(obj, id, mode, openErased);
    }

private:
    AcDbTransactionManager* m_tm;
    AcTransaction* m_tr = nullptr;
    bool m_started = false;
};
