// Long transactions: check-out of a work set, the faded rest, check-in.
#include <string>

#include "EdFixture.h"
#include "db/AcDbCircle.h"
#include "db/DbDatabase.h"
#include "ed/AcApLongTransactionManager.h"
#include "ed/HostCommandKit.h"
#include "ed/LongTransactions.h"

namespace {

// Logs each event with the number of entities it can see at that moment. At the start of a
// check-out that is the length of the list of originals, later the size of the work set; the end
// of a check-in and an abort are logged without a number.
class TransactionEvents : public AcApLongTransactionReactor {
public:
    void beginCheckOut(AcDbLongTransaction&, AcDbObjectIdArray& originList) override {
        log += L"beginCheckOut(" + std::to_wstring(originList.length()) + L");";
    }
    void endCheckOut(AcDbLongTransaction& t) override {
        log += L"endCheckOut(" + std::to_wstring(count(t)) + L");";
    }
    void beginCheckIn(AcDbLongTransaction& t) override {
        log += L"beginCheckIn(" + std::to_wstring(count(t)) + L");";
    }
    void endCheckIn(AcDbLongTransaction&) override { log += L"endCheckIn;"; }
    void abortLongTransaction(AcDbLongTransaction&) override { log += L"abort;"; }
    std::wstring log;

private:
    static int count(const AcDbLongTransaction& t) {
        // The iterator belongs to the caller, who deletes it after the walk.
        AcDbLongTransWorkSetIterator* it = t.newWorkSetIterator();
        int n = 0;
        for (; !it->done(); it->step())
            ++n;
        delete it;
        return n;
    }
};

class EdLongTransactions : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        acapLongTransactionManager->addReactor(&m_events);
        // The circles have radius 1 and stand 10 apart, at x = 0, 10 and 20. The tests refer to
        // them by their index in m_circles.
        for (int i = 0; i < 3; ++i)
            m_circles.append(
                ed::appendEntity(new AcDbCircle(AcGePoint3d(i * 10, 0, 0), AcGeVector3d::kZAxis, 1)));
    }
    void TearDown() override {
        acapLongTransactionManager->removeReactor(&m_events);
        EdTest::TearDown();
    }
    // Gives one letter for each circle of the set-up in index order, so "--F" means that only the
    // third is faded. Entities made later in a test do not appear here and are asked about one by
    // one.
    std::string faded() const {
        std::string s;
        for (const AcDbObjectId& id : m_circles)
            s += ed::isShownFaded(id) ? 'F' : '-';
        return s;
    }
    TransactionEvents m_events;
    AcDbObjectIdArray m_circles;
};

TEST_F(EdLongTransactions, WorkSetIsCheckedOutAndInWithItsEvents) {
    AcApLongTransactionManager* manager = acapLongTransactionManager;
    EXPECT_TRUE(manager->currentLongTransactionFor(m_doc).isNull());
    EXPECT_EQ(faded(), "---");

    // The list may start with a null id, as the group display passes it.
    AcDbObjectIdArray list{AcDbObjectId(), m_circles[0], m_circles[1]};
    AcDbObjectId transId;
    AcDbIdMapping errors;
    ASSERT_EQ(manager->checkOut(transId, list, db()->modelSpaceId(), errors), Acad::eOk);
    // The null id is not counted: the list has three entries, but both events report 2.
    EXPECT_EQ(m_events.log, L"beginCheckOut(2);endCheckOut(2);");
    EXPECT_EQ(manager->currentLongTransactionFor(m_doc), transId);
    EXPECT_EQ(faded(), "--F");
    AcDbObjectId second;
    // While the first transaction is open, a further check-out is refused, even for the same list.
    EXPECT_EQ(manager->checkOut(second, list, db()->modelSpaceId(), errors), Acad::eNotAllowed);
    // A drawing saved meanwhile does not keep the transaction.
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db(), bytes), Acad::eOk);
    AcDbDatabase saved(false, true);
    ASSERT_EQ(cvdb::readDwgBytes(&saved, bytes), Acad::eOk);
    AcDbObjectId kept;
    // Object ids hold within one database only, so the reloaded drawing is searched by the
    // transaction's handle.
    EXPECT_NE(saved.getAcDbObjectId(kept, false, transId.handle()), Acad::eOk);

    // An entity made during the edit joins the work set.
    const AcDbObjectId made = ed::appendEntity(new AcDbCircle(AcGePoint3d(0, 9, 0), AcGeVector3d::kZAxis, 1));
    // Being made during the edit is not enough: the new circle shows faded until addToWorkSet
    // takes it in.
    EXPECT_TRUE(ed::isShownFaded(made));
    AcDbLongTransaction* trans = nullptr;
    ASSERT_EQ(acdbOpenObject(trans, transId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(trans->addToWorkSet(made), Acad::eOk);
    // Adding a member again succeeds and changes nothing. The check-in below counts 3, the two
    // circles checked out and this one.
    EXPECT_EQ(trans->addToWorkSet(made), Acad::eOk);
    EXPECT_EQ(trans->destinationBlock(), db()->modelSpaceId());
    // The transaction is open for write here, so it is closed before the manager has to work on it
    // in checkIn.
    trans->close();
    EXPECT_FALSE(ed::isShownFaded(made));

    // Drops the check-out events, so the next comparison sees the check-in alone.
    m_events.log.clear();
    ASSERT_EQ(manager->checkIn(transId, errors, true), Acad::eOk);
    EXPECT_EQ(m_events.log, L"beginCheckIn(3);endCheckIn;");
    EXPECT_TRUE(manager->currentLongTransactionFor(m_doc).isNull());
    EXPECT_TRUE(transId.isErased());
    EXPECT_EQ(faded(), "---");
    EXPECT_EQ(entityCount(), 4) << "the checked-in entities stay";
    // The check-in has erased the transaction object, so its id is no longer accepted.
    EXPECT_EQ(manager->checkIn(transId, errors, true), Acad::eInvalidInput);

    // Aborting ends a transaction as well; entities of another block are refused.
    ASSERT_EQ(manager->checkOut(transId, list, db()->modelSpaceId(), errors), Acad::eOk);
    m_events.log.clear();
    ASSERT_EQ(manager->abortLongTransaction(transId), Acad::eOk);
    EXPECT_EQ(m_events.log, L"abort;");
    EXPECT_EQ(faded(), "---");
    // The circles lie in model space, so naming paper space as their block makes the owner wrong.
    // The refused call leaves no transaction open.
    EXPECT_EQ(manager->checkOut(transId, list, db()->paperSpaceId(), errors), Acad::eInvalidOwnerObject);
    EXPECT_TRUE(manager->currentLongTransactionFor(m_doc).isNull());
}

TEST_F(EdLongTransactions, WorkSetKeepsItsOrderAndAnswersAfterRemovals) {
    AcApLongTransactionManager* manager = acapLongTransactionManager;
    // The third circle is listed twice and its first place counts, which gives the order 2, 0, 1.
    AcDbObjectIdArray list{m_circles[2], m_circles[0], m_circles[2], m_circles[1]};
    AcDbObjectId transId;
    AcDbIdMapping errors;
    ASSERT_EQ(manager->checkOut(transId, list, db()->modelSpaceId(), errors), Acad::eOk);
    EXPECT_EQ(m_events.log, L"beginCheckOut(3);endCheckOut(3);") << "a listed twice entity once";
    AcDbLongTransaction* trans = nullptr;
    ASSERT_EQ(acdbOpenObject(trans, transId, AcDb::kForWrite), Acad::eOk);
    // Walks the work set anew on each call, so it shows the state after the latest change. It uses
    // trans and therefore works only while that object is open.
    const auto order = [&] {
        AcDbObjectIdArray ids;
        AcDbLongTransWorkSetIterator* it = trans->newWorkSetIterator();
        for (; !it->done(); it->step())
            ids.append(it->objectId());
        delete it;
        return ids;
    };
    EXPECT_EQ(order(), (AcDbObjectIdArray{m_circles[2], m_circles[0], m_circles[1]}));
    EXPECT_EQ(trans->removeFromWorkSet(m_circles[0]), Acad::eOk);
    EXPECT_EQ(trans->removeFromWorkSet(m_circles[0]), Acad::eKeyNotFound);
    EXPECT_FALSE(trans->workSetHas(m_circles[0]));
    EXPECT_TRUE(trans->originObject(m_circles[0]).isNull());
    EXPECT_EQ(trans->addToWorkSet(m_circles[0]), Acad::eOk);
    // An entity that joins again goes to the end and does not regain its old place: 2, 0, 1
    // becomes 2, 1 and then 2, 1, 0.
    EXPECT_EQ(order(), (AcDbObjectIdArray{m_circles[2], m_circles[1], m_circles[0]}));
    // An erased entity leaves with the next sync and may join again after unerasing.
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, m_circles[1], AcDb::kForWrite), Acad::eOk);
    ent->erase();
    ent->close();
    EXPECT_EQ(trans->syncWorkSet(), Acad::eOk);
    EXPECT_FALSE(trans->workSetHas(m_circles[1], true));
    // The last argument allows an erased object to be opened; without it the call would fail and
    // the erasing could not be undone.
    ASSERT_EQ(acdbOpenObject(ent, m_circles[1], AcDb::kForWrite, true), Acad::eOk);
    ent->erase(false);
    ent->close();
    EXPECT_EQ(trans->addToWorkSet(m_circles[1]), Acad::eOk);
    // The sync left 2, 0, and the unerased circle follows at the end.
    EXPECT_EQ(order(), (AcDbObjectIdArray{m_circles[2], m_circles[0], m_circles[1]}));
    trans->close();
    EXPECT_EQ(manager->checkIn(transId, errors, true), Acad::eOk);
}

} // namespace
