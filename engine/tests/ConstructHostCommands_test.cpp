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
    for (int subId : {36, 37, 38, 39, 40, 41}) {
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
// shows and offsets as 1.
TEST_F(HostConstruct, ParallelAtADistance) {
    const struct {
        double scale, dimlfac, before;
        const wchar_t* answer;
        const wchar_t* shown;
        double y, after;
    } kCases[] = {
        {2, 1, 3, L"10", L"<3.000000>", 5, 10},
        {1, 1, -1, L"", L"<1.000000>", 1, 1},    // the through mode's -1
        {1, 0, 3, L"10", L"<3.000000>", 10, 10}, // DIMLFAC 0
        {0.5, 1, 4, L"-2", L"<4.000000>", 8, 4}, // refused answer keeps the distance
    };
    for (const auto& c : kCases) {
        EraseAll();
        SetUnitFactor(c.scale, c.dimlfac);
        SetRealVar(L"OFFSETDIST", c.before);
        ScaledLine(P(0, 0), P(100, 0), c.scale); // the pick takes the entity's scale
        Cv(37, {c.answer, L"50,0.5"});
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

} // namespace
