// The draw order of whole groups and the group symbol store through CV: the
// sort table and SORTENTS, the highlight of the two-pick charts, the file
// name proposed from the group and the folder used last, and what happens
// to SymbolPath when the dialog is cancelled or the write fails.
#include "GroupChartKit.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "engine/core/EngineUtilities.h"
#include "engine/groups/GroupCharts.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbSortentsTable.h"
#include "db/AcDbSymbolTable.h"
#include "win/WinFile.h"

namespace {

class GroupOrder : public GroupChartTest {
protected:
    // The names of the entities in the model's draw order, bottom first.
    std::string DrawOrder() const {
        AcDbObjectIdArray order;
        for (const auto& [id, name] : m_names)
            order.append(id);
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbSortentsTable* table = nullptr;
        if (ms && ms->getSortentsTable(table, AcDb::kForRead, false) == Acad::eOk) {
            table->getRelativeDrawOrder(order);
            table->close();
        }
        if (ms) ms->close();
        std::string out;
        for (const AcDbObjectId& id : order)
            for (const auto& [known, name] : m_names)
                if (known == id) out += (out.empty() ? "" : " ") + name;
        return out;
    }
    AcDbObjectId Named(const char* name, double y) {
        const AcDbObjectId id = Line(0, y, 10, y);
        m_names.emplace_back(id, name);
        return id;
    }

    std::vector<std::pair<AcDbObjectId, std::string>> m_names;
};

// SORTENTS gets its low seven bits once and keeps them; a value that has
// them all is not written.
TEST_F(GroupOrder, SortentsIsSetOnceAndLeftSo) {
    const AcDbObjectId a = Line(0, 0, 10, 0), b = Line(0, 20, 10, 20);
    Group(L"A", {a});
    Group(L"B", {b});
    struct Case {
        int before, after;
    };
    for (const Case& c : {Case{0, 127}, Case{127, 127}, Case{64, 127}, Case{1, 127}}) {
        SCOPED_TRACE(c.before);
        SetShort(L"SORTENTS", c.before);
        Cv(SendToBackChart::kSubId, {L"5,20"});
        EXPECT_EQ(ShortVar(L"SORTENTS", -1), c.after);
    }
    // A cancelled pick touches nothing.
    SetShort(L"SORTENTS", 0);
    Cv(BringToTopChart::kSubId, {L"^C"});
    EXPECT_EQ(ShortVar(L"SORTENTS", -1), 0);
}

// With group mode on, whole groups move: to the top and back, above and
// under another group; the group picked first loses its highlight, the
// reference is never lit.
TEST_F(GroupOrder, GroupsMoveAsAWhole) {
    SetGroupMode(1);
    const AcDbObjectId a1 = Named("a1", 0), a2 = Named("a2", 5);
    const AcDbObjectId b1 = Named("b1", 20), b2 = Named("b2", 25);
    const AcDbObjectId c1 = Named("c1", 40);
    Group(L"A", {a1, a2});
    Group(L"B", {b1, b2});
    Group(L"C", {c1});
    Cv(BringToTopChart::kSubId, {L"5,0"});
    EXPECT_EQ(DrawOrder(), "b1 b2 c1 a1 a2");
    Cv(SendToBackChart::kSubId, {L"5,0", L"5,40"});
    EXPECT_EQ(DrawOrder(), "c1 a1 a2 b1 b2");
    // C directly above A, then B directly under C.
    Cv(BringAboveObjectChart::kSubId, {L"5,40", L"5,0"});
    EXPECT_EQ(DrawOrder(), "a1 a2 c1 b1 b2");
    Cv(SendUnderObjectChart::kSubId, {L"5,20", L"5,40"});
    EXPECT_EQ(DrawOrder(), "a1 a2 b1 b2 c1");
    for (const AcDbObjectId& id : {a1, a2, b1, b2, c1})
        EXPECT_FALSE(Highlighted(id));
    // The same group picked twice is passed as moved and reference; with no
    // other entity to go under, the group manager sends it to the back.
    Cv(SendUnderObjectChart::kSubId, {L"5,20", L"5,25"});
    EXPECT_EQ(DrawOrder(), "b1 b2 a1 a2 c1");
    EXPECT_FALSE(Highlighted(b1));
    EXPECT_FALSE(Highlighted(b2));
    EXPECT_EQ(m_input.remaining(), 0u);
}

class SymbolStore : public GroupChartTest {
protected:
    void SetUp() override {
        GroupChartTest::SetUp();
        m_line = Line(0, 0, 10, 0);
        m_group = Group(L"Welle", {m_line});
        ASSERT_TRUE(CreateDirectoryW(L"C:\\Symbols", nullptr));
    }
    static std::wstring SymbolPath() { return grpText(TheConfigMgr()->GetCurSymbolPath()); }
    static std::wstring grpText(const wchar_t* t) { return t ? t : L"(none)"; }
    static bool Exists(const wchar_t* file) { return GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES; }

    AcDbObjectId m_line, m_group;
};

// The proposal: folder and group name, the name alone without a folder; the
// chosen file's folder is kept for the next time, a name without a folder
// keeps the old one.
TEST_F(SymbolStore, ProposalAndFolderUsedLast) {
    EXPECT_EQ(SymbolPath(), L"(none)");
    Cv(DWGSymStoreChart::kSubId, {L"5,0", L"0,0", L"C:\\Symbols\\erste.dwg"});
    EXPECT_EQ(Count(L"[" + DrafterText(152) + L"] *.dwg <Welle.dwg>"), 1);
    EXPECT_TRUE(Exists(L"C:\\Symbols\\erste.dwg"));
    EXPECT_EQ(SymbolPath(), L"C:\\Symbols\\");
    EXPECT_FALSE(Highlighted(m_line));
    EXPECT_EQ(ReasonCodes(), std::vector<int>{9});

    // Enter takes the proposal.
    Cv(DWGSymStoreChart::kSubId, {L"5,0", L"0,0", L""});
    EXPECT_EQ(Count(L"<C:\\Symbols\\Welle.dwg>"), 1);
    EXPECT_TRUE(Exists(L"C:\\Symbols\\Welle.dwg"));

    ASSERT_TRUE(CreateDirectoryW(L"C:\\Lib", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Lib\\Sub", nullptr));
    Cv(DWGSymStoreChart::kSubId, {L"5,0", L"0,0", L"C:\\Lib\\Sub\\x.dwg"});
    EXPECT_TRUE(Exists(L"C:\\Lib\\Sub\\x.dwg"));
    EXPECT_EQ(SymbolPath(), L"C:\\Lib\\Sub\\");
    EXPECT_EQ(m_input.remaining(), 0u);
}

// No group under the pick: asked again, no dialog. A cancelled dialog and a
// failed write store nothing and keep the folder; the failure is shown.
TEST_F(SymbolStore, NothingStoredKeepsTheFolder) {
    TheConfigMgr()->SetCurSymbolPath(L"C:\\Symbols\\alt.dwg");
    Line(0, 50, 10, 50); // in the root group itself
    Cv(DWGSymStoreChart::kSubId, {L"5,50", L"500,500", L"5,0", L"0,0", L"^C"});
    EXPECT_EQ(Count(DrafterText(147)), 3);
    EXPECT_EQ(Count(L"[" + DrafterText(152) + L"]"), 1);
    EXPECT_EQ(SymbolPath(), L"C:\\Symbols\\");
    EXPECT_FALSE(Highlighted(m_line)) << "a cancelled dialog lets the group go";

    Cv(DWGSymStoreChart::kSubId, {L"5,0", L"0,0", L"C:\\Fehlt\\y.dwg"});
    EXPECT_EQ(Count(DrafterText(334)), 1);
    EXPECT_FALSE(Exists(L"C:\\Fehlt\\y.dwg"));
    EXPECT_EQ(SymbolPath(), L"C:\\Symbols\\");
    EXPECT_EQ(m_input.remaining(), 0u);
}

} // namespace
