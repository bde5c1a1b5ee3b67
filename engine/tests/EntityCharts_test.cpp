// The view and UCS charts and the single-entity charts through CV and as the
// services build them: what they leave in the drawing, the view and the
// drawing's settings.
#include <cmath>
#include <string>
#include <vector>

#include "PointInputKit.h"
#include "common/MessageCatalog.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/RequestTable.h"
#include "engine/edit/EntityCharts.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbMText.h"
#include "db/AcDbText.h"
#include "ed/EdSession.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

constexpr double kEntityPi = 3.141592653589793;

class EntityCharts : public PointInputTest {
protected:
    static AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }
    static CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    // CV 1000 <subId> with the answers; a repeating chart is cancelled after.
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {L"1000", std::to_wstring(subId), L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        ChartAction* probe = CreateChart(subId);
        if (probe && probe->RepeatFlag()) all.push_back(L"^C");
        delete probe;
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    // A chart built without arguments, as the work-list service builds it.
    void RunBuilt(ChartAction* chart, std::vector<std::wstring> answers) {
        answers.push_back(L"^C");
        QueueAnswers(answers, false);
        Dispatcher()->RunChart(chart);
    }
    int Alerts(int number) const { return Count(L"** " + DrafterText(number) + L" **"); }
    static AcGePoint3d ViewCentre() {
        resbuf rb{};
        EXPECT_EQ(acedGetVar(L"VIEWCTR", &rb), RTNORM);
        return AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]);
    }
    static double ViewSize() { return RealVar(L"VIEWSIZE", -1); }
    template <typename T, typename F> static void With(AcDbObjectId id, F f) {
        T* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        f(ent);
        ent->close();
    }
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> LiveLines() {
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (auto* l = AcDbLine::cast(ent); l && !ent->isErased())
                out.emplace_back(l->startPoint(), l->endPoint());
        });
        return out;
    }
};

// Every chart by its SubId with its repeat flag; the prompts are in the catalogue.
TEST_F(EntityCharts, ChartsByTheirSubIdsAndTheirTexts) {
    const struct {
        int subId, repeat;
    } kCharts[] = {{3, 0},  {20, 0}, {33, 0}, {34, 0},  {81, 0}, {82, 0}, {93, 0},
                   {12, 1}, {13, 1}, {98, 1}, {102, 1}, {71, 1}, {77, 1}};
    for (const auto& c : kCharts) {
        ChartAction* chart = CreateChart(c.subId);
        ASSERT_NE(chart, nullptr) << c.subId;
        EXPECT_EQ(chart->RepeatFlag(), c.repeat) << c.subId;
        delete chart;
    }
    for (int n :
         {4, 5, 15, 23, 55, 93, 94, 136, 186, 196, 227, 236, 237, 280, 294, 295, 296, 322, 323, 325, 330})
        EXPECT_NE(DrafterText(n), MessageCatalog::MissingText(n)) << n;
    // Text 323 is the prompt of the properties chart, not a message of the settings library.
    EXPECT_EQ(DrafterText(323).find(L"Mechanik"), std::wstring::npos);
}

// ---------------------------------------------------------------- angles

// The angle of a picked line as text angle and as dimension angle: lines to
// the left fold onto the right half; straight down stays as a text angle.
TEST_F(EntityCharts, TextAndDimensionAnglesFold) {
    const struct {
        AcGePoint3d end;
        double text, dim;
    } kCases[] = {
        {P(0, -10), 3 * kEntityPi / 2, kEntityPi / 2}, // downwards
        {P(0, 10), kEntityPi / 2, kEntityPi / 2},      // upwards
        {P(-10, 0), 0, 0},                             // leftwards
        {P(10, 0), 0, 0},
        {P(-10, 10), -kEntityPi / 4, -kEntityPi / 4}, // up and left
        {P(10, -10), 7 * kEntityPi / 4, 7 * kEntityPi / 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.end.x * 100 + c.end.y);
        const AcDbObjectId line = Line(P(100, 100), P(100, 100) + c.end.asVector());
        const AcGePoint3d mid = P(100 + c.end.x / 2, 100 + c.end.y / 2);
        const std::wstring pick = std::to_wstring(mid.x) + L"," + std::to_wstring(mid.y);
        Vars()->SetDimType(CorvaneVars::kDimAligned, false);
        Vars()->SetDimBow(1, true);
        Cv(TextAngleChart::kSubId, {pick});
        Cv(DimAngleChart::kSubId, {pick});
        EXPECT_NEAR(TheCorvaneVars(AcDb::kForRead)->GetTextRotation(true), c.text, 1e-12);
        EXPECT_NEAR(TheCorvaneVars(AcDb::kForRead)->GetDimAngle(true), c.dim, 1e-12);
        EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetDimType(true), CorvaneVars::kDimRotated);
        EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetDimBow(true), 0);
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
}

// A line at 30 degrees turns the UCS by 30 degrees and shows the icon at the
// origin; a line out of the UCS plane changes nothing.
TEST_F(EntityCharts, UcsRotationByALine) {
    SetShort(L"UCSICON", 1);
    Line(P(0, 0), P(10 * std::cos(kEntityPi / 6), 10 * std::sin(kEntityPi / 6)));
    Cv(UCSRotateChart::kSubId, {L"4.330127,2.5"});
    EXPECT_TRUE(Db()->ucsxdir().isEqualTo(AcGeVector3d(std::cos(kEntityPi / 6), std::sin(kEntityPi / 6), 0)))
        << Transcript();
    EXPECT_EQ(ShortVar(L"UCSICON", 0), 3);

    Run(L"_ucs", {L"_w"});
    auto* tilted = new AcDbLine(P(50, 0), P(60, 0));
    tilted->setNormal(AcGeVector3d(0, 1, 1).normal());
    Append(tilted);
    Vars()->SetTextRotation(0.5, true);
    Cv(UCSRotateChart::kSubId, {L"55,0"});
    Cv(TextAngleChart::kSubId, {L"55,0"});
    EXPECT_TRUE(Db()->ucsxdir().isEqualTo(AcGeVector3d::kXAxis));
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetTextRotation(true), 0.5);
}

// ---------------------------------------------------------------- zoom and UCS points

// Zoom window and centre with running snaps off during the command: the
// 0x4000 bit that was set before is cleared afterwards, the modes stay.
TEST_F(EntityCharts, ZoomWindowAndCentre) {
    SetShort(L"OSMODE", 0x4000 | 5);
    Cv(ZoomWinChart::kSubId, {L"0,0", L"40,20"});
    ExpectPoint(ViewCentre(), P(20, 10), "window centre");
    EXPECT_EQ(ShortVar(L"OSMODE", 0), 5);

    SetShort(L"OSMODE", 0x4000 | 3);
    SetLast(P(1, 2));
    const double height = ViewSize();
    Cv(ZoomCenterChart::kSubId, {L"70,80"});
    ExpectPoint(ViewCentre(), P(70, 80), "centre");
    EXPECT_EQ(ViewSize(), height) << "the height stays";
    ExpectPoint(LastPoint(), P(70, 80), "the point given, not the command's");
    EXPECT_EQ(ShortVar(L"OSMODE", 0), 3);
}

// Zoom to an object: the window is 5 units larger than its extents on every
// side; nothing picked, no zoom.
TEST_F(EntityCharts, ZoomToAnObjectWithAMargin) {
    Line(P(0, 0), P(10, 40));
    RunBuilt(new ZoomObjectChart, {L"5,20"});
    ExpectPoint(ViewCentre(), P(5, 20), "object centre");
    EXPECT_NEAR(ViewSize(), 50, 1e-9);
    RunBuilt(new ZoomObjectChart, {L"500,500"});
    ExpectPoint(ViewCentre(), P(5, 20), "no zoom");
}

// The UCS by an origin and by three points; the icon shows at the origin.
TEST_F(EntityCharts, UcsByOriginAndThreePoints) {
    SetShort(L"UCSICON", 0);
    Cv(UCSOriginChart::kSubId, {L"10,20"});
    ExpectPoint(Db()->ucsorg(), P(10, 20), "origin");
    EXPECT_EQ(ShortVar(L"UCSICON", 0), 3);
    Run(L"_ucs", {L"_w"});
    Cv(UCS3PointChart::kSubId, {L"5,5", L"5,15", L"0,5"});
    ExpectPoint(Db()->ucsorg(), P(5, 5), "three points");
    EXPECT_TRUE(Db()->ucsxdir().isEqualTo(AcGeVector3d::kYAxis));
}

// ---------------------------------------------------------------- erase

// One entity of a group takes the group with it and one recovery brings all
// back; a loose entity goes alone.
TEST_F(EntityCharts, EraseTakesTheWholeGroup) {
    Vars()->SetGroupMode(1, true);
    TheGroupMgr()->CreateNewGroup(L"Teil", nullptr, false);
    const AcDbObjectId a = Line(P(0, 0), P(10, 0));
    const AcDbObjectId b = Line(P(0, 5), P(10, 5));
    ASSERT_EQ(TheGroupMgr()->AddNewEntitiesToActualGroup(false), Acad::eOk);
    TheGroupMgr()->SetRootGroup(false);
    const AcDbObjectId loose = Line(P(0, 30), P(10, 30));
    TheGroupMgr()->ClearNewEntities();

    Cv(EraseEntChart::kSubId, {L"5,0"});
    EXPECT_TRUE(IsErased(a));
    EXPECT_TRUE(IsErased(b));
    EXPECT_FALSE(IsErased(loose));
    ASSERT_EQ(TheAcadDb()->RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_FALSE(IsErased(a));
    EXPECT_FALSE(IsErased(b));

    Cv(EraseEntChart::kSubId, {L"5,30"});
    EXPECT_TRUE(IsErased(loose));
    EXPECT_FALSE(IsErased(a));
    EXPECT_FALSE(IsErased(b));
}

// Erase part: a line crossed by two others loses the piece between the
// crossings that holds the pick; the work list is emptied when the chart is built.
TEST_F(EntityCharts, ErasePartBetweenCrossings) {
    Line(P(0, 0), P(30, 0));
    Line(P(10, -5), P(10, 5));
    Line(P(20, -5), P(20, 5));
    AcDbObjectIdArray list;
    list.append(Line(P(0, 50), P(1, 50)));
    TheAcadDb()->AddToWorkList(&list);
    Cv(ErasePartEntChart::kSubId, {L"15,0"});
    EXPECT_TRUE(TheAcadDb()->GetWorkListEntities()->isEmpty());
    int across = 0;
    for (const auto& [s, e] : LiveLines()) {
        if (s.y != 0 || e.y != 0) continue;
        ++across;
        EXPECT_TRUE(std::fmax(s.x, e.x) <= 10 + 1e-9 || std::fmin(s.x, e.x) >= 20 - 1e-9)
            << s.x << " " << e.x;
    }
    EXPECT_EQ(across, 2) << Transcript();
}

// ---------------------------------------------------------------- projection

// A line above the UCS plane comes down into it; a circle in a parallel
// plane moves its centre only; a tilted arc is reported and stays.
TEST_F(EntityCharts, ProjectionOntoTheUcsPlane) {
    const AcDbObjectId line = Line(P(0, 0, 5), P(10, 0, 8));
    const AcDbObjectId circle = Append(new AcDbCircle(P(50, 0, 7), AcGeVector3d::kZAxis, 4));
    const AcDbObjectId arc =
        Append(new AcDbArc(P(100, 0, 3), AcGeVector3d(1, 0, 1).normal(), 4, 0, kEntityPi));
    Cv(ProjectEntToUCSPlaneChart::kSubId, {L"5,0", L"54,0"});
    ExpectPoint(EndsOf(line).first, P(0, 0), "start");
    ExpectPoint(EndsOf(line).second, P(10, 0), "end");
    With<AcDbCircle>(circle, [&](AcDbCircle* c) {
        ExpectPoint(c->center(), P(50, 0), "centre");
        EXPECT_EQ(c->radius(), 4);
    });
    EXPECT_EQ(Alerts(280), 0);
    AcGePoint3d onArc;
    With<AcDbArc>(arc, [&](AcDbArc* a) { a->getStartPoint(onArc); });
    RunBuilt(new ProjectEntToUCSPlaneChart, {std::to_wstring(onArc.x) + L"," + std::to_wstring(onArc.y)});
    EXPECT_EQ(Alerts(280), 1) << Transcript();
    With<AcDbArc>(arc, [&](AcDbArc* a) { ExpectPoint(a->center(), P(100, 0, 3), "arc stays"); });
}

// ---------------------------------------------------------------- properties

// The current properties onto picked entities, and from one entity.
TEST_F(EntityCharts, CurrentPropertiesOntoAndFromEntities) {
    const AcDbObjectId a = Line(P(0, 0), P(10, 0));
    const AcDbObjectId b = Line(P(0, 5), P(10, 5));
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, b, AcDb::kForWrite), Acad::eOk);
    ent->setColorIndex(3);
    ent->close();
    Cv(SetActualPropsChart::kSubId, {L"5,5"});
    EXPECT_EQ(Db()->cecolor().colorIndex(), 3) << Transcript();
    RunBuilt(new GetActualPropsChart, {L"5,0", L""});
    With<AcDbEntity>(a, [](AcDbEntity* e) { EXPECT_EQ(e->colorIndex(), 3); });

    // The linetype scale fitted anew: a continuous line gets the current one.
    ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForWrite), Acad::eOk);
    ent->setLinetypeScale(7);
    ent->close();
    RunBuilt(new SetLTScaleChart, {L"5,0", L""});
    With<AcDbEntity>(a, [&](AcDbEntity* e) { EXPECT_EQ(e->linetypeScale(), Db()->celtscale()); });
}

// ---------------------------------------------------------------- text edit

// A single-line text goes to the host's text edit once; an MText to the
// in-place editor.
TEST_F(EntityCharts, TextEdit) {
    CommandLog log;
    const AcDbObjectId text = Append(new AcDbText(P(0, 0), L"alt", AcDbObjectId::kNull, 2.5, 0));
    auto* mt = new AcDbMText;
    mt->setLocation(P(0, 50));
    mt->setContents(L"mehr");
    const AcDbObjectId mtext = Append(mt);
    Cv(TextEditChart::kSubId, {L"1,1", L"neu", L"0,50", L"weiter"});
    int ddedit = 0;
    for (const std::wstring& c : log.m_started)
        ddedit += c == L"DDEDIT";
    EXPECT_EQ(ddedit, 1) << Transcript();
    With<AcDbText>(text, [](AcDbText* t) { EXPECT_EQ(t->textStringConst(), L"neu"); });
    With<AcDbMText>(mtext, [](AcDbMText* m) { EXPECT_EQ(m->contentsConst(), L"weiter"); });
}

// ---------------------------------------------------------------- tangent

// A line is moved onto the circle or arc: one off the centre along the
// foot of the centre, one through the centre sideways towards its pick; a
// tangent point off the arc leaves the line where it is.
TEST_F(EntityCharts, LineMovedTangent) {
    const struct {
        AcGePoint3d s, e;
        const wchar_t* linePick;
        double y; // the line's new height
    } kCases[] = {
        {P(-20, 3), P(20, 3), L"15,3", 10},     // off the centre, above
        {P(-20, 0), P(20, 0), L"15,0.2", 10},   // through the centre, picked above
        {P(-20, 0), P(20, 0), L"15,-0.2", -10}, // picked below
    };
    Append(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 10));
    for (const auto& c : kCases) {
        const AcDbObjectId line = Line(c.s, c.e);
        Cv(Line2TangentChart::kSubId, {L"10,0", c.linePick});
        ExpectPoint(EndsOf(line).first, P(c.s.x, c.y), "moved start");
        ExpectPoint(EndsOf(line).second, P(c.e.x, c.y), "moved end");
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
    // A miss on the line asks for it again; the circle stays picked.
    const AcDbObjectId again = Line(P(-20, 4), P(20, 4));
    Cv(Line2TangentChart::kSubId, {L"10,0", L"300,300", L"15,4"});
    ExpectPoint(EndsOf(again).first, P(-20, 10), "after a miss");
    // An upper half arc and a line below it: the tangent point lies off the arc.
    Append(new AcDbArc(P(100, 0), AcGeVector3d::kZAxis, 10, 0, kEntityPi));
    const AcDbObjectId below = Line(P(80, -4), P(120, -4));
    Cv(Line2TangentChart::kSubId, {L"100,10", L"115,-4"});
    ExpectPoint(EndsOf(below).first, P(80, -4), "stays");
}

} // namespace
