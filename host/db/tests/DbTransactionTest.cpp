/*
 * Checks what the transaction manager does with objects got through it when nested transactions
 * end or abort. Both tests move a point that starts at x = 1. The first ends its transactions and
 * counts objectModified calls through a reactor on the database; the second aborts them and
 * expects each level to undo its own changes.
 */
#include "DbTestClasses.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbTransactionManager.h"

using DbTransaction = DbTest;

namespace {
struct Modified : AcDbDatabaseReactor {
    int count = 0;
    void objectModified(const AcDbDatabase*, const AcDbObject*) override { ++count; }
};
} // namespace

TEST_F(DbTransaction, EndClosesObjectsAndReportsChanges) {
    AcDbObjectId id = addPoint(1, 0);
    Modified m;
    db->addReactor(&m);
    AcDbTransactionManager* tm = actrTransactionManager;
    ASSERT_EQ(tm, db->transactionManager());
    AcDbObject* o = nullptr;
    // Asked before the first startTransaction, because getObject must refuse when no transaction
    // is active.
    EXPECT_EQ(tm->getObject(o, id, AcDb::kForRead), Acad::eNoActiveTransactions);
    tm->startTransaction();
    ASSERT_EQ(tm->getObject(o, id, AcDb::kForRead), Acad::eOk);
    AcDbObject* again = nullptr;
    ASSERT_EQ(tm->getObject(again, id, AcDb::kForWrite), Acad::eOk); // same object, now for write
    EXPECT_EQ(again, o);
    static_cast<DbTestEntity*>(o)->setPoint(AcGePoint3d(5, 0, 0));
    EXPECT_EQ(o->close(), Acad::eOk); // the transaction keeps it open
    AcDbObject* direct = nullptr;
    EXPECT_EQ(acdbOpenObject(direct, id, AcDb::kForRead), Acad::eWasOpenedForWrite);
    tm->startTransaction(); // nested
    ASSERT_EQ(tm->getObject(o, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(tm->numActiveTransactions(), 2);
    EXPECT_EQ(tm->endTransaction(), Acad::eOk);
    EXPECT_TRUE(o->isWriteEnabled()); // still held by the outer one
    // The inner end sends no notification, since the outer transaction still holds the object
    // open; the single call comes when that one ends.
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(tm->endTransaction(), Acad::eOk);
    EXPECT_EQ(m.count, 1);
    EXPECT_FALSE(o->isReadEnabled());
    EXPECT_EQ(xOf(id), 5.0);
    EXPECT_EQ(tm->endTransaction(), Acad::eNoActiveTransactions);
    // m lives on the stack, so it must leave the database before the test returns.
    db->removeReactor(&m);
}

TEST_F(DbTransaction, AbortRestoresAndErasesNewObjects) {
    AcDbObjectId id = addPoint(1, 0);
    AcDbTransactionManager* tm = db->transactionManager();
    tm->startTransaction();
    AcDbObject* o = nullptr;
    ASSERT_EQ(tm->getObject(o, id, AcDb::kForWrite), Acad::eOk);
    static_cast<DbTestEntity*>(o)->setPoint(AcGePoint3d(2, 0, 0));
    tm->startTransaction();
    ASSERT_EQ(tm->getObject(o, id, AcDb::kForWrite), Acad::eOk);
    static_cast<DbTestEntity*>(o)->setPoint(AcGePoint3d(3, 0, 0));
    AcDbObject* msObject = nullptr;
    ASSERT_EQ(tm->getObject(msObject, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* ms = AcDbBlockTableRecord::cast(msObject);
    auto* made = new DbTestEntity;
    AcDbObjectId madeId;
    ASSERT_EQ(ms->appendAcDbEntity(madeId, made), Acad::eOk);
    ASSERT_EQ(tm->addNewlyCreatedDBRObject(made), Acad::eOk);
    EXPECT_EQ(tm->abortTransaction(), Acad::eOk); // inner: back to 2, the new entity goes
    EXPECT_TRUE(madeId.isErased());
    // The outer transaction still holds o open, so it can be read directly; after the outer abort
    // the point is looked up by id instead.
    EXPECT_EQ(static_cast<DbTestEntity*>(o)->point().x, 2.0);
    EXPECT_EQ(tm->abortTransaction(), Acad::eOk); // outer: back to 1
    EXPECT_EQ(xOf(id), 1.0);
    EXPECT_EQ(tm->numActiveTransactions(), 0);
}
