// The command stack, command dispatch and the notifications around commands.
#include "EdFixture.h"
#include "ed/DocState.h"

namespace {

// Shared by the command functions, which are plain function pointers and cannot reach the fixture.
// SetUp clears it for each test.
std::wstring gLog;

// Logs the status of the point prompt, so a test can tell an answer (5100, RTNORM) from an ESC
// (-5002, RTCAN).
void cmdHello() {
    ads_point p;
    int rc = acedGetPoint(nullptr, L"\nWhere: ", p);
    gLog += L"hello:" + std::to_wstring(rc) + L";";
}
void cmdTransparent() {
    gLog += L"transparent;";
}
void cmdOther() {
    gLog += L"other;";
}

class EditorLog : public AcEditorReactor {
public:
    void commandWillStart(const ACHAR* c) override { log += L"will:" + std::wstring(c) + L";"; }
    void commandEnded(const ACHAR* c) override { log += L"ended:" + std::wstring(c) + L";"; }
    void commandCancelled(const ACHAR* c) override { log += L"cancelled:" + std::wstring(c) + L";"; }
    void commandFailed(const ACHAR* c) override { log += L"failed:" + std::wstring(c) + L";"; }
    void unknownCommand(const ACHAR* c) override { log += L"unknown:" + std::wstring(c) + L";"; }
    std::wstring log;
};

// Records the second of the three modes with the command name, so locking and unlocking leave
// separate entries.
class LockLog : public AcApDocManagerReactor {
public:
    void documentLockModeChanged(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode mode, AcAp::DocLockMode,
                                 const ACHAR* name) override {
        log += L"lock:" + std::to_wstring(mode) + L":" + std::wstring(name) + L";";
    }
    std::wstring log;
};

class EdCommands : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        gLog.clear();
        acedEditor->addReactor(&m_editor);
        acDocManager->addReactor(&m_locks);
    }
    // The command stack outlives the fixture, so both groups are removed here or their commands
    // would reach the next test. The results are ignored because a test may have registered
    // neither group.
    void TearDown() override {
        acedRegCmds->removeGroup(L"EDT");
        acedRegCmds->removeGroup(L"EDT2");
        acedEditor->removeReactor(&m_editor);
        acDocManager->removeReactor(&m_locks);
        EdTest::TearDown();
    }
    EditorLog m_editor;
    LockLog m_locks;
};

TEST_F(EdCommands, RegistrationRules) {
    EXPECT_EQ(acedRegCmds->addCommand(L"EDT", L"HELLO", L"HALLO", ACRX_CMD_MODAL, cmdHello), Acad::eOk);
    // The global name alone makes the duplicate within a group; the different local name does not
    // help.
    EXPECT_EQ(acedRegCmds->addCommand(L"EDT", L"HELLO", L"X", ACRX_CMD_MODAL, cmdHello), Acad::eDuplicateKey);
    EXPECT_EQ(acedRegCmds->addCommand(L"EDT", L"BAD NAME", L"", 0, cmdHello), Acad::eInvalidInput);
    EXPECT_EQ(acedRegCmds->addCommand(L"EDT", L"NOFN", L"", 0, nullptr), Acad::eInvalidInput);
    // Another group may use the same name; the newer group wins the look-up.
    EXPECT_EQ(acedRegCmds->addCommand(L"EDT2", L"HELLO", L"HELLO", 0, cmdOther), Acad::eOk);
    // The look-up ignores case.
    EXPECT_STREQ(acedRegCmds->lookupGlobalCmd(L"hello")->groupName(), L"EDT2");
    // EDT2 registered no local HALLO, so the older group's command is still found by that name.
    EXPECT_STREQ(acedRegCmds->lookupLocalCmd(L"hallo")->globalName(), L"HELLO");
    EXPECT_EQ(acedRegCmds->removeCmd(L"EDT2", L"HELLO"), Acad::eOk);
    // Removing the newer command uncovers the older one of the same name.
    EXPECT_STREQ(acedRegCmds->lookupGlobalCmd(L"HELLO")->groupName(), L"EDT");
    EXPECT_EQ(acedRegCmds->removeGroup(L"EDT"), Acad::eOk);
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"HELLO"), nullptr);
    // The group went away with the first removal, so a second one finds no key.
    EXPECT_EQ(acedRegCmds->removeGroup(L"EDT"), Acad::eKeyNotFound);
}

TEST_F(EdCommands, DispatchByPrefixesWithNotificationsInOrder) {
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HALLO", ACRX_CMD_MODAL, cmdHello);
    // One global name answered with a point, one local name answered with ESC, and one name behind
    // a dot. The dot asks for the host's own command, and there is no HELLO among those.
    m_input.push(L"_hello").push(L"1,1").push(L"hallo").cancel().push(L".hello");
    run();
    EXPECT_EQ(gLog, L"hello:5100;hello:-5002;");
    // cmdHello receives the ESC as a return status and returns normally, so its second run counts
    // as ended, not cancelled. The unknown name raises no start event and, as the lock log shows,
    // takes no lock.
    EXPECT_EQ(m_editor.log, L"will:HELLO;ended:HELLO;will:HELLO;ended:HELLO;unknown:HELLO;");
    // The document is locked for each command with its global name and
    // unlocked with "#" before it.
    EXPECT_EQ(m_locks.log, L"lock:1:HELLO;lock:2:#HELLO;lock:1:HELLO;lock:2:#HELLO;");
    EXPECT_NE(transcript().find(L"Unknown command \"HELLO\"."), std::wstring::npos);
    EXPECT_EQ(ed::session().errorCount(), 1);
}

TEST_F(EdCommands, TransparentCommandsRunInsideAPrompt) {
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HELLO", ACRX_CMD_MODAL, cmdHello);
    acedRegCmds->addCommand(L"EDT", L"TR", L"TR", ACRX_CMD_TRANSPARENT, cmdTransparent);
    // 'tr runs while HELLO waits for its point. 'hello is refused because it was registered as
    // modal, and the prompt stays open, so 2,2 still answers it.
    m_input.push(L"hello").push(L"'tr").push(L"'hello").push(L"2,2");
    run();
    EXPECT_EQ(gLog, L"transparent;hello:5100;");
    EXPECT_NE(transcript().find(L"** That command may not be invoked transparently **"), std::wstring::npos);
    // The events of TR lie between the start and the end of HELLO.
    EXPECT_EQ(m_editor.log, L"will:HELLO;will:TR;ended:TR;ended:HELLO;");
}

TEST_F(EdCommands, EnterRepeatsTheLastCommand) {
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HELLO", ACRX_CMD_MODAL, cmdHello);
    // The first Enter comes with no command running and starts HELLO again, which then takes 1,1.
    m_input.push(L"hello").push(L"0,0").enter().push(L"1,1");
    run();
    EXPECT_EQ(gLog, L"hello:5100;hello:5100;");
}

TEST_F(EdCommands, HostCommandCancelledAndCmdactive) {
    m_input.push(L"_line").push(L"0,0").cancel();
    run();
    // A command of the host reports its ESC as cancelled, unlike cmdHello above, which handles the
    // status itself.
    EXPECT_EQ(m_editor.log, L"will:LINE;cancelled:LINE;");
    resbuf rb;
    ASSERT_EQ(acedGetVar(L"CMDACTIVE", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rint, 0);
}

TEST_F(EdCommands, SendStringToExecuteQueuesExactText) {
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HELLO", ACRX_CMD_MODAL, cmdHello);
    // The trailing space ends the last token as Enter would; without it the point would remain
    // unfinished. The last argument turns the echo off.
    ASSERT_EQ(acDocManager->sendStringToExecute(m_doc, L"_hello 5,5 ", true, false, false), Acad::eOk);
    // The call only queues the text, so the entry can be inspected before run() consumes it.
    ASSERT_EQ(ed::docState(m_doc).queued.size(), 1u);
    EXPECT_EQ(ed::docState(m_doc).queued[0].text, L"_hello 5,5 ");
    EXPECT_FALSE(ed::docState(m_doc).queued[0].echo);
    run();
    EXPECT_EQ(gLog, L"hello:5100;");
    EXPECT_EQ(transcript().find(L"5,5"), std::wstring::npos) << "queued with echo off";
    // ESC in queued text cancels the command that reads it.
    gLog.clear();
    acDocManager->sendStringToExecute(m_doc, L"_hello \x1b");
    run();
    EXPECT_EQ(gLog, L"hello:-5002;");
}

} // namespace

namespace {

TEST_F(EdCommands, PostCommandUserBreakAndOleLock) {
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HELLO", ACRX_CMD_MODAL, cmdHello);
    EXPECT_EQ(acedUsrBrk(), 0);
    ASSERT_TRUE(acedPostCommand(L"CANCELCMD"));
    // CANCELCMD leaves two ESCs waiting and each call takes one of them, hence 1, 1 and then 0.
    EXPECT_EQ(acedUsrBrk(), 1);
    EXPECT_EQ(acedUsrBrk(), 1) << "two ESCs";
    EXPECT_EQ(acedUsrBrk(), 0);
    acedPostCommand(L"hello 1,2 ");
    run();
    EXPECT_EQ(gLog, L"hello:5100;");
    // Owner 0 holds the lock, so 7 can neither take it nor clear it. Only the owner's own call
    // releases it.
    EXPECT_TRUE(acedSetOLELock(0));
    EXPECT_FALSE(acedSetOLELock(7)) << "held by another";
    EXPECT_FALSE(acedClearOLELock(7));
    EXPECT_TRUE(acedClearOLELock(0));
}

} // namespace

#include <stdexcept>

namespace {

void cmdThrows() {
    throw std::runtime_error("broken");
}

TEST_F(EdCommands, ACommandThatThrowsFailsAlone) {
    acedRegCmds->addCommand(L"EDT", L"BOOM", L"BOOM", ACRX_CMD_MODAL, cmdThrows);
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HELLO", ACRX_CMD_MODAL, cmdHello);
    m_input.push(L"boom").push(L"hello").push(L"1,1");
    run();
    // A failed event replaces the ended one, and the input queued after the failing command still
    // reaches HELLO.
    EXPECT_EQ(m_editor.log, L"will:BOOM;failed:BOOM;will:HELLO;ended:HELLO;");
    EXPECT_EQ(m_locks.log, L"lock:1:BOOM;lock:2:#BOOM;lock:1:HELLO;lock:2:#HELLO;") << "the lock is released";
}

} // namespace

namespace {

// Returns with LINE holding only its start point, so LINE is still waiting when the function is
// over.
void cmdLeavesLinePending() {
    ads_point p = {0, 0, 0};
    acedCommandS(RTSTR, L"_line", RT3DPOINT, p, RTNONE);
}

TEST_F(EdCommands, AHostCommandLeftPendingTakesTheUsersAnswers) {
    acedRegCmds->addCommand(L"EDT", L"PEND", L"PEND", ACRX_CMD_MODAL, cmdLeavesLinePending);
    // The point and the Enter go to the pending LINE, which draws from 0,0 to 5,5 and stops.
    m_input.push(L"pend").push(L"5,5").enter();
    run();
    EXPECT_EQ(entityCount(), 1);
    // PEND ends only after the LINE it left open has ended.
    EXPECT_EQ(m_editor.log, L"will:PEND;will:LINE;ended:LINE;ended:PEND;");
}

TEST_F(EdCommands, TypedAndSentNamesResolveAlike) {
    // HALLO is one command's local name and another's global name: a name
    // without "_" is a local name first, from the command line and from
    // code alike; "_" takes global names only.
    acedRegCmds->addCommand(L"EDT", L"HELLO", L"HALLO", ACRX_CMD_MODAL, cmdTransparent);
    acedRegCmds->addCommand(L"EDT2", L"HALLO", L"SERVUS", ACRX_CMD_MODAL, cmdOther);
    m_input.push(L"hallo").push(L"_hallo");
    run();
    // Run directly from code, these two must add the same pair to gLog as the typed names did.
    EXPECT_EQ(acedCommandS(RTSTR, L"hallo", RTNONE), RTNORM);
    EXPECT_EQ(acedCommandS(RTSTR, L"_hallo", RTNONE), RTNORM);
    EXPECT_EQ(gLog, L"transparent;other;transparent;other;");
}

// An int carries no message text, so the report for it has none either.
void cmdThrowsAnything() {
    throw 42;
}

TEST_F(EdCommands, ACommandThatThrowsIsReportedOnTheCommandLine) {
    acedRegCmds->addCommand(L"EDT", L"BOOM", L"BOOM", ACRX_CMD_MODAL, cmdThrows);
    acedRegCmds->addCommand(L"EDT", L"BANG", L"BANG", ACRX_CMD_MODAL, cmdThrowsAnything);
    m_input.push(L"boom").push(L"bang");
    run();
    EXPECT_NE(transcript().find(L"** Command failed: broken **"), std::wstring::npos);
    // The two searches cannot match each other's report: with a message, a colon follows "failed"
    // instead of the closing asterisks.
    EXPECT_NE(transcript().find(L"** Command failed **"), std::wstring::npos);
    EXPECT_EQ(ed::session().errorCount(), 2) << "a script that runs them fails";
    EXPECT_EQ(m_editor.log, L"will:BOOM;failed:BOOM;will:BANG;failed:BANG;");

    // Started from code, it is reported the same way.
    ed::session().clearTranscript();
    acedCommandS(RTSTR, L"_boom", RTNONE);
    EXPECT_NE(transcript().find(L"** Command failed: broken **"), std::wstring::npos);
    // Clearing the transcript leaves the count alone, so the third failure adds to the two before.
    EXPECT_EQ(ed::session().errorCount(), 3);
}

} // namespace

namespace {

TEST_F(EdCommands, CmdechoZeroHidesThePromptsOfCommandsRunFromCode) {
    for (int echo : {1, 0}) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = static_cast<short>(echo);
        ASSERT_EQ(acedSetVar(L"CMDECHO", &rb), RTNORM);
        ed::session().clearTranscript();
        ads_point a = {0, 0, 0}, b = {10, 0, 0};
        // The empty string is the Enter that ends LINE.
        EXPECT_EQ(acedCommandS(RTSTR, L"._line", RT3DPOINT, a, RT3DPOINT, b, RTSTR, L"", RTNONE), RTNORM);
        // Takes the second way of running a command from code, a LISP expression on the command
        // line, so both ways are checked for each setting.
        m_input.push(L"(command \"._circle\" \"5,5\" \"2\")");
        run();
        const std::wstring t = transcript();
        const bool shown = echo != 0;
        EXPECT_EQ(t.find(L"Specify next point") != std::wstring::npos, shown) << t;
        EXPECT_EQ(t.find(L"Specify radius of circle") != std::wstring::npos, shown) << t;
        // Each round adds a line and a circle to the same drawing: 2 * (2 - 1) = 2 after echo 1,
        // then 2 * (2 - 0) = 4 after echo 0.
        EXPECT_EQ(entityCount(), 2 * (2 - echo)) << "the commands ran all the same";
    }
}

} // namespace
