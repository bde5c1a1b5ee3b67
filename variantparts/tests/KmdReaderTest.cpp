// The library reader from bytes: words, records, the variant scan, the
// location of sections and the table reads with every structure error.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "kmd/LibraryReader.h"
#include "kmd/WordStream.h"

using namespace kmd;
using namespace kmdtest;

namespace {

// Hands back whatever ScanVariants put in the list even when it reports failure, so a test has to
// look at `ok` and the error register as well as the entries.
std::vector<VariantIndexEntry> Scan(const std::vector<std::uint8_t>& bytes, ErrorRegister& errors, bool& ok) {
    std::vector<VariantIndexEntry> out;
    ok = ScanVariants(bytes, errors, out);
    return out;
}

// Locates the sections of the variant at `offset` in a whole file.
bool Locate(const std::vector<std::uint8_t>& bytes, std::int64_t offset, ErrorRegister& errors,
            SectionSpans& spans) {
    // The bytes begin at file offset 0, so the offsets that come back in `spans` can be used
    // directly as positions in `bytes`.
    return LocateSections(bytes, 0, offset, errors, spans);
}

// Reads a located section from the whole file's bytes.
bool Read(const std::vector<std::uint8_t>& bytes, const SectionSpans& spans, Section s, TableSelection sel,
          ErrorRegister& errors, LibEntityList& out) {
    // Needs a section that was located: an absent optional one has offset -1, which is no valid
    // start for the subspan. The section's own file offset goes along with the cut-out bytes,
    // because they no longer start at 0.
    const SectionSpan span = spans[static_cast<std::size_t>(s)];
    const std::span<const std::uint8_t> all(bytes);
    return ReadSectionTable(
        all.subspan(static_cast<std::size_t>(span.offset), static_cast<std::size_t>(span.end - span.offset)),
        span.offset, s, sel, errors, out);
}

std::vector<std::wstring> Texts(const LibEntityList& list) {
    std::vector<std::wstring> out;
    for (const auto& e : list)
        out.push_back(e.text ? *e.text : L"<none>");
    return out;
}

} // namespace

// Reads both ends of the valid range, -32000 and 32000, and then a stored value just outside it.
// The word 5 behind the invalid one must never be delivered: once a read has failed with error 7,
// the next one fails too.
TEST(KmdWordStream, ValuesOffsetsAndRange) {
    WordWriter w;
    w.word(0);
    w.word(-32000);
    w.word(32000);
    w.stored(32701); // one above the valid range
    w.word(5);
    ErrorRegister errors;
    WordStream ws(w.bytes(), 0, errors);
    int v = 0;
    ASSERT_TRUE(ws.read(v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(ws.read(v));
    EXPECT_EQ(v, -32000);
    ASSERT_TRUE(ws.read(v));
    EXPECT_EQ(v, 32000);
    EXPECT_FALSE(ws.read(v));
    EXPECT_EQ(errors.code(), 7);
    EXPECT_FALSE(ws.read(v)) << "an invalid word ends the read";

    // The same check at the lower end: stored -31301 lies just below the range and gives the same
    // code 7 as a value above it.
    WordWriter low;
    low.stored(-31301);
    ErrorRegister lowErrors;
    WordStream lws(low.bytes(), 0, lowErrors);
    EXPECT_FALSE(lws.read(v));
    EXPECT_EQ(lowErrors.code(), 7);

    // The end of the bytes (also an odd last byte) ends a read without error.
    std::vector<std::uint8_t> odd = {0xBC, 0x02, 0x01};
    // Three bytes hold one whole word and half of another. The first read succeeds and the second
    // fails with the register still at 0, so a caller tells the end of the data from a damaged
    // word by the error code, not by the return value.
    ErrorRegister endErrors;
    WordStream ews(odd, 0, endErrors);
    EXPECT_TRUE(ews.read(v));
    EXPECT_FALSE(ews.read(v));
    EXPECT_EQ(endErrors.code(), 0);
}

// Writes one text twice and reads it in both modes. Header mode keeps the low byte of a character,
// so 0x0141 becomes 0x41 and 0x9000 becomes 0x00; that zero still counts as the fourth character
// and does not shorten the text. Entity mode returns the 16-bit characters unchanged.
TEST(KmdWordStream, RecordTextsKeepEightOrSixteenBits) {
    WordWriter w;
    const std::wstring text = {L'A', wchar_t{0x0141}, wchar_t{0xFFFF}, wchar_t{0x9000}};
    w.record(15000, 3, 4, text);
    w.record(16030, 0, 0, text);
    ErrorRegister errors;
    WordStream ws(w.bytes(), 0, errors);
    LibRecord r;
    ASSERT_TRUE(ws.readRecord(r, WordStream::TextMode::Header));
    EXPECT_EQ(r.tag, 15000);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.second, 4);
    EXPECT_EQ(r.text, (std::wstring{L'A', wchar_t{0x41}, wchar_t{0xFF}, wchar_t{0x00}}));
    ASSERT_TRUE(ws.readRecord(r, WordStream::TextMode::Entity));
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(errors.code(), 0);
}

// Of 2100 characters 2000 are kept, but the other 100 must be consumed as well. If they were left
// in the stream, the second read would start among them, reach the first record's terminator and
// succeed, where a failure is expected.
TEST(KmdWordStream, LongTextsAreCutAndRecordsNeedTheirTerminator) {
    WordWriter w;
    w.record(16030, 0, 0, std::wstring(2100, L'x'));
    w.word(16030);
    w.word(0);
    w.word(0);
    w.word('a'); // no terminator before the end
    ErrorRegister errors;
    WordStream ws(w.bytes(), 0, errors);
    LibRecord r;
    ASSERT_TRUE(ws.readRecord(r, WordStream::TextMode::Entity));
    EXPECT_EQ(r.text.size(), 2000u);
    EXPECT_FALSE(ws.readRecord(r, WordStream::TextMode::Entity));
}

// Leading blanks are skipped, a sign is kept and reading stops at the first character that is no
// digit. A text without digits gives 0 instead of an error; the scan and the section search reject
// a length of 0 themselves, with error 42.
TEST(KmdWordStream, LengthRecordValues) {
    EXPECT_EQ(LengthRecordValue(L"   1234"), 1234);
    EXPECT_EQ(LengthRecordValue(L"77x"), 77);
    EXPECT_EQ(LengthRecordValue(L""), 0);
    EXPECT_EQ(LengthRecordValue(L"abc"), 0);
    EXPECT_EQ(LengthRecordValue(L" -12"), -12);
}

// Ten signature words and three uninterpreted ones make 13 words, or 26 bytes, so a file of 24
// bytes is too short. The last three may hold other values, even 15000 as here, but must still be
// valid words: a stored 32701 at byte 24 fails the check.
TEST(KmdReader, SignatureCheck) {
    const auto good = BuildLibrary({});
    EXPECT_TRUE(CheckSignature(good));
    auto shortFile = good;
    shortFile.resize(24); // 12 words
    EXPECT_FALSE(CheckSignature(shortFile));
    for (std::size_t i = 0; i < 10; ++i) {
        auto bad = good;
        SetWord(bad, 2 * i, 13000);
        EXPECT_FALSE(CheckSignature(bad)) << "signature word " << i;
    }
    auto extra = good; // the three words after the signature are not interpreted
    SetWord(extra, 20, 15000);
    EXPECT_TRUE(CheckSignature(extra));
    auto invalid = good;
    SetStored(invalid, 24, 32701);
    EXPECT_FALSE(CheckSignature(invalid));
}

TEST(KmdReader, ScanFindsVariantsInOrderWithLatin1Names) {
    const std::wstring wide = {L'S', wchar_t{0x0100 + 0xC4}, L'1'}; // Ā-range char keeps its low byte
    const auto bytes = BuildLibrary({SampleVariant(L"DIN 933"), SampleVariant(wide), SampleVariant(L"last")});
    ErrorRegister errors;
    bool ok = false;
    const auto index = Scan(bytes, errors, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(errors.code(), 0);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].name, L"DIN 933");
    // 13 leading words of two bytes put the first variant at byte 26. Later tests pass this number
    // straight to Locate.
    EXPECT_EQ(index[0].offset, 26);
    EXPECT_EQ(index[1].name, (std::wstring{L'S', wchar_t{0xC4}, L'1'}));
    EXPECT_EQ(index[2].name, L"last");
    // An entry's offset must point at the 15000 word that opens the variant header, since
    // LocateSections expects the header exactly there.
    for (const auto& e : index)
        EXPECT_EQ(FindWord(bytes, 15000, 0, static_cast<std::size_t>(e.offset)),
                  static_cast<std::size_t>(e.offset));
}

// Variant names have a tighter limit than record texts in general: 500 characters here, against
// 2000 in the word stream.
TEST(KmdReader, ScanNamesAreCutAt500Characters) {
    const auto bytes = BuildLibrary({SampleVariant(std::wstring(600, L'n'))});
    ErrorRegister errors;
    bool ok = false;
    const auto index = Scan(bytes, errors, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].name.size(), 500u);
}

TEST(KmdReader, ScanFailsWithoutLengthRecord) {
    auto v = SampleVariant(L"a");
    v.lengthRecord = false;
    // Sections still carry length records, so remove every 15010 word.
    auto bytes = BuildLibrary({v});
    // Overwriting a hit with 1 stops it from matching, so the next search from the start finds the
    // following one and the loop ends when none is left.
    for (std::size_t at; (at = FindWord(bytes, 15010)) != static_cast<std::size_t>(-1);)
        SetWord(bytes, at, 1);
    ErrorRegister errors;
    bool ok = true;
    Scan(bytes, errors, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors.code(), liberr::kInvalidData) << "the open fails with its words";
}

// The length 10 shows that being positive is not enough: the jump also has to move the scan
// forward. Without this rule a damaged length could send the scan back over words it has already
// read.
TEST(KmdReader, VariantLengthThatDoesNotAdvanceIsInvalid) {
    for (const long length : {0L, -40L, 10L}) {
        auto v = SampleVariant(L"a");
        v.length = length;
        const auto bytes = BuildLibrary({v, SampleVariant(L"b")});
        ErrorRegister errors;
        bool ok = true;
        Scan(bytes, errors, ok);
        EXPECT_FALSE(ok) << length;
        EXPECT_EQ(errors.code(), 42) << length;
    }
}

// A short length does no harm as long as it advances: from the landing point the scan goes on
// until it meets the next 15000. A length that passes the end of the file is refused instead, with
// error 8.
TEST(KmdReader, VariantLengthTooShortStillFindsTheNextVariant) {
    auto v = SampleVariant(L"a");
    v.lengthDelta = -100; // lands inside the variant; the next 15000 is variant b
    const auto bytes = BuildLibrary({v, SampleVariant(L"b")});
    ErrorRegister errors;
    bool ok = false;
    const auto index = Scan(bytes, errors, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1].name, L"b");
}

TEST(KmdReader, VariantEndingBehindTheFileIsInvalidData) {
    // A library cut short, and a last variant whose length passes the end.
    auto cut = BuildLibrary({SampleVariant(L"a"), SampleVariant(L"b"), SampleVariant(L"c")});
    // The three variants are equally long, so half the file keeps a whole and cuts through b,
    // whose length then points behind the last byte.
    cut.resize(cut.size() / 2);
    auto last = SampleVariant(L"b");
    last.lengthDelta = 100;
    for (const auto& bytes : {cut, BuildLibrary({SampleVariant(L"a"), last})}) {
        ErrorRegister errors;
        bool ok = true;
        Scan(bytes, errors, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(errors.code(), 8);
    }
}

TEST(KmdReader, InvalidWordEndsTheScanWithError7) {
    // A short length makes the scan read the rest of variant a word by word.
    auto a = SampleVariant(L"a");
    a.lengthDelta = -100;
    auto bytes = BuildLibrary({a, SampleVariant(L"b")});
    const std::size_t second = FindWord(bytes, 15000, 1);
    // `second` is the header of variant b, so two bytes before it lies the last word of a. The
    // shortened length makes the scan land ahead of that word and run into it.
    SetStored(bytes, second - 2, 32701);
    ErrorRegister errors;
    bool ok = false;
    const auto index = Scan(bytes, errors, ok);
    // Unlike errors 8 and 42, an invalid word leaves the scan successful with the variants found
    // so far, here only a. A caller that checks just the result would miss that the index is
    // incomplete.
    EXPECT_TRUE(ok);
    EXPECT_EQ(errors.code(), 7);
    EXPECT_EQ(index.size(), 1u);
}

// Uses the second variant of the file, so offsets counted from the variant's start instead of the
// file's would be noticed. The selection pairs are {entity, line}, counted from 1, with 0 for no
// restriction: {0, 2} on Values gives the whole second line, 10 and 50, while {1, 0} on Valnames
// gives the first entity of each line, M8 and M10.
TEST(KmdReader, LocateAllSectionsAndReadEachKind) {
    auto v = SampleVariant(L"a");
    v.sections[kPreview].present = true;
    v.sections[kPreview].table = {{List(L"6", {L"3"})}};
    v.sections[kMatrices].present = true;
    std::vector<Ent> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(Ent(std::to_wstring(i)));
    v.sections[kMatrices].table = {{List(std::nullopt, {List(std::nullopt, sixteen)})}};
    const auto bytes = BuildLibrary({SampleVariant(L"first"), v});
    ErrorRegister errors;
    bool ok = false;
    const auto index = Scan(bytes, errors, ok);
    ASSERT_EQ(index.size(), 2u);
    SectionSpans spans;
    ASSERT_TRUE(Locate(bytes, index[1].offset, errors, spans));
    for (int i = 0; i < kSectionCount; ++i) {
        const auto s = static_cast<Section>(i);
        EXPECT_EQ(FindWord(bytes, SectionTag(s), 0, static_cast<std::size_t>(spans[i].offset)),
                  static_cast<std::size_t>(spans[i].offset));
    }

    // One list serves all the reads, so a read must replace the old content. The Codes selection
    // {2, 0} depends on this: it has to come back empty right after a read that gave two entries.
    LibEntityList list;
    ASSERT_TRUE(Read(bytes, spans, Section::Varlist, {0, 1}, errors, list));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"d", L"l"}));
    ASSERT_TRUE(Read(bytes, spans, Section::Varlist, {0, 4}, errors, list));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"<none>", L"<none>"}));
    ASSERT_TRUE(Read(bytes, spans, Section::Valnames, {1, 0}, errors, list));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"M8", L"M10"}));
    ASSERT_TRUE(Read(bytes, spans, Section::Values, {0, 2}, errors, list));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"10", L"50"}));
    ASSERT_TRUE(Read(bytes, spans, Section::Codes, {1, 0}, errors, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*list[1].text, L"3");
    EXPECT_EQ(Texts(list[1].children), (std::vector<std::wstring>{L"0", L"l"}));
    ASSERT_TRUE(Read(bytes, spans, Section::Codes, {2, 0}, errors, list));
    EXPECT_TRUE(list.empty()) << "no line has a second entity";
    ASSERT_TRUE(Read(bytes, spans, Section::CodesExtra, {1, 0}, errors, list));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"-5", L"-1.5", L"60", L"7.25"}));
    ASSERT_TRUE(Read(bytes, spans, Section::Preview, {1, 0}, errors, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(*list[0].text, L"6");
    ASSERT_TRUE(Read(bytes, spans, Section::Matrices, {0, 1}, errors, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].text);
    ASSERT_EQ(list[0].children.size(), 1u);
    EXPECT_EQ(list[0].children[0].children.size(), 16u);
    EXPECT_EQ(errors.code(), 0);
}

// Text and list are independent of each other: an entity may have either, both or neither. The
// empty entity keeps its place in the line, so later entities do not move up.
TEST(KmdReader, EntityShapes) {
    // text only, list only, empty, text and nested list
    auto v = SampleVariant(L"a");
    v.sections[kValues].table = {
        {Ent(L"t"), List(std::nullopt, {L"x", L"y"}), Ent(), List(L"c", {List(L"n", {L"deep"})})}};
    const auto bytes = BuildLibrary({v});
    ErrorRegister errors;
    SectionSpans spans;
    ASSERT_TRUE(Locate(bytes, 26, errors, spans));
    LibEntityList list;
    ASSERT_TRUE(Read(bytes, spans, Section::Values, {0, 1}, errors, list));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(*list[0].text, L"t");
    EXPECT_FALSE(list[0].hasList());
    EXPECT_FALSE(list[1].text);
    EXPECT_EQ(Texts(list[1].children), (std::vector<std::wstring>{L"x", L"y"}));
    EXPECT_FALSE(list[2].text);
    EXPECT_FALSE(list[2].hasList());
    EXPECT_EQ(*list[3].children[0].children[0].text, L"deep");
    EXPECT_EQ(errors.code(), 0);
}

TEST(KmdReader, EmptyTablesAndShortTables) {
    auto v = SampleVariant(L"a");
    v.sections[kValnames].table = {};
    const auto bytes = BuildLibrary({v});
    ErrorRegister errors;
    SectionSpans spans;
    ASSERT_TRUE(Locate(bytes, 26, errors, spans));
    LibEntityList list;
    EXPECT_TRUE(Read(bytes, spans, Section::Valnames, {1, 0}, errors, list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Read(bytes, spans, Section::Values, {0, 7}, errors, list)) << "line past the table";
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(errors.code(), 0);

    // A section with no table at all: the end tag comes before any 16000.
    WordWriter w;
    // Here 16000 stands behind the end tag 15031. The search for the table has to stop at the end
    // tag, or it would take a table that lies outside this section.
    w.record(15030, 0, 1, L"");
    w.word(15031);
    w.word(16000);
    EXPECT_TRUE(ReadSectionTable(w.bytes(), 0, Section::Valnames, {1, 0}, errors, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(errors.code(), 0);
}

TEST(KmdReader, TableStructureErrors) {
    struct Case {
        int tag;      // the word to damage
        int nth;      // which occurrence inside the Values section
        int expected; // error code
    };
    const Case cases[] = {
        {16041, 0, 10}, // sub-list without ListSeqEnd
        {16010, 0, 11}, // line without LineHeader
        {16020, 1, 12}, // entity without EntityHeader
        {16011, 0, 13}, // line without LineSeqEnd
        {16030, 1, 7},  // an invalid word (stored 32701) in place of a text record
    };
    for (const Case& c : cases) {
        auto v = SampleVariant(L"a");
        v.sections[kValues].table = {{Ent(L"1"), List(L"c", {L"x", L"y"})}};
        auto bytes = BuildLibrary({v});
        const std::size_t values = FindWord(bytes, 15040);
        // The search starts at the Values header, so `nth` counts from there and the same tags in
        // earlier sections are not hit.
        const std::size_t at = FindWord(bytes, c.tag, static_cast<std::size_t>(c.nth), values);
        ASSERT_NE(at, static_cast<std::size_t>(-1));
        ErrorRegister errors;
        SectionSpans spans;
        // Sections are located while the bytes are still intact, so only the table read meets the
        // damaged word.
        ASSERT_TRUE(Locate(bytes, 26, errors, spans));
        if (c.expected == 7)
            SetStored(bytes, at, 32701);
        else
            SetWord(bytes, at, 1);
        LibEntityList list;
        // True means only that the section tag was found. The list is empty even though the damage
        // can come after entities that were already read, so a failed read never passes on part of
        // a line.
        EXPECT_TRUE(Read(bytes, spans, Section::Values, {0, 1}, errors, list)) << "the section was found";
        EXPECT_TRUE(list.empty()) << c.expected;
        EXPECT_EQ(errors.code(), c.expected);
    }
}

// A line header whose second number is 0 counts as no line header, hence error 11. The same 0 in
// the table header 16000 is legal and means an empty table.
TEST(KmdReader, PositiveSecondNumbersAreRequired) {
    WordWriter w;
    w.record(15040, 0, 1, L"");
    w.record(16000, 1, 1, L"");
    w.record(16010, 1, 0, L""); // second number 0
    ErrorRegister errors;
    LibEntityList list;
    EXPECT_TRUE(ReadSectionTable(w.bytes(), 0, Section::Values, {0, 1}, errors, list));
    EXPECT_EQ(errors.code(), 11);

    WordWriter t; // table header with second number 0: empty, no error
    t.record(15040, 0, 1, L"");
    t.record(16000, 1, 0, L"");
    ErrorRegister none;
    EXPECT_TRUE(ReadSectionTable(t.bytes(), 0, Section::Values, {0, 1}, none, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(none.code(), 0);
}

// The leaf ends up under kMaxListDepth + 2 lists, past the limit. The read then gives up with
// error 8 and returns nothing, not a tree cut off at the limit.
TEST(KmdReader, NestingIsBounded) {
    Ent e(L"leaf");
    for (int i = 0; i < kMaxListDepth + 2; ++i)
        e = List(L"n", {e});
    WordWriter w;
    w.record(15040, 0, 1, L"");
    WriteTable(w, {{e}});
    w.word(15041);
    ErrorRegister errors;
    LibEntityList list;
    EXPECT_TRUE(ReadSectionTable(w.bytes(), 0, Section::Values, {0, 1}, errors, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(errors.code(), 8);
}

// These codes come from reading at a wrong offset and differ from those for a section that cannot
// be located, such as 21 here against 26 for Varlist. Preview and Matrices are optional, so they
// fail with the register left at 0.
TEST(KmdReader, SectionTagNotAtOffset) {
    const std::pair<Section, int> cases[] = {
        {Section::Varlist, 21},    {Section::Valnames, 20}, {Section::Values, 19}, {Section::Codes, 22},
        {Section::CodesExtra, 23}, {Section::Preview, 0},   {Section::Matrices, 0}};
    WordWriter w;
    w.record(16000, 0, 1, L"");
    for (const auto& [section, code] : cases) {
        ErrorRegister errors;
        LibEntityList list;
        EXPECT_FALSE(ReadSectionTable(w.bytes(), 0, section, {1, 0}, errors, list));
        EXPECT_EQ(errors.code(), code);
    }
}

TEST(KmdReader, MissingSectionsGiveTheirCodes) {
    const std::pair<SectionId, int> cases[] = {
        {kVarlist, 26}, {kValnames, 27}, {kValues, 28}, {kCodes, 29}, {kCodesExtra, 30}};
    for (const auto& [id, code] : cases) {
        auto v = SampleVariant(L"a");
        v.sections[id].present = false;
        const auto bytes = BuildLibrary({v});
        ErrorRegister errors;
        SectionSpans spans;
        EXPECT_FALSE(Locate(bytes, 26, errors, spans));
        EXPECT_EQ(errors.code(), code);
    }
}

TEST(KmdReader, OptionalSections) {
    // Without preview and matrices: located, nothing for them.
    const auto plain = BuildLibrary({SampleVariant(L"a")});
    ErrorRegister errors;
    SectionSpans spans;
    ASSERT_TRUE(Locate(plain, 26, errors, spans));
    EXPECT_EQ(spans[5].offset, -1);
    EXPECT_EQ(spans[6].offset, -1);
    EXPECT_EQ(errors.code(), 0);

    // Matrices without a preview section are not located.
    auto v = SampleVariant(L"a");
    // Matrices are looked for only once a preview has been found, so with the preview absent this
    // section stays at -1 although its bytes are in the file.
    v.sections[kMatrices].present = true;
    v.sections[kMatrices].table = {{Ent(L"m")}};
    const auto bytes = BuildLibrary({v});
    ASSERT_TRUE(Locate(bytes, 26, errors, spans));
    EXPECT_EQ(spans[6].offset, -1);
}

TEST(KmdReader, VariantHeaderChecks) {
    const auto bytes = BuildLibrary({SampleVariant(L"a")});
    ErrorRegister errors;
    SectionSpans spans;
    EXPECT_FALSE(LocateSections(bytes, 0, -1, errors, spans));
    EXPECT_EQ(errors.code(), 24);
    // Cleared so that the second check cannot pass or fail on the code left by the first. Offset
    // 28 is one word behind the real header at 26.
    errors.clear();
    EXPECT_FALSE(LocateSections(bytes, 0, 28, errors, spans)) << "no header at this offset";
    EXPECT_EQ(errors.code(), 25);
}

// A wrong length that still advances is only a failed hint: the end comes from the end tag 15031
// instead, plus 2 because `end` lies just behind that two-byte word. Reading Values afterwards
// shows that the sections that follow are still found.
TEST(KmdReader, WrongSectionLengthFallsBackToTheEndTag) {
    for (const long delta : {-6L, 8L, 2000L}) {
        auto v = SampleVariant(L"a");
        v.sections[kValnames].lengthDelta = delta;
        const auto bytes = BuildLibrary({v});
        ErrorRegister errors;
        SectionSpans spans;
        ASSERT_TRUE(Locate(bytes, 26, errors, spans)) << delta;
        EXPECT_EQ(spans[1].end, static_cast<std::int64_t>(FindWord(bytes, 15031)) + 2);
        LibEntityList list;
        ASSERT_TRUE(Read(bytes, spans, Section::Values, {0, 1}, errors, list));
        EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"8", L"40"})) << delta;
        EXPECT_EQ(errors.code(), 0);
    }
}

// A length of 0 gets no fallback to the end tag, unlike a wrong length that advances; locating
// stops with error 42.
TEST(KmdReader, SectionLengthThatDoesNotAdvanceIsInvalid) {
    auto v = SampleVariant(L"a");
    v.sections[kValues].length = 0;
    const auto bytes = BuildLibrary({v});
    ErrorRegister errors;
    SectionSpans spans;
    EXPECT_FALSE(Locate(bytes, 26, errors, spans));
    EXPECT_EQ(errors.code(), 42);
}

TEST(KmdReader, SectionOffsetIsTheLastTagBeforeItsLengthRecord) {
    // A wrong Varlist length makes the end-tag scan stop at a stray 15021 in a
    // prompt text; the forward scan for Valnames then meets a stray 15030 first,
    // and the backward scan from the length record finds the real header.
    auto v = SampleVariant(L"a");
    // The order inside the text matters. The end-tag scan stops right behind the stray 15021, so
    // the stray 15030 is the next word the search for Valnames sees.
    v.sections[kVarlist].table[1][0] = Ent(std::wstring{L'P', wchar_t{15021}, wchar_t{15030}});
    v.sections[kVarlist].lengthDelta = 8;
    const auto bytes = BuildLibrary({v});
    ErrorRegister errors;
    SectionSpans spans;
    ASSERT_TRUE(Locate(bytes, 26, errors, spans));
    const std::size_t stray = FindWord(bytes, 15030);
    const std::size_t real = FindWord(bytes, 15030, 1);
    // Makes sure the fixture really puts the stray tag ahead of the real header; otherwise the
    // checks below would pass without the backward scan being needed.
    ASSERT_LT(stray, real);
    EXPECT_EQ(spans[0].end, static_cast<std::int64_t>(FindWord(bytes, 15021)) + 2);
    EXPECT_EQ(spans[1].offset, static_cast<std::int64_t>(real));
    LibEntityList list;
    ASSERT_TRUE(Read(bytes, spans, Section::Valnames, {1, 0}, errors, list));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"M8", L"M10"}));
    EXPECT_EQ(errors.code(), 0);
}
