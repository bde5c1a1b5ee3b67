// BLOCK refuses a definition that would contain itself, at any depth;
// ZOOM E then still finishes.
#include "EdFixture.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/HostCommandKit.h"

namespace {

class EdBlockCycle : public EdTest {
protected:
    // Appends e to the current space, then closes both it and the space, so that the commands run
    // later can open them. Afterwards the entity is reached only through the returned id.
    AcDbObjectId add(AcDbEntity* e) {
        AcDbBlockTableRecord* space = nullptr;
        EXPECT_EQ(acdbOpenObject(space, db()->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(space->appendAcDbEntity(id, e), Acad::eOk);
        e->close();
        space->close();
        return id;
    }
    AcDbObjectId blockId(const wchar_t* name) {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
        AcDbObjectId id;
        table->getAt(name, id);
        table->close();
        return id;
    }
    // Counts only entities that are not erased, as the record's id list may still hold erased
    // ones.
    size_t blockSize(const wchar_t* name) {
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, blockId(name), AcDb::kForRead), Acad::eOk);
        size_t n = 0;
        for (const AcDbObjectId& id : rec->entityIds())
            if (!id.isErased()) ++n;
        rec->close();
        return n;
    }
    void line(double x) { add(new AcDbLine(AcGePoint3d(x, 0, 0), AcGePoint3d(x + 1, 0, 0))); }
};

TEST_F(EdBlockCycle, RedefinitionThatContainsItselfIsRefused) {
    line(0);
    // BLOCK takes the selected entities out of the model, so the next definition with ALL starts
    // from an empty one.
    m_input.push(L"-block").push(L"B1").push(L"0,0").push(L"ALL").enter();
    run();
    ASSERT_EQ(blockSize(L"B1"), 1u);
    // B2 holds a reference to B1; the model a reference to B2 and one to B1.
    line(5);
    add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), blockId(L"B1")));
    m_input.push(L"-block").push(L"B2").push(L"0,0").push(L"ALL").enter();
    run();
    ASSERT_EQ(blockSize(L"B2"), 2u);

    // B1 would contain itself at depth one in the first case, and by way of B1, B2, B1 in the
    // second.
    struct Case {
        const wchar_t* what;
        AcDbObjectId referenced;
    } cases[] = {{L"directly", blockId(L"B1")}, {L"through B2", blockId(L"B2")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what);
        // Without this the message of the first round would satisfy the search in the second.
        ed::session().clearTranscript();
        line(9);
        add(new AcDbBlockReference(AcGePoint3d(20, 0, 0), c.referenced));
        // Taken after the two additions, because a refused BLOCK must leave the selected entities
        // in the model. They are still there in the next round.
        const int before = entityCount();
        m_input.push(L"-block").push(L"B1").push(L"0,0").push(L"ALL").enter();
        run();
        EXPECT_NE(transcript().find(L"Block B1 references itself."), std::wstring::npos) << transcript();
        EXPECT_EQ(blockSize(L"B1"), 1u);
        EXPECT_EQ(entityCount(), before);
        // The extents of a reference depend on the contents of its block, so a cycle would give
        // this command no end.
        m_input.push(L"_zoom").push(L"_e");
        run();
    }
}

} // namespace
