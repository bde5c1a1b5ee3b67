// Jigs and drags: samples, then a pick, Enter, Esc or a keyword.
#include <vector>

#include "EdFixture.h"
#include "db/AcDbCircle.h"
#include "ed/AcEdJig.h"
#include "ed/Display.h"

namespace {

// A jig that owns its circle until release() is called. The sampler stores the point in m_at,
// update() moves the circle there, and entity() lends the circle out for display without giving it
// up.
class CircleJig : public AcEdJig {
public:
    CircleJig() : m_circle(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1)) {}
    ~CircleJig() override { delete m_circle; }
    DragStatus sampler() override {
        // Null responses have to be accepted for Enter to end a drag with kNull. Keywords are
        // reported by position in the list: Radius as kKW1, Done as kKW2.
        setUserInputControls(UserInputControls(kNullResponseAccepted | kAccept3dCoordinates));
        setKeywordList(L"Radius Done");
        // The prompt is a format with arguments, as for printf, and comes out as "Centre: ".
        setDispPrompt(L"\n%s: ", L"Centre");
        return acquirePoint(m_at);
    }
    Adesk::Boolean update() override {
        m_circle->setCenter(m_at);
        return true;
    }
    AcDbEntity* entity() const override { return m_circle; }
    // Clearing the member makes the destructor's delete harmless. Whoever calls this, or the
    // drawing the circle was appended to, has to own it from then on.
    AcDbCircle* release() {
        AcDbCircle* c = m_circle;
        m_circle = nullptr;
        return c;
    }
    AcGePoint3d m_at;

private:
    AcDbCircle* m_circle;
};

using EdJig = EdTest;

TEST_F(EdJig, SamplesThenPick) {
    m_input.sample(L"1,1").sample(L"2,2").sample(L"2,2").push(L"3,4");
    CircleJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    // The three are 1,1, then 2,2 once, then the pick at 3,4.
    EXPECT_EQ(jig.sampleCount(), 3) << "the repeated sample is no change";
    EXPECT_TRUE(jig.m_at.isEqualTo(AcGePoint3d(3, 4, 0)));
    EXPECT_NE(transcript().find(L"Centre: 3,4"), std::wstring::npos);
}

// Remembers every point the sampler is given.
class TrailJig : public AcEdJig {
public:
    DragStatus sampler() override {
        AcGePoint3d p;
        const DragStatus s = acquirePoint(p);
        // kNoChange is recorded too, because a pick may repeat the cursor position already given.
        // Left out, the trail of a typed point could be one entry short.
        if (s == kNormal || s == kNoChange) trail.push_back(p);
        return s;
    }
    std::vector<AcGePoint3d> trail;
};

// A point typed at a prompt where no cursor position was given is first the
// cursor's position and then the pick there, as a user who clicks there
// does; after a cursor position it is the pick alone.
TEST_F(EdJig, TypedPointIsTheCursorWhereNoneWasGiven) {
    m_input.push(L"3,4");
    TrailJig typed;
    EXPECT_EQ(typed.drag(), AcEdJig::kNormal);
    ASSERT_EQ(typed.trail.size(), 2u);
    EXPECT_TRUE(typed.trail[0].isEqualTo(AcGePoint3d(3, 4, 0)));
    EXPECT_TRUE(typed.trail[1].isEqualTo(AcGePoint3d(3, 4, 0)));
    EXPECT_EQ(typed.sampleCount(), 1) << "the preview moves there once";

    // The last point is still 3,4 from the first drag, so "@2,0" means 5,4. Had the cursor sample
    // at 1,1 moved the last point, the pick would be 3,1.
    m_input.sample(L"1,1").push(L"@2,0");
    TrailJig moved;
    EXPECT_EQ(moved.drag(), AcEdJig::kNormal);
    ASSERT_EQ(moved.trail.size(), 2u);
    EXPECT_TRUE(moved.trail[0].isEqualTo(AcGePoint3d(1, 1, 0)));
    EXPECT_TRUE(moved.trail[1].isEqualTo(AcGePoint3d(5, 4, 0))) << "relative to the last point, set once";

    // The next prompt starts without a cursor again.
    m_input.push(L"7,7");
    TrailJig next;
    EXPECT_EQ(next.drag(), AcEdJig::kNormal);
    ASSERT_EQ(next.trail.size(), 2u);
    EXPECT_TRUE(next.trail[0].isEqualTo(AcGePoint3d(7, 7, 0)));
}

TEST_F(EdJig, TransparentCommandsRunDuringTheDragAndTheEntityIsShownMeanwhile) {
    // A setting changed and a refused command at the drag's prompt; the drag goes on.
    m_input.sample(L"1,1").push(L"'SETVAR").push(L"USERI2").push(L"7").push(L"'LINE").push(L"3,4");
    // The apostrophe asks for a command to run inside the drag. SETVAR uses the next two entries
    // as variable name and value. LINE is refused without using "3,4", which is thus left for the
    // pick.
    CircleJig jig;
    EXPECT_EQ(ed::dragEntity(), nullptr);
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    EXPECT_TRUE(jig.m_at.isEqualTo(AcGePoint3d(3, 4, 0)));
    resbuf rb;
    ASSERT_EQ(acedGetVar(L"USERI2", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rint, 7);
    EXPECT_NE(transcript().find(L"That command may not be invoked transparently"), std::wstring::npos);
    EXPECT_EQ(ed::dragEntity(), nullptr) << "shown only while the drag runs";
}

TEST_F(EdJig, EnterEscAndKeywords) {
    struct Case {
        const wchar_t* answer;
        bool cancel;
        AcEdJig::DragStatus expected;
    } cases[] = {
        {L"", false, AcEdJig::kNull},
        {L"", true, AcEdJig::kCancel},
        {L"r", false, AcEdJig::kKW1},
        {L"done", false, AcEdJig::kKW2},
    };
    for (const auto& c : cases) {
        // The sample gives the drag a cursor position first, so the answer after it is what ends
        // the drag.
        m_input.sample(L"5,5");
        if (c.cancel)
            m_input.cancel();
        else
            m_input.push(c.answer);
        CircleJig jig;
        EXPECT_EQ(jig.drag(), c.expected) << c.answer;
    }
}

TEST_F(EdJig, AppendedEntityLandsInTheDrawing) {
    m_input.push(L"7,7");
    CircleJig jig;
    ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
    // Appending puts the jig's own circle into the drawing, not a copy. Without the release that
    // follows, the jig's destructor would delete an object the drawing still holds.
    EXPECT_FALSE(jig.append().isNull());
    jig.release(); // the drawing owns it now
    EXPECT_EQ(entityCount(), 1);
}

// A global counter, since the callback is a plain function and has no other way to report back. It
// is set to zero just before the drag that is measured.
int gCalls = 0;
// Row 0, column 3 of the matrix is the shift along X. RTNORM tells the drag that the matrix was
// changed and the preview needs updating.
int dragCallback(ads_point, ads_matrix m) {
    ++gCalls;
    m[0][3] = 1;
    return RTNORM;
}

TEST_F(EdJig, DragGenCallsBackPerSample) {
    m_input.push(L"_circle").push(L"0,0").push(L"1");
    run();
    ads_name ss;
    ASSERT_EQ(acedSSGet(L"_X", nullptr, nullptr, nullptr, ss), RTNORM);
    // The two samples and the pick make the three callback calls counted below. "K" is left for
    // the second drag, where it matches the capital of Kopieren.
    m_input.sample(L"1,0").sample(L"2,0").push(L"3,0").push(L"K");
    ads_point p;
    gCalls = 0;
    EXPECT_EQ(acedDragGen(ss, L"\nMove to: ", 0, dragCallback, p), RTNORM);
    EXPECT_EQ(gCalls, 3);
    EXPECT_EQ(p[0], 3);
    acedInitGet(0, L"Kopieren");
    EXPECT_EQ(acedDragGen(ss, L"\nMove to: ", 0, dragCallback, p), RTKWORD);
    acedSSFree(ss);
}

} // namespace

namespace {

class OrthoJig : public AcEdJig {
public:
    DragStatus sampler() override {
        setUserInputControls(kGovernedByOrthoMode);
        // The second argument is the base point that ortho mode measures from, so this jig does
        // not depend on the last point.
        return acquirePoint(at, AcGePoint3d(10, 10, 0));
    }
    AcGePoint3d at;
};

TEST_F(EdJig, OrthoModeGovernsThePoint) {
    resbuf on{};
    on.restype = RTSHORT;
    on.resval.rint = 1;
    ASSERT_EQ(acedSetVar(L"ORTHOMODE", &on), RTNORM);
    // The longer offset from 10,10 wins. 20,12 is 10 along X and 2 along Y, so Y is held at 10.
    // 11,30 is 1 along X and 20 along Y, so X is held.
    m_input.push(L"20,12").push(L"11,30");
    OrthoJig a, b;
    ASSERT_EQ(a.drag(), AcEdJig::kNormal);
    EXPECT_TRUE(a.at.isEqualTo(AcGePoint3d(20, 10, 0)));
    ASSERT_EQ(b.drag(), AcEdJig::kNormal);
    EXPECT_TRUE(b.at.isEqualTo(AcGePoint3d(10, 30, 0)));
}

} // namespace

namespace {

class OnePointOrthoJig : public AcEdJig {
public:
    DragStatus sampler() override {
        setUserInputControls(UserInputControls(kGovernedByOrthoMode | kAccept3dCoordinates));
        return acquirePoint(at);
    }
    AcGePoint3d at;
};

// The pick repeats the cursor sample, so the drag ends with kNoChange instead of kNormal. Callers
// have to take both as a successful pick.
TEST_F(EdJig, FinalPickWithoutMovingIsNoChange) {
    m_input.sample(L"3,4").push(L"3,4");
    CircleJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNoChange);
    EXPECT_TRUE(jig.m_at.isEqualTo(AcGePoint3d(3, 4, 0)));
}

TEST_F(EdJig, OnePointOrthoHoldsToTheAxesThroughLastPoint) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = 1;
    ASSERT_EQ(acedSetVar(L"ORTHOMODE", &rb), RTNORM);
    rb.restype = RT3DPOINT;
    rb.resval.rpoint[0] = 10;
    rb.resval.rpoint[1] = 10;
    rb.resval.rpoint[2] = 0;
    ASSERT_EQ(acedSetVar(L"LASTPOINT", &rb), RTNORM);
    // With no base point given, the axes run through LASTPOINT at 10,10. The sample must not move
    // that point; 20,12 is then held to 20,10.
    m_input.sample(L"15,11").push(L"20,12");
    OnePointOrthoJig jig;
    ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
    EXPECT_TRUE(jig.at.isEqualTo(AcGePoint3d(20, 10, 0)));
    ASSERT_EQ(acedGetVar(L"LASTPOINT", &rb), RTNORM);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[1], 10) << "the held point becomes the last point";
    // Without ORTHOMODE the point is free.
    rb.restype = RTSHORT;
    rb.resval.rint = 0;
    ASSERT_EQ(acedSetVar(L"ORTHOMODE", &rb), RTNORM);
    // The last point is now 20,10. Were ortho still on, 11,30 would be held to 20,30, as 20 along
    // Y exceeds 9 along X.
    m_input.push(L"11,30");
    OnePointOrthoJig free;
    ASSERT_EQ(free.drag(), AcEdJig::kNormal);
    EXPECT_TRUE(free.at.isEqualTo(AcGePoint3d(11, 30, 0)));
}

TEST_F(EdJig, OrthoTieAt45DegreesTakesTheXAxisInATurnedUcs) {
    // A UCS by three points typed with six decimals, turned about Z by 30
    // degrees and moved off z 0: a point as far along X as along Y from the
    // last point is held to the X axis, as in the world, whatever the
    // rounding of the UCS's transformation.
    m_input.push(L"_3").push(L"40,-25,12").push(L"906.025404,475,12").push(L"-460,841.025404,12");
    ed::session().runCommand(L"_ucs");
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = 1;
    ASSERT_EQ(acedSetVar(L"ORTHOMODE", &rb), RTNORM);
    // All four lie equally far along both axes from 60,295, one in each diagonal direction: 85 for
    // the first three and 60 for the last.
    const wchar_t* const ties[] = {L"145,210", L"-25,210", L"145,380", L"0,235"};
    for (const wchar_t* tie : ties) {
        rb.restype = RT3DPOINT;
        rb.resval.rpoint[0] = 60;
        rb.resval.rpoint[1] = 295;
        rb.resval.rpoint[2] = 0;
        // Set again for each tie, because the previous pick has become the last point.
        ASSERT_EQ(acedSetVar(L"LASTPOINT", &rb), RTNORM);
        m_input.push(tie);
        OnePointOrthoJig jig;
        ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
        ads_point w = {jig.at.x, jig.at.y, jig.at.z}, u;
        // The jig's point is in world coordinates, so it is turned back into the UCS before its Y
        // is compared. Held to the wrong axis, the first tie would give 210 instead of 295.
        acdbWcs2Ucs(w, u, false);
        EXPECT_NEAR(u[1], 295, 1e-9) << tie;
    }
}

} // namespace

namespace {

// The prompt is far longer than a typical fixed formatting buffer and must come back uncut. It
// contains no percent sign, so it can be passed as the format itself.
TEST_F(EdJig, LongPromptIsKeptWhole) {
    const std::wstring text = L"\n" + std::wstring(3000, L'p') + L": ";
    CircleJig jig;
    jig.setDispPrompt(text.c_str());
    EXPECT_EQ(std::wstring(jig.dispPrompt()), text);
}

} // namespace
