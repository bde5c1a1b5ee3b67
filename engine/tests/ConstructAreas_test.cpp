// The area commands: the scanner of the mass-properties report, the running
// total, the measurement through the host's boundary and report, the
// boundaries in the work list and the colour step of solid hatches.
#include <cmath>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/construct/MassProp.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/MassPropRecord.h"
#include "engine/core/RequestTable.h"
#include "PointInputKit.h"
#include "db/AcDbHatch.h"
#include "db/AcDbPolyline.h"
#include "ed/EdSession.h"

namespace {

const MassPropLabels kEnglish = {L"Area",
                                 L"Perimeter",
                                 L"Centroid",
                                 L"Moments of inertia",
                                 L"Principal moments and X-Y directions about centroid",
                                 L"along"};

// The report of a 10 x 10 square at the origin, as the host lays it out.
const std::vector<std::wstring> kSquareReport = {
    L"----------------   REGIONS   ----------------\r\n",
    L"\r\n",
    L"Area:                    100.0000\r\n",
    L"Perimeter:               40.0000\r\n",
    L"Bounding box:         X: 0.0000  --  10.0000\r\n",
    L"                      Y: 0.0000  --  10.0000\r\n",
    L"Centroid:             X: 5.0000\r\n",
    L"                      Y: 6.0000\r\n",
    L"Moments of inertia:   X: 3333.3333\r\n",
    L"                      Y: 3000.0000\r\n",
    L"Product of inertia:  XY: 2500.0000\r\n",
    L"Principal moments and X-Y directions about centroid:\r\n",
    L"                      I: 833.3333 along [0.6000 0.8000]\r\n",
    L"                      J: 700.0000 along [0.0000 1.0000]\r\n",
};

TEST(MassPropScanner, ReadsEachGroup) {
    MassPropValues v;
    ASSERT_TRUE(ScanMassPropReport(kSquareReport, kEnglish, v));
    EXPECT_EQ(v.area, 100);
    EXPECT_EQ(v.perimeter, 40);
    EXPECT_EQ(v.cx, 5);
    EXPECT_EQ(v.cy, 6);
    EXPECT_NEAR(v.momentX, 3333.3333, 1e-9);
    EXPECT_EQ(v.momentY, 3000);
    EXPECT_NEAR(v.principalI, 833.3333, 1e-9);
    EXPECT_EQ(v.principalJ, 700);
    EXPECT_EQ(v.dx, 0.6);
    EXPECT_EQ(v.dy, 0.8);
}

// Which lines count: a group read alone counts; an X line without its Y
// line keeps the X value but does not count; labels with "%" are text.
TEST(MassPropScanner, PartialReportsAndLabels) {
    const struct {
        const char* what;
        std::vector<std::wstring> lines;
        MassPropLabels labels;
        bool read;
        double cx, cy, area;
    } kCases[] = {
        {"the centroid alone", {L"Centroid: X: 3\n", L"  Y: 4\n"}, kEnglish, true, 3, 4, 0},
        {"an X line without a Y line", {L"Centroid: X: 3\n", L"Bounding box: 7\n"}, kEnglish, false, 3, 0, 0},
        {"X as the last line", {L"Centroid: X: 3\n"}, kEnglish, false, 3, 0, 0},
        {"the line after an X line goes on",
         {L"Centroid: X: 3\n", L"Moments of inertia: X: 8\n", L" Y: 9\n"},
         kEnglish,
         true,
         3,
         0,
         0},
        {"a label with %",
         {L"Fl%che %d: 12.5\n"},
         {L"Fl%che %d", L"Umfang", L"Schwerpunkt", L"Momente", L"Haupt", L"entlang"},
         true,
         0,
         0,
         12.5},
        {"%n in a label converts nothing",
         {L"Area %n: 2\n"},
         {L"Area %n", L"P", L"C", L"M", L"H", L"a"},
         true,
         0,
         0,
         2},
        {"nothing usable", {L"hello\n", L"\n", L"Area: none\n"}, kEnglish, false, 0, 0, 0},
        {"empty", {}, kEnglish, false, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        MassPropValues v;
        EXPECT_EQ(ScanMassPropReport(c.lines, c.labels, v), c.read) << c.what;
        EXPECT_EQ(v.cx, c.cx) << c.what;
        EXPECT_EQ(v.cy, c.cy) << c.what;
        EXPECT_EQ(v.area, c.area) << c.what;
    }
}

MassPropValues SquareValues(double side, double cx, double cy) {
    MassPropValues v;
    v.area = side * side;
    v.perimeter = 4 * side;
    v.cx = cx;
    v.cy = cy;
    v.momentX = v.area * (side * side / 12 + cy * cy);
    v.momentY = v.area * (side * side / 12 + cx * cx);
    v.principalI = v.principalJ = v.area * side * side / 12;
    return v;
}

// The running total: added twice doubles everything but the centroid; a
// first total by subtracting is negative; a square minus an inner square
// moves the centroid away from the hole; subtracting the whole total
// leaves area 0 with the centroid kept and no NaN anywhere.
TEST(MassPropTotal, Accumulates) {
    MassPropRecord r;
    const MassPropValues big = SquareValues(10, 5, 5);
    AccumulateMassProp(r, true, big, 1);
    AccumulateMassProp(r, false, big, 1);
    EXPECT_EQ(r.area, 200);
    EXPECT_EQ(r.perimeter, 80);
    EXPECT_EQ(r.centroid, AcGePoint3d(5, 5, 0));
    EXPECT_EQ(r.momentX, 2 * big.momentX);
    EXPECT_NEAR(r.principalI, 2 * big.principalI, 1e-9);
    EXPECT_TRUE(r.markerPending && r.axesPending);

    MassPropRecord first;
    AccumulateMassProp(first, true, big, -1);
    EXPECT_EQ(first.area, -100);
    EXPECT_EQ(first.momentX, big.momentX) << "the moments keep the report's signs";

    MassPropRecord holed;
    AccumulateMassProp(holed, true, big, 1);
    const MassPropValues hole = SquareValues(2, 8, 5);
    AccumulateMassProp(holed, false, hole, -1);
    EXPECT_EQ(holed.area, 96);
    EXPECT_NEAR(holed.centroid.x, (500.0 - 32.0) / 96, 1e-12);
    EXPECT_NEAR(holed.centroid.y, 5, 1e-12);
    EXPECT_EQ(holed.perimeter, 48) << "a hole adds its boundary";

    MassPropRecord none;
    AccumulateMassProp(none, true, big, 1);
    AccumulateMassProp(none, false, big, -1);
    EXPECT_EQ(none.area, 0);
    EXPECT_EQ(none.centroid, AcGePoint3d(5, 5, 0));
    EXPECT_EQ(none.perimeter, 80);
    for (double v : {none.centroid.x, none.centroid.y, none.principalI, none.principalJ, none.momentX})
        EXPECT_TRUE(std::isfinite(v));
}

class AreaCommands : public PointInputTest {
protected:
    void Cv(int exeId, int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(exeId), std::to_wstring(subId), L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    static AcDbObjectId Rectangle(double x0, double y0, double x1, double y1) {
        auto* pl = new AcDbPolyline;
        const double xs[] = {x0, x1, x1, x0}, ys[] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i)
            pl->addVertexAt(i, AcGePoint2d(xs[i], ys[i]));
        pl->setClosed(true);
        return Append(pl);
    }
    void TearDown() override {
        MassPropRecord::Destroy();
        PointInputTest::TearDown();
    }
};

// Through the host: a 10 x 10 square added, a 4 x 6 rectangle added and
// subtracted; the scanner reads the report the host wrote with the
// installed catalogue's labels. The regions are gone afterwards.
TEST_F(AreaCommands, MassPropertiesThroughTheHost) {
    Rectangle(0, 0, 10, 10);
    Rectangle(20, 0, 24, 6);
    TheCorvaneVars(AcDb::kForWrite)->SetMassPropStatus(false, true);
    Cv(EngineRequest::kChart, 94, {L"5,5", L"", L"22,3", L""});
    MassPropRecord* r = MassPropRecord::Instance();
    EXPECT_NEAR(r->area, 124, 1e-9) << Transcript();
    EXPECT_NEAR(r->centroid.x, (500.0 + 24 * 22) / 124, 1e-4);
    Cv(EngineRequest::kChart, 95, {L"22,3", L""});
    EXPECT_NEAR(r->area, 100, 1e-9);
    EXPECT_NEAR(r->centroid.x, 5, 1e-4);
    EXPECT_NEAR(r->centroid.y, 5, 1e-4);
    EXPECT_NEAR(r->perimeter, 80, 1e-9);
    EXPECT_EQ(Count(L"** " + DrafterText(308) + L" **"), 0) << Transcript();
    AcDbObjectIdArray tmp;
    TheAcadDb()->GetTmpEntities(tmp);
    EXPECT_TRUE(tmp.isEmpty());

    // No area around the point: text 308, the total as it was.
    Cv(EngineRequest::kChart, 94, {L"50,50"});
    EXPECT_EQ(Count(L"** " + DrafterText(308) + L" **"), 1);
    EXPECT_NEAR(r->area, 100, 1e-9);
}

// Two boundary picks put both into the work list; a new request starts
// with an empty one.
TEST_F(AreaCommands, BoundariesJoinTheWorkList) {
    Rectangle(0, 0, 10, 10);
    Rectangle(20, 0, 24, 6);
    Cv(EngineRequest::kChart, 48, {L"5,5", L"22,3", L"50,50"});
    EXPECT_EQ(TheAcadDb()->NumWorkListEntities(), 2) << Transcript();
    Cv(EngineRequest::kChart, 48, {L"5,5"});
    EXPECT_EQ(TheAcadDb()->NumWorkListEntities(), 1);
}

// The colour steps through 1 to 9 on solid hatches only.
TEST_F(AreaCommands, SolidHatchColourSteps) {
    const struct {
        const wchar_t* pattern;
        int from, to;
    } kCases[] = {{L"SOLID", 0, 1},    {L"SOLID", 8, 9},  {L"SOLID", 9, 1},
                  {L"_SOLID", 256, 1}, {L"ANSI31", 3, 3}, {L"solid", 3, 3}};
    double x = 0;
    for (const auto& c : kCases) {
        auto* hatch = new AcDbHatch;
        hatch->setPattern(AcDbHatch::kPreDefined, c.pattern);
        AcGePoint2dArray pts;
        AcGeDoubleArray bulges;
        for (const AcGePoint2d& p : {AcGePoint2d(x, 0), AcGePoint2d(x + 5, 0), AcGePoint2d(x + 5, 5),
                                     AcGePoint2d(x, 5), AcGePoint2d(x, 0)}) {
            pts.append(p);
            bulges.append(0);
        }
        hatch->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, pts, bulges);
        hatch->evaluateHatch();
        hatch->setColorIndex(static_cast<Adesk::UInt16>(c.from));
        const AcDbObjectId id = Append(hatch);
        const std::wstring pick = std::to_wstring(x + 2.5) + L",2.5";
        Cv(EngineRequest::kChart, 68, {pick});
        AcDbHatch* h = nullptr;
        ASSERT_EQ(acdbOpenObject(h, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(h->colorIndex(), c.to) << c.pattern << " " << c.from;
        h->close();
        x += 20;
    }
}

} // namespace
