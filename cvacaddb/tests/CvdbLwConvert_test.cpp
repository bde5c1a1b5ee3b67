// CVLWCONVERT on a small drawing with nested blocks, attributes, a
// dimension and the program's dimension style, with a pen table of three pens.
#include <string>

#include "CvdbFixture.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "win/Registry.h"

namespace {

// Builds drawings from entities of known colour, runs the command and compares the lineweight each
// one ends up with. SetUp stores the pen table in the machine-wide registry as two keys that share
// the pen number as value name, one giving the colour and one the weight. Colour 3 is thus found
// as pen 2, whose weight text 35 becomes kLnWt035. The helpers close each object they open, so the
// command can open it for writing and the test can read it again by its id.
class CvdbLwConvert : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        // Pen 1 is colour 1 at 0.50 mm, pen 2 colour 3 at 0.35 mm, pen 3
        // colour 5 ByLayer.
        const std::wstring root = L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG\\Color\\";
        WriteText(root + L"Pen", L"1", L"1");
        WriteText(root + L"Pen", L"2", L"3");
        WriteText(root + L"Pen", L"3", L"5");
        WriteText(root + L"LineWeight", L"1", L"50");
        WriteText(root + L"LineWeight", L"2", L"35");
        WriteText(root + L"LineWeight", L"3", L"ByLayer");
    }
    static void WriteText(const std::wstring& key, const wchar_t* name, const wchar_t* text) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                  nullptr),
                  ERROR_SUCCESS);
        // Size in bytes with the terminator: the text 50 takes 3 times sizeof(wchar_t).
        const DWORD bytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
        RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
        RegCloseKey(k);
    }

    AcDbObjectId Append(AcDbObjectId blockId, AcDbEntity* ent, int color) {
        AcDbBlockTableRecord* block = nullptr;
        EXPECT_EQ(acdbOpenObject(block, blockId, AcDb::kForWrite), Acad::eOk);
        // Must come before the colour is set, because the database defaults include the current
        // colour and would overwrite it.
        ent->setDatabaseDefaults(Db());
        ent->setColorIndex(static_cast<Adesk::UInt16>(color));
        AcDbObjectId id;
        EXPECT_EQ(block->appendAcDbEntity(id, ent), Acad::eOk);
        // After appending, the database owns the entity, so it is closed and not deleted. Both it
        // and the block are still open for write here and would block later opens.
        ent->close();
        block->close();
        return id;
    }
    AcDbObjectId Line(AcDbObjectId block, int color) {
        return Append(block, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), color);
    }
    static AcDb::LineWeight WeightOf(AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        // -99 is no valid lineweight, so an entity that cannot be opened fails the comparison
        // instead of passing as ByLayer, which is -1.
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return AcDb::LineWeight(-99);
        AcDb::LineWeight lw = ent->lineWeight();
        ent->close();
        return lw;
    }
    void Run() {
        m_input.push(L"CVLWCONVERT");
        ed::session().runCommandLoop();
    }
};

TEST_F(CvdbLwConvert, ConvertsModelSpaceBlocksAttributesDimensionsAndStyles) {
    const AcDbObjectId ms = Db()->modelSpaceId();
    const AcDbObjectId inner = NewBlock(L"INNER");
    const AcDbObjectId innerLine = Line(inner, 3);
    const AcDbObjectId outer = NewBlock(L"OUTER");
    const AcDbObjectId outerLine = Line(outer, 1);
    // INNER is used only through this reference, so the weight of innerLine shows that blocks
    // nested in blocks are converted too. Colour 256 is ByLayer.
    const AcDbObjectId nestedRef = Append(outer, new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner), 256);

    const AcDbObjectId red = Line(ms, 1);
    const AcDbObjectId byLayer = Line(ms, 256); // no pen has it
    // Colour 0 is ByBlock. No pen has it either, and the expected result is ByLayer, not a ByBlock
    // weight.
    const AcDbObjectId byBlock = Line(ms, 0);
    const AcDbObjectId blue = Append(ms, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 2), 5);

    // A reference with an attribute of its own colour.
    auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), outer);
    const AcDbObjectId refId = Append(ms, ref, 1);
    // Append has closed the reference, so it is opened again for write to take the attribute.
    AcDbBlockReference* openRef = nullptr;
    ASSERT_EQ(acdbOpenObject(openRef, refId, AcDb::kForWrite), Acad::eOk);
    auto* att = new AcDbAttribute(AcGePoint3d(5, 5, 0), L"value", L"TAG");
    // Differs from the reference's colour 1 on purpose: 0.35 mm on the attribute and 0.50 mm on
    // the reference show that each follows its own colour.
    att->setColorIndex(3);
    AcDbObjectId attId;
    ASSERT_EQ(openRef->appendAttribute(attId, att), Acad::eOk);
    att->close();
    openRef->close();

    // A dimension follows its text colour, not its own.
    auto* dim = new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(5, 5, 0));
    AcCmColor green;
    green.setColorIndex(3);
    dim->setDimclrt(green);
    // The entity colour 1 would lead to 0.50 mm and the text colour 3 leads to 0.35 mm, so the
    // result tells which of the two was used.
    const AcDbObjectId dimId = Append(ms, dim, 1);

    // The program's dimension style (made when the drawing was opened), the
    // other one missing.
    AcDbDimStyleTable* styles = nullptr;
    ASSERT_EQ(Db()->getDimStyleTable(styles, AcDb::kForWrite), Acad::eOk);
    AcDbDimStyleTableRecord* style = nullptr;
    ASSERT_EQ(styles->getAt(L"corvane", style, AcDb::kForWrite), Acad::eOk);
    AcCmColor red1;
    red1.setColorIndex(1);
    // Dimension lines get colour 1 and extension lines colour 3, so mixing up the two weights
    // would show as 0.35 and 0.50 mm swapped.
    style->setDimclrd(red1);
    style->setDimclre(green);
    const AcDbObjectId styleId = style->objectId();
    style->close();
    AcDbDimStyleTableRecord* child = nullptr;
    ASSERT_EQ(styles->getAt(L"corvane$4", child, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(child->erase(), Acad::eOk);
    child->close();
    // Table and records have to be closed before the command runs, since an object open for write
    // cannot be opened a second time.
    styles->close();

    // Drops earlier output, so the searches at the end see only what the command printed.
    ed::session().clearTranscript();
    Run();

    EXPECT_EQ(WeightOf(red), AcDb::kLnWt050);
    EXPECT_EQ(WeightOf(byLayer), AcDb::kLnWtByLayer);
    EXPECT_EQ(WeightOf(byBlock), AcDb::kLnWtByLayer);
    EXPECT_EQ(WeightOf(blue), AcDb::kLnWtByLayer); // pen 3 says ByLayer
    EXPECT_EQ(WeightOf(refId), AcDb::kLnWt050);
    EXPECT_EQ(WeightOf(attId), AcDb::kLnWt035);
    EXPECT_EQ(WeightOf(outerLine), AcDb::kLnWt050);
    EXPECT_EQ(WeightOf(nestedRef), AcDb::kLnWtByLayer);
    EXPECT_EQ(WeightOf(innerLine), AcDb::kLnWt035);
    EXPECT_EQ(WeightOf(dimId), AcDb::kLnWt035);

    AcDbDimStyleTableRecord* converted = nullptr;
    ASSERT_EQ(acdbOpenObject(converted, styleId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(converted->dimlwd(), AcDb::kLnWt050);
    EXPECT_EQ(converted->dimlwe(), AcDb::kLnWt035);
    converted->close();
    // Nothing to report: the missing style is skipped silently.
    EXPECT_EQ(Transcript().find(L"CRVNLWconvert"), std::wstring::npos);
    EXPECT_EQ(Transcript().find(L"convertLW"), std::wstring::npos);
}

// SELF holds a reference to itself, so following references without remembering the blocks already
// visited would never finish. Returning from Run is the main check; the weights show that the
// contents and the outer reference were still converted.
TEST_F(CvdbLwConvert, BlockThatContainsItselfEnds) {
    const AcDbObjectId self = NewBlock(L"SELF");
    const AcDbObjectId line = Line(self, 1);
    Append(self, new AcDbBlockReference(AcGePoint3d(0, 0, 0), self), 1);
    // Colour 3, unlike the colour 1 inside the block, so its 0.35 mm cannot come from the block's
    // contents.
    const AcDbObjectId ref =
        Append(Db()->modelSpaceId(), new AcDbBlockReference(AcGePoint3d(0, 0, 0), self), 3);
    Run();
    EXPECT_EQ(WeightOf(line), AcDb::kLnWt050);
    EXPECT_EQ(WeightOf(ref), AcDb::kLnWt035);
}

} // namespace
