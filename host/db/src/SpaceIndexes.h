#pragma once

// The spatial indexes of a database's blocks (see db/SpaceIndex.h), as the
// database keeps them: one per block that was queried, told of every change.

#include <memory>
#include <utility>
#include <vector>

class AcDbBlockTableRecord;
class AcDbObject;
struct AcDbStub;

namespace cvdb {

class SpaceIndex;

class SpaceIndexes {
public:
    SpaceIndexes();
    ~SpaceIndexes();
    SpaceIndexes(const SpaceIndexes&) = delete;
    SpaceIndexes& operator=(const SpaceIndexes&) = delete;

    // The block's index, built now if it has none.
    SpaceIndex& of(const AcDbBlockTableRecord* block, const AcDbStub* stub);
    // Forgets the block's index (its entity list was reordered or replaced):
    // the next query builds it anew.
    void drop(const AcDbStub* block);
    // The object was appended, changed, erased or unerased.
    void changed(AcDbObject* obj);

private:
    SpaceIndex* find(const AcDbStub* block);
    std::vector<std::pair<const AcDbStub*, std::unique_ptr<SpaceIndex>>> m_indexes;
};

} // namespace cvdb
