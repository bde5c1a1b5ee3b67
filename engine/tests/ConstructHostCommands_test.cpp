// The construction charts that hand their geometry to a host command
// (offset, chamfer, fillet) and the perpendicular: what they leave in the
// drawing, the drawing lengths the host gets, and the real-world settings
// they give back after the command, whether it worked or not.
#include <cmath>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/RequestTable.h"
#include "PointInputKit.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "ed/EdSession.h"

namespace {

struct Segment {
    AcGePoint3d a, b;
};

class HostConstruct : public PointInputTest {
protected:
    // CV 1000 <subId> with the answers; a cancel ends the chart.
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(EngineRequest::kChart), std::to_wstring(subId),
                                         L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    // The chart the work-list service builds, run on a work list of `ids`.
    template <typename Chart>
    void OnWorkList(const AcDbObjectIdArray& ids, std::vector<std::wstring> answers) {
        TheGroupMgr()->AddNewEntitiesToActualGroup(false); // the dispatcher's step before a request
        AcadDb* adb = TheAcadDb();
        adb->ClearWorkList(false);
        adb->AddToWorkList(&ids);
        answers.push_back(L"^C");
        QueueAnswers(answers, false);
        Dispatcher()->RunChart(new Chart);
    }
    int Alerts(int number) const { return Count(L"** " + DrafterText(number) + L" **"); }
    std::vector<Segment> Lines() {
        std::vector<Segment> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (AcDbLine* l = AcDbLine::cast(ent); l && !ent->isErased())
                out.push_back({l->startPoint(), l->endPoint()});
        });
        return out;
    }
    static void EraseAll() {
        AcDbObjectIdArray ids;
        ForEachModelEntity([&](AcDbEntity* ent) { ids.append(ent->objectId()); });
        for (const AcDbObjectId& id : ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
            ent->erase();
            ent->close();
        }
    }
    static AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }
};

// The charts by their SubIds, each repeating.
TEST_F(HostConstruct, ChartsByTheirRequests) {
    for (int subId : {36, 37, 38, 39, 40, 41, 84, 85, 94, 95, 48, 68}) {
        QueueAnswers({L"^C", L"^C"}, false);
        ChartAction* chart = CreateChart(subId);
        ASSERT_NE(chart, nullptr) << subId;
        EXPECT_EQ(chart->RepeatFlag(), 1) << subId;
        delete chart;
    }
}

// Offsets at a distance: the host gets OFFSETDIST / (scale x DIMLFAC) and
// OFFSETDIST reads the real-world distance afterwards. A factor that is
// not a finite positive number counts as 1; a distance that is not above 0
// shows and offsets as 1. A negative or zero answer is refused with the
// host's words and asked again (Enter then keeps the distance).
TEST_F(HostConstruct, ParallelAtADistance) {
    const struct {
        double scale, dimlfac, before;
        std::vector<std::wstring> answers;
        const wchar_t* shown;
        double y, after;
    } kCases[] = {
        {2, 1, 3, {L"10"}, L"<3.000000>", 5, 10},
        {1, 1, -1, {L""}, L"<1.000000>", 1, 1},    // the through mode's -1
        {1, 0, 3, {L"10"}, L"<3.000000>", 10, 10}, // DIMLFAC 0
        {0.5, 1, 4, {L"-2", L""}, L"Value must be positive and nonzero.", 8, 4},
        {0.5, 1, 4, {L"0", L"3"}, L"Value must be positive and nonzero.", 6, 3},
    };
    for (const auto& c : kCases) {
        EraseAll();
        SetUnitFactor(c.scale, c.dimlfac);
        SetRealVar(L"OFFSETDIST", c.before);
        ScaledLine(P(0, 0), P(100, 0), c.scale); // the pick takes the entity's scale
        std::vector<std::wstring> answers = c.answers;
        answers.push_back(L"50,0.5");
        Cv(37, answers);
        const std::vector<Segment> lines = Lines();
        ASSERT_EQ(lines.size(), 2u) << Transcript();
        ExpectPoint(lines[1].a, P(0, c.y), "offset", 1e-9);
        EXPECT_EQ(RealVar(L"OFFSETDIST", 0), c.after) << c.scale;
        EXPECT_NE(Transcript().find(c.shown), std::wstring::npos) << Transcript();
        ed::session().clearTranscript();
    }
}

// Through a point: OFFSETDIST stays exactly as it was; APERTURE too.
TEST_F(HostConstruct, ParallelThroughAPointKeepsTheSettings) {
    SetRealVar(L"OFFSETDIST", 2.5);
    SetShort(L"APERTURE", 7);
    Line(P(0, 0), P(100, 0));
    Cv(38, {L"50,0", L"20,-7", L"50,0", L"20,12"});
    const std::vector<Segment> lines = Lines();
    ASSERT_EQ(lines.size(), 3u) << Transcript();
    ExpectPoint(lines[1].a, P(0, -7), "first", 1e-9);
    ExpectPoint(lines[2].a, P(0, 12), "second", 1e-9);
    EXPECT_EQ(RealVar(L"OFFSETDIST", 0), 2.5);
    EXPECT_EQ(ShortVar(L"APERTURE", 0), 7);
}

// Equidistants replace the work list with what they made, so that the next
// one offsets the previous one; the through form keeps OFFSETDIST.
TEST_F(HostConstruct, EquidistantsChainOnTheWorkList) {
    SetUnitFactor(2, 1);
    AcDbObjectIdArray ids;
    ids.append(Line(P(0, 0), P(100, 0)));
    OnWorkList<EquidistantChart>(ids, {L"10", L"50,1", L"50,20"});
    std::vector<Segment> lines = Lines();
    ASSERT_EQ(lines.size(), 3u) << Transcript();
    ExpectPoint(lines[1].a, P(0, 5), "first", 1e-9);
    ExpectPoint(lines[2].a, P(0, 10), "from the first", 1e-9);
    EXPECT_EQ(RealVar(L"OFFSETDIST", 0), 10);
    AcDbObjectIdArray* list = TheAcadDb()->GetWorkListEntities();
    ASSERT_EQ(list->length(), 1);
    EXPECT_EQ(EndsOf(list->first()).first, lines[2].a);

    ids.setLogicalLength(0);
    ids.append(list->first());
    OnWorkList<EquidistantThruPointChart>(ids, {L"50,13", L"50,30"});
    lines = Lines();
    ASSERT_EQ(lines.size(), 5u) << Transcript();
    ExpectPoint(lines[3].a, P(0, 13), "through", 1e-9);
    ExpectPoint(lines[4].a, P(0, 30), "through the next", 1e-9);
    EXPECT_EQ(RealVar(L"OFFSETDIST", 0), 10);

    // Two entities in the work list: nothing is offset.
    ids.setLogicalLength(0);
    ids.append(Line(P(0, 50), P(10, 50)));
    ids.append(Line(P(0, 60), P(10, 60)));
    OnWorkList<EquidistantThruPointChart>(ids, {L"5,55"});
    EXPECT_EQ(Lines().size(), 7u);
}

// Perpendiculars: the foot is sought along the UCS normal and lifted onto a
// 3D line; the picked point moves to the foot's level. A pick on the
// curve draws nothing (alert 10).
TEST_F(HostConstruct, Perpendiculars) {
    Line(P(0, 0, 0), P(100, 0, 50));
    Append(new AcDbCircle(P(0, 100), AcGeVector3d::kZAxis, 10));
    Cv(36, {L"50,0", L"30,40", L"10,100", L"40,100", L"50,0", L"60,0"});
    const std::vector<Segment> lines = Lines();
    ASSERT_EQ(lines.size(), 3u) << Transcript();
    ExpectPoint(lines[1].a, P(30, 40, 15), "moved to the foot's level", 1e-9);
    ExpectPoint(lines[1].b, P(30, 0, 15), "on the 3D line", 1e-9);
    ExpectPoint(lines[2].a, P(40, 100), "from the pick", 1e-9);
    ExpectPoint(lines[2].b, P(10, 100), "onto the circle", 1e-9);
    EXPECT_EQ(Alerts(10), 1);
}

// Fillets: the host gets FILLETRAD / (scale x DIMLFAC) and FILLETRAD reads
// the real-world radius afterwards, APERTURE as it was; by two picks or by
// one pick at a corner, which takes the two nearest of three lines.
TEST_F(HostConstruct, FilletsInRealWorldUnits) {
    SetShort(L"APERTURE", 7);
    const struct {
        int subId;
        const wchar_t* radius;
        std::vector<std::wstring> picks;
        double drawn, stored;
    } kCases[] = {
        {41, L"10", {L"2,1.5"}, 20, 10},            // scale 0.5: the host rounds with 20
        {40, L"4", {L"50,0", L"0,50"}, 8, 4},       // two picks
        {41, L"0", {L"2,1.5"}, 0, 0},               // radius 0 is taken
        {40, L"-3", {L"", L"50,0", L"0,50"}, 8, 4}, // refused, Enter: FILLETRAD as it was
    };
    SetRealVar(L"FILLETRAD", 4);
    for (const auto& c : kCases) {
        EraseAll();
        SetRealVar(L"FILLETRAD", c.stored == 0 ? 4 : c.stored);
        ScaledLine(P(0, 0), P(100, 0), 0.5);
        ScaledLine(P(0, 0), P(0, 100), 0.5);
        const AcDbObjectId third = ScaledLine(P(0, 6), P(100, 6), 0.5);
        std::vector<std::wstring> answers = {c.radius};
        answers.insert(answers.end(), c.picks.begin(), c.picks.end());
        Cv(c.subId, answers);
        EXPECT_EQ(RealVar(L"FILLETRAD", -1), c.stored) << c.subId << " " << c.radius;
        EXPECT_EQ(ShortVar(L"APERTURE", 0), 7);
        EXPECT_EQ(EndsOf(third).first, P(0, 6)) << "the third line is left alone";
        const std::vector<Segment> lines = Lines();
        ASSERT_EQ(lines.size(), 3u) << Transcript();
        ExpectPoint(lines[0].a, P(c.drawn, 0), "first line trimmed", 1e-9);
        ExpectPoint(lines[1].a, P(0, c.drawn), "second line trimmed", 1e-9);
        EXPECT_EQ(Alerts(112), 0) << Transcript();
        ed::session().clearTranscript();
    }
}

// A fillet the host refuses (an ellipse), a corner pick that finds one
// curve, and a pick at nothing: text 112, the settings back as they were.
TEST_F(HostConstruct, FilletRefusals) {
    SetShort(L"APERTURE", 7);
    SetUnitFactor(2, 1);
    SetRealVar(L"FILLETRAD", 3);
    Line(P(0, 0), P(100, 0));
    Append(new AcDbEllipse(P(50, 20), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 0.5));
    Cv(40, {L"", L"50,0", L"60,20"});
    EXPECT_EQ(Alerts(112), 1) << Transcript();
    Cv(41, {L"", L"90,1"});
    EXPECT_EQ(Alerts(112), 2) << Transcript();
    EXPECT_EQ(RealVar(L"FILLETRAD", 0), 3);
    EXPECT_EQ(ShortVar(L"APERTURE", 0), 7);
    EXPECT_EQ(Lines().size(), 1u);
    ExpectPoint(Lines()[0].b, P(100, 0), "untouched", 1e-12);
}

// Chamfers: with CHAMMODE 1 the length and angle are asked (the angle in
// degrees, stored in radians) and only the length goes to the host divided
// by the factor; with CHAMMODE 0 the two distances. The settings read
// their real-world values afterwards.
TEST_F(HostConstruct, Chamfers) {
    const struct {
        int mode;
        std::vector<std::wstring> answers;
        AcGePoint3d a, b; // the chamfer line
    } kCases[] = {
        {1, {L"2", L"45"}, P(1, 0), P(0, 1)}, // scale 2: length 1 at 45 degrees
        {0, {L"2", L"6"}, P(1, 0), P(0, 3)},  // distances 1 and 3
    };
    SetShort(L"CHAMMODE", 1);
    for (const auto& c : kCases) {
        EraseAll();
        SetShort(L"CHAMMODE", c.mode);
        ScaledLine(P(0, 0), P(100, 0), 2);
        ScaledLine(P(0, 0), P(0, 100), 2);
        std::vector<std::wstring> answers = c.answers;
        answers.insert(answers.end(), {L"50,0", L"0,50"});
        Cv(39, answers);
        const std::vector<Segment> lines = Lines();
        ASSERT_EQ(lines.size(), 3u) << Transcript();
        ExpectPoint(lines[2].a, c.a, "chamfer start", 1e-9);
        ExpectPoint(lines[2].b, c.b, "chamfer end", 1e-9);
    }
    EXPECT_EQ(RealVar(L"CHAMFERC", 0), 2);
    EXPECT_NEAR(RealVar(L"CHAMFERD", 0), M_PI / 4, 1e-12);
    EXPECT_EQ(RealVar(L"CHAMFERA", 0), 2);
    EXPECT_EQ(RealVar(L"CHAMFERB", 0), 6);
    for (int n : {98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 240, 241, 242})
        EXPECT_FALSE(DrafterText(n).empty()) << n;
}

} // namespace
