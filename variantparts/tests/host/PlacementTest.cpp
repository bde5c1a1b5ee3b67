// Building an evaluated variant into a part block and its reference: grouped
// or exploded, elevation, text colours, attributes, centre lines raised, and
// the edit that replaces a part only once the new one stands.
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "LibraryFixture.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/Placement.h"
#include "kmdhost/XData.h"
#include "win/WinPath.h"

namespace {

// Builds parts from element lists and checks what ends up in the drawing. Append fills the shared
// list, InsertElements turns it into a block with a reference or into loose entities as the
// request says, and the other helpers read the result back through object ids. The list lives
// outside the document, so it is cleared before a part is put together by hand and again after
// each test. Most tests run with prompts switched off; the last one switches them on to pick a
// point.
void Append(int kind, double a, double b, double c, double d, const wchar_t* text = nullptr,
            const wchar_t* tag = nullptr, int lineClass = 0) {
    // An ASSERT in a helper leaves only the helper: the test itself runs on with a shorter list,
    // and its later counts fail too.
    ASSERT_EQ(InserterListAppend(kind, lineClass, 0, 0, a, b, c, d, 0, 0, text, tag, 0), 1);
}

// The live entities of a block, oldest first.
std::vector<AcDbObjectId> BlockIds(AcDbObjectId block) {
    AcDbBlockTableRecord* record = nullptr;
    // An id that cannot be opened gives an empty list, which the size checks then report.
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return {};
    std::vector<AcDbObjectId> ids;
    // Without this filter a part erased by an edit could still be counted next to its replacement.
    for (AcDbObjectId id : record->entityIds())
        if (!id.isErased()) ids.push_back(id);
    record->close();
    return ids;
}

std::vector<AcDbObjectId> ModelIds(AcDbDatabase* db) {
    AcDbBlockTable* blocks = nullptr;
    db->getBlockTable(blocks, AcDb::kForRead);
    AcDbObjectId model;
    blocks->getAt(ACDB_MODEL_SPACE, model);
    // The id outlives the table, which can therefore be closed before the record is opened.
    blocks->close();
    return BlockIds(model);
}

struct RefInfo {
    bool isRef = false;
    AcGePoint3d position;
    double rotation = 0;
    AcDbObjectId block;
};

RefInfo Ref(AcDbObjectId id) {
    RefInfo info;
    AcDbBlockReference* ref = nullptr;
    // The typed open also fails for a line or a text, so isRef stays false for them; the tests use
    // this to tell loose entities from a grouped part.
    if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return info;
    info.isRef = true;
    info.position = ref->position();
    info.rotation = ref->rotation();
    info.block = ref->blockTableRecord();
    ref->close();
    return info;
}

std::vector<short> TagInts(AcDbObjectId id) {
    ads_name name = {0, 0};
    acdbGetAdsName(name, id);
    std::vector<short> out;
    // An entity without a tag gives an empty vector.
    if (!XDataReadElem(name)) return out;
    short v = 0;
    // restart is 1 for the first call only, to begin at the first integer; the following calls go
    // on from there until none is left.
    for (int restart = 1; XDataNextInt(&v, restart); restart = 0)
        out.push_back(v);
    return out;
}

} // namespace

class PlacementTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        // Without prompts the part goes to the point given in the request, so no input has to be
        // queued.
        InsertSetNonInteractive(1);
    }
    void TearDown() override {
        // Done before the base class tears down, so that no elements are left over for the next
        // test.
        ClearElementLists();
        KmdHostTest::TearDown();
    }
    // A small part: a line, a text of height 3 and one of height 6, an attribute.
    void SmallPart() {
        InserterListClear();
        Append(kElemLine, 0, 0, 10, 0);
        // The third number is the text height; 3 and 6 are chosen because they must receive
        // different colours.
        Append(kElemText, 1, 1, 3, 0, L"klein");
        Append(kElemText, 1, 5, 6, 0, L"gross");
        Append(kElemAttribute, 0, -2, 0, 0, L"M8x40", L"GR\u00d6\u00dfE");
    }
};

TEST_F(PlacementTest, GroupOnMakesOneTaggedReferenceGroupOffLooseEntities) {
    SmallPart();
    InsertRequest r;
    r.library = 1;
    r.variant = 2;
    r.value = 3;
    r.region = 25;
    ASSERT_EQ(InsertElements(r), 1) << transcript();
    std::vector<AcDbObjectId> ids = ModelIds(db());
    ASSERT_EQ(ids.size(), 1u) << "the built entities went into the block" << transcript();
    const RefInfo ref = Ref(ids[0]);
    ASSERT_TRUE(ref.isRef);
    EXPECT_DOUBLE_EQ(ref.position.z, 0.25) << "region 25 lifts the part by a quarter";
    // Library 1, variant 2, value 3 and region 25 stand at positions 0, 1, 3 and 5; position 2
    // holds the view, 0 here.
    EXPECT_EQ(TagInts(ids[0]), (std::vector<short>{1, 2, 0, 3, 0, 25, 0, 1, 1, 1, 1, 1, 1, 1, 1}));

    // Inside the block: geometry first, the attribute definition last.
    const std::vector<AcDbObjectId> inside = BlockIds(ref.block);
    ASSERT_EQ(inside.size(), 4u);
    std::vector<int> colours;
    // Stops before the fourth entity: an attribute definition is also an AcDbText, and the cast
    // would let its colour into the list.
    for (std::size_t i = 0; i < 3; ++i) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, inside[i], AcDb::kForRead), Acad::eOk);
        if (AcDbText::cast(e)) colours.push_back(e->colorIndex());
        e->close();
    }
    EXPECT_EQ(colours, (std::vector<int>{2, 4})) << "height 3 gets colour 2, height 6 colour 4";
    AcDbAttributeDefinition* def = nullptr;
    ASSERT_EQ(acdbOpenObject(def, inside[3], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(def->isInvisible());
    EXPECT_TRUE(def->isPreset());
    EXPECT_EQ(std::wstring(def->textStringConst()), L"M8x40");
    def->close();

    // Group off: loose entities at elevation 0, no attribute definition.
    acDocManager->closeAll();
    m_doc = acDocManager->newDocument();
    SmallPart();
    r.group = 0;
    ASSERT_EQ(InsertElements(r), 1) << transcript();
    ids = ModelIds(db());
    // Four elements went in; the attribute has no loose form and drops out.
    ASSERT_EQ(ids.size(), 3u) << "line and two texts, exploded";
    for (AcDbObjectId id : ids) {
        EXPECT_FALSE(Ref(id).isRef);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(AcDbAttributeDefinition::cast(e), nullptr);
        e->close();
    }
}

TEST_F(PlacementTest, CentreLinesRaisedOnlyWhenAskedFor) {
    for (int raised : {1, 0}) {
        KmdSettings().exaggerated = raised;
        InserterListClear();
        // A class change applies to the elements after it, so the first line is of class 4 and the
        // second of class 1.
        Append(kElemLineClassChange, 0, 0, 0, 0, nullptr, nullptr, 4);
        Append(kElemLine, 0, 0, 10, 0);
        Append(kElemLineClassChange, 0, 0, 0, 0, nullptr, nullptr, 1);
        Append(kElemLine, 0, 1, 10, 1);
        InsertRequest r;
        ASSERT_EQ(InsertElements(r), 1) << transcript();
        const std::vector<AcDbObjectId> ids = ModelIds(db());
        // Both passes build into the same drawing; the last id is the part of the current pass.
        const std::vector<AcDbObjectId> inside = BlockIds(Ref(ids.back()).block);
        ASSERT_EQ(inside.size(), 2u);
        std::vector<double> z;
        for (AcDbObjectId id : inside) {
            AcDbLine* line = nullptr;
            ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
            z.push_back(line->startPoint().z);
            line->close();
        }
        EXPECT_EQ(z, (std::vector<double>{raised ? 10.0 : 0.0, 0.0})) << "only class 4 is raised";
    }
}

TEST_F(PlacementTest, EditReplacesThePartOnlyWhenTheNewOneStands) {
    SmallPart();
    InsertRequest r;
    ASSERT_EQ(InsertElements(r), 1) << transcript();
    AcDbObjectId oldId = ModelIds(db()).back();
    {
        AcDbBlockReference* ref = nullptr;
        ASSERT_EQ(acdbOpenObject(ref, oldId, AcDb::kForWrite), Acad::eOk);
        ref->setPosition(AcGePoint3d(5, 6, 0));
        ref->setRotation(0.5);
        // Must be closed here, since a reference still open for writing could not be opened again
        // by the edit.
        ref->close();
    }
    ads_name old = {0, 0};
    acdbGetAdsName(old, oldId);

    // A build that makes nothing (an attribute with the group off) fails
    // and leaves the old part as it was.
    InserterListClear();
    Append(kElemAttribute, 0, 0, 0, 0, L"x", L"TAG");
    InsertRequest edit;
    edit.editMode = 1;
    edit.group = 0;
    edit.point[0] = 5;
    edit.point[1] = 6;
    edit.point[2] = 0;
    edit.rotation = 0.5;
    // The request names the part to replace and repeats its place and turn, as an edit needs both.
    ads_name_set(old, edit.edited);
    EXPECT_EQ(InsertElements(edit), 0);
    // Comparing ids, not just the count, proves that it is the same entity and not a rebuilt one.
    ASSERT_EQ(ModelIds(db()), std::vector<AcDbObjectId>{oldId}) << "the old part stays";

    // A real edit: the new reference takes the old one's place and turn.
    SmallPart();
    // The same request is used again; its edited name is still valid because the failed build left
    // the old part alone.
    edit.group = 1;
    edit.variant = 4;
    ASSERT_EQ(InsertElements(edit), 1) << transcript();
    const std::vector<AcDbObjectId> ids = ModelIds(db());
    ASSERT_EQ(ids.size(), 1u);
    // The part is replaced, not changed in place, so a name kept from before the edit no longer
    // leads to it.
    EXPECT_NE(ids[0], oldId);
    const RefInfo ref = Ref(ids[0]);
    EXPECT_NEAR(ref.position.x, 5, 1e-9);
    EXPECT_NEAR(ref.position.y, 6, 1e-9);
    EXPECT_NEAR(ref.rotation, 0.5, 1e-9);
    const std::vector<short> tag = TagInts(ids[0]);
    ASSERT_GE(tag.size(), 2u);
    EXPECT_EQ(tag[1], 4) << "the new part carries the new tag";
}

TEST_F(PlacementTest, AssemblyPlacedWithoutElevationTaggedEvenWhenExploded) {
    for (int group : {1, 0}) {
        InserterListClear();
        // The solid's entry stands between two mark entries, one opening and one closing the
        // assembly.
        ASSERT_EQ(InserterListAppend(kElemAssembly, 1, kAssemblyMarkKind, kAssemblyMarkId, 0, 0, 0, 0, 0, 0,
                                     nullptr, nullptr, 0),
                  1);
        ASSERT_EQ(InserterListAppend(kElemAssembly, 1, 102, 0, 0, 0, 0, 4, 20, 0, nullptr, nullptr, 0), 1);
        ASSERT_EQ(InserterListAppend(kElemAssembly, 1, kAssemblyMarkKind, kAssemblyMarkId, 0, 0, 0, 0, 0, 0,
                                     nullptr, nullptr, 0),
                  1);
        InsertRequest r;
        r.assembly = 1;
        r.group = group;
        // Would lift an ordinary part by 0.3; an assembly must stay at 0.
        r.region = 30;
        r.view = 4;
        ASSERT_EQ(InsertElements(r), 1) << transcript();
        const std::vector<AcDbObjectId> ids = ModelIds(db());
        ASSERT_FALSE(ids.empty());
        const RefInfo ref = Ref(ids.back());
        EXPECT_EQ(ref.isRef, group == 1);
        if (group) {
            EXPECT_DOUBLE_EQ(ref.position.z, 0.0) << "no elevation for solids";
        }
        // Read in both passes: with the group off there is no reference to carry the tag, so the
        // last loose entity has it.
        const std::vector<short> tag = TagInts(ids.back());
        ASSERT_GE(tag.size(), 3u) << "the tag sits on the last entity";
        EXPECT_EQ(tag[2], 4);
        // The second pass needs an empty drawing, or its last entity could be confused with the
        // first pass's.
        acDocManager->closeAll();
        m_doc = acDocManager->newDocument();
    }
}

TEST_F(PlacementTest, LibraryTextKeepsItsTextAndAngle) {
    using namespace kmdtest;
    kmdtest::VariantDesc v = SampleVariant(L"txt");
    // For M8 the placeholder $(d) becomes 8, which gives "d=8"; the 30 is the angle in degrees.
    v.sections[kCodes].table = {{List(L"120", {L"d=$(d)", L"3", L"30"})}};
    const std::filesystem::path path = win::MapPath(L"C:\\Kelmonda\\TEXT.KMD");
    std::filesystem::create_directories(path.parent_path());
    const auto bytes = BuildLibrary({v});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the library is opened.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(LibOpenFile(L"C:\\Kelmonda\\TEXT.KMD"), 1);
    ASSERT_EQ(LibSelectVariant(0), 1);
    // Evaluating fills the element list that InsertElements builds from, so the order is open,
    // select, evaluate, insert.
    ASSERT_EQ(EvaluateVariant(L"LIB", L"txt", L"M8", 0, 1, 0, 0, 0, nullptr), 1) << transcript();
    InsertRequest r;
    ASSERT_EQ(InsertElements(r), 1) << transcript();
    LibReleaseAll();
    const std::vector<AcDbObjectId> inside = BlockIds(Ref(ModelIds(db()).back()).block);
    ASSERT_EQ(inside.size(), 1u);
    AcDbText* text = nullptr;
    ASSERT_EQ(acdbOpenObject(text, inside[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(text->textStringConst(), L"d=8");
    // The library gives degrees, the entity radians: 30 becomes pi / 6, about 0.5236.
    EXPECT_NEAR(text->rotation(), std::numbers::pi / 6, 1e-9) << "30 degrees";
    text->close();
}

TEST_F(PlacementTest, RegionLiftsThePartFromItsPickedPoint) {
    // Takes back what SetUp switched off, so that the point is asked for; the next SetUp switches
    // the prompts off again.
    InsertSetNonInteractive(0);
    SmallPart();
    // The first answer is the insertion point, the second the rotation.
    m_input.push(L"20,20,5").push(L"0");
    InsertRequest r;
    r.region = 25;
    ASSERT_EQ(InsertElements(r), 1) << transcript();
    const RefInfo ref = Ref(ModelIds(db()).back());
    EXPECT_NEAR(ref.position.x, 20, 1e-9);
    // Region 25 adds 0.25 to the picked height of 5 instead of replacing it.
    EXPECT_NEAR(ref.position.z, 5.25, 1e-12) << "the region is a height over the picked point";
}
