#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcDbDatabase;

// One source -> clone pair of a deep clone.
class AcDbIdPair {
public:
    AcDbIdPair() = default;
    AcDbIdPair(AcDbObjectId key, AcDbObjectId value, bool isCloned, bool isPrimary = false,
               bool isOwnerXlated = true)
        : m_key(key), m_value(value), m_cloned(isCloned), m_primary(isPrimary), m_ownerXlated(isOwnerXlated) {
    }

    AcDbObjectId key() const { return m_key; }
    AcDbObjectId value() const { return m_value; }
    bool isCloned() const { return m_cloned; }
    bool isPrimary() const { return m_primary; }
    bool isOwnerXlated() const { return m_ownerXlated; }
    void setKey(AcDbObjectId k) { m_key = k; }
    void setValue(AcDbObjectId v) { m_value = v; }
    void setIsCloned(bool b) { m_cloned = b; }
    void setIsPrimary(bool b) { m_primary = b; }
    void setIsOwnerXlated(bool b) { m_ownerXlated = b; }

private:
    AcDbObjectId m_key, m_value;
    bool m_cloned = false, m_primary = false, m_ownerXlated = true;
};

// The map of a deep clone, wblock or insert: source ids to their clones (or
// to existing objects they were mapped onto), in the order they were added.
class AcDbIdMapping : public AcRxObject {
public:
    AcDbIdMapping();
    ~AcDbIdMapping() override;

    Acad::ErrorStatus assign(const AcDbIdPair& pair);
    // Fills pair's value and flags for pair's key; false when the key is not mapped.
    bool compute(AcDbIdPair& pair) const;
    bool change(const AcDbIdPair& pair);
    bool del(AcDbObjectId key);

    Acad::ErrorStatus destDb(AcDbDatabase*& db) const {
        db = m_dest;
        return Acad::eOk;
    }
    Acad::ErrorStatus setDestDb(AcDbDatabase* db) {
        m_dest = db;
        return Acad::eOk;
    }
    Acad::ErrorStatus origDb(AcDbDatabase*& db) const {
        db = m_orig;
        return Acad::eOk;
    }
    void setOrigDb(AcDbDatabase* db) { m_orig = db; }
    AcDb::DeepCloneType deepCloneContext() const { return m_context; }
    void setDeepCloneContext(AcDb::DeepCloneType t) { m_context = t; }
    AcDb::DuplicateRecordCloning duplicateRecordCloning() const { return m_drc; }
    void setDuplicateRecordCloning(AcDb::DuplicateRecordCloning d) { m_drc = d; }

    int numPairs() const { return static_cast<int>(m_pairs.size()); }
    const AcDbIdPair& pairAt(int i) const { return m_pairs[static_cast<size_t>(i)]; }
    // The clone of key, or the null id.
    AcDbObjectId translate(AcDbObjectId key) const;

private:
    std::vector<AcDbIdPair> m_pairs;
    std::unordered_map<AcDbObjectId, size_t> m_index;
    AcDbDatabase* m_dest = nullptr;
    AcDbDatabase* m_orig = nullptr;
    AcDb::DeepCloneType m_context = AcDb::kDcCopy;
    AcDb::DuplicateRecordCloning m_drc = AcDb::kDrcIgnore;
};

// Iterates over the pairs in the order they were added.
class AcDbIdMappingIter : public AcRxObject {
public:
    explicit AcDbIdMappingIter(const AcDbIdMapping& map) : m_map(map) {}
    void start() { m_i = 0; }
    bool getMap(AcDbIdPair& pair) const {
        if (done()) return false;
        pair = m_map.pairAt(m_i);
        return true;
    }
    bool next() {
        ++m_i;
        return !done();
    }
    bool done() const { return m_i >= m_map.numPairs(); }
    bool iterateOnlyPrimaryObjects() const { return false; }

private:
    const AcDbIdMapping& m_map;
    int m_i = 0;
};
