#pragma once

#include <vector>

#include "db/AcDbIdMapping.h"
#include "db/AcDbLongTransaction.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcApDocument;

// Told around check-out and check-in of long transactions.
class AcApLongTransactionReactor : public AcRxObject {
public:
    virtual void beginCheckOut(AcDbLongTransaction&, AcDbObjectIdArray& originList) { (void)originList; }
    virtual void endCheckOut(AcDbLongTransaction&) {}
    virtual void beginCheckIn(AcDbLongTransaction&) {}
    virtual void endCheckIn(AcDbLongTransaction&) {}
    virtual void abortLongTransaction(AcDbLongTransaction&) {}
};

// The host's long transactions: a work set of entities checked out for
// editing in place (the rest of the drawing shows faded meanwhile), one at
// a time per document.
class AcApLongTransactionManager : public AcRxObject {
public:
    // Checks the entities of objList out into toBlock (their own block: they
    // are edited in place); null ids in the list are passed over. transId
    // names the new transaction, which becomes the document's current one.
    virtual Acad::ErrorStatus checkOut(AcDbObjectId& transId, AcDbObjectIdArray& objList,
                                       AcDbObjectId toBlock, AcDbIdMapping& errorMap,
                                       AcDbObjectId lockBlkRef = AcDbObjectId::kNull);
    // Ends the transaction; the edited entities stay as they are.
    virtual Acad::ErrorStatus checkIn(AcDbObjectId transId, AcDbIdMapping& errorMap, bool keepObjs = false);
    virtual Acad::ErrorStatus abortLongTransaction(AcDbObjectId transId, bool keepObjs = false);
    // The running transaction of the document (null when none).
    virtual AcDbObjectId currentLongTransactionFor(const AcApDocument* pDoc) const;
    virtual void addReactor(AcApLongTransactionReactor* reactor);
    virtual void removeReactor(AcApLongTransactionReactor* reactor);

    static AcApLongTransactionManager& instance();

private:
    Acad::ErrorStatus finish(AcDbObjectId transId, bool abort);
    std::vector<AcApLongTransactionReactor*> m_reactors;
};

AcApLongTransactionManager* acapLongTransactionManagerPtr();
#define acapLongTransactionManager acapLongTransactionManagerPtr()
