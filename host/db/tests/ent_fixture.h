#pragma once

// Shared helpers of the entity tests.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SampleDrawing.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGePoint3d.h"

namespace enttest {

inline ::testing::AssertionResult near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
    if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult near(const AcGeVector3d& a, const AcGeVector3d& b, double tol = 1e-9) {
    if ((a - b).length() <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Does the array hold a point near p?
inline bool hasPoint(const AcGePoint3dArray& pts, const AcGePoint3d& p, double tol = 1e-7) {
    for (const AcGePoint3d& q : pts)
        if (q.distanceTo(p) <= tol) return true;
    return false;
}

// Entities made by a test: deleted at the end (none are in a database).
struct Owned {
    std::vector<std::unique_ptr<AcDbEntity>> items;
    template <class T> T* add(T* e) {
        items.emplace_back(e);
        return e;
    }
    void take(AcDbVoidPtrArray& arr) {
        for (void* p : arr)
            items.emplace_back(static_cast<AcDbEntity*>(p));
        arr.removeAll();
    }
};

// A fresh default database as the working database.
class EntDb : public ::testing::Test {
protected:
    void SetUp() override {
        db = new AcDbDatabase(true);
        acdbHostApplicationServices()->setWorkingDatabase(db);
    }
    void TearDown() override {
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    // Appends to model space and closes; null id (and the entity deleted) on failure.
    AcDbObjectId add(AcDbEntity* ent) { return addTo(db->modelSpaceId(), ent); }
    AcDbObjectId addTo(AcDbObjectId blockId, AcDbEntity* ent) { return appendToBlock(blockId, ent); }
    // A new named block with the given origin; its id.
    AcDbObjectId addBlock(const ACHAR* name, const AcGePoint3d& origin = AcGePoint3d::kOrigin) {
        AcDbBlockTable* bt = nullptr;
        AcDbObjectId id;
        if (db->getBlockTable(bt, AcDb::kForWrite) != Acad::eOk) return id;
        auto* rec = new AcDbBlockTableRecord();
        rec->setName(name);
        rec->setOrigin(origin);
        if (bt->add(id, rec) == Acad::eOk)
            rec->close();
        else
            delete rec;
        bt->close();
        return id;
    }
    AcDbDatabase* db = nullptr;
};

} // namespace enttest
