// System variables through resbufs: types, ranges, refusals, notifications.
#include "EdFixture.h"
#include "db/AcDbDatabaseReactor.h"
#include "ed/HostCommand.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Drives system variables through acedSetVar and acedGetVar with hand-built resbufs and checks the
// return codes, the stored values and the reactor calls that go with them. The later tests compare
// a variable with the database header in both directions: set the variable and read the header, or
// set the header and read the variable. Strings handed out by acedGetVar belong to the caller, so
// they are hung on a fresh node and released with it. VarLog joins both editor notifications in
// one string, which lets a test check their order as well as their outcome.
class VarLog : public AcEditorReactor {
public:
    void sysVarWillChange(const ACHAR* n) override { log += L"will:" + std::wstring(n) + L";"; }
    void sysVarChanged(const ACHAR* n, bool ok) override {
        log += std::wstring(n) + (ok ? L":ok;" : L":no;");
    }
    std::wstring log;
};

using EdSysVars = EdTest;

// The braces zero the fields first, so the link to a next item is null and the result is a list of
// one. It lives by value in the caller and must not go to acutRelRb, which frees allocated nodes.
resbuf shortRb(short v) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = v;
    return rb;
}

TEST_F(EdSysVars, TypesAndRefusals) {
    VarLog log;
    acedEditor->addReactor(&log);
    resbuf v = shortRb(3);
    EXPECT_EQ(acedSetVar(L"ucsicon", &v), RTNORM);
    resbuf out{};
    ASSERT_EQ(acedGetVar(L"UCSICON", &out), RTNORM);
    EXPECT_EQ(out.restype, RTSHORT);
    EXPECT_EQ(out.resval.rint, 3);

    // 16384 | 33 is 16417, which still fits a signed 16-bit short (at most 32767). POLYSIDES
    // appears twice to show a refusal and then a success on the same variable.
    struct Case {
        const wchar_t* name;
        resbuf value;
        int rc;
    } cases[] = {
        {L"POLYSIDES", shortRb(2), RTERROR}, // below 3
        {L"POLYSIDES", shortRb(1024), RTNORM}, {L"OSMODE", shortRb(16384 | 33), RTNORM},
        {L"NOSUCHVAR", shortRb(1), RTERROR},   {L"CMDACTIVE", shortRb(1), RTERROR}, // read only
        {L"UCSORG", shortRb(1), RTERROR},                                           // read only, and no point
    };
    for (auto& c : cases)
        EXPECT_EQ(acedSetVar(c.name, &c.value), c.rc) << c.name;

    resbuf real{};
    real.restype = RTREAL;
    real.resval.rreal = -1;
    EXPECT_EQ(acedSetVar(L"TEXTSIZE", &real), RTERROR);
    real.resval.rreal = 3.5;
    EXPECT_EQ(acedSetVar(L"TEXTSIZE", &real), RTNORM);
    ASSERT_EQ(acedGetVar(L"textsize", &out), RTNORM);
    // resval is a union, so the type is checked before the member that goes with it is read. The
    // same resbuf held a short a moment ago.
    EXPECT_EQ(out.restype, RTREAL);
    EXPECT_EQ(out.resval.rreal, 3.5);

    // 21 characters are the 13 of "will:UCSICON;" and the 8 of "UCSICON:", so the prefix ends just
    // before the outcome. It also shows that the name is reported in capitals although it was set
    // as "ucsicon".
    EXPECT_EQ(log.log.substr(0, 21), L"will:UCSICON;UCSICON:");
    // A refused value is still announced, with ok false; the POLYSIDES case with 2 sides leaves
    // this entry.
    EXPECT_NE(log.log.find(L"POLYSIDES:no;"), std::wstring::npos);
    acedEditor->removeReactor(&log);
}

TEST_F(EdSysVars, GlobalNamesWithUnderscore) {
    resbuf v = shortRb(0);
    // Set under one spelling and read under the other, so both must reach the same variable; the
    // second half swaps the two spellings.
    EXPECT_EQ(acedSetVar(L"_filedia", &v), RTNORM);
    resbuf out{};
    ASSERT_EQ(acedGetVar(L"FILEDIA", &out), RTNORM);
    EXPECT_EQ(out.resval.rint, 0);
    v = shortRb(1);
    EXPECT_EQ(acedSetVar(L"FILEDIA", &v), RTNORM);
    ASSERT_EQ(acedGetVar(L"_FileDia", &out), RTNORM);
    EXPECT_EQ(out.resval.rint, 1);
    // The underscore only marks a global name, it does not make an unknown one acceptable.
    EXPECT_EQ(acedGetVar(L"_nosuchvar", &out), RTERROR);
}

TEST_F(EdSysVars, StringsColoursAndPatterns) {
    // The 0 ends the argument list. The list is allocated, so it is released after the call
    // whatever acedSetVar returned.
    resbuf* s = acutBuildList(RTSTR, L"256", 0);
    EXPECT_EQ(acedSetVar(L"CECOLOR", s), RTNORM);
    acutRelRb(s);
    resbuf out{};
    ASSERT_EQ(acedGetVar(L"CECOLOR", &out), RTNORM);
    ASSERT_EQ(out.restype, RTSTR);
    // Colour number 256 is stored under its name, so the text read back differs from the text set.
    EXPECT_STREQ(out.resval.rstring, L"BYLAYER");
    // The string belongs to the caller: release it the resbuf way.
    resbuf* own = acutNewRb(RTSTR);
    // out itself is on the stack and cannot be released; with its string moved to an allocated
    // node, acutRelRb frees node and string together.
    own->resval.rstring = out.resval.rstring;
    acutRelRb(own);

    resbuf* pat = acutBuildList(RTSTR, L"NOSUCHPATTERN", 0);
    EXPECT_EQ(acedSetVar(L"HPNAME", pat), RTERROR) << "an unknown hatch pattern is refused";
    acutRelRb(pat);
    pat = acutBuildList(RTSTR, L"ansi31", 0);
    EXPECT_EQ(acedSetVar(L"HPNAME", pat), RTNORM);
    acutRelRb(pat);
}

TEST_F(EdSysVars, PatternNamesTheHostAccepts) {
    // A custom pattern in its own file on the support path, and one that the
    // file defines under another name only.
    {
        std::FILE* f = std::fopen((std::filesystem::current_path() / "MyPat.pat").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Each pattern is a header line starting with * and then its line families: angle, origin,
        // offset. MYPAT has one family at 45 degrees, .125 apart.
        std::fputs("*MYPAT, custom lines\r\n45, 0,0, 0,.125\r\n*OTHER\r\n0, 0,0, 0,1\r\n", f);
        // Closing flushes the text to disk, which must happen before the first lookup of the
        // pattern.
        std::fclose(f);
    }
    // An accepted name is kept as typed, with its case and underscore, except that "." stores an
    // empty string. A null in stored marks a refused name.
    struct Case {
        const wchar_t* set;
        int rc;
        const wchar_t* stored;
    } cases[] = {
        {L"_U", RTNORM, L"_U"},
        {L"U", RTNORM, L"U"},
        {L"_SOLID", RTNORM, L"_SOLID"},
        {L"ansi31", RTNORM, L"ansi31"},
        {L"_AR-CONC", RTNORM, L"_AR-CONC"},
        {L"mypat", RTNORM, L"mypat"},
        {L".", RTNORM, L""},
        {L"", RTNORM, L""},
        {L"OTHER", RTERROR, nullptr},
        {L"_", RTERROR, nullptr},
        {L"NO SUCH", RTERROR, nullptr},
        {L"NOSUCHPATTERN", RTERROR, nullptr},
        {L"..\\MYPAT", RTERROR, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set);
        // Every round starts from ANSI37, so a refusal can be seen to keep the old value and no
        // case can pass on what the round before it left.
        resbuf* pat = acutBuildList(RTSTR, L"ANSI37", 0);
        ASSERT_EQ(acedSetVar(L"HPNAME", pat), RTNORM);
        acutRelRb(pat);
        pat = acutBuildList(RTSTR, c.set, 0);
        EXPECT_EQ(acedSetVar(L"HPNAME", pat), c.rc);
        acutRelRb(pat);
        resbuf out{};
        ASSERT_EQ(acedGetVar(L"HPNAME", &out), RTNORM);
        // Null and the empty string are different expectations here: null means that ANSI37 must
        // still be there, the empty string that the pattern was cleared.
        EXPECT_STREQ(out.resval.rstring, c.stored ? c.stored : L"ANSI37");
        resbuf* own = acutNewRb(RTSTR);
        own->resval.rstring = out.resval.rstring;
        acutRelRb(own);
    }
}

TEST_F(EdSysVars, DrawingVariablesFollowTheDocument) {
    resbuf real{};
    real.restype = RTREAL;
    // 7 is chosen to differ from the 2.5 a new drawing starts with, so the two documents can be
    // told apart.
    real.resval.rreal = 7;
    ASSERT_EQ(acedSetVar(L"TEXTSIZE", &real), RTNORM);
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    // Read without any switch: the new document is already the current one and shows its own
    // value, not the 7 set before.
    EXPECT_EQ(ed::SysVars::instance().real(L"TEXTSIZE"), 2.5);
    acDocManager->setCurDocument(m_doc);
    EXPECT_EQ(ed::SysVars::instance().real(L"TEXTSIZE"), 7);
}

} // namespace

namespace {

TEST_F(EdSysVars, HeaderVariablesLiveInTheDatabase) {
    resbuf real{};
    real.restype = RTREAL;
    real.resval.rreal = 5;
    ASSERT_EQ(acedSetVar(L"TEXTSIZE", &real), RTNORM);
    EXPECT_EQ(db()->textsize(), 5);
    // Changed behind the variable's back, in the database; acedGetVar must read it from there and
    // not from a copy of its own.
    db()->setLimmax(AcGePoint2d(100, 50));
    resbuf out{};
    ASSERT_EQ(acedGetVar(L"LIMMAX", &out), RTNORM);
    EXPECT_EQ(out.restype, RTPOINT);
    EXPECT_EQ(out.resval.rpoint[0], 100);

    resbuf* layer = acutBuildList(RTSTR, L"NO_SUCH_LAYER", 0);
    EXPECT_EQ(acedSetVar(L"CLAYER", layer), RTERROR) << "a layer that does not exist";
    acutRelRb(layer);
    // Layer 0 exists in every drawing, so this name needs no preparation.
    layer = acutBuildList(RTSTR, L"0", 0);
    EXPECT_EQ(acedSetVar(L"CLAYER", layer), RTNORM);
    acutRelRb(layer);

    // Arrow blocks and the dimension text's pattern: what the database holds.
    auto text = [](const ACHAR* name) {
        // With restype zeroed, the test for a string to free below has a defined value even when
        // acedGetVar fails.
        resbuf value{};
        std::wstring t =
            acedGetVar(name, &value) == RTNORM && value.restype == RTSTR ? value.resval.rstring : L"<none>";
        if (value.restype == RTSTR) {
            resbuf* own = acutNewRb(RTSTR);
            own->resval.rstring = value.resval.rstring;
            acutRelRb(own);
        }
        return t;
    };
    EXPECT_EQ(text(L"DIMBLK1"), L"");
    ASSERT_EQ(db()->setDimblk1(L"_DOT"), Acad::eOk);
    ASSERT_EQ(db()->setDimpost(L"<>mm"), Acad::eOk);
    EXPECT_EQ(text(L"DIMBLK1"), L"_DOT");
    EXPECT_EQ(text(L"DIMPOST"), L"<>mm");
    resbuf* arrow = acutBuildList(RTSTR, L"_OBLIQUE", 0);
    // The other direction: the variable is set and the database must hold the name. DIMBLK, read
    // at the end, must stay empty, since the arrow of one end does not spill into the common one.
    EXPECT_EQ(acedSetVar(L"DIMBLK2", arrow), RTNORM);
    acutRelRb(arrow);
    EXPECT_EQ(db()->dimblk2Name(), L"_OBLIQUE");
    EXPECT_EQ(text(L"DIMBLK"), L"");
}

TEST_F(EdSysVars, EveryDimensionVariableOfTheHeaderIsOne) {
    // One of each kind: read from the database, written back into it.
    ASSERT_EQ(db()->setDimtdec(4), Acad::eOk);
    resbuf out{};
    ASSERT_EQ(acedGetVar(L"DIMTDEC", &out), RTNORM);
    EXPECT_EQ(out.restype, RTSHORT);
    EXPECT_EQ(out.resval.rint, 4);

    // A boolean of the header travels as a short, 0 or 1.
    resbuf value = shortRb(1);
    EXPECT_EQ(acedSetVar(L"DIMTOL", &value), RTNORM);
    EXPECT_TRUE(db()->dimtol());
    value = shortRb(2);
    EXPECT_EQ(acedSetVar(L"DIMTOL", &value), RTERROR) << "a switch is 0 or 1";
    // The short is a colour index here and becomes a colour object in the header, so 3 is compared
    // with its colorIndex.
    value = shortRb(3);
    EXPECT_EQ(acedSetVar(L"DIMCLRE", &value), RTNORM);
    EXPECT_EQ(db()->dimclre().colorIndex(), 3);
    // Lineweights are given in hundredths of a millimetre: 50 is 0.50 mm, the value kLnWt050.
    value = shortRb(50);
    EXPECT_EQ(acedSetVar(L"DIMLWD", &value), RTNORM);
    EXPECT_EQ(db()->dimlwd(), AcDb::kLnWt050);

    resbuf real{};
    real.restype = RTREAL;
    real.resval.rreal = 1.75;
    EXPECT_EQ(acedSetVar(L"DIMGAP", &real), RTNORM);
    EXPECT_EQ(db()->dimgap(), 1.75);

    resbuf* text = acutBuildList(RTSTR, L"mm", 0);
    EXPECT_EQ(acedSetVar(L"DIMAPOST", text), RTNORM);
    acutRelRb(text);
    EXPECT_STREQ(db()->dimapost(), L"mm");
    text = acutBuildList(RTSTR, L"NO_SUCH_LINETYPE", 0);
    EXPECT_EQ(acedSetVar(L"DIMLTYPE", text), RTERROR);
    acutRelRb(text);
    ASSERT_EQ(acedGetVar(L"DIMLTYPE", &out), RTNORM);
    ASSERT_EQ(out.restype, RTSTR);
    // The refused name left nothing behind: the variable still reads as the empty string.
    EXPECT_STREQ(out.resval.rstring, L"");
    resbuf* own = acutNewRb(RTSTR);
    own->resval.rstring = out.resval.rstring;
    acutRelRb(own);
}

} // namespace

namespace {

class HeaderLog : public AcDbDatabaseReactor {
public:
    void headerSysVarChanged(const AcDbDatabase*, const ACHAR* name, bool ok) override {
        // Refused changes are dropped, so names holds just what took effect, in order.
        if (ok) names += std::wstring(name) + L";";
    }
    std::wstring names;
};

} // namespace

TEST_F(EdSysVars, PanelVariablesAreBoundToTheHeader) {
    HeaderLog log;
    // The log hangs on the database and not on the editor, so it also hears of changes made by
    // calling the database directly.
    db()->addReactor(&log);
    resbuf value = shortRb(0);
    ASSERT_EQ(acedSetVar(L"DIMZIN", &value), RTNORM);
    EXPECT_EQ(db()->dimzin(), 0);
    value = shortRb(1);
    for (const wchar_t* name : {L"DIMSE1", L"DIMSE2", L"DIMSD1", L"DIMSD2", L"LWDISPLAY"})
        ASSERT_EQ(acedSetVar(name, &value), RTNORM) << name;
    EXPECT_TRUE(db()->dimse1() && db()->dimse2() && db()->dimsd1() && db()->dimsd2());
    EXPECT_TRUE(db()->lineWeightDisplay());
    value = shortRb(2);
    ASSERT_EQ(acedSetVar(L"DIMJUST", &value), RTNORM);
    EXPECT_EQ(db()->dimjust(), 2);
    EXPECT_EQ(acedSetVar(L"LWDISPLAY", &value), RTERROR) << "a switch is 0 or 1";
    resbuf real{};
    real.restype = RTREAL;
    real.resval.rreal = 1.25;
    ASSERT_EQ(acedSetVar(L"DIMEXO", &real), RTNORM);
    EXPECT_EQ(db()->dimexo(), 1.25);
    // No variable is set here, yet the change must show in LWDISPLAY and reach the log as well.
    db()->setLineWeightDisplay(false);
    resbuf out{};
    ASSERT_EQ(acedGetVar(L"LWDISPLAY", &out), RTNORM);
    EXPECT_EQ(out.resval.rint, 0);
    // log is a local object and must be off the database's list before it goes out of scope.
    db()->removeReactor(&log);
    // LWDISPLAY stands here twice: once from the loop and once from setLineWeightDisplay. The
    // refused value 2 between them leaves no entry.
    EXPECT_EQ(log.names, L"DIMZIN;DIMSE1;DIMSE2;DIMSD1;DIMSD2;LWDISPLAY;DIMJUST;DIMEXO;LWDISPLAY;");
}

namespace {

std::wstring varText(const wchar_t* name) {
    resbuf out{};
    if (acedGetVar(name, &out) != RTNORM) return L"<none>";
    std::wstring t;
    if (out.restype == RTSTR) {
        t = out.resval.rstring;
        resbuf* own = acutNewRb(RTSTR);
        own->resval.rstring = out.resval.rstring;
        acutRelRb(own);
    } else if (out.restype == RTSHORT) {
        t = std::to_wstring(out.resval.rint);
    } else if (out.restype == RTREAL) {
        // to_wstring writes six decimals, so 0.5 becomes "0.500000"; expected texts must be
        // written that way.
        t = std::to_wstring(out.resval.rreal);
    }
    return t;
}

} // namespace

TEST_F(EdSysVars, TheCurrentLineweightIsTheDrawings) {
    // Set by the variable: the drawing's own, which a new line takes.
    m_input.push(L"_setvar").push(L"CELWEIGHT").push(L"50");
    m_input.push(L"_line").push(L"0,0").push(L"1,1").enter();
    run();
    EXPECT_EQ(db()->celweight(), AcDb::kLnWt050);
    const auto all = ed::currentSpaceEntities();
    ASSERT_FALSE(all.empty());
    AcDbEntity* line = nullptr;
    // The line was drawn last, so it is expected at the end of the list of the current space.
    ASSERT_EQ(acdbOpenObject(line, all.back(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(line->lineWeight(), AcDb::kLnWt050);
    line->close();
    // Set by the drawing: the variable says so.
    ASSERT_EQ(db()->setCelweight(AcDb::kLnWt025), Acad::eOk);
    EXPECT_EQ(varText(L"CELWEIGHT"), L"25");
    // What is no lineweight is refused and the old one kept, here and by the
    // dimension variables of the same kind.
    for (short w : {7, 212, -4, 1, 100}) {
        resbuf v = shortRb(w);
        EXPECT_EQ(acedSetVar(L"CELWEIGHT", &v), w == 100 ? RTNORM : RTERROR) << w;
        EXPECT_EQ(acedSetVar(L"DIMLWD", &v), w == 100 ? RTNORM : RTERROR) << w;
    }
    EXPECT_EQ(db()->celweight(), AcDb::kLnWt100);
    // The cast forces a number that is no enumerator past the compiler, to show that the database
    // refuses it too and not just the variable.
    EXPECT_EQ(db()->setCelweight(static_cast<AcDb::LineWeight>(7)), Acad::eInvalidInput);
    EXPECT_EQ(db()->celweight(), AcDb::kLnWt100);
}

TEST_F(EdSysVars, CurrentPropertiesFollowTheDrawing) {
    // Each current property changed in the drawing shows in its variable.
    AcCmColor red;
    red.setColorIndex(1);
    ASSERT_EQ(db()->setCecolor(red), Acad::eOk);
    ASSERT_EQ(db()->setCeltscale(0.5), Acad::eOk);
    ASSERT_EQ(db()->setCeltype(db()->continuousLinetype()), Acad::eOk);
    // CLAYER and TEXTSTYLE are not set above; their rows show what the fixture's drawing starts
    // with. Colour 1 is shown as a number, not as a name.
    const struct {
        const wchar_t* name;
        const wchar_t* shown;
    } cases[] = {{L"CECOLOR", L"1"},
                 {L"CELTSCALE", L"0.500000"},
                 {L"CELTYPE", L"Continuous"},
                 {L"CLAYER", L"0"},
                 {L"TEXTSTYLE", L"Standard"}};
    for (const auto& c : cases)
        EXPECT_EQ(varText(c.name), c.shown) << c.name;
}

TEST_F(EdSysVars, AVariablesNameIsACommand) {
    // The value asked at once (Enter keeps it), a read-only one shown; the
    // same typed transparently and from code.
    m_input.push(L"ORTHOMODE").push(L"1");
    m_input.push(L"chammode").enter();
    // A read-only variable asks nothing, so no answer is queued for it and the next input is
    // already the circle command.
    m_input.push(L"DWGTITLED");
    // The apostrophe runs the variable inside the circle command: 4 answers it, then 0,0 and 2 go
    // on as centre and radius.
    m_input.push(L"_circle").push(L"'_textsize").push(L"4").push(L"0,0").push(L"2");
    run();
    EXPECT_TRUE(db()->orthomode());
    EXPECT_EQ(db()->textsize(), 4);
    EXPECT_NE(transcript().find(L"Enter new value for ORTHOMODE <0>: 1"), std::wstring::npos) << transcript();
    EXPECT_NE(transcript().find(L"Enter new value for CHAMMODE <0>: "), std::wstring::npos);
    EXPECT_NE(transcript().find(L"DWGTITLED = 0 (read only)"), std::wstring::npos);
    EXPECT_EQ(transcript().find(L"Unknown command"), std::wstring::npos);
    // From code the new value follows the name as an argument, and RTNONE ends the list.
    EXPECT_EQ(acedCommandS(RTSTR, L"_ORTHOMODE", RTSHORT, 0, RTNONE), RTNORM);
    EXPECT_FALSE(db()->orthomode());
    // Variables are not commands of the table: the host's command list
    // stays as it was.
    const auto names = ed::hostCommandNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), L"ORTHOMODE"), 0);
    m_input.push(L"NOSUCHNAME");
    run();
    EXPECT_NE(transcript().find(L"Unknown command \"NOSUCHNAME\""), std::wstring::npos);
}
