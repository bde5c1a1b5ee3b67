// The module frame: start-up with and without the catalogue, the request
// command CV, TVXOPEN, CVLOG, the LISP functions, the per-document
// dispatchers and the unload.
#include <filesystem>
#include <fstream>

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "Cdrafter16App.h"
#include "ChartTestKit.h"
#include "CVersionDialog.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/EditorReactor.h"
#include "engine/core/DirectAction.h"
#include "engine/core/EngineCatalog.h"
#include "EngineFixture.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "common/MessageCatalog.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"
#include "win/WinPath.h"

using enginetest::CallLog;
using enginetest::MakeChart;

namespace {

// Test service that writes down what it is asked instead of doing it. It keeps only a pointer to
// the caller's string, so that string must still exist whenever Execute runs.
class RecordingService : public DirectAction {
public:
    explicit RecordingService(std::wstring* out) : m_out(out) {}
    // Appends code and arguments in one fixed form: code 4 with "abc" leaves "4:abc;". Because it
    // appends, a second request in the same run would show up too, and an empty string means the
    // service was not reached. args goes straight into a string concatenation and must not be
    // null.
    int Execute(int code, const wchar_t* args) override {
        *m_out += std::to_wstring(code) + L":" + args + L";";
        return 1;
    }

private:
    std::wstring* m_out;
};

class Frame : public EngineTest {
protected:
    // Outlives the test body: the dispatchers delete their charts later.
    CallLog m_log;
};

// Each command is looked up by its global name and must carry the same local name, the group and
// its exact flag value; an additional flag bit fails the comparison just as a missing one does.
TEST_F(Frame, StartUpRegistersTheGroupWithCvLast) {
    EXPECT_NE(DrafterCatalog(), nullptr);
    EXPECT_EQ(DrafterText(32), L"Ja");
    EXPECT_EQ(DrafterText(33), L"Nein");
    EXPECT_EQ(DrafterCatalog()->Size(), 316u); // every number the engine's commands name
    struct Row {
        const wchar_t* name;
        int flags;
    };
    for (const Row& r :
         {Row{L"TVXOPEN", 0}, Row{L"CVSETSCALE", 5}, Row{L"CVVERSION", 1}, Row{L"CVLOG", 1}, Row{L"CV", 4}}) {
        AcEdCommand* cmd = acedRegCmds->lookupGlobalCmd(r.name);
        // An assertion that ends the test, since the checks below read through the pointer.
        ASSERT_NE(cmd, nullptr) << r.name;
        EXPECT_EQ(std::wstring(cmd->groupName()), L"CRVNdrafter16");
        EXPECT_EQ(std::wstring(cmd->localName()), r.name);
        EXPECT_EQ(cmd->commandFlags(), r.flags) << r.name;
    }
}

// The answers are the request code, the SubId and the argument text, in that order. Code 1002 with
// 4 and "abc" reaches the service in slot 2 as "4:abc;". A request that breaks off must leave the
// service untouched and print its one message.
TEST_F(Frame, CvAnswersTable) {
    struct Case {
        std::initializer_list<std::wstring> answers;
        const wchar_t* message;   // printed, or null
        const wchar_t* execution; // what the service received, or ""
        bool asksSubId;
    };
    // Cancel and empty input give the same message at the first prompt but differ at the third:
    // there ^C counts as wrong input and an empty answer as too few parameters. "last" asks
    // nothing more, while "0" still reads a SubId and an argument text before it repeats.
    const Case cases[] = {
        {{L"1002", L"4", L"abc"}, nullptr, L"4:abc;", true},
        {{L""}, L"Fehlerhafte Eingabe\n", L"", false},
        {{L"^C"}, L"Fehlerhafte Eingabe\n", L"", false},
        {{L"1002", L"^C"}, L"Nicht genuegend Parameter\n", L"", true},
        {{L"1002", L"4", L"^C"}, L"Fehlerhafte Eingabe\n", L"", true},
        {{L"1002", L"4", L""}, L"Nicht genuegend Parameter\n", L"", true},
        {{L"last"}, nullptr, L"", false},
        {{L"0", L"4", L"abc"}, nullptr, L"", true},
        {{L"99", L"99", L"x"}, L"** Not implemented yet **", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.answers.begin());
        std::wstring executed;
        // Installed anew in each pass, because the service writes into the string that belongs to
        // this pass.
        Dispatcher()->SetService(2, new RecordingService(&executed));
        ed::session().clearTranscript();
        // The list of prompts grows over all cases, so its length is noted here and only the
        // prompts added by this run are searched for "SubId:".
        const std::size_t promptsBefore = m_input.prompts().size();
        Run(L"CV", c.answers);
        // A leftover answer would mean that CV stopped asking too early, and it could be read by
        // the next case.
        EXPECT_EQ(m_input.remaining(), 0u);
        EXPECT_EQ(executed, c.execution);
        if (c.message) {
            EXPECT_EQ(Count(c.message), 1) << Transcript();
        }
        // The three message fragments are counted together, so a case expecting one message fails
        // if a second, different one is printed as well.
        EXPECT_EQ(Count(L"Fehlerhafte Eingabe") + Count(L"Nicht genuegend") + Count(L"Not implemented"),
                  c.message ? 1 : 0);
        bool asked = false;
        for (std::size_t i = promptsBefore; i < m_input.prompts().size(); ++i)
            asked |= m_input.prompts()[i].find(L"SubId:") != std::wstring::npos;
        EXPECT_EQ(asked, c.asksSubId);
    }
}

// The chart run first is the one remembered, and both request forms must run it again with the
// same trace. The SubId 7 and the text after "0" have no influence on which chart runs.
TEST_F(Frame, CvLastAndZeroRunTheRememberedChart) {
    CallLog& log = m_log;
    // A generous supply of cancels: the first run and the two repeats each need an answer from the
    // same chart.
    std::deque<int> cancels(10, GetPointBase::kCancelled);
    Dispatcher()->RunChart(MakeChart(&log, 1, {{-1}}, {cancels}));
    for (auto answers : {std::initializer_list<std::wstring>{L"last"}, {L"0", L"7", L"ignored"}}) {
        // Drops the trace of the run before, so the comparison sees one repeat alone.
        log.calls.clear();
        Run(L"CV", answers);
        EXPECT_EQ(log.Joined(), "s0.begin s0.acquire2 s0.end");
    }
}

TEST_F(Frame, CvLastCountsOneConversionInTheEditorReactorMadeWhenMissing) {
    ASSERT_NE(EditorReactor::_theEditorReactor, nullptr) << "made at the library's start";
    // The counter is compared with its value before the two requests, so conversions counted
    // earlier do not matter.
    const int before = EditorReactor::_theEditorReactor->GetConvertCounter();
    Run(L"CV", {L"last"});
    Run(L"CV", {L"0", L"7", L"ignored"});
    EXPECT_EQ(EditorReactor::_theEditorReactor->GetConvertCounter(), before + 2);
    // Without a reactor the count makes one (the unload deletes it).
    EditorReactor::ResetForTests();
    ASSERT_EQ(EditorReactor::_theEditorReactor, nullptr);
    Run(L"CV", {L"last"});
    ASSERT_NE(EditorReactor::_theEditorReactor, nullptr);
    // Exactly 1 shows that the new reactor starts at zero and that the request which made it is
    // counted too.
    EXPECT_EQ(EditorReactor::_theEditorReactor->GetConvertCounter(), 1);
}

TEST_F(Frame, EachDocumentHasItsDispatcherUntilItIsDestroyed) {
    AcApdrafterDocManagerReactor* reactor = AcApdrafterDocManagerReactor::Instance();
    CommandDispatcher* first = reactor->GetDispatcher(m_doc);
    EXPECT_EQ(reactor->GetCurrentDispatcher(), first);

    // A dispatcher made on first use survives the created notification with
    // its remembered chart.
    CallLog& log = m_log;
    first->RunChart(MakeChart(&log, 1, {{-1}}, {{GetPointBase::kCancelled}}));
    reactor->documentCreated(m_doc);
    EXPECT_EQ(reactor->GetDispatcher(m_doc), first);
    EXPECT_NE(first->GetRepeatChart(), nullptr);

    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    // Must come before GetDispatcher, which makes a dispatcher on first use. FindDispatcher only
    // looks, so a result here proves that creating the document already made one.
    EXPECT_NE(reactor->FindDispatcher(second), nullptr);
    EXPECT_NE(reactor->GetDispatcher(second), first);
    acDocManager->closeDocument(second);
    EXPECT_EQ(reactor->FindDispatcher(second), nullptr);
}

// The name must match exactly and in capitals: "OPENX" and "open" keep the chart, and so does a
// notification without a name.
TEST_F(Frame, OnlyTheFourCommandNamesDropTheRememberedChart) {
    AcApdrafterDocManagerReactor* reactor = AcApdrafterDocManagerReactor::Instance();
    struct Case {
        const wchar_t* name;
        bool drops;
    };
    for (const Case& c :
         {Case{L"NEW", true}, Case{L"OPEN", true}, Case{L"FILEOPEN", true}, Case{L"CLOSE", true},
          Case{L"OPENX", false}, Case{L"open", false}, Case{L"QNEW", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.name ? c.name : L"(none)");
        CallLog& log = m_log;
        // A dropping case leaves no chart behind, so each pass remembers a new one first.
        Dispatcher()->RunChart(MakeChart(&log, 1, {{-1}}, {{GetPointBase::kCancelled}}));
        reactor->documentLockModeChanged(m_doc, AcAp::kNone, AcAp::kWrite, AcAp::kWrite, c.name);
        EXPECT_EQ(Dispatcher()->GetRepeatChart() == nullptr, c.drops);
    }
}

// Sends the notification for OPEN from inside a running command. It is a free function without
// parameters because it is registered as a command's function.
void NotifyOpenCommand() {
    AcApdrafterDocManagerReactor::Instance()->documentLockModeChanged(
        acDocManager->curDocument(), AcAp::kNone, AcAp::kWrite, AcAp::kWrite, L"OPEN");
}

TEST_F(Frame, ADroppedChartIssuesNoCommandInTheNotification) {
    CallLog& log = m_log;
    ChartAction* chart = MakeChart(&log, 1, {{-1}}, {{GetPointBase::kCancelled}});
    AcDbObjectId id;
    ASSERT_EQ(TheAcadDb()->AppendEntity(id, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), false),
              Acad::eOk);
    // Gives the chart's record an entity, so that the chart is dropped while it still holds one.
    chart->Input()->m_ids->append(id);
    Dispatcher()->RunChart(chart);
    acedRegCmds->addCommand(L"ENGINETESTS", L"TESTOPENNOTE", L"TESTOPENNOTE", ACRX_CMD_MODAL,
                            NotifyOpenCommand);
    // Created only now, so that the list compared below starts with TESTOPENNOTE; any command
    // issued while the chart is dropped would appear as a further entry.
    CommandLog started;
    Run(L"TESTOPENNOTE");
    // Takes the test command out again before the checks, so it does not stay registered if one of
    // them ends the test.
    acedRegCmds->removeGroup(L"ENGINETESTS");
    EXPECT_EQ(Dispatcher()->GetRepeatChart(), nullptr);
    EXPECT_EQ(started.m_started, std::vector<std::wstring>{L"TESTOPENNOTE"});
}

// The file name travels as the argument of request 0 to the service in slot 1, blank included. The
// string is emptied before the cancelled run, so finding it empty proves that nothing was sent.
TEST_F(Frame, TvxOpenSendsTheOpenRequestUnlessCancelled) {
    std::wstring executed;
    Dispatcher()->SetService(1, new RecordingService(&executed));
    Run(L"TVXOPEN", {L"c:\\zeichnungen\\welle 1.tvx"});
    EXPECT_EQ(executed, L"0:c:\\zeichnungen\\welle 1.tvx;");
    executed.clear();
    Run(L"TVXOPEN", {L"^C"});
    EXPECT_EQ(executed, L"");
}

// An empty answer at the first prompt leads to the level just as "Level" does. End sets the level
// to 0, while a cancel at either prompt keeps the level in force: 5 stays 5 and 0 stays 0.
TEST_F(Frame, CvLogControlsTheErrorLog) {
    Run(L"CVLOG", {L"", L"3"});
    EXPECT_EQ(GetCvErrorLogLevel(), 3);
    Run(L"CVLOG", {L"Level", L"5"});
    EXPECT_EQ(GetCvErrorLogLevel(), 5);
    Run(L"CVLOG", {L"Level", L"^C"});
    EXPECT_EQ(GetCvErrorLogLevel(), 5);
    Run(L"CVLOG", {L"End"});
    EXPECT_EQ(GetCvErrorLogLevel(), 0);
    Run(L"CVLOG", {L"^C"});
    EXPECT_EQ(GetCvErrorLogLevel(), 0);
}

TEST_F(Frame, LispFunctionsAnswerFromTheDrawingSettings) {
    struct Case {
        double scale;
        const wchar_t* scaleText;
    };
    // Scales above 1 are written as reductions and those below 1 as enlargements by the
    // reciprocal: 2 gives 1:2 and 0.5 gives 2:1. The quotes belong to the expected output, since
    // the result is a LISP string.
    for (const Case& c : {Case{2, L"\"1:2\""}, Case{0.5, L"\"2:1\""}, Case{1e25, nullptr}}) {
        TheCorvaneVars(AcDb::kForWrite)->SetScale(c.scale, true);
        ed::session().clearTranscript();
        ed::session().executeTyped(L"(cvgetscaletext)");
        if (c.scaleText)
            EXPECT_EQ(Transcript(), std::wstring(c.scaleText) + L"\n");
        else
            EXPECT_EQ(Transcript().substr(0, 3), L"\"1:"); // a huge scale is shown whole
    }
    TheCorvaneVars(AcDb::kForWrite)->SetScale(0.5, true);
    ed::session().clearTranscript();
    ed::session().executeTyped(L"(cvgetscale)");
    // The scale itself comes back as a number and is therefore printed without quotes.
    EXPECT_EQ(Transcript(), L"0.5\n");
    ed::session().clearTranscript();
    ed::session().executeTyped(L"(cvgetdinatext)");
    EXPECT_EQ(Transcript().front(), L'"');
}

TEST_F(Frame, VersionDialogShowsTheInstallation) {
    EXPECT_EQ(CVersionDialog::ProductText(), L"Corvane 2024");
    EXPECT_EQ(CVersionDialog::VersionText(), L"5.30.0 A");
    EXPECT_EQ(CVersionDialog::ReleaseIdText(), L"30");
    // The three edits are read-only; the OK button closes it.
    ed::session().resetErrors();
    // Each of the three attempts to write into an edit must raise one error, and the dialog must
    // stay open until the button is pressed.
    Run(L"CVVERSION", {L"set 200 x", L"set 202 x", L"set 205 x", L"press 1"});
    EXPECT_EQ(ed::session().errorCount(), 3);
    EXPECT_EQ(Count(L"Dialog \"Corvane 2024 Version\""), 4);
    EXPECT_EQ(m_input.remaining(), 0u);
}

// The remembered chart must be deleted with its dispatcher during the unload, which the last entry
// of the trace shows. The trace lives in the fixture and can still be written to then.
TEST_F(Frame, UnloadRemovesEveryCommandAndDispatcher) {
    CallLog& log = m_log;
    Dispatcher()->RunChart(MakeChart(&log, 1, {{-1}}, {{GetPointBase::kCancelled}}));
    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"drafter24"));
    for (const wchar_t* name : {L"CV", L"TVXOPEN", L"CVSETSCALE", L"CVVERSION", L"CVLOG"})
        EXPECT_EQ(acedRegCmds->lookupGlobalCmd(name), nullptr) << name;
    EXPECT_EQ(log.calls.back(), "s0.deleted");
    EXPECT_EQ(DrafterCatalog(), nullptr);
    // Loading again starts afresh.
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"drafter24", false));
    EXPECT_NE(acedRegCmds->lookupGlobalCmd(L"CV"), nullptr);
}

class FrameWithoutCatalogue : public EngineTest {
protected:
    // Set in the constructor because the test framework calls SetUp after it; in the test body it
    // would come too late.
    FrameWithoutCatalogue() { m_loadOnSetUp = false; }
};

TEST_F(FrameWithoutCatalogue, NoCvButTheOtherCommandsStillWork) {
    // The library is loaded on its own first, as the configuration that knows the catalogue's path
    // is needed before the engine starts. The file has to be gone by the time the engine is
    // loaded.
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"cvacaddb24", false));
    const std::wstring path = TheConfigMgr()->GetLibPath(L"drafter.txt");
    ASSERT_FALSE(path.empty());
    std::filesystem::remove(win::MapPath(path));
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"drafter24", false));
    EXPECT_EQ(Count(L"** Datei \"drafter.txt\" nicht gefunden. **"), 1);
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"CV"), nullptr);
    EXPECT_NE(acedRegCmds->lookupGlobalCmd(L"TVXOPEN"), nullptr);
    // Without a catalogue a text request still returns something printable, the text for a missing
    // number.
    EXPECT_EQ(DrafterText(137), MessageCatalog::MissingText(137));
    // TVXOPEN still reaches the foreign drawing service, which names the
    // file it cannot open.
    Run(L"TVXOPEN", {L"x.tvx"});
    EXPECT_EQ(Count(L":\nx.tvx\nDie Datei wurde nicht gefunden. **"), 1);
}

TEST_F(FrameWithoutCatalogue, LoadedAloneTheEngineStartsItsLibraryFirst) {
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"drafter24", false));
    // The order matters here: the library stands before the engine although only the engine was
    // asked for.
    EXPECT_EQ(acrxDynamicLinker->loadedAppNames(),
              (std::vector<std::wstring>{L"cvacaddb24.arx", L"drafter24.arx"}));
    Run(L"TVXOPEN", {L"x.tvx"});
    EXPECT_EQ(Count(L"Corvane 2024 Error"), 0) << Transcript();
    EXPECT_EQ(Count(L"Command failed"), 0) << Transcript();
    // The engine is told of the end before its library.
    EXPECT_TRUE(acrxDynamicLinker->unloadModule(L"drafter24"));
    // Unloading the engine leaves the library that was loaded along with it in place.
    EXPECT_EQ(acrxDynamicLinker->loadedAppNames(), std::vector<std::wstring>{L"cvacaddb24.arx"});
}

} // namespace
