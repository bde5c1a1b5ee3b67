// The conversion frame, the report and the element rules of lines, arcs,
// circles, cross marks, ellipses, splines, markers and construction lines.
#include <algorithm>
#include <cmath>

#include "ConvFixture.h"
#include "cvacaddb/GroupManager.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSpline.h"
#include "db/AcDbXline.h"
#include "win/Registry.h"

namespace {

using AcGe::kPi;

// The expected report is compared byte by byte, with umlauts and sharp s as single bytes. A
// literal is split after an escape such as \xdf when the next letter is a hex digit: the "e" would
// otherwise be read as part of the escape.
const std::string kHead = "Tarvix-Zeichnung: c:\\zeichnungen\\probe.tvx\r\n"
                          "Version: 4.C A\r\n"
                          "--------------------------------------------\r\n\r\n"
                          "\r\nKonfiguration:\r\n--------------\r\n"
                          "Tarvix Gruppen nach Corvane Gruppen.\r\n"
                          "Tarvix Schraffuren nach AutoCAD Schraffuren.\r\n"
                          "Alle Tarvix Texte nach einzeiligen AutoCAD Texten.\r\n"
                          "Textfaktor f\xfcr einzeilige Texte: 0.880000\r\n"
                          "Textfaktor f\xfcr Absatztexte: 0.900000\r\n"
                          "Faktor f\xfcr Zeilenabstand von Absatztexten: 1.000000\r\n"
                          "Tarvix NC-Ma\xdf"
                          "e nach Corvane NC-Ma\xdf"
                          "e.\r\n"
                          "Tarvix Ebenenkommentar als AutoCAD Layername.\r\n";

// Builds the closing table for models holding only lines, tangents, groups and unknown elements;
// the other rows are fixed at 0, as are all error columns. A test with arcs or texts can't use it
// unchanged.
std::string Statistics(int lines, int tangents, int groups, int other) {
    // The parentheses matter: with braces this would be a string of two characters, the one with
    // code 46 and '='.
    const std::string eq(46, '=');
    std::string s = "\r\n\r\nStatistik:\r\n----------\r\n\t\tGesamt\tFehler\r\n" + eq + "\r\n";
    s += "Linien\t\t" + std::to_string(lines) + "\t0\tTangenten: " + std::to_string(tangents) + "\r\n";
    s += "Kreisb\xf6gen\t0\t0\tEckenrundungen: 0\r\n"
         "Kreise\t\t0\t0\r\n"
         "Ellipsen\t0\t0\r\n"
         "Splines\t\t0\t0\r\n"
         "Texte\t\t0\t0\tFontfehler: 0\r\n"
         "Bema\xdfungen\t0\t0\tBl\xf6"
         "cke: 0\r\n"
         "Konstr.Linien\t0\t0\r\n"
         "Marker\t\t0\t0\r\n";
    s += "Gruppen\t\t" + std::to_string(groups) + "\t0\tLeer: 0\r\n";
    s += "Schraffuren\t0\t0\tSonderschraffur: 0\r\n"
         "Fl\xe4"
         "chen\t\t0\t0\r\n" +
         eq + "\r\n";
    // Tangents are already among the lines and unknown elements stay outside the total, so 10
    // lines with 2 tangents add up to 10, not 12.
    s += "Gesamt:\t\t" + std::to_string(lines + groups) + "\t0\r\n\r\n";
    s += "Unbekannte Elemente:\t" + std::to_string(other) + "\r\n";
    return s;
}

using ViewTest = ConvTest;

TEST_F(ViewTest, EmptyModelWritesTheWholeReport) {
    // Even without elements the head, the configuration and the full table are written.
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.otherElements, 0);
    EXPECT_TRUE(ModelSpace().empty());
    EXPECT_EQ(ReportBytes(), kHead + Statistics(0, 0, 0, 0));
}

TEST_F(ViewTest, LinesAndTangentsAreCountedAndPenPropertiesApplied) {
    for (int i = 0; i < 10; ++i) {
        // Both branches refer to elements in the model, and the tangent binds as a line, so the
        // assignments below change the model and not a copy. The first two of the ten are
        // tangents.
        ISLineGeom& line = i < 2 ? Add<ISTangentGeom>(2) : Add<ISLineGeom>(2);
        line.start = {0.0, double(i)};
        line.end = {10.0, double(i)};
    }
    Convert();
    EXPECT_EQ(ReportBytes(), kHead + Statistics(10, 2, 0, 0));
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 10u);
    auto first = Open(ids[0]);
    auto* line = AcDbLine::cast(first->entity);
    ASSERT_NE(line, nullptr);
    // Pen 2: colour 5 and 0.35 mm in the default settings.
    EXPECT_EQ(line->colorIndex(), 5);
    // Line weights are in hundredths of a millimetre.
    EXPECT_EQ(line->lineWeight(), 35);
    EXPECT_EQ(line->endPoint(), AcGePoint3d(10, 0, 0));
}

TEST_F(ViewTest, TheConvertedEntitiesJoinTheActualGroup) {
    GroupManager* groups = TheGroupMgr();
    ASSERT_EQ(groups->CreateNewGroup(L"Import", nullptr, false), Acad::eOk); // actual from now on
    // Empties the list of waiting entities, so that whatever is found there after Convert must
    // come from the conversion.
    groups->ClearNewEntities();
    Add<ISLineGeom>(1).end = {1, 0};
    Add<ISLineGeom>(1).end = {2, 0};
    Convert();
    AcDbObjectIdArray left;
    groups->GetNewEntities(left);
    EXPECT_TRUE(left.isEmpty()) << "none waits for the next group";
    AcDbObjectIdArray members;
    ASSERT_EQ(groups->GetActualGroupEntities(members), Acad::eOk);
    std::vector<AcDbObjectId> joined(members.begin(), members.end());
    std::vector<AcDbObjectId> made = ModelSpace();
    // Membership is what counts, not order, so both lists are sorted before they are compared.
    std::sort(joined.begin(), joined.end());
    std::sort(made.begin(), made.end());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(joined, made);
}

TEST_F(ViewTest, PassesByScaleShareOneReport) {
    Add<ISLineGeom>(1, 50.0).end = {1, 0};
    Add<ISLineGeom>(1, 0.5).end = {2, 0};
    Add<ISLineGeom>(1, 0.5).end = {3, 0};
    TvxConvSettings::Instance().Load();
    // The slot starts as null and the lines must still reach the drawing. It is declared before
    // the view, which keeps its address, and so outlives it.
    AcadDb* slot = nullptr;
    GeomArxView view(&m_model);
    view.SetDatabaseSlot(&slot);
    // The flag is true for the first pass and false for the next, which must add to the same
    // report: the expected text has the head only once.
    view.Convert(50.0, true);
    EXPECT_EQ(view.Stats().lines, 1);
    view.Convert(0.5, false);
    // The counters run on over the passes.
    EXPECT_EQ(view.Stats().lines, 3);
    EXPECT_EQ(ModelSpace().size(), 3u);
    const std::string rule = " : \r\n-------------------------------------------------";
    // A scale of 50 is headed 1:50; one below 1 is inverted, so 0.5 becomes 2:1.
    const std::string expected =
        kHead + "\r\n\r\nKonvertierung der Elemente mit Ma\xdfstab 1:50" + rule + Statistics(1, 0, 0, 0) +
        "\r\n\r\nKonvertierung der Elemente mit Ma\xdfstab 2:1" + rule + Statistics(3, 0, 0, 0);
    EXPECT_EQ(ReportBytes(), expected);
}

TEST_F(ViewTest, ScaleFilterLooksIntoGroupsAndSkipsWithoutCounting) {
    // Setting 3 dissolves groups, so the members reach the scale filter one by one.
    convtest::SetDword(L"Group", L"TVXGruppen", 3);
    Add<ISLineGeom>(1, 20.0);
    auto group = std::make_unique<ISGroupGeom>();
    auto member = std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{5, 5});
    // Only this member matches the pass at 50. The other member and the line outside the group
    // have scale 20 and are left out without being counted.
    member->scale = 50.0;
    group->AddMember(std::move(member));
    auto other = std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{6, 6});
    other->scale = 20.0;
    group->AddMember(std::move(other));
    m_model.elements.AddMember(std::move(group));
    // Accounts for the group and its two members, which went into the model without Add.
    m_model.recordCount += 3;
    GeomArxView::Statistics stats = Convert(50.0);
    // The group passes for its first member; dissolved, each member is filtered itself.
    EXPECT_EQ(stats.groups, 1);
    EXPECT_EQ(stats.lines, 1);
    EXPECT_EQ(ModelSpace().size(), 1u);
    std::vector<double> scales;
    // The scale 20 occurs twice in the model but once in the result, and 50 is found although only
    // a group member has it.
    GeomArxView(&m_model).CollectScales(scales, nullptr);
    EXPECT_EQ(scales, (std::vector<double>{20.0, 50.0}));
    // No element has scale 7, so nothing is counted, not even as unknown. The zero totals also
    // show that this run starts its counters afresh.
    stats = Convert(7.0);
    EXPECT_EQ(stats.groups + stats.lines + stats.otherElements, 0);
    EXPECT_NE(ReportBytes().find("Unbekannte Elemente:\t0"), std::string::npos);
}

// An element of a kind no rule knows.
class UnknownGeom : public ISGeom {
public:
    // The code must be one that no conversion rule handles; should 99 ever get a rule, this test
    // needs another number.
    int TypeCode() const override { return 99; }
    void Scale(double) override {}
    void Transform(const ISMatrix&) override {}
    // Returns nothing, so the class serves only where an element is counted or passed over, not
    // copied.
    std::unique_ptr<ISGeom> Clone() const override { return nullptr; }
    ISPoint ClosestPoint(const ISPoint& p) const override { return p; }
    ISPoint ClosestCarrierPoint(const ISPoint& p) const override { return p; }
};

TEST_F(ViewTest, UnknownKindsAreCountedAsOther) {
    m_model.elements.AddMember(std::make_unique<UnknownGeom>());
    m_model.elements.AddMember(std::make_unique<UnknownGeom>());
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.otherElements, 2);
    EXPECT_TRUE(ModelSpace().empty());
}

TEST_F(ViewTest, GroupsAreDissolvedInOrder) {
    convtest::SetDword(L"Group", L"TVXGruppen", 3);
    auto group = std::make_unique<ISGroupGeom>();
    // The end points run 1, 2, 3 and the nested group adds 4. The x of an entity thus tells its
    // place in the model, and the loop at the end can check the order by i + 1.
    for (int i = 1; i <= 3; ++i)
        group->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{double(i), 0}));
    auto inner = std::make_unique<ISGroupGeom>();
    inner->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{4, 0}));
    group->AddMember(std::move(inner));
    m_model.elements.AddMember(std::move(group));
    const GeomArxView::Statistics stats = Convert();
    // The nested group counts as well. Dissolved groups leave no entity, so only the four lines
    // are in the drawing.
    EXPECT_EQ(stats.groups, 2);
    EXPECT_EQ(stats.lines, 4);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        auto held = Open(ids[i]);
        EXPECT_EQ(AcDbLine::cast(held->entity)->endPoint().x, i + 1.0);
    }
}

TEST_F(ViewTest, ArcsAndCircles) {
    struct Case {
        double start, sweep;
        bool circle;
        double hostStart, hostEnd;
    };
    // Host arcs run counterclockwise. A sweep of -pi/2 from pi ends at pi/2, so start and end
    // change places. A sweep of a full turn or more in either direction gives a circle: -7.0 is
    // beyond 2 pi, about 6.28.
    const Case cases[] = {{kPi, -kPi / 2, false, kPi / 2, kPi},
                          {0.5, 1.0, false, 0.5, 1.5},
                          {0.0, 2 * kPi, true, 0, 0},
                          {1.0, -7.0, true, 0, 0}};
    for (const Case& c : cases) {
        // Fillets are handled through their arc base; each counts as a fillet and again as an arc
        // or a circle.
        ISArcGeom& arc = Add<ISFilletGeom>();
        arc.center = {1, 2};
        arc.radius = 3;
        arc.startAngle = c.start;
        arc.sweep = c.sweep;
    }
    // An arc with its default sweep counts as a circle, so there are 3 circles with the two above.
    // The NaN radius makes it an error, and no entity is made for it.
    Add<ISArcGeom>().radius = std::nan("");
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.arcs, 2);
    EXPECT_EQ(stats.circles, 3);
    EXPECT_EQ(stats.circleErrors, 1);
    EXPECT_EQ(stats.fillets, 4);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        auto held = Open(ids[i]);
        if (cases[i].circle) {
            auto* circle = AcDbCircle::cast(held->entity);
            ASSERT_NE(circle, nullptr) << i;
            EXPECT_EQ(circle->radius(), 3.0);
        } else {
            auto* arc = AcDbArc::cast(held->entity);
            ASSERT_NE(arc, nullptr) << i;
            EXPECT_NEAR(arc->startAngle(), cases[i].hostStart, 1e-12) << i;
            EXPECT_NEAR(arc->endAngle(), cases[i].hostEnd, 1e-12) << i;
        }
    }
}

TEST_F(ViewTest, CrossMarkedCircleGetsTwoLinesThroughTheCentre) {
    ISArcCrossGeom& arc = Add<ISArcCrossGeom>(2);
    arc.center = {10, 20};
    arc.radius = 3;
    arc.sweep = 2 * kPi;
    // 7 pi/2 is three half turns and pi/2, so the first line stands upright and the second lies
    // across it. Both reach 4 units from the centre, one beyond the radius of 3.
    arc.crossAngle = 7 * kPi / 2;
    // An arc that is not closed gets no cross lines. The four entities are the circle, its two
    // lines and this arc, in that order.
    ISArcCrossGeom& open = Add<ISArcCrossGeom>();
    open.radius = 1;
    open.sweep = 1;
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.circles, 1);
    EXPECT_EQ(stats.arcs, 1);
    // The lines of a cross mark belong to the circle and don't enter the line count.
    EXPECT_EQ(stats.lines, 0);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 4u);
    auto first = Open(ids[1]);
    auto second = Open(ids[2]);
    auto* l1 = AcDbLine::cast(first->entity);
    auto* l2 = AcDbLine::cast(second->entity);
    ASSERT_TRUE(l1 && l2);
    EXPECT_TRUE(l1->startPoint().isEqualTo(AcGePoint3d(10, 16, 0)));
    EXPECT_TRUE(l1->endPoint().isEqualTo(AcGePoint3d(10, 24, 0)));
    EXPECT_TRUE(l2->startPoint().isEqualTo(AcGePoint3d(6, 20, 0)));
    EXPECT_TRUE(l2->endPoint().isEqualTo(AcGePoint3d(14, 20, 0)));
    // Pen 1's colour and 0.25 mm, whatever the circle's pen.
    EXPECT_EQ(l1->colorIndex(), 1);
    EXPECT_EQ(l1->lineWeight(), 25);
    EXPECT_NE(AcDbArc::cast(Open(ids[3])->entity), nullptr);
}

TEST_F(ViewTest, EllipsesTakeTheLongerRadiusAsMajorAxis) {
    // The host's radius ratio may not exceed 1, so the longer Y radius becomes the major axis (0,
    // 20, 0) and the ratio is 10 / 20.
    ISEllipsisGeom& tall = Add<ISEllipsisGeom>();
    tall.radiusX = 10;
    tall.radiusY = 20;
    tall.sweep = 2 * kPi;
    // A partial ellipse of the cross-marked kind gives just its arc: the drawing holds two
    // entities in all.
    ISEllipsisGeom& part = Add<ISEllipsisCrossGeom>();
    part.radiusX = 10;
    part.radiusY = 5;
    part.startAngle = 0;
    part.sweep = -kPi / 2;
    // A sweep of 0 counts as an ellipse and as an error, without an entity.
    Add<ISEllipsisGeom>().sweep = 0;
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.ellipses, 3);
    EXPECT_EQ(stats.ellipseErrors, 1);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 2u);
    auto held = Open(ids[0]);
    auto* e = AcDbEllipse::cast(held->entity);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->majorAxis().isEqualTo(AcGeVector3d(0, 20, 0)));
    EXPECT_DOUBLE_EQ(e->radiusRatio(), 0.5);
    auto held2 = Open(ids[1]);
    auto* arc = AcDbEllipse::cast(held2->entity);
    ASSERT_NE(arc, nullptr);
    // Clockwise from 0 to -pi/2: the host runs from 3pi/2 to 0.
    EXPECT_NEAR(arc->startAngle(), 3 * kPi / 2, 1e-9);
    EXPECT_NEAR(std::fmod(arc->endAngle(), 2 * kPi), 0.0, 1e-9);
}

TEST_F(ViewTest, SplinesFromBezierPieces) {
    ISSplineGeom& spline = Add<ISSplineGeom>();
    // The four points are start, start tangent, end tangent and end. The inner control points lie
    // 1/pi of a tangent from the ends: (0, 0) + (3, 0)/pi and (4, 3) - (0, 3)/pi.
    spline.points = {{0, 0}, {3, 0}, {0, 3}, {4, 3}};
    // Five points, and in the next line six points left at their default value, both count as
    // splines with an error and produce nothing.
    Add<ISSplineGeom>().points = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    Add<ISSplineGeom>().points.resize(6);
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.splines, 3);
    EXPECT_EQ(stats.splineErrors, 2);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 1u);
    auto held = Open(ids[0]);
    auto* s = AcDbSpline::cast(held->entity);
    ASSERT_NE(s, nullptr);
    int degree = 0;
    Adesk::Boolean rational = false, closed = false, periodic = false;
    AcGePoint3dArray control;
    AcGeDoubleArray knots, weights;
    double tol1 = 0, tol2 = 0;
    ASSERT_EQ(s->getNurbsData(degree, rational, closed, periodic, control, knots, weights, tol1, tol2),
              Acad::eOk);
    EXPECT_EQ(degree, 3);
    ASSERT_EQ(control.length(), 4);
    EXPECT_TRUE(control[1].isEqualTo(AcGePoint3d(3 / kPi, 0, 0)));
    EXPECT_TRUE(control[2].isEqualTo(AcGePoint3d(4, 3 - 3 / kPi, 0)));
    // Four control points of degree 3 need 4 + 3 + 1 knots. The last four equal the chord from (0,
    // 0) to (4, 3), which is 5 long.
    ASSERT_EQ(knots.length(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(knots[i], i < 4 ? 0.0 : 5.0) << i;
}

TEST_F(ViewTest, MarkersTakePenOneAndConstructionLinesTheirDirection) {
    // Pen 4 is replaced by pen 1 in the model's element itself, which is why the marker is checked
    // again after Convert.
    ISMarkerGeom& marker = Add<ISMarkerGeom>(4);
    marker.position = {7, 8};
    ISConstructionLine& xline = Add<ISConstructionLine>(2);
    // Only the direction counts for the host: (0, 4) from start to end becomes the unit vector (0,
    // 1, 0).
    xline.start = {1, 1};
    xline.end = {1, 5};
    // A NaN coordinate raises both the line count and the error count and leaves no entity behind.
    Add<ISLineGeom>().start = {std::nan(""), 0};
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.markers, 1);
    EXPECT_EQ(stats.constructionLines, 1);
    EXPECT_EQ(stats.lines, 1);
    EXPECT_EQ(stats.lineErrors, 1);
    EXPECT_EQ(marker.pen, 1);
    const std::vector<AcDbObjectId> ids = ModelSpace();
    ASSERT_EQ(ids.size(), 2u);
    auto held = Open(ids[0]);
    auto* point = AcDbPoint::cast(held->entity);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->colorIndex(), 1);
    EXPECT_EQ(point->position(), AcGePoint3d(7, 8, 0));
    auto held2 = Open(ids[1]);
    auto* x = AcDbXline::cast(held2->entity);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->unitDir().isEqualTo(AcGeVector3d(0, 1, 0)));
}

TEST_F(ViewTest, ResourceLookupsAreCachedPerView) {
    TvxConvSettings& settings = TvxConvSettings::Instance();
    settings.Load();
    // The view has no database slot; colours, line weights and the text factor come from the
    // settings alone.
    GeomArxView view(&m_model);
    EXPECT_EQ(view.PenColor(2), 5);
    // Pen 300 gets colour 7, and pen 16 below gets weight -3, the host's value for the default
    // line weight.
    EXPECT_EQ(view.PenColor(300), 7);
    EXPECT_EQ(view.FillColor(0), 9);
    EXPECT_EQ(view.PenLineWeight(3), 50);
    EXPECT_EQ(view.PenLineWeight(16), -3);
    // The factor is held as a float, so the expected value must be one too: 0.88 as a double
    // differs by more than this comparison allows.
    EXPECT_DOUBLE_EQ(view.SingleLineTextFactor(), 0.88f);
    // Answers stay what they were when first asked, within the view.
    HKEY key = nullptr;
    RegCreateKeyExW(
        HKEY_LOCAL_MACHINE,
        (std::wstring(L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG") + L"\\Color\\Pen").c_str(), 0,
        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::wstring nine = L"9";
    // The size is in bytes: with two-byte characters, 4 covers the digit and its terminating null.
    RegSetValueExW(key, L"2", 0, REG_SZ, reinterpret_cast<const BYTE*>(nine.c_str()), 4);
    RegCloseKey(key);
    // After this the settings give 9 for pen 2. The old view must keep its 5, and only a new view
    // may show the new colour.
    settings.Load();
    EXPECT_EQ(view.PenColor(2), 5);
    GeomArxView fresh(&m_model);
    EXPECT_EQ(fresh.PenColor(2), 9);
}

TEST(GroupMode, SettingsToConversionModes) {
    // Setting 3 alone dissolves groups (mode 2). Settings 1 and 2 share mode 0, and values outside
    // the known range, such as 4 and 255, fall into mode 1 like 0.
    const int expected[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 2}, {4, 1}, {255, 1}};
    for (const auto& [setting, mode] : expected)
        EXPECT_EQ(GeomArxView::GroupModeFor(setting), mode) << setting;
}

TEST_F(ViewTest, DirectionAngleQuadrants) {
    struct Case {
        double x, y, angle;
    };
    // Angles run from 0 up to below 2 pi, unlike those of atan2, which turn negative below the x
    // axis. With x = 0 any y that is not positive gives 3 pi/2, and this includes the null vector.
    const Case cases[] = {
        {0, 1, kPi / 2}, {0, -1, 3 * kPi / 2}, {0, 0, 3 * kPi / 2},   {2, 0, 0},           {-2, 0, kPi},
        {1, 1, kPi / 4}, {-1, 1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4}, {1, -1, 7 * kPi / 4}};
    for (const Case& c : cases)
        EXPECT_NEAR(GeomArxView::DirectionAngle(c.x, c.y), c.angle, 1e-12) << c.x << "," << c.y;
}

TEST_F(ViewTest, TextStyleFailuresAreReportedOnceInARowAndWhole) {
    TvxConvSettings::Instance().Load();
    // Without a drawing no text style can be made.
    GeomArxView view(&m_model);
    // The name has to be set before the report is opened.
    view.SetReportFile(L"styles.txt");
    view.OpenReport("w");
    // Long enough to show that a message is written in full and not cut to a fixed length.
    const std::wstring longName(300, L'F');
    // A message is left out only if it repeats the one directly before it. The six calls thus give
    // four lines: A, B, A again, and the long name once.
    for (const wchar_t* font : {L"A", L"A", L"B", L"A", longName.c_str(), longName.c_str()})
        EXPECT_TRUE(view.TextStyleForFont(font).isNull());
    // The file is closed before its bytes are read back, so that nothing is left in a buffer.
    view.CloseReport();
    const std::string line = " kann nicht erzeugt werden.\r\n";
    EXPECT_EQ(ReportBytes(L"styles.txt"), "AutoCAD Textstil A" + line + "AutoCAD Textstil B" + line +
                                              "AutoCAD Textstil A" + line + "AutoCAD Textstil " +
                                              std::string(300, 'F') + line);
    // The memory outlives the view: a later report leaves out the same first line.
    GeomArxView later(&m_model);
    later.SetReportFile(L"styles2.txt");
    later.OpenReport("w");
    // This repeats the last message of the earlier view and is left out; C differs from it and
    // becomes the only line.
    later.TextStyleForFont(longName.c_str());
    later.TextStyleForFont(L"C");
    later.CloseReport();
    EXPECT_EQ(ReportBytes(L"styles2.txt"), "AutoCAD Textstil C" + line);
}

} // namespace

namespace {

TEST(ElementMap, LastEntryWinsAndAbsentIsNull) {
    ISLineGeom a, b, c;
    // Ids only compared here: they stand for four entities.
    alignas(16) static char stubs[4][16];
    AcDbObjectId ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = AcDbObjectId(reinterpret_cast<AcDbStub*>(stubs[i]));
    GeomArxView::ElementMap map;
    map.Set(&a, ids[0]);
    map.Set(&b, ids[1]);
    // The second entry for the same element replaces the first, although another element was set
    // in between.
    map.Set(&a, ids[2]);
    EXPECT_EQ(map.Get(&a), ids[2]);
    EXPECT_EQ(map.Get(&b), ids[1]);
    EXPECT_TRUE(map.Get(&c).isNull());
    // An entry set after lookups must still take effect, and must leave the other element's id as
    // it was.
    map.Set(&b, ids[3]);
    EXPECT_EQ(map.Get(&b), ids[3]);
    EXPECT_EQ(map.Get(&a), ids[2]);
}

} // namespace
