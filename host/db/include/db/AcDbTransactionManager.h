#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcDbDatabase;
class AcDbObject;
class AcDbTransactionManager;

// One (possibly nested) transaction. Objects got through it stay open until
// the outermost transaction ends (then they are closed, changes kept) or until
// this one is aborted (then changes made in it are undone and objects created
// in it are erased).
class AcTransaction : public AcRxObject {
public:
    // An object opened in the transaction; asking again gives the same
    // pointer, upgraded to write when asked for write.
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                bool openErased = false);
    // Puts a new object, already added to the database, under this transaction.
    Acad::ErrorStatus addNewlyCreatedDBRObject(AcDbObject* obj, bool add = true);
    Acad::ErrorStatus getAllObjects(std::vector<AcDbObject*>& objs) const;
    int numOpenedObjects() const { return static_cast<int>(m_objects.size()); }

private:
    friend class AcDbTransactionManager;
    AcTransaction() = default;
    struct Entry {
        AcDbObject* obj;
        std::vector<unsigned char> snapshot; // state before the first write in this transaction
        bool hasSnapshot;
        bool created;
        bool write;
    };
    Entry* find(AcDbObject* obj);
    Entry& add(AcDbObject* obj);
    std::vector<Entry> m_objects;
    std::unordered_map<AcDbObject*, size_t> m_index;
};

// The transaction stack of a database.
class AcDbTransactionManager : public AcRxObject {
public:
    explicit AcDbTransactionManager(AcDbDatabase* db) : m_db(db) {}
    ~AcDbTransactionManager() override;

    AcTransaction* startTransaction();
    Acad::ErrorStatus endTransaction();
    Acad::ErrorStatus abortTransaction();
    int numActiveTransactions() const { return static_cast<int>(m_stack.size()); }
    AcTransaction* topTransaction() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // Through the top transaction; eNoActiveTransactions when there is none.
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                bool openErased = false);
    Acad::ErrorStatus addNewlyCreatedDBRObject(AcDbObject* obj, bool add = true);
    // Graphics requests: the stand-in has nothing to flush.
    Acad::ErrorStatus queueForGraphicsFlush() { return Acad::eOk; }
    Acad::ErrorStatus flushGraphics() { return Acad::eOk; }
    bool enableGraphicsFlush(bool doEnable) {
        bool old = m_flushEnabled;
        m_flushEnabled = doEnable;
        return old;
    }
    AcDbDatabase* database() const { return m_db; }

private:
    friend class AcTransaction;
    Acad::ErrorStatus finish(bool commit);
    AcDbDatabase* m_db;
    std::vector<std::unique_ptr<AcTransaction>> m_stack;
    bool m_flushEnabled = true;
};
using AcTransactionManager = AcDbTransactionManager;

// The transaction manager of the working database.
AcDbTransactionManager* acdbTransactionManagerPtr();
#define actrTransactionManager (acdbTransactionManagerPtr())
#define acdbTransactionManager (acdbTransactionManagerPtr())
