#pragma once

#include <cstddef>
#include <functional>

#include "db/AcArray.h"
#include "db/AcDbHandle.h"
#include "db/Adesk.h"

class AcDbDatabase;
class AcDbObject;
class AcRxClass;

// The entry of an object in its database's handle table (the database's
// own). Stubs live as long as their database, so ids stay valid across
// erase, undo and redo.
struct AcDbStub;

// Reference to a database object: a pointer to its stub. Copying is free;
// opening goes through acdbOpenObject.
class AcDbObjectId {
public:
    AcDbObjectId() = default;
    explicit AcDbObjectId(AcDbStub* stub) : m_stub(stub) {}

    static const AcDbObjectId kNull;

    bool isNull() const { return m_stub == nullptr; }
    void setNull() { m_stub = nullptr; }
    // Not null and the object exists (erased or not).
    bool isValid() const;
    bool isErased() const;
    bool isEffectivelyErased() const;
    // Objects are never paged out here.
    bool objectLeftOnDisk() const { return false; }
    AcDbDatabase* database() const;
    AcDbDatabase* originalDatabase() const { return database(); }
    AcDbHandle handle() const;
    AcDbHandle nonForwardedHandle() const { return handle(); }
    // Class of the object; null when it does not exist.
    AcRxClass* objectClass() const;

    // The id's 64-bit value: stable for the life of the database, unique in the
    // process; 0 for the null id. fromOldId resolves such a value back to an
    // id of a live database (null id when it names none).
    Adesk::IntDbId asOldId() const;
    AcDbObjectId& setFromOldId(Adesk::IntDbId oldId);
    static AcDbObjectId fromOldId(Adesk::IntDbId oldId);
    // Follows the redirection that a clone may leave for an object (the id
    // it is to be reached by afterwards). A clone here never redirects, so
    // the id stays as it is; false for the null id.
    bool convertToRedirectedId();

    AcDbStub* stub() const { return m_stub; }

    bool operator==(const AcDbObjectId& o) const { return m_stub == o.m_stub; }
    bool operator!=(const AcDbObjectId& o) const { return m_stub != o.m_stub; }
    bool operator<(const AcDbObjectId& o) const { return asOldId() < o.asOldId(); }
    bool operator>(const AcDbObjectId& o) const { return o < *this; }
    bool operator<=(const AcDbObjectId& o) const { return !(o < *this); }
    bool operator>=(const AcDbObjectId& o) const { return !(*this < o); }
    bool operator!() const { return isNull(); }

private:
    AcDbStub* m_stub = nullptr;
};

using AcDbObjectIdArray = AcArray<AcDbObjectId>;
using AcDbHardOwnershipId = AcDbObjectId;
using AcDbSoftOwnershipId = AcDbObjectId;
using AcDbHardPointerId = AcDbObjectId;
using AcDbSoftPointerId = AcDbObjectId;

template <> struct std::hash<AcDbObjectId> {
    size_t operator()(const AcDbObjectId& id) const noexcept { return std::hash<const void*>()(id.stub()); }
};
