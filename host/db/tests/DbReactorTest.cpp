/*
 * Records the notifications sent on changes to a database and its objects, and compares them with
 * exact expected sequences. One recorder listens to the whole database, another is attached to a
 * single entity by pointer, and a test object stored in the drawing is attached by id. Edits go
 * through open, change and close, because erasing is reported at once but a modification only when
 * the object is closed. The logs therefore depend on where each close and each removal of a
 * reactor stands.
 */
#include "DbTestClasses.h"
#include "db/AcDbDatabaseReactor.h"

namespace {
// Each callback becomes one string, the event followed by the object's class name, so a whole run
// can be compared as one vector.
struct Recorder : AcDbDatabaseReactor {
    std::vector<std::wstring> log;
    void objectAppended(const AcDbDatabase*, const AcDbObject* o) override { add(L"appended", o); }
    void objectErased(const AcDbDatabase*, const AcDbObject* o, Adesk::Boolean erased) override {
        add(erased ? L"erased" : L"unerased", o);
    }
    void objectModified(const AcDbDatabase*, const AcDbObject* o) override { add(L"modified", o); }
    void objectUnAppended(const AcDbDatabase*, const AcDbObject* o) override { add(L"unappended", o); }
    void objectReAppended(const AcDbDatabase*, const AcDbObject* o) override { add(L"reappended", o); }
    void headerSysVarChanged(const AcDbDatabase*, const ACHAR* name, Adesk::Boolean ok) override {
        log.push_back(std::wstring(L"header ") + name + (ok ? L" ok" : L" failed"));
    }
    void add(const wchar_t* what, const AcDbObject* o) {
        log.push_back(std::wstring(what) + L" " + o->isA()->name());
    }
};
// Attached by pointer, so it has to be detached before it goes out of scope.
struct Transient : AcDbObjectReactor {
    std::vector<std::wstring> log;
    void modified(const AcDbObject*) override { log.push_back(L"modified"); }
    void erased(const AcDbObject*, Adesk::Boolean e) override { log.push_back(e ? L"erased" : L"unerased"); }
    void openedForModify(const AcDbObject*) override { log.push_back(L"openedForModify"); }
};
} // namespace

using DbReactor = DbTest;

TEST_F(DbReactor, DatabaseNotificationsInOrder) {
    Recorder r;
    // The recorder lives on the stack and the database outlives the test body, so it must be
    // removed again before the end.
    db->addReactor(&r);
    AcDbObjectId id = addPoint(1, 1);
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
    e->close(); // no change: nothing reported
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
    e->setPoint(AcGePoint3d(2, 2, 2));
    e->erase();
    e->erase(false);
    e->close();
    EXPECT_EQ(db->setLimmax(AcGePoint2d(841, 594)), Acad::eOk);
    // The id names a point and no layer. The change is refused, yet the reactor still hears of it,
    // with ok false.
    EXPECT_EQ(db->setClayer(id), Acad::eWrongObjectType);
    EXPECT_EQ(db->setDimzin(12), Acad::eOk);
    // The point added next must leave no entry in the log.
    db->removeReactor(&r);
    addPoint(3, 3);
    // Moving, erasing and restoring in one session give a single "modified", which comes last
    // because it waits for the close.
    EXPECT_EQ(r.log,
              (std::vector<std::wstring>{L"appended DbTestEntity", L"erased DbTestEntity",
                                         L"unerased DbTestEntity", L"modified DbTestEntity",
                                         L"header LIMMAX ok", L"header CLAYER failed", L"header DIMZIN ok"}));
    EXPECT_EQ(db->limmax().x, 841.0);
    EXPECT_EQ(db->dimzin(), 12);
}

TEST_F(DbReactor, PersistentAndTransientReactors) {
    AcDbObjectId watched = addPoint(0, 0);
    AcDbObjectId reactorId = addCustom(L"REACTOR");
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, watched, AcDb::kForWrite), Acad::eOk);
    e->addPersistentReactor(reactorId);
    e->addPersistentReactor(reactorId); // once only
    EXPECT_EQ(e->getPersistentReactors().length(), 1);
    Transient t;
    e->addReactor(&t);
    e->close(); // the reactor list changed: that is a modification too
    std::wstring h = watched.handle().text();
    ASSERT_EQ(acdbOpenObject(e, watched, AcDb::kForWrite), Acad::eOk);
    // Two changes in one session: openedForModify is sent before the first only, and "modified"
    // once at the close.
    e->setPoint(AcGePoint3d(1, 0, 0));
    e->setPoint(AcGePoint3d(2, 0, 0));
    e->close();
    ASSERT_EQ(acdbOpenObject(e, watched, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->erase(false);
    // Both reactors are removed before the close, so they hear the erase and its reversal but no
    // third "modified".
    e->removeReactor(&t);
    EXPECT_EQ(e->removePersistentReactor(reactorId), Acad::eOk);
    e->close();
    DbTestCustom* reactor = nullptr;
    ASSERT_EQ(acdbOpenObject(reactor, reactorId, AcDb::kForRead), Acad::eOk);
    // The first "modified" comes from the session that attached the reactor, the second from the
    // one that moved the point.
    EXPECT_EQ(reactor->log, (std::vector<std::wstring>{L"modified " + h, L"modified " + h, L"erased " + h,
                                                       L"unerased " + h}));
    reactor->close();
    // The first close reports the change of the reactor list itself.
    EXPECT_EQ(t.log, (std::vector<std::wstring>{L"modified", L"openedForModify", L"modified", L"erased",
                                                L"unerased"}));
}
