// The host's commands: from typed input, from acedCommandS, undo and redo.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "EdFixture.h"
#include "db/AcDbArc.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSolid.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "ed/SupportPath.h"
#include "ed/AcEdCommandStack.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ge/AcGeTypes.h"

namespace {

using EdHostCommands = EdTest;

// Gives the entity last in the order currentSpaceEntities() uses, which the tests take to be the
// newest one. An empty space yields a null id, because back() on an empty vector is undefined; a
// caller that opens the result must therefore be ready for a failure, as the ASSERT_EQ lines after
// it are.
AcDbObjectId lastEntity() {
    auto all = ed::currentSpaceEntities();
    return all.empty() ? AcDbObjectId() : all.back();
}

// The "u" inside LINE takes back just the segment to 10,10, and the next point goes on from 10,0.
// The segments are then 0,0 to 10,0, 10,0 to 20,0 and the closing one back to 0,0, hence three
// entities. Without the "u" there would be four.
TEST_F(EdHostCommands, LineFromTypedInputWithUndoAndClose) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").push(L"10,10").push(L"u").push(L"20,0").push(L"c");
    run();
    ASSERT_EQ(entityCount(), 3);
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, lastEntity(), AcDb::kForRead), Acad::eOk);
    // The closing segment is made last, so it runs from the last point given to the first one.
    // This order also tells a real close from a segment drawn the other way round.
    EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(20, 0, 0)));
    EXPECT_TRUE(line->endPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    line->close();
}

TEST_F(EdHostCommands, ScriptLineWithBlanksSplitsAnswers) {
    // A blank ends an answer as on the host's command line.
    m_input.push(L"_line 0,0 5,5").enter();
    run();
    // The single pushed string has to give three answers: the command name and two points. The
    // Enter after it ends LINE. If the blanks did not split the text, no line would be made.
    EXPECT_EQ(entityCount(), 1);
}

// Five ways of giving the same kind of circle, in one run. "_d" 4 means radius 2; the two points
// 0,20 and 10,20 are a diameter, so the centre is 5,20 and the radius 5; the three points 0,40,
// 10,40 and 5,45 all lie 5 away from 5,40.
TEST_F(EdHostCommands, CircleVariants) {
    m_input.push(L"_circle").push(L"0,0").push(L"5");
    m_input.push(L"_circle").push(L"10,0").push(L"_d").push(L"4");
    m_input.push(L"_circle").push(L"2p").push(L"0,20").push(L"10,20");
    m_input.push(L"_circle").push(L"3p").push(L"0,40").push(L"10,40").push(L"5,45");
    m_input.push(L"_circle").push(L"0,60").enter(); // Enter takes CIRCLERAD
    run();
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 5u);
    // The expected values stand in drawing order, matching the order of the ids. The last radius,
    // 5, was never typed for that circle: it is the one the circle before it left as the default.
    double radii[] = {5, 2, 5, 5, 5};
    AcGePoint3d centres[] = {{0, 0, 0}, {10, 0, 0}, {5, 20, 0}, {5, 40, 0}, {0, 60, 0}};
    for (size_t i = 0; i < ids.size(); ++i) {
        AcDbCircle* c = nullptr;
        ASSERT_EQ(acdbOpenObject(c, ids[i], AcDb::kForRead), Acad::eOk);
        EXPECT_NEAR(c->radius(), radii[i], 1e-9) << i;
        EXPECT_TRUE(c->center().isEqualTo(centres[i])) << i;
        c->close();
    }
}

// The three points lie on the circle of radius 10 about the origin. Start and end alone would fit
// both the upper and the lower half, so the test also evaluates the point halfway between the two
// end parameters: 0,10 belongs to the upper half, 0,-10 to the lower.
TEST_F(EdHostCommands, ArcThroughThreePoints) {
    m_input.push(L"_arc").push(L"10,0").push(L"0,10").push(L"-10,0");
    run();
    ASSERT_EQ(entityCount(), 1);
    AcDbArc* a = nullptr;
    ASSERT_EQ(acdbOpenObject(a, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(a->radius(), 10, 1e-9);
    AcGePoint3d s, e, m;
    a->getStartPoint(s);
    a->getEndPoint(e);
    double sp, ep;
    a->getStartParam(sp);
    a->getEndParam(ep);
    a->getPointAtParam((sp + ep) / 2, m);
    a->close();
    EXPECT_TRUE(s.isEqualTo(AcGePoint3d(10, 0, 0)));
    EXPECT_TRUE(e.isEqualTo(AcGePoint3d(-10, 0, 0)));
    EXPECT_TRUE(m.isEqualTo(AcGePoint3d(0, 10, 0))) << "the arc passes through the middle point";
}

TEST_F(EdHostCommands, CommandSFromCodeAndPendingAcrossCalls) {
    // The list form passes points as RT3DPOINT values and ends with RTNONE. An empty string in the
    // list stands for Enter, which is what finishes LINE after the second point here.
    ads_point p1 = {0, 0, 0}, p2 = {10, 0, 0}, p3 = {10, 10, 0};
    EXPECT_EQ(acedCommandS(RTSTR, L"_line", RT3DPOINT, p1, RT3DPOINT, p2, RTSTR, L"", RTNONE), RTNORM);
    EXPECT_EQ(entityCount(), 1);
    // One call per argument: the command stays pending in between.
    EXPECT_EQ(acedCommandS(RTSTR, L"_line", RTNONE), RTNORM);
    // These two points reach the LINE that the call before left waiting. The first one, p2, is
    // just the start point; p3 completes the segment.
    EXPECT_EQ(acedCommandS(RT3DPOINT, p2, RTNONE), RTNORM);
    EXPECT_EQ(acedCommandS(RT3DPOINT, p3, RTNONE), RTNORM);
    // The segment is already in the drawing while LINE is still pending, so the count rises from 1
    // to 2 before the Enter is sent. The Enter adds no entity.
    EXPECT_EQ(entityCount(), 2);
    EXPECT_EQ(acedCommandS(RTSTR, L"", RTNONE), RTNORM); // Enter ends it
    resbuf rb;
    acedGetVar(L"CMDACTIVE", &rb);
    EXPECT_EQ(rb.resval.rint, 0);
    // The end-of-list code alone cancels a pending command.
    EXPECT_EQ(acedCommandS(RTSTR, L"_circle", RTNONE), RTNORM);
    // The same call gives two results depending on state: RTCAN when it stopped a waiting command,
    // RTNORM when there was none. The cancelled CIRCLE had received no point, so it leaves nothing
    // behind and the counts below are unaffected.
    EXPECT_EQ(acedCommandS(RTNONE), RTCAN);
    EXPECT_EQ(acedCommandS(RTNONE), RTNORM) << "nothing pending";
    acedGetVar(L"CMDACTIVE", &rb);
    EXPECT_EQ(rb.resval.rint, 0);
    // An unknown name gives RTERROR rather than a pending command. The message shows the name in
    // capitals and without its leading underscore, so the search text must be written that way.
    EXPECT_EQ(acedCommandS(RTSTR, L"_nosuchcommand", RTNONE), RTERROR);
    EXPECT_NE(transcript().find(L"Unknown command \"NOSUCHCOMMAND\""), std::wstring::npos);

    // A list built by acutBuildList ends with 0 and belongs to the caller, so it is released here
    // after acedCmdS has used it. The circle becomes the third entity, after the two lines.
    resbuf* list = acutBuildList(RTSTR, L"_circle", RT3DPOINT, p3, RTREAL, 2.5, 0);
    EXPECT_EQ(acedCmdS(list), RTNORM);
    acutRelRb(list);
    EXPECT_EQ(entityCount(), 3);
}

// The L"\\" in the lists is one backslash, the pause code: at that place the command takes its
// answer from the user's input, here the m_input queue, and then goes on with the rest of the
// list.
TEST_F(EdHostCommands, PauseInCommandSAsksTheUser) {
    ads_point c = {5, 5, 0};
    // The radius comes from the user; then the centre; no answer left cancels.
    m_input.push(L"4");
    EXPECT_EQ(acedCommandS(RTSTR, L"_circle", RT3DPOINT, c, RTSTR, L"\\", RTNONE), RTNORM);
    m_input.push(L"20,20");
    // Here the pause stands before the last value: the centre 20,20 comes from the queue, and the
    // radius 1.5 after it comes from the list again.
    EXPECT_EQ(acedCommandS(RTSTR, L"_circle", RTSTR, L"\\", RTREAL, 1.5, RTNONE), RTNORM);
    // Both queued answers have been used up, so this pause finds nothing and the whole command
    // ends with RTCAN. That is why two circles, not three, are expected below.
    EXPECT_EQ(acedCommandS(RTSTR, L"_circle", RTSTR, L"\\", RTNONE), RTCAN);
    const std::vector<AcDbObjectId> ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 2u);
    struct Want {
        AcGePoint3d centre;
        double radius;
    } want[] = {{{5, 5, 0}, 4}, {{20, 20, 0}, 1.5}};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        AcDbCircle* circle = nullptr;
        ASSERT_EQ(acdbOpenObject(circle, ids[i], AcDb::kForRead), Acad::eOk);
        EXPECT_TRUE(circle->center().isEqualTo(want[i].centre));
        EXPECT_DOUBLE_EQ(circle->radius(), want[i].radius);
        circle->close();
    }
}

// A module command with two questions, as modules ask them.
std::wstring gAnswers;
// The second question is asked only if the first one succeeded. The result joins both answers with
// a bar and adds "|cancelled" if either failed: "typed" and "given" give "typed|given", while a
// cancel at the second question gives "given||cancelled", with an empty second answer.
void askTwice() {
    // Both buffers start as empty strings so that a question which was cancelled, or never asked,
    // still contributes a valid empty text to the joined result.
    ACHAR first[64] = L"", second[64] = L"";
    const int a = acedGetString(0, L"\nFirst: ", first);
    const int b = a == RTNORM ? acedGetString(0, L"\nSecond: ", second) : RTCAN;
    gAnswers = std::wstring(first) + L"|" + second + (b == RTNORM ? L"" : L"|cancelled");
}

TEST_F(EdHostCommands, PauseInCommandSAsksTheUserForAModulesCommandToo) {
    // The command is registered under a group name of its own, so that removeGroup at the end can
    // take it out again without touching other commands.
    ASSERT_EQ(acedRegCmds->addCommand(L"EDPAUSE", L"ASKTWICE", L"ASKTWICE", ACRX_CMD_MODAL, askTwice),
              Acad::eOk);
    m_input.push(L"typed");
    // The pause is the first answer, so it takes "typed" from the queue, and the second question
    // gets "given" from the list. The next call turns the order round: the queue is empty by then,
    // and the cancel reaches the module's second acedGetString.
    EXPECT_EQ(acedCommandS(RTSTR, L"ASKTWICE", RTSTR, L"\\", RTSTR, L"given", RTNONE), RTNORM);
    EXPECT_EQ(gAnswers, L"typed|given");
    EXPECT_EQ(acedCommandS(RTSTR, L"ASKTWICE", RTSTR, L"given", RTSTR, L"\\", RTNONE), RTNORM);
    EXPECT_EQ(gAnswers, L"given||cancelled") << "no answer left: the pause cancels";
    acedRegCmds->removeGroup(L"EDPAUSE");
}

// One long queue drives five commands in a row, so an answer too many or too few in one command
// would shift all that follows. The error count of 0 and the exact list of kinds at the end catch
// such a shift.
TEST_F(EdHostCommands, PointsSolidsAndAttributeDefinitions) {
    // An empty string is Enter. After the first SOLID's four corners, 0,6 is the next third corner
    // and Enter at the fourth both closes the triangle and ends the command. The constant
    // definition "norm" is asked for no prompt text: its value "DIN 933" follows the tag directly,
    // whereas "pos" gets prompt, then default.
    for (const wchar_t* answer : {L"_point", L"1,2",  L"_solid", L"0,0",     L"4,0",
                                  L"0,3",    L"4,3",  L"0,6",    L"",        L"_solid",
                                  L"10,0",   L"12,0", L"11,2",   L"",        L"_-attdef",
                                  L"i",      L"p",    L"",       L"pos",     L"Positionsnummer",
                                  L"1",      L"5,5",  L"2.5",    L"0",       L"_attdef",
                                  L"c",      L"",     L"norm",   L"DIN 933", L"_j",
                                  L"MC",     L"8,8",  L"",       L"90"})
        m_input.push(answer);
    run();
    EXPECT_EQ(ed::session().errorCount(), 0) << transcript();
    std::vector<std::wstring> kinds;
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        kinds.push_back(e->isA()->name());
        // For a solid, the x of the third and fourth corners goes into the text, which is enough
        // to tell a four-cornered solid from a triangle. The strip's first part gives 0,4; the
        // triangle closed by Enter has its fourth corner equal to the third and gives 0,0, the
        // separate one 11,11.
        if (auto* solid = AcDbSolid::cast(e)) {
            AcGePoint3d third, fourth;
            solid->getPointAt(2, third);
            solid->getPointAt(3, fourth);
            kinds.back() += L" " + std::to_wstring(static_cast<int>(third.x)) + L"," +
                            std::to_wstring(static_cast<int>(fourth.x));
        }
        if (auto* def = AcDbAttributeDefinition::cast(e)) {
            // tag() and textString() hand out strings that the caller owns, so both are copied
            // into the wide string first and then freed with delete[].
            ACHAR* tag = def->tag();
            ACHAR* value = def->textString();
            kinds.back() += L" " + std::wstring(tag) + L"=" + value +
                            (def->isInvisible() ? L" invisible" : L"") +
                            (def->isPreset() ? L" preset" : L"") + (def->isConstant() ? L" constant" : L"");
            delete[] tag;
            delete[] value;
        }
        e->close();
    }
    // The strip: (0,0 4,0 0,3 4,3), then (0,3 4,3 0,6) closed as a triangle; then a triangle alone.
    EXPECT_EQ(kinds,
              (std::vector<std::wstring>{L"AcDbPoint", L"AcDbSolid 0,4", L"AcDbSolid 0,0", L"AcDbSolid 11,11",
                                         L"AcDbAttributeDefinition POS=1 invisible preset",
                                         L"AcDbAttributeDefinition NORM=DIN 933 constant"}));
}

// Each command is one undo step, however many entities it made. LINE made two segments and CIRCLE
// one entity, so the first U lowers the count from 3 to 2.
TEST_F(EdHostCommands, UndoAndRedoWholeCommands) {
    m_input.push(L"_line").push(L"0,0").push(L"1,0").push(L"1,1").enter();
    m_input.push(L"_circle").push(L"5,5").push(L"1");
    m_input.push(L"_u");
    run();
    EXPECT_EQ(entityCount(), 2) << "U takes back the circle";
    // U prints the name of the command it takes back, without prefix, on the line after its own.
    // The search text covers both lines, so it also proves that the step undone was the circle.
    EXPECT_NE(transcript().find(L"Command: _u\nCIRCLE\n"), std::wstring::npos);
    // The first of these two takes back both lines at once, the second finds nothing left and says
    // so. That empty U must not spoil the redo step: the REDO after it still brings back the two
    // lines of the LINE command.
    m_input.push(L"_u").push(L"_u");
    run();
    EXPECT_EQ(entityCount(), 0);
    EXPECT_NE(transcript().find(L"Everything has been undone"), std::wstring::npos);
    m_input.push(L"_redo");
    run();
    EXPECT_EQ(entityCount(), 2);
}

TEST_F(EdHostCommands, LispExpressionAtThePromptIsOneUndoStep) {
    // Its host commands go together, as a command's do.
    m_input.push(L"_line").push(L"0,0").push(L"1,0").enter();
    // Both circles are drawn by (command ...) calls within one typed expression, so the drawing
    // holds three entities before the U. If each call were a step of its own, the U would leave
    // two entities instead of one.
    m_input.push(L"(progn (command \"_circle\" \"5,5\" \"1\") (command \"_circle\" \"9,9\" \"1\"))");
    m_input.push(L"_u");
    run();
    EXPECT_EQ(entityCount(), 1) << "one U takes back both circles";
    // The step made by an expression has no command name to show, so U reports it as GROUP.
    EXPECT_NE(transcript().find(L"Command: _u\nGROUP\n"), std::wstring::npos) << transcript();
    m_input.push(L"_u");
    run();
    EXPECT_EQ(entityCount(), 0) << "the line is a step of its own";
}

// U, UNDO and REDO run from an expression work as typed: what the
// expression did before them is a step of its own.
TEST_F(EdHostCommands, UndoCommandsRunFromLispWorkAsTyped) {
    // `left` is the number of lines that remain of the three drawn before the expression. U leaves
    // 2 and UNDO 2 leaves 1; U followed by REDO gives all 3 back. In the last case the U takes
    // back the circle drawn earlier in the same expression, not one of the lines.
    struct Case {
        const wchar_t* expression;
        int left;
    } cases[] = {
        {L"(command \"_u\")", 2},
        {L"(command \"_undo\" \"2\")", 1},
        {L"(progn (command \"_u\") (command \"_redo\"))", 3},
        {L"(progn (command \"_circle\" \"5,5\" \"1\") (command \"_u\"))", 3},
    };
    for (const Case& c : cases) {
        // Three separate LINE commands are queued rather than one with three segments, because the
        // cases count steps: each line has to be undoable by itself.
        for (const wchar_t* y : {L"0", L"1", L"2"})
            m_input.push(L"_line").push(std::wstring(L"0,") + y).push(L"1,0").enter();
        m_input.push(c.expression);
        run();
        EXPECT_EQ(entityCount(), c.left) << c.expression;
        // UNDO with "_b" and an Enter goes back over everything the case has done, so that the
        // next case starts from an empty drawing and its count of 3 lines holds again.
        m_input.push(L"_undo").push(L"_b").enter();
        run();
        EXPECT_EQ(entityCount(), 0) << c.expression;
    }
    m_input.push(L"_line").push(L"0,0").push(L"1,0").enter();
    // A REDO typed at the prompt has to find the step that a U run from an expression took back.
    // The transcript then names LINE after _redo, just as U names the command it undoes.
    m_input.push(L"(command \"_u\")").push(L"_redo");
    run();
    EXPECT_EQ(entityCount(), 1) << "REDO after it brings the line back";
    EXPECT_NE(transcript().find(L"_redo\nLINE\n"), std::wstring::npos) << transcript();
}

// A module's C: function that runs U, as a menu's or a program's function may.
AcRx::AppRetCode undoApp(AcRx::AppMsgCode msg, void*) {
    // The load message defines the function under code 1. The same entry point is later called
    // with kInvkSubrMsg for a call to it, and acedGetFunCode() tells which function is meant.
    // acedRetVoid gives the expression no value to print.
    if (msg == AcRx::kLoadDwgMsg) acedDefun(L"C:EDTUNDO", 1);
    if (msg == AcRx::kInvkSubrMsg && acedGetFunCode() == 1) {
        acedCommandS(RTSTR, L"_u", RTNONE);
        acedRetVoid();
    }
    return AcRx::kRetOK;
}

TEST_F(EdHostCommands, UndoFromACFunctionWorksAsTyped) {
    // A builtin application is just an entry function under a name, so no module file is loaded.
    // Once it has defined C:EDTUNDO, the function can be called as an expression or typed by its
    // bare name in lower case, and both forms have to undo one line.
    ASSERT_NE(acrxDynamicLinker->addBuiltinApp(L"edundotest", undoApp), nullptr);
    // Called as an expression and typed as a command.
    for (const wchar_t* call : {L"(C:EDTUNDO)", L"edtundo"}) {
        // As with the expressions above, each line is a command of its own, so the function's
        // single U must leave two of the three.
        for (const wchar_t* y : {L"0", L"1", L"2"})
            m_input.push(L"_line").push(std::wstring(L"0,") + y).push(L"1,0").enter();
        m_input.push(call);
        run();
        EXPECT_EQ(entityCount(), 2) << call;
        m_input.push(L"_undo").push(L"_b").enter();
        run();
        EXPECT_EQ(entityCount(), 0) << call;
    }
}

TEST_F(EdHostCommands, EraseByWindowAndByPick) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    m_input.push(L"_circle").push(L"50,50").push(L"5");
    // The window from -1,-1 to 11,1 encloses the whole line from 0,0 to 10,0, while the circle,
    // which covers x from 45 to 55, lies outside it and stays.
    m_input.push(L"_erase").push(L"w").push(L"-1,-1").push(L"11,1").enter();
    run();
    EXPECT_EQ(entityCount(), 1);
    // A pick must hit the curve, not the inside of the shape: 55,50 is the circle's rightmost
    // point, 5 to the right of its centre.
    m_input.push(L"_erase").push(L"55,50").enter();
    run();
    EXPECT_EQ(entityCount(), 0);
}

TEST_F(EdHostCommands, ZoomUcsAndLimits) {
    ed::SysVars& sv = ed::SysVars::instance();
    // The three commands change the view, the limits and the UCS one after the other. The limits
    // are given before the UCS is turned, so 594,420 is stored as typed.
    m_input.push(L"'_zoom").push(L"_w").push(L"0,0").push(L"30,10");
    m_input.push(L"_limits").push(L"0,0").push(L"594,420");
    m_input.push(L"_ucs").push(L"_z").push(L"90");
    run();
    // The window 0,0 to 30,10 has its middle at 15,5. Its height of 10 alone would give a view
    // size of 10, but at 3:2 a width of 30 needs a height of 20, and the larger value wins.
    EXPECT_TRUE(sv.point(L"VIEWCTR").isEqualTo(AcGePoint3d(15, 5, 0)));
    EXPECT_DOUBLE_EQ(sv.real(L"VIEWSIZE"), 20); // 30 wide at 3:2
    EXPECT_TRUE(sv.point(L"LIMMAX").isEqualTo(AcGePoint3d(594, 420, 0)));
    // A UCS turned by 90 degrees about Z maps its own x direction to the world's y direction, so
    // 1,0 becomes 0,1. The turn uses cosine and sine, so the checks allow a small rounding error.
    ads_point u = {1, 0, 0}, w;
    acdbUcs2Wcs(u, w, false);
    EXPECT_NEAR(w[0], 0, 1e-12);
    EXPECT_NEAR(w[1], 1, 1e-12);
    // ZOOM with "_p" returns to the view before the window zoom, whose height was 297. UCS
    // answered with Enter goes back to the world system, so 1,0 maps to itself again.
    m_input.push(L"_zoom").push(L"_p").push(L"_ucs").enter();
    run();
    EXPECT_DOUBLE_EQ(sv.real(L"VIEWSIZE"), 297);
    acdbUcs2Wcs(u, w, false);
    EXPECT_NEAR(w[0], 1, 1e-12);
}

TEST_F(EdHostCommands, DrawingOnADriveKeepsItsWindowsName) {
    // Drive('c') is the host folder that stands for drive C:. The command gets the Windows form of
    // the path, and the document has to report that form back, not the host's own path.
    std::filesystem::create_directories(Drive('c') / "proj");
    m_input.push(L"_saveas").push(win::ToWindowsPath(Drive('c') / "proj" / "Welle.dwg"));
    run();
    EXPECT_STREQ(m_doc->fileName(), L"C:\\proj\\Welle.dwg");
    resbuf rb;
    ASSERT_EQ(acedGetVar(L"DWGPREFIX", &rb), RTNORM);
    EXPECT_STREQ(rb.resval.rstring, L"C:\\proj\\");
    // The string that acedGetVar puts into a result buffer belongs to the caller. It is hung into
    // a fresh RTSTR buffer, so that acutRelRb frees the string together with the buffer; it must
    // not be used after that.
    resbuf* own = acutNewRb(RTSTR);
    own->resval.rstring = rb.resval.rstring;
    acutRelRb(own);
    // The second document is opened by the host's path on purpose. Its name must still come out as
    // C:\proj\Welle.dwg, so both ways of naming the file lead to one name.
    AcApDocument* reopened = acDocManager->openDocument((Drive('c') / "proj" / "Welle.dwg").wstring());
    ASSERT_NE(reopened, nullptr);
    EXPECT_STREQ(reopened->fileName(), L"C:\\proj\\Welle.dwg");
}

TEST_F(EdHostCommands, ANewDrawingIsNamedAsTheHostNamesIt) {
    // "DrawingN.dwg" wherever the name is asked, without a folder, until
    // the drawing is saved; QSAVE then asks for a name.
    const std::wstring title = m_doc->docTitle();
    // rfind with start position 0 can match only at the very beginning, so this tests for a prefix
    // and leaves the number behind "Drawing" open.
    EXPECT_EQ(title.rfind(L"Drawing", 0), 0u);
    EXPECT_STREQ(m_doc->fileName(), title.c_str());
    auto text = [](const wchar_t* name) {
        resbuf rb{};
        if (acedGetVar(name, &rb) != RTNORM) return std::wstring(L"<none>");
        if (rb.restype == RTSHORT) return std::to_wstring(rb.resval.rint);
        // The text is copied before the buffer that takes over the string is released; returning
        // the raw pointer would leave the caller with freed memory.
        std::wstring t = rb.resval.rstring;
        resbuf* own = acutNewRb(RTSTR);
        own->resval.rstring = rb.resval.rstring;
        acutRelRb(own);
        return t;
    };
    EXPECT_EQ(text(L"DWGNAME"), title);
    EXPECT_EQ(text(L"DWGPREFIX"), L"");
    EXPECT_EQ(text(L"DWGTITLED"), L"0");
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(std::wstring(second->fileName()), title);
    // A new document becomes the current one, so the first has to be made current again. Otherwise
    // the QSAVE below would go to the second drawing.
    acDocManager->setCurDocument(m_doc);
    std::filesystem::create_directories(Drive('c') / "proj");
    // QSAVE takes the path as an answer only because the drawing has never been saved. Its prompt
    // offers the present title as the default, which the transcript check at the end looks for.
    m_input.push(L"_qsave").push(L"C:\\proj\\Erst.dwg");
    run();
    EXPECT_STREQ(m_doc->fileName(), L"C:\\proj\\Erst.dwg");
    EXPECT_EQ(text(L"DWGTITLED"), L"1");
    EXPECT_NE(transcript().find(L"Save drawing as <" + title + L">: "), std::wstring::npos) << transcript();
}

TEST_F(EdHostCommands, SaveAsAndDxfOutWriteFiles) {
    std::filesystem::path dwg = m_root / "out" / "a.dwg";
    // The folder has to exist before saving, since SAVEAS does not create one; the last part of
    // this test relies on exactly that.
    std::filesystem::create_directories(dwg.parent_path());
    resbuf rb;
    // DBMOD follows the drawing's state: 0 for the fresh drawing, 1 after the circle, and 0 again
    // after SAVEAS and DXFOUT have run.
    acedGetVar(L"DBMOD", &rb);
    EXPECT_EQ(rb.resval.rint, 0);
    m_input.push(L"_circle").push(L"0,0").push(L"3");
    run();
    acedGetVar(L"DBMOD", &rb);
    EXPECT_EQ(rb.resval.rint, 1);
    m_input.push(L"_saveas").push(dwg.wstring());
    m_input.push(L"_dxfout").push((m_root / "out" / "a.dxf").wstring());
    run();
    acedGetVar(L"DBMOD", &rb);
    EXPECT_EQ(rb.resval.rint, 0);
    EXPECT_TRUE(std::filesystem::exists(dwg));
    EXPECT_TRUE(std::filesystem::exists(m_root / "out" / "a.dxf"));
    // DXFOUT ran after SAVEAS, yet the document keeps the name of the drawing file: writing a DXF
    // file is an export and does not rename the document.
    EXPECT_EQ(std::wstring(m_doc->fileName()), dwg.wstring());
    acedGetVar(L"DWGTITLED", &rb);
    EXPECT_EQ(rb.resval.rint, 1);
    // A missing folder is reported and nothing is written.
    m_input.push(L"_saveas").push((m_root / "nofolder" / "b.dwg").wstring());
    run();
    // The error count shows that the failure was reported, and the missing folder shows that the
    // command did not create it on the way.
    EXPECT_FALSE(std::filesystem::exists(m_root / "nofolder"));
    EXPECT_EQ(ed::session().errorCount(), 1);
}

} // namespace

#include "db/AcDbBlockReference.h"

namespace {

// Writes the insert and save notifications into one string, in the order they arrive. Comparing
// that string with the expected one checks order, number and block name at the same time.
class InsertLog : public AcEditorReactor {
public:
    void beginInsert(AcDbDatabase*, const ACHAR* name, AcDbDatabase*) override {
        log += L"beginInsert:" + std::wstring(name) + L";";
    }
    void endInsert(AcDbDatabase*) override { log += L"endInsert;"; }
    void beginSave(AcDbDatabase*, const ACHAR*) override { log += L"beginSave;"; }
    void saveComplete(AcDbDatabase*, const ACHAR*) override { log += L"saveComplete;"; }
    std::wstring log;
};

TEST_F(EdHostCommands, InsertADrawingFileAsABlock) {
    InsertLog log;
    acedEditor->addReactor(&log);
    std::filesystem::path part = m_root / "part.dwg";
    m_input.push(L"_circle").push(L"0,0").push(L"1");
    m_input.push(L"_saveas").push(part.wstring());
    run();
    // The circle has been drawn and the file saved once. The log is cleared afterwards so that the
    // comparison below sees the insert notifications alone.
    EXPECT_EQ(log.log, L"beginSave;saveComplete;");
    log.log.clear();
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    // The first insert reads the file and makes a block "part" from it; the answers are the point,
    // X scale 2, Enter to take the same for Y, and the rotation. The second names the existing
    // block and sets a uniform scale of 3 through the "s" option before the point, so just the
    // rotation is left to answer.
    m_input.push(L"_-insert").push(part.wstring()).push(L"10,10").push(L"2").enter().push(L"90");
    m_input.push(L"_-insert").push(L"part").push(L"s").push(L"3").push(L"20,0").enter();
    run();
    // One pair of notifications for two inserts: the second one finds the block already in the
    // drawing and brings in no file.
    EXPECT_EQ(log.log, L"beginInsert:part;endInsert;");
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 2u);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(ref->position().isEqualTo(AcGePoint3d(10, 10, 0)));
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sx, 2);
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sy, 2);
    EXPECT_NEAR(ref->rotation(), AcGe::kHalfPi, 1e-12);
    ref->close();
    ASSERT_EQ(acdbOpenObject(ref, ids[1], AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sx, 3);
    ref->close();
    m_input.push(L"_-insert").push(L"nosuchblock");
    run();
    EXPECT_EQ(ed::session().errorCount(), 1);
    // addReactor was given the address of a local object, so it is taken off the editor before
    // that object goes out of scope.
    acedEditor->removeReactor(&log);
}

// Logs the start of a command and both ways it can finish. A started command is expected to be
// followed by either "ended" or "cancelled", which makes a wrong outcome visible in the string.
class CommandNames : public AcEditorReactor {
public:
    void commandWillStart(const ACHAR* c) override { log += L"will:" + std::wstring(c) + L";"; }
    void commandEnded(const ACHAR* c) override { log += L"ended:" + std::wstring(c) + L";"; }
    void commandCancelled(const ACHAR* c) override { log += L"cancelled:" + std::wstring(c) + L";"; }
    std::wstring log;
};

// The external-reference block of `name`: its path, entity count and
// references; empty path when it is no external reference.
struct XrefBlock {
    bool found = false;
    std::wstring path;
    size_t entities = 0, references = 0;
};
// Collects the facts about one block in a plain struct, so the tests hold no open objects. A table
// that cannot be opened and a block that does not exist both give the default result with found
// false; an ordinary block gives found true and an empty path.
XrefBlock xrefBlock(AcDbDatabase* db, const wchar_t* name) {
    XrefBlock out;
    AcDbBlockTable* bt = nullptr;
    if (acdbOpenObject(bt, db->blockTableId(), AcDb::kForRead) != Acad::eOk) return out;
    AcDbBlockTableRecord* btr = nullptr;
    if (bt->getAt(name, btr, AcDb::kForRead) == Acad::eOk) {
        out.found = true;
        // pathName sets a pointer to the path. It starts out pointing at an empty string for
        // blocks that are no external reference, and it is copied into out.path while the record
        // is still open.
        const ACHAR* path = L"";
        if (btr->isFromExternalReference()) btr->pathName(path);
        out.path = path;
        out.entities = btr->entityIds().size();
        AcDbObjectIdArray refs;
        btr->getBlockReferenceIds(refs);
        out.references = static_cast<size_t>(refs.length());
        btr->close();
    }
    bt->close();
    return out;
}

TEST_F(EdHostCommands, XrefAttachPlacesAReferenceAndKeepsThePath) {
    std::filesystem::create_directories(m_root / "my drawings");
    const std::wstring part = (m_root / "my drawings" / "a b.dwg").wstring();
    m_input.push(L"_circle").push(L"0,0").push(L"1");
    m_input.push(L"_line").push(L"0,0").push(L"5,0").enter();
    // The quotes keep the file name with its blanks together as one answer. Unquoted, the blanks
    // in "my drawings" and "a b.dwg" could end the answer too early.
    m_input.push(L"_saveas").push(L"\"" + part + L"\"");
    run();
    ASSERT_TRUE(std::filesystem::is_regular_file(part));
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    CommandNames names;
    acedEditor->addReactor(&names);
    // With FILEDIA at 0 the command asks for the file on the command line, where the queued
    // answers can reach it.
    ed::SysVars::instance().setInt(L"FILEDIA", 0);

    // As the link sends it: the quoted file on the command line, then the
    // placement prompts of -INSERT.
    m_input.push(L"._-xref _a \"" + part + L"\"").push(L"10,10").push(L"2").enter().push(L"90");
    // A file that is not there: a message, nothing made, cancelled.
    m_input.push(L"._-xref _a \"" + (m_root / "nowhere.dwg").wstring() + L"\"");
    // The same file again: another reference to the block there.
    m_input.push(L"-XREF").enter().push(L"\"" + part + L"\" 30,0 1 1 0");
    run();
    // Three commands were started and the middle one, with the missing file, was cancelled. In the
    // third, Enter takes the default option, which is to attach, and 30,0 1 1 0 give the point,
    // both scales and the rotation. The names are logged in capitals, without the dot and
    // underscore but with the hyphen.
    EXPECT_EQ(names.log, L"will:-XREF;ended:-XREF;will:-XREF;cancelled:-XREF;will:-XREF;ended:-XREF;");
    EXPECT_NE(transcript().find(L"Can't find file in search path: " + (m_root / "nowhere.dwg").wstring()),
              std::wstring::npos);
    // The block is named after the file without its extension. It holds the two entities saved in
    // that file, and it has two references although the file was attached twice: the second attach
    // reused the block.
    XrefBlock x = xrefBlock(db(), L"a b");
    EXPECT_TRUE(x.found);
    EXPECT_EQ(x.path, part);
    EXPECT_EQ(x.entities, 2u);
    EXPECT_EQ(x.references, 2u);
    EXPECT_FALSE(xrefBlock(db(), L"nowhere").found);
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 2u);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(ref->position().isEqualTo(AcGePoint3d(10, 10, 0)));
    EXPECT_DOUBLE_EQ(ref->scaleFactors().sy, 2);
    EXPECT_NEAR(ref->rotation(), AcGe::kHalfPi, 1e-12);
    ref->close();

    // Saved and read back, the block is still the file's external reference.
    const std::wstring host = (m_root / "host.dwg").wstring();
    // Written straight from the database and not with SAVEAS, so the document keeps its own name
    // and the next checks see just what the file holds.
    ASSERT_EQ(db()->saveAs(host.c_str()), Acad::eOk);
    {
        // The first argument asks for a database without default contents, as readDwgFile needs.
        // The inner block ends its life before the test goes on to new documents.
        AcDbDatabase back(false, true);
        ASSERT_EQ(back.readDwgFile(host.c_str()), Acad::eOk);
        x = xrefBlock(&back, L"a b");
        EXPECT_EQ(x.path, part);
        EXPECT_EQ(x.entities, 2u);
    }

    // With FILEDIA on, the file dialog takes the whole line, blanks and all;
    // a block of the file's name that is no external reference is refused.
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    names.log.clear();
    ed::SysVars::instance().setInt(L"FILEDIA", 1);
    // The path is pushed here without quotes, as a file dialog returns it. After it come the
    // insertion point and three times Enter, for the two scales and the rotation.
    m_input.push(L"_xref").push(L"_attach").push(part).push(L"0,0").enter().enter().enter();
    run();
    EXPECT_EQ(names.log, L"will:XREF;ended:XREF;");
    EXPECT_EQ(xrefBlock(db(), L"a b").path, part);
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    ed::SysVars::instance().setInt(L"FILEDIA", 0);
    // INSERT makes an ordinary block "a b" from the same file first, so the name is already taken
    // when XREF wants it. The block must stay as it was: found, without a path, and with the one
    // reference from INSERT.
    m_input.push(L"_-insert \"" + part + L"\" 0,0 1 1 0");
    m_input.push(L"_-xref _a \"" + part + L"\"");
    run();
    x = xrefBlock(db(), L"a b");
    EXPECT_TRUE(x.found);
    EXPECT_TRUE(x.path.empty());
    EXPECT_EQ(x.references, 1u);
    EXPECT_NE(transcript().find(L"a block named \"a b\" already exists"), std::wstring::npos);
    acedEditor->removeReactor(&names);
}

} // namespace

namespace {

TEST_F(EdHostCommands, ObjectSnapOverridesBeforeAPoint) {
    m_input.push(L"_circle").push(L"50,50").push(L"5");
    // The pick at 54.9,50.2 lies about 4.9 from the circle's centre, so close to the curve but not
    // on it, and "_cen" turns it into the centre 50,50. "_non" switches snapping off for the next
    // point, so 0,0 is taken as given.
    m_input.push(L"_line").push(L"_cen").push(L"54.9,50.2").push(L"_non").push(L"0,0").enter();
    run();
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(50, 50, 0)));
    line->close();
    ads_point a = {100, 0, 0};
    // Nothing lies near 100,0, so the END override finds no point. The call still returns RTNORM,
    // because LINE goes on waiting for a point; the message in the transcript is the sign of the
    // failure.
    EXPECT_EQ(acedCommandS(RTSTR, L"_line", RTSTR, L"_end", RT3DPOINT, a, RTNONE), RTNORM);
    EXPECT_NE(transcript().find(L"No END found for specified point."), std::wstring::npos);
    // LINE is still waiting at this place, so it is cancelled here and not left pending when the
    // test ends.
    acedCommandS(RTNONE);
}

} // namespace

namespace {

// Logs the notifications for copying within a drawing (deep clone) and for writing objects out to
// another one (wblock), so that the test can tell which of the two a command caused.
class CloneLog : public AcEditorReactor {
public:
    void beginDeepClone(AcDbDatabase*, AcDbIdMapping&) override { log += L"beginDeepClone;"; }
    void endDeepClone(AcDbIdMapping&) override { log += L"endDeepClone;"; }
    void beginWblock(AcDbDatabase*, AcDbDatabase*, const AcGePoint3d*&) override { log += L"beginWblock;"; }
    void endWblock(AcDbDatabase*) override { log += L"endWblock;"; }
    std::wstring log;
};

TEST_F(EdHostCommands, MoveCopyAndWblock) {
    CloneLog log;
    acedEditor->addReactor(&log);
    // MOVE shifts the circle by the difference of its two points, from 0,0 to 10,0. COPY keeps its
    // base point 0,0 and makes a copy for each further point until Enter, each measured from the
    // moved original: 10,5 and 10,10.
    m_input.push(L"_circle").push(L"0,0").push(L"1");
    m_input.push(L"_move").push(L"L").enter().push(L"0,0").push(L"10,0");
    m_input.push(L"_copy").push(L"L").enter().push(L"0,0").push(L"0,5").push(L"0,10").enter();
    run();
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 3u);
    double ys[] = {0, 5, 10};
    for (size_t i = 0; i < 3; ++i) {
        AcDbCircle* c = nullptr;
        ASSERT_EQ(acdbOpenObject(c, ids[i], AcDb::kForRead), Acad::eOk);
        EXPECT_TRUE(c->center().isEqualTo(AcGePoint3d(10, ys[i], 0))) << i;
        c->close();
    }
    EXPECT_NE(log.log.find(L"beginDeepClone;"), std::wstring::npos);

    std::filesystem::path out = m_root / "part.dwg";
    // The Enter after the file name leaves the block name empty, so the command asks for a base
    // point and for objects instead.
    m_input.push(L"_wblock").push(out.wstring()).enter().push(L"10,0").push(L"ALL").enter();
    run();
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_NE(log.log.find(L"beginWblock;"), std::wstring::npos);
    acedEditor->removeReactor(&log);
}

} // namespace

namespace {

TEST_F(EdHostCommands, TangentTangentRadiusCircles) {
    m_input.push(L"_line").push(L"0,0").push(L"20,0").enter();
    m_input.push(L"_line").push(L"0,0").push(L"0,20").enter();
    // The picks lie on the x axis and on the y axis, so a circle of radius 2 that touches both on
    // that side has its centre at 2,2.
    m_input.push(L"_circle").push(L"_ttr").push(L"5,0").push(L"0,5").push(L"2");
    run();
    AcDbCircle* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(c->center().isEqualTo(AcGePoint3d(2, 2, 0)));
    EXPECT_NEAR(c->radius(), 2, 1e-12);
    c->close();
    // From code, with a circle: the tangent circle on the side of the picks.
    ads_point p1 = {2, 4, 0}, p2 = {10, 0, 0};
    EXPECT_EQ(
        acedCommandS(RTSTR, L"_circle", RTSTR, L"_ttr", RT3DPOINT, p1, RT3DPOINT, p2, RTREAL, 1.0, RTNONE),
        RTNORM);
    ASSERT_EQ(acdbOpenObject(c, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(c->radius(), 1, 1e-12);
    // Tangent to the radius-2 circle from outside and to the x axis.
    double d = c->center().distanceTo(AcGePoint3d(2, 2, 0));
    // Distance 3 is the sum of the radii 2 and 1, so the circles touch from outside. A circle
    // about 2,1 would also have radius 1 and touch the axis, but from inside the large circle at
    // distance 1, and this check rules it out. The centre's height of 1 is the contact with the x
    // axis.
    EXPECT_NEAR(d, 3, 1e-9);
    EXPECT_NEAR(c->center().y, 1, 1e-9);
    c->close();
    m_input.push(L"_circle").push(L"_ttr").push(L"100,100");
    run();
    EXPECT_EQ(ed::session().errorCount(), 1) << "no object at the pick";
}

} // namespace

namespace {

TEST_F(EdHostCommands, LinesTangentToCircles) {
    m_input.push(L"_circle").push(L"0,0").push(L"5");
    m_input.push(L"_circle").push(L"20,0").push(L"5");
    // Both picks are on top of their circles, which selects the outer tangent above them. With
    // equal radii it is level, from 0,5 to 20,5. The first "_tan" has to wait for the second pick,
    // since one circle alone does not fix the line.
    m_input.push(L"_line").push(L"_tan").push(L"0,5").push(L"_tan").push(L"20,5").enter();
    run();
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d(0, 5, 0)));
    EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(20, 5, 0)));
    l->close();
    // From a point to a circle: the segment touches the circle.
    ads_point from = {20, 30, 0}, pick = {15.2, 1, 0};
    EXPECT_EQ(
        acedCommandS(RTSTR, L"_line", RT3DPOINT, from, RTSTR, L"_tan", RT3DPOINT, pick, RTSTR, L"", RTNONE),
        RTNORM);
    ASSERT_EQ(acdbOpenObject(l, lastEntity(), AcDb::kForRead), Acad::eOk);
    AcGePoint3d s = l->startPoint(), e = l->endPoint();
    l->close();
    EXPECT_TRUE(s.isEqualTo(AcGePoint3d(20, 30, 0)));
    // Two conditions fix a touch point: it lies on the circle, 5 from the centre, and the line
    // meets the radius there at a right angle, so the dot product is 0. The x check then says
    // which of the two points it is.
    EXPECT_NEAR(e.distanceTo(AcGePoint3d(20, 0, 0)), 5, 1e-9);
    AcGeVector3d along = e - s, radial = e - AcGePoint3d(20, 0, 0);
    EXPECT_NEAR(along.dotProduct(radial), 0, 1e-9) << "tangent: the radius is perpendicular";
    EXPECT_LT(e.x, 20) << "the touch point on the side of the pick";
}

} // namespace

#include "db/AcDbText.h"

namespace {

// DTEXT goes on asking for lines until an empty answer, and each line becomes an entity of its
// own. TEXT takes one line and ends, so no Enter follows "centred". Together that makes three
// entities.
TEST_F(EdHostCommands, TextLinesWithHeightRotationAndJustification) {
    m_input.push(L"_dtext")
        .push(L"0,0")
        .push(L"5")
        .push(L"0")
        .push(L"first line")
        .push(L"second line")
        .enter();
    m_input.push(L"_text").push(L"_j").push(L"MC").push(L"100,50").enter().push(L"90").push(L"centred");
    run();
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 3u);
    AcDbText* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, ids[1], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(t->textStringConst(), L"second line");
    EXPECT_DOUBLE_EQ(t->height(), 5);
    // The second line has no point of its own: it stands one line pitch below the first. The
    // expected pitch is 1.5 times the height, so 5 gives 7.5 and the y is -7.5.
    EXPECT_TRUE(t->position().isEqualTo(AcGePoint3d(0, -7.5, 0)));
    t->close();
    ASSERT_EQ(acdbOpenObject(t, ids[2], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(t->horizontalMode(), AcDb::kTextCenter);
    EXPECT_EQ(t->verticalMode(), AcDb::kTextVertMid);
    // For justified text the point given by the user is kept as the alignment point; position()
    // would be the start of the text, which depends on its width.
    EXPECT_TRUE(t->alignmentPoint().isEqualTo(AcGePoint3d(100, 50, 0)));
    EXPECT_NEAR(t->rotation(), AcGe::kHalfPi, 1e-12);
    EXPECT_DOUBLE_EQ(t->height(), 5) << "the height last given is the default";
    t->close();
}

} // namespace

namespace {

TEST_F(EdHostCommands, BlockInsertAndExplode) {
    // The block's base point is the circle's centre, so inside the block the circle sits at the
    // origin. Inserted at 50,50 with scale 2 and exploded, it must have its centre at 50,50 and
    // radius 2. The two Enters take the Y scale from X and the default rotation.
    m_input.push(L"_circle").push(L"10,10").push(L"1");
    m_input.push(L"._block").push(L"B1").push(L"10,10").push(L"L").enter();
    run();
    EXPECT_EQ(entityCount(), 0) << "the entities went into the block";
    m_input.push(L"._insert").push(L"B1").push(L"50,50").push(L"2").enter().enter();
    m_input.push(L"._explode").push(L"L").enter();
    run();
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 1u);
    AcDbCircle* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(c->center().isEqualTo(AcGePoint3d(50, 50, 0)));
    EXPECT_NEAR(c->radius(), 2, 1e-12);
    c->close();
}

// A reference of a block that is not explodable is left whole and counted;
// the others of the same selection are exploded, and U takes all back.
TEST_F(EdHostCommands, ExplodeLeavesReferencesOfBlocksThatAreNotExplodable) {
    // The two blocks differ in the radius of their circle, 1 in KEEP and 2 in OPEN, so that the
    // radius found at the end tells which reference was exploded.
    m_input.push(L"_circle").push(L"10,10").push(L"1");
    m_input.push(L"._block").push(L"KEEP").push(L"10,10").push(L"L").enter();
    m_input.push(L"_circle").push(L"10,10").push(L"2");
    m_input.push(L"._block").push(L"OPEN").push(L"10,10").push(L"L").enter();
    run();
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* keep = nullptr;
    // The record is opened for writing because setExplodable changes it. The table can be closed
    // straight away, since an open record does not need it.
    ASSERT_EQ(table->getAt(L"KEEP", keep, AcDb::kForWrite), Acad::eOk);
    table->close();
    EXPECT_TRUE(keep->explodable()) << "a new block may be exploded";
    ASSERT_EQ(keep->setExplodable(false), Acad::eOk);
    keep->close();
    // Both picks lie on the circles of the references: 51,50 is 1 to the right of KEEP's insertion
    // point, 82,50 is 2 to the right of OPEN's.
    m_input.push(L"._insert").push(L"KEEP").push(L"50,50").enter().enter().enter();
    m_input.push(L"._insert").push(L"OPEN").push(L"80,50").enter().enter().enter();
    m_input.push(L"._explode").push(L"51,50").push(L"82,50").enter();
    run();
    EXPECT_NE(transcript().find(L"1 could not be exploded."), std::wstring::npos) << transcript();
    auto ids = ed::currentSpaceEntities();
    // One entity each: KEEP's reference stays in place, and OPEN's is replaced by the circle it
    // contained, which comes after it in the order of the space.
    ASSERT_EQ(ids.size(), 2u);
    AcDbEntity* kept = nullptr;
    ASSERT_EQ(acdbOpenObject(kept, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(AcDbBlockReference::cast(kept)) << "the reference of KEEP stays";
    kept->close();
    AcDbCircle* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, ids[1], AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(c->radius(), 2, 1e-12) << "the reference of OPEN is exploded";
    c->close();
    // EXPLODE is one step, so a single U has to remove the circle and bring back OPEN's reference.
    // Both entities are then references again.
    m_input.push(L"_u");
    run();
    EXPECT_EQ(entityCount(), 2);
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        EXPECT_TRUE(AcDbBlockReference::cast(e));
        e->close();
    }
}

} // namespace

namespace {

TEST_F(EdHostCommands, OffsetByDistanceAndThrough) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    // The distance is 2, 5,0 picks the line and 5,7 just shows the side; how far away it lies does
    // not matter. The copy starts at 0,2, and the distance is kept in OFFSETDIST for next time.
    m_input.push(L"_offset").push(L"2").push(L"5,0").push(L"5,7").enter();
    run();
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d(0, 2, 0)));
    l->close();
    EXPECT_EQ(ed::SysVars::instance().real(L"OFFSETDIST"), 2);
    // From code: through a point, with the entity given by name.
    m_input.push(L"_circle").push(L"50,50").push(L"5");
    run();
    ads_name circle;
    acdbEntLast(circle);
    // The point is 8 above the centre at 50,50, so the copy has radius 8. With the "_t" option no
    // distance is asked, and OFFSETDIST holds -1 afterwards as the sign for "through".
    ads_point through = {50, 58, 0};
    EXPECT_EQ(acedCommandS(RTSTR, L"_offset", RTSTR, L"_t", RTENAME, circle, RT3DPOINT, through, RTSTR, L"",
                           RTNONE),
              RTNORM);
    AcDbCircle* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(c->radius(), 8, 1e-9);
    c->close();
    EXPECT_EQ(ed::SysVars::instance().real(L"OFFSETDIST"), -1);
}

// A point on the curve tells no side: the copy goes to the positive side
// (right of a line's direction, outside a circle or an ellipse), whichever
// copy lies a hair nearer to the point.
TEST_F(EdHostCommands, OffsetFromAPointOnTheCurveTakesThePositiveSide) {
    // Each case makes a fresh source curve and names one point that must lie on its copy: 2 below
    // the line, which runs to the right, and 2 outside the circle and the ellipse along the x
    // axis.
    const struct {
        const wchar_t* name;
        std::function<AcDbEntity*()> make;
        const wchar_t* on;
        AcGePoint3d expected; // a point of the copy
    } kCases[] = {
        {L"line", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)); }, L"5,0",
         AcGePoint3d(5, -2, 0)},
        {L"circle", [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5); }, L"5,0",
         AcGePoint3d(7, 0, 0)},
        {L"ellipse",
         [] {
             return new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(20, 0, 0), 0.5);
         },
         L"20,0", AcGePoint3d(22, 0, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const AcDbObjectId source = ed::appendEntity(c.make());
        // The same point is pushed twice, first to pick the curve and then as the side. That is
        // how the point for the side comes to lie exactly on the curve.
        m_input.push(L"_offset").push(L"2").push(c.on).push(c.on).enter();
        run();
        const AcDbObjectId copy = lastEntity();
        ASSERT_NE(copy, source);
        AcDbCurve* curve = nullptr;
        ASSERT_EQ(acdbOpenObject(curve, copy, AcDb::kForRead), Acad::eOk);
        AcGePoint3d near;
        // The copy is opened as a general curve and asked for its nearest point to the expected
        // one. A distance close to 0 proves that the curve passes there, whatever class the copy
        // has, and the offset of an ellipse is in general no ellipse.
        EXPECT_EQ(curve->getClosestPointTo(c.expected, near), Acad::eOk);
        EXPECT_LT(near.distanceTo(c.expected), 1e-6);
        curve->close();
        // Source and copy are erased before the next case, because the picks overlap: 5,0 lies on
        // the line of the first case and on the circle of the second.
        for (const AcDbObjectId& id : {source, copy}) {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
            e->erase();
            e->close();
        }
    }
}

} // namespace

namespace {

TEST_F(EdHostCommands, FilletAndChamferTwoLines) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    m_input.push(L"_line").push(L"12,2").push(L"12,10").enter();
    run();
    auto lines = ed::currentSpaceEntities();
    ads_name l0, l1;
    acdbGetAdsName(l0, lines[0]);
    acdbGetAdsName(l1, lines[1]);
    ads_point u0 = {5, 0, 0}, u1 = {12, 8, 0};
    // The radius comes from the system variable here, so the list holds just the two picks. Each
    // pick is an entity name and a point between RTLB and RTLE, as entsel returns them; the point
    // tells which part of the line to keep.
    ed::SysVars::instance().setReal(L"FILLETRAD", 2);
    EXPECT_EQ(acedCommandS(RTSTR, L"_fillet", RTLB, RTENAME, l0, RT3DPOINT, u0, RTLE, RTLB, RTENAME, l1,
                           RT3DPOINT, u1, RTLE, RTNONE),
              RTNORM);
    AcDbLine* a = nullptr;
    ASSERT_EQ(acdbOpenObject(a, lines[0], AcDb::kForRead), Acad::eOk);
    // The lines would meet at 12,0, and an arc of radius 2 touches them at 10,0 and 12,2, where
    // they already end. So neither line changes, and the arc has its centre at 10,2.
    EXPECT_TRUE(a->endPoint().isEqualTo(AcGePoint3d(10, 0, 0)));
    a->close();
    ASSERT_EQ(acdbOpenObject(a, lines[1], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(a->startPoint().isEqualTo(AcGePoint3d(12, 2, 0)));
    a->close();
    AcDbArc* arc = nullptr;
    ASSERT_EQ(acdbOpenObject(arc, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(arc->center().isEqualTo(AcGePoint3d(10, 2, 0)));
    EXPECT_NEAR(arc->radius(), 2, 1e-12);
    arc->close();

    // A chamfer of 1 and 3 on two new lines meeting at 0,50.
    m_input.push(L"_line").push(L"-10,50").push(L"5,50").enter();
    m_input.push(L"_line").push(L"0,40").push(L"0,60").enter();
    // Both lines run through the corner at 0,50, so the picks decide what stays: the left part of
    // the first line and the lower part of the second. The cuts are 1 to the left and 3 down,
    // which gives -1,50 and 0,47.
    m_input.push(L"_chamfer").push(L"d").push(L"1").push(L"3").push(L"-5,50").push(L"0,45");
    run();
    AcDbLine* ch = nullptr;
    ASSERT_EQ(acdbOpenObject(ch, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(ch->startPoint().isEqualTo(AcGePoint3d(-1, 50, 0)));
    EXPECT_TRUE(ch->endPoint().isEqualTo(AcGePoint3d(0, 47, 0)));
    ch->close();
}

} // namespace

namespace {

// Every entity of the current space as its type and extents.
std::vector<std::wstring> shapes() {
    std::vector<std::wstring> out;
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbExtents box;
        e->getGeomExtents(box);
        wchar_t text[160];
        // Coordinates are written with six decimals, so two snapshots can be compared as plain
        // text and a failed comparison prints readable shapes.
        std::swprintf(text, 160, L"%ls %.6f,%.6f %.6f,%.6f", e->isA()->name(), box.minPoint().x,
                      box.minPoint().y, box.maxPoint().x, box.maxPoint().y);
        out.push_back(text);
        e->close();
    }
    return out;
}

// A chamfer distance or a fillet radius that would take a line past its far
// end, and an offset to a side where the curve has none, are refused with
// one line and change nothing.
TEST_F(EdHostCommands, ImpossibleCornersAndOffsetsChangeNothing) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    m_input.push(L"_line").push(L"10,0").push(L"10,10").enter();
    m_input.push(L"_circle").push(L"30,0").push(L"5");
    run();
    // The half arc about 50,0 and the ellipse about 70,0 are added directly to the database. The
    // ellipse has half axes 8 and 4, which matters for its case below.
    ed::appendEntity(new AcDbArc(AcGePoint3d(50, 0, 0), 5, 0, AcGe::kPi));
    ed::appendEntity(
        new AcDbEllipse(AcGePoint3d(70, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(8, 0, 0), 0.5));
    // Both lines are 10 long and meet at a right angle, so a chamfer distance of 15 on either one,
    // or a fillet radius of 15, needs more line than there is. The inward offsets fail because 10
    // exceeds the radius 5 of circle and arc, and 6 exceeds the ellipse's short half axis of 4.
    const struct {
        std::vector<const wchar_t*> input;
        const wchar_t* message;
    } kCases[] = {
        {{L"_chamfer", L"_d", L"15", L"3", L"5,0", L"10,5"}, L"Distance is too large."},
        {{L"_chamfer", L"_d", L"3", L"15", L"5,0", L"10,5"}, L"Distance is too large."},
        {{L"_fillet", L"_r", L"15", L"5,0", L"10,5"}, L"Radius is too large."},
        {{L"_offset", L"10", L"35,0", L"31,0", L""}, L"Cannot offset that object."},
        {{L"_offset", L"10", L"55,0", L"51,1", L""}, L"Cannot offset that object."},
        {{L"_offset", L"6", L"78,0", L"70,0", L""}, L"Cannot offset that object."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.input[0]) + L" " + c.input[2]));
        const std::vector<std::wstring> before = shapes();
        // Several cases expect the same message, so the transcript is cleared first; otherwise the
        // text of an earlier case would satisfy the search.
        ed::session().clearTranscript();
        for (const wchar_t* answer : c.input)
            if (*answer)
                m_input.push(answer);
            else
                m_input.enter();
        run();
        EXPECT_EQ(shapes(), before);
        EXPECT_NE(transcript().find(c.message), std::wstring::npos) << testing::PrintToString(transcript());
    }
}

} // namespace

namespace {

TEST_F(EdHostCommands, DisplayCommandsReadTheirAnswers) {
    // The viewing direction is read back from VIEWDIR, and the y of -1 differs in sign from the
    // other two values. "_NON" before the point is an object snap override and must not be taken
    // as the answer.
    ads_point dir = {1, -1, 1};
    EXPECT_EQ(acedCommandS(RTSTR, L"_VPOINT", RTSTR, L"_NON", RT3DPOINT, dir, RTNONE), RTNORM);
    resbuf rb;
    ASSERT_EQ(acedGetVar(L"VIEWDIR", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rpoint[1], -1);
    // These commands are checked for taking exactly the answers they are given: one that wanted
    // more would stay pending, which the CMDACTIVE check at the end would show. The menu is loaded
    // by its file name and unloaded by its bare name.
    EXPECT_EQ(acedCommandS(RTSTR, L"_VPORTS", RTSTR, L"_R", RTSTR, L"kmd", RTNONE), RTNORM);
    EXPECT_EQ(acedCommandS(RTSTR, L"._menuload", RTSTR, L"c:\\menus\\KELMONDA.mnu", RTNONE), RTNORM);
    EXPECT_EQ(acedCommandS(RTSTR, L"._menuunload", RTSTR, L"KELMONDA", RTNONE), RTNORM);
    EXPECT_EQ(acedCommandS(RTSTR, L"._hide", RTNONE), RTNORM);
    resbuf cmd;
    acedGetVar(L"CMDACTIVE", &cmd);
    EXPECT_EQ(cmd.resval.rint, 0) << "nothing left pending";
}

} // namespace

#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbObjectIterator.h"

namespace {

TEST_F(EdHostCommands, AttributesAskedOnInsertAndEditedInTheDialog) {
    ed::appendEntity(new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"none", L"PART", L"Part number"));
    m_input.push(L"._block").push(L"TAGGED").push(L"0,0").push(L"ALL").enter();
    // After the insertion point three Enters take the defaults for both scales and the rotation.
    // The attribute is asked for last, so "A-17" becomes its value instead of the default.
    m_input.push(L"._-insert").push(L"TAGGED").push(L"10,10").enter().enter().enter().push(L"A-17");
    run();
    ads_name ref;
    ASSERT_EQ(acdbEntLast(ref), RTNORM);
    // Reads the first attribute of the reference held in `ref`, afresh at each call. It gives an
    // empty text if the reference cannot be opened or has no attribute, so a failure shows up as a
    // wrong value.
    auto attributeValue = [&] {
        AcDbObjectId id;
        acdbGetObjectId(id, ref);
        AcDbBlockReference* r = nullptr;
        std::wstring v;
        if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return v;
        // The iterator belongs to the caller and is deleted below, before the reference it walks
        // over is closed.
        AcDbObjectIterator* it = r->attributeIterator();
        it->start();
        AcDbAttribute* a = nullptr;
        if (!it->done() && acdbOpenObject(a, it->objectId(), AcDb::kForRead) == Acad::eOk) {
            v = a->textStringConst();
            a->close();
        }
        delete it;
        r->close();
        return v;
    };
    EXPECT_EQ(attributeValue(), L"A-17");
    // From code: the reference by name; the dialog's answer from the user.
    m_input.push(L"B-22");
    // The list names the reference but gives no value, so the dialog takes its answer from the
    // queue. In the second call the queue holds a cancel, and the value must stay "B-22".
    EXPECT_EQ(acedCommandS(RTSTR, L"_ddatte", RTENAME, ref, RTNONE), RTNORM);
    EXPECT_EQ(attributeValue(), L"B-22");
    m_input.cancel();
    EXPECT_EQ(acedCommandS(RTSTR, L"_ddatte", RTENAME, ref, RTNONE), RTNORM);
    EXPECT_EQ(attributeValue(), L"B-22") << "Esc in the dialog changes nothing";
}

} // namespace

namespace {

TEST_F(EdHostCommands, EllipseByAxisOrCentre) {
    struct Case {
        std::vector<const wchar_t*> answers;
        AcGePoint3d centre;
        AcGeVector3d major;
        double ratio;
    };
    // In the first case the axis from 0,0 to 10,0 gives the centre 5,0 and a half length of 5, and
    // 3/5 is 0.6. In the third, the axis given first has half length 2 but the other one is 5, so
    // the longer one becomes the major axis: 0,5 with ratio 2/5.
    const Case cases[] = {
        {{L"0,0", L"10,0", L"3"}, {5, 0, 0}, {5, 0, 0}, 0.6},
        {{L"_C", L"0,0", L"0,8", L"2,0"}, {0, 0, 0}, {0, 8, 0}, 0.25},
        {{L"_C", L"1,1", L"3,1", L"5"}, {1, 1, 0}, {0, 5, 0}, 0.4},
        {{L"_A", L"0,0", L"4,0", L"0", L"-1"}, {2, 0, 0}, {2, 0, 0}, 0.5},
    };
    for (const Case& c : cases) {
        m_input.push(L"._ellipse");
        for (const wchar_t* a : c.answers)
            m_input.push(a);
        run();
        AcDbEllipse* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, lastEntity(), AcDb::kForRead), Acad::eOk) << transcript();
        EXPECT_TRUE(e->center().isEqualTo(c.centre)) << c.answers[1];
        EXPECT_TRUE(e->majorAxis().isEqualTo(c.major)) << c.answers[1];
        EXPECT_NEAR(e->radiusRatio(), c.ratio, 1e-12);
        e->close();
    }
    EXPECT_NE(transcript().find(L"Specify distance to other axis or [Rotation]: "), std::wstring::npos);
}

TEST_F(EdHostCommands, InsertAxisScalesAndPresetAttributes) {
    // A preset attribute takes its default unasked; the line after the
    // command stays a command of its own.
    auto* preset = new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"M8", L"SIZE", L"");
    // The two definitions differ in this flag alone as far as asking goes: SIZE must take "M8"
    // silently, while PART is asked for.
    preset->setPreset(true);
    ed::appendEntity(preset);
    ed::appendEntity(new AcDbAttributeDefinition(AcGePoint3d(0, 1, 0), L"none", L"PART", L"Part number"));
    m_input.push(L"._block").push(L"AXES").push(L"0,0").push(L"ALL").enter();
    struct Case {
        std::vector<const wchar_t*> answers;
        double sx, sy, sz;
    };
    // Scales set through the "_X", "_Y" and "_Z" options come before the point, and then just the
    // rotation is asked; axes not named stay at 1, as in the second case. The third case sets
    // none, so after the point come two scale questions and the rotation, each answered with
    // Enter.
    const Case cases[] = {
        {{L"_X", L"2", L"_Y", L"3", L"_Z", L"4", L"5,5", L"0"}, 2, 3, 4},
        {{L"_Z", L"-1", L"5,5", L"0"}, 1, 1, -1},
        {{L"5,5", L"", L"", L""}, 1, 1, 1},
    };
    // Runs the BLOCK command queued above, so the loop starts with the block in place and its
    // definitions gone from the drawing.
    run();
    for (const Case& c : cases) {
        m_input.push(L"._-insert").push(L"AXES");
        for (const wchar_t* a : c.answers)
            m_input.push(a);
        // "P-1" is meant for PART. If SIZE were asked too, it would take "P-1" and PART would
        // swallow "_line", so no line would be drawn. The line thus proves that the insert used
        // exactly its own answers.
        m_input.push(L"P-1").push(L"_line").push(L"0,0").push(L"1,1").enter();
        run();
        auto ids = ed::currentSpaceEntities();
        ASSERT_GE(ids.size(), 2u);
        AcDbBlockReference* r = nullptr;
        // The line is the newest entity, so the reference made by this case stands one place
        // before it. Older pairs from earlier cases stay in the drawing and do not matter.
        ASSERT_EQ(acdbOpenObject(r, ids[ids.size() - 2], AcDb::kForRead), Acad::eOk);
        const AcGeScale3d scale = r->scaleFactors();
        EXPECT_DOUBLE_EQ(scale.sx, c.sx);
        EXPECT_DOUBLE_EQ(scale.sy, c.sy);
        EXPECT_DOUBLE_EQ(scale.sz, c.sz);
        std::map<std::wstring, std::wstring> values;
        AcDbObjectIterator* it = r->attributeIterator();
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* a = nullptr;
            if (acdbOpenObject(a, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            values[a->tagConst()] = a->textStringConst();
            a->close();
        }
        delete it;
        r->close();
        EXPECT_EQ(values[L"SIZE"], L"M8");
        EXPECT_EQ(values[L"PART"], L"P-1") << "only the other attribute is asked";
        AcDbLine* line = nullptr;
        ASSERT_EQ(acdbOpenObject(line, ids.back(), AcDb::kForRead), Acad::eOk) << transcript();
        line->close();
    }
}

TEST_F(EdHostCommands, ChangePropertiesOfASelection) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    run();
    ads_name line;
    acdbEntLast(line);
    // After the name, an empty string ends the selection. Then follow pairs of property and value,
    // here elevation 5 and colour 1, and a last empty string ends the command.
    EXPECT_EQ(acedCommandS(RTSTR, L"._change", RTENAME, line, RTSTR, L"", RTSTR, L"_prop", RTSTR, L"_elev",
                           RTREAL, 5.0, RTSTR, L"_c", RTSTR, L"1", RTSTR, L"", RTNONE),
              RTNORM);
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(l->startPoint().z, 5);
    EXPECT_EQ(l->colorIndex(), 1);
    l->close();
    // The refused layer name costs one error and the same question comes again, so "0" answers it
    // and the Enter then ends the command.
    m_input.push(L"_chprop").push(L"L").enter().push(L"la").push(L"NO_SUCH_LAYER").push(L"0").enter();
    run();
    EXPECT_EQ(ed::session().errorCount(), 1) << "an unknown layer is refused and asked again";
}

TEST_F(EdHostCommands, ChangeElevationOfReferencesAndOfObjectsThatAreNotFlat) {
    // A block whose contents rise (a raised centre line): its reference takes the
    // elevation as the z of its insertion point.
    m_input.push(L"_line").push(L"0,0,0").push(L"10,0,2").enter();
    m_input.push(L"._block").push(L"RAISED").push(L"0,0").push(L"ALL").enter();
    m_input.push(L"._-insert").push(L"RAISED").push(L"5,5,1").enter().enter().enter();
    run();
    ads_name ref;
    acdbEntLast(ref);
    // The reference was inserted at z 1. Its contents rise from 0 to 2, yet it takes the elevation
    // as a new z of its insertion point, -0.05, and keeps its x and y.
    EXPECT_EQ(acedCommandS(RTSTR, L"._change", RTENAME, ref, RTSTR, L"", RTSTR, L"_prop", RTSTR, L"_elev",
                           RTREAL, -0.05, RTSTR, L"", RTNONE),
              RTNORM);
    AcDbBlockReference* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(r->position().z, -0.05);
    EXPECT_DOUBLE_EQ(r->position().x, 5);
    r->close();

    // Any other object that is not flat is refused, and the command says so.
    m_input.push(L"_line").push(L"0,0,0").push(L"10,0,2").enter();
    run();
    ads_name line;
    acdbEntLast(line);
    ed::session().clearTranscript();
    // The refusal concerns the object, not the command: CHANGE still ends with RTNORM and reports
    // the number of objects it skipped. The line keeps its ends at z 0 and z 2.
    EXPECT_EQ(acedCommandS(RTSTR, L"._change", RTENAME, line, RTSTR, L"", RTSTR, L"_prop", RTSTR, L"_elev",
                           RTREAL, 3.0, RTSTR, L"", RTNONE),
              RTNORM);
    EXPECT_NE(transcript().find(L"1 object(s) not flat: elevation not changed."), std::wstring::npos);
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, lastEntity(), AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(l->startPoint().z, 0);
    EXPECT_DOUBLE_EQ(l->endPoint().z, 2);
    l->close();
}

} // namespace

namespace {

TEST_F(EdHostCommands, AttributeExtractionCdfAndSdf) {
    ed::appendEntity(new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"none", L"PART", L"Part number"));
    m_input.push(L"._block").push(L"TAGGED").push(L"0,0").push(L"ALL").enter();
    m_input.push(L"._-insert").push(L"TAGGED").push(L"10,10").enter().enter().enter().push(L"A-1");
    m_input.push(L"._-insert").push(L"TAGGED").push(L"20,5").enter().enter().enter().push(L"B-2");
    run();
    std::filesystem::create_directories(m_root / "drives" / "c" / "temp");
    // Each template line is a field name followed by its format: C or N for text or number, three
    // digits for the width and three for the decimals. N008002 is thus a number 8 wide with 2
    // decimals.
    std::ofstream(m_root / "drives" / "c" / "temp" / "tmpl.txt")
        << "BL:NAME C010000\r\nBL:X N008002\r\nPART C006000\r\n";
    EXPECT_EQ(acedCommandS(RTSTR, L"_attext", RTSTR, L"C", RTSTR, L"c:\\temp\\tmpl.txt", RTSTR,
                           L"c:\\temp\\out.txt", RTNONE),
              RTNORM);
    // The file is read in binary mode, so the line ends are compared as they were written, with
    // \r\n on every platform.
    auto read = [&](const char* file) {
        std::ifstream in(m_root / "drives" / "c" / "temp" / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // In the comma-delimited form the widths of the template do not pad the values: text stands in
    // single quotes and the number keeps its two decimals. There is one record for each reference,
    // in drawing order.
    EXPECT_EQ(read("out.txt"), "'TAGGED',10.00,'A-1'\r\n'TAGGED',20.00,'B-2'\r\n");
    // Objects chosen first, then a fixed-width file.
    ads_name first;
    // A null name asks for the first entity of the drawing. It is the reference with "A-1", so the
    // fixed-width file below holds one record instead of two.
    acdbEntNext(nullptr, first);
    EXPECT_EQ(acedCommandS(RTSTR, L"_attext", RTSTR, L"_obj", RTENAME, first, RTSTR, L"", RTSTR, L"S", RTSTR,
                           L"c:\\temp\\tmpl", RTSTR, L"c:\\temp\\out2", RTNONE),
              RTNORM);
    // The fields follow each other without separators: "TAGGED" filled to 10 places, "10.00" set
    // to the right in 8, "A-1" filled to 6. Both file names were given without an extension and
    // got .txt.
    EXPECT_EQ(read("out2.txt"), "TAGGED       10.00A-1   \r\n");
    EXPECT_EQ(acedCommandS(RTSTR, L"_attext", RTSTR, L"C", RTSTR, L"c:\\temp\\missing.txt", RTNONE), RTERROR);

    // A bare template and script name are found along the support path.
    std::filesystem::create_directories(m_root / "drives" / "c" / "support");
    std::ofstream(m_root / "drives" / "c" / "support" / "bare.txt") << "PART C006000\r\n";
    // The template and the script share the bare name "bare". Each command adds its own extension,
    // .txt or .scr, before searching, so the two do not get in each other's way. The script's
    // lines are the answers that were given from code above.
    std::ofstream(m_root / "drives" / "c" / "support" / "bare.scr") << "_attext\nC\nbare\nc:\\temp\\out3\n";
    ed::supportPath().push_back(L"C:\\support");
    m_input.push(L"_script").push(L"bare");
    run();
    EXPECT_EQ(read("out3.txt"), "'A-1'\r\n'B-2'\r\n") << transcript();
    // Run from code, the script's lines are commands of their own.
    std::filesystem::remove(m_root / "drives" / "c" / "temp" / "out3.txt");
    // The output of the first run has been removed, so the file read below can only come from this
    // call. By the time the call returns, the script's commands have been carried out.
    EXPECT_EQ(acedCommandS(RTSTR, L"_script", RTSTR, L"bare", RTNONE), RTNORM);
    // The support path outlives this test's commands, so the folder added above is taken off again
    // as soon as the last search is over.
    ed::supportPath().pop_back();
    EXPECT_EQ(read("out3.txt"), "'A-1'\r\n'B-2'\r\n") << transcript();
}

TEST_F(EdHostCommands, AttributeExtractionTakesReferencesInsideBlocksOncePerInsertion) {
    // A tagged reference made part of an assembly block, the assembly inserted
    // twice, once turned: each insertion gives the tagged one a record of
    // level 2 where it stands in the drawing.
    ed::appendEntity(new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"none", L"PART", L"Part number"));
    m_input.push(L"._block").push(L"TAGGED").push(L"0,0").push(L"ALL").enter();
    m_input.push(L"._-insert").push(L"TAGGED").push(L"10,10").enter().enter().enter().push(L"A-1");
    // "ALL" takes the tagged reference with its attribute into ASSY, where it stands at 10,10
    // relative to the base point. After this, none of it is left in the drawing itself.
    m_input.push(L"._block").push(L"ASSY").push(L"0,0").push(L"ALL").enter();
    m_input.push(L"._-insert").push(L"ASSY").push(L"100,0").enter().enter().enter();
    m_input.push(L"._-insert").push(L"ASSY").push(L"0,100").enter().enter().push(L"90");
    m_input.push(L"._-insert").push(L"TAGGED").push(L"5,5").enter().enter().enter().push(L"B-2");
    run();
    std::filesystem::create_directories(m_root / "drives" / "c" / "temp");
    std::ofstream(m_root / "drives" / "c" / "temp" / "tmpl.txt")
        << "BL:NAME C010000\r\nBL:LEVEL N002000\r\nBL:X N008002\r\nBL:Y N008002\r\nBL:ORIENT N006001\r\n"
           "PART C006000\r\n";
    EXPECT_EQ(acedCommandS(RTSTR, L"_attext", RTSTR, L"C", RTSTR, L"c:\\temp\\tmpl.txt", RTSTR,
                           L"c:\\temp\\out.txt", RTNONE),
              RTNORM);
    std::ifstream in(m_root / "drives" / "c" / "temp" / "out.txt", std::ios::binary);
    // ASSY at 100,0 puts the inner reference at 110,10. ASSY at 0,100 turned by 90 degrees takes
    // 10,10 to -10,10 first and then to -10,110, and the angle becomes 90. The ASSY references
    // give no records of their own; the direct insert of TAGGED has level 1.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "'TAGGED',2,110.00,10.00,0.0,'A-1'\r\n'TAGGED',2,-10.00,110.00,90.0,'A-1'\r\n"
              "'TAGGED',1,5.00,5.00,0.0,'B-2'\r\n")
        << transcript();
}

} // namespace

#include "db/AcDb2dPolyline.h"
#include "db/AcDbPolyline.h"

namespace {

TEST_F(EdHostCommands, PeditJoinsLinesAndArcsIntoAPolyline) {
    // The four entities form a closed outline: two lines, a half circle from 10,10 over 5,15 to
    // 0,10, and a line back to the start.
    m_input.push(L"_line").push(L"0,0").push(L"10,0").push(L"10,10").enter();
    m_input.push(L"_arc").push(L"10,10").push(L"5,15").push(L"0,10");
    m_input.push(L"_line").push(L"0,10").push(L"0,0").enter();
    run();
    auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 4u);
    ads_name first, all;
    acdbGetAdsName(first, ids[0]);
    ASSERT_EQ(acedSSGet(L"_X", nullptr, nullptr, nullptr, all), RTNORM);
    // "_y" agrees to turn the picked line into a polyline. The set passed with RTPICKS contains
    // that line as well, which must do no harm. The first empty string ends the selection, the
    // second the command.
    EXPECT_EQ(acedCommandS(RTSTR, L"_pedit", RTENAME, first, RTSTR, L"_y", RTSTR, L"_j", RTPICKS, all, RTSTR,
                           L"", RTSTR, L"", RTNONE),
              RTNORM);
    acedSSFree(all);
    ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 1u);
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, ids[0], AcDb::kForRead), Acad::eOk);
    // Four vertices, not five: the last line ends where the first begins, so the polyline is
    // closed instead of repeating the point. The arc starts at vertex 2, and a half circle has the
    // bulge tan(180/4 degrees), which is 1.
    EXPECT_EQ(pl->numVerts(), 4u);
    EXPECT_TRUE(pl->isClosed());
    double bulge = 0;
    pl->getBulgeAt(2, bulge);
    EXPECT_NEAR(bulge, 1, 1e-9) << "the half circle";
    pl->close();
}

// A 2D polyline as the main object takes the lines that meet it, without
// the question whether to turn it into a polyline.
TEST_F(EdHostCommands, PeditJoinsOntoA2dPolyline) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    AcGeDoubleArray bulges;
    // The bulge of 0.5 belongs to the segment that starts at the first vertex. It has to survive
    // the join and the change to the lightweight class.
    bulges.append(0.5);
    bulges.append(0.0);
    const AcDbObjectId main =
        ed::appendEntity(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.0, false, 0.0, 0.0, &bulges));
    const AcDbObjectId line = ed::appendEntity(new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0)));
    ads_name mainName, lineName;
    acdbGetAdsName(mainName, main);
    acdbGetAdsName(lineName, line);
    // There is no "_y" in this list, in contrast to the test before: the main object is already a
    // polyline, so "_j" is the first answer it expects.
    EXPECT_EQ(acedCommandS(RTSTR, L"_pedit", RTENAME, mainName, RTSTR, L"_j", RTENAME, lineName, RTSTR, L"",
                           RTSTR, L"", RTNONE),
              RTNORM);
    const auto ids = ed::currentSpaceEntities();
    // The joined line is gone and its far end 10,10 is the third vertex. The result opens as
    // AcDbPolyline although the main object was an AcDb2dPolyline.
    ASSERT_EQ(ids.size(), 1u);
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(pl->numVerts(), 3u);
    double bulge = 0;
    pl->getBulgeAt(0, bulge);
    EXPECT_DOUBLE_EQ(bulge, 0.5);
    AcGePoint2d end;
    pl->getPointAt(2, end);
    EXPECT_EQ(end, AcGePoint2d(10, 10));
    pl->close();
}

} // namespace

namespace {

TEST_F(EdHostCommands, ShellStartsAProgramWithoutAnInterpreter) {
    std::filesystem::path marker = m_root / "touched";
    // The path is quoted so that it reaches the program as one argument even if it contains
    // blanks.
    std::wstring line = L"/usr/bin/touch \"" + marker.wstring() + L"\"";
    m_input.push(L"_shell").push(line);
    // A shell's command separator is only an argument here.
    m_input.push(L"_shell").push(L"/bin/echo hi ; /usr/bin/touch " + (m_root / "smuggled").wstring());
    run();
    // The first program did run and made its file. In the second line the semicolon and the text
    // after it went to echo as arguments, so no second file appears.
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(m_root / "smuggled"));
    m_input.push(L"_shell").push(L"/no/such/program");
    run();
    EXPECT_EQ(ed::session().errorCount(), 1);
}

} // namespace

#include "db/AcDbSymbolTable.h"

namespace {

// The class names met when stepping with acdbEntNext from `start` (nil: the
// drawing's first entity) until it gives RTERROR.
std::vector<std::wstring> stepFrom(const AcDbObjectId& start) {
    std::vector<std::wstring> names;
    // An entity name of zeros stands for "no entity", and acdbEntNext then gives the first entity
    // of the drawing. With a real start, that entity's own class is put on the list first, since
    // the stepping begins with its successor.
    ads_name at = {0, 0};
    if (!start.isNull()) {
        acdbGetAdsName(at, start);
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, start, AcDb::kForRead) == Acad::eOk) {
            names.push_back(e->isA()->name());
            e->close();
        }
    }
    ads_name next;
    // The limit of 20 names ends the loop even if the stepping were to go round in a circle; the
    // sequences the test expects are much shorter.
    while (names.size() < 20 && acdbEntNext(at, next) == RTNORM) {
        AcDbObjectId id;
        acdbGetObjectId(id, next);
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) break;
        names.push_back(e->isA()->name());
        e->close();
        // Both halves of the name are copied, because together they identify the entity that the
        // next step starts from.
        at[0] = next[0], at[1] = next[1];
    }
    return names;
}

TEST_F(EdHostCommands, EntNextStepsIntoAttributesAndBlockDefinitions) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    m_input.push(L"_circle").push(L"5,5").push(L"2");
    run();
    ed::appendEntity(new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"none", L"PART", L"Part number"));
    // "ALL" moves the line, the circle and the definition into the block, so the drawing itself is
    // empty before the two inserts. That is why the expected list starts with a reference.
    m_input.push(L"._block").push(L"TAGGED").push(L"0,0").push(L"ALL").enter();
    m_input.push(L"._-insert").push(L"TAGGED").push(L"10,10").enter().enter().enter().push(L"A-1");
    m_input.push(L"._-insert").push(L"TAGGED").push(L"30,10").enter().enter().enter().push(L"A-2");
    m_input.push(L"_line").push(L"0,20").push(L"10,20").enter();
    run();
    AcDbBlockTableRecord* block = nullptr;
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForRead),
              Acad::eOk);
    ASSERT_EQ(table->getAt(L"TAGGED", block, AcDb::kForRead), Acad::eOk);
    table->close();
    // The id is taken while the record is open and stays valid after the close, so it can serve as
    // the start of the second case.
    const AcDbObjectId firstInBlock = block->entityIds().front();
    block->close();

    // From the drawing's start, the stepping goes from each reference into its attribute and the
    // sequence end, then on to the next entity, but not into the block's definition. Started
    // inside the definition, it runs through that block's entities and stops at its end.
    struct Case {
        AcDbObjectId start;
        std::vector<std::wstring> names;
    } cases[] = {
        {AcDbObjectId::kNull,
         {L"AcDbBlockReference", L"AcDbAttribute", L"AcDbSequenceEnd", L"AcDbBlockReference",
          L"AcDbAttribute", L"AcDbSequenceEnd", L"AcDbLine"}},
        {firstInBlock, {L"AcDbLine", L"AcDbCircle", L"AcDbAttributeDefinition"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepFrom(c.start), c.names);
}

} // namespace

#include "db/AcDbAlignedDimension.h"

namespace {

TEST_F(EdHostCommands, DimOverrideOnThePickFirstSetOrSelectedDimensions) {
    const AcDbObjectId first = ed::appendEntity(
        new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(5, 5, 0)));
    const AcDbObjectId second = ed::appendEntity(
        new AcDbAlignedDimension(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0), AcGePoint3d(5, 25, 0)));
    // Puts four dimension variables of one dimension into a single text, in the order scale, text
    // position, separate arrows and dimension line colour, so one comparison covers them all. A
    // dimension that cannot be opened gives an empty text.
    auto overrides = [](const AcDbObjectId& id) {
        std::wstring text;
        AcDbDimension* d = nullptr;
        if (acdbOpenObject(d, id, AcDb::kForRead) != Acad::eOk) return text;
        text = std::to_wstring(d->dimscale()) + L"|" + std::to_wstring(d->dimtad()) + L"|" +
               std::to_wstring(d->dimsah()) + L"|" + std::to_wstring(d->dimclrd().colorIndex());
        d->close();
        return text;
    };
    // The values without overrides are taken from the first dimension and serve for the second
    // too, since both were made the same way.
    const std::wstring plain = overrides(first);
    // As a module starts it: the pick-first set, then the user's answers.
    ads_name ss, name;
    // acedSSAdd with two null arguments creates an empty set, and the second call adds the entity
    // to that same set. The test frees its own set once it is the pick-first set; the command that
    // follows can still use the selection.
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    acdbGetAdsName(name, first);
    acedSSAdd(name, ss, ss);
    ASSERT_EQ(acedSSSetFirst(ss, ss), RTNORM);
    acedSSFree(ss);
    m_input.push(L"_dimoverride").push(L"dimscale").push(L"2").push(L"DIMTAD").push(L"0");
    m_input.push(L"DIMSAH")
        .push(L"on")
        .push(L"dimclrd")
        .push(L"1")
        .push(L"DIMNONE")
        .push(L"DIMTAD")
        .push(L"x");
    // Variable names and values come in turn until this Enter. DIMNONE is unknown and "x" is no
    // value for DIMTAD, so these are the two errors counted below, and DIMTAD keeps the 0 given
    // before.
    m_input.enter();
    run();
    EXPECT_EQ(overrides(first), L"2.000000|0|1|1");
    EXPECT_EQ(overrides(second), plain);
    EXPECT_EQ(ed::session().errorCount(), 2) << "an unknown variable and a refused value are reported";
    // Without a pick-first set the objects are asked for; Clear removes every override.
    m_input.push(L"_dimoverride").push(L"_c").push(L"ALL").enter();
    run();
    EXPECT_EQ(overrides(first), plain);
    EXPECT_EQ(overrides(second), plain);
}

} // namespace

namespace {

// Records just the commands that ended normally, so a style command that was cancelled would be
// missing from the list of names.
class EndedLog : public AcEditorReactor {
public:
    void commandEnded(const ACHAR* name) override { names.push_back(name); }
    std::vector<std::wstring> names;
};

TEST_F(EdHostCommands, StyleAndDdstyleMakeTheCurrentTextStyle) {
    EndedLog log;
    acedEditor->addReactor(&log);
    // `flags` holds the two text effects of the style: 2 for backwards and 4 for upside down. The
    // first case says Enter, then Y, so 4. The second says y and keeps the other by Enter, so 6.
    struct Case {
        std::vector<const wchar_t*> answers; // "" is Enter
        const wchar_t* style;
        const wchar_t* font;
        double height, width, obliqueDegrees;
        int flags;
    } cases[] = {
        // A font file's name may come quoted.
        {{L"_style", L"Corvane ISO", L"\"isocp.shx\"", L"3.5", L"0.8", L"15", L"", L"Y"},
         L"Corvane ISO",
         L"isocp.shx",
         3.5,
         0.8,
         15,
         4},
        // The dialog form: an existing style's settings are the defaults.
        {{L"_ddstyle", L"Corvane ISO", L"", L"", L"1.2", L"", L"y", L""},
         L"Corvane ISO",
         L"isocp.shx",
         3.5,
         1.2,
         15,
         6},
        // Refused answers are asked again.
        {{L"-style", L"bad|name", L"Zwei", L"", L"-1", L"2", L"0", L"200", L"1", L"90", L"0", L"x", L"n",
          L"n"},
         L"Zwei",
         L"txt",
         2,
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style);
        for (const wchar_t* a : c.answers)
            *a ? m_input.push(a) : m_input.enter();
        run();
        EXPECT_EQ(ed::SysVars::instance().text(L"TEXTSTYLE"), c.style);
        AcDbTextStyleTable* table = nullptr;
        ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getTextStyleTable(table, AcDb::kForRead),
                  Acad::eOk);
        AcDbTextStyleTableRecord* rec = nullptr;
        ASSERT_EQ(table->getAt(c.style, rec, AcDb::kForRead), Acad::eOk);
        table->close();
        EXPECT_STREQ(rec->fileName(), c.font);
        EXPECT_DOUBLE_EQ(rec->textSize(), c.height);
        EXPECT_DOUBLE_EQ(rec->xScale(), c.width);
        EXPECT_NEAR(rec->obliquingAngle(), c.obliqueDegrees * AcGe::kPi / 180, 1e-12);
        // The mask 6 keeps the two effect bits, so other bits in the record's flags cannot disturb
        // the comparison.
        EXPECT_EQ(rec->flagBits() & 6, c.flags);
        rec->close();
    }
    EXPECT_EQ(log.names, (std::vector<std::wstring>{L"STYLE", L"DDSTYLE", L"-STYLE"}));
    // All six errors come from the third case: the name "bad|name", height -1, widths 0 and 200,
    // the angle 90 and the answer "x". Each is followed by a valid answer to the same question.
    EXPECT_EQ(ed::session().errorCount(), 6);
    acedEditor->removeReactor(&log);
}

TEST_F(EdHostCommands, StyleTakesOnlyFontsTheHostKnows) {
    // A shape font found along the support path by its bare name.
    std::filesystem::create_directories(m_root / "drives" / "c" / "fonts");
    // The file has the right name but no real font data. The test is about finding and storing the
    // name, so the contents are just a word.
    std::ofstream(m_root / "drives" / "c" / "fonts" / "hausfont.shx") << "shape";
    ed::supportPath().push_back(L"C:\\fonts");
    // An accepted name is stored as it was typed, with its case and without an added extension;
    // quotes alone are dropped. The refused ones are a name that is not known, a file of another
    // kind, a bare extension, a folder and a name with a forbidden character.
    struct Case {
        const wchar_t* typed;
        const wchar_t* font; // as stored; null when refused
    } cases[] = {
        {L"isoct.shx", L"isoct.shx"},
        {L"ISOCP", L"ISOCP"},
        {L"gdt.SHX", L"gdt.SHX"},
        {L"C:\\Windows\\Fonts\\arial.ttf", L"C:\\Windows\\Fonts\\arial.ttf"},
        {L"\"ISOCPEUR Kursiv.ttf\"", L"ISOCPEUR Kursiv.ttf"},
        {L"hausfont", L"hausfont"},
        {L"CVLWCONVERT", nullptr},
        {L"readme.txt", nullptr},
        {L".shx", nullptr},
        {L"C:\\fonts", nullptr},
        {L"a|b.shx", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed);
        ed::session().clearTranscript();
        // A refused name is asked again; Enter then keeps the style's font.
        m_input.push(L"-style").push(L"Probe").push(L"txt");
        // Five Enters answer what STYLE asks after the font: height, width, angle, backwards and
        // upside down. This first run puts the font back to "txt", so that a refused name can be
        // recognised by "txt" still being there.
        for (int i = 0; i < 5; ++i)
            m_input.enter();
        run();
        m_input.push(L"-style").push(L"Probe").push(c.typed);
        if (!c.font) m_input.enter();
        for (int i = 0; i < 5; ++i)
            m_input.enter();
        run();
        // Compares two truth values: the message must appear for a refused name and must be absent
        // for an accepted one.
        EXPECT_EQ(transcript().find(L"Invalid font name.") != std::wstring::npos, c.font == nullptr)
            << transcript();
        AcDbTextStyleTable* table = nullptr;
        ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getTextStyleTable(table, AcDb::kForRead),
                  Acad::eOk);
        AcDbTextStyleTableRecord* rec = nullptr;
        ASSERT_EQ(table->getAt(L"Probe", rec, AcDb::kForRead), Acad::eOk);
        table->close();
        EXPECT_STREQ(rec->fileName(), c.font ? c.font : L"txt");
        rec->close();
    }
    ed::supportPath().pop_back();
}

} // namespace

#include "ed/Clipboard.h"
#include "ed/EdText.h"
#include "testsupport/ResetHooks.h"

namespace {

// The clipboard lives for the whole process, as the system's does.
const cvtest::Reset kClipboard([] { ed::setClipboardDrawing(nullptr); });

TEST_F(EdHostCommands, CopyCutAndPasteThroughTheClipboard) {
    // Lists the centres of the circles as text, in drawing order. Opening a line as a circle
    // fails, so other entities are passed over without a type test.
    auto circles = [] {
        std::vector<std::wstring> out;
        for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
            AcDbCircle* c = nullptr;
            if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) continue;
            out.push_back(ed::formatReal(c->center().x) + L"," + ed::formatReal(c->center().y));
            c->close();
        }
        return out;
    };
    m_input.push(L"_pasteclip");
    run();
    // The clipboard is emptied between tests by the reset above, so this paste finds nothing. The
    // error count goes on from here, and it is checked again at the end to be still 1.
    EXPECT_EQ(ed::session().errorCount(), 1) << "nothing to paste yet";

    m_input.push(L"_circle").push(L"10,10").push(L"2");
    m_input.push(L"_line").push(L"0,0").push(L"20,0").enter();
    // The base point is the lower-left corner of the objects' extents: (0,0).
    m_input.push(L"_copyclip").push(L"ALL").enter();
    m_input.push(L"_pasteclip").push(L"100,50");
    run();
    // Two originals and two copies. The paste point 100,50 stands for the base point 0,0, so the
    // circle at 10,10 arrives at 110,60.
    EXPECT_EQ(entityCount(), 4);
    EXPECT_EQ(circles(), (std::vector<std::wstring>{L"10,10", L"110,60"}));

    // Cut takes the pick-first set and erases it; paste brings it back elsewhere.
    ads_name ss, name;
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    const std::vector<AcDbObjectId> ids = ed::currentSpaceEntities();
    // The first id is the circle at 10,10, the entity drawn first. It becomes the pick-first set,
    // so CUTCLIP needs no selection.
    acdbGetAdsName(name, ids.front());
    acedSSAdd(name, ss, ss);
    ASSERT_EQ(acedSSSetFirst(ss, ss), RTNORM);
    acedSSFree(ss);
    m_input.push(L"_cutclip");
    run();
    EXPECT_EQ(circles(), (std::vector<std::wstring>{L"110,60"}));
    m_input.push(L"_pasteclip").push(L"0,0");
    run();
    // The circle was cut alone, so the base point is now the corner of its own extents: 10 minus
    // the radius 2 gives 8,8. Pasted at 0,0, its centre therefore lies at 2,2. It is a new entity
    // and comes last.
    EXPECT_EQ(circles(), (std::vector<std::wstring>{L"110,60", L"2,2"}));
    EXPECT_EQ(ed::session().errorCount(), 1);
}

} // namespace

namespace {

// FILLET on lines, arcs and circles as a command from code passes them:
// (name point) twice, the points on the curves nearest the picks.
struct FilletCase {
    // The two functions make the source entities anew for each case, and the two checks get them
    // back, opened for reading, after the command. The centre is looked at only if the radius is
    // above 0, since radius 0 makes no arc.
    const char* what;
    double radius;
    std::function<AcDbEntity*()> first, second;
    AcGePoint3d pick0, pick1;
    std::function<void(AcDbEntity*)> checkFirst, checkSecond;
    AcGePoint3d centre; // of the new arc (radius > 0)
};

void expectLine(AcDbEntity* e, AcGePoint3d s, AcGePoint3d t) {
    AcDbLine* l = AcDbLine::cast(e);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->startPoint().isEqualTo(s, AcGeTol(1e-9, 1e-9)))
        << l->startPoint().x << "," << l->startPoint().y;
    EXPECT_TRUE(l->endPoint().isEqualTo(t, AcGeTol(1e-9, 1e-9))) << l->endPoint().x << "," << l->endPoint().y;
}

// For an arc both angles are compared, in radians. A circle has no ends, so the angles are ignored
// and it is enough that it is still a circle; the cases with circles pass 0 and 0.
void expectRound(AcDbEntity* e, double start, double end) {
    if (AcDbArc* a = AcDbArc::cast(e)) {
        EXPECT_NEAR(a->startAngle(), start, 1e-9);
        EXPECT_NEAR(a->endAngle(), end, 1e-9);
    } else {
        EXPECT_NE(AcDbCircle::cast(e), nullptr) << "a circle stays whole";
    }
}

// Runs FILLET on two entities given by name and point and returns the result code, so a caller can
// also test for a failure. The radius is not in the list: FILLETRAD has to be set before the call.
int filletPair(AcDbObjectId a, AcDbObjectId b, AcGePoint3d p0, AcGePoint3d p1) {
    ads_name n0, n1;
    acdbGetAdsName(n0, a);
    acdbGetAdsName(n1, b);
    ads_point u0 = {p0.x, p0.y, 0}, u1 = {p1.x, p1.y, 0};
    return acedCommandS(RTSTR, L"_fillet", RTLB, RTENAME, n0, RT3DPOINT, u0, RTLE, RTLB, RTENAME, n1,
                        RT3DPOINT, u1, RTLE, RTNONE);
}

TEST_F(EdHostCommands, FilletLinesArcsAndCircles) {
    using P = AcGePoint3d;
    constexpr double deg = AcGe::kPi / 180;
    // The circle of radius 10 crosses the line x = -6 at -6,-8. atan2 gives a negative angle
    // there, about -126.87 degrees; a full turn is added because the arc reports its angles from 0
    // upwards, here about 233.13 degrees.
    const double xAngle = std::atan2(-8.0, -6.0) + AcGe::kTwoPi;
    // In the line and circle case the centre is 2 above the line and 3 + 2 = 5 from 10,5, so its x
    // is 6 or 14, and the pick on the left chooses 6. In the arc and line case the centre is at x
    // = 10 and 12 from the origin, so its y is the root of 44.
    const FilletCase kCases[] = {
        {"two lines, radius 0: both end at the corner", 0,
         [] { return new AcDbLine(P(0, 0, 0), P(10, 0, 0)); },
         [] { return new AcDbLine(P(12, 2, 0), P(12, 10, 0)); }, P(5, 0, 0), P(12, 8, 0),
         [](AcDbEntity* e) { expectLine(e, P(0, 0, 0), P(12, 0, 0)); },
         [](AcDbEntity* e) { expectLine(e, P(12, 0, 0), P(12, 10, 0)); }, P()},
        {"line and circle: the line trimmed, the circle whole", 2,
         [] { return new AcDbLine(P(0, 0, 0), P(20, 0, 0)); },
         [] { return new AcDbCircle(P(10, 5, 0), AcGeVector3d::kZAxis, 3); }, P(2, 0, 0), P(7, 5, 0),
         [](AcDbEntity* e) { expectLine(e, P(0, 0, 0), P(6, 0, 0)); },
         [](AcDbEntity* e) { expectRound(e, 0, 0); }, P(6, 2, 0)},
        {"arc and line, radius 0: both extended to their crossing", 0,
         [] { return new AcDbArc(P(0, 0, 0), 10, 0, 60 * deg); },
         [] { return new AcDbLine(P(-6, -20, 0), P(-6, -15, 0)); }, P(10 * std::cos(30 * deg), 5, 0),
         P(-6, -18, 0), [&](AcDbEntity* e) { expectRound(e, xAngle, 60 * deg); },
         [](AcDbEntity* e) { expectLine(e, P(-6, -20, 0), P(-6, -8, 0)); }, P()},
        {"a corner picked between the corner and the touching points keeps the long parts", 5,
         [] { return new AcDbLine(P(0, 0, 0), P(100, 0, 0)); },
         [] { return new AcDbLine(P(0, 10, 0), P(0, 100, 0)); }, P(2, 0, 0), P(0, 2, 0),
         [](AcDbEntity* e) { expectLine(e, P(5, 0, 0), P(100, 0, 0)); },
         [](AcDbEntity* e) { expectLine(e, P(0, 5, 0), P(0, 100, 0)); }, P(5, 5, 0)},
        {"arc and line: the arc trimmed at its touching point", 2,
         [] { return new AcDbArc(P(0, 0, 0), 10, 0, 90 * deg); },
         [] { return new AcDbLine(P(12, -20, 0), P(12, 20, 0)); }, P(5, 10 * std::sin(60 * deg), 0),
         P(12, 10, 0), [&](AcDbEntity* e) { expectRound(e, std::atan2(std::sqrt(44.0), 10.0), 90 * deg); },
         [](AcDbEntity* e) { expectLine(e, P(12, std::sqrt(44.0), 0), P(12, 20, 0)); },
         P(10, std::sqrt(44.0), 0)},
        {"two circles: both whole, the arc on the side of the picks", 2,
         [] { return new AcDbCircle(P(0, 0, 0), AcGeVector3d::kZAxis, 3); },
         [] { return new AcDbCircle(P(8, 0, 0), AcGeVector3d::kZAxis, 3); }, P(0, 3, 0), P(8, 3, 0),
         [](AcDbEntity* e) { expectRound(e, 0, 0); }, [](AcDbEntity* e) { expectRound(e, 0, 0); },
         P(4, 3, 0)},
    };
    for (const FilletCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ed::SysVars::instance().setReal(L"FILLETRAD", c.radius);
        // Entities of earlier cases stay in the drawing and may lie over the new ones. That does
        // no harm here, because the command gets names and does not search at the points.
        const AcDbObjectId a = ed::appendEntity(c.first()), b = ed::appendEntity(c.second());
        EXPECT_EQ(filletPair(a, b, c.pick0, c.pick1), RTNORM);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, a, AcDb::kForRead), Acad::eOk);
        c.checkFirst(e);
        e->close();
        ASSERT_EQ(acdbOpenObject(e, b, AcDb::kForRead), Acad::eOk);
        c.checkSecond(e);
        e->close();
        if (c.radius > 0) {
            AcDbArc* arc = nullptr;
            ASSERT_EQ(acdbOpenObject(arc, lastEntity(), AcDb::kForRead), Acad::eOk);
            EXPECT_TRUE(arc->center().isEqualTo(c.centre, AcGeTol(1e-9, 1e-9)));
            EXPECT_NEAR(arc->radius(), c.radius, 1e-12);
            // A circle that touches both curves is split by the touching points into a short and a
            // long arc. The fillet is the short one, so it must turn through less than half a
            // circle.
            EXPECT_LT(arc->totalAngle(), AcGe::kPi);
            arc->close();
        } else {
            EXPECT_EQ(lastEntity(), b) << "no arc for radius 0";
        }
    }

    // An ellipse: the command fails and nothing changes.
    const AcDbObjectId line = ed::appendEntity(new AcDbLine(P(0, 100, 0), P(10, 100, 0)));
    const AcDbObjectId ellipse =
        ed::appendEntity(new AcDbEllipse(P(5, 110, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5));
    // FILLET does not take the ellipse, and the failure has to leave the line with its old ends
    // and add no entity after the ellipse.
    EXPECT_EQ(filletPair(line, ellipse, P(5, 100, 0), P(5, 108, 0)), RTERROR);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, line, AcDb::kForRead), Acad::eOk);
    expectLine(e, P(0, 100, 0), P(10, 100, 0));
    e->close();
    EXPECT_EQ(lastEntity(), ellipse);
}

// CHAMMODE 1: CHAMFERC along the first line, CHAMFERD from it.
TEST_F(EdHostCommands, ChamferByLengthAndAngle) {
    // `along` is the cut on the second line. The lines are perpendicular, so it is 2 times the
    // tangent of the angle: 2 for 45 degrees and about 1.155 for 30. The second value is written
    // with the law of sines, 2 sin 30 / sin 120, which gives the same number.
    const struct {
        double angleDeg, along;
    } kCases[] = {{45, 2}, {30, 2 * 0.5 / std::sin(120 * AcGe::kPi / 180)}};
    ed::SysVars& sv = ed::SysVars::instance();
    resbuf mode;
    mode.restype = RTSHORT;
    mode.resval.rint = 1;
    // The mode is set through acedSetVar, as a module would do it, and so has to be passed as a
    // short in a result buffer.
    ASSERT_EQ(acedSetVar(L"CHAMMODE", &mode), RTNORM);
    sv.setReal(L"CHAMFERC", 2);
    sv.setReal(L"CHAMFERA", 7); // not used in this mode
    for (const auto& c : kCases) {
        // CHAMFERD is stored in radians, so the degrees of the case are converted first.
        sv.setReal(L"CHAMFERD", c.angleDeg * AcGe::kPi / 180);
        const AcDbObjectId a = ed::appendEntity(new AcDbLine(AcGePoint3d(-10, 50, 0), AcGePoint3d(5, 50, 0)));
        const AcDbObjectId b = ed::appendEntity(new AcDbLine(AcGePoint3d(0, 40, 0), AcGePoint3d(0, 60, 0)));
        ads_name n0, n1;
        acdbGetAdsName(n0, a);
        acdbGetAdsName(n1, b);
        ads_point u0 = {-5, 50, 0}, u1 = {0, 45, 0};
        EXPECT_EQ(acedCommandS(RTSTR, L"_chamfer", RTLB, RTENAME, n0, RT3DPOINT, u0, RTLE, RTLB, RTENAME, n1,
                               RT3DPOINT, u1, RTLE, RTNONE),
                  RTNORM);
        AcDbLine* ch = nullptr;
        ASSERT_EQ(acdbOpenObject(ch, lastEntity(), AcDb::kForRead), Acad::eOk);
        // The length CHAMFERC is measured along the line picked first, so its end is at -2,50 in
        // both cases, and just the end on the second line depends on the angle.
        EXPECT_TRUE(ch->startPoint().isEqualTo(AcGePoint3d(-2, 50, 0), AcGeTol(1e-9, 1e-9))) << c.angleDeg;
        EXPECT_TRUE(ch->endPoint().isEqualTo(AcGePoint3d(0, 50 - c.along, 0), AcGeTol(1e-9, 1e-9)))
            << c.angleDeg;
        ch->close();
    }
}

} // namespace

namespace {

// Layers the database reported changed, by name.
class LayerLog : public AcDbDatabaseReactor {
public:
    // The database reports changes of objects of many kinds; the cast lets layer records through
    // and drops the rest. The state is read at the moment of the change, so each entry shows the
    // new value.
    void objectModified(const AcDbDatabase*, const AcDbObject* obj) override {
        if (const auto* rec = AcDbLayerTableRecord::cast(obj))
            names += std::wstring(rec->getName()) + (rec->isOff() ? L":off;" : L":on;");
    }
    std::wstring names;
};

bool hasLayer(AcDbDatabase* db, const wchar_t* name) {
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
    const bool has = table->has(name);
    table->close();
    return has;
}

// A layer that does not exist gives false just like one that is on, so the test checks with
// hasLayer first that the layers are there.
bool layerOff(AcDbDatabase* db, const wchar_t* name) {
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbLayerTableRecord* rec = nullptr;
    const bool found = table->getAt(name, rec, AcDb::kForRead) == Acad::eOk;
    table->close();
    if (!found) return false;
    const bool off = rec->isOff();
    rec->close();
    return off;
}

} // namespace

TEST_F(EdHostCommands, LayerMakesSetsAndSwitchesLayers) {
    LayerLog log;
    db()->addReactor(&log);
    // Traced: A and B are made new, "m" makes C and sets it current, and the refused NOPE is
    // followed by "a", which sets A. "off" with a list switches B off and reports NOPE. Switching
    // off the current layer A needs a Yes: the first try says n, the second y.
    m_input.push(L"-layer").push(L"_n").push(L"A,B").push(L"m").push(L"\"C\"").push(L"s").push(L"NOPE");
    m_input.push(L"a").push(L"off").push(L"B,NOPE").push(L"of").push(L"A").push(L"n");
    m_input.push(L"off").push(L"A").push(L"y").enter();
    run();
    // The layer was typed as "a", but CLAYER holds the name as the layer table has it.
    EXPECT_EQ(ed::SysVars::instance().text(L"CLAYER"), L"A");
    for (const wchar_t* name : {L"A", L"B", L"C"})
        EXPECT_TRUE(hasLayer(db(), name)) << name;
    EXPECT_TRUE(layerOff(db(), L"A")) << "the current layer off after Yes";
    EXPECT_TRUE(layerOff(db(), L"B"));
    EXPECT_FALSE(layerOff(db(), L"C"));
    EXPECT_NE(transcript().find(L"Cannot find layer \"NOPE\"."), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Really want layer A (the CURRENT layer) off? <N>: "), std::wstring::npos);

    log.names.clear();
    m_input.push(L"-LAYER").push(L"on").push(L"A,B").push(L"on").push(L"A").enter();
    run();
    EXPECT_FALSE(layerOff(db(), L"A"));
    EXPECT_FALSE(layerOff(db(), L"B"));
    // A and B are switched on once each. The second "on" for A finds it on already and must not
    // add another entry.
    EXPECT_EQ(log.names, L"A:on;B:on;") << "a record that does not change is not written";
    db()->removeReactor(&log);
}

namespace {

// A place of the plane: turned about Z by `degrees` and moved by `by`.
struct Placed {
    double degrees;
    AcGeVector3d by;
    // Turns the point first and moves it afterwards; the order matters, since the other way round
    // the shift would be turned too. With 90 degrees and no shift, 1,0 becomes 0,1. The z is just
    // that of the shift.
    AcGePoint3d operator()(double x, double y) const {
        const double a = degrees * AcGe::kPi / 180;
        return AcGePoint3d(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), 0) + by;
    }
};

// A line from (x0, y0) to (x1, y1); with a radius, an arc about (x0, y0)
// from the angle x1 to y1 (degrees).
struct Shape {
    double x0, y0, x1, y1, radius;
    AcDbEntity* placed(const Placed& at) const {
        if (radius == 0) return new AcDbLine(at(x0, y0), at(x1, y1));
        // An arc about a moved centre is still not turned by itself, so the angle of the place is
        // added to both of its own angles. For a line, placing the two end points is enough.
        const double turn = at.degrees * AcGe::kPi / 180;
        return new AcDbArc(at(x0, y0), radius, x1 * AcGe::kPi / 180 + turn, y1 * AcGe::kPi / 180 + turn);
    }
};

// The corner of two shapes picked at (pick0, pick1) placed by `at`: the
// ends of the shapes afterwards and the new entity's (a line's ends, an
// arc's centre and start), in the place's own coordinates.
std::vector<AcGePoint3d> cornerPlaced(const wchar_t* command, const Placed& at, const Shape (&shapes)[2],
                                      const double (&picks)[2][2]) {
    AcDbObjectId ids[2];
    ads_name names[2];
    ads_point pts[2];
    for (int i = 0; i < 2; ++i) {
        ids[i] = ed::appendEntity(shapes[i].placed(at));
        acdbGetAdsName(names[i], ids[i]);
        const AcGePoint3d p = at(picks[i][0], picks[i][1]);
        pts[i][0] = p.x, pts[i][1] = p.y, pts[i][2] = p.z;
    }
    // The newest entity before the command is remembered, so that a new arc or chamfer line can be
    // told from the case where the command made nothing, as with radius 0.
    const AcDbObjectId before = lastEntity();
    EXPECT_EQ(acedCommandS(RTSTR, command, RTLB, RTENAME, names[0], RT3DPOINT, pts[0], RTLE, RTLB, RTENAME,
                           names[1], RT3DPOINT, pts[1], RTLE, RTNONE),
              RTNORM);
    // The inverse of turning and then moving, the same order as in Placed: the matrix on the right
    // acts first. Applied to the results, it makes corners from different places directly
    // comparable.
    const AcGeMatrix3d back = (AcGeMatrix3d::translation(at.by) *
                               AcGeMatrix3d::rotation(at.degrees * AcGe::kPi / 180, AcGeVector3d::kZAxis))
                                  .inverse();
    std::vector<AcGePoint3d> out;
    std::vector<AcDbObjectId> made = {ids[0], ids[1]};
    if (lastEntity() != before) made.push_back(lastEntity());
    for (const AcDbObjectId& id : made) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        if (AcDbLine* l = AcDbLine::cast(e)) {
            out.push_back(back * l->startPoint());
            out.push_back(back * l->endPoint());
        } else if (AcDbArc* a = AcDbArc::cast(e)) {
            AcGePoint3d start, end;
            a->getStartPoint(start);
            a->getEndPoint(end);
            // With three entities the last one is the new one, and an arc there is described by
            // its centre. A source arc gives its end instead. Either way each entity contributes
            // two points, so the result has 4 or 6.
            out.push_back(back * (id == made.back() && made.size() == 3 ? a->center() : end));
            out.push_back(back * start);
        }
        e->close();
    }
    return out;
}

} // namespace

// Where a corner leaves two choices as good as each other (a line or an
// arc crossing the corner at its middle, a line ending on another one's
// side, the first of parallel lines picked at its middle), the
// choice is the same wherever the corner lies and however it is turned:
// rounding in the coordinates does not decide it.
TEST_F(EdHostCommands, CornersAsGoodBothWaysChooseAlikeWhereverTheyLie) {
    // The picks lie exactly where neither choice is better. In the first case the crossing line
    // reaches 13 to either side of the corner and is picked at the corner itself, so both halves
    // are equally long and equally near.
    const struct {
        const char* what;
        const wchar_t* command;
        double radius;
        Shape shapes[2];
        double picks[2][2];
    } kCases[] = {
        {"radius 0, picked on a line crossing at its middle",
         L"_fillet",
         0,
         {{-14.6, 0, 84, 0, 0}, {0, 13, 0, -13, 0}},
         {{0, 0}, {0, 0}}},
        {"radius 0, picked on an arc crossing at its middle",
         L"_fillet",
         0,
         {{0, 30, 0, -40, 0}, {0, 0, 0, 180, 50}},
         {{0, 50}, {0, 50}}},
        {"parallel lines, the first picked at its middle",
         L"_fillet",
         0,
         {{0, 0, 100, 0, 0}, {0, 20, 100, 20, 0}},
         {{50, 0}, {70, 20}}},
        {"radius 2 where a line ends on another's side",
         L"_fillet",
         2,
         {{-15, 0, 0, 0, 0}, {0, 50, 0, -100, 0}},
         {{-10, 0}, {0, 0}}},
        {"chamfer picked on a line crossing at its middle",
         L"_chamfer",
         0,
         {{-14.6, 0, 84, 0, 0}, {0, 13, 0, -13, 0}},
         {{0, 0}, {0, 0}}},
    };
    ed::SysVars& sv = ed::SysVars::instance();
    sv.setReal(L"CHAMFERA", 2);
    sv.setReal(L"CHAMFERB", 3);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // FILLETRAD is set for the chamfer case as well, where it plays no part; CHAMFERA and
        // CHAMFERB above give that cut.
        sv.setReal(L"FILLETRAD", c.radius);
        // The unturned corner at the origin gives the reference result. The test does not say
        // which of the two choices is right, just that the other places agree with this one.
        const std::vector<AcGePoint3d> plain =
            cornerPlaced(c.command, Placed{0, AcGeVector3d(0, 0, 0)}, c.shapes, c.picks);
        // 72 angles and 2 positions make 144 corners for each case. The sine and cosine values and
        // the shift round the coordinates differently each time, which would tip a choice that
        // hangs on the last digits.
        for (int degrees = 0; degrees < 360; degrees += 5)
            for (const AcGeVector3d& by : {AcGeVector3d(0, 0, 0), AcGeVector3d(440, -25, 12)}) {
                const std::vector<AcGePoint3d> turned =
                    cornerPlaced(c.command, Placed{double(degrees), by}, c.shapes, c.picks);
                // A different number of points means that one place got a new entity and the other
                // did not. The test stops there, because the loop below indexes both lists
                // together.
                ASSERT_EQ(turned.size(), plain.size()) << degrees;
                for (size_t i = 0; i < plain.size(); ++i)
                    EXPECT_TRUE(turned[i].isEqualTo(plain[i], AcGeTol(1e-6, 1e-6)))
                        << degrees << " " << by.x << ": " << i << " at " << turned[i].x << "," << turned[i].y;
            }
    }
}
