/*
 * Checks ISGeomStream on small inputs built in memory, either by Writer's chained calls or as
 * literal byte lists from Bytes. The tests read values back in the order they were written, since
 * each read moves the stream's single position forward. Much of the checking concerns failure:
 * what a short read does to its target, to the end flag and to the bytes left. Later tests cover
 * the stream's record scan, element factory, nesting limit and behaviour on a file that cannot be
 * opened.
 */
#include "TvxFixture.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using tvxtest::Writer;

namespace {

// Takes ints so that tests can list plain literals such as 0xCC; the cast keeps the low eight bits
// of each.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

} // namespace

TEST(TvxStream, NumbersAreBigEndian) {
    Writer w;
    w.U8(0xFE).I16(-2).I32(-70000).U32(0xDEADBEEF).F32(1.5f).F64(-2.25);
    ISGeomStream s(w.Bytes());
    std::uint8_t b = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    float f = 0;
    double d = 0;
    // The && chain fixes the reading order and stops at the first failure, so the fields must
    // stand in the order they were written.
    ASSERT_TRUE(s.ReadByte(b) && s.ReadInt16(i16) && s.ReadInt32(i32) && s.ReadUInt32(u32) &&
                s.ReadFloat(f) && s.ReadDouble(d));
    EXPECT_EQ(b, 0xFE);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -70000);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    // Exact comparison works because 1.5 and -2.25 have exact binary forms.
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    // All 23 bytes are consumed here, yet AtEnd is still false: it reports a read that failed, not
    // the position.
    EXPECT_FALSE(s.AtEnd());
    // A read past the end sets the end flag and leaves the target alone.
    EXPECT_FALSE(s.ReadDouble(d));
    EXPECT_EQ(d, -2.25);
    EXPECT_TRUE(s.AtEnd());

    // Three bytes are one too few for an Int32. The failed read leaves the target at 7 but still
    // uses up the remainder.
    auto raw = Bytes({0x12, 0x34, 0x56});
    ISGeomStream shortRead(raw);
    std::int32_t target = 7;
    EXPECT_FALSE(shortRead.ReadInt32(target));
    EXPECT_EQ(target, 7);
    EXPECT_EQ(shortRead.Remaining(), 0u);
}

TEST(TvxStream, Strings) {
    Writer w;
    // The explicit length 3 keeps the zero byte and the b in the data; a bare literal would stop
    // at the a.
    w.Str16("abc").I16(0).Str8("").Str8("xy").U8(3).Raw(std::string("a\0b", 3));
    w.I16(-1); // length 65535, far more than remains
    ISGeomStream s(w.Bytes());
    std::wstring t = L"old";
    ASSERT_TRUE(s.ReadString16(t));
    EXPECT_EQ(t, L"abc");
    ASSERT_TRUE(s.ReadString16(t)); // length 0: no string, the target keeps its value
    EXPECT_EQ(t, L"abc");
    ASSERT_TRUE(s.ReadString8(t)); // length 0: empty
    EXPECT_EQ(t, L"");
    ASSERT_TRUE(s.ReadString8(t));
    EXPECT_EQ(t, L"xy");
    ASSERT_TRUE(s.ReadString8(t)); // a zero byte ends the text
    EXPECT_EQ(t, L"a");
    t = L"kept";
    // No bytes follow the length, so the old text survives, unlike the cut texts below, where the
    // partial text replaces it.
    EXPECT_FALSE(s.ReadString16(t));
    EXPECT_EQ(t, L"kept");
    EXPECT_TRUE(s.AtEnd());

    // A text cut short by the end of the file keeps what is there.
    Writer cut16;
    cut16.I16(10).Raw("part");
    Writer cut8;
    cut8.U8(10).Raw("pa");
    ISGeomStream c16(cut16.Bytes());
    EXPECT_FALSE(c16.ReadString16(t));
    EXPECT_EQ(t, L"part");
    EXPECT_TRUE(c16.AtEnd());
    ISGeomStream c8(cut8.Bytes());
    EXPECT_FALSE(c8.ReadString8(t));
    EXPECT_EQ(t, L"pa");
    EXPECT_TRUE(c8.AtEnd());
}

TEST(TvxStream, HighBytesOfTextsAreWindowsCodePage) {
    Writer w;
    w.Str8("\xE4\xFC\xDF"); // German umlauts and sharp s
    ISGeomStream s(w.Bytes());
    std::wstring t;
    ASSERT_TRUE(s.ReadString8(t));
    EXPECT_EQ(t, L"\u00E4\u00FC\u00DF");
}

TEST(TvxStream, FillScan) {
    // Each case lists the codes that successive calls on one stream must return. A code counts
    // only after at least four 0xCC bytes in a row, and 255 reports that no further record was
    // found.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<int> codes; // successive NextRecordCode results
    } cases[] = {
        {"plain fill", Bytes({0xCC, 0xCC, 0xCC, 0xCC, 11}), {11, 255}},
        {"long fill is one fill", Bytes({0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 12}), {12, 255}},
        {"garbage before the fill is skipped", Bytes({1, 2, 0xCC, 3, 0xCC, 0xCC, 0xCC, 0xCC, 13}), {13, 255}},
        {"three bytes are no fill", Bytes({0xCC, 0xCC, 0xCC, 14, 0xCC, 0xCC, 0xCC, 0xCC, 15}), {15, 255}},
        {"two records",
         Bytes({0xCC, 0xCC, 0xCC, 0xCC, 11, 9, 9, 0xCC, 0xCC, 0xCC, 0xCC, 0xAA}),
         {11, 0xAA, 255}},
        {"ends right after a fill", Bytes({0xCC, 0xCC, 0xCC, 0xCC}), {255}},
        {"ends in extra fill bytes", Bytes({0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}), {255}},
        {"empty", Bytes({}), {255, 255}},
    };
    for (const Case& c : cases) {
        ISGeomStream s(c.bytes);
        for (int expected : c.codes)
            EXPECT_EQ(s.NextRecordCode(), expected) << c.what;
    }
}

TEST(TvxStream, ReadLine) {
    // The second line has 3 + 250 = 253 characters plus its newline. The 200-byte buffer holds 199
    // and a terminator, so the next call returns the other 54 and the newline, 55 in all.
    std::string text = "one\ntwo" + std::string(250, 'x') + "\nlast";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ISGeomStream s(bytes);
    char buf[200];
    ASSERT_NE(s.ReadLine(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "one\n");
    ASSERT_NE(s.ReadLine(buf, sizeof buf), nullptr); // a long line is read as two
    EXPECT_EQ(std::strlen(buf), 199u);
    ASSERT_NE(s.ReadLine(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::strlen(buf), 253u - 199u + 1u);
    ASSERT_NE(s.ReadLine(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(s.ReadLine(buf, sizeof buf), nullptr);
}

TEST(TvxStream, CountsAreCheckedAgainstTheRest) {
    auto bytes = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    ISGeomStream s(bytes);
    // Two items of four bytes need exactly the eight that remain, which is still accepted.
    EXPECT_TRUE(s.CheckCount(2, 4));
    EXPECT_TRUE(s.CheckCount(0, 16));
    // A refused count also moves the stream to its end, so no later read can go on from the middle
    // of the data.
    EXPECT_FALSE(s.CheckCount(0xFFFFFFFFu, 20));
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.Remaining(), 0u);
}

TEST(TvxStream, FactoryMakesEveryListedCode) {
    auto bytes = Bytes({});
    ISGeomStream s(bytes);
    const int listed[] = {7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 26, 27, 31};
    for (int code : listed) {
        auto e = s.CreateElement(code);
        ASSERT_NE(e, nullptr) << code;
        EXPECT_EQ(e->TypeCode(), code);
    }
    for (int code : {0, 5, 6, 9, 10, 20, 21, 25, 28, 29, 30, 32, 170, 255})
        EXPECT_EQ(s.CreateElement(code), nullptr) << code;
    // Refused codes are counted as well: 17 listed plus 14 unlisted requests make 31, and code 9
    // has its own entry although no element was made.
    EXPECT_EQ(s.RecordCount(), 17 + 14);
    EXPECT_EQ(s.CodeCounts()[9], 1);
}

TEST(TvxStream, NestingIsBounded) {
    auto bytes = Bytes({});
    ISGeomStream s(bytes);
    for (int i = 0; i < ISGeomStream::kMaxNesting; ++i)
        ASSERT_TRUE(s.EnterNesting());
    EXPECT_FALSE(s.HasError());
    // Exactly kMaxNesting entries succeed; the next one is refused and puts the stream into error.
    EXPECT_FALSE(s.EnterNesting());
    EXPECT_TRUE(s.HasError());
}

TEST(TvxStream, NamedFileThatDoesNotExist) {
    ISGeomStream s(L"c:\\no\\such\\drawing.tvx");
    EXPECT_TRUE(s.HasError());
    EXPECT_TRUE(s.AtEnd());
    // The error and end flags are already set after construction, and a failed OpenRead must not
    // clear the error.
    EXPECT_FALSE(s.OpenRead());
    EXPECT_TRUE(s.HasError());
    EXPECT_EQ(s.NextRecordCode(), 255);
}
