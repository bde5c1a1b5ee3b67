// The coordinate leader, the position-number balloon and the trim preview
// in a host session: what the two markers draw (read through the host's
// world-draw record), the trim flag and copy, the dragged and restored
// ends, the refusals and undo after an accepted trim drag.
#include <cmath>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/input/GetJigPoint.h"
#include "engine/core/InputData.h"
#include "engine/input/JigMarkers.h"
#include "PointInputKit.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "db/AcDbText.h"
#include "db/GiRecorder.h"
#include "ed/AcEdCommandStack.h"
#include "ed/Display.h"
#include "ed/aced.h"
#include "testsupport/ResetHooks.h"

namespace {

class JigMarkersTest : public PointInputTest {
protected:
    static void Ends(AcDbObjectId id, AcGePoint3d& start, AcGePoint3d& end) {
        AcDbCurve* curve = nullptr;
        ASSERT_EQ(acdbOpenObject(curve, id, AcDb::kForRead), Acad::eOk);
        curve->getStartPoint(start);
        curve->getEndPoint(end);
        curve->close();
    }
    static void ExpectEnds(AcDbObjectId id, const AcGePoint3d& start, const AcGePoint3d& end,
                           const std::string& what) {
        AcGePoint3d s, e;
        Ends(id, s, e);
        ExpectPoint(s, start, what + ": start");
        ExpectPoint(e, end, what + ": end");
    }
    // What the jig draws at one sample with the cursor there.
    static std::vector<cvgi::Primitive> Draw(JigEntity& jig, const AcGePoint3d& cursor) {
        jig.UpdatePreview(cursor);
        cvgi::WorldDraw world(true);
        EXPECT_TRUE(jig.worldDraw(&world));
        return world.primitives();
    }
    void SetTextHeight(double h) { Db()->setDimtxt(h); }
    static void SetLinetypeScale(AcDbObjectId id, double scale) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
        ent->setLinetypeScale(scale);
        ent->close();
    }
    static double LinetypeScale(AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return -1;
        const double scale = ent->linetypeScale();
        ent->close();
        return scale;
    }
};

// The leader runs from the point to the cursor, then 2.5 x DIMTXT along X
// away from the point: left when the cursor is left of it, right when it
// is right of or straight above it.
TEST_F(JigMarkersTest, CoordinateShoulder) {
    struct Case {
        const char* name;
        AcGePoint3d cursor;
        double shoulder; // signed X length
    };
    const Case cases[] = {
        {"right", {9, 8, 0}, 5},
        {"left", {1, 8, 0}, -5},
        {"straight up", {5, 9, 0}, 5},
        {"left below", {1, 2, 0}, -5},
    };
    SetTextHeight(2);
    JigCoord jig;
    InputData record;
    record.m_points->append(AcGePoint3d(5, 5, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    EXPECT_EQ(record.m_ids->length(), 0) << "nothing is made";
    EXPECT_FALSE(jig.IsOrthoGoverned());
    for (const Case& c : cases) {
        const auto drawn = Draw(jig, c.cursor);
        ASSERT_EQ(drawn.size(), 1u) << c.name;
        ASSERT_EQ(drawn[0].kind, cvgi::Primitive::Kind::Polyline) << c.name;
        ASSERT_EQ(drawn[0].points.size(), 3u) << c.name;
        ExpectPoint(drawn[0].points[0], AcGePoint3d(5, 5, 0), c.name);
        ExpectPoint(drawn[0].points[1], c.cursor, c.name);
        ExpectPoint(drawn[0].points[2], c.cursor + AcGeVector3d(c.shoulder, 0, 0), c.name);
    }
    // DIMTXT is read at every draw; the cursor is taken raw and lies in the
    // UCS plane through the point.
    SetTextHeight(4);
    record.m_option = 'X';
    record.m_optionValue = 100;
    const auto drawn = Draw(jig, AcGePoint3d(9, 8, 3));
    ASSERT_EQ(drawn.size(), 1u);
    ExpectPoint(drawn[0].points[1], AcGePoint3d(9, 8, 0), "raw, projected cursor");
    ExpectPoint(drawn[0].points[2], AcGePoint3d(19, 8, 0), "DIMTXT 4");
}

// The balloon of radius 1.5 x DIMTXT at the cursor; the leader from the
// point ends on the circle and is left out within the radius.
TEST_F(JigMarkersTest, PositionNumberBalloon) {
    SetTextHeight(2);
    JigPosNr jig;
    InputData record;
    record.m_points->append(AcGePoint3d(0, 0, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    auto drawn = Draw(jig, AcGePoint3d(10, 0, 0));
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].kind, cvgi::Primitive::Kind::Polyline);
    ASSERT_EQ(drawn[0].points.size(), 2u);
    ExpectPoint(drawn[0].points[0], AcGePoint3d(0, 0, 0), "leader start");
    ExpectPoint(drawn[0].points[1], AcGePoint3d(7, 0, 0), "leader meets the balloon");
    ASSERT_EQ(drawn[1].kind, cvgi::Primitive::Kind::Circle);
    ExpectPoint(drawn[1].center, AcGePoint3d(10, 0, 0), "balloon");
    EXPECT_DOUBLE_EQ(drawn[1].radius, 3);
    EXPECT_TRUE(drawn[1].normal.isEqualTo(AcGeVector3d::kZAxis));

    for (const AcGePoint3d& inside : {AcGePoint3d(2, 0, 0), AcGePoint3d(0, 3, 0), AcGePoint3d(0, 0, 0)}) {
        drawn = Draw(jig, inside);
        ASSERT_EQ(drawn.size(), 1u) << inside.x << "," << inside.y;
        EXPECT_EQ(drawn[0].kind, cvgi::Primitive::Kind::Circle);
        ExpectPoint(drawn[0].center, inside, "only the circle");
    }
}

// Through the jig point input the host draws the balloon at each sample;
// the accepted point joins the record and nothing enters the drawing.
TEST_F(JigMarkersTest, BalloonDrawnInTheDrag) {
    SetTextHeight(2);
    GetJigPoint getter(new JigPosNr, L"Position");
    InputData record;
    record.m_points->append(AcGePoint3d(0, 0, 0));
    m_input.sample(L"0,10");
    m_input.push(L"0,10");
    ASSERT_EQ(getter.Acquire(&record), GetPointBase::kAccepted);
    const auto& drawn = ed::dragDrawing();
    ASSERT_EQ(drawn.size(), 2u);
    ExpectPoint(drawn[0].points.back(), AcGePoint3d(0, 7, 0), "leader");
    EXPECT_EQ(drawn[1].kind, cvgi::Primitive::Kind::Circle);
    ExpectPoint(drawn[1].center, AcGePoint3d(0, 10, 0), "balloon");
    EXPECT_EQ(record.m_points->length(), 2);
    EXPECT_EQ(record.m_ids->length(), 0);
}

// The pick point chooses the end (the start only when strictly nearer);
// the copy is the curve as it was; the drag moves that end to the cursor's
// projection and a cancel restores both ends.
TEST_F(JigMarkersTest, TrimMovesTheNearerEndAndCancelRestores) {
    struct Case {
        const char* name;
        AcGePoint3d pick;
        int atStart;
        AcGePoint3d start, end; // after the drag to (7, 3)
        Adesk::Int16 trimMode = 0;
    };
    const Case cases[] = {
        {"exact middle", {5, 0, 0}, 0, {0, 0, 0}, {7, 0, 0}},
        {"near the start", {2, 1, 0}, 1, {7, 0, 0}, {10, 0, 0}},
        {"near the end", {9, 0, 0}, 0, {0, 0, 0}, {7, 0, 0}},
        {"both ends about the middle", {9, 0, 0}, 0, {3, 0, 0}, {7, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        TheCorvaneVars(AcDb::kForWrite)->SetTrimMode(c.trimMode, true);
        const AcDbObjectId id = Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        SetLinetypeScale(id, 7);
        JigTrim jig;
        InputDataTrim record;
        record.m_ids->append(id);
        record.m_points->append(c.pick);
        ASSERT_EQ(jig.Start(&record), 1) << c.name;
        EXPECT_EQ(record.m_ids->length(), 1) << c.name << ": nothing appended";
        EXPECT_EQ(jig.GetPreviewId(), id) << c.name;
        EXPECT_EQ(record.m_trimAtStart, c.atStart) << c.name;
        auto* copy = AcDbLine::cast(record.m_entityCopy);
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_TRUE(copy->objectId().isNull()) << c.name << ": outside the drawing";
        ExpectPoint(copy->endPoint(), AcGePoint3d(10, 0, 0), c.name);

        jig.UpdatePreview(AcGePoint3d(7, 3, 0));
        ExpectEnds(id, c.start, c.end, c.name);
        EXPECT_NE(LinetypeScale(id), 7) << c.name << ": fitted to the dragged length";
        jig.Cancel();
        ExpectEnds(id, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), std::string(c.name) + " cancelled");
        EXPECT_EQ(LinetypeScale(id), 7) << c.name << ": the linetype scale comes back too";
    }

    TheCorvaneVars(AcDb::kForWrite)->SetTrimMode(0, true);

    // An arc dragged at its end and cancelled gets both ends back.
    const AcDbObjectId arc = Append(new AcDbArc(AcGePoint3d(0, 0, 0), 5, 0, AcGe::kPi / 2));
    JigTrim jig;
    InputDataTrim record;
    record.m_ids->append(arc);
    record.m_points->append(AcGePoint3d(0, 5, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    EXPECT_EQ(record.m_trimAtStart, 0);
    jig.UpdatePreview(AcGePoint3d(-5, 5, 0));
    AcGePoint3d s, e;
    Ends(arc, s, e);
    ExpectPoint(e, AcGePoint3d(-5 / std::sqrt(2.0), 5 / std::sqrt(2.0), 0), "arc end dragged");
    jig.Cancel();
    ExpectEnds(arc, AcGePoint3d(5, 0, 0), AcGePoint3d(0, 5, 0), "arc cancelled");
}

// Start refuses unless the trim record holds exactly one curve that opens
// and one point.
TEST_F(JigMarkersTest, TrimStartRefusals) {
    const AcDbObjectId line = Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    const AcDbObjectId other = Append(new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(10, 5, 0)));
    const AcDbObjectId text = Append(new AcDbText(AcGePoint3d(0, 9, 0), L"A", AcDbObjectId(), 2.5, 0));
    const AcDbObjectId erased = Append(new AcDbLine(AcGePoint3d(0, 7, 0), AcGePoint3d(10, 7, 0)));
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, erased, AcDb::kForWrite), Acad::eOk);
    ent->erase();
    ent->close();
    struct Case {
        const char* name;
        std::vector<AcDbObjectId> ids;
        int points;
    };
    const std::vector<Case> cases = {
        {"no curve", {}, 1},       {"two curves", {line, other}, 1}, {"no point", {line}, 0},
        {"two points", {line}, 2}, {"not a curve", {text}, 1},       {"erased", {erased}, 1},
    };
    for (const Case& c : cases) {
        JigTrim jig;
        InputDataTrim record;
        for (AcDbObjectId id : c.ids)
            record.m_ids->append(id);
        for (int i = 0; i < c.points; ++i)
            record.m_points->append(AcGePoint3d(1, 0, 0));
        EXPECT_EQ(jig.Start(&record), 0) << c.name;
        EXPECT_EQ(record.m_entityCopy, nullptr) << c.name;
    }
    // A plain record has no room for the trim flag and the copy.
    JigTrim jig;
    InputData plain;
    plain.m_ids->append(line);
    plain.m_points->append(AcGePoint3d(1, 0, 0));
    EXPECT_EQ(jig.Start(&plain), 0);
    jig.Cancel();
    ExpectEnds(line, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), "a refused cancel changes nothing");
    // Nor for a line away from the origin: no ends were saved to restore.
    const AcDbObjectId away = Append(new AcDbLine(AcGePoint3d(2, 3, 0), AcGePoint3d(10, 3, 0)));
    JigTrim refused;
    InputData plainAway;
    plainAway.m_ids->append(away);
    plainAway.m_points->append(AcGePoint3d(9, 3, 0));
    EXPECT_EQ(refused.Start(&plainAway), 0);
    refused.Cancel();
    ExpectEnds(away, AcGePoint3d(2, 3, 0), AcGePoint3d(10, 3, 0), "a refused cancel away from the origin");
}

// A typed option asks again with the curve as the drag left it; the next
// start still saves and copies the curve as it was before the drag, so a
// cancel then restores the user's curve.
TEST_F(JigMarkersTest, TrimAskedAgainAfterAnOption) {
    const AcDbObjectId line = Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    GetJigTrimPoint getter(new JigTrim, L"Endpunkt");
    InputDataTrim record;
    record.m_ids->append(line);
    record.m_points->append(AcGePoint3d(8, 0, 0));
    m_input.sample(L"6,2");
    m_input.push(L"L");
    m_input.push(L"5");
    m_input.push(L"");
    ASSERT_EQ(getter.Acquire(&record), GetPointBase::kAskAgain);
    ExpectEnds(line, AcGePoint3d(0, 0, 0), AcGePoint3d(6, 0, 0), "dragged before the option");

    m_input.sample(L"3,1");
    m_input.cancel();
    EXPECT_EQ(getter.Acquire(&record), GetPointBase::kCancelled);
    ExpectEnds(line, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), "cancelled after the option");
    auto* copy = AcDbLine::cast(record.m_entityCopy);
    ASSERT_NE(copy, nullptr);
    ExpectPoint(copy->endPoint(), AcGePoint3d(10, 0, 0), "the copy is the curve before the drag");
    EXPECT_EQ(record.m_trimAtStart, 0);

    // An accepted drag ends it: a new pick of the trimmed line starts from
    // its new shape.
    record.m_option = '0';
    m_input.sample(L"6,0");
    m_input.push(L"6,0");
    ASSERT_EQ(getter.Acquire(&record), GetPointBase::kAccepted);
    ExpectEnds(line, AcGePoint3d(0, 0, 0), AcGePoint3d(6, 0, 0), "accepted");
    record.ResetAll();
    record.m_ids->append(line);
    record.m_points->append(AcGePoint3d(5, 0, 0));
    m_input.sample(L"4,0");
    m_input.cancel();
    EXPECT_EQ(getter.Acquire(&record), GetPointBase::kCancelled);
    ExpectEnds(line, AcGePoint3d(0, 0, 0), AcGePoint3d(6, 0, 0), "the trimmed line stays trimmed");
}

// The trim drag runs inside a command; undo after it gives the line its
// original shape back.
AcDbObjectId gJigMarkersLine;
int gJigMarkersCode = -1;
const cvtest::Reset kJigMarkersReset([] {
    gJigMarkersLine = AcDbObjectId();
    gJigMarkersCode = -1;
});

void JigMarkersMakeLine() {
    TheAcadDb()->AppendEntity(gJigMarkersLine, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)),
                              false);
}

void JigMarkersTrimDrag() {
    GetJigTrimPoint getter(new JigTrim, L"Endpunkt");
    InputDataTrim record;
    record.m_ids->append(gJigMarkersLine);
    record.m_points->append(AcGePoint3d(8, 0, 0));
    gJigMarkersCode = getter.Acquire(&record);
}

TEST_F(JigMarkersTest, UndoAfterAnAcceptedTrimDrag) {
    acedRegCmds->addCommand(L"JIGMARKERSTESTS", L"TESTJMLINE", L"TESTJMLINE", ACRX_CMD_MODAL,
                            JigMarkersMakeLine);
    acedRegCmds->addCommand(L"JIGMARKERSTESTS", L"TESTJMTRIM", L"TESTJMTRIM", ACRX_CMD_MODAL,
                            JigMarkersTrimDrag);
    Run(L"TESTJMLINE");
    m_input.sample(L"6,2");
    m_input.push(L"6,2");
    Run(L"TESTJMTRIM");
    EXPECT_EQ(gJigMarkersCode, GetPointBase::kAccepted);
    ExpectEnds(gJigMarkersLine, AcGePoint3d(0, 0, 0), AcGePoint3d(6, 0, 0), "trimmed");
    Run(L"_u");
    ExpectEnds(gJigMarkersLine, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), "undone");

    // A cancelled drag leaves the line as it was.
    m_input.sample(L"3,1");
    m_input.cancel();
    Run(L"TESTJMTRIM");
    EXPECT_EQ(gJigMarkersCode, GetPointBase::kCancelled);
    ExpectEnds(gJigMarkersLine, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), "cancelled");
    acedRegCmds->removeGroup(L"JIGMARKERSTESTS");
}

} // namespace
