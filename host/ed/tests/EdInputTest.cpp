// User input: result codes, keywords, flags, cancel and coordinate forms.
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EdFixture.h"
#include "ed/CoordInput.h"
#include "ed/DocState.h"
#include "ed/Keywords.h"
#include "ge/AcGeTypes.h"

namespace {

// A list word's capitals are its shortest accepted form, and a longer answer must go on spelling
// the word: "Le" still finds Level, while "al" is too short for ALL. The capital may stand inside
// the word, so "x" finds eXit. A word with no capitals, such as mb2, is matched in full or not at
// all. Words after the underscore are paired by position with those before it, so "j" finds Ja and
// yields Yes. An empty result means no match.
TEST(EdKeywords, MatchesByCapitalsOrFullWord) {
    struct Case {
        const wchar_t* list;
        const wchar_t* input;
        const wchar_t* expected;
    } cases[] = {
        {L"Start End Clear Level", L"s", L"Start"},
        {L"Start End Clear Level", L"LEVEL", L"Level"},
        {L"Start End Clear Level", L"Le", L"Level"},
        {L"Start End Clear Level", L"x", L""},
        {L"Start End Clear Level", L"", L""},
        {L"eXit Undo", L"x", L"eXit"},
        {L"eXit Undo", L"exit", L"eXit"},
        {L"mb2 Ja Nein", L"mb2", L"mb2"},
        {L"mb2 Ja Nein", L"mb", L""},
        {L"Ja Nein _Yes No", L"j", L"Yes"},
        {L"Ja Nein _Yes No", L"_no", L"No"},
        {L"ALL last", L"al", L""},
        {L"ALL last", L"ALL", L"ALL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ed::Keywords(c.list).match(c.input), c.expected) << c.list << " / " << c.input;
    }
}

// Plain coordinates are absolute and take z 0 when it is left out, while "@" adds to the last
// point and so keeps its z of 5. With the last point at 10,10,5, "@2,3" gives 12,13,5 and "@10<90"
// goes 10 units along 90 degrees to 10,20,5. A bare "@" is the last point itself. One number, four
// numbers or letters are no point.
TEST(EdCoordInput, HostForms) {
    AcGePoint3d last(10, 10, 5);
    struct Case {
        const wchar_t* text;
        bool ok;
        double x, y, z;
    } cases[] = {
        {L"1,2", true, 1, 2, 0},
        {L"1,2,3", true, 1, 2, 3},
        {L" -1.5 , .5 ", true, -1.5, 0.5, 0},
        {L"@2,3", true, 12, 13, 5},
        {L"@1,1,1", true, 11, 11, 6},
        {L"@", true, 10, 10, 5},
        {L"@10<90", true, 10, 20, 5},
        {L"5<0", true, 5, 0, 0},
        {L"1,2,3,4", false, 0, 0, 0},
        {L"1", false, 0, 0, 0},
        {L"a,b", false, 0, 0, 0},
        {L"1e999,0", false, 0, 0, 0},
        {L"", false, 0, 0, 0},
        {L"1e150,-1e150", true, 1e150, -1e150, 0},
        // Beyond the range the host takes, also where the relative sum leaves it.
        {L"1e151,0", false, 0, 0, 0},
        {L"@1e150,0", true, 1e150 + 10, 10, 5},
        {L"@0,0,1e308", false, 0, 0, 0},
        {L"@1e308<0", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        AcGePoint3d p;
        bool ok = ed::parsePoint(c.text, last, p);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The coordinates are compared just when both sides say the text was taken; what p holds
        // after a refusal is not part of the check.
        if (ok && c.ok) {
            // The tolerance is for the polar forms, where the cosine of 90 degrees is not exactly
            // zero in floating point. At 1e150 neighbouring doubles lie much further apart than
            // 1e-9, so those rows in effect demand equality.
            EXPECT_NEAR(p.x, c.x, 1e-9) << c.text;
            EXPECT_NEAR(p.y, c.y, 1e-9) << c.text;
            EXPECT_NEAR(p.z, c.z, 1e-9) << c.text;
        }
    }
}

using EdInput = EdTest;

// The four queued entries are taken in order, one per request, so the calls below must stay in
// step with this line. A fifth request then finds nothing left.
TEST_F(EdInput, PointEnterCancelAndKeyword) {
    m_input.push(L"3,4").enter().cancel().push(L"mb2");
    ads_point p = {0, 0, 0};
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNORM);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 4);
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTNONE);
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTCAN);
    EXPECT_EQ(p[0], 3) << "a point is left alone by Enter and cancel";
    // The keyword list is set just before the call it is meant for. Without it "mb2" would be no
    // valid answer to a point prompt.
    acedInitGet(0, L"mb2 Start");
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTKWORD);
    ACHAR kw[10];
    // The point call reports only that a keyword was given; its text is fetched separately, before
    // another request is made.
    EXPECT_EQ(acedGetInput(kw), RTNORM);
    EXPECT_STREQ(kw, L"mb2");
    // The input is exhausted: a cancel, never a hang.
    EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", p), RTCAN);
}

// The first answer sets the last point to 10,10. "@5,0" then leads to 15,10, and "@5<90" goes 5 up
// from there to 15,15, so a step that failed to update the last point would show in the next one.
TEST_F(EdInput, RelativePointsFollowTheLastPoint) {
    m_input.push(L"10,10").push(L"@5,0").push(L"@5<90");
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"", p), RTNORM);
    // The same array is passed as base point and as result, so the call must be done with the base
    // before it writes the answer.
    ASSERT_EQ(acedGetPoint(p, L"", p), RTNORM);
    EXPECT_DOUBLE_EQ(p[0], 15);
    ASSERT_EQ(acedGetPoint(p, L"", p), RTNORM);
    // A tolerance is used here because the polar form goes through sine and cosine; the plain
    // offset above is compared as a double without one.
    EXPECT_NEAR(p[0], 15, 1e-12);
    EXPECT_NEAR(p[1], 15, 1e-12);
}

TEST_F(EdInput, NumbersWithFlagsAskAgain) {
    // Invalid answers are reported and asked again (each counts as an input error).
    m_input.push(L"abc").push(L"0").push(L"-2").push(L"2.5");
    // Three answers fail for different reasons: "abc" is no number, 0 breaks RSG_NOZERO and -2
    // breaks RSG_NONEG. The single call below works through all of them and returns only with 2.5.
    acedInitGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG, nullptr);
    ads_real r = 0;
    EXPECT_EQ(acedGetReal(L"\nScale: ", &r), RTNORM);
    EXPECT_EQ(r, 2.5);
    EXPECT_NE(transcript().find(L"Requires numeric value."), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Value must be positive and nonzero."), std::wstring::npos);
    // One error for each refused answer. The total of 3 also relies on the session's count being
    // zero when the test begins.
    EXPECT_EQ(ed::session().errorCount(), 3);

    // The flags applied to that one call only: Enter is accepted now.
    m_input.enter();
    EXPECT_EQ(acedGetReal(L"\nScale: ", &r), RTNONE);
}

// The first call passes over "1.5", which is no integer, and "70000", which is beyond the 16-bit
// range of -32768 to 32767, and takes 42. The second passes over Enter and takes 7. The third gets
// "last", a keyword without capitals that has to be typed in full.
TEST_F(EdInput, IntegersKeywordsAndNoNull) {
    m_input.push(L"1.5").push(L"70000").push(L"42").enter().push(L"7").push(L"last");
    int i = 0;
    EXPECT_EQ(acedGetInt(L"\nN: ", &i), RTNORM);
    EXPECT_EQ(i, 42);
    acedInitGet(RSG_NONULL, nullptr);
    EXPECT_EQ(acedGetInt(L"\nN: ", &i), RTNORM) << "Enter is refused with RSG_NONULL";
    EXPECT_EQ(i, 7);
    acedInitGet(0, L"last");
    EXPECT_EQ(acedGetInt(L"\nN: ", &i), RTKWORD);
}

TEST_F(EdInput, StringsWithAndWithoutBlanks) {
    m_input.push(L"two words").push(L"one two").push(L"abcdefghij");
    ACHAR buf[132];
    // With 0 as the first argument a blank ends the answer, so "two words" serves two requests.
    // With 1 only the end of the line does, and "one two" arrives whole.
    EXPECT_EQ(acedGetString(0, L"\nName: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"two");
    // The rest of the line answers the next request.
    EXPECT_EQ(acedGetString(0, L"\nName: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"words");
    EXPECT_EQ(acedGetString(1, L"\nText: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"one two");
    ACHAR small[5];
    // The size counts the terminator: five elements hold four characters of "abcdefghij" and the
    // closing zero. The cut is reported by the result code, but the buffer is still a valid
    // string.
    EXPECT_EQ(acedGetString(1, L"\nText: ", small, 5), RTINPUTTRUNCATED);
    EXPECT_STREQ(small, L"abcd");
}

// An opening quote makes blanks part of the answer until the closing quote or the end of the line.
// The closing quote ends the answer by itself, so "a" in quotes followed directly by b gives two
// answers. An empty pair of quotes, or one lone quote, is one empty answer and not nothing.
TEST_F(EdInput, QuotedAnswersKeepTheirBlanks) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> answers;
    } cases[] = {
        {L"\"C:\\my drawings\\a b.dwg\" next", {L"C:\\my drawings\\a b.dwg", L"next"}},
        {L"plain \"x  y\"", {L"plain", L"x  y"}},
        {L"\"\" after", {L"", L"after"}},
        {L"\"left open to the end", {L"left open to the end"}},
        {L"\"a\"b", {L"a", L"b"}},
        {L"\"", {L""}},
    };
    for (const auto& c : cases) {
        m_input.push(c.line);
        // The inner loop makes one request per expected answer, all fed from the single line
        // pushed above.
        for (const std::wstring& expected : c.answers) {
            ACHAR buf[132];
            EXPECT_EQ(acedGetString(0, L"\nName: ", buf), RTNORM) << c.line;
            EXPECT_EQ(std::wstring(buf), expected) << c.line;
        }
        // Nothing of the line is left over for the next request.
        m_input.push(L"sentinel");
        // A leftover piece of the line, even an empty one, would be returned here in place of the
        // sentinel and would also shift the answers of the following case.
        ACHAR buf[132];
        EXPECT_EQ(acedGetString(0, L"\nName: ", buf), RTNORM);
        EXPECT_STREQ(buf, L"sentinel") << c.line;
    }
    // The same rule holds for text queued to the command line.
    ASSERT_EQ(
        acDocManager->sendStringToExecute(acDocManager->curDocument(), L"\"q r\" s\n", false, false, false),
        Acad::eOk);
    ACHAR buf[132];
    // The scripted input is used up by now, so these two requests are answered from the queued
    // text. The line feed after s completes the second answer.
    EXPECT_EQ(acedGetString(0, L"\nName: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"q r");
    EXPECT_EQ(acedGetString(0, L"\nName: ", buf), RTNORM);
    EXPECT_STREQ(buf, L"s");
}

// Programs type a carriage return for Enter as well as a line feed (a
// menu's ^M), and ESC or Ctrl+C (a menu's ^C) to cancel.
TEST_F(EdInput, QueuedTextEndsAnswersAtEveryEnterForm) {
    // A carriage return with a line feed after it counts as one Enter, but two carriage returns in
    // a row are two, which gives the empty answer between a and b. An Enter directly after a
    // closing quote belongs to that quoted answer and adds no empty one. In the last row "40,10"
    // has no line end before the first \x03, so it is lost: two cancels follow, then k and 2.
    struct Case {
        const wchar_t* text;
        int cronly;
        std::vector<std::wstring> answers; // "<CAN>": the request is cancelled
    } cases[] = {
        {L"a\rb\r\nc\n", 0, {L"a", L"b", L"c"}},
        {L"a\r\rb\r", 0, {L"a", L"", L"b"}},
        {L"x y\rz w\r\n", 1, {L"x y", L"z w"}},
        {L"\"q r\"\rs\r", 0, {L"q r", L"s"}},
        {L"\x03\x03k\r", 0, {L"<CAN>", L"<CAN>", L"k"}},
        // A cancel drops the unfinished answer before it and keeps the line ends after it.
        {L"40,10\x03\x03k\r2\r", 0, {L"<CAN>", L"<CAN>", L"k", L"2"}},
    };
    AcApDocument* doc = acDocManager->curDocument();
    for (const Case& c : cases) {
        ASSERT_EQ(acDocManager->sendStringToExecute(doc, c.text, false, false, false), Acad::eOk);
        for (const std::wstring& expected : c.answers) {
            // Zeroed so that a request which writes nothing compares as an empty string and not as
            // leftover memory.
            ACHAR buf[132] = {};
            const int rc = acedGetString(c.cronly, L"\nName: ", buf);
            // The result code is folded into the text, so that one list can hold cancels and
            // answers in the order they must come.
            EXPECT_EQ(rc == RTCAN ? std::wstring(L"<CAN>") : std::wstring(buf), expected) << c.text;
        }
        // An answer too many in the queue would pass unnoticed in the loop above, which only asks
        // as often as answers are expected.
        EXPECT_TRUE(ed::docState(doc).pendingInput.empty()) << c.text;
        // Emptied even when the check above has failed, since that check does not stop the test
        // and the rest would answer the next case.
        ed::docState(doc).pendingInput.clear();
    }
}

// The typed "n" is given back as "Nein", the spelling in the list, so callers can compare with the
// listed word whatever was typed. "maybe" is refused within the second call, which goes on to "j".
// Enter and cancel then end the last two calls with their own codes.
TEST_F(EdInput, KwordReturnsTheListedKeyword) {
    m_input.push(L"n").push(L"maybe").push(L"j").enter().cancel();
    ACHAR kw[20];
    acedInitGet(0, L"Ja Nein");
    EXPECT_EQ(acedGetKword(L"\n[Ja/Nein]: ", kw), RTNORM);
    EXPECT_STREQ(kw, L"Nein");
    // The list holds for one request, so it is set again before each call. With flags of 0 Enter
    // is permitted, which the third call relies on for RTNONE.
    acedInitGet(0, L"Ja Nein");
    EXPECT_EQ(acedGetKword(L"\n[Ja/Nein]: ", kw), RTNORM);
    EXPECT_STREQ(kw, L"Ja") << "an unknown word is refused and asked again";
    EXPECT_NE(transcript().find(L"Invalid option keyword."), std::wstring::npos);
    acedInitGet(0, L"Ja Nein");
    EXPECT_EQ(acedGetKword(L"\n[Ja/Nein]: ", kw), RTNONE);
    acedInitGet(0, L"Ja Nein");
    EXPECT_EQ(acedGetKword(L"\n[Ja/Nein]: ", kw), RTCAN);
}

// Every getter refuses a value out of range at its prompt ("Value out of
// range.") and asks again; the next answer is taken.
TEST_F(EdInput, ValuesOutOfRangeAreAskedAgain) {
    ads_point p = {0, 0, 0};
    ads_real r = 0;
    // The base lies at the very edge of the accepted range. The row for a distance by two points
    // needs this: -1e150,0 is a valid point by itself, but the distance from the base is 2e150,
    // which is too large.
    const ads_point base = {1e150, 0, 0};
    struct Case {
        const char* what;
        const wchar_t* refused;
        const wchar_t* taken;
        // The calls are wrapped in functions so that one loop can drive getters with different
        // signatures. They write to p and r by reference, and the values are not looked at
        // afterwards.
        std::function<int()> ask;
    } cases[] = {
        {"point", L"1e200,0", L"1,1", [&] { return acedGetPoint(nullptr, L"", p); }},
        {"relative point", L"@1e308,0", L"1,1", [&] { return acedGetPoint(base, L"", p); }},
        {"corner", L"-1e308,-1e308", L"1,1", [&] { return acedGetCorner(base, L"", p); }},
        {"distance", L"1e308", L"2", [&] { return acedGetDist(nullptr, L"", &r); }},
        {"distance by two points", L"-1e150,0", L"2", [&] { return acedGetDist(base, L"", &r); }},
        {"real", L"1e151", L"2", [&] { return acedGetReal(L"", &r); }},
        {"angle", L"1e308", L"2", [&] { return acedGetAngle(nullptr, L"", &r); }},
        {"orientation", L"-1e200", L"2", [&] { return acedGetOrient(nullptr, L"", &r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or the message of an earlier one would satisfy the search below.
        ed::session().clearTranscript();
        m_input.push(c.refused).push(c.taken);
        // Each keyword and arbitrary input too: a number out of range is neither.
        acedInitGet(RSG_OTHER, L"Start");
        // RSG_OTHER lets a getter hand back unrecognised text as arbitrary input. RTNORM shows
        // that the number was refused before that could happen and that the second answer was
        // used.
        EXPECT_EQ(c.ask(), RTNORM);
        EXPECT_NE(transcript().find(L"Value out of range."), std::wstring::npos) << transcript();
    }
}

TEST_F(EdInput, DistancesAndAngles) {
    m_input.push(L"0,0").push(L"3,4").push(L"90").push(L"1,1");
    ads_real d = 0;
    // Without a base point the distance can be given by two points: 0,0 serves as the first and
    // 3,4 as the second, which gives 5. One call uses both entries.
    EXPECT_EQ(acedGetDist(nullptr, L"\nDistance: ", &d), RTNORM);
    EXPECT_DOUBLE_EQ(d, 5);
    ads_real a = 0;
    // A typed angle is read in degrees and returned in radians, so 90 becomes half of pi.
    EXPECT_EQ(acedGetAngle(nullptr, L"\nAngle: ", &a), RTNORM);
    EXPECT_NEAR(a, AcGe::kHalfPi, 1e-12);
    ads_point base = {0, 0, 0};
    // With a base point the answer may be a point, and the angle is the direction to it: from 0,0
    // to 1,1 is 45 degrees, a quarter of pi.
    EXPECT_EQ(acedGetOrient(base, L"\nAngle: ", &a), RTNORM);
    EXPECT_NEAR(a, AcGe::kPi / 4, 1e-12);
}

TEST_F(EdInput, PointsAreInTheCurrentUcs) {
    // Move the UCS origin to 100,0: a typed 1,1 is the world point 101,1.
    m_input.push(L"_o").push(L"100,0").push(L"1,1");
    // The command takes the first two entries, the option and the new origin. "1,1" stays in the
    // queue for the point request that follows, so the order of the pushes matters.
    ed::session().runCommand(L"_ucs");
    ads_point p, w;
    ASSERT_EQ(acedGetPoint(nullptr, L"", p), RTNORM);
    // The last argument says that p is a point and not a vector. A vector would ignore the
    // origin's shift and stay at 1,1.
    ASSERT_TRUE(acdbUcs2Wcs(p, w, false));
    EXPECT_DOUBLE_EQ(w[0], 101);
    EXPECT_DOUBLE_EQ(w[1], 1);
    ads_point back;
    acdbWcs2Ucs(w, back, false);
    EXPECT_DOUBLE_EQ(back[0], 1);
}

// Both callbacks write to one string, so the log shows their order as well as their arguments.
class RecordingContextReactor : public AcEdInputContextReactor {
public:
    void beginGetPoint(const AcGePoint3d*, const ACHAR* prompt, int, const ACHAR*) override {
        log += L"begin:" + std::wstring(prompt) + L";";
    }
    void endGetPoint(int rc, const AcGePoint3d& p, const ACHAR*) override {
        // The x value is cut to a whole number to keep the log text short and exact; y and z are
        // not recorded.
        log += L"end:" + std::to_wstring(rc) + L":" + std::to_wstring(static_cast<int>(p.x)) + L";";
    }
    std::wstring log;
};

// Moves a point to the nearest multiple of ten in x and y and sets z to 0. For 13,27 the quotients
// 1.3 and 2.7 round to 1 and 3, giving 10,30. A half rounds away from zero, so 5 goes to 10 and -5
// to -10.
class SnapToTen : public AcEdInputPointFilter {
public:
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint& in, AcEdInputPointFilterResult& out) override {
        const AcGePoint3d& p = in.computedPoint();
        out.setNewPoint(AcGePoint3d(std::round(p.x / 10) * 10, std::round(p.y / 10) * 10, 0));
        return Acad::eOk;
    }
};

TEST_F(EdInput, PointFiltersAndContextReactors) {
    RecordingContextReactor r;
    SnapToTen f, other;
    AcEdInputPointManager* ipm = m_doc->inputPointManager();
    ASSERT_EQ(ipm->addInputContextReactor(&r), Acad::eOk);
    ASSERT_EQ(ipm->registerPointFilter(&f), Acad::eOk);
    // Only one filter can be registered at a time. The second is turned away and the first stays
    // in effect, to be removed by revertPointFilter.
    EXPECT_EQ(ipm->registerPointFilter(&other), Acad::eIllegalReplacement);
    m_input.push(L"13,27");
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 30);
    // 5100 is the value of RTNORM. The x of 10 instead of the typed 13 shows that the reactor is
    // told the filtered point, the same one the caller gets.
    EXPECT_EQ(r.log, L"begin:P: ;end:5100:10;");
    // The filter and the reactor are locals that the document's manager knows by address, so both
    // are taken out before they go out of scope.
    EXPECT_EQ(ipm->revertPointFilter(), Acad::eOk);
    EXPECT_EQ(ipm->removeInputContextReactor(&r), Acad::eOk);
}

} // namespace

namespace {

// The UTF-8 byte-order mark is not part of the first line, and both \r\n and \n end a line. An
// empty line is kept as an empty text, which stands for Enter. A line of ^C becomes a cancel and a
// leading ~ marks a cursor sample. The last line counts although no line end follows it.
TEST(EdScriptInput, LinesMarkersAndEncoding) {
    std::string bytes = "\xEF\xBB\xBF_line\r\n0,0\n\n^C\n~5,5\nM\xC3\xBC"
                        "ller";
    ed::ScriptInput s(bytes);
    struct Want {
        ed::InputLine::Kind kind;
        const wchar_t* text;
    } want[] = {{ed::InputLine::Kind::Text, L"_line"}, {ed::InputLine::Kind::Text, L"0,0"},
                {ed::InputLine::Kind::Text, L""},      {ed::InputLine::Kind::Cancel, L""},
                {ed::InputLine::Kind::Sample, L"5,5"}, {ed::InputLine::Kind::Text, L"M\u00fcller"}};
    for (const auto& w : want) {
        auto line = s.next(L"");
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->kind, w.kind);
        EXPECT_EQ(line->text, w.text);
    }
    EXPECT_FALSE(s.next(L"").has_value());
    // The empty line and the ^C line are counted too, and reading past the end does not raise the
    // number.
    EXPECT_EQ(s.lineNumber(), 6);
}

// Scripts in other encodings: Windows-1252 when the bytes are no UTF-8,
// UTF-16 by its byte-order mark; what cannot be taken as text, and lines
// beyond the bound, are refused whole.
TEST(EdScriptInput, EncodingsAndRefusals) {
    // The length is given because the bytes contain zeros; a string built from the literal alone
    // would stop after the M. The last four bytes are the pair D83D DE00, which makes the single
    // character U+1F600.
    const std::string utf16le("\xFF\xFE"
                              "M\0\xFC\0l\0\n\0=\0>\0 \0=\xD8\0\xDE",
                              20);
    const std::string utf16be("\xFE\xFF"
                              "\0M\0\xFC\0l",
                              8);
    // In the first row FC followed by a plain letter is not valid UTF-8, so the bytes are read as
    // Windows-1252, where 80 is the euro sign.
    struct Case {
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"M\xFCller\r\n\x80 5", {L"M\u00fcller", L"\u20ac 5"}},
        {utf16le, {L"M\u00fcl", L"=> \U0001F600"}},
        {utf16be, {L"M\u00fcl"}},
    };
    for (const Case& c : cases) {
        ed::ScriptInput s(c.bytes);
        EXPECT_EQ(s.error(), "");
        for (const std::wstring& want : c.lines) {
            auto line = s.next(L"");
            ASSERT_TRUE(line.has_value());
            EXPECT_EQ(line->text, want);
        }
        EXPECT_FALSE(s.next(L"").has_value());
    }
    // The text ends in D800, the first half of a surrogate pair with no second half after it.
    const std::string lone("\xFF\xFE"
                           "a\0\x00\xD8",
                           6);
    std::string longLine = "_line\n";
    longLine.append(ed::kMaxInputLine + 1, 'x').append("\n");
    const std::pair<std::string, std::string> refused[] = {
        {lone, "not valid UTF-16 text"},
        {std::string("\xFF\xFE"
                     "a",
                     3),
         "not valid UTF-16 text"},
        {longLine, "line 2 is longer than 1048576 characters"},
    };
    for (const auto& [bytes, why] : refused) {
        ed::ScriptInput s(bytes);
        EXPECT_EQ(s.error(), why);
        // Nothing is handed out after a refusal, not even the valid lines ahead of the bad one, so
        // no part of such a script is run.
        EXPECT_FALSE(s.next(L"").has_value());
    }
}

} // namespace

namespace {

// Every input function against Enter, Esc and a keyword.
TEST_F(EdInput, ResultCodesOfEveryInputFunction) {
    using Fn = std::function<int()>;
    ads_point base = {0, 0, 0}, pt;
    ads_real r;
    int i;
    ACHAR buf[64];
    ads_name en;
    // Two rows differ from the rest. For GetKword a keyword is the normal answer, hence RTNORM.
    // GetString takes Enter as an empty string and "xyz" as plain text, so it returns RTNORM for
    // both.
    struct Case {
        const char* name;
        Fn call;
        int enter, keyword;
    } cases[] = {
        {"GetPoint", [&] { return acedGetPoint(nullptr, L"", pt); }, RTNONE, RTKWORD},
        {"GetCorner", [&] { return acedGetCorner(base, L"", pt); }, RTNONE, RTKWORD},
        {"GetDist", [&] { return acedGetDist(nullptr, L"", &r); }, RTNONE, RTKWORD},
        {"GetAngle", [&] { return acedGetAngle(nullptr, L"", &r); }, RTNONE, RTKWORD},
        {"GetOrient", [&] { return acedGetOrient(nullptr, L"", &r); }, RTNONE, RTKWORD},
        {"GetReal", [&] { return acedGetReal(L"", &r); }, RTNONE, RTKWORD},
        {"GetInt", [&] { return acedGetInt(L"", &i); }, RTNONE, RTKWORD},
        {"GetKword", [&] { return acedGetKword(L"", buf); }, RTNONE, RTNORM},
        {"GetString", [&] { return acedGetString(0, L"", buf); }, RTNORM, RTNORM},
        {"EntSel", [&] { return acedEntSel(L"", en, pt); }, RTNONE, RTKWORD},
    };
    for (const auto& c : cases) {
        // The same three entries serve each function. The keyword list is set again before each
        // call, since it does not outlast one request.
        m_input.enter().cancel().push(L"xyz");
        acedInitGet(0, L"Xyz");
        EXPECT_EQ(c.call(), c.enter) << c.name << " Enter";
        acedInitGet(0, L"Xyz");
        EXPECT_EQ(c.call(), RTCAN) << c.name << " Esc";
        acedInitGet(0, L"Xyz");
        EXPECT_EQ(c.call(), c.keyword) << c.name << " keyword";
        // An empty queue shows that no call asked twice or skipped an entry; anything left would
        // shift the codes of the next function.
        EXPECT_EQ(m_input.remaining(), 0u) << c.name;
    }
    // A corner needs its base point.
    EXPECT_EQ(acedGetCorner(nullptr, L"", pt), RTERROR);
}

} // namespace

namespace {

// A source whose wait runs a command of its own, as a serving host does for
// text another process sends meanwhile: it pushes sources on top of the one
// being read, then gives a line of two answers.
class ReentrantInput : public ed::InputSource {
public:
    std::optional<ed::InputLine> next(const std::wstring&) override {
        if (m_given) return std::nullopt;
        // Set before the nested commands run: a read that comes back to this source meanwhile gets
        // the end of input and does not start the whole sequence again.
        m_given = true;
        ed::Session& s = ed::session();
        // The session is given the addresses of these elements, so the container must not change
        // until they are popped. Eight of them make the session's list of sources grow during the
        // outer read, which would break a reader that kept a reference into a container that moves
        // its elements.
        std::deque<ed::QueueInput> more(8);
        for (ed::QueueInput& q : more)
            s.pushInput(&q);
        // The empty last entry is the Enter that ends the line command after its two points.
        ed::QueueInput nested{L"_line", L"0,0", L"10,0", L""};
        s.pushInput(&nested);
        s.runCommandLoop();
        // The nested sources are locals, so they are popped before this method returns, in the
        // reverse of the order they were pushed.
        s.popInput(&nested);
        for (auto it = more.rbegin(); it != more.rend(); ++it)
            s.popInput(&*it);
        return ed::InputLine{ed::InputLine::Kind::Text, L"first second"};
    }
    int lineNumber() const override { return 3; }

private:
    bool m_given = false;
};

} // namespace

TEST_F(EdInput, SourcesPushedWhileALineIsReadLeaveThatReadIntact) {
    ReentrantInput reentrant;
    ed::session().pushInput(&reentrant);
    ACHAR first[64] = {};
    ACHAR second[64] = {};
    // This request triggers the nested run. The one after it must be served from the rest of the
    // same line, because the source gives no second line.
    EXPECT_EQ(acedGetString(0, L"\nA: ", first), RTNORM);
    EXPECT_EQ(acedGetString(0, L"\nB: ", second), RTNORM);
    ed::session().popInput(&reentrant);
    EXPECT_STREQ(first, L"first");
    EXPECT_STREQ(second, L"second") << "the rest of the line stays with its source";
    EXPECT_EQ(entityCount(), 1) << "the command run during the wait drew its line";
}
