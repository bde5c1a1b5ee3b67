/*
 * Writes drawings in memory with the fixture's Writer, loads them into an ISGeomModel and checks
 * the result code, the header values and the tree of elements. A drawing runs from the text header
 * through the layer table to the element records, with a marker before the elements from version
 * 460 on. Writer and header have to name matching versions, because the layout of the records
 * depends on it. Ids are turned into element pointers for the references. The closing tests cut,
 * damage and deeply nest the data and expect a load to end with one of its result codes.
 */
#include "TvxFixture.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomIdHash.h"
#include "tvx/ISGeomModel.h"
#include "tvx/ISGeomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/TempRoot.h"

using namespace tvxtest;

namespace {

// Walks index + 1 steps from the head and checks the class with dynamic_cast. The checks do not
// stop the test and the result is dereferenced in the end, so callers first assert the member
// count. A class derived from T passes too; tests that need the exact class also compare TypeCode.
template <typename T> const T& Member(const ISGroupGeom& group, int index) {
    ISDListIterator it(group.members);
    ISDNode* node = nullptr;
    for (int i = 0; i <= index; ++i)
        node = it.Next();
    EXPECT_NE(node, nullptr) << "member " << index;
    const auto* element = dynamic_cast<const T*>(static_cast<ISGeom*>(node));
    EXPECT_NE(element, nullptr) << "member " << index << " has another class";
    return *element;
}

// The explicit span selects the overload that reads from memory; Load without an argument opens
// the named file instead.
int LoadBytes(ISGeomModel& model, const std::vector<std::uint8_t>& bytes) {
    return model.Load(std::span<const std::uint8_t>(bytes));
}

// Gives the time the loader should produce from a header date. The year is counted from 1900 as in
// the header, so 98 is 1998, while the month is passed from 1 and shifted here. mktime uses the
// time zone of the machine, so the expected value follows the local setting.
std::int64_t LocalTime(int day, int month, int year, int hour, int minute) {
    std::tm tm{};
    tm.tm_mday = day;
    tm.tm_mon = month - 1;
    tm.tm_year = year;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = 0;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

} // namespace

TEST(TvxModel, FreshModelDefaults) {
    ISGeomModel model;
    EXPECT_EQ(model.TypeCode(), 1);
    EXPECT_EQ(model.sheetFormat, 3);
    EXPECT_EQ(model.sheetRect, ISRect::Make(0, 0, 420, 297));
    EXPECT_EQ(model.scale, 1.0);
    EXPECT_EQ(model.GetVersionString(), "4.C A");
    EXPECT_EQ(model.elements.MemberCount(), 0);
}

// The characters at positions 0, 2 and 4 count as hundreds, tens and ones after subtracting 48,
// the code of '0'. Letters simply continue after the digits: in "4.C A" the C is 19 and the A is
// 17, which gives 400 + 190 + 17 = 607. A position past the end counts as the terminator, so "4.5"
// gives 400 + 50 - 48 = 402.
TEST(TvxModel, VersionNumber) {
    struct Case {
        std::string line;
        int version;
    } cases[] = {
        {"4.C A", 607},
        {"4.5 A", 467},
        {"3.9 9", 399},
        {"6.8 9", 689},
        {"4.5", 100 * 4 + 10 * 5 - 48}, // position 4 is past the end: the terminator
        {"", -48 * 111},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ISGeomModel::VersionNumber(c.line), c.version) << c.line;
}

// CheckHeader looks at the title and the version, so a bad date or origin passes it and fails in
// Load with its own code. The version is judged by its number: 399 is too old and 402 is accepted.
// "4." has a terminator in place of the tens and comes to 400 - 480 - 48 = -128, which is refused
// as too old.
TEST(TvxModel, HeaderCheckAndHeaderLines) {
    struct Case {
        const char* what;
        void (*change)(Header&);
        int check; // CheckHeader
        int load;  // Load
    } cases[] = {
        {"good", [](Header&) {}, 0, 0},
        {"not a Tarvix drawing", [](Header& h) { h.title = "Tarvix Drawin 8"; }, -3, -3},
        {"too old", [](Header& h) { h.version = "3.9 9"; }, -8, -8},
        {"short version line", [](Header& h) { h.version = "4."; }, -8, -8},
        {"short version line read as 402", [](Header& h) { h.version = "4.5"; }, 0, 0},
        {"bad first date", [](Header& h) { h.date1 = "24-12-98"; }, 0, -4},
        // A string made first: GCC 12 at -O2 takes the literal's assignment for a
        // copy of more than half the address space (-Wstringop-overflow, -Wrestrict).
        {"bad second date", [](Header& h) { h.date2 = std::string("x"); }, 0, -5},
        {"bad origin", [](Header& h) { h.origin = "10"; }, 0, -6},
        {"title without count", [](Header& h) { h.title = "Tarvix Drawing"; }, 0, 0},
        {"extreme date numbers",
         [](Header& h) { h.date1 = "2147483647.-2147483648.-2147483648 -2147483648:2147483647"; }, 0, 0},
    };
    for (const Case& c : cases) {
        Header h;
        c.change(h);
        Writer w = ElementWriter(607);
        auto bytes = w.File(h);
        ISGeomModel check;
        EXPECT_EQ(check.CheckHeader(std::span<const std::uint8_t>(bytes)), c.check) << c.what;
        ISGeomModel model;
        EXPECT_EQ(LoadBytes(model, bytes), c.load) << c.what;
        // Pins what a caller finds in the model after this failure, since the object stays usable
        // for reading.
        if (c.load == -6) {
            EXPECT_EQ(model.origin, (ISPoint{0, 0})); // an unreadable origin stays (0, 0)
        }
    }
    // Only the title line is needed for -3, and an empty file is not a drawing.
    ISGeomModel empty;
    EXPECT_EQ(empty.Load({}), -3);
}

// The scale is the second number divided by the first, so "1:50" gives 50 and "2:1" gives 0.5.
// Numbers may be hexadecimal: 0x1.8p2 is 1.5 * 4 = 6, and divided by 0x2 that makes 3. A quotient
// that is infinite or negative, or a line that cannot be read, leaves the scale at 1. A sheet line
// that cannot be used leaves DIN A3.
TEST(TvxModel, HeaderValues) {
    struct Case {
        const char* what;
        void (*change)(Header&);
        int sheetFormat;
        ISRect sheet;
        double scale;
        ISPoint origin;
    } cases[] = {
        {"DIN A3, 1:50", [](Header&) {}, 3, ISRect::Make(0, 0, 420, 297), 50.0, {10, 20}},
        {"DIN A0", [](Header& h) { h.sheet = "DIN 0"; }, 0, ISRect::Make(0, 0, 1189, 841), 50.0, {10, 20}},
        {"DIN A6", [](Header& h) { h.sheet = "DIN6"; }, 6, ISRect::Make(0, 0, 148, 105), 50.0, {10, 20}},
        {"DIN outside 0..6 keeps A3",
         [](Header& h) { h.sheet = "DIN 9"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         50.0,
         {10, 20}},
        {"free sheet, corners sorted",
         [](Header& h) { h.sheet = "FREE 100 200 0 0"; },
         7,
         ISRect::Make(0, 0, 100, 200),
         50.0,
         {10, 20}},
        {"unreadable free sheet",
         [](Header& h) { h.sheet = "FREE 1 2"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         50.0,
         {10, 20}},
        {"scale 2:1", [](Header& h) { h.scale = "2:1"; }, 3, ISRect::Make(0, 0, 420, 297), 0.5, {10, 20}},
        {"scale 0:1 would be infinite",
         [](Header& h) { h.scale = "0:1"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         1.0,
         {10, 20}},
        {"negative scale",
         [](Header& h) { h.scale = "-1:5"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         1.0,
         {10, 20}},
        {"unreadable scale",
         [](Header& h) { h.scale = "M 1:5"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         1.0,
         {10, 20}},
        {"hexadecimal scale as %lf reads it",
         [](Header& h) { h.scale = "0x2:0x1.8p2"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         3.0,
         {10, 20}},
        {"scale beyond the range is infinite",
         [](Header& h) { h.scale = "1:1e400"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         1.0,
         {10, 20}},
        {"origin with a sign, in hexadecimal and below the range",
         [](Header& h) { h.origin = "+0x1p-1 -1e-400"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         50.0,
         {0.5, 0.0}},
        {"no sign after the hexadecimal prefix",
         [](Header& h) { h.scale = "0x-1:5"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         1.0,
         {10, 20}},
        {"decimal origin",
         [](Header& h) { h.origin = "-1.5 2.25"; },
         3,
         ISRect::Make(0, 0, 420, 297),
         50.0,
         {-1.5, 2.25}},
    };
    for (const Case& c : cases) {
        Header h;
        c.change(h);
        ISGeomModel model;
        // An unusable sheet or scale is not an error, unlike a bad date or origin: the load
        // succeeds and the default stays in the model.
        ASSERT_EQ(LoadBytes(model, ElementWriter(607).File(h)), 0) << c.what;
        EXPECT_EQ(model.sheetFormat, c.sheetFormat) << c.what;
        EXPECT_EQ(model.sheetRect, c.sheet) << c.what;
        EXPECT_EQ(model.scale, c.scale) << c.what;
        EXPECT_EQ(model.origin, c.origin) << c.what;
        EXPECT_EQ(model.name, "Fixture");
        EXPECT_EQ(model.GetVersionString(), "4.C A");
        // The two dates are not changed by a row, so they must come out the same whatever the
        // other header lines contain.
        EXPECT_EQ(model.date1, LocalTime(24, 12, 98, 10, 30));
        EXPECT_EQ(model.date2, LocalTime(1, 1, 99, 0, 0));
    }
}

TEST(TvxModel, ExtraHeaderLinesAreSkipped) {
    Header h;
    // The number in the title is the count of header lines. Eight are fixed, so 12 announces four
    // more, and these have to be skipped exactly or the binary part would be read from the wrong
    // place.
    h.title = "Tarvix Drawing 12";
    // Lines 9 to 12 may hold anything, even fill bytes.
    h.extra = {"\xCC\xCC\xCC\xCC\x0B", "nine", "ten", "eleven"};
    Writer w = ElementWriter(607);
    w.Line({.id = 1}, 0, 0, 1, 1);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(h)), 0);
    EXPECT_EQ(model.elements.MemberCount(), 1);

    // A huge count stops at the end of the file.
    h.title = "Tarvix Drawing 2000000000";
    h.extra.clear();
    ISGeomModel huge;
    // The skipping uses up the remaining bytes, and the load then fails for lack of a body instead
    // of counting on to two thousand million.
    EXPECT_EQ(LoadBytes(huge, Writer(607).File(h)), -7);
}

TEST(TvxModel, LayerTable) {
    Writer w(607);
    // The layer number is the index into the table, and 0 and 255 are its ends as used here. Layer
    // 7 is written twice: both records are counted, which makes four, but the second one
    // overwrites the first.
    w.Layer(0, 1, 2, "Null").Layer(255, 3, 4, "Top").Layer(7, 5, 6, "first").Layer(7, 8, 9, "second");
    w.EndLayers().SectionMarker();
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    EXPECT_EQ(model.layerRecordCount, 4);
    EXPECT_EQ(model.layerTable[0].comment, L"Null");
    EXPECT_EQ(model.layerTable[255].attribute1, 3);
    EXPECT_EQ(model.layerTable[7].comment, L"second"); // a later record replaces an earlier one
    EXPECT_EQ(model.layerTable[7].attribute1, 8);
    EXPECT_EQ(model.layerTable[7].attribute2, 9);
    // A layer without a record keeps an empty comment, so callers can look up its number without
    // checking for a record first.
    EXPECT_EQ(model.layerTable[1].comment, L"");
}

TEST(TvxModel, SectionMarkerFromVersion460) {
    // 4.5 A is version 467: a reserved int32 in the base part, and records
    // between the layer end and the marker are skipped.
    {
        Writer w(467);
        w.EndLayers();
        w.Line({.id = 99}, 5, 5, 6, 6); // before the marker: skipped
        w.SectionMarker();
        w.Line({.id = 1}, 0, 0, 1, 2);
        Header h;
        // The text must match the number given to the Writer: 4.5 A reads as 400 + 50 + 17 = 467.
        h.version = "4.5 A";
        ISGeomModel model;
        ASSERT_EQ(LoadBytes(model, w.File(h)), 0);
        ASSERT_EQ(model.elements.MemberCount(), 1);
        EXPECT_EQ(Member<ISLineGeom>(model.elements, 0).end, (ISPoint{1, 2}));
    }
    // Below 460 the elements follow the layer end directly (no reserved int32).
    {
        Writer w(459);
        w.EndLayers();
        w.Line({.id = 1}, 0, 0, 3, 4);
        ISGeomModel model;
        ASSERT_EQ(LoadBytes(model, w.File(HeaderFor(459))), 0);
        ASSERT_EQ(model.elements.MemberCount(), 1);
        EXPECT_EQ(Member<ISLineGeom>(model.elements, 0).end, (ISPoint{3, 4}));
    }
    // From 460 on a missing marker fails.
    {
        // At 460 the reader passes over records while it looks for the marker. The line is used up
        // that way and the data ends before a marker is found, which gives -7.
        Writer w(460);
        w.EndLayers();
        w.Line({.id = 1}, 0, 0, 3, 4);
        ISGeomModel model;
        EXPECT_EQ(LoadBytes(model, w.File(HeaderFor(460))), -7);
    }
}

TEST(TvxModel, LineFamilyRecords) {
    Writer w = ElementWriter(607);
    Pen pen{.fillColor = 1, .linetype = 2, .pen = 3, .layer = 4, .scale = 25};
    // The reserved text and the fill bytes in it have to be consumed without being kept, otherwise
    // the flags and the name after them would be read from the wrong place.
    w.Line({.id = 1, .reserved = "skipped \xCC\xCC\xCC\xCC text", .flags = 0x10, .name = "edge"}, 1, 2, 3, 4,
           11, pen);
    w.Line({.id = 2}, 5, 6, 7, 8, 24);
    w.Line({.id = 3}, 9, 10, 11, 12, 31);
    w.Line({.id = 4}, 13, 14, 15, 16, 11); // reads on after the skipped doubles
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 4);
    const auto& line = Member<ISLineGeom>(model.elements, 0);
    EXPECT_EQ(line.TypeCode(), 11);
    EXPECT_EQ(line.start, (ISPoint{1, 2}));
    EXPECT_EQ(line.end, (ISPoint{3, 4}));
    EXPECT_EQ(line.name, L"edge");
    EXPECT_TRUE(line.IsAuxiliary());
    EXPECT_EQ(line.fillColor, 1);
    EXPECT_EQ(line.linetype, 2);
    EXPECT_EQ(line.pen, 3);
    EXPECT_EQ(line.layer, 4);
    EXPECT_EQ(line.scale, 25.0);
    EXPECT_TRUE(line.extents.IsEmpty()); // reading computes no extents
    EXPECT_EQ(Member<ISConstructionLine>(model.elements, 1).start, (ISPoint{5, 6}));
    EXPECT_EQ(Member<ISTangentGeom>(model.elements, 2).end, (ISPoint{11, 12}));
    EXPECT_EQ(Member<ISLineGeom>(model.elements, 3).end, (ISPoint{15, 16}));
    EXPECT_EQ(model.recordCount, 4);
    // The counters are indexed by record code. Records 1 and 4 have code 11; the construction line
    // counts under 24 and the tangent under 31.
    EXPECT_EQ(model.recordCodeCounts[11], 2);
}

// The parameters of a record are mostly different numbers, so that two swapped fields would show.
// Angles and sweeps are kept as they stand in the file: the negative sweep and the one beyond 2 *
// kPi are not normalized. Codes 26, 16 and 17 select the fillet and the two cross classes, and 16
// carries the extra crossAngle.
TEST(TvxModel, ArcAndEllipseFamilyRecords) {
    Writer w = ElementWriter(607);
    w.Arc({.id = 1}, 1, 2, 3, 0.5, -1.0);
    w.Arc({.id = 2}, 4, 5, 6, 0.25, 7.0, 26);
    w.Arc({.id = 3}, 7, 8, 9, 1.0, 2.0, 16, 0.75);
    w.Ellipse({.id = 4}, 1, 2, 5, 3, 0.1, 0.2, 0.3);
    w.Ellipse({.id = 5}, 3, 4, 6, 2, 0.4, 0.5, 0.6, 17);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 5);
    const auto& arc = Member<ISArcGeom>(model.elements, 0);
    EXPECT_EQ(arc.center, (ISPoint{1, 2}));
    EXPECT_EQ(arc.radius, 3);
    EXPECT_EQ(arc.startAngle, 0.5);
    EXPECT_EQ(arc.sweep, -1.0);
    const auto& fillet = Member<ISFilletGeom>(model.elements, 1);
    EXPECT_EQ(fillet.TypeCode(), 26);
    EXPECT_EQ(fillet.sweep, 7.0);
    const auto& cross = Member<ISArcCrossGeom>(model.elements, 2);
    EXPECT_EQ(cross.crossAngle, 0.75);
    const auto& ellipse = Member<ISEllipsisGeom>(model.elements, 3);
    EXPECT_EQ(ellipse.radiusX, 5);
    EXPECT_EQ(ellipse.radiusY, 3);
    EXPECT_EQ(ellipse.rotation, 0.1);
    EXPECT_EQ(ellipse.startAngle, 0.2);
    EXPECT_EQ(ellipse.sweep, 0.3);
    EXPECT_EQ(Member<ISEllipsisCrossGeom>(model.elements, 4).sweep, 0.6);
}

TEST(TvxModel, TextAndMarkerRecords) {
    Writer w = ElementWriter(607);
    Text t;
    w.TextRec({.id = 1}, t);
    Text empty;
    empty.font = ""; // keeps "std"
    empty.text = ""; // gives an empty text
    w.TextRec({.id = 2}, empty);
    w.Marker({.id = 3}, 4, 5, -3, 2.5, "mark");
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    const auto& text = Member<ISTextGeom>(model.elements, 0);
    EXPECT_EQ(text.position, (ISPoint{1, 2}));
    EXPECT_EQ(text.angle, 0.5);
    // These members are floats, so they are compared with float literals; 0.8f is not equal to the
    // double 0.8.
    EXPECT_EQ(text.oblique, 0.25f);
    EXPECT_EQ(text.height, 3.5f);
    EXPECT_EQ(text.widthFactor, 0.8f);
    EXPECT_EQ(text.charSpacing, 0.2f);
    EXPECT_EQ(text.lineSpacing, 0.6f);
    EXPECT_EQ(text.hAlign, 1);
    EXPECT_EQ(text.textFlag, 9);
    EXPECT_EQ(text.lineCount, 1);
    EXPECT_EQ(text.maxLineLength, 5);
    EXPECT_EQ(text.font, L"iso");
    // The text arrives exactly as written. SetText would have added a newline, and in the same way
    // the empty text of the second record stays empty instead of becoming a single newline.
    EXPECT_EQ(text.text, L"Hello");
    // The extents stay those of the default text; the element group covers them.
    EXPECT_EQ(text.extents, ISRect::Make(0, -7, 0, 0));
    EXPECT_EQ(model.elements.extents, ISRect::Make(0, -7, 0, 0));
    const auto& second = Member<ISTextGeom>(model.elements, 1);
    EXPECT_EQ(second.font, L"std");
    EXPECT_EQ(second.text, L"");
    const auto& marker = Member<ISMarkerGeom>(model.elements, 2);
    EXPECT_EQ(marker.position, (ISPoint{4, 5}));
    EXPECT_EQ(marker.kind, -3);
    EXPECT_EQ(marker.value, 2.5);
    EXPECT_EQ(marker.text, L"mark");
}

TEST(TvxModel, SplineRecords) {
    Writer w = ElementWriter(607);
    w.Spline({.id = 1}, 3, 4, {{0, 0}, {1, 2}, {3, 1}});
    // The line that follows is the real check: it reads correctly if the negative count has
    // consumed no point data.
    w.Spline({.id = 2}, 0, 0, {}, std::int16_t{-5}); // a negative count reads as 0
    w.Line({.id = 3}, 0, 0, 1, 1);
    // The count promises 30000 points and the data holds one. The spline stays in the model
    // without points, and the load still reports success.
    w.Spline({.id = 4}, 0, 0, {{1, 1}}, std::int16_t{30000}); // more points than bytes left
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 4);
    const auto& spline = Member<ISSplineGeom>(model.elements, 0);
    EXPECT_EQ(spline.kind, 3);
    EXPECT_EQ(spline.splineFlags, 4);
    ASSERT_EQ(spline.points.size(), 3u);
    EXPECT_EQ(spline.points[1], (ISPoint{1, 2}));
    EXPECT_TRUE(Member<ISSplineGeom>(model.elements, 1).points.empty());
    EXPECT_EQ(Member<ISLineGeom>(model.elements, 2).end, (ISPoint{1, 1}));
    EXPECT_TRUE(Member<ISSplineGeom>(model.elements, 3).points.empty());
}

TEST(TvxModel, GroupsNestAndWidenTheirExtents) {
    Writer w = ElementWriter(607);
    w.Group({.id = 10, .name = "outer"}, 0, 0, 10, 10);
    w.Line({.id = 1}, 0, 0, 1, 1);
    // The corners are given in the wrong order and are sorted to (5, 5, 20, 20). The default text
    // extents (0, -7, 0, 0) then widen the box to (0, -7, 20, 20), and the outer group takes that
    // over from its member.
    w.Group({.id = 11}, 20, 20, 5, 5);
    w.TextRec({.id = 2}, Text{});
    w.EndList();
    w.Begin(9).Raw("unlisted body \x01\x02"); // skipped with its body
    w.EndList();
    w.Line({.id = 3}, 0, 0, 1, 1);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 2);
    const auto& outer = Member<ISGroupGeom>(model.elements, 0);
    EXPECT_EQ(outer.name, L"outer");
    ASSERT_EQ(outer.MemberCount(), 2);
    const auto& inner = Member<ISGroupGeom>(outer, 1);
    // The record's rectangle (corners sorted), widened by the text's extents.
    EXPECT_EQ(inner.extents, ISRect::Make(0, -7, 20, 20));
    EXPECT_EQ(outer.extents, ISRect::Make(0, -7, 20, 20));
    // Two groups, two lines, the text and the unlisted record make six. The end codes of the lists
    // are not counted.
    EXPECT_EQ(model.recordCount, 6); // the unlisted code 9 is counted
    EXPECT_EQ(model.recordCodeCounts[9], 1);
    EXPECT_EQ(model.recordCodeCounts[15], 2);
}

TEST(TvxModel, UnlistedRecordLendsItsNestedRecords) {
    Writer w = ElementWriter(607);
    w.Group({.id = 10}, 0, 0, 1, 1);
    w.Line({.id = 1}, 0, 0, 1, 1);
    w.Begin(28); // unlisted: its body holds records and an end code
    w.Line({.id = 2}, 2, 2, 3, 3);
    w.EndList();                   // ends the group's member list
    w.Line({.id = 3}, 4, 4, 5, 5); // therefore at the top level
    w.EndList();                   // ends the element section early
    w.Line({.id = 4}, 6, 6, 7, 7);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 2);
    EXPECT_EQ(Member<ISGroupGeom>(model.elements, 0).MemberCount(), 2);
    EXPECT_EQ(Member<ISLineGeom>(model.elements, 1).end, (ISPoint{5, 5}));
}

TEST(TvxModel, HatchSolidByteFromVersion689) {
    // The two versions lie on either side of the change. At 688 no solid byte is expected and the
    // field stays 0; at 689 the byte is read. Taking the wrong layout would shift the families,
    // the rectangle and the members that follow, so these are checked as well.
    for (int version : {688, 689}) {
        Writer w = ElementWriter(version);
        w.Hatch({.id = 1}, 1, {Family{}, Family{.pen = 9, .spacing = 2.5, .angle = 0.5}}, 0, 0, 100, 50);
        w.Line({.id = 2}, 0, 0, 100, 0);
        w.EndList();
        w.Line({.id = 3}, 1, 1, 2, 2);
        ISGeomModel model;
        ASSERT_EQ(LoadBytes(model, w.File(HeaderFor(version))), 0) << version;
        ASSERT_EQ(model.elements.MemberCount(), 2);
        const auto& hatch = Member<ISHatchGeom>(model.elements, 0);
        EXPECT_EQ(hatch.solid, version >= 689 ? 1 : 0);
        ASSERT_EQ(hatch.families.size(), 2u);
        EXPECT_EQ(hatch.families[1].pen, 9);
        EXPECT_EQ(hatch.families[1].spacing, 2.5);
        EXPECT_EQ(hatch.families[1].angle, 0.5);
        EXPECT_EQ(hatch.extents, ISRect::Make(0, 0, 100, 50));
        EXPECT_EQ(hatch.MemberCount(), 1);
    }
}

TEST(TvxModel, HatchFamilyCountBeyondTheFile) {
    Writer w = ElementWriter(689);
    // The last argument replaces the true family count by one that no file of this size could
    // hold. The hatch must come through without families, and the reader must not reserve memory
    // on the strength of the number.
    w.Hatch({.id = 1}, 0, {Family{}}, 0, 0, 1, 1, 0xFFFFFFF0);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(HeaderFor(689))), 0);
    ASSERT_EQ(model.elements.MemberCount(), 1);
    EXPECT_TRUE(Member<ISHatchGeom>(model.elements, 0).families.empty());
}

TEST(TvxModel, HatchWithPatternKeepsTheFirstPatternRecord) {
    Writer w = ElementWriter(607);
    // This record has two lists, one after the other: the pattern records up to the first end
    // code, then a rectangle, then the boundary members up to the second end code. The first
    // pattern record becomes the pattern and does not count as a member.
    w.HatchPat({.id = 1}, 3);
    w.Arc({.id = 20}, 0, 0, 1, 0, 1);
    w.Line({.id = 21}, 0, 0, 1, 1); // read and discarded
    w.EndList();
    w.Rect(0, 0, 10, 10);
    w.Line({.id = 2, .refs = {{.key = 1, .target = 21}}}, 0, 0, 10, 0);
    w.EndList();
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 1);
    const auto& hatch = Member<ISHatchPatGeom>(model.elements, 0);
    EXPECT_EQ(hatch.patternKind, 3);
    ASSERT_NE(hatch.pattern, nullptr);
    EXPECT_EQ(hatch.pattern->TypeCode(), 12);
    EXPECT_EQ(hatch.MemberCount(), 1);
    EXPECT_EQ(hatch.extents, ISRect::Make(0, 0, 10, 10));
    // A reference to the discarded record still names a live element.
    const auto& boundary = Member<ISLineGeom>(hatch, 0);
    ASSERT_EQ(boundary.references.size(), 1u);
    // The record with id 21 is in neither the pattern nor the member list, but its element has to
    // outlive the read because the pointer here leads to it.
    ASSERT_NE(boundary.references[0].target, nullptr);
    EXPECT_EQ(boundary.references[0].target->TypeCode(), 11);
}

TEST(TvxModel, ContourAndCoordinateRecords) {
    Writer w = ElementWriter(607);
    w.Contour({.id = 1}, 0x01020304, 9, 0, 0, 5, 5);
    w.Line({.id = 2}, 0, 0, 5, 0);
    w.EndList();
    double l1[4] = {0, 0, 10, 0};
    double l2[4] = {10, 0, 10, 10};
    Pen pen{.pen = 6, .layer = 3};
    // One record becomes a group of three: two lines and a text. The layer goes to the lines and
    // the text alike, but the pen 6, the name and the flags go to the text, while the lines get
    // the fixed pen 1.
    w.Coordinate({.id = 50, .flags = 0x10, .name = "P1"}, pen, l1, l2, Text{});
    w.Line({.id = 3, .refs = {{.key = 2, .target = 50}}}, 0, 0, 1, 1);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 3);
    const auto& contour = Member<ISContourGeom>(model.elements, 0);
    EXPECT_EQ(contour.fillColor, 0x01020304u);
    EXPECT_EQ(contour.layer, 9u);
    EXPECT_EQ(contour.MemberCount(), 1);

    const auto& mark = Member<ISCoordinate>(model.elements, 1);
    ASSERT_EQ(mark.MemberCount(), 3);
    const auto& first = Member<ISLineGeom>(mark, 0);
    const auto& second = Member<ISLineGeom>(mark, 1);
    const auto& text = Member<ISTextGeom>(mark, 2);
    EXPECT_EQ(first.end, (ISPoint{10, 0}));
    EXPECT_EQ(second.end, (ISPoint{10, 10}));
    EXPECT_EQ(first.pen, 1);
    EXPECT_EQ(second.pen, 1);
    EXPECT_EQ(second.layer, 3);
    EXPECT_EQ(text.pen, 6);
    EXPECT_EQ(text.layer, 3);
    EXPECT_EQ(text.name, L"P1");
    EXPECT_EQ(text.flags, 0x10);
    EXPECT_EQ(text.text, L"Hello");
    // The group gets no box from this record although its lines have coordinates, so nothing may
    // rely on its extents right after a load.
    EXPECT_TRUE(mark.extents.IsEmpty());
    // The record's id names the first line.
    const auto& line = Member<ISLineGeom>(model.elements, 2);
    ASSERT_EQ(line.references.size(), 1u);
    EXPECT_EQ(line.references[0].target, &first);
}

TEST(TvxModel, References) {
    Writer w = ElementWriter(607);
    w.Line({.id = 7}, 0, 0, 1, 1);
    w.Line({.id = 7}, 2, 2, 3, 3);  // the same id again: references find the first
    w.Line({.id = -5}, 4, 4, 5, 5); // a negative id
    // Four references are written and three remain, because target 0 means no reference. Its extra
    // bytes must still be consumed, or the keys after it would be wrong.
    w.Line({.id = 8,
            .refs = {{.key = 3, .target = 7, .skipped = {1, 2, 3}},
                     {.key = 4, .target = 0, .skipped = {0xCC, 0xCC, 0xCC, 0xCC}}, // dropped, bytes consumed
                     {.key = 5, .target = -5},
                     {.key = 6, .target = 12345}}}, // no such element
           6, 6, 7, 7);
    ISGeomModel model;
    ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
    ASSERT_EQ(model.elements.MemberCount(), 4);
    const auto& line = Member<ISLineGeom>(model.elements, 3);
    EXPECT_EQ(line.end, (ISPoint{7, 7}));
    ASSERT_EQ(line.references.size(), 3u);
    // Reverse file order.
    EXPECT_EQ(line.references[0].key, 6);
    // An id without an element keeps its entry with a null target, so whoever follows references
    // has to test the pointer.
    EXPECT_EQ(line.references[0].target, nullptr);
    EXPECT_EQ(line.references[1].key, 5);
    EXPECT_EQ(line.references[1].target, &Member<ISLineGeom>(model.elements, 2));
    EXPECT_EQ(line.references[2].key, 3);
    EXPECT_EQ(line.references[2].target, &Member<ISLineGeom>(model.elements, 0));
}

// The ids 0 to 20 * 1009 are spaced so that they would collide in a table of 1009 buckets, and the
// last one must still be found among them. Negative ids are allowed down to the lowest 32-bit
// value, and of two elements with the same id the first stays. The elements live on the stack
// here, so the hash refers to them without owning them.
TEST(TvxModel, IdHash) {
    ISGeomIdHash hash;
    ISLineGeom a, b, c;
    for (int i = 0; i < 21; ++i)
        hash.Add(i * 1009, i == 20 ? &c : &a); // one bucket of the old layout
    hash.Add(-1, &b);
    hash.Add(-1, &a);
    hash.Add(std::int64_t{-2147483647} - 1, &c);
    EXPECT_EQ(hash.Find(20 * 1009), &c);
    EXPECT_EQ(hash.Find(0), &a);
    EXPECT_EQ(hash.Find(-1), &b);
    EXPECT_EQ(hash.Find(std::int64_t{-2147483647} - 1), &c);
    EXPECT_EQ(hash.Find(5), nullptr);
}

// Ids in the directly indexed range and beyond it behave alike: the first
// element added with an id is found, a missing id finds nothing.
TEST(TvxModel, IdHashDirectRange) {
    ISGeomIdHash hash;
    hash.Reserve(100); // ids below 1424 are indexed directly
    ISLineGeom a, b, c;
    // The numbers 1423 and 1424 lie on either side of the limit of the directly indexed range. The
    // ids must be added in rising order, because Find(1424) is expected to fail while 1423 is
    // being checked.
    for (std::int64_t id : {std::int64_t{1}, std::int64_t{1423}, std::int64_t{1424}, std::int64_t{900000}}) {
        hash.Add(id, &a);
        hash.Add(id, &b);
        EXPECT_EQ(hash.Find(id), &a) << id;
        EXPECT_EQ(hash.Find(id + 1), nullptr) << id;
    }
    hash.Add(0, &c);
    EXPECT_EQ(hash.Find(0), &c);
    EXPECT_EQ(hash.Find(2), nullptr);
    // Five different ids were added: the four of the loop and 0. The second Add for each id in the
    // loop does not count.
    EXPECT_EQ(hash.Size(), 5u);
}

// Elements read by a load live in the model's memory; copies made later do
// not, and outlive the model.
TEST(TvxModel, CopiesOutliveTheirModel) {
    Writer w = ElementWriter(607);
    // Each line refers to the one before it; the first gets target 0 and so has no reference. The
    // number of elements is large so that they do not fit into a small first piece of memory.
    for (int i = 1; i <= 2000; ++i)
        w.Line({.id = i, .refs = {{.key = 1, .target = i > 1 ? i - 1 : 0}}}, i, 0, i, 1);
    std::unique_ptr<ISGeom> copy;
    {
        ISGeomModel model;
        ASSERT_EQ(LoadBytes(model, w.File(Header{})), 0);
        ASSERT_EQ(model.elements.MemberCount(), 2000);
        const auto& last = Member<ISLineGeom>(model.elements, 1999);
        ASSERT_EQ(last.references.size(), 1u);
        EXPECT_EQ(last.references[0].target, &Member<ISLineGeom>(model.elements, 1998));
        // The clone drops its references, so it holds no pointer into the model that is destroyed
        // at the end of this block.
        copy = last.Clone();
        // One read element deleted on its own before the model goes.
        ISDNode* first = model.elements.members.Head();
        // Remove gives the node to the caller, who may delete it in the ordinary way although its
        // memory came from the model. The model must not touch it again when it goes.
        model.elements.members.Remove(first);
        delete first;
        EXPECT_EQ(model.elements.MemberCount(), 1999);
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<ISLineGeom&>(*copy).end, (ISPoint{2000, 1}));
}

// A depth just below the limit must load and one well above it must fail with -7, which keeps a
// small file from driving the reader to an unlimited depth. The depth is taken from kMaxNesting,
// so the test follows a change of that constant.
TEST(TvxModel, NestingIsBounded) {
    auto nested = [](int depth) {
        Writer w = ElementWriter(607);
        for (int i = 0; i < depth; ++i)
            w.Group({.id = i + 1}, 0, 0, 1, 1);
        w.Line({.id = 100000}, 0, 0, 1, 1);
        for (int i = 0; i < depth; ++i)
            w.EndList();
        return w.File(Header{});
    };
    ISGeomModel ok;
    EXPECT_EQ(LoadBytes(ok, nested(ISGeomStream::kMaxNesting - 1)), 0);
    ISGeomModel deep;
    EXPECT_EQ(LoadBytes(deep, nested(ISGeomStream::kMaxNesting + 500)), -7);
}

namespace {

// A file with every record kind, two levels deep, for the damage tests.
std::vector<std::uint8_t> RichFile(int version) {
    Writer w(version);
    w.Layer(1, 2, 3, "layer");
    w.EndLayers();
    // Older versions have no marker, and the elements follow the end of the layer table at once.
    if (version >= 460) w.SectionMarker();
    w.Group({.id = 1, .refs = {{.key = 1, .target = 3, .skipped = {9, 9}}}, .name = "g"}, 0, 0, 9, 9);
    w.Line({.id = 2}, 0, 0, 1, 1);
    w.Line({.id = 3}, 0, 0, 1, 1, 24);
    w.Line({.id = 4}, 0, 0, 1, 1, 31);
    w.Arc({.id = 5}, 0, 0, 1, 0, 1);
    w.Arc({.id = 6}, 0, 0, 1, 0, 1, 26);
    w.Arc({.id = 7}, 0, 0, 1, 0, 1, 16, 2);
    w.Ellipse({.id = 8}, 0, 0, 2, 1, 0, 0, 7);
    w.Ellipse({.id = 9}, 0, 0, 2, 1, 0, 0, 7, 17);
    w.EndList();
    w.TextRec({.id = 10}, Text{});
    w.Marker({.id = 11}, 1, 1, 2, 3, "m");
    w.Spline({.id = 12}, 0, 0, {{0, 0}, {1, 1}, {2, 0}});
    w.Hatch({.id = 13}, 0, {Family{}}, 0, 0, 5, 5);
    w.Line({.id = 14}, 0, 0, 5, 0);
    w.EndList();
    w.HatchPat({.id = 15}, 1);
    w.Line({.id = 16}, 0, 0, 1, 0);
    w.EndList();
    w.Rect(0, 0, 5, 5);
    w.Line({.id = 17}, 0, 0, 5, 0);
    w.EndList();
    w.Contour({.id = 18}, 1, 2, 0, 0, 1, 1);
    w.Arc({.id = 19}, 0, 0, 1, 0, 7);
    w.EndList();
    double l[4] = {0, 0, 1, 1};
    w.Coordinate({.id = 20}, Pen{}, l, l, Text{});
    Dimension d;
    // These are the ids of the first line and the first arc in the group above, so both can be
    // found when the dimension is read.
    d.ref1 = 2;
    d.ref2 = 5;
    d.upperTol = "+0.1";
    d.lowerTol = "-0.1";
    w.DimensionRec({.id = 21}, d);
    // The file ends inside an unlisted record and without an end code for the element section. The
    // intact file must load with 0 all the same.
    w.Begin(9).Raw("junk");
    return w.File(HeaderFor(version));
}

} // namespace

TEST(TvxModel, EveryTruncationLoadsWithoutHarm) {
    // The versions stand for different layouts: 459 has no section marker, 607 has it, and 700
    // also has the solid byte of the hatch.
    for (int version : {459, 607, 700}) {
        const std::vector<std::uint8_t> full = RichFile(version);
        ISGeomModel whole;
        ASSERT_EQ(LoadBytes(whole, full), 0) << version;
        // The nine are the group, text, marker, spline, hatch, hatch with pattern, contour,
        // coordinate and dimension. The unlisted record leaves no element.
        EXPECT_EQ(whole.elements.MemberCount(), 9) << version;
        for (std::size_t n = 0; n < full.size(); ++n) {
            // Each cut gets a buffer of exactly n bytes, so a read past its end does not quietly
            // find the rest of the intact file. Cuts within the header are included, which is why
            // the other negative codes down to -8 are accepted too.
            std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            ISGeomModel model;
            int result = LoadBytes(model, cut);
            EXPECT_LE(result, 0);
            EXPECT_GE(result, -8);
        }
    }
}

TEST(TvxModel, DamagedBytesLoadWithoutHarm) {
    const std::vector<std::uint8_t> full = RichFile(700);
    const std::uint8_t patterns[] = {0x00, 0xFF, 0xCC, 0xAA, 0x7F, 0x80, 0x0F};
    // The damage starts behind the header text. A changed header could give the codes for title,
    // version, dates or origin, whereas in the binary part a load may end with 0 or -7 and nothing
    // else.
    std::size_t headerEnd = tvxtest::HeaderFor(700).Text().size();
    for (std::size_t i = headerEnd; i < full.size(); ++i) {
        for (std::uint8_t pattern : patterns) {
            // A fresh copy for each pattern keeps the damage to a single byte, so a failure
            // message names the place that caused it.
            std::vector<std::uint8_t> damaged = full;
            damaged[i] = pattern;
            ISGeomModel model;
            int result = LoadBytes(model, damaged);
            EXPECT_TRUE(result == 0 || result == -7) << "byte " << i;
        }
    }
}

TEST(TvxModel, LoadsTheNamedFile) {
    // No such file: -2 from both entries.
    ISGeomModel model;
    // The name is kept as given, with drive letter and backslashes, and is resolved when the file
    // is opened. Setting the name of a missing file is therefore not an error in itself.
    model.SetFileName(L"c:\\tvx\\missing.tvx");
    EXPECT_EQ(model.GetFileName(), L"c:\\tvx\\missing.tvx");
    EXPECT_EQ(model.CheckHeader(), -2);
    EXPECT_EQ(model.Load(), -2);
}

TEST(TvxModel, LoadsAFileByItsWindowsPath) {
    const cvtest::TempRoot temp("tvx-model");
    const std::filesystem::path& root = temp.path();
    // The drive letter of a Windows path is looked up as a directory below drives, so c:\tvx is
    // found here as drives/c/Tvx.
    std::filesystem::create_directories(root / "drives" / "c" / "Tvx");
    Writer w = ElementWriter(607);
    w.Line({.id = 1}, 0, 0, 1, 1);
    const std::vector<std::uint8_t> bytes = w.File(Header{});
    {
        // The stream lives in its own block so that it is closed and its data written before the
        // model opens the file. Binary mode keeps the bytes from being changed on the way.
        std::ofstream out(root / "drives" / "c" / "Tvx" / "Drawing.TVX", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ISGeomModel model;
    model.SetFileName(L"c:\\tvx\\drawing.tvx"); // names match without regard to case
    // The check opens and reads the file on its own, and Load afterwards starts again from the
    // beginning on the same model.
    EXPECT_EQ(model.CheckHeader(), 0);
    EXPECT_EQ(model.Load(), 0);
    EXPECT_EQ(model.elements.MemberCount(), 1);
}
