#pragma once

#include <unordered_set>
#include <vector>

#include "db/AcDbObject.h"
#include "db/AcDbObjectId.h"

class AcApLongTransactionManager;

// Steps through the work set of a long transaction.
class AcDbLongTransWorkSetIterator {
public:
    explicit AcDbLongTransWorkSetIterator(std::vector<AcDbObjectId> ids) : m_ids(std::move(ids)) {}
    void start() { m_pos = 0; }
    bool done() const { return m_pos >= m_ids.size(); }
    bool step() {
        if (!done()) ++m_pos;
        return !done();
    }
    AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : m_ids[m_pos]; }
    bool curObjectIsErased() const { return !done() && m_ids[m_pos].isErased(); }

private:
    std::vector<AcDbObjectId> m_ids;
    size_t m_pos = 0;
};

// A long transaction: the entities checked out for editing (its work set)
// from an origin block into a destination block. The host's long
// transaction manager makes it at check-out and removes it at check-in or
// abort; it lives in the drawing only while it runs.
class AcDbLongTransaction : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbLongTransaction);

    enum { kSameDb = 0, kXrefDb = 1, kUnrelatedDb = 2 };

    AcDbLongTransaction();
    ~AcDbLongTransaction() override;

    int type() const;
    AcDbObjectId originBlock() const;
    AcDbObjectId destinationBlock() const;
    // The name shown for the transaction (new[] for the caller).
    Acad::ErrorStatus getLongTransactionName(ACHAR*& name) const;

    // Entities of the destination block join the work set (entities made
    // during the edit, for instance); an id already there stays once.
    Acad::ErrorStatus addToWorkSet(AcDbObjectId id);
    Acad::ErrorStatus removeFromWorkSet(AcDbObjectId id);
    // Drops erased entities from the work set.
    Acad::ErrorStatus syncWorkSet();
    AcDbLongTransWorkSetIterator* newWorkSetIterator(bool incRemovedObjs = false,
                                                     bool incSecondaryObjs = false) const;
    bool workSetHas(AcDbObjectId id, bool bIncErased = false) const;
    // Checked out in place: each object is its own origin.
    AcDbObjectId originObject(AcDbObjectId id) const;

private:
    friend class AcApLongTransactionManager;
    AcDbObjectId m_origin, m_destination;
    // The work set in the order of joining, and the same ids for look-ups.
    std::vector<AcDbObjectId> m_workSet;
    std::unordered_set<AcDbObjectId> m_inWorkSet;
};
