// The group rules: groups of the system, blocks (reused for equal groups)
// and coordinate marks.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ConvFixture.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace {

using AcGe::kPi;
using convtest::SetDword;

// Checks how model groups turn into drawing groups or into block references, and when two equal
// groups share one block. Group builds a named group of lines that fan out from one point. After a
// pass, References reads the placed blocks back with name, transform and entity count, while
// GroupNameOf asks the group manager which group an entity is in. The TVXGruppen setting picks the
// rule, so tests that depend on it set it before Convert. Tests that loop over cases renew both
// model and drawing on each turn.
class GroupTest : public ConvTest {
protected:
    // A group of the given name holding lines from start along each direction.
    std::unique_ptr<ISGroupGeom> Group(const wchar_t* name, ISPoint start,
                                       std::initializer_list<ISPoint> directions, double scale = 1.0) {
        auto group = std::make_unique<ISGroupGeom>();
        group->name = name;
        // Directions are offsets and not end points: from {20, 20} the direction {0, 10} gives a
        // line to {20, 30}.
        for (const ISPoint& d : directions) {
            auto line = std::make_unique<ISLineGeom>(start, ISPoint{start.x + d.x, start.y + d.y});
            line->scale = scale;
            group->AddMember(std::move(line));
        }
        return group;
    }
    std::wstring GroupNameOf(AcDbObjectId entity) {
        GroupManager* groups = TheGroupMgr();
        ACHAR* name = groups->GetGroupName(groups->GetGroup(entity));
        std::wstring text = name ? name : L"<none>";
        delete[] name;
        return text;
    }
    // The block references of model space in order, with their block names.
    struct Placed {
        std::wstring block;
        AcGeMatrix3d xform;
        int entities = 0;
    };
    std::vector<Placed> References() const {
        std::vector<Placed> placed;
        for (AcDbObjectId id : ModelSpace()) {
            auto held = Open(id);
            auto* ref = AcDbBlockReference::cast(held->entity);
            if (!ref) continue;
            Placed p;
            p.xform = ref->blockTransform();
            AcDbBlockTableRecord* record = nullptr;
            // If the record cannot be opened, the reference is still listed, with an empty name
            // and no entities, so the comparisons in the tests show the failure.
            if (acdbOpenObject(record, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                const ACHAR* name = nullptr;
                record->getName(name);
                // The name belongs to the record and is therefore copied before the record is
                // closed.
                p.block = name ? name : L"";
                AcDbBlockTableRecordIterator* it = nullptr;
                record->newIterator(it);
                for (; it && !it->done(); it->step())
                    ++p.entities;
                // The iterator belongs to the caller and walks the record, so it is deleted before
                // the record is closed.
                delete it;
                record->close();
            }
            placed.push_back(p);
        }
        return placed;
    }
};

TEST_F(GroupTest, GroupsOfTheSystemNestAndReturnToTheParent) {
    auto outer = Group(L"Welle", {0, 0}, {{1, 0}});
    outer->AddMember(Group(L"Lager", {5, 5}, {{0, 1}}));
    m_model.elements.AddMember(std::move(outer));
    m_model.elements.AddMember(Group(L"Leer", {0, 0}, {}));
    // A loose line after the groups shows whether the current group has gone back to the parent.
    Add<ISLineGeom>().end = {3, 3};
    const GeomArxView::Statistics stats = Convert();
    // The nested group and the empty one count too: Welle, Lager and Leer.
    EXPECT_EQ(stats.groups, 3);
    EXPECT_EQ(stats.groupErrors, 0);
    EXPECT_EQ(stats.emptyGroups, 1) << "Welle holds a line made before its nested group";
    std::vector<AcDbObjectId> ids; // the lines; the groups add origin marks
    for (AcDbObjectId id : ModelSpace())
        if (AcDbLine::cast(Open(id)->entity)) ids.push_back(id);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(GroupNameOf(ids[0]), L"Welle");
    EXPECT_EQ(GroupNameOf(ids[1]), L"Lager");
    EXPECT_TRUE(TheGroupMgr()->RootGroupIsActual());
    EXPECT_NE(GroupNameOf(ids[2]), L"Welle");
}

TEST_F(GroupTest, BlockNamesOfGroups) {
    // Slash, blank and dot become underscores, while hyphen, underscore and dollar sign stay. The
    // second name is cut after 20 characters, and an empty name stays empty.
    EXPECT_EQ(GeomArxView::BlockNameForGroup(L"Welle/20"), L"Welle_20");
    EXPECT_EQ(GeomArxView::BlockNameForGroup(L"Flansch-DIN-2527-Form-B"), L"Flansch-DIN-2527-For");
    EXPECT_EQ(GeomArxView::BlockNameForGroup(L"$a b.c_d"), L"$a_b_c_d");
    EXPECT_EQ(GeomArxView::BlockNameForGroup(L""), L"");
}

TEST_F(GroupTest, BlocksHoldTheirContentAtTheReferenceSegment) {
    SetDword(L"Group", L"TVXGruppen", 1);
    // Both lines start at {100, 50}, which becomes the insertion point. The first one runs along
    // the x axis, so the expected transform is a pure shift with no turn.
    m_model.elements.AddMember(Group(L"Welle/20", {100, 50}, {{10, 0}, {0, 5}}));
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.groups, 1);
    EXPECT_EQ(stats.lines, 2);
    const std::vector<Placed> refs = References();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].block, L"Welle_20");
    EXPECT_EQ(refs[0].entities, 2);
    EXPECT_TRUE(refs[0].xform.isEqualTo(AcGeMatrix3d::translation(AcGeVector3d(100, 50, 0))));
}

TEST_F(GroupTest, EqualGroupsReuseTheirBlockRotated) {
    struct Case {
        const wchar_t* name;
        DWORD setting;
        std::size_t blocksMade; // distinct block names
        // Counts lines converted into new blocks only. Two groups of two lines give 4 when each
        // gets its own block, and 2 when the second reuses the first.
        int lines;
    };
    // Setting 2 reuses a block of the same name and tally; CandP never does,
    // nor does setting 1.
    const Case cases[] = {{L"Schraube", 2, 1, 2}, {L"CandP", 2, 2, 4}, {L"Schraube", 1, 2, 4}};
    for (const Case& c : cases) {
        // "Schraube" comes twice in the table, so a drawing kept from an earlier case would
        // already hold a block of that name.
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        SetDword(L"Group", L"TVXGruppen", c.setting);
        m_model.elements.AddMember(Group(c.name, {0, 0}, {{10, 0}, {0, 3}}));
        // This is the first group turned by a quarter: {10, 0} becomes {0, 10} and {0, 3} becomes
        // {-3, 0}.
        m_model.elements.AddMember(Group(c.name, {20, 20}, {{0, 10}, {-3, 0}}));
        const GeomArxView::Statistics stats = Convert();
        SCOPED_TRACE(testing::Message() << "setting " << c.setting);
        EXPECT_EQ(stats.lines, c.lines);
        const std::vector<Placed> refs = References();
        ASSERT_EQ(refs.size(), 2u);
        EXPECT_EQ(refs[0].block, c.name);
        // This checks both outcomes, since with two blocks the names have to differ. The first
        // block bears the plain group name in each case.
        EXPECT_EQ(refs[0].block == refs[1].block, c.blocksMade == 1);
        if (c.blocksMade == 1) {
            // The second segment points up: the block turns a quarter.
            const AcGeMatrix3d expected = AcGeMatrix3d::translation(AcGeVector3d(20, 20, 0)) *
                                          AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis);
            // The rotation acts first and the shift second. The block point (10, 0) turns to (0,
            // 10) and lands on (20, 30), where the first line of the second group ends.
            EXPECT_TRUE(refs[1].xform.isEqualTo(expected));
        }
    }
}

TEST_F(GroupTest, CoordinateMarksAreBlocksInEveryMode) {
    // TVXGruppen is left unset here. In the nesting test that leads to drawing groups, yet a mark
    // still becomes a block and is counted among the groups.
    auto mark = std::make_unique<ISCoordinate>();
    mark->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{5, 0}));
    mark->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{0, 5}));
    m_model.elements.AddMember(std::move(mark));
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.groups, 1);
    const std::vector<Placed> refs = References();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].entities, 2);
    EXPECT_TRUE(TheGroupMgr()->RootGroupIsActual());
}

TEST_F(GroupTest, AZeroOrUndefinedScaleCountsAsOne) {
    SetDword(L"Group", L"TVXGruppen", 1);
    // Used as a factor or divisor, each of these values would leave the transform degenerate or
    // not finite.
    for (double scale : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        // The scale goes onto the line inside the group, not onto the group itself.
        m_model.elements.AddMember(Group(L"Null", {7, 8}, {{1, 0}}, scale));
        Convert();
        const std::vector<Placed> refs = References();
        ASSERT_EQ(refs.size(), 1u);
        EXPECT_TRUE(refs[0].xform.isEqualTo(AcGeMatrix3d::translation(AcGeVector3d(7, 8, 0))))
            << "scale " << scale;
    }
}

} // namespace
