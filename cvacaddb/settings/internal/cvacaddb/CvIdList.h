// Linear look-ups in id lists (the lists are short or must keep their order).
#pragma once

#include "db/AcDbObjectId.h"

namespace cvidlist {

inline int IndexOf(const AcDbObjectIdArray& ids, const AcDbObjectId& id, int start = 0) {
    for (int i = start < 0 ? 0 : start; i < ids.length(); ++i)
        if (ids[i] == id) return i;
    return -1;
}

inline bool Contains(const AcDbObjectIdArray& ids, const AcDbObjectId& id) {
    return IndexOf(ids, id) >= 0;
}

// Removes the first occurrence; false when there is none.
inline bool RemoveFirst(AcDbObjectIdArray& ids, const AcDbObjectId& id) {
    const int at = IndexOf(ids, id);
    if (at < 0) return false;
    ids.removeAt(at);
    return true;
}

} // namespace cvidlist
