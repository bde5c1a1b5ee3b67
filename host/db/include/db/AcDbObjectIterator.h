#pragma once

#include <vector>

#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcDbEntity;

// Iterator over the owned sub-entities of an entity (vertices of a polyline,
// attributes of a block reference) in their order. For an owner in a
// database it gives ids; for one outside it gives the entities themselves
// (entity(), with a null objectId()). Erased sub-entities are skipped by step.
class AcDbObjectIterator {
public:
    AcDbObjectIterator(std::vector<AcDbObjectId> ids, std::vector<AcDbEntity*> pending);
    ~AcDbObjectIterator();
    AcDbObjectIterator(const AcDbObjectIterator&) = delete;
    AcDbObjectIterator& operator=(const AcDbObjectIterator&) = delete;

    void start(bool atEnd = false);
    bool done() const;
    void step(bool backwards = false, bool skipDeleted = true);
    AcDbObjectId objectId() const;
    // The sub-entity itself: only for an owner outside a database (else null:
    // open it by objectId()).
    AcDbEntity* entity();
    bool setPosition(AcDbObjectId id);
    bool setPosition(AcDbEntity* entity);

private:
    void skipErased(bool backwards);
    std::vector<AcDbObjectId> m_ids;
    std::vector<AcDbEntity*> m_pending;
    long m_pos = 0;
};
