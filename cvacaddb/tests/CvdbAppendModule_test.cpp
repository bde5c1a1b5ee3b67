// A separate module appends entities through cvacaddb24's drawing access
// object; they reach the group manager's list of new entities.
#include "cvacaddb/AcadDb.h"
#include "CvdbFixture.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbEntity.h"
#include "ed/AcRxApp.h"

namespace {

class CvdbAppendModule : public CvdbTest {};

TEST_F(CvdbAppendModule, EntitiesAppendedByAnotherModuleAreNewEntities) {
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"cvdbtestplugin", false)) << acrxDynamicLinker->lastError();
    TheGroupMgr()->ClearNewEntities();
    m_input.push(L"CVDBAPPEND").push(L"3");
    ed::session().runCommandLoop();
    EXPECT_NE(Transcript().find(L"[cvdbtestplugin] appended 3"), std::wstring::npos) << Transcript();

    AcDbObjectIdArray fresh;
    TheGroupMgr()->GetNewEntities(fresh);
    ASSERT_EQ(fresh.length(), 3);
    EXPECT_EQ(TheAcadDb()->GetCreatedEntities(), fresh);
    for (const AcDbObjectId& id : fresh) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(ent->ownerId(), Db()->modelSpaceId());
        ent->close();
    }
    // Taking back the last creation erases it; it leaves the new entities.
    EXPECT_EQ(TheAcadDb()->EraseLastCreatedEntity(), Acad::eOk);
    TheGroupMgr()->GetNewEntities(fresh);
    EXPECT_EQ(fresh.length(), 2);
    EXPECT_TRUE(acrxDynamicLinker->unloadModule(L"cvdbtestplugin"));
}

} // namespace
