// The counts beside AcadDb's two ordered lists in memory, the temporary list
// (drawing/) and the work list (groups/): how many times each id stands in a
// list, so that look-ups in large selections stay linear.
#pragma once

#include <unordered_map>

#include "cvacaddb/AcadDb.h"

namespace cvidlist {

// How many times each id stands in a list. The list may be changed through
// the pointer GetWorkListEntities hands out; a length that no longer matches
// the counted total, or ends that are not counted, make the counts again.
class IdCounts {
public:
    void Sync(const AcDbObjectIdArray* ids) {
        const int length = ids ? ids->length() : 0;
        if (length == m_total) {
            if (length == 0) return;
            // The ends seen at the last look match: nothing to count.
            if (ids->first() == m_first && ids->last() == m_last) return;
            if (Has(ids->first()) && Has(ids->last())) {
                m_first = ids->first();
                m_last = ids->last();
                return;
            }
        }
        m_counts.clear();
        m_total = 0;
        if (ids)
            for (const AcDbObjectId& id : *ids)
                Added(id);
        if (length > 0) {
            m_first = ids->first();
            m_last = ids->last();
        }
    }
    bool Has(const AcDbObjectId& id) const { return m_counts.count(id) != 0; }
    int Count(const AcDbObjectId& id) const {
        auto it = m_counts.find(id);
        return it == m_counts.end() ? 0 : it->second;
    }
    void Added(const AcDbObjectId& id) {
        ++m_counts[id];
        ++m_total;
    }
    void Removed(const AcDbObjectId& id) {
        auto it = m_counts.find(id);
        if (it == m_counts.end()) return;
        --m_total;
        if (--it->second == 0) m_counts.erase(it);
    }
    void Clear() {
        m_counts.clear();
        m_total = 0;
    }

private:
    std::unordered_map<AcDbObjectId, int> m_counts;
    int m_total = 0;
    AcDbObjectId m_first, m_last;
};

} // namespace cvidlist

struct AcadDb::ListIndex {
    cvidlist::IdCounts work;
    cvidlist::IdCounts tmp;
};
