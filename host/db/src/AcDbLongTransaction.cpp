/*
 * Tracks the objects checked out by a long transaction within one database. The work set is held
 * twice: a vector keeps the order for iterators and a set answers membership quickly. Adding,
 * removing and syncing must update both, or the two would disagree.
 */
#include "db/AcDbLongTransaction.h"

#include <algorithm>

#include "DbImpl.h"
#include "RxClassRegistry.h"
#include "db/AcDbEntity.h"

// No DXF name: a running transaction is no part of an exported drawing.
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbLongTransaction, AcDbObject, ACDB_MAKE_FN(AcDbLongTransaction), L"")

AcDbLongTransaction::AcDbLongTransaction() = default;
AcDbLongTransaction::~AcDbLongTransaction() = default;

int AcDbLongTransaction::type() const {
    assertReadEnabled();
    return kSameDb;
}

AcDbObjectId AcDbLongTransaction::originBlock() const {
    assertReadEnabled();
    return m_origin;
}

AcDbObjectId AcDbLongTransaction::destinationBlock() const {
    assertReadEnabled();
    return m_destination;
}

Acad::ErrorStatus AcDbLongTransaction::getLongTransactionName(ACHAR*& name) const {
    assertReadEnabled();
    // The caller gets a separate copy of the name, not a pointer into this object.
    name = dbDupString(L"*LONGTRANSACTION");
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLongTransaction::addToWorkSet(AcDbObjectId id) {
    if (!id.isValid() || id.isErased() || (database() && id.database() != database()))
        return Acad::eInvalidInput;
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
        // With no destination block set, an entity of any owner is accepted; otherwise it must
        // belong directly to that block.
        const bool inBlock = m_destination.isNull() || ent->ownerId() == m_destination;
        ent->close();
        if (!inBlock) return Acad::eInvalidOwnerObject;
    }
    assertWriteEnabled();
    // The set decides whether the id is new, so adding an id twice leaves a single entry in the
    // vector.
    if (m_inWorkSet.insert(id).second) m_workSet.push_back(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLongTransaction::removeFromWorkSet(AcDbObjectId id) {
    if (!m_inWorkSet.count(id)) return Acad::eKeyNotFound;
    assertWriteEnabled();
    m_inWorkSet.erase(id);
    // The membership test above guarantees that find succeeds, as long as the two containers hold
    // the same ids.
    m_workSet.erase(std::find(m_workSet.begin(), m_workSet.end(), id));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLongTransaction::syncWorkSet() {
    assertWriteEnabled();
    std::erase_if(m_workSet, [this](const AcDbObjectId& id) {
        const bool gone = !id.isValid() || id.isErased();
        // Dropped from the set inside the predicate, so that one pass cleans both containers.
        if (gone) m_inWorkSet.erase(id);
        return gone;
    });
    return Acad::eOk;
}

AcDbLongTransWorkSetIterator* AcDbLongTransaction::newWorkSetIterator(bool incRemovedObjs, bool) const {
    assertReadEnabled();
    std::vector<AcDbObjectId> ids;
    for (const AcDbObjectId& id : m_workSet)
        if (incRemovedObjs || !id.isErased()) ids.push_back(id);
    return new AcDbLongTransWorkSetIterator(std::move(ids));
}

bool AcDbLongTransaction::workSetHas(AcDbObjectId id, bool bIncErased) const {
    assertReadEnabled();
    if (!bIncErased && id.isErased()) return false;
    return m_inWorkSet.count(id) != 0;
}

AcDbObjectId AcDbLongTransaction::originObject(AcDbObjectId id) const {
    assertReadEnabled();
    // Both sides lie in the same database, so a member is its own origin.
    return m_inWorkSet.count(id) ? id : AcDbObjectId::kNull;
}
