#pragma once

#include <vector>

#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"

namespace cvdb {

// The cursor that table and block iterators move over their snapshot of ids
// (the iterator's own fields): forwards or backwards, stepping over erased
// and invalid ids when asked.
class IdCursor {
public:
    IdCursor(const std::vector<AcDbObjectId>& ids, long& pos, bool& skipDeleted)
        : m_ids(ids), m_pos(pos), m_skipDeleted(skipDeleted) {}
    void start(bool atBeginning, bool skipDeleted);
    void step(bool forward, bool skipDeleted);
    Acad::ErrorStatus seek(AcDbObjectId id);
    static bool done(const std::vector<AcDbObjectId>& ids, long pos);
    static Acad::ErrorStatus getId(const std::vector<AcDbObjectId>& ids, long pos, AcDbObjectId& id);

private:
    void skip(bool forward);
    const std::vector<AcDbObjectId>& m_ids;
    long& m_pos;
    bool& m_skipDeleted;
};

} // namespace cvdb
