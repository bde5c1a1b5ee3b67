// The utilities service: mass-property text and its pending marker and axes,
// the Enter snap, the UCS codes and their OSMODE, the LISP hand-over and the
// codes without a service.
#include <cmath>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "DaUtilities.h"
#include "EngineFixture.h"
#include "engine/input/GetLogicalPoint.h"
#include "engine/core/MassPropRecord.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxClass.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/resbuf.h"
#include "ed/DocState.h"
#include "ed/aced.h"
#include "testsupport/ResetHooks.h"

namespace {

// The record is reached through a static Instance(), so an area or a pending flag left by one test
// would show up in the text of the next one. Destroying it gives a fresh record.
const cvtest::Reset kMassProps([] { MassPropRecord::Destroy(); });
// A global as well. 9 is also the value code 4 falls back to when its text starts with no usable
// digit.
const cvtest::Reset kEnterSnapMode([] { EnterSnapMode = 9; });

class UtilitiesService : public EngineTest {
protected:
    // Calls the service directly, past the dispatcher, so that a test can check the returned
    // number itself. The default text starts with no digit, which code 4 reads as 9.
    int Execute(int code, const wchar_t* args = L"arg") {
        return Dispatcher()->GetService(5)->Execute(code, args);
    }
    CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    short Osmode() {
        resbuf rb{};
        acedGetVar(L"OSMODE", &rb);
        return rb.resval.rint;
    }
    void SetOsmode(short v) {
        resbuf rb{};
        // The value sits in a union, so restype has to say that rint is the member in use.
        rb.restype = RTSHORT;
        rb.resval.rint = v;
        acedSetVar(L"OSMODE", &rb);
    }
    // Entities of model space, counted by class name.
    int CountEntities(const wchar_t* className) {
        int n = 0;
        // The status is checked here, so a walk that fails shows as a failure and not as a
        // plausible count of 0. Names are compared exactly: an entity of a derived class is not
        // counted.
        EXPECT_EQ(
            ForEachModelEntity([&](AcDbEntity* ent) { n += std::wstring(ent->isA()->name()) == className; }),
            Acad::eOk);
        return n;
    }
};

TEST_F(UtilitiesService, MassPropTextInDrawingUnitsWithTheUnitOfDimlfac) {
    // DIMLFAC 0.001, DIMDEC 2, scale 10: k = 0.01, 1000 units^2 -> 0.10 m^2.
    Db()->setDimlfac(0.001);
    Db()->setDimdec(2);
    Vars()->SetScale(10.0, true);
    MassPropRecord* rec = MassPropRecord::Instance();
    // Areas scale with the square of k, lengths with k itself: 1000 * 0.01 * 0.01 = 0.10 and 250 *
    // 0.01 = 2.50.
    rec->area = 1000.0;
    rec->perimeter = 250.0;
    std::wstring text;
    EXPECT_TRUE(DaUtilities::FormatMassProps(text, false));
    EXPECT_EQ(text, L"Area: 0.10 m^2\nPerimeter: 2.50 m\n");

    // Bit 8 alone selects the moments, which this test leaves at zero. With the second argument
    // true the line ends become \P, the paragraph code of MText, instead of a newline.
    Vars()->SetMassPropMode(8, true);
    text.clear();
    EXPECT_TRUE(DaUtilities::FormatMassProps(text, true));
    EXPECT_EQ(text, L"Moments of inertia: X: 0.00 m^4\\P    Y: 0.00 m^4\\P");

    Vars()->SetMassPropMode(0, true);
    text.clear();
    EXPECT_FALSE(DaUtilities::FormatMassProps(text, false));
    EXPECT_TRUE(text.empty());
}

TEST_F(UtilitiesService, PendingMarkerAndAxesAreDrawnOncePerRegion) {
    Vars()->SetMassPropMode(4 | 16, true);
    Vars()->SetCreateMarkerMode(1, true);
    Vars()->SetCreateAxisMode(1, true);
    MassPropRecord* rec = MassPropRecord::Instance();
    rec->centroid = AcGePoint3d(5, 5, 0);
    rec->markerPending = true;
    rec->axesPending = true;
    // Lines and points are summed because the marker and the axes may add to either class. Only
    // the growth from here on counts.
    const int before = CountEntities(L"AcDbLine") + CountEntities(L"AcDbPoint");
    std::wstring text;
    ASSERT_TRUE(DaUtilities::FormatMassProps(text, false));
    // Drawing clears both flags, and the cleared flags are what keep the second call below from
    // drawing again.
    EXPECT_FALSE(rec->markerPending);
    EXPECT_FALSE(rec->axesPending);
    const int drawn = CountEntities(L"AcDbLine") + CountEntities(L"AcDbPoint") - before;
    EXPECT_GE(drawn, 3) << "a marker and two centre axes";
    EXPECT_NE(text.find(L"Centroid: X: 5.00 Y: 5.00 \n"), std::wstring::npos) << text;

    // Later outputs only print.
    ASSERT_TRUE(DaUtilities::FormatMassProps(text, false));
    EXPECT_EQ(CountEntities(L"AcDbLine") + CountEntities(L"AcDbPoint") - before, drawn);

    // Code 19 resets the record and the status; code 20 then shows zeros.
    rec->area = 7.0;
    // The status and the area are set to something other than their reset values first, so that
    // the checks after code 19 prove a change.
    Vars()->SetMassPropStatus(true, true);
    Vars()->SetMassPropMode(3, true);
    EXPECT_EQ(Execute(19), 0);
    EXPECT_FALSE(TheCorvaneVars(AcDb::kForRead)->GetMassPropStatus(true));
    // rec was fetched before code 19 ran, so the record has to be cleared in place. Destroying it
    // there would leave this pointer dangling.
    EXPECT_EQ(rec->area, 0.0);
    EXPECT_EQ(rec->centroid, AcGePoint3d(0, 0, 0));
    ed::session().clearTranscript();
    EXPECT_EQ(Execute(20), 0);
    EXPECT_EQ(Count(L"** Berechnungsmodul:\n\nArea: 0.00 mm^2\nPerimeter: 0.00 mm\n **"), 1) << Transcript();
}

TEST_F(UtilitiesService, EnterSnapFromTheFirstDigit) {
    const struct {
        const wchar_t* args;
        // Only the first character counts: "0abc" gives 0, while a letter or an empty text gives
        // 9.
        int mode;
    } cases[] = {{L"7", 7}, {L"0abc", 0}, {L"8", 8}, {L"9", 9}, {L"x", 9}, {L"", 9}, {L"arg", 9}};
    for (const auto& c : cases) {
        // No row expects 3, so a 9 afterwards was written by the service and not just left
        // standing.
        EnterSnapMode = 3;
        EXPECT_EQ(Execute(4, c.args), 0);
        EXPECT_EQ(EnterSnapMode, c.mode) << std::string(c.args, c.args + std::wcslen(c.args));
    }
}

TEST_F(UtilitiesService, UcsByZAxisKeepsTheWholeOsmode) {
    // 16384 is the OSMODE bit that suppresses running snaps. The second value, 16389, shows that
    // this bit survives along with the snap modes.
    for (short osmode : {short(3), short(16384 | 5)}) {
        SetOsmode(osmode);
        EXPECT_EQ(Execute(8), 0);
        EXPECT_TRUE(TheAcadDb()->GetUcsNormal().isEqualTo(AcGeVector3d(0, -1, 0))) << osmode;
        EXPECT_EQ(Osmode(), osmode);
        // Code 10 brings the normal back to world Z, so the second round starts from the same UCS
        // as the first.
        EXPECT_EQ(Execute(10), 0);
        EXPECT_TRUE(TheAcadDb()->GetUcsNormal().isEqualTo(AcGeVector3d(0, 0, 1)));
        EXPECT_EQ(Osmode(), osmode);
    }
}

TEST_F(UtilitiesService, UcsBackToTheStandardXDirection) {
    // Standard already: turned by 0 degrees.
    EXPECT_EQ(Execute(13, L"0"), 0);
    EXPECT_TRUE(Db()->ucsxdir().isEqualTo(AcGeVector3d(1, 0, 0)));
    // Turned by 30 degrees about Z, then back.
    Run(L"_ucs", {L"_z", L"30"});
    // Guards the next step: the X direction is now about (0.87, 0.5, 0), so code 13 has something
    // to turn back.
    EXPECT_FALSE(Db()->ucsxdir().isEqualTo(AcGeVector3d(1, 0, 0)));
    EXPECT_EQ(Execute(13, L"0"), 0);
    EXPECT_TRUE(Db()->ucsxdir().isEqualTo(AcGeVector3d(1, 0, 0)));
    // Any other text runs the chart that turns the UCS by a picked line.
    Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0)));
    ed::session().clearTranscript();
    // The pick is the middle of the line from 0,0 to 0,10, which is why the X direction ends as
    // (0, 1, 0).
    QueueAnswers({L"0,5"}, false);
    // The chart resumes what was remembered itself: the request answers 1.
    EXPECT_EQ(Execute(13, L"1"), 1);
    EXPECT_EQ(Count(L"** Not implemented yet **"), 0);
    EXPECT_TRUE(Db()->ucsxdir().isEqualTo(AcGeVector3d(0, 1, 0))) << Transcript();
}

TEST_F(UtilitiesService, LispHandOverEscapesTheFileName) {
    std::wstring expr;
    ASSERT_TRUE(DaUtilities::LispStringCall(L"cv_insert_doc", L"C:\\temp\\a\"b.dwg", expr));
    // Each backslash and each quote of the name gets a backslash in front, as a LISP string needs
    // it.
    EXPECT_EQ(expr, L"(cv_insert_doc \"C:\\\\temp\\\\a\\\"b.dwg\")");

    // A reference to the session's own queue, so it shows what later requests add without being
    // fetched again.
    auto& queued = ed::session().doc().queuedExprs;
    queued.clear();
    EXPECT_EQ(Execute(7, L"c:\\tvx\\x.dwg"), 1);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], L"(cv_insert_contour \"c:\\\\tvx\\\\x.dwg\")");

    // A control character is refused: an alert and nothing queued.
    queued.clear();
    ed::session().clearTranscript();
    // The single backslash makes \t a tab in this literal, not a folder separator. That tab is the
    // control character.
    EXPECT_EQ(Execute(6, L"c:\ttemp"), 1);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(Count(L"Steuerzeichen"), 1);
}

TEST_F(UtilitiesService, MassPropTextIsAppendedWhole) {
    // Five long lines: more than the 512 characters of a fixed buffer.
    Db()->setDimdec(8);
    // 31 is 1 + 2 + 4 + 8 + 16, which selects all five lines.
    Vars()->SetMassPropMode(31, true);
    MassPropRecord* rec = MassPropRecord::Instance();
    // 1e80 written out has 81 digits before the point, and six such values carry the text past 512
    // characters.
    rec->area = rec->perimeter = rec->momentX = rec->momentY = rec->principalI = rec->principalJ = 1e80;
    const int before = CountEntities(L"AcDbMText");
    ed::session().clearTranscript();
    EXPECT_EQ(Execute(21), 1);
    EXPECT_EQ(CountEntities(L"AcDbMText"), before + 1);
    // The text is dragged into place by the editing commands' chart (here cancelled).
    EXPECT_EQ(Count(L"** Not implemented yet **"), 0);
    std::wstring contents;
    ASSERT_EQ(ForEachModelEntity([&](AcDbEntity* ent) {
                  if (auto* m = AcDbMText::cast(ent)) {
                      // contents() hands over a buffer that the caller owns, so it is copied and
                      // then freed with delete[].
                      ACHAR* text = m->contents();
                      contents = text;
                      delete[] text;
                  }
              }),
              Acad::eOk);
    EXPECT_GT(contents.size(), 512u);
    // The last line closes with a fourth-power unit and the paragraph code. Finding both at the
    // very end shows that the tail was not cut off.
    EXPECT_EQ(contents.substr(contents.size() - 4), L"^4\\P") << contents;
    EXPECT_NE(contents.find(L"Principal moments"), std::wstring::npos);

    // Nothing to show: nothing made.
    Vars()->SetMassPropMode(0, true);
    EXPECT_EQ(Execute(21), 0);
    EXPECT_EQ(CountEntities(L"AcDbMText"), before + 1);
}

TEST_F(UtilitiesService, CodesOutsideTheTableAreNotImplemented) {
    // The two codes directly beside the range: 21, used above, is still served.
    for (int code : {-1, 22}) {
        EXPECT_EQ(Execute(code), DirectAction::kNoSuchCode);
    }
    ed::session().clearTranscript();
    // The same unknown code sent through the dispatcher has to reach the user as exactly one
    // message.
    Dispatcher()->Dispatch(1005, 22, L"arg");
    EXPECT_EQ(Count(L"** Not implemented yet **"), 1);
}

} // namespace
