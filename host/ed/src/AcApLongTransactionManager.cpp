/*
 * Runs in-place editing of a block as a long transaction, with at most one running per document.
 * checkOut validates the entities, adds a transaction object to the block's database and records
 * its id in the document's state. checkIn and abortLongTransaction both end in finish, which
 * clears that id and erases the object. Registered reactors are notified along the way, and
 * isShownFaded uses the same recorded id to tell which objects lie outside the work set.
 */
#include "ed/AcApLongTransactionManager.h"

#include <algorithm>
#include <unordered_set>

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ed/LongTransactions.h"

namespace {

AcApDocument* documentOf(AcDbObjectId id) {
    return id.isValid() ? acDocManager->document(id.database()) : nullptr;
}

// The document's transaction id while it still names a live transaction.
AcDbObjectId runningIn(const AcApDocument* doc) {
    if (!doc) return AcDbObjectId::kNull;
    const AcDbObjectId id = ed::docState(const_cast<AcApDocument*>(doc)).longTransaction;
    // An erased transaction counts as none, so a stale id left in the document's state does not
    // block the next checkOut.
    return id.isValid() && !id.isErased() ? id : AcDbObjectId::kNull;
}

} // namespace

AcApLongTransactionManager& AcApLongTransactionManager::instance() {
    static AcApLongTransactionManager manager;
    return manager;
}

AcApLongTransactionManager* acapLongTransactionManagerPtr() {
    return &AcApLongTransactionManager::instance();
}

void AcApLongTransactionManager::addReactor(AcApLongTransactionReactor* reactor) {
    // Each reactor is held once, so registering it twice does not double its notifications. The
    // list holds plain pointers and never deletes them.
    if (reactor && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
        m_reactors.push_back(reactor);
}

void AcApLongTransactionManager::removeReactor(AcApLongTransactionReactor* reactor) {
    std::erase(m_reactors, reactor);
}

AcDbObjectId AcApLongTransactionManager::currentLongTransactionFor(const AcApDocument* pDoc) const {
    return runningIn(pDoc);
}

Acad::ErrorStatus AcApLongTransactionManager::checkOut(AcDbObjectId& transId, AcDbObjectIdArray& objList,
                                                       AcDbObjectId toBlock, AcDbIdMapping&, AcDbObjectId) {
    // Cleared before any check, so a rejected request does not leave the caller's old id in place.
    transId.setNull();
    AcApDocument* doc = documentOf(toBlock);
    if (!doc || toBlock.isErased()) return Acad::eInvalidInput;
    if (!runningIn(doc).isNull()) return Acad::eNotAllowed;
    AcDbObjectIdArray origin;
    std::unordered_set<AcDbObjectId> listed;
    listed.reserve(static_cast<size_t>(objList.length()));
    for (const AcDbObjectId& id : objList) {
        // Null ids are skipped rather than refused; a list with nothing else in it still opens a
        // transaction, with an empty work set.
        if (id.isNull()) continue;
        AcDbEntity* ent = nullptr;
        if (id.database() != toBlock.database() || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk)
            return Acad::eInvalidInput;
        // The owner is read before close, because the pointer must not be used afterwards.
        const bool inBlock = ent->ownerId() == toBlock;
        ent->close();
        // Only editing in place: entities of another block would need a copy.
        if (!inBlock) return Acad::eInvalidOwnerObject;
        // Repeated ids are dropped and first-seen order is kept: A, B, A becomes A, B.
        if (listed.insert(id).second) origin.append(id);
    }
    auto* trans = new AcDbLongTransaction;
    trans->m_origin = toBlock;
    trans->m_destination = toBlock;
    AcDbDatabase* db = toBlock.database();
    if (Acad::ErrorStatus es = db->addAcDbObject(transId, trans); es != Acad::eOk) {
        // The database did not take the object, so it is still ours to delete.
        delete trans;
        return es;
    }
    // Iterating over a copy keeps the loops valid if a callback adds or removes a reactor.
    const std::vector<AcApLongTransactionReactor*> reactors = m_reactors;
    for (AcApLongTransactionReactor* r : reactors)
        r->beginCheckOut(*trans, origin);
    trans->m_inWorkSet.reserve(static_cast<size_t>(origin.length()));
    for (const AcDbObjectId& id : origin)
        trans->addToWorkSet(id);
    // Recorded only once the work set is filled: during beginCheckOut the document still reports
    // no transaction, while endCheckOut already sees this one.
    ed::docState(doc).longTransaction = transId;
    for (AcApLongTransactionReactor* r : reactors)
        r->endCheckOut(*trans);
    trans->close();
    return Acad::eOk;
}

Acad::ErrorStatus AcApLongTransactionManager::finish(AcDbObjectId transId, bool abort) {
    AcApDocument* doc = documentOf(transId);
    // Only the document's current transaction can be ended, so finishing the same id twice fails
    // the second time.
    if (!doc || transId.isNull() || runningIn(doc) != transId) return Acad::eInvalidInput;
    AcDbLongTransaction* trans = nullptr;
    if (Acad::ErrorStatus es = acdbOpenObject(trans, transId, AcDb::kForWrite); es != Acad::eOk) return es;
    const std::vector<AcApLongTransactionReactor*> reactors = m_reactors;
    if (abort) {
        for (AcApLongTransactionReactor* r : reactors)
            r->abortLongTransaction(*trans);
    } else {
        for (AcApLongTransactionReactor* r : reactors)
            r->beginCheckIn(*trans);
    }
    // Cleared between the notifications: beginCheckIn and abortLongTransaction still find the
    // transaction current, endCheckIn does not.
    ed::docState(doc).longTransaction.setNull();
    if (!abort)
        for (AcApLongTransactionReactor* r : reactors)
            r->endCheckIn(*trans);
    // Erased last, since the reactors above are handed the open object.
    trans->erase();
    trans->close();
    return Acad::eOk;
}

Acad::ErrorStatus AcApLongTransactionManager::checkIn(AcDbObjectId transId, AcDbIdMapping&, bool) {
    return finish(transId, false);
}

Acad::ErrorStatus AcApLongTransactionManager::abortLongTransaction(AcDbObjectId transId, bool) {
    return finish(transId, true);
}

namespace ed {

bool isShownFaded(AcDbObjectId id) {
    AcApDocument* doc = documentOf(id);
    const AcDbObjectId running = runningIn(doc);
    // The transaction object itself is never faded, nor is anything while no transaction runs.
    if (running.isNull() || id == running) return false;
    AcDbLongTransaction* trans = nullptr;
    if (acdbOpenObject(trans, running, AcDb::kForRead) != Acad::eOk) return false;
    const bool inWorkSet = trans->workSetHas(id);
    trans->close();
    return !inWorkSet;
}

} // namespace ed
