// The curve jigs in a host session with queued input and drag samples: the
// in-memory member that follows the cursor and is what the drag draws, the
// empty placeholder that Start appends and a cancel erases, the frozen
// three-point previews, the ellipse's box and half-axis option, and LASTPOINT
// at the centre.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/input/GetJigPoint.h"
#include "engine/core/InputData.h"
#include "engine/input/JigCurves.h"
#include "PointInputKit.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/GiRecorder.h"
#include "ed/Display.h"
#include "ed/Ucs.h"

namespace {

using AcGe::kPi;

// Records the member's extent along the first axis after every sample.
class JigCurvesEllipseProbe : public JigEllipse {
public:
    void UpdatePreview(const AcGePoint3d& cursor) override {
        JigEllipse::UpdatePreview(cursor);
        if (GetMember() && m_input && m_input->m_points->length() >= 2) {
            const AcGeVector3d axis = ((*m_input->m_points)[1] - (*m_input->m_points)[0]).normal();
            const AcGeVector3d major = GetMember()->majorAxis(), minor = GetMember()->minorAxis();
            m_extents.push_back(std::fabs(major.dotProduct(axis)) + std::fabs(minor.dotProduct(axis)));
        }
    }
    std::vector<double> m_extents;
};

class JigCurvesTest : public PointInputTest {
protected:
    static void Points(InputData& record, std::initializer_list<AcGePoint3d> points) {
        for (const AcGePoint3d& p : points)
            record.m_points->append(p);
    }
    static std::wstring DrawnByDrag() { return cvgi::describe(ed::dragDrawing()); }
};

// Each jig appends an empty placeholder of its member's kind; the member
// stays outside the drawing, follows the cursor, and a cancel erases only
// the placeholder.
TEST_F(JigCurvesTest, PlaceholderAppendedMemberDrawnCancelErases) {
    struct Case {
        const char* name;
        std::function<JigEntity*()> make;
        AcRxClass* kind;
    };
    const Case cases[] = {
        {"circle", [] { return new JigCircle(); }, AcDbCircle::desc()},
        {"circle 3P", [] { return new JigCircle3P(); }, AcDbCircle::desc()},
        {"arc", [] { return new JigArc(); }, AcDbArc::desc()},
        {"arc 3P", [] { return new JigArc3P(); }, AcDbArc::desc()},
        {"ellipse", [] { return new JigEllipse(); }, AcDbEllipse::desc()},
    };
    for (const Case& c : cases) {
        JigEntity* jig = c.make();
        GetJigPoint getter(jig, L"Punkt");
        InputData record;
        Points(record, {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)});
        // Too few points: nothing is appended.
        InputData empty;
        EXPECT_EQ(jig->Start(&empty), 0) << c.name;
        EXPECT_EQ(empty.m_ids->length(), 0) << c.name;

        EXPECT_EQ(Acquire(getter, record, {L"~4,3", L"^C"}, 3), std::vector<int>{GetPointBase::kCancelled})
            << c.name;
        ASSERT_EQ(record.m_ids->length(), 1) << c.name;
        const AcDbObjectId placeholder = (*record.m_ids)[0];
        EXPECT_TRUE(IsErased(placeholder)) << c.name;
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, placeholder, AcDb::kForRead, true), Acad::eOk) << c.name;
        EXPECT_EQ(ent->isA(), c.kind) << c.name;
        ent->close();
        // The drag drew the member, a curve of the same kind, never appended.
        EXPECT_FALSE(ed::dragDrawing().empty()) << c.name;

        // Asked again, Start takes the placeholder back; an accepted point keeps it.
        EXPECT_EQ(Acquire(getter, record, {L"~4,3", L"4,3"}, 3), std::vector<int>{GetPointBase::kAccepted})
            << c.name;
        EXPECT_EQ(record.m_ids->length(), 1) << c.name;
        EXPECT_FALSE(IsErased(placeholder)) << c.name;
    }
}

// The circle starts with radius 1 about point 0; the radius follows the
// projected cursor; the cursor on the centre changes nothing.
TEST_F(JigCurvesTest, CircleRadiusFollowsCursor) {
    JigCircle jig;
    InputData record;
    Points(record, {AcGePoint3d(2, 3, 0)});
    ASSERT_EQ(jig.Start(&record), 1);
    ASSERT_NE(jig.GetMember(), nullptr);
    EXPECT_TRUE(jig.GetMember()->objectId().isNull());
    ExpectPoint(jig.GetMember()->center(), AcGePoint3d(2, 3, 0), "centre");
    EXPECT_DOUBLE_EQ(jig.GetMember()->radius(), 1.0);
    struct Case {
        AcGePoint3d cursor;
        double radius;
    };
    const Case cases[] = {{{5, 7, 0}, 5}, {{2, 3, 0}, 5}, {{2, 1, 9}, 2}};
    for (const Case& c : cases) {
        jig.UpdatePreview(c.cursor);
        EXPECT_DOUBLE_EQ(jig.GetMember()->radius(), c.radius) << c.cursor.x << "," << c.cursor.y;
    }
    jig.End();

    // Through the getter the drag draws the member.
    GetJigCirclePoint getter(new JigCircle(), L"Radius");
    InputData dragged;
    Points(dragged, {AcGePoint3d(2, 3, 0)});
    EXPECT_EQ(Acquire(getter, dragged, {L"~5,7", L"5,7"}, 3), std::vector<int>{GetPointBase::kAccepted});
    EXPECT_EQ(DrawnByDrag(), L"circle 2,3,0 r5 c256\n");
}

// JigArc keeps the radius of point 1 whatever the cursor's distance; only
// the end angle follows. LASTPOINT moves to the centre (in user
// coordinates).
TEST_F(JigCurvesTest, ArcKeepsRadiusEndAngleFollows) {
    ed::Ucs moved;
    moved.origin.set(10, 0, 0);
    ed::setCurrentUcs(moved);
    SetLast(AcGePoint3d(50, 50, 0));
    JigArc jig;
    InputData record;
    Points(record, {AcGePoint3d(1, 1, 0), AcGePoint3d(6, 1, 0)});
    ASSERT_EQ(jig.Start(&record), 1);
    ExpectPoint(LastPoint(), AcGePoint3d(-9, 1, 0), "LASTPOINT in UCS");
    const AcDbArc* arc = jig.GetMember();
    ASSERT_NE(arc, nullptr);
    EXPECT_DOUBLE_EQ(arc->radius(), 5.0);
    EXPECT_DOUBLE_EQ(arc->startAngle(), 0.0);
    struct Case {
        AcGePoint3d cursor;
        double end;
    };
    const Case cases[] = {
        {{1, 3, 0}, kPi / 2},
        {{-99, 1, 0}, kPi},
        {{1, 1, 0}, kPi}, // on the centre
        {{2, 0, 4}, 7 * kPi / 4},
    };
    for (const Case& c : cases) {
        jig.UpdatePreview(c.cursor);
        EXPECT_NEAR(arc->endAngle(), c.end, 1e-12) << c.cursor.x << "," << c.cursor.y;
        EXPECT_DOUBLE_EQ(arc->radius(), 5.0);
        EXPECT_DOUBLE_EQ(arc->startAngle(), 0.0);
    }
    jig.End();

    // Typed points are user coordinates: back to the world.
    ed::setCurrentUcs(ed::Ucs{});
    GetJigPointTM getter(new JigArc(), L"Endpunkt");
    InputData dragged;
    Points(dragged, {AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)});
    EXPECT_EQ(Acquire(getter, dragged, {L"~0,9", L"0,9"}, 3), std::vector<int>{GetPointBase::kAccepted});
    EXPECT_EQ(DrawnByDrag(), L"arc 0,0,0 r5 sweep1.5707963267948966 c256\n");
}

// Three-point previews through (0,0) and (10,0): the cursor gives the third
// point; on the line through the first two, or on the second, the preview
// keeps its last shape. The arc runs from point 0 to the cursor through
// point 1 either way round.
TEST_F(JigCurvesTest, ThreePointPreviewsFreezeOnTheLine) {
    struct Case {
        const char* name;
        AcGePoint3d cursor;
        AcGePoint3d center;
        double radius;
        double start, end; // arc only
    };
    const double pi = kPi;
    const Case cases[] = {
        {"above", {5, 5, 0}, {5, 0, 0}, 5, pi, pi / 2},
        {"on the line beyond", {20, 0, 0}, {5, 0, 0}, 5, pi, pi / 2},
        {"on point 1", {10, 0, 0}, {5, 0, 0}, 5, pi, pi / 2},
        {"below", {5, -5, 0}, {5, 0, 0}, 5, 3 * pi / 2, pi},
        {"on the line between", {4, 0, 0}, {5, 0, 0}, 5, 3 * pi / 2, pi},
        {"raised, projected", {0, 10, 7}, {5, 5, 0}, std::sqrt(50.0), 5 * pi / 4, 3 * pi / 4},
    };
    JigCircle3P circle;
    JigArc3P arc;
    InputData circleRecord, arcRecord;
    Points(circleRecord, {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)});
    Points(arcRecord, {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)});
    ASSERT_EQ(circle.Start(&circleRecord), 1);
    ASSERT_EQ(arc.Start(&arcRecord), 1);
    for (const Case& c : cases) {
        circle.UpdatePreview(c.cursor);
        arc.UpdatePreview(c.cursor);
        ExpectPoint(circle.GetMember()->center(), c.center, std::string(c.name) + ": circle");
        EXPECT_NEAR(circle.GetMember()->radius(), c.radius, 1e-9) << c.name;
        ExpectPoint(arc.GetMember()->center(), c.center, std::string(c.name) + ": arc");
        EXPECT_NEAR(arc.GetMember()->radius(), c.radius, 1e-9) << c.name;
        EXPECT_NEAR(arc.GetMember()->startAngle(), c.start, 1e-9) << c.name;
        EXPECT_NEAR(arc.GetMember()->endAngle(), c.end, 1e-9) << c.name;
    }
    circle.End();
    arc.End();
}

// The ellipse about (0,0) with its first axis towards (10,0): the cursor
// is the corner of the axes' box and the larger extent the major axis; on
// the axis line or straight across it it keeps its shape, at 45 degrees the
// ratio is 1.
TEST_F(JigCurvesTest, EllipseBoxFromCursor) {
    ed::Ucs moved;
    moved.origin.set(0, 100, 0);
    ed::setCurrentUcs(moved);
    JigEllipse jig;
    InputData record;
    Points(record, {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)});
    ASSERT_EQ(jig.Start(&record), 1);
    ExpectPoint(TheAcadDb()->GetWcsLastPoint(), AcGePoint3d(0, 0, 0), "LASTPOINT at the centre");
    const AcDbEllipse* e = jig.GetMember();
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->radiusRatio(), 1e-5, 1e-12);
    struct Case {
        const char* name;
        AcGePoint3d cursor;
        AcGeVector3d major;
        double ratio;
    };
    const Case cases[] = {
        {"wide", {4, 3, 0}, {4, 0, 0}, 0.75},
        {"on the axis line keeps", {7, 0, 0}, {4, 0, 0}, 0.75},
        {"behind the centre on the line keeps", {-7, 0, 0}, {4, 0, 0}, 0.75},
        {"tall", {3, 4, 0}, {0, 4, 0}, 0.75},
        {"tall, folded", {-3, 4, 5}, {0, 4, 0}, 0.75},
        {"45 degrees", {5, 5, 0}, {5, 0, 0}, 1.0},
        // Straight across the axis the ratio would be mere rounding (6e-17).
        {"straight across keeps", {0, 5, 0}, {5, 0, 0}, 1.0},
    };
    for (const Case& c : cases) {
        jig.UpdatePreview(c.cursor);
        const AcGeVector3d major = e->majorAxis();
        EXPECT_NEAR(std::fabs(major.x), std::fabs(c.major.x), 1e-9) << c.name;
        EXPECT_NEAR(std::fabs(major.y), std::fabs(c.major.y), 1e-9) << c.name;
        EXPECT_NEAR(e->radiusRatio(), c.ratio, 1e-9) << c.name;
        ExpectPoint(e->center(), AcGePoint3d(0, 0, 0), c.name);
    }
    jig.End();
}

// Option a with 20 (typed through the ellipse getter, Enter at the second
// number): every cursor gives an ellipse 20 along the first axis, and the
// accepted point lies 20 along it.
TEST_F(JigCurvesTest, EllipseHalfAxisOptionHoldsTheFirstAxis) {
    auto* probe = new JigCurvesEllipseProbe();
    GetJigEllipsePoint getter(probe, L"Halbachse");
    InputData record;
    Points(record, {AcGePoint3d(1, 1, 0), AcGePoint3d(1, 11, 0)}); // first axis along Y
    EXPECT_EQ(Acquire(getter, record, {L"A", L"20", L"", L"~3,4", L"~-7,30", L"~9,-2", L"5,-9"}, 3),
              (std::vector<int>{GetPointBase::kAskAgain, GetPointBase::kAccepted}));
    EXPECT_EQ(record.m_option, 'a');
    ASSERT_EQ(probe->m_extents.size(), 4u); // three samples and the pick
    for (double extent : probe->m_extents)
        EXPECT_NEAR(extent, 20.0, 1e-9);
    ASSERT_EQ(record.m_points->length(), 3);
    EXPECT_NEAR(std::fabs((*record.m_points)[2].y - 1.0), 20.0, 1e-9);

    // 'b' holds the extent across it; other letters constrain from LASTPOINT.
    struct Case {
        char option;
        double value;
        AcGePoint3d cursor, want;
    };
    const Case cases[] = {
        {'a', 20, {3, 4, 0}, {3, 21, 0}},
        {'b', 5, {3, 4, 0}, {-4, 4, 0}}, // across the axis, on its left
        {'X', 7, {3, 4, 0}, {7, 4, 0}},
        {'a', 20, {1, 21, 0}, {1, 21, 0}},
    };
    // The half-axis options give the same world points from a moved and
    // turned UCS; the centre is left in user coordinates.
    ed::Ucs turned;
    turned.origin.set(100, 0, 0);
    turned.xdir.set(0, 1, 0);
    turned.ydir.set(-1, 0, 0);
    for (const ed::Ucs& ucs : {ed::Ucs{}, turned}) {
        ed::setCurrentUcs(ucs);
        for (const Case& c : cases) {
            if (c.option == 'X' && ucs.origin.x != 0) continue; // the user's X differs
            record.m_option = c.option;
            record.m_optionValue = c.value;
            AcGePoint3d p = c.cursor, centre(1, 1, 0), axisEnd(1, 11, 0);
            probe->ApplyAxisConstraint(p, centre, axisEnd);
            ExpectPoint(p, c.want, std::string(1, c.option));
            if (c.option != 'X') ExpectPoint(centre, ucs.toUcs(AcGePoint3d(1, 1, 0)), "centre in UCS");
        }
    }
}

// In a UCS whose plane does not hold the world X axis the start ellipse
// lies in that plane all the same (the world X axis would be refused).
TEST_F(JigCurvesTest, EllipseStartsInATurnedUcsPlane) {
    ed::Ucs upright;
    upright.xdir.set(0, 1, 0);
    upright.ydir.set(0, 0, 1); // normal along world X
    ed::setCurrentUcs(upright);
    JigEllipse jig;
    InputData record;
    Points(record, {AcGePoint3d(0, 2, 3), AcGePoint3d(0, 12, 3)});
    ASSERT_EQ(jig.Start(&record), 1);
    const AcDbEllipse* e = jig.GetMember();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->normal().isParallelTo(AcGeVector3d::kXAxis));
    ExpectPoint(e->center(), AcGePoint3d(0, 2, 3), "centre");
    EXPECT_NEAR(e->radiusRatio(), 1e-5, 1e-12);
    AcDbEllipse* placeholder = nullptr;
    ASSERT_EQ(acdbOpenObject(placeholder, (*record.m_ids)[0], AcDb::kForRead), Acad::eOk);
    ExpectPoint(placeholder->center(), AcGePoint3d(0, 2, 3), "placeholder centre");
    EXPECT_TRUE(placeholder->normal().isParallelTo(AcGeVector3d::kXAxis));
    placeholder->close();
    // The cursor in that plane shapes the member.
    jig.UpdatePreview(AcGePoint3d(0, 6, 6));
    EXPECT_NEAR(e->majorAxis().length(), 4, 1e-9);
    EXPECT_NEAR(e->radiusRatio(), 0.75, 1e-9);
    jig.End();
}

} // namespace
