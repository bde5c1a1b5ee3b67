// Blocks and attributes of the drawing access object: generated names and
// their wrap, making and replacing blocks, writing entities to a drawing file
// with and without the host's preview application, block directions,
// attributes and the dummy blocks of group attributes.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "CvdbFixture.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"

namespace cvdbblocks_test {

// Block tests share m_adb, the drawing access object under test. The helpers close each record
// they open before they return, so that a test can open the same block for write straight
// afterwards.
class CvdbBlockDefs : public CvdbAcadDbTest {
protected:
    // A null owner, the default, leaves the choice of the owning block to AppendEntity. A failed
    // append is reported as a test failure, but the id is still returned, so later checks run on
    // whatever it holds.
    AcDbObjectId Append(AcDbEntity* ent, AcDbObjectId owner = AcDbObjectId()) {
        ent->setDatabaseDefaults(Db());
        AcDbObjectId id;
        EXPECT_EQ(m_adb.AppendEntity(id, ent, owner, false), Acad::eOk);
        return id;
    }
    // Opens with the erased flag set, so that the name of an erased block can be read too. A
    // record that cannot be opened gives an empty name besides the failure.
    std::wstring Name(AcDbObjectId block) {
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForRead, true), Acad::eOk);
        std::wstring name = rec ? rec->getName() : L"";
        if (rec) rec->close();
        return name;
    }
    // Counts by stepping the record's iterator. It is created with its defaults, which pass over
    // erased entities, so 0 means that no live entity is left, not that the block never had one.
    int EntityCount(AcDbObjectId block) {
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        rec->newIterator(it);
        int n = 0;
        for (; !it->done(); it->step())
            ++n;
        // newIterator hands the iterator to the caller, who has to delete it; the record is closed
        // after that.
        delete it;
        rec->close();
        return n;
    }
};

TEST_F(CvdbBlockDefs, GeneratedNamesSkipTakenOnesAndKeepTheBase) {
    struct Case {
        const wchar_t* in;
        int generate;
        const wchar_t* out;
    };
    // The counter goes on across all names; "$CVB000002Motor" is taken.
    NewBlock(L"$CVB000002Motor");
    // The rows depend on their order, because they share one counter. The empty name takes 1.
    // "$CVB000777Motor" loses its old prefix and number, finds 2 taken and gets 3. "Motor" gets 4.
    // With generate 0 the number 5 is put behind the name, without prefix or leading zeros.
    // "$CVB12" leaves no base at all and becomes the plain number 6.
    const Case cases[] = {
        {L"", 1, L"$CVB000001"},           {L"$CVB000777Motor", 1, L"$CVB000003Motor"},
        {L"Motor", 1, L"$CVB000004Motor"}, {L"CV_GRPATTBLK", 0, L"CV_GRPATTBLK5"},
        {L"$CVB12", 1, L"$CVB000006"},
    };
    for (const Case& c : cases) {
        ACHAR buffer[AcadDb::kBlockNameLength] = {};
        // Copies at most one character less than the buffer holds; the zeroed buffer supplies the
        // terminator.
        std::wcsncpy(buffer, c.in, AcadDb::kBlockNameLength - 1);
        m_adb.GetValidBlockName(buffer, c.generate);
        EXPECT_STREQ(buffer, c.out);
    }
    // A base name is cut so that the longest name fits the buffer.
    ACHAR buffer[AcadDb::kBlockNameLength] = {};
    // Fills everything but the terminator, so there is no room left for a prefix. The result has
    // 255 characters: ten for "$CVB" and the six digits, which leaves 245 of the x.
    std::wmemset(buffer, L'x', AcadDb::kBlockNameLength - 1);
    m_adb.GetValidBlockName(buffer, 1);
    EXPECT_EQ(std::wcslen(buffer), 255u);
    // A null buffer has to be accepted; there is nothing to compare, the call only has to return.
    m_adb.GetValidBlockName(nullptr, 1);
}

TEST_F(CvdbBlockDefs, NumberingStartsAgainAfter999999) {
    // Without a drawing nothing is taken: every call uses the next number.
    AcadDb unopened;
    ACHAR buffer[AcadDb::kBlockNameLength] = {};
    // Makes 999998 names, each from an empty buffer, so the last one is "$CVB999998". The two
    // calls after the loop then stand on either side of the wrap: 999999 is still given out, and
    // the next number is 1, not 0 and not a seventh digit.
    for (int i = 1; i < 999999; ++i) {
        buffer[0] = 0;
        unopened.GetValidBlockName(buffer, 1);
    }
    EXPECT_STREQ(buffer, L"$CVB999998");
    unopened.GetValidBlockName(buffer, 1);
    EXPECT_STREQ(buffer, L"$CVB999999");
    unopened.GetValidBlockName(buffer, 1);
    EXPECT_STREQ(buffer, L"$CVB000001");
}

TEST_F(CvdbBlockDefs, CreateBlockAndBlockExists) {
    AcDbObjectId generated;
    // Without a name argument the block gets a generated one, the first number of the counter.
    ASSERT_EQ(m_adb.CreateBlock(generated, AcGePoint3d(1, 2, 0)), Acad::eOk);
    EXPECT_EQ(Name(generated), L"$CVB000001");
    AcDbBlockTableRecord* rec = nullptr;
    // This form hands the new record back open for write. The caller has to close it, which is
    // done below once the id has been taken.
    ASSERT_EQ(m_adb.CreateBlock(rec, AcGePoint3d(5, 0, 0), L"Symbol"), Acad::eOk);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->isWriteEnabled());
    EXPECT_EQ(rec->origin(), AcGePoint3d(5, 0, 0));
    const AcDbObjectId symbol = rec->objectId();
    rec->close();

    // A taken name: 95, and the pointer form gives null.
    EXPECT_EQ(m_adb.CreateBlock(rec, AcGePoint3d::kOrigin, L"Symbol"), 95);
    // rec still held the address of the record closed above, so null here shows that the failing
    // call clears the pointer and does not leave the old one in place.
    EXPECT_EQ(rec, nullptr);
    AcDbObjectId again;
    EXPECT_EQ(m_adb.CreateBlock(again, AcGePoint3d::kOrigin, L"Symbol"), 95);
    EXPECT_TRUE(again.isNull());

    AcDbObjectId found;
    EXPECT_TRUE(m_adb.BlockExists(L"Symbol", found));
    EXPECT_EQ(found, symbol);
    // A null name counts as not found and is no error.
    EXPECT_FALSE(m_adb.BlockExists(nullptr, found));
    ASSERT_EQ(acdbOpenObject(rec, symbol, AcDb::kForWrite), Acad::eOk);
    // Erasing keeps the record in the block table under its name, so the check below shows that
    // BlockExists does not count an erased record.
    rec->erase();
    rec->close();
    EXPECT_FALSE(m_adb.BlockExists(L"Symbol", found));
}

TEST_F(CvdbBlockDefs, ReplaceBlockEmptiesAnErasedBlockOrMakesOne) {
    AcDbObjectId old;
    // The origin (3,3,0) and the two entities are there to be undone: ReplaceBlock has to reset
    // the one and remove the others.
    ASSERT_EQ(m_adb.CreateBlock(old, AcGePoint3d(3, 3, 0), L"Old"), Acad::eOk);
    Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), old);
    Append(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1), old);
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, old, AcDb::kForWrite), Acad::eOk);
    rec->erase();
    rec->close();

    AcDbObjectId replaced;
    ASSERT_EQ(m_adb.ReplaceBlock(replaced, L"Old"), Acad::eOk);
    // The same record is used again and no second one is made, so ids taken before the replacement
    // still lead to the block.
    EXPECT_EQ(replaced, old);
    EXPECT_FALSE(old.isErased());
    EXPECT_EQ(EntityCount(old), 0);
    ASSERT_EQ(acdbOpenObject(rec, old, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(rec->origin(), AcGePoint3d::kOrigin);
    rec->close();

    AcDbObjectId made;
    // No block of this name exists, erased or not, so ReplaceBlock has to make it.
    ASSERT_EQ(m_adb.ReplaceBlock(made, L"New"), Acad::eOk);
    EXPECT_EQ(Name(made), L"New");
}

TEST_F(CvdbBlockDefs, WblockWithPreviewWritesTheFileWithOrWithoutThePreview) {
    AcDbObjectIdArray ids;
    ids.append(Append(new AcDbLine(AcGePoint3d(10, 10, 0), AcGePoint3d(20, 10, 0))));
    ids.append(Append(new AcDbCircle(AcGePoint3d(15, 15, 0), AcGeVector3d::kZAxis, 5)));
    // A missing and an empty file name are both refused with 365.
    EXPECT_EQ(m_adb.WblockWithPreview(ids, AcGePoint3d(10, 10, 0), nullptr), 365);
    EXPECT_EQ(m_adb.WblockWithPreview(ids, AcGePoint3d(10, 10, 0), L""), 365);

    struct Case {
        const char* file;
        bool application;
    };
    for (const Case& c : {Case{"with.dwg", true}, Case{"without.dwg", false}}) {
        SCOPED_TRACE(c.file);
        // The module folder belongs to the host's linker, not to this test, so it is remembered
        // here and put back after the call.
        const std::string folder = acrxDynamicLinker->moduleFolder();
        // Without the block application's module the host cannot load it.
        if (!c.application) acrxDynamicLinker->setModuleFolder((m_root / "nomodules").string());
        const std::wstring file = (m_root / c.file).wstring();
        // The status is kept and checked only after the folder has been put back. A failing ASSERT
        // leaves the test at once and would leave the linker pointing at "nomodules" for the tests
        // that follow.
        const Acad::ErrorStatus es = m_adb.WblockWithPreview(ids, AcGePoint3d(10, 10, 0), file.c_str());
        acrxDynamicLinker->setModuleFolder(folder);
        ASSERT_EQ(es, Acad::eOk);
        // Built without a default drawing (first argument false), as readDwgFile needs a database
        // that is still empty.
        AcDbDatabase written(false, true);
        ASSERT_EQ(written.readDwgFile(file.c_str()), Acad::eOk);
        // The block application only decides about the preview. Without it the call still succeeds
        // and the file holds the same entities.
        EXPECT_EQ(written.thumbnailBitmap() != nullptr, c.application);
        // The base point is the drawing's insertion base.
        EXPECT_EQ(written.insbase(), AcGePoint3d(10, 10, 0));
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, written.modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        int n = 0;
        for (; !it->done(); it->step()) {
            AcDbLine* line = nullptr;
            AcDbObjectId id;
            it->getEntityId(id);
            // Opening by the type AcDbLine fails for the circle, so only the line's position is
            // checked while both entities are counted. The line still starts at (10,10,0): the
            // base point goes into the header and the geometry is not moved by it.
            if (acdbOpenObject(line, id, AcDb::kForRead) == Acad::eOk) {
                EXPECT_EQ(line->startPoint(), AcGePoint3d(10, 10, 0));
                line->close();
            }
            ++n;
        }
        delete it;
        ms->close();
        EXPECT_EQ(n, 2);
    }
}

TEST_F(CvdbBlockDefs, BlockDirectionFromLinesArcsAndNestedBlocks) {
    AcDbObjectId lineBlock, arcBlock, outer, empty;
    ASSERT_EQ(m_adb.CreateBlock(lineBlock, AcGePoint3d::kOrigin, L"L"), Acad::eOk);
    // The circle and the point come before the line on purpose. Neither may supply the direction,
    // so the search has to go on past them to the line.
    Append(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1), lineBlock);
    Append(new AcDbPoint(AcGePoint3d(0, 0, 0)), lineBlock);
    Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)), lineBlock);
    ASSERT_EQ(m_adb.CreateBlock(arcBlock, AcGePoint3d::kOrigin, L"A"), Acad::eOk);
    // A quarter arc of radius 1 from 90 to 180 degrees. The expected (0,1,0) is the vector from
    // the centre to the start point; the chord would be (-1,-1,0).
    Append(new AcDbArc(AcGePoint3d(0, 0, 0), 1, AcGe::kPi / 2, AcGe::kPi), arcBlock);
    ASSERT_EQ(m_adb.CreateBlock(outer, AcGePoint3d::kOrigin, L"O"), Acad::eOk);
    auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), lineBlock);
    // The quarter turn takes the nested line's (2,0,0) to (0,2,0). The insertion point (5,5,0)
    // must not show in the result, since a direction is turned but not moved.
    ref->setRotation(AcGe::kPi / 2);
    Append(ref, outer);
    ASSERT_EQ(m_adb.CreateBlock(empty, AcGePoint3d::kOrigin, L"E"), Acad::eOk);

    struct Case {
        AcDbObjectId block;
        int found;
        AcGeVector3d direction;
        int sum;
    };
    // The last column is the check sum. The line block gives 12; the outer block gives 13, its own
    // 1 plus the 12 of the block it refers to. An empty block and a null id both give 1.
    const Case cases[] = {
        {lineBlock, 1, AcGeVector3d(2, 0, 0), 1 + 7 + 1 + 3}, {arcBlock, 1, AcGeVector3d(0, 1, 0), 1 + 5},
        {outer, 1, AcGeVector3d(0, 2, 0), 1 + 1 + 7 + 1 + 3}, {empty, 0, AcGeVector3d(9, 9, 9), 1},
        {AcDbObjectId(), 0, AcGeVector3d(9, 9, 9), 1},
    };
    for (const Case& c : cases) {
        // A value that no row computes: (9,9,9) after the call shows that the direction is left
        // alone when none is found.
        AcGeVector3d dir(9, 9, 9);
        int sum = 0;
        EXPECT_EQ(m_adb.GetBlockDirection(c.block, dir, sum), c.found);
        EXPECT_TRUE(dir.isEqualTo(c.direction)) << dir.x << "," << dir.y << "," << dir.z;
        EXPECT_EQ(sum, c.sum);
    }
}

TEST_F(CvdbBlockDefs, AttributesAreMadeRefreshedAndCopied) {
    AcDbObjectId id;
    // An empty tag is refused with 337, and the id stays null.
    EXPECT_EQ(m_adb.CreateAttributeDefinition(AcGePoint3d::kOrigin, L"x", L"", false, id), 337);
    EXPECT_TRUE(id.isNull());
    AcDbObjectId visibleDef, hiddenDef;
    ASSERT_EQ(m_adb.CreateAttributeDefinition(AcGePoint3d(1, 0, 0), L"M12", L"SIZE", false, visibleDef),
              Acad::eOk);
    ASSERT_EQ(m_adb.CreateAttributeDefinition(AcGePoint3d(0, 1, 0), nullptr, L"NOTE", true, hiddenDef),
              Acad::eOk);
    EXPECT_EQ(m_adb.GetCreatedEntities().last(), hiddenDef);
    AcDbAttributeDefinition* def = nullptr;
    ASSERT_EQ(acdbOpenObject(def, visibleDef, AcDb::kForWrite), Acad::eOk);
    // The visible definition is preset and the invisible one below is not, so the two flags are
    // each other's opposite here.
    EXPECT_TRUE(def->isPreset());
    // An angle of its own, to tell later whether the attribute keeps the definition's angle or
    // takes on the reference's quarter turn as well.
    def->setRotation(0.25);
    def->close();
    ASSERT_EQ(acdbOpenObject(def, hiddenDef, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(def->isPreset());
    EXPECT_TRUE(def->isInvisible());
    def->close();

    // The block gets moved copies of the definitions, instead of its own.
    AcDbObjectId block;
    ASSERT_EQ(m_adb.CreateBlock(block, AcGePoint3d::kOrigin, L"Part"), Acad::eOk);
    Append(new AcDbAttributeDefinition(AcGePoint3d(7, 7, 0), L"old", L"OLD", L""), block);
    AcDbObjectIdArray defs;
    defs.append(visibleDef);
    defs.append(hiddenDef);
    // Moves the copies only: SIZE goes from (1,0) to (11,0) and NOTE from (0,1) to (10,1). The
    // attribute positions expected further down build on these.
    AcGeMatrix3d shift = AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0));
    ASSERT_EQ(m_adb.CloneAttributeDefinitions(defs, block, shift), Acad::eOk);
    // Two, not three: the block's own "OLD" definition is gone and only the copies are left.
    EXPECT_EQ(EntityCount(block), 2);

    resbuf mirr{};
    mirr.restype = RTSHORT;
    // Set to a known value so that the check after UpdateAttributes can show the system variable
    // unchanged.
    mirr.resval.rint = 0;
    acedSetVar(L"MIRRTEXT", &mirr);
    auto* ref = new AcDbBlockReference(AcGePoint3d(100, 0, 0), block);
    ref->setRotation(AcGe::kPi / 2);
    const AcDbObjectId refId = Append(ref);
    // Appending a reference to a block with definitions does not make attributes by itself; that
    // is what UpdateAttributes is for.
    EXPECT_FALSE(m_adb.BlockRefHasAttributes(refId));
    AcDbBlockReference* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, refId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(m_adb.UpdateAttributes(open), Acad::eOk);
    // Twice: the old attributes go first.
    ASSERT_EQ(m_adb.UpdateAttributes(open), Acad::eOk);
    open->close();
    resbuf now{};
    ASSERT_EQ(acedGetVar(L"MIRRTEXT", &now), RTNORM);
    EXPECT_EQ(now.resval.rint, 0);
    EXPECT_TRUE(m_adb.BlockRefHasAttributes(refId));

    // Writes each attribute as one string of tag, text, visibility, position and angle, so that a
    // whole reference is compared at once and in order. Positions are rounded to whole units
    // because the turn by pi/2 leaves small remainders. Attributes that cannot be opened, such as
    // erased ones, are left out.
    auto attributesOf = [](AcDbBlockReference* r) {
        std::vector<std::wstring> out;
        std::unique_ptr<AcDbObjectIterator> it(r->attributeIterator());
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* att = nullptr;
            if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            out.push_back(
                att->tagConst() + L"=" + att->textStringConst() + (att->isInvisible() ? L" hidden" : L"") +
                L" @" + std::to_wstring(std::lround(att->position().x)) + L"," +
                std::to_wstring(std::lround(att->position().y)) + L" r" + std::to_wstring(att->rotation()));
            att->close();
        }
        return out;
    };
    ASSERT_EQ(acdbOpenObject(open, refId, AcDb::kForRead), Acad::eOk);
    // Turned with the reference about its insertion point, the text angle kept.
    const std::vector<std::wstring> expected = {L"SIZE=M12 @100,11 r0.250000",
                                                L"NOTE= hidden @99,10 r0.000000"};
    // SIZE at (11,0) in the block turns to (0,11) and, inserted at (100,0), lies at (100,11). NOTE
    // at (10,1) turns to (-1,10) and lies at (99,10). Running the update twice must not double the
    // entries.
    EXPECT_EQ(attributesOf(open), expected);

    // A second reference gets copies of the first one's attributes.
    auto* other = new AcDbBlockReference(AcGePoint3d(0, 50, 0), block);
    AcDbObjectId otherId = Append(other);
    AcDbBlockReference* target = nullptr;
    ASSERT_EQ(acdbOpenObject(target, otherId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(m_adb.CloneAttributes(open, target), Acad::eOk);
    // The target is inserted at (0,50) without rotation, yet the same strings are expected: the
    // copies keep the source's positions and are not fitted to the new reference.
    EXPECT_EQ(attributesOf(target), expected);
    // A null source is no error; there is just nothing to copy.
    EXPECT_EQ(m_adb.CloneAttributes(nullptr, target), Acad::eOk);
    target->close();
    open->close();
    EXPECT_FALSE(m_adb.BlockRefHasAttributes(AcDbObjectId()));
}

TEST_F(CvdbBlockDefs, DummyBlocksOfGroupAttributes) {
    const AcDbObjectId shared = m_adb.GetDummyBlockId(AcDbObjectId(), false);
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(Name(shared), L"CV_GRPBLK");
    // With a null id there is no block to be unique for, so the shared one is given even when
    // unique is asked for.
    EXPECT_EQ(m_adb.GetDummyBlockId(AcDbObjectId(), true), shared);

    // The shared block holds a point on DEFPOINTS by block.
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, shared, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    rec->newIterator(it);
    AcDbEntity* point = nullptr;
    ASSERT_EQ(it->getEntity(point), Acad::eOk);
    EXPECT_TRUE(AcDbPoint::cast(point) != nullptr);
    EXPECT_EQ(point->layerName(), L"DEFPOINTS");
    EXPECT_EQ(point->colorIndex(), 0);
    // getEntity returned the point open, so it has to be closed here before the iterator and the
    // record are let go.
    point->close();
    delete it;
    rec->close();

    // Unique: a new per-group block each call.
    const AcDbObjectId a = m_adb.GetDummyBlockId(shared, true);
    const AcDbObjectId b = m_adb.GetDummyBlockId(shared, true);
    EXPECT_NE(a, b);
    // rfind with start position 0 can match only at the beginning, so this tests the prefix; the
    // rest of the name is a generated number.
    EXPECT_EQ(Name(a).rfind(L"CV_GRPATTBLK", 0), 0u);
    EXPECT_EQ(EntityCount(a), 1);
    // A block that is per-group already is given back as it is, so repeated calls with its own id
    // do not pile up new blocks.
    EXPECT_EQ(m_adb.GetDummyBlockId(a, true), a);
    // Not unique: the per-group block goes, the shared one is given.
    EXPECT_EQ(m_adb.GetDummyBlockId(a, false), shared);
    EXPECT_TRUE(a.isErased());

    // A reference to a per-group block takes the block with it; the shared one stays.
    const AcDbObjectId refB = Append(new AcDbBlockReference(AcGePoint3d::kOrigin, b));
    const AcDbObjectId refShared = Append(new AcDbBlockReference(AcGePoint3d::kOrigin, shared));
    m_adb.EraseDummyBlock(refB);
    m_adb.EraseDummyBlock(refShared);
    EXPECT_TRUE(refB.isErased());
    EXPECT_TRUE(b.isErased());
    EXPECT_TRUE(refShared.isErased());
    EXPECT_FALSE(shared.isErased());

    // An erased shared block is found again and unerased by a new drawing access object.
    ASSERT_EQ(acdbOpenObject(rec, shared, AcDb::kForWrite), Acad::eOk);
    rec->erase();
    rec->close();
    // A second access object on the same document has not looked up the shared block yet, so it
    // has to find the erased record in the drawing.
    AcadDb fresh;
    ASSERT_EQ(fresh.Open(m_doc), Acad::eOk);
    EXPECT_EQ(fresh.GetDummyBlockId(AcDbObjectId(), false), shared);
    EXPECT_FALSE(shared.isErased());
    fresh.Close();
}

// The marker blocks are no drawings of the user's: EXPLODE leaves their
// references whole. Those made now, the shared one found in an older drawing
// and, at open, every one of an older drawing cannot be exploded; other
// blocks can.
TEST_F(CvdbBlockDefs, DummyBlocksOfGroupAttributesCannotBeExploded) {
    // A record that cannot be opened would also give false, the value most checks want, so the
    // open is checked separately.
    const auto explodable = [](AcDbObjectId block) {
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
        const bool can = rec && rec->explodable();
        if (rec) rec->close();
        return can;
    };
    // ASSERT can be used because this lambda returns nothing, but it leaves only the lambda and
    // not the test that calls it.
    const auto makeExplodable = [](AcDbObjectId block) {
        AcDbBlockTableRecord* rec = nullptr;
        ASSERT_EQ(acdbOpenObject(rec, block, AcDb::kForWrite), Acad::eOk);
        rec->setExplodable(true);
        rec->close();
    };
    const AcDbObjectId shared = m_adb.GetDummyBlockId(AcDbObjectId(), false);
    const AcDbObjectId own = m_adb.GetDummyBlockId(shared, true);
    EXPECT_FALSE(explodable(shared));
    EXPECT_FALSE(explodable(own));

    // As an older drawing has them.
    makeExplodable(shared);
    makeExplodable(own);
    // Made by the fixture and not by GetDummyBlockId, but its name begins like a per-group
    // block's. Open goes by that beginning, so this block is treated as one of them.
    const AcDbObjectId user = NewBlock(L"CV_GRPATTBLK_NOT_MINE_EITHER");
    // The counter-check: a block with an ordinary name has to come through Open still explodable.
    const AcDbObjectId other = NewBlock(L"Motor");
    makeExplodable(user);
    AcadDb found;
    ASSERT_EQ(found.Open(m_doc), Acad::eOk);
    EXPECT_FALSE(explodable(shared));
    EXPECT_FALSE(explodable(own));
    EXPECT_FALSE(explodable(user)) << "a name of the marker blocks' is theirs";
    EXPECT_TRUE(explodable(other));

    // Found on first need (made explodable after the open).
    makeExplodable(shared);
    // Open has already run, so it is the lookup itself that has to take the explodable flag away
    // again.
    EXPECT_EQ(found.GetDummyBlockId(AcDbObjectId(), false), shared);
    EXPECT_FALSE(explodable(shared));
    found.Close();
}

} // namespace cvdbblocks_test
