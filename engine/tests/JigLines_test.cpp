// The line construction previews driven through the jig point input in a
// host session with queued input and drag samples: what each makes when it
// starts, how it follows the cursor and the edge cases of each geometry.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "install/CorvaneInstall.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/input/GetJigPoint.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLines.h"
#include "PointInputKit.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "db/AcDbSpline.h"
#include "db/AcDbText.h"
#include "db/AcDbXline.h"
#include "ed/SupportPath.h"
#include "ed/aced.h"
#include "win/WinPath.h"

namespace {

class JigLinesTest : public PointInputTest {
protected:
    // As cvhost does: acad.lin is found on the support path.
    void SetUp() override {
        PointInputTest::SetUp();
        ed::supportPath().push_back(cvinstall::SupportFolder());
    }
    void TearDown() override {
        ed::supportPath().pop_back();
        PointInputTest::TearDown();
    }
    // Queues the answers ("~p" a sample, "^C" a cancel) and acquires until
    // the input is final (a typed option asks again).
    int JigLinesDrag(GetPointBase& getter, InputData& record, std::initializer_list<std::wstring> answers) {
        QueueAnswers(answers);
        int code = getter.Acquire(&record);
        for (int i = 0; i < 3 && code == GetPointBase::kAskAgain && m_input.remaining() > 0; ++i)
            code = getter.Acquire(&record);
        EXPECT_EQ(m_input.remaining(), 0u);
        return code;
    }
    static void ExpectLine(AcDbObjectId id, const AcGePoint3d& start, const AcGePoint3d& end,
                           const std::string& what, double tol = 1e-9) {
        const auto ends = EndsOf(id);
        ExpectPoint(ends.first, start, what + ": start", tol);
        ExpectPoint(ends.second, end, what + ": end", tol);
    }
    static void SetColor(int index) {
        AcCmColor color;
        color.setColorIndex(static_cast<Adesk::UInt16>(index));
        TheAcadDb()->GetAcDbDatabase()->setCecolor(color);
    }
    static int ColorOf(AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return -1;
        const int c = ent->colorIndex();
        ent->close();
        return c;
    }
};

// The limits and ortho answers of the six previews.
TEST_F(JigLinesTest, LimitsAndOrtho) {
    struct Case {
        const char* name;
        std::unique_ptr<JigEntity> jig;
        int minPoints, maxEntities;
        bool ortho;
    };
    Case cases[] = {
        {"line", std::make_unique<JigLine>(), 1, 1, true},
        {"xline", std::make_unique<JigXLine>(), 1, 1, true},
        {"bisector", std::make_unique<JigBisector>(), 3, 3, false},
        {"centre axis", std::make_unique<JigCenterAxis>(), 0, 2, false},
        {"perpendicular", std::make_unique<JigPerpendicular>(), 0, 2, false},
        {"tangent", std::make_unique<JigTangent>(), 1, 2, false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.jig->GetMinPoints(), c.minPoints) << c.name;
        EXPECT_EQ(c.jig->GetMaxEntities(), c.maxEntities) << c.name;
        EXPECT_EQ(c.jig->IsOrthoGoverned(), c.ortho) << c.name;
        // Without its record's ids or points nothing is made.
        InputData empty;
        c.jig->Start(&empty);
        EXPECT_EQ(empty.m_ids->length(), 0) << c.name;
    }
}

// The line follows the cursor with the current properties; a cursor on the
// first point gives a line of no length.
TEST_F(JigLinesTest, LineFollowsTheCursor) {
    SetColor(3);
    struct Case {
        const char* name;
        std::initializer_list<std::wstring> answers;
        AcGePoint3d end;
    };
    const Case cases[] = {
        {"pick", {L"~4,4", L"7,3"}, {7, 3, 0}},
        {"on the first point", {L"~4,4", L"1,1"}, {1, 1, 0}},
        {"typed length", {L"L", L"5", L"", L"~4,5", L"4,5"}, {4, 5, 0}},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 1, 0));
        GetJigPointTM getter(new JigLine(), L"Endpunkt");
        InputData record;
        record.m_points->append(AcGePoint3d(1, 1, 0));
        EXPECT_EQ(JigLinesDrag(getter, record, c.answers), GetPointBase::kAccepted) << c.name;
        ASSERT_EQ(record.m_ids->length(), 1) << c.name;
        ExpectLine((*record.m_ids)[0], AcGePoint3d(1, 1, 0), c.end, c.name);
        EXPECT_EQ(ColorOf((*record.m_ids)[0]), 3) << c.name;
    }
}

// The construction line lies on the construction layer in its linetype; it
// turns towards the cursor and keeps its direction on its base point.
TEST_F(JigLinesTest, XLineTurnsAndKeepsItsDirection) {
    SetColor(5);
    GetJigPointTM getter(new JigXLine(), L"Punkt");
    InputData record;
    record.m_points->append(AcGePoint3d(2, 2, 0));
    EXPECT_EQ(JigLinesDrag(getter, record, {L"~5,5", L"2,2"}), GetPointBase::kAccepted);
    ASSERT_EQ(record.m_ids->length(), 1);
    const double h = std::sqrt(0.5);
    ExpectLine((*record.m_ids)[0], AcGePoint3d(2, 2, 0), AcGePoint3d(2 + h, 2 + h, 0), "kept direction");

    AcDbXline* xline = nullptr;
    ASSERT_EQ(acdbOpenObject(xline, (*record.m_ids)[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(xline->colorIndex(), 5);
    const std::wstring layer = xline->layerName(), linetype = xline->linetypeName();
    xline->close();
    EXPECT_EQ(layer, L"CV_HILFSELEMENTE");
    EXPECT_EQ(linetype, L"ACAD_ISO07W100");

    // A second acquisition on the same record turns the same line.
    EXPECT_EQ(JigLinesDrag(getter, record, {L"~2,9", L"2,9"}), GetPointBase::kAccepted);
    EXPECT_EQ(record.m_ids->length(), 1);
    ExpectLine((*record.m_ids)[0], AcGePoint3d(2, 2, 0), AcGePoint3d(2, 3, 0), "turned");
}

// The construction line's linetype: ACAD_ISO07W100, else DOT, else as the
// defaults set it. A linetype file in the current folder is found first.
TEST_F(JigLinesTest, XLineLinetypeFallback) {
    struct Case {
        const char* name;
        const char* file; // null: none in the current folder
        const wchar_t* linetype;
    };
    const Case cases[] = {
        {"neither", "*DASHED,Dashed\r\nA,12.7,-6.35\r\n", L"ByLayer"},
        {"only DOT", "*DOT,Dot\r\nA,0,-6.35\r\n", L"DOT"},
        {"the installed file", nullptr, L"ACAD_ISO07W100"},
    };
    const std::string path = win::MapPath(L"acad.lin");
    for (const Case& c : cases) {
        std::remove(path.c_str());
        if (c.file) std::ofstream(path, std::ios::binary) << c.file;
        JigXLine jig;
        InputData record;
        record.m_points->append(AcGePoint3d(0, 0, 0));
        ASSERT_EQ(jig.Start(&record), 1) << c.name;
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, jig.GetPreviewId(), AcDb::kForRead), Acad::eOk) << c.name;
        EXPECT_EQ(ent->linetypeName(), c.linetype) << c.name;
        ent->close();
    }
    std::remove(path.c_str());
}

// The bisector runs from the intersection through the ends the picks chose,
// as long as the distance to the first line's end; its end slides along it
// and stays where the cursor gives no direction.
TEST_F(JigLinesTest, BisectorEndsAndSlide) {
    struct Case {
        const char* name;
        AcGePoint3d a0, a1, b0, b1, pick0, pick1, apex;
        AcGePoint3d end; // right after Start
    };
    const double h = 10 * std::sqrt(0.5);
    const Case cases[] = {
        {"apex on the first line's start",
         {0, 0, 0},
         {10, 0, 0},
         {0, 0, 0},
         {0, 10, 0},
         {5, 0, 0},
         {0, 5, 0},
         {0, 0, 0},
         {h, h, 0}},
        {"apex on the first line's end",
         {10, 0, 0},
         {0, 0, 0},
         {0, 10, 0},
         {0, 0, 0},
         {5, 0, 0},
         {0, 5, 0},
         {0, 0, 0},
         {h, h, 0}},
        {"crossing lines, picks on the far sides",
         {-10, 0, 0},
         {10, 0, 0},
         {0, -10, 0},
         {0, 10, 0},
         {-5, 0, 0},
         {0, -5, 0},
         {0, 0, 0},
         {-h, -h, 0}},
        {"raised ends are projected",
         {0, 0, 3},
         {10, 0, 3},
         {0, 0, -2},
         {0, 10, -2},
         {5, 0, 0},
         {0, 5, 0},
         {0, 0, 0},
         {h, h, 0}},
    };
    for (const Case& c : cases) {
        GetJigPointTM getter(new JigBisector(), L"Endpunkt");
        InputData record;
        record.m_ids->append(Line(c.a0, c.a1));
        record.m_ids->append(Line(c.b0, c.b1));
        record.m_points->append(c.pick0);
        record.m_points->append(c.pick1);
        record.m_points->append(c.apex);
        // Square to the bisector through the apex: no slide, the end stays.
        const AcGeVector3d side = (c.end - c.apex).rotateBy(AcGe::kPi / 2, AcGeVector3d::kZAxis);
        const AcGePoint3d across = c.apex + side * 0.3;
        const std::wstring at = std::to_wstring(across.x) + L"," + std::to_wstring(across.y);
        EXPECT_EQ(JigLinesDrag(getter, record, {L"~" + at, at}), GetPointBase::kAccepted) << c.name;
        ASSERT_EQ(record.m_ids->length(), 3) << c.name;
        ExpectLine((*record.m_ids)[2], c.apex, c.end, c.name, 1e-6);

        // Along the bisector the end follows the cursor's projection.
        const AcGePoint3d half = c.apex + (c.end - c.apex) * 0.5 + side * 0.2;
        const std::wstring there = std::to_wstring(half.x) + L"," + std::to_wstring(half.y);
        EXPECT_EQ(JigLinesDrag(getter, record, {L"~" + there, there}), GetPointBase::kAccepted) << c.name;
        EXPECT_EQ(record.m_ids->length(), 3) << c.name << ": the preview is reused";
        ExpectLine((*record.m_ids)[2], c.apex, c.apex + (c.end - c.apex) * 0.5, c.name + std::string(" slid"),
                   1e-5);
    }
}

// The centre axis stands on the middle of the element; its end slides. An
// element without a middle perpendicular alerts text 279, loses its
// highlight and ends the input as an error.
TEST_F(JigLinesTest, CenterAxis) {
    GetJigPointTM getter(new JigCenterAxis(), L"Endpunkt");
    InputData record;
    record.m_ids->append(Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    EXPECT_EQ(JigLinesDrag(getter, record, {L"~5,-8", L"5,-8"}), GetPointBase::kAccepted);
    ASSERT_EQ(record.m_ids->length(), 2);
    ExpectLine((*record.m_ids)[1], AcGePoint3d(5, 0, 0), AcGePoint3d(5, -8, 0), "slid below");

    // The second state's jig takes the line over.
    GetJigPointTM second(new JigCenterAxis(), L"Endpunkt");
    EXPECT_EQ(JigLinesDrag(second, record, {L"~9,3", L"9,3"}), GetPointBase::kAccepted);
    EXPECT_EQ(record.m_ids->length(), 2);
    ExpectLine((*record.m_ids)[1], AcGePoint3d(5, 0, 0), AcGePoint3d(5, 3, 0), "second state");

    const AcDbObjectId upright = Line(AcGePoint3d(20, 0, 0), AcGePoint3d(20, 0, 5));
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, upright, AcDb::kForRead), Acad::eOk);
    ent->highlight();
    ent->close();
    GetJigPointTM failing(new JigCenterAxis(), L"Endpunkt");
    InputData bad;
    bad.m_ids->append(upright);
    m_input.push(L"5,5");
    EXPECT_EQ(failing.Acquire(&bad), GetPointBase::kInputError);
    EXPECT_EQ(bad.m_ids->length(), 1);
    EXPECT_EQ(Count(L"Die Linie ist nicht m\u00f6glich."), 1);
    ASSERT_EQ(acdbOpenObject(ent, upright, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(ent->isHighlighted());
    ent->close();
}

// The perpendicular runs from the cursor to its foot on the curve; on a
// curve above the UCS plane the foot lies on the curve itself.
TEST_F(JigLinesTest, PerpendicularFoot) {
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 5));
    fit.append(AcGePoint3d(5, 2, 5));
    fit.append(AcGePoint3d(10, 0, 5));
    const AcDbObjectId spline = Append(new AcDbSpline(fit));
    const AcDbObjectId line = Line(AcGePoint3d(0, -20, 0), AcGePoint3d(10, -20, 0));
    AcGePoint3dArray vertices;
    vertices.append(AcGePoint3d(0, -30, 0));
    vertices.append(AcGePoint3d(10, -30, 0));
    vertices.append(AcGePoint3d(10, -40, 0));
    const AcDbObjectId poly = Append(new AcDb2dPolyline(AcDb::k2dSimplePoly, vertices, 3.0));
    const AcDbObjectId circle = Append(new AcDbCircle(AcGePoint3d(30, 0, 0), AcGeVector3d::kZAxis, 5));
    struct Case {
        const char* name;
        AcDbObjectId curve;
        const wchar_t* cursor;
        AcGePoint3d start, foot;
    };
    const Case cases[] = {
        {"line", line, L"3,-14", {3, -14, 0}, {3, -20, 0}},
        {"beyond the line's end", line, L"15,-10", {15, -10, 0}, {15, -20, 0}},
        {"raised 2d polyline", poly, L"4,-27", {4, -27, 3}, {4, -30, 3}},
        {"2d polyline's second segment", poly, L"13,-35", {13, -35, 3}, {10, -35, 3}},
        {"circle", circle, L"40,0", {40, 0, 0}, {35, 0, 0}},
    };
    for (const Case& c : cases) {
        GetJigPointTM getter(new JigPerpendicular(), L"Punkt");
        InputData record;
        record.m_ids->append(c.curve);
        EXPECT_EQ(JigLinesDrag(getter, record, {std::wstring(L"~") + c.cursor, c.cursor}),
                  GetPointBase::kAccepted)
            << c.name;
        ASSERT_EQ(record.m_ids->length(), 2) << c.name;
        ExpectLine((*record.m_ids)[1], c.start, c.foot, c.name, 1e-9);
    }

    GetJigPointTM getter(new JigPerpendicular(), L"Punkt");
    InputData record;
    record.m_ids->append(spline);
    EXPECT_EQ(JigLinesDrag(getter, record, {L"~5,8", L"5,8"}), GetPointBase::kAccepted);
    ASSERT_EQ(record.m_ids->length(), 2);
    const auto ends = EndsOf((*record.m_ids)[1]);
    EXPECT_NEAR(ends.second.z, 5, 1e-6) << "the foot is on the spline";
    AcDbSpline* s = nullptr;
    ASSERT_EQ(acdbOpenObject(s, spline, AcDb::kForRead), Acad::eOk);
    AcGePoint3d onSpline;
    ASSERT_EQ(s->getClosestPointTo(ends.second, onSpline), Acad::eOk);
    s->close();
    EXPECT_NEAR(onSpline.distanceTo(ends.second), 0, 1e-6);
    EXPECT_NEAR(ends.second.x, 5, 1e-3);
    ExpectPoint(ends.first, AcGePoint3d(5, 8, 5), "the cursor at the foot's height", 1e-6);
}

// The tangent touches the circle on the side of the pick point; from inside
// the circle it is a line of no length at the cursor.
TEST_F(JigLinesTest, TangentFromOutsideAndInside) {
    const AcDbObjectId circle = Append(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5));
    const double y = 5 * std::sin(AcGe::kPi / 3);
    struct Case {
        const char* name;
        AcGePoint3d pick;
        const wchar_t* cursor;
        AcGePoint3d start, end;
    };
    const Case cases[] = {
        {"upper side", {0, 5, 0}, L"10,0", {10, 0, 0}, {2.5, y, 0}},
        {"lower side", {0, -5, 0}, L"10,0", {10, 0, 0}, {2.5, -y, 0}},
        {"inside", {0, 5, 0}, L"1,1", {1, 1, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        GetJigPoint getter(new JigTangent(), L"Punkt");
        InputData record;
        record.m_ids->append(circle);
        record.m_points->append(c.pick);
        EXPECT_EQ(JigLinesDrag(getter, record, {std::wstring(L"~") + c.cursor, c.cursor}),
                  GetPointBase::kAccepted)
            << c.name;
        ASSERT_EQ(record.m_ids->length(), 2) << c.name;
        ExpectLine((*record.m_ids)[1], c.start, c.end, c.name, 1e-9);
    }

    // Made on the circle at the pick point, before the cursor moves.
    JigTangent jig;
    InputData record;
    record.m_ids->append(circle);
    record.m_points->append(AcGePoint3d(0, 9, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    ExpectLine(jig.GetPreviewId(), AcGePoint3d(0, 5, 0), AcGePoint3d(0, 5, 0), "made");
}

// Cancel withdraws the preview; an id that does not open makes nothing.
TEST_F(JigLinesTest, CancelAndMissingIds) {
    GetJigPointTM getter(new JigPerpendicular(), L"Punkt");
    InputData record;
    record.m_ids->append(Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    EXPECT_EQ(JigLinesDrag(getter, record, {L"~3,4", L"^C"}), GetPointBase::kCancelled);
    ASSERT_EQ(record.m_ids->length(), 2);
    AcDbEntity* ent = nullptr;
    EXPECT_NE(acdbOpenObject(ent, (*record.m_ids)[1], AcDb::kForRead), Acad::eOk) << "erased";

    for (JigEntity* jig : std::initializer_list<JigEntity*>{new JigCenterAxis(), new JigPerpendicular(),
                                                            new JigTangent(), new JigBisector()}) {
        std::unique_ptr<JigEntity> owned(jig);
        InputData missing;
        missing.m_ids->append(AcDbObjectId());
        missing.m_ids->append(AcDbObjectId());
        for (int i = 0; i < 3; ++i)
            missing.m_points->append(AcGePoint3d(i, 0, 0));
        jig->Start(&missing);
        EXPECT_EQ(jig->MakeEntity(), nullptr);
        jig->UpdatePreview(AcGePoint3d(1, 1, 0));
    }
    EXPECT_EQ(Count(L"Die Linie ist nicht m\u00f6glich."), 0);

    // Ids of the wrong type: a text is neither a line nor a curve; the
    // centre axis finds no middle on it and says so.
    const AcDbObjectId text = Append(new AcDbText(AcGePoint3d(0, 9, 0), L"A", AcDbObjectId(), 2.5, 0));
    struct Case {
        const char* name;
        std::unique_ptr<JigEntity> jig;
        int alerts;
    };
    Case cases[] = {
        {"centre axis", std::make_unique<JigCenterAxis>(), 1},
        {"perpendicular", std::make_unique<JigPerpendicular>(), 0},
        {"tangent", std::make_unique<JigTangent>(), 0},
        {"bisector", std::make_unique<JigBisector>(), 0},
    };
    for (Case& c : cases) {
        InputData wrong;
        wrong.m_ids->append(text);
        wrong.m_ids->append(text);
        for (int i = 0; i < 3; ++i)
            wrong.m_points->append(AcGePoint3d(i, 0, 0));
        // The bisector needs two lines; the others take the first id.
        if (std::string(c.name) != "bisector") wrong.m_ids->removeLast();
        const int before = Count(L"Die Linie ist nicht m\u00f6glich.");
        EXPECT_EQ(c.jig->Start(&wrong), 0) << c.name;
        EXPECT_EQ(wrong.m_ids->length(), std::string(c.name) == "bisector" ? 2 : 1) << c.name;
        EXPECT_EQ(Count(L"Die Linie ist nicht m\u00f6glich.") - before, c.alerts) << c.name;
        c.jig->UpdatePreview(AcGePoint3d(1, 1, 0));
    }
}

} // namespace
