// What the construction commands ask of the host's commands: tangent picks
// in CIRCLE 3P and on the curve a command can touch, DTEXT driven from code
// reading its lines at once, texts in the style's look, and the multiline
// editor keeping the format codes in front.
#include "EdFixture.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"

namespace {

class EdConstructSupport : public EdTest {
protected:
    static AcDbObjectId add(AcDbEntity* ent) { return ed::appendEntity(ent); }
    static AcDbObjectId line(double x1, double y1, double x2, double y2) {
        return add(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
    }
    // The circles of the drawing: centre and radius.
    static std::vector<std::pair<AcGePoint3d, double>> circles() {
        std::vector<std::pair<AcGePoint3d, double>> out;
        for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
            AcDbCircle* c = nullptr;
            if (acdbOpenObject(c, id, AcDb::kForRead) != Acad::eOk) continue;
            out.emplace_back(c->center(), c->radius());
            c->close();
        }
        return out;
    }
};

// Three-point circles with tangent picks touch the line, arc or circle
// picked, the solution nearest the picks; no solution, or nothing to touch
// at a pick, makes nothing.
TEST_F(EdConstructSupport, CircleThreePointsWithTangentPicks) {
    line(0, 0, 100, 0);
    line(0, 0, 0, 100);
    // Touching both axes through (2, 1): radius 1 or 5; the picks far out
    // choose 5.
    m_input.push(L"_circle")
        .push(L"_3p")
        .push(L"_tan")
        .push(L"50,0")
        .push(L"_tan")
        .push(L"0,50")
        .push(L"2,1");
    run();
    auto got = circles();
    ASSERT_EQ(got.size(), 1u) << transcript();
    EXPECT_TRUE(got[0].first.isEqualTo(AcGePoint3d(5, 5, 0), AcGeTol(1e-7, 1e-7))) << got[0].first.x;
    EXPECT_NEAR(got[0].second, 5, 1e-7);

    // Tangent to both axes and that circle, outside it in the corner.
    m_input.push(L"_circle")
        .push(L"_3p")
        .push(L"_tan")
        .push(L"1,0")
        .push(L"_tan")
        .push(L"0,1")
        .push(L"_tan")
        .push(L"1.5,1.5");
    run();
    got = circles();
    ASSERT_EQ(got.size(), 2u) << transcript();
    const double r = got[1].second;
    EXPECT_NEAR(got[1].first.x, r, 1e-7);
    EXPECT_NEAR(got[1].first.y, r, 1e-7);
    EXPECT_NEAR(got[1].first.distanceTo(AcGePoint3d(5, 5, 0)), 5 + r, 1e-7);

    line(0, 20, 100, 20);
    line(0, 40, 100, 40);
    for (const wchar_t* third : {L"50,40", L"500,500"}) {
        ed::session().clearTranscript();
        m_input.push(L"_circle")
            .push(L"_3p")
            .push(L"_tan")
            .push(L"50,0")
            .push(L"_tan")
            .push(L"50,20")
            .push(L"_tan")
            .push(third);
        run();
        EXPECT_EQ(circles().size(), 2u) << third;
        EXPECT_NE(transcript().find(L"Circle does not exist."), std::wstring::npos) << third;
    }
}

// A tangent pick of LINE takes the arc or circle there, not a nearer line.
TEST_F(EdConstructSupport, LineTangentPickPassesOverLines) {
    add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10));
    line(10.02, -5, 10.02, 5);
    m_input.push(L"_line").push(L"_tan").push(L"10.015,0").push(L"30,0").enter();
    run();
    const auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 3u) << transcript();
    AcDbLine* made = nullptr;
    ASSERT_EQ(acdbOpenObject(made, ids.back(), AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(made->startPoint().distanceTo(AcGePoint3d(0, 0, 0)), 10, 1e-7) << "on the circle";
    EXPECT_TRUE(made->endPoint().isEqualTo(AcGePoint3d(30, 0, 0)));
    made->close();
}

// DTEXT whose tokens end at its text prompt reads the lines before
// acedCommandS returns; the texts take the style's width and obliquing.
TEST_F(EdConstructSupport, DtextFromCodeReadsItsLinesInTheStylesLook) {
    AcDbTextStyleTableRecord* style = nullptr;
    ASSERT_EQ(acdbOpenObject(style, db()->textstyle(), AcDb::kForWrite), Acad::eOk);
    style->setXScale(0.8);
    style->setObliquingAngle(0.2);
    style->close();
    m_input.push(L"Eins").push(L"Zwei").enter().push(L"danach");
    const ads_point at = {0, 0, 0};
    EXPECT_EQ(acedCommandS(RTSTR, L"_dtext", RT3DPOINT, at, RTREAL, 2.5, RTREAL, 0.0, RTNONE), RTNORM);
    const auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 2u) << transcript();
    for (const AcDbObjectId& id : ids) {
        AcDbText* text = nullptr;
        ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForRead), Acad::eOk);
        EXPECT_DOUBLE_EQ(text->widthFactor(), 0.8);
        EXPECT_DOUBLE_EQ(text->oblique(), 0.2);
        text->close();
    }
    EXPECT_EQ(acedCommandS(RTNONE), RTNORM) << "nothing left pending";

    // Other commands, and a DTEXT fed one token a call, still wait for the
    // next call.
    EXPECT_EQ(acedCommandS(RTSTR, L"_line", RT3DPOINT, at, RTNONE), RTNORM);
    EXPECT_EQ(ed::currentSpaceEntities().size(), 2u);
    EXPECT_EQ(acedCommandS(RTNONE), RTCAN);
    EXPECT_EQ(acedCommandS(RTSTR, L"_dtext", RTNONE), RTNORM);
    for (const wchar_t* answer : {L"0,10", L"2.5", L"0", L"Drei"})
        EXPECT_EQ(acedCommandS(RTSTR, answer, RTNONE), RTNORM) << answer;
    EXPECT_EQ(ed::currentSpaceEntities().size(), 3u);
    EXPECT_EQ(acedCommandS(RTSTR, L"", RTNONE), RTNORM);
    EXPECT_EQ(acedCommandS(RTNONE), RTNORM) << "Enter ended it";
}

// The editor keeps the format codes at the start of the contents and
// replaces what follows them.
TEST_F(EdConstructSupport, MultilineEditorKeepsLeadingFormatCodes) {
    const struct {
        const wchar_t* before;
        const wchar_t* typed;
        const wchar_t* after;
    } rows[] = {
        {L"\\Q12.00;\\W0.80;", L"Hallo", L"\\Q12.00;\\W0.80;Hallo"},
        {L"\\W0.80;Alt", L"Neu", L"\\W0.80;Neu"},
        {L"Alt", L"Neu", L"Neu"},
        {L"\\W0.80", L"Neu", L"Neu"},
    };
    for (const auto& row : rows) {
        AcDbMText text;
        text.setContents(row.before);
        m_input.push(row.typed);
        EXPECT_EQ(acedEditMTextInteractive(&text), RTNORM);
        EXPECT_EQ(text.contentsConst(), row.after) << row.before;
    }
}

} // namespace
