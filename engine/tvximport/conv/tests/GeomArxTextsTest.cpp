// The element rules of texts (single-line and paragraph) and dimensions.
#include <string>

#include "ConvFixture.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDimension.h"
#include "db/AcDbMText.h"
#include "db/AcDbText.h"

namespace {

using convtest::SetDword;
using convtest::SetText;

// Tests fill the model through AddText, run Convert and then inspect the drawing through OpenAll.
// The expected coordinates rest on the values AddText sets.
class TextTest : public ConvTest {
protected:
    // The line count is passed apart from the text, so that the two can disagree. Height 5 and
    // line spacing 1 give a line step of 10. The returned reference is the model's own element, so
    // a test can still change it before Convert.
    ISTextGeom& AddText(const std::wstring& text, int lineCount) {
        ISTextGeom& t = Add<ISTextGeom>();
        t.position = {10, 20};
        t.height = 5;
        t.widthFactor = 1;
        t.charSpacing = 0.5f;
        t.lineSpacing = 1;
        t.SetText(text.c_str());
        t.lineCount = static_cast<std::int16_t>(lineCount);
        t.maxLineLength = 5;
        return t;
    }
    // The handles are returned together because an entity may be used only while its handle lives.
    // T serves just to check the class of each entity.
    template <typename T> std::vector<std::unique_ptr<Opened>> OpenAll() const {
        std::vector<std::unique_ptr<Opened>> all;
        for (AcDbObjectId id : ModelSpace()) {
            all.push_back(Open(id));
            EXPECT_NE(T::cast(all.back()->entity), nullptr);
        }
        return all;
    }
};

TEST_F(TextTest, SingleLineTextsOnePerLineFromTheTop) {
    SetDword(L"Text", L"Absatz", 0);
    // Mode 0 follows the line count, not the text: three breaks of each kind.
    AddText(L"Aa\r\nBb\rCc", 1);
    // CR LF is one break and the lone CR another, so the text falls into three lines although the
    // line count says 1.
    const GeomArxView::Statistics stats = Convert();
    // The counter follows text elements, not entities: one element, three AcDbText.
    EXPECT_EQ(stats.texts, 1);
    EXPECT_EQ(stats.textErrors, 0);
    const auto texts = OpenAll<AcDbText>();
    ASSERT_EQ(texts.size(), 3u);
    const wchar_t* lines[] = {L"Aa", L"Bb", L"Cc"};
    for (int i = 0; i < 3; ++i) {
        auto* text = AcDbText::cast(texts[i]->entity);
        EXPECT_EQ(text->textStringConst(), lines[i]);
        // Left aligned at angle 0: no sideways offset, the base line one
        // height above the position; one line count, so no lift.
        EXPECT_NEAR(text->position().x, 10, 1e-9);
        // Position 20 plus height 5 gives 25; each further line lies 10 lower, at 15 and 5.
        EXPECT_NEAR(text->position().y, 25 - 10 * i, 1e-9);
        EXPECT_NEAR(text->height(), 5, 1e-9);
        // Single-line factor 0.88 x (0.5 + 1) x 0.7.
        EXPECT_NEAR(text->widthFactor(), 0.88 * 1.5 * 0.7, 1e-6);
        EXPECT_EQ(text->verticalMode(), AcDb::kTextBase);
    }
}

TEST_F(TextTest, SingleLineAlignmentAndLift) {
    struct Case {
        int hAlign;
        AcDb::TextHorzMode mode;
        double x; // of the alignment point
    };
    // Base offset (0.875, 5); the run 0.7 x 5 x 1.5 x 4 = 21.
    const Case cases[] = {{1, AcDb::kTextCenter, 10.875 + 10.5}, {2, AcDb::kTextRight, 10.875 + 21}};
    for (const Case& c : cases) {
        // Each case starts with an empty model and a new drawing; otherwise the entities of the
        // case before would still be there and the count of 2 would fail.
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        AddText(L"Abcde\nAb", 2).hAlign = static_cast<std::uint8_t>(c.hAlign);
        Convert();
        const auto texts = OpenAll<AcDbText>();
        ASSERT_EQ(texts.size(), 2u);
        auto* top = AcDbText::cast(texts[0]->entity);
        EXPECT_EQ(top->horizontalMode(), c.mode);
        EXPECT_NEAR(top->alignmentPoint().x, c.x, 1e-9);
        // 20 + 5 is the base line as for one line; a line count of 2 adds one step of 10. The
        // second line is then back at 25.
        EXPECT_NEAR(top->alignmentPoint().y, 35, 1e-9) << "lifted by one line step";
        EXPECT_NEAR(AcDbText::cast(texts[1]->entity)->alignmentPoint().y, 25, 1e-9);
    }
}

TEST_F(TextTest, ALongLineIsCutAndEndsTheText) {
    // The first line is cut from 300 to 255 characters and counted as one error. The line "more"
    // is dropped, so a single entity remains.
    AddText(std::wstring(300, L'x') + L"\nmore", 2);
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.textErrors, 1);
    const auto texts = OpenAll<AcDbText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(AcDbText::cast(texts[0]->entity)->textStringConst(), std::wstring(255, L'x'));
}

TEST_F(TextTest, EmptyAndInvalidTexts) {
    // A line count of 0 yields no entity although there is text, and it is no error. The infinite
    // height below is one. Both elements still count as texts.
    AddText(L"nichts", 0);
    AddText(L"kaputt", 1).height = std::numeric_limits<float>::infinity();
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.texts, 2);
    EXPECT_EQ(stats.textErrors, 1);
    EXPECT_TRUE(ModelSpace().empty());
}

TEST_F(TextTest, ParagraphTextCodesAndLocation) {
    struct Case {
        float oblique, width, spacing;
        const wchar_t* paragraphFactor;
        const wchar_t* prefix;
    };
    // The track is the paragraph factor times (spacing + 1) / 1.5. Spacing 0.5 leaves the factor
    // itself, 1 or 0.9, and a track of 1 needs no code. The oblique angle is in radians: 0.2617994
    // is written as 15.00 degrees. A track of 4.2 exceeds the 4 that MText allows, so its code is
    // left out.
    const Case cases[] = {
        // Track 1 exactly: no codes at all.
        {0, 1, 0.5f, L"1", L""},
        {0.2617994f, 0.8f, 0.5f, nullptr, L"\\Q15.00;\\W0.80;\\T0.90;"},
        // Track 0.9 x 7 / 1.5 = 4.2 is out of range.
        {0, 1, 6, nullptr, L""},
    };
    for (const Case& c : cases) {
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        SetDword(L"Text", L"Absatz", 2);
        // The factor is written even for the cases without their own, since the "1" of the first
        // case would otherwise stay in force.
        SetText(L"Text", L"Absatzfaktor", c.paragraphFactor ? c.paragraphFactor : L"0.9");
        // Three lines, the middle one empty: it must survive as an empty pair of braces between
        // two paragraph breaks.
        ISTextGeom& t = AddText(L"A\r\n\nB", 3);
        t.position = {0, 0};
        t.oblique = c.oblique;
        t.widthFactor = c.width;
        t.charSpacing = c.spacing;
        Convert();
        const auto texts = OpenAll<AcDbMText>();
        ASSERT_EQ(texts.size(), 1u);
        auto* mtext = AcDbMText::cast(texts[0]->entity);
        EXPECT_EQ(mtext->contentsConst(), std::wstring(c.prefix) + L"{A}\\P{}\\P{B}");
        EXPECT_EQ(mtext->attachment(), AcDbMText::kTopLeft);
        EXPECT_EQ(mtext->lineSpacingStyle(), AcDbMText::kExactly);
        // MText at factor 1 steps by 5/3 of the text height, here 8.33. The text's own step of 10
        // therefore needs 10 / 8.33 = 1.2.
        EXPECT_NEAR(mtext->lineSpacingFactor(), 1.2, 1e-9);
        // Base offset lifted by 3 lines of 10 less one spacing of 5.
        const ISPoint offset = t.GetBaseOffset();
        EXPECT_NEAR(mtext->location().x, offset.x, 1e-6);
        EXPECT_NEAR(mtext->location().y, offset.y + 25, 1e-6);
    }
}

class DimensionTest : public ConvTest {
protected:
    ISDimensionGeom& AddDimension(int kind, int orientation, int layoutFlags) {
        ISDimensionGeom& d = Add<ISDimensionGeom>();
        d.kind = static_cast<std::uint8_t>(kind);
        d.orientation = static_cast<std::uint8_t>(orientation);
        d.layoutFlags = static_cast<std::uint8_t>(layoutFlags);
        d.defPoint1 = {0, 0};
        d.defPoint2 = {40, 0};
        d.centre = {0, 0};
        d.lineDistance = 10;
        d.textHeight = 3.5f;
        d.valueText = L"40";
        return d;
    }
};

TEST_F(DimensionTest, HostClassByKindAndOrientation) {
    struct Case {
        int kind, orientation, layoutFlags, dimOrdinate;
        const wchar_t* hostClass; // null: evaluated into a block
    };
    // Orientation alone does not decide: 3 is evaluated into a block for kind 0 but gives an
    // aligned dimension for kind 4. The second row has the ordinate setting on and still expects a
    // rotated dimension.
    const Case cases[] = {
        {0, 0, 0, 0, L"AcDbAlignedDimension"},
        {8, 1, 0, 1, L"AcDbRotatedDimension"},
        {0, 2, 4, 0, L"AcDbRotatedDimension"},
        // A chain member (bit 0), so that no zero-point dimension joins it.
        {0, 32, 5, 1, L"AcDbOrdinateDimension"},
        {0, 16, 0, 0, L"AcDb3PointAngularDimension"},
        {1, 4, 0, 0, L"AcDb2LineAngularDimension"},
        {1, 8, 0, 0, L"AcDb2LineAngularDimension"},
        {1, 1, 0, 0, L"AcDb3PointAngularDimension"},
        {2, 7, 0, 0, L"AcDbRadialDimension"},
        {4, 3, 0, 0, L"AcDbAlignedDimension"},
        {32, 0, 0, 0, L"AcDbRotatedDimension"},
        {0, 3, 0, 0, nullptr},
        {16, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        // Written for each case, also when 0, so that a 1 from the row before has no effect.
        SetDword(L"Dimension", L"ACADKoord", static_cast<DWORD>(c.dimOrdinate));
        AddDimension(c.kind, c.orientation, c.layoutFlags);
        const GeomArxView::Statistics stats = Convert();
        // Set after Convert, it names the case in failures of the checks below, up to the end of
        // this pass of the loop.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " orientation " << c.orientation);
        EXPECT_EQ(stats.dimensions, 1);
        EXPECT_EQ(stats.dimensionErrors, 0);
        const std::vector<AcDbObjectId> ids = ModelSpace();
        ASSERT_EQ(ids.size(), 1u);
        auto held = Open(ids[0]);
        ASSERT_NE(held->entity, nullptr);
        if (c.hostClass) {
            // Compares the exact runtime class; a cast would also accept classes derived from it.
            EXPECT_EQ(std::wstring(held->entity->isA()->name()), c.hostClass);
            EXPECT_EQ(stats.dimensionBlocks, 0);
            auto* dim = AcDbDimension::cast(held->entity);
            ASSERT_NE(dim, nullptr);
            EXPECT_FALSE(dim->dimensionStyle().isNull());
        } else {
            // The evaluated dimension is a block of plain elements, counted
            // as a group and by their own kinds.
            EXPECT_NE(AcDbBlockReference::cast(held->entity), nullptr);
            EXPECT_EQ(stats.dimensionBlocks, 1);
            EXPECT_EQ(stats.groups, 1);
            EXPECT_GT(stats.lines + stats.texts, 0);
        }
    }
}

} // namespace
