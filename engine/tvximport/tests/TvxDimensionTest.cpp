/*
 * Checks dimension elements in two ways. The loading tests write a record with the fixture's
 * Writer, load it through ISGeomModel and compare the fields of the element found. The others fill
 * an ISDimensionGeom by hand and call its measuring functions, or Evaluate it into a group and
 * count what was drawn. In those counts type code 11 is a line, 12 an arc and 14 a text, while 7
 * is the dimension itself. Expected numbers are worked out from simple positions, so a change to a
 * drawing constant such as the 1.5 overshoot shows up in several tests.
 */
#include "TvxFixture.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tvxtest;
using AcGe::kPi;

namespace {

// Loads a file whose only element is the dimension record d.
std::unique_ptr<ISGeomModel> LoadDimension(int version, const Dimension& d, int refTargets = 0) {
    Writer w = ElementWriter(version);
    // These lines get the ids 1 to refTargets, so that a ref1 or ref2 in that range has an element
    // to resolve to. With 0 the dimension is the first element.
    for (int i = 1; i <= refTargets; ++i)
        w.Line({.id = i}, 0, 0, 10.0 * i, 0);
    w.DimensionRec({.id = 100}, d);
    w.Line({.id = 101}, 1, 2, 3, 4); // reading goes on after the record
    auto model = std::make_unique<ISGeomModel>();
    // A load that does not return 0 is reported, but the model is still handed back and the test
    // goes on.
    EXPECT_EQ(model->Load(w.File(HeaderFor(version))), 0);
    return model;
}

// The reference points into the model, which must therefore outlive it. If several dimensions
// exist, the last one visited is returned.
const ISDimensionGeom& FindDimension(const ISGeomModel& model) {
    const ISDimensionGeom* found = nullptr;
    model.elements.ForEachMember([&](const ISGeom& g) {
        if (g.TypeCode() == 7) found = static_cast<const ISDimensionGeom*>(&g);
    });
    EXPECT_NE(found, nullptr);
    // A missing dimension has already failed the check above; the static element gives the caller
    // something valid to refer to, so the remaining checks can run.
    static ISDimensionGeom none;
    return found ? *found : none;
}

// Looks at the coordinates of lines, the radius and angles of arcs and the position of texts;
// members of other types pass unseen. An empty group gives true, which is why callers also check
// that something was drawn.
bool AllFinite(const ISGroupGeom& group) {
    bool ok = true;
    group.ForEachMember([&](const ISGeom& g) {
        if (const auto* l = dynamic_cast<const ISLineGeom*>(&g))
            ok = ok && std::isfinite(l->start.x) && std::isfinite(l->start.y) && std::isfinite(l->end.x) &&
                 std::isfinite(l->end.y);
        if (const auto* a = dynamic_cast<const ISArcGeom*>(&g))
            ok = ok && std::isfinite(a->radius) && std::isfinite(a->startAngle) && std::isfinite(a->sweep);
        if (const auto* t = dynamic_cast<const ISTextGeom*>(&g))
            ok = ok && std::isfinite(t->position.x) && std::isfinite(t->position.y);
    });
    return ok;
}

int Count(const ISGroupGeom& group, int typeCode) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    group.ForEachMember([&](const ISGeom& g) { n += g.TypeCode() == typeCode; });
    return n;
}

} // namespace

// Most fields get a value of their own, so that two fields read in the wrong order show up as a
// mismatch.
TEST(TvxDimension, RecordAtEachVersion) {
    Dimension d;
    d.p1x = 1;
    d.p1y = 2;
    d.p2x = 3;
    d.p2y = 4;
    // Id 1 is the line that LoadDimension writes ahead of the record.
    d.ref1 = 1;
    d.info1 = 7;
    d.ref2 = 99; // no such element
    d.info2 = 8;
    d.cx = 5;
    d.cy = 6;
    d.lineDistance = -12;
    d.textGap = 1.5;
    d.unitFactor = 0.001;
    d.textRatio = 0.25;
    d.angle = 0.5;
    d.extOffset = 2;
    d.arrowCode = 0x21;
    d.tolMode = 1;
    d.layoutFlags = 2;
    d.extFlags = 0x10;
    d.kind = 4;
    d.orientation = 0;
    d.textFlags = 0x80;
    d.textHeight = 2.5f;
    d.charSpacing = 0.3f;
    d.font = "iso";
    d.keepZeros = 1;
    d.value = "12.50";
    d.upperTol = "+0.1";
    d.lowerTol = "-0.2";
    d.symbol = 'x';
    d.suffix = "H7";
    // The versions stand on both sides of the points where the record grows. 616 has no extra
    // group, 617 adds 20 bytes, 687 a further 17 and 700 a further 16, so 53 extra bytes lie
    // before the font at version 700.
    for (int version : {616, 617, 687, 700}) {
        auto model = LoadDimension(version, d, 1);
        const ISDimensionGeom& dim = FindDimension(*model);
        EXPECT_EQ(dim.defPoint1, (ISPoint{1, 2})) << version;
        EXPECT_EQ(dim.defPoint2, (ISPoint{3, 4}));
        EXPECT_EQ(dim.refId1, 1);
        // This check stops the test, because the next line goes through the pointer.
        ASSERT_NE(dim.refElem1, nullptr);
        EXPECT_EQ(dim.refElem1->TypeCode(), 11);
        EXPECT_EQ(dim.refInfo1, 7);
        // An id without an element leaves the pointer null, yet the info byte that came with it is
        // kept.
        EXPECT_EQ(dim.refElem2, nullptr);
        EXPECT_EQ(dim.refInfo2, 8);
        EXPECT_EQ(dim.centre, (ISPoint{5, 6}));
        EXPECT_EQ(dim.lineDistance, -12);
        EXPECT_EQ(dim.textGap, 1.5);
        EXPECT_EQ(dim.unitFactor, 0.001);
        EXPECT_EQ(dim.textRatio, 0.25);
        EXPECT_EQ(dim.angle, 0.5);
        EXPECT_EQ(dim.extOffset, 2);
        EXPECT_EQ(dim.arrowCode, 0x21);
        EXPECT_EQ(dim.tolMode, 1);
        EXPECT_EQ(dim.layoutFlags, 2);
        EXPECT_EQ(dim.extFlags, 0x10);
        EXPECT_EQ(dim.kind, 4);
        EXPECT_EQ(dim.textFlags, 0x80);
        EXPECT_EQ(dim.textHeight, 2.5f);
        EXPECT_EQ(dim.charSpacing, 0.3f);
        EXPECT_EQ(dim.fontName, L"iso");
        EXPECT_EQ(dim.keepZeros, 1);
        // Loading also normalises the value: the closing zero goes, while decimals keeps the 2
        // digits that "12.50" was written with. A keepZeros of 1 in the record does not prevent
        // this.
        EXPECT_EQ(dim.valueText, L"12.5");
        EXPECT_EQ(dim.decimals, 2);
        EXPECT_EQ(dim.upperTol, L"+0.1");
        EXPECT_EQ(dim.lowerTol, L"-0.2");
        EXPECT_EQ(dim.symbol, 'x');
        EXPECT_EQ(dim.suffixText, L"H7");
        // The line after the record is read whole: the version groups were
        // consumed exactly.
        ISPoint lastEnd;
        model->elements.ForEachMember([&](const ISGeom& g) {
            if (g.TypeCode() == 11) lastEnd = static_cast<const ISLineGeom&>(g).end;
        });
        EXPECT_EQ(lastEnd, (ISPoint{3, 4})) << version;
    }
}

// 136 is 128 + 8. Bit 7 is taken off the kind, leaving 8, when the version has the field group and
// the last byte of that group is 1; textFlags then gains 0x40, which keeps the zeros of "25.00".
// Each of the other rows lacks one of these conditions, so its kind stays as written and its zeros
// are cut.
TEST(TvxDimension, KindBit7BecomesFixedText) {
    struct Case {
        int version;
        std::uint8_t kind, last;
        std::uint8_t expectKind, expectTextFlags;
        const wchar_t* value;
    } cases[] = {
        {617, 136, 1, 8, 0x40, L"25.00"}, // fixed text: the value stays as it is
        {617, 136, 0, 136, 0, L"25"},
        {617, 8, 1, 8, 0, L"25"},
        {616, 136, 1, 136, 0, L"25"}, // no field group before 617
    };
    for (const Case& c : cases) {
        Dimension d;
        d.kind = c.kind;
        d.group17Last = c.last;
        d.value = "25.00";
        auto model = LoadDimension(c.version, d);
        const ISDimensionGeom& dim = FindDimension(*model);
        EXPECT_EQ(dim.kind, c.expectKind) << c.version << " " << int(c.kind);
        EXPECT_EQ(dim.textFlags, c.expectTextFlags);
        EXPECT_EQ(dim.valueText, c.value);
    }
}

// Closing zeros after the decimal point are cut, and so is a point left bare. The decimals field
// records how many digits were there before the cut. Flags 16 and 64 in textFlags skip both steps,
// so decimals stays 0 in those rows.
TEST(TvxDimension, ValueTextNormalisation) {
    struct Case {
        const wchar_t* in;
        std::uint8_t textFlags;
        std::uint8_t decimalsBefore;
        const wchar_t* out;
        int decimals;
    } cases[] = {
        {L"25.00", 0, 0, L"25", 2},
        {L"3.50", 0, 0, L"3.5", 2},
        {L"10.", 0, 0, L"10", 0},
        {L"1.2.30", 0, 0, L"1.2.3", 2},
        {L"12", 0, 0, L"12", 0},
        {L"0.0", 0, 0, L"0", 1},
        {L"25.00", 16, 0, L"25.00", 0},
        {L"25.00", 64, 0, L"25.00", 0},
        {L"25.00", 0, 0x80, L"25.00", 0x82}, // bit 7 keeps the zeros
        {L"", 0, 0, L"", 0},
    };
    for (const Case& c : cases) {
        ISDimensionGeom dim;
        dim.valueText = c.in;
        dim.textFlags = c.textFlags;
        dim.decimals = c.decimalsBefore;
        dim.Normalize(607);
        EXPECT_EQ(dim.valueText, c.out) << c.in;
        EXPECT_EQ(dim.decimals, c.decimals) << c.in;
    }
}

// The same record is loaded at two versions. At 470 the loader rewrites it: textFlags gains bit 7,
// the angle becomes a quarter turn and the text gap changes sign. At 480 the fields stay as they
// were written.
TEST(TvxDimension, RulesForOldFiles) {
    Dimension d;
    d.unitFactor = 0.001;
    d.layoutFlags = 4;
    d.orientation = 1;
    d.lineDistance = 5;
    d.textGap = 2;
    d.angle = 1.0;
    {
        auto model = LoadDimension(470, d);
        const ISDimensionGeom& dim = FindDimension(*model);
        EXPECT_EQ(dim.textFlags & 0x80, 0x80);
        EXPECT_EQ(dim.angle, kPi / 2);
        EXPECT_EQ(dim.textGap, -2);
    }
    {
        auto model = LoadDimension(480, d);
        const ISDimensionGeom& dim = FindDimension(*model);
        EXPECT_EQ(dim.textFlags & 0x80, 0);
        EXPECT_EQ(dim.angle, 1.0);
        EXPECT_EQ(dim.textGap, 2);
    }
}

// BuildText joins symbol, value, unit and suffix, and stores the symbol it chose in the element.
// TextWidth measures in character columns, and its rule for counting the unit differs from that of
// BuildText, as the 0.001 cases show.
TEST(TvxDimension, BuildTextAndWidth) {
    struct Case {
        std::uint8_t textFlags;
        double unitFactor;
        const wchar_t* suffix;
        const wchar_t* text;
        std::uint8_t symbol;
    } cases[] = {
        {1, 1.0, L"", L"}20", '}'},        {2, 1.0, L"", L"M20", 'M'}, {4, 1.0, L"", L"{20", '{'},
        {8, 0.000001, L"", L"R20km", 'R'}, {0, 0.001, L"", L"20m", 0}, {0, 1.0 / 25.4, L"", L"20\"", 0},
        {3, 1.0, L"H7", L"20H7", 0},
    };
    for (const Case& c : cases) {
        ISDimensionGeom dim;
        dim.valueText = L"20";
        dim.textFlags = c.textFlags;
        dim.unitFactor = c.unitFactor;
        dim.suffixText = c.suffix;
        EXPECT_EQ(dim.BuildText(), c.text);
        EXPECT_EQ(dim.symbol, c.symbol);
    }

    ISDimensionGeom dim;
    dim.valueText = L"20";
    dim.textHeight = 2;
    dim.charSpacing = 0.5f;
    // One column is 0.7 * height 2 * (1 + charSpacing 0.5) = 2.1, so the two digits of "20" take
    // 4.2.
    const double column = 0.7 * 2 * 1.5;
    EXPECT_NEAR(dim.TextWidth(), 2 * column, 1e-9);
    dim.unitFactor = 0.001;
    EXPECT_NEAR(dim.TextWidth(), 2 * column, 1e-9); // the unit shows only with textFlags bit 7
    // Bit 0 brings a symbol and bit 7 the unit "m", one column each: 4 * 2.1 = 8.4.
    dim.textFlags = 0x81;
    EXPECT_NEAR(dim.TextWidth(), 4 * column, 1e-9);
    dim.upperTol = L"+0.1";
    dim.lowerTol = L"-0.05";
    // The longer tolerance sets the extra width, here the 5 characters of "-0.05". Height and
    // spacing both shrink to two thirds, so it adds 5 * 0.7 * 1.3333 * 1.3333 = 6.2222, to make
    // 14.6222 in all.
    EXPECT_NEAR(dim.TextWidth(), 4 * column + 5 * 0.7 * (2 * 2.0 / 3) * (0.5 * 2.0 / 3 + 1), 1e-6);
}

// The points lie 30 apart in x and 40 in y, so their direct distance is 50 and each way of
// measuring gives a different number.
TEST(TvxDimension, Measurement) {
    struct Case {
        std::uint8_t kind, orientation;
        double angle;
        double value;
    } cases[] = {
        {0, 1, 0, 30}, {0, 2, 0, 40}, {0, 0, 0, 50}, {0, 32, kPi / 3, 25},
        {8, 1, 0, 30}, {2, 0, 0, 50}, {4, 0, 0, 50}, {32, 0, 0, 40}, // across angle 0: the distance in y
        {64, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ISDimensionGeom dim;
        dim.defPoint2 = {30, 40};
        dim.kind = c.kind;
        dim.orientation = c.orientation;
        dim.angle = c.angle;
        EXPECT_NEAR(dim.Measurement(), c.value, 1e-9) << int(c.kind) << "/" << int(c.orientation);
    }

    // Angular: legs from the centre, reversed by orientation bits 2 and 3.
    ISDimensionGeom angular;
    angular.kind = 1;
    angular.centre = {0, 0};
    angular.defPoint1 = {10, 0};
    angular.defPoint2 = {0, 10};
    // The angle runs anticlockwise from the first leg at 0 to the second at pi / 2.
    EXPECT_NEAR(angular.Measurement(), kPi / 2, 1e-12);
    angular.orientation = 4; // first leg read as P1 -> centre (pointing to pi)
    // From pi to pi / 2 the difference is -pi / 2; a full turn is added to keep the sweep
    // positive, which gives 3pi / 2.
    EXPECT_NEAR(angular.Measurement(), 3 * kPi / 2, 1e-12);
    // This assignment replaces the 4 set above, so the first leg points to 0 again.
    angular.orientation = 8; // second leg read as P2 -> centre (pointing to 3pi/2)
    EXPECT_NEAR(angular.Measurement(), 3 * kPi / 2, 1e-12);
}

// The length is measured along the dimension line, not along the arrow's side.
TEST(TvxDimension, ArrowLength) {
    ISDimensionGeom dim;
    dim.arrowCode = 0;
    // Sides of 3.75 that open by 0.14 reach 3.75 * cos(0.14) = 3.7133 along the line.
    EXPECT_NEAR(dim.ArrowLength(), 3.7133, 1e-4);
    dim.arrowCode = 96;
    EXPECT_NEAR(dim.ArrowLength(), 1.5910, 1e-4);
    dim.arrowCode = 12 | 32;
    // 0.174532 is 10 degrees in radians, so the expected length is about 3.6930.
    EXPECT_NEAR(dim.ArrowLength(), std::cos(0.174532) * 3.75, 1e-12);
    dim.arrowCode = 4;
    // Codes 4 and 8 take up no length on the line, although ArrowsOfEveryForm shows that they do
    // draw something.
    EXPECT_EQ(dim.ArrowLength(), 0);
    dim.arrowCode = 8;
    EXPECT_EQ(dim.ArrowLength(), 0);
}

TEST(TvxDimension, ArrowsOfEveryForm) {
    // A radius dimension draws one arrow, one line and the text.
    struct Case {
        std::uint8_t code;
        int arrowLines;
    } cases[] = {
        {0, 2},  {1, 3},   {2, 9},  {98, 9}, {3, 0}, {7, 0}, {11, 0},
        {15, 0}, {10, 24}, {8, 12}, {9, 12}, {4, 1}, {5, 1}, {12, 2},
    };
    for (const Case& c : cases) {
        ISDimensionGeom dim;
        dim.kind = ISDimensionGeom::kRadius;
        dim.defPoint2 = {20, 0};
        dim.textRatio = 0.5;
        dim.textHeight = 3;
        dim.valueText = L"20";
        dim.arrowCode = c.code;
        ISGroupGeom group;
        dim.Evaluate(group);
        // The 1 is the dimension line, so arrowLines is what the arrow alone adds. A code that
        // draws no arrow still leaves the line and the text.
        EXPECT_EQ(Count(group, 11), c.arrowLines + 1) << int(c.code);
        EXPECT_EQ(Count(group, 14), 1) << int(c.code);
        EXPECT_TRUE(AllFinite(group));
    }
    // The closed arrow's sides are 3.75 long and open by 0.14 about the direction.
    ISDimensionGeom dim;
    dim.kind = ISDimensionGeom::kRadius;
    dim.defPoint2 = {20, 0};
    dim.textRatio = 0.5;
    dim.arrowCode = 1;
    ISGroupGeom group;
    dim.Evaluate(group);
    // The cast relies on Evaluate adding an arrow side before anything else; a change in the
    // drawing order breaks it.
    const auto& side = static_cast<const ISLineGeom&>(*static_cast<ISGeom*>(group.members.Head()));
    EXPECT_EQ(side.start, (ISPoint{20, 0}));
    EXPECT_NEAR(side.start.DistanceTo(side.end), 3.75, 1e-9);
    // The arrow points along +x with its tip at (20, 0), so its sides run back from the tip,
    // towards pi. This one ends at x = 20 - 3.75 * cos(0.14) = 16.2867.
    EXPECT_NEAR(side.start.AngleTo(side.end), kPi + 0.14, 1e-9);
}

// The chain object carries a counter from one Evaluate to the next, so the order of the calls
// below matters. A chained dimension raises the counter by 1, and whether it is the first decides
// if a dot is drawn at the joint.
TEST(TvxDimension, ChainArrows) {
    // Draws one chained dimension of length 3 and returns its number of lines. The dimension and
    // the group are new on each call, so the chain is the only thing carried over.
    auto chained = [](std::uint8_t layoutFlags, ISDimensionChain& chain) {
        ISDimensionGeom dim;
        dim.defPoint2 = {3, 0};
        dim.lineDistance = 5;
        dim.textRatio = 0.5;
        dim.textHeight = 3;
        dim.valueText = L"3000"; // wider than the measurement
        dim.layoutFlags = layoutFlags;
        ISGroupGeom group;
        dim.Evaluate(group, chain);
        return Count(group, 11);
    };
    ISDimensionGeom normal;
    normal.defPoint2 = {100, 0};
    normal.textRatio = 0.5;
    // Starting at 7 proves that a dimension outside a chain sets the counter back to 0; from 0 the
    // check would pass without any reset.
    ISDimensionChain chain{7};
    ISGroupGeom g;
    normal.Evaluate(g, chain);
    EXPECT_EQ(chain.counter, 0);

    const int first = chained(0x02, chain); // one arrow, no dot
    EXPECT_EQ(chain.counter, 1);
    const int second = chained(0x03, chain); // bit 0: no arrow, a dot of 12 chords
    EXPECT_EQ(chain.counter, 2);
    const int third = chained(0x03, chain);
    EXPECT_EQ(chain.counter, 3);
    // From the second member on, the drawing no longer depends on how far the counter has gone.
    EXPECT_EQ(second, third);
    // The first draws an open arrow (2 lines) where the others draw a dot
    // (12 chords); bit 0 also drops a dimension line stub.
    EXPECT_EQ(second - first, 12 - 2 - 1);

    // Another chain, and a dimension on its own, begin afresh: what the first
    // chain has counted changes neither.
    ISDimensionChain other;
    // The first member of a chain has no predecessor to share a dot with, so the 12 chords are
    // missing. Bit 0 still drops the arrow and the stub, which leaves 3 lines fewer than in the
    // first call above.
    EXPECT_EQ(chained(0x03, other), second - 12);
    EXPECT_EQ(other.counter, 1);
    EXPECT_EQ(chain.counter, 3);
    ISDimensionGeom alone;
    alone.defPoint2 = {3, 0};
    alone.lineDistance = 5;
    alone.textRatio = 0.5;
    alone.textHeight = 3;
    alone.valueText = L"3000";
    alone.layoutFlags = 0x03;
    ISGroupGeom single;
    // Without a chain argument the result equals that of the first member of a new chain.
    alone.Evaluate(single);
    EXPECT_EQ(Count(single, 11), second - 12);
}

// The ends change places when exactly one of bits 3 and 4 of layoutFlags is set; with both (0x1C)
// or neither (0x04) nothing changes. What belongs to an end, namely its point, its referenced
// element and its bit in extFlags, has to move along with it.
TEST(TvxDimension, SwapEnds) {
    struct Case {
        std::uint8_t layoutFlags;
        bool swapped;
    } cases[] = {{0x0C, true}, {0x14, true}, {0x1C, false}, {0x04, false}};
    for (const Case& c : cases) {
        ISDimensionGeom dim;
        dim.layoutFlags = c.layoutFlags;
        dim.orientation = 2;
        dim.defPoint1 = {0, 0};
        dim.defPoint2 = {10, 30};
        dim.lineDistance = 5;
        dim.extFlags = 2;
        ISLineGeom a, b;
        dim.refElem1 = &a;
        dim.refElem2 = &b;
        dim.SwapEnds();
        if (c.swapped) {
            EXPECT_EQ(dim.defPoint1, (ISPoint{10, 30}));
            EXPECT_EQ(dim.refElem1, &b);
            // The distance counts from the first point, so it is adjusted to keep the dimension
            // line in place: 0 - 5 and 10 - 15 both give x = -5.
            EXPECT_EQ(dim.lineDistance, 15); // plus the old x2 - x1
            // The two low bits belong to one end each, so 2 turns into 1.
            EXPECT_EQ(dim.extFlags, 1);
            // 0xD8 covers bits 3, 4, 6 and 7. With bits 3 and 4 gone a second call does not swap
            // the ends back.
            EXPECT_EQ(dim.layoutFlags & 0xD8, 0);
        } else {
            EXPECT_EQ(dim.defPoint1, (ISPoint{0, 0}));
            EXPECT_EQ(dim.lineDistance, 5);
            EXPECT_EQ(dim.layoutFlags, c.layoutFlags);
        }
    }
    ISDimensionGeom horizontal;
    horizontal.layoutFlags = 0x0C;
    horizontal.orientation = 1;
    horizontal.defPoint2 = {10, 30};
    horizontal.SwapEnds();
    // In y the sum of first point and distance is kept: 0 + 0 before, 30 - 30 after.
    EXPECT_EQ(horizontal.lineDistance, -30); // new y2 - new y1
}

// A horizontal dimension of 40 with its line at y = 10 is followed from its end points to the
// finished group, then evaluated again with tolerances and underlining, and once more with symbol,
// unit and suffix.
TEST(TvxDimension, LinearEvaluation) {
    ISDimensionGeom dim;
    dim.kind = 0;
    dim.orientation = 1;
    dim.defPoint1 = {0, 0};
    dim.defPoint2 = {40, 0};
    dim.lineDistance = 10;
    dim.textRatio = 0.5;
    dim.textGap = 1;
    dim.textHeight = 3;
    dim.valueText = L"40";
    EXPECT_NEAR(dim.DimLineEnd(1).x, 0, 1e-12);
    EXPECT_NEAR(dim.DimLineEnd(1).y, 10, 1e-12);
    EXPECT_EQ(dim.DimLineEnd(2), (ISPoint{40, 10}));
    // The extension line passes the dimension line by 1.5.
    EXPECT_NEAR(dim.ExtLineEnd(1).y, 11.5, 1e-12);
    ISGroupGeom group;
    dim.Evaluate(group);
    // Two open arrows, two extension lines, the dimension line and the text.
    EXPECT_EQ(Count(group, 11), 4 + 3);
    EXPECT_EQ(Count(group, 14), 1);
    const ISTextGeom* text = nullptr;
    group.ForEachMember([&](const ISGeom& g) {
        if (g.TypeCode() == 14) text = static_cast<const ISTextGeom*>(&g);
    });
    ASSERT_NE(text, nullptr);
    // The line feed comes from the text element, which ends its last line with one.
    EXPECT_EQ(text->text, L"40\n");
    EXPECT_EQ(text->pen, 2);
    EXPECT_EQ(text->height, 3.0f);
    // Centred over the dimension line: text point minus half the text width.
    EXPECT_NEAR(text->position.x, 20 - dim.TextWidth() / 2, 1e-9);
    // Line at 10, plus the gap of 1, minus the text height of 3: the position is 8.
    EXPECT_NEAR(text->position.y, 10 + 1 - 3, 1e-9);

    // Tolerances add two smaller texts; underlining adds a line.
    dim.tolMode = 1;
    dim.upperTol = L"+0.1";
    dim.lowerTol = L"-0.1";
    dim.textFlags = 0x10;
    ISGroupGeom withTol;
    dim.Evaluate(withTol);
    EXPECT_EQ(Count(withTol, 14), 3);
    EXPECT_EQ(Count(withTol, 11), 4 + 3 + 1);

    // The underline and the tolerances measure the value text alone, not the
    // symbol, unit and suffix built around it.
    dim.textFlags = 0x10 | 0x80 | 0x01;
    dim.unitFactor = 0.001;
    dim.suffixText = L"H7";
    ISGroupGeom decorated;
    dim.Evaluate(decorated);
    // Two characters for "40", although the text drawn has six. If the whole text were measured,
    // the underline would be three times too long.
    const double valueWidth = 2 * 0.7 * 3 * (dim.charSpacing + 1);
    const ISLineGeom* underline = nullptr;
    // The pointers refer to members of the group "decorated" and are good only while it exists.
    std::vector<const ISTextGeom*> texts;
    decorated.ForEachMember([&](const ISGeom& g) {
        // The underline has the text's pen 2, which tells it apart from the arrow, extension and
        // dimension lines.
        if (g.TypeCode() == 11 && static_cast<const ISLineGeom&>(g).pen == 2)
            underline = static_cast<const ISLineGeom*>(&g);
        if (g.TypeCode() == 14) texts.push_back(static_cast<const ISTextGeom*>(&g));
    });
    ASSERT_NE(underline, nullptr);
    EXPECT_NEAR(underline->start.DistanceTo(underline->end), valueWidth, 1e-9);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, L"}40mH7\n");
    // This relies on Evaluate adding the main text before the tolerances. Both tolerances begin
    // where the value's width ends.
    for (const ISTextGeom* tol : {texts[1], texts[2]})
        EXPECT_NEAR(tol->position.x - texts[0]->position.x, valueWidth, 1e-9);
}

// An angular dimension whose arc shrinks to nothing must still draw something, with no NaN or
// infinity from working with a zero radius. The ratios put the text before, between and beyond the
// ends, since each position can take a different way through the layout.
TEST(TvxDimension, ZeroRadiusAngularDimensions) {
    for (std::uint8_t kind : {ISDimensionGeom::kAngular, ISDimensionGeom::kSingleArrowAngle}) {
        for (double ratio : {-0.5, 0.5, 1.5}) {
            ISDimensionGeom dim;
            dim.kind = kind;
            dim.centre = {0, 0};
            dim.defPoint1 = {10, 0};
            dim.defPoint2 = {0, 10};
            // The distance that brings the radius to zero depends on the kind: 0 for kAngular, 1.5
            // for kSingleArrowAngle.
            dim.lineDistance = kind == ISDimensionGeom::kAngular ? 0.0 : 1.5;
            dim.textRatio = ratio;
            dim.valueText = L"90";
            dim.textHeight = 3;
            ISGroupGeom group;
            dim.Evaluate(group);
            EXPECT_EQ(Count(group, 12), 0) << int(kind); // no arc of radius 0
            EXPECT_TRUE(AllFinite(group)) << int(kind);
            // Without this an empty group would pass both checks above.
            EXPECT_GT(group.MemberCount(), 0);
        }
    }
    // With a radius the arc is there.
    ISDimensionGeom dim;
    dim.kind = ISDimensionGeom::kAngular;
    dim.defPoint1 = {10, 0};
    dim.defPoint2 = {0, 10};
    dim.lineDistance = 20;
    dim.textRatio = 0.5;
    ISGroupGeom group;
    dim.Evaluate(group);
    EXPECT_EQ(Count(group, 12), 1);
}

// Goes through 8 * 7 * 7 * 3 * 3 = 3528 combinations of kind, orientation, layout, extension flags
// and text position. Exact shapes are left to the other tests; here each combination has to draw
// something with finite numbers. The odd positions keep the points off the axes and away from each
// other.
TEST(TvxDimension, EveryKindEvaluatesToFiniteGeometry) {
    for (std::uint8_t kind : {0, 1, 2, 4, 8, 16, 32, 99}) {
        for (std::uint8_t orientation : {0, 1, 2, 4, 12, 16, 32}) {
            for (std::uint8_t layout : {0x00, 0x02, 0x04, 0x0C, 0x1C, 0x23, 0x37}) {
                for (std::uint8_t ext : {0x00, 0x03, 0x31}) {
                    for (double ratio : {-0.3, 0.5, 1.4}) {
                        ISDimensionGeom dim;
                        dim.kind = kind;
                        dim.orientation = orientation;
                        dim.layoutFlags = layout;
                        dim.extFlags = ext;
                        dim.extOffset = 2;
                        dim.textRatio = ratio;
                        dim.defPoint1 = {3, 4};
                        dim.defPoint2 = {43, 24};
                        dim.centre = {-5, -5};
                        dim.angle = 0.7;
                        dim.lineDistance = 15;
                        dim.textGap = 1;
                        dim.textHeight = 3.5f;
                        dim.charSpacing = 0.5f;
                        dim.valueText = L"44.7";
                        dim.tolMode = 1;
                        dim.upperTol = L"+0.2";
                        ISGroupGeom group;
                        dim.Evaluate(group);
                        // The ASSERT forms stop at the first bad combination, whose five values
                        // are printed by the next check, instead of reporting thousands.
                        ASSERT_GT(group.MemberCount(), 0);
                        ASSERT_TRUE(AllFinite(group)) << int(kind) << "/" << int(orientation) << "/"
                                                      << int(layout) << "/" << int(ext) << "/" << ratio;
                    }
                }
            }
        }
    }
}

// Pins down what the general element functions do for a dimension, which differs from lines or
// texts: code that handles elements of mixed types must expect a null clone, and a comparison that
// fails even against the same object.
TEST(TvxDimension, ElementOperations) {
    ISDimensionGeom dim;
    dim.defPoint1 = {3, 4};
    EXPECT_EQ(dim.TypeCode(), 7);
    EXPECT_EQ(dim.Clone(), nullptr);
    EXPECT_FALSE(dim.IsEqual(dim));
    EXPECT_EQ(dim.ClosestPoint({10, 10}), (ISPoint{3, 4}));
    double distance = 0;
    EXPECT_EQ(dim.FindNearest({0, 0}, distance), &dim);
    // From (0, 0) to the first point (3, 4) the distance is 5.
    EXPECT_DOUBLE_EQ(distance, 5);
    dim.Scale(3);
    ISMatrix m;
    m.Translate(5, 5);
    dim.Transform(m);
    // Scaling by 3 and moving by 5 would give (14, 17); both calls leave the point where it was.
    EXPECT_EQ(dim.defPoint1, (ISPoint{3, 4}));
    EXPECT_EQ(dim.symbol, 32);
}

// Covers two layouts: running dimensions, where the second extension line overshoots the dimension
// line on the side away from P2, and arc length dimensions, whose ends lie on a circle around the
// centre.
TEST(TvxDimension, RunningAndArcLengthGeometry) {
    struct Case {
        const char* what;
        double x2, y2, d;
        ISPoint extEnd2;
    } cases[] = {
        {"beyond the line, away from P2", 30, 0, 10, {30, 11.5}},
        {"P2 above the line", 30, 20, 10, {30, 8.5}},
        {"no distance, P1 above P2", 30, -5, 0, {30, 1.5}},
        {"no distance, P1 below P2", 30, 5, 0, {30, -1.5}},
    };
    for (const Case& c : cases) {
        ISDimensionGeom dim;
        dim.orientation = 1;
        dim.layoutFlags = 0x04;
        dim.angle = kPi / 2;
        dim.defPoint2 = {c.x2, c.y2};
        dim.lineDistance = c.d;
        dim.textGap = 2;
        const ISPoint e = dim.ExtLineEnd(2);
        EXPECT_NEAR(e.x, c.extEnd2.x, 1e-9) << c.what;
        EXPECT_NEAR(e.y, c.extEnd2.y, 1e-9) << c.what;
        // The text stands at that end, one gap below it.
        const ISPoint t = dim.TextPoint();
        EXPECT_NEAR(t.x, c.extEnd2.x, 1e-9) << c.what;
        // With the gap of 2 the first row puts the text at 11.5 - 2 = 9.5.
        EXPECT_NEAR(t.y, c.extEnd2.y - 2, 1e-9) << c.what;
    }

    ISDimensionGeom arc;
    arc.orientation = 16;
    arc.centre = {0, 0};
    arc.defPoint1 = {10, 0};
    arc.defPoint2 = {0, 10};
    arc.angle = kPi / 2;
    arc.lineDistance = 5;
    arc.textRatio = 0.5;
    EXPECT_NEAR(arc.Measurement(), kPi / 2, 1e-12);
    // The extension lines run along the bisector of the two legs, at 0 and pi / 2.
    EXPECT_NEAR(arc.ExtLineAngle(1), kPi / 4, 1e-12);
    const ISPoint e1 = arc.DimLineEnd(1);
    // The radius is the 10 from centre to P1 plus the distance of 5.
    EXPECT_NEAR(e1.x, 15, 1e-9);
    EXPECT_NEAR(e1.y, 0, 1e-9);
    const ISPoint ref = arc.RefPoint();
    // textRatio 0.5 lies halfway through the sweep, at pi / 4 on the same circle of radius 15.
    EXPECT_NEAR(ref.x, 15 * std::cos(kPi / 4), 1e-9);
    EXPECT_NEAR(ref.y, 15 * std::sin(kPi / 4), 1e-9);
    // At an end the dimension line follows the tangent, a quarter turn from the radius at angle 0.
    EXPECT_NEAR(arc.DimLineAngle(1), kPi / 2, 1e-12);
}
