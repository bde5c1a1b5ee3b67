/*
 * Runs the extended-data functions against a line entity in a test drawing: integers, texts and
 * handles go into lists, are written to the entity as a tag and read back. The lists belong to no
 * object the test holds, so all calls share them, and the usual order is clear, add, write, read,
 * then walk. In the walking calls 1 starts at the first entry and 0 goes on to the next. Texts
 * with umlauts are stored in a slash spelling, which has its own test first.
 */
#include <string>

#include "KmdHostFixture.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/Transliterate.h"
#include "kmdhost/XData.h"

class XDataTest : public KmdHostTest {
protected:
    // The base set-up has to come first, since the line is made in the drawing it prepares. A
    // failed ASSERT here keeps the test body from running without an entity.
    void SetUp() override {
        KmdHostTest::SetUp();
        ads_point a = {0, 0, 0}, b = {1, 0, 0};
        ASSERT_EQ(m_entity.MakeLine(1, a, b), 1);
    }
    const std::int64_t* Ent() const { return m_entity.Name(); }
    CadSysEntity m_entity;
};

TEST(Transliterate, BothWays) {
    struct Case {
        const wchar_t* shown;
        const wchar_t* stored;
    } cases[] = {{L"Länge", L"L/aenge"}, {L"ÄÖÜäöüß", L"/AE/OE/UE/ae/oe/ue/SS"}, {L"a/b", L"a/b"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Transliterate(c.shown, kTranslitOut), c.stored);
        EXPECT_EQ(Transliterate(c.stored, kTranslitIn), c.shown);
    }
    // Reading also accepts the small "/ss", while writing gives "/SS". This spelling does not
    // survive both directions, so it stands outside the table.
    EXPECT_EQ(Transliterate(L"Ma/ss", kTranslitIn), L"Maß");
    wchar_t buffer[6] = L"Füße";
    // "Füße" becomes "F/ue/SSe", 8 characters. A buffer of 6 keeps 5 and the terminator, which may
    // split a code, and the result is still 1.
    EXPECT_EQ(TransliterateOut(buffer, 6), 1);
    EXPECT_EQ(std::wstring(buffer), L"F/ue/"); // cut to the buffer
    EXPECT_EQ(TransliterateIn(nullptr, 4), 0);
}

TEST_F(XDataTest, ElementTagRoundTrip) {
    XDataClear();
    for (int v : {3, 7, -2})
        XDataAddInt(v, 0);
    XDataAddText(L"Länge", L"12", 0);
    XDataAddText(L"Variante", nullptr, 0);
    ASSERT_EQ(XDataWriteElem(Ent()), 1);
    short i = 0;
    EXPECT_EQ(XDataNextInt(&i, 1), 0); // written lists are emptied

    ASSERT_EQ(XDataReadElem(Ent()), 1);
    int ints[3] = {};
    int n = 0;
    for (int ok = XDataNextInt(&i, 1); ok && n < 3; ok = XDataNextInt(&i, 0))
        ints[n++] = i;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ints[2], -2);
    EXPECT_EQ(std::wstring(XDataNextText(1)), L"Länge : 12");
    EXPECT_EQ(std::wstring(XDataGetText(1)), L"Variante");
    // An index past the end gives an empty text, whereas the walking call gives null there.
    EXPECT_EQ(std::wstring(XDataGetText(99)), L"");
    EXPECT_EQ(XDataHasJoint(Ent()), 0);

    // Stored transliterated.
    resbuf* apps = acutBuildList(RTSTR, XDataAppOf(L"Elem"), 0);
    resbuf* data = acdbEntGetX(Ent(), apps);
    bool found = false;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1000 && std::wstring(rb->resval.rstring) == L"L/aenge : 12") found = true;
    EXPECT_TRUE(found);
    // Both chains belong to the caller: the list of application names built above and the data the
    // host returned for it.
    acutRelRb(data);
    acutRelRb(apps);

    // A second write replaces the first.
    XDataAddInt(9, 1);
    ASSERT_EQ(XDataWriteElem(Ent()), 1);
    ASSERT_EQ(XDataReadElem(Ent()), 1);
    EXPECT_EQ(XDataNextInt(&i, 1), 1);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(XDataNextInt(&i, 0), 0);
    // The 1 passed with the 9 emptied the texts as well as the integers, so neither "Länge" nor
    // "Variante" was written again.
    EXPECT_EQ(XDataNextText(1), nullptr);

    // Empty lists: five empty pairs, read back with result 1.
    ASSERT_EQ(XDataResetJoint(Ent()), 1);
    EXPECT_EQ(XDataReadJoint(Ent()), 1);
    EXPECT_EQ(XDataNextInt(&i, 1), 0);
}

TEST_F(XDataTest, ReturnedTextsStayValidUntilTheListsChange) {
    // The placement reads library, variant and selection together.
    XDataClear();
    for (const wchar_t* key : {L"Bibliothek", L"Variante", L"Ansicht", L"Selektor"})
        XDataAddText(key, L"Größe", 0);
    XDataAddHandle(L"1A", 0);
    XDataAddHandle(L"2B", 0);
    ASSERT_EQ(XDataWriteElem(Ent()), 1);
    ASSERT_EQ(XDataReadElem(Ent()), 1);
    // All eight pointers are fetched before the first comparison. If the calls shared one return
    // buffer, the earlier pointers would show the last text.
    const wchar_t* lib = XDataGetText(0);
    const wchar_t* var = XDataGetText(1);
    const wchar_t* sel = XDataGetText(3);
    const wchar_t* first = XDataNextText(1);
    const wchar_t* second = XDataNextText(0);
    const wchar_t* h1 = XDataGetHandle(0);
    const wchar_t* h2 = XDataNextHandle(1);
    const wchar_t* h3 = XDataNextHandle(0);
    EXPECT_EQ(std::wstring(lib), L"Bibliothek : Größe");
    EXPECT_EQ(std::wstring(var), L"Variante : Größe");
    EXPECT_EQ(std::wstring(sel), L"Selektor : Größe");
    EXPECT_EQ(std::wstring(first), L"Bibliothek : Größe");
    EXPECT_EQ(std::wstring(second), L"Variante : Größe");
    EXPECT_EQ(std::wstring(h1), L"1A");
    EXPECT_EQ(std::wstring(h2), L"1A");
    EXPECT_EQ(std::wstring(h3), L"2B");
}

TEST_F(XDataTest, ListLimitsAndKeptFamilies) {
    XDataClear();
    for (int k = 0; k < 251; ++k)
        ASSERT_EQ(XDataAddInt(k, 0), 1);
    // 251 integers fit and the next is refused with 0. Adding with 1 empties the list first, so
    // the 5 is accepted again.
    EXPECT_EQ(XDataAddInt(1, 0), 0);
    EXPECT_EQ(XDataAddInt(5, 1), 1);
    short i = 0;
    ASSERT_EQ(XDataWriteDimStich(Ent()), 1);
    EXPECT_EQ(XDataNextInt(&i, 1), 1); // this family keeps its lists
    EXPECT_EQ(i, 5);
    XDataClear();
    // A null key without a value is accepted with 1 but adds no entry.
    EXPECT_EQ(XDataAddText(nullptr, nullptr, 0), 1);
    EXPECT_EQ(XDataNextText(1), nullptr);
}

TEST_F(XDataTest, TextsAndTagsWithinTheHostsLimits) {
    // A long text is cut to the host's limit for one group.
    XDataClear();
    XDataAddText(std::wstring(300, L'x').c_str(), L"1", 0);
    ASSERT_EQ(XDataWriteElem(Ent()), 1);
    ASSERT_EQ(XDataReadElem(Ent()), 1);
    // The joined text would be 300 + 3 + 1 = 304 characters with the " : " and the value.
    EXPECT_EQ(std::wstring(XDataGetText(0)).size(), kXDataTextLimit);

    // A tag over the per-object limit is not written: the former one stays.
    XDataClear();
    XDataAddInt(1, 0);
    ASSERT_EQ(XDataWriteElem(Ent()), 1);
    XDataClear();
    for (int k = 0; k < 251; ++k)
        XDataAddText(std::wstring(200, L'y').c_str(), nullptr, 0);
    // Emptied so that the message found below can only come from this write, which offers 251 *
    // 200 = 50200 characters.
    ed::session().clearTranscript();
    EXPECT_EQ(XDataWriteElem(Ent()), 0);
    EXPECT_NE(transcript().find(L"\n... failed to store extended entity data!"), std::wstring::npos);
    ASSERT_EQ(XDataReadElem(Ent()), 1);
    short i = 0;
    EXPECT_EQ(XDataNextInt(&i, 1), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(XDataNextText(1), nullptr);
}

TEST_F(XDataTest, MalformedChains) {
    // The -3 marker in front of the items given.
    auto read = [](resbuf* items, bool marker = true) {
        resbuf* chain = items;
        if (marker) {
            chain = acutNewRb(-3);
            chain->rbnext = items;
        }
        const int r = XDataReadChain(chain);
        // Releases the marker and the items linked behind it, so each call below hands over the
        // list it builds.
        acutRelRb(chain);
        return r;
    };
    short i = 0;
    ed::session().clearTranscript();
    // No first "{": both messages, empty lists, result 1.
    EXPECT_EQ(read(acutBuildList(1001, L"KelmondaElem07329581736402", 1070, 5, 0)), 1);
    EXPECT_NE(transcript().find(L"<no valid startsign>"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"<no valid endsign>"), std::wstring::npos);
    EXPECT_EQ(XDataNextInt(&i, 1), 0);
    // Integers, then a missing end: what was read stays.
    EXPECT_EQ(read(acutBuildList(1001, L"A12345", 1002, L"{", 1070, 4, 0)), 1);
    EXPECT_EQ(XDataNextInt(&i, 1), 1);
    // No header at all.
    EXPECT_EQ(read(acutBuildList(1070, 4, 0), false), 0);
    EXPECT_EQ(XDataReadChain(nullptr), 0);
}
