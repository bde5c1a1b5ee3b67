// Button-state synchronisation: the word names the mappers form from the
// drawing, the words' fallbacks, the reactors that run them and their
// detaching.
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "cvacaddb/CorvaneVars.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/SysVars.h"
#include "ed/aced.h"
#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/ButtonStateSync.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/UIConfiguration.h"

namespace {

// Records the words searched and the buttons set ("exe/sub/family:arg").
template <typename Mapper> class Recording : public Mapper {
public:
    using Mapper::Mapper;
    // Both lists keep call order and grow until a test clears them, so an expected list also
    // proves the order in which rows and fallbacks were tried.
    std::vector<std::wstring> searched, applied;

protected:
    bool LookupWord(const wchar_t* name, int& exeId, int& subId, int& familyId) override {
        // The name is stored before the search runs, so words that do not exist are recorded too.
        // That makes a failed value word followed by its fallback visible.
        searched.push_back(name);
        return Mapper::LookupWord(name, exeId, subId, familyId);
    }
    void SetButtons(int exeId, int subId, int familyId, const wchar_t* argument) override {
        // The base method is not called, so no panel button changes here and the tests see just
        // the request.
        applied.push_back(std::to_wstring(exeId) + L"/" + std::to_wstring(subId) + L"/" +
                          std::to_wstring(familyId) + L":" + argument);
    }
};

// Exact, case-sensitive comparison. It serves the tests where one trigger runs several rows and
// the position of the wanted entry does not matter.
bool Has(const std::vector<std::wstring>& list, const std::wstring& item) {
    for (const std::wstring& s : list)
        if (s == item) return true;
    return false;
}

class ButtonSyncTest : public paneltest::PanelTest {
protected:
    // The module and the drawing must both exist before a test body runs. The switch is set to 1
    // here because some tests turn it off and it lives in a shared instance.
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(acrxDynamicLinker->loadModule(L"cvacaddb24", false)) << acrxDynamicLinker->lastError();
        m_doc = acDocManager->newDocument();
        ASSERT_NE(m_doc, nullptr);
        UIConfiguration::Instance().SetSync(1);
    }
    // Undoes the setup in reverse: the reactor goes while its drawings still exist, then the
    // drawings, then the modules.
    void TearDown() override {
        DeleteUserInterfaceReactor();
        acDocManager->closeAll();
        acrxDynamicLinker->unloadAll();
        PanelTest::TearDown();
    }
    AcDbDatabase* Db() const { return m_doc->database(); }
    // Goes through the editor's variable call, unlike the setters on Db(). The reactor test needs
    // both routes. A failed assertion here leaves this helper but does not stop the calling test.
    void SetVar(const wchar_t* name, short value) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = value;
        ASSERT_EQ(acedSetVar(name, &rb), RTNORM) << name;
    }
    // The table takes over the record once add succeeds, so the record is closed and not deleted.
    // Both must be closed before other code can open them.
    void MakeLayer(const wchar_t* name, bool off = false) {
        AcDbLayerTable* table = nullptr;
        ASSERT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbLayerTableRecord;
        rec->setName(name);
        rec->setIsOff(off);
        ASSERT_EQ(table->add(rec), Acad::eOk);
        rec->close();
        table->close();
    }
    // Needs a script that has defined HITS. PopInt takes the fetched value off again, so reading
    // the counter leaves the stack as it was.
    int Hits() {
        F83 f;
        EXPECT_EQ(f.Evaluate("HITS @"), 0);
        return f.PopInt();
    }

    AcApDocument* m_doc = nullptr;
    // Passed by address to the session, so it is a member that outlives the command loop and is
    // popped again after it.
    ed::QueueInput m_input;
};

TEST_F(ButtonSyncTest, FlagWordsAndRowsWithoutFallback) {
    // A word leaves family, sub and exe in that order, exe on top. ORTHOMODE_1 with 0 1 900 is
    // therefore recorded as 900/1/0.
    Forth(": ORTHOMODE_1 0 1 900 ;\n: GROUPMODE 0 2 900 ;\n: SFK_1 0 3 900 ;");
    Recording<SysvarUIMapper> sys(Db());
    sys.ApplyRow(SysvarUIMapper::kOrthomode);
    EXPECT_TRUE(sys.applied.empty()) << "ORTHOMODE_0 is missing and the row has no fallback";
    EXPECT_EQ(sys.searched, (std::vector<std::wstring>{L"ORTHOMODE_0"}));
    Db()->setOrthomode(true);
    sys.ApplyRow(SysvarUIMapper::kOrthomode);
    EXPECT_EQ(sys.applied, (std::vector<std::wstring>{L"900/1/0:1"}));

    // A plain word serves both values of a flag.
    Recording<CvvarUIMapper> cv;
    TheCorvaneVars(AcDb::kForWrite)->SetSFK(1.5, true); // closes in any case
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    // False keeps the settings open for the ApplyCode calls that read them; CloseTheCorvaneVars
    // ends this further down.
    vars->SetGroupMode(1, false);
    cv.ApplyCode(vars, 10);
    vars->SetGroupMode(0, false);
    cv.ApplyCode(vars, 10);
    cv.ApplyCode(vars, 18);
    // These codes have no row: neither list below holds an entry for them.
    for (int code : {0, 15, 40})
        cv.ApplyCode(vars, code);
    CloseTheCorvaneVars();
    // The argument is the current value even when the plain word was found, so GROUPMODE gives :1
    // and then :0 from one definition. The setting 1.5 counts as 1 and finds SFK_1 at once.
    EXPECT_EQ(cv.applied, (std::vector<std::wstring>{L"900/2/0:1", L"900/2/0:0", L"900/3/0:1"}));
    EXPECT_EQ(cv.searched, (std::vector<std::wstring>{L"GROUPMODE_1", L"GROUPMODE", L"GROUPMODE_0",
                                                      L"GROUPMODE", L"SFK_1"}));
}

TEST_F(ButtonSyncTest, ColourWordChoosesTheTextSize) {
    // Both words leave family 7, but sub 4 or 0 tells in the recorded entry which of them ran.
    Forth(": CECOLOR_3 7 4 901 ;\n: CECOLOR 7 0 901 ;");
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    // The automatic text size must be on for this test, since the row then passes the family cell
    // of the colour's own word, here 7, on to the drawing as its text size.
    vars->SetTextSizeAuto(1, true);
    AcCmColor colour;
    colour.setColorIndex(3);
    Db()->setCecolor(colour);
    Recording<SysvarUIMapper> sys(Db());
    sys.ApplyRow(SysvarUIMapper::kCecolor);
    EXPECT_EQ(sys.applied, (std::vector<std::wstring>{L"901/4/7:3"}));
    EXPECT_EQ(Db()->textsize(), 7);
    // Another colour takes the fallback word and leaves the size.
    colour.setColorIndex(5);
    Db()->setCecolor(colour);
    sys.ApplyRow(SysvarUIMapper::kCecolor);
    EXPECT_EQ(sys.applied.back(), L"901/0/7:5");
    EXPECT_EQ(Db()->textsize(), 7);
}

TEST_F(ButtonSyncTest, TriggersApplyTheirRows) {
    Recording<SysvarUIMapper> sys(Db());
    // One variable can drive several rows. DIMSE1 runs two of them, and since no words are
    // defined, both try the value word first and then the plain one.
    sys.OnSysVarChanged(L"DIMSE1");
    EXPECT_EQ(sys.searched, (std::vector<std::wstring>{L"DIMSDE1_1", L"DIMSDE1", L"DIMSDE2_1", L"DIMSDE2"}));
    sys.searched.clear();
    sys.OnSysVarChanged(L"NOSUCHVAR");
    sys.OnSysVarChanged(L"orthomode"); // names are compared in upper case only
    EXPECT_TRUE(sys.searched.empty());
    sys.OnSysVarChanged(L"TRIMMODE");
    // A single search shows that this row has no plain fallback word.
    EXPECT_EQ(sys.searched, (std::vector<std::wstring>{L"CFTRIMMODE_1"}));

    // The arrow block's name gives type, style and angle.
    ASSERT_EQ(Db()->setDimblk1(L"_OPEN30"), Acad::eOk);
    sys.searched.clear();
    sys.OnSysVarChanged(L"DIMBLK1");
    EXPECT_EQ(sys.searched,
              (std::vector<std::wstring>{L"ARROWTYPE_OPEN", L"ARROWTYPE", L"ARROWSTYLE_OPEN", L"ARROWSTYLE",
                                         L"ARROWANGLE_30", L"ARROWANGLE", L"DIMBLK1"}));

    // Off must silence a single trigger as well as the full update. SetUp turns the switch on
    // again for the next test.
    UIConfiguration::Instance().SetSync(0);
    sys.searched.clear();
    sys.OnSysVarChanged(L"DIMSE1");
    sys.UpdateAll();
    EXPECT_TRUE(sys.searched.empty()) << "the switch stops the rows";
}

TEST_F(ButtonSyncTest, ArrowNamesAndMechanicalLayerCodes) {
    struct Arrow {
        const wchar_t* name;
        const wchar_t* base;
        int angle;
    };
    // Two digits at the end are cut off as the angle, even if nothing remains before them: 15
    // gives an empty base and 15. A lone 7 is too short and stays part of the name, with -1 for no
    // angle.
    for (const Arrow& a :
         {Arrow{L"_OPEN30", L"_OPEN", 30}, Arrow{L"_DOT", L"_DOT", -1}, Arrow{L"15", L"", 15},
          Arrow{L"X", L"X", -1}, Arrow{L"7", L"7", -1}, Arrow{L"", L"", -1}}) {
        std::wstring base;
        // Starts at 0, so an expected -1 proves that the function writes the angle even when it
        // finds none.
        int angle = 0;
        SysvarUIMapper::SplitArrowName(a.name, base, angle);
        EXPECT_EQ(base, a.base) << a.name;
        EXPECT_EQ(angle, a.angle) << a.name;
    }
    struct Layer {
        int colour;
        const wchar_t* celtype;
        const wchar_t* clayer;
        const wchar_t* code;
    };
    // A code needs colour 256 (by layer), line type ByLayer in any case and the prefix AM_ in
    // capitals; otherwise the result is off. AM_10n and AM_PAREF translate to codes of their own,
    // and the long name, which has none, comes back without its prefix.
    for (const Layer& l :
         {Layer{256, L"ByLayer", L"AM_10n", L"2AN"}, Layer{256, L"BYLAYER", L"AM_PAREF", L"INFO"},
          Layer{256, L"BYLAYER", L"AM_Eigene Schicht mit langem Namen", L"Eigene Schicht mit langem Namen"},
          Layer{3, L"BYLAYER", L"AM_CL", L"off"}, Layer{256, L"CONTINUOUS", L"AM_CL", L"off"},
          Layer{256, L"BYLAYER", L"am_CL", L"off"}})
        EXPECT_EQ(SysvarUIMapper::MechanicalLayerCode(l.colour, l.celtype, l.clayer), l.code) << l.clayer;
}

TEST_F(ButtonSyncTest, LayerPresetsQuoteBlanksAndSkipControlCharacters) {
    MakeLayer(L"AM_my layer");
    Forth(": CVGEN_LAYER 0 1 902 ;\n: CVGEN_TEXTSIZE 0 2 902 ;\n: AM_LAYER 0 3 902 ;");
    ed::SysVars::instance().setText(L"CLAYER", L"AM_my layer");
    ed::SysVars::instance().setText(L"CECOLOR", L"BYLAYER");
    Recording<SysvarUIMapper> sys(Db());
    sys.OnSysVarChanged(L"CLAYER");
    // The blank in the layer name forces the quotes, and BYLAYER is written as colour number 256.
    // The search ignores further entries because CLAYER drives several rows.
    EXPECT_TRUE(Has(sys.applied, L"902/1/0:'cvgen_layer \"AM_my layer\" 'cecolor 256 'celtype ByLayer"));
    EXPECT_TRUE(Has(sys.applied,
                    L"902/2/0:'cvgen_layer \"AM_my layer\" 'cecolor 256 'celtype ByLayer 'textsize 2.5"));
    // The prefix AM_ is removed before quoting, so the quotes enclose my layer alone.
    EXPECT_TRUE(Has(sys.applied, L"902/3/0:'-amlayer l \"my layer\""));

    // A name with a control character gives no command.
    std::wstring token;
    // The tab makes the call fail, whereas a blank would merely be quoted. A name with neither
    // stays bare.
    EXPECT_FALSE(SysvarUIMapper::CommandToken(L"bad\tname", token));
    EXPECT_TRUE(SysvarUIMapper::CommandToken(L"plain", token));
    EXPECT_EQ(token, L"plain");

    // A name longer than the interpreter's words finds no word.
    const std::wstring longName(300, L'L');
    sys.searched.clear();
    sys.applied.clear();
    // The suffixed name is still searched once, but the failed search must end the row without
    // setting a button.
    sys.ApplyLayerOnWord(longName.c_str(), nullptr);
    EXPECT_EQ(sys.searched, (std::vector<std::wstring>{longName + L"_0"}));
    EXPECT_TRUE(sys.applied.empty());
}

TEST_F(ButtonSyncTest, SettingsRowsOfDimensionTypeAutoDimensioningAndView) {
    Recording<CvvarUIMapper> cv;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    vars->SetAutoDimMode(1, false);
    cv.ApplyCode(vars, 36);
    CloseTheCorvaneVars();
    // Guards the begin() + 3 below, which would run past the end of a shorter list.
    ASSERT_GE(cv.searched.size(), 3u);
    // Mode 1 is looked up under its own value while the parallel and symmetric rows get 999. Later
    // searches are left out of the comparison.
    EXPECT_EQ(
        std::vector<std::wstring>(cv.searched.begin(), cv.searched.begin() + 3),
        (std::vector<std::wstring>{L"AUTODIMMODE_1", L"AUTODIMPARALLELMODE_999", L"AUTODIMSYMMODE_999"}));

    // The view along the settings' axonometric direction.
    Forth(": VIEWDIR_AXO 0 5 903 ;");
    vars = TheCorvaneVars(AcDb::kForWrite);
    vars->SetAxometricView(AcGeVector3d(1, 1, 1), true);
    // (2,2,2) and (1,1,1) differ in length but not in direction, so the row must compare
    // directions. Its argument is the word's own name.
    ed::SysVars::instance().setPoint(L"VIEWDIR", AcGePoint3d(2, 2, 2));
    Recording<SysvarUIMapper> sys(Db());
    sys.ApplyRow(SysvarUIMapper::kViewdir);
    EXPECT_EQ(sys.applied, (std::vector<std::wstring>{L"903/5/0:VIEWDIR_AXO"}));
}

TEST_F(ButtonSyncTest, ReactorsFollowTheDrawingAndLetGoOfIt) {
    // Each word counts its look-ups: the interpreter runs a word to read it.
    Forth("VARIABLE HITS\n: ORTHOMODE_1 1 HITS +! 0 1 904 ;\n: AM_PAREF_0 1 HITS +! 0 2 904 ;");
    MakeLayer(L"AM_PAREF");
    CV_Application app;
    ToggleButtonComp* paref = GetButtonPanelComp().AddToggleButton(904, 2, L"arg");
    ASSERT_NE(paref, nullptr);
    {
        // The inner block ends this reactor's life before DeleteUserInterfaceReactor is called
        // below.
        CRVNQ9Z4uiDocReactor docs;
        SetVar(L"ORTHOMODE", 1); // editor and drawing both report it
        EXPECT_EQ(Hits(), 2);

        // With the switch off, the layer's word still follows the layer.
        UIConfiguration::Instance().SetSync(0);
        SetVar(L"ORTHOMODE", 1);
        // The layer command is typed as a user would do it, and the final enter ends it. It adds
        // the single hit from 2 to 3; the ORTHOMODE change just before adds none.
        m_input.push(L"-layer").push(L"off").push(L"AM_PAREF").enter();
        ed::session().pushInput(&m_input);
        ed::session().runCommandLoop();
        ed::session().popInput(&m_input);
        EXPECT_EQ(Hits(), 3);
        EXPECT_EQ(paref->GetState(), 1) << "released";
        UIConfiguration::Instance().SetSync(1);

        // A second drawing is attached; making it current twice synchronises once.
        AcApDocument* second = acDocManager->newDocument();
        ASSERT_NE(second, nullptr);
        // Taken after the second drawing exists, so look-ups made while attaching it do not count
        // as part of the switch.
        const int before = Hits();
        acDocManager->setCurDocument(m_doc);
        const int once = Hits();
        EXPECT_GT(once, before);
        acDocManager->setCurDocument(m_doc);
        EXPECT_EQ(Hits(), once);
    }
    DeleteUserInterfaceReactor();
    const int before = Hits();
    // Tries the editor route and then the drawing route, as either could still reach a reactor
    // left attached.
    SetVar(L"ORTHOMODE", 1);
    Db()->setOrthomode(true);
    EXPECT_EQ(Hits(), before) << "no drawing reaches the deleted reactor";
}

} // namespace
