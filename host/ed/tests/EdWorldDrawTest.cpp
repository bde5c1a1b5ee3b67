// Custom entities draw themselves: the display (REGEN), the jig's drag and
// the point filter's draw context record what they drew.
#include "EdFixture.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLine.h"
#include "db/AcGi.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/AcEdJig.h"
#include "ed/Display.h"
#include "ed/HostCommandKit.h"
#include "ed/SysVars.h"
#include "ge/AcGeTypes.h"
#include "testsupport/ResetHooks.h"

namespace {

// Compares what entities and point filters draw with a text description of the recorded geometry.
// The drawings come from three places: the display list after a regen, the entity a jig drags, and
// the draw context a point filter receives. EdDrawnMark is the common subject and its calls are
// spelled out in kMarkAtOrigin, so the two must change together. The filters keep or draw what the
// host passes them, and the tests look at the result after each prompt. kDisplay registers the
// clearing of the display as a reset hook.
const cvtest::Reset kDisplay([] { ed::clearDisplay(); });

// A mark: a square outline, a circle, a quarter arc, its label and a face;
// the label goes to the viewport drawing when asked to.
class EdDrawnMark : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(EdDrawnMark);
    EdDrawnMark() = default;
    EdDrawnMark(const AcGePoint3d& at, bool viewportLabel) : m_at(at), m_viewportLabel(viewportLabel) {}
    void setAt(const AcGePoint3d& at) {
        // Comes before the change, since it checks that the object is open for write and lets the
        // old state be recorded for undo.
        assertWriteEnabled();
        m_at = at;
    }

protected:
    Adesk::Boolean subWorldDraw(AcGiWorldDraw* wd) override {
        assertReadEnabled();
        const AcGeVector3d z = AcGeVector3d::kZAxis;
        const AcGePoint3d square[] = {m_at, m_at + AcGeVector3d(2, 0, 0), m_at + AcGeVector3d(2, 2, 0),
                                      m_at + AcGeVector3d(0, 2, 0), m_at};
        // Traits stay in force until they are set again, so their order decides the result: the
        // square still has the default colour 256 and marker 1, what follows has colour 1 and
        // marker 2.
        wd->subEntityTraits().setSelectionMarker(1);
        wd->geometry().polyline(5, square);
        wd->subEntityTraits().setColor(1);
        wd->subEntityTraits().setSelectionMarker(2);
        wd->geometry().circle(m_at, 1, z);
        wd->geometry().circularArc(m_at, 3, z, AcGeVector3d::kXAxis, AcGe::kPi / 2);
        // Each face is a count followed by that many vertex indices. The second one names vertex 9
        // of a shell with 4 vertices, and the expected text lists the first face alone.
        const Adesk::Int32 faces[] = {3, 0, 1, 2, 3, 0, 2, 9};
        wd->subEntityTraits().setFillType(kAcGiFillAlways);
        wd->geometry().shell(4, square, 8, faces);
        wd->subEntityTraits().setFillType(kAcGiFillNever);
        // Returning false asks for subViewportDraw, which then supplies the label; returning true
        // means that the drawing is complete.
        if (m_viewportLabel) return false;
        wd->geometry().text(m_at, z, AcGeVector3d::kXAxis, 0.5, 1, 0, L"M1");
        return true;
    }
    void subViewportDraw(AcGiViewportDraw* vd) override {
        AcGePoint2d ll, ur;
        vd->viewport().getViewportDcsCorners(ll, ur);
        vd->geometry().text(m_at, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, (ur.y - ll.y) / 100, 1, 0,
                            L"V");
    }

private:
    AcGePoint3d m_at;
    bool m_viewportLabel = false;
};

ACRX_DXF_DEFINE_MEMBERS(EdDrawnMark, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, EDDRAWNMARK,
                        EDTEST)

class EdWorldDraw : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        // The class must be registered before marks are put into a drawing.
        EdDrawnMark::rxInit();
        // A view 100 units high.
        ed::SysVars::instance().setReal(L"VIEWSIZE", 100);
    }
};

const wchar_t* const kMarkAtOrigin = L"polyline 0,0,0 2,0,0 2,2,0 0,2,0 0,0,0 c256 m1\n"
                                     L"circle 0,0,0 r1 c1 m2\n"
                                     L"arc 0,0,0 r3 sweep1.5707963267948966 c1 m2\n"
                                     L"shell 4 faces 3 0 1 2 c1 m2 filled\n";

TEST_F(EdWorldDraw, TheDisplayDrawsCustomEntities) {
    ed::appendEntity(new EdDrawnMark(AcGePoint3d(0, 0, 0), false));
    ed::appendEntity(new EdDrawnMark(AcGePoint3d(0, 0, 0), true));
    m_input.push(L"_line").push(L"0,0").push(L"1,0").enter().push(L"_regen");
    run();
    const std::vector<ed::EntityDrawing>& list = ed::displayList();
    // Two marks and the line, in the order they were made, which is also the order of the cases
    // below.
    ASSERT_EQ(list.size(), 3u);
    struct Case {
        std::wstring want;
    } cases[] = {
        {std::wstring(kMarkAtOrigin) + L"text 0,0,0 h0.5 \"M1\" c1 m2\n"},
        // worldDraw left the label to viewportDraw: 1 % of the view's height.
        {std::wstring(kMarkAtOrigin) + L"text 0,0,0 h1 \"V\" c256\n"},
        {L""}, // the host's own line draws nothing of its own here
    };
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(cvgi::describe(list[i].second), cases[i].want) << i;
}

class MarkJig : public AcEdJig {
public:
    MarkJig() : m_mark(new EdDrawnMark(AcGePoint3d(0, 0, 0), false)) {}
    // The mark never enters a database, so the jig owns it and deletes it.
    ~MarkJig() override { delete m_mark; }
    DragStatus sampler() override { return acquirePoint(m_at); }
    Adesk::Boolean update() override {
        // sampler leaves the new point in m_at and update carries it into the mark, so the entity
        // is redrawn at the latest sample.
        m_mark->setAt(m_at);
        return true;
    }
    AcDbEntity* entity() const override { return m_mark; }

private:
    AcGePoint3d m_at;
    EdDrawnMark* m_mark;
};

TEST_F(EdWorldDraw, TheJigsEntityIsDrawnAtEachSample) {
    m_input.sample(L"5,5").push(L"0,0");
    MarkJig jig;
    ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
    // The sample at 5,5 has been replaced by the pick at 0,0: the recorded drawing holds one mark,
    // at the origin.
    EXPECT_EQ(cvgi::describe(ed::dragDrawing()),
              std::wstring(kMarkAtOrigin) + L"text 0,0,0 h0.5 \"M1\" c1 m2\n");
}

// Draws the cursor's coordinates next to it, as a cursor aid does.
class CoordinateFilter : public AcEdInputPointFilter {
public:
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint& in, AcEdInputPointFilterResult&) override {
        AcGiViewportDraw* dc = in.drawContext();
        if (!dc) return Acad::eInvalidInput;
        AcGePoint2d ll, ur;
        dc->viewport().getViewportDcsCorners(ll, ur);
        // Two per cent of the view's height: 100 units give 2, so for the cursor at 10,20 the text
        // stands at 12,22.
        const double h = (ur.y - ll.y) / 100 * 2;
        AcGiTextStyle style;
        style.setFileName(L"txt.shx");
        style.loadStyleRec();
        style.setTextSize(h);
        const AcGePoint3d p = in.computedPoint();
        // -1 takes the whole string up to its null, and false for raw lets %%d turn into the
        // degree sign.
        dc->geometry().text(p + AcGeVector3d(h, h, 0), AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, L"12%%d",
                            -1, false, style);
        return Acad::eOk;
    }
};

TEST_F(EdWorldDraw, PointFilterDrawsWithItsTextStyle) {
    CoordinateFilter f;
    ASSERT_EQ(m_doc->inputPointManager()->registerPointFilter(&f), Acad::eOk);
    m_input.push(L"10,20");
    ads_point p;
    ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
    EXPECT_EQ(cvgi::describe(ed::filterDrawing()), L"text 12,22,0 h2 \"12\u00B0\" txt.shx c256\n");
    EXPECT_EQ(m_doc->inputPointManager()->revertPointFilter(), Acad::eOk);
}

// Names what lies under the cursor and asks for the object snap glyph.
class NamingFilter : public AcEdInputPointFilter {
public:
    Acad::ErrorStatus processInputPoint(const AcEdInputPoint& in, AcEdInputPointFilterResult& out) override {
        seen = in.pickedEntities();
        document = in.document();
        hostTooltip = in.tooltipString();
        raw = in.rawPoint();
        computed = in.computedPoint();
        out.setNewTooltipString(seen.isEmpty() ? L"nothing" : L"an entity");
        out.setDisplayOsnapGlyph(true);
        return Acad::eOk;
    }
    AcDbObjectIdArray seen;
    AcApDocument* document = nullptr;
    // Starts as "?" so that an empty tooltip from the host can be told from a filter that was
    // never called.
    std::wstring hostTooltip = L"?";
    AcGePoint3d raw, computed;
};

TEST_F(EdWorldDraw, PointFilterSeesTheEntityUnderTheCursorAndSetsTheTooltip) {
    const AcDbObjectId line = ed::appendEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    NamingFilter f;
    ASSERT_EQ(m_doc->inputPointManager()->registerPointFilter(&f), Acad::eOk);
    int shown = 0;
    // The callback holds a reference to the local counter, so it is taken away again before the
    // test ends.
    ed::filterShown() = [&] { ++shown; };
    struct Case {
        const wchar_t* at;
        int picked;
        const wchar_t* tooltip;
    } cases[] = {{L"5,0", 1, L"an entity"}, {L"40,40", 0, L"nothing"}};
    for (const Case& c : cases) {
        m_input.push(c.at);
        ads_point p;
        ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
        // Stops the test on a wrong count, so that seen[0] is not read from an empty array.
        ASSERT_EQ(f.seen.length(), c.picked) << c.at;
        if (c.picked) {
            EXPECT_EQ(f.seen[0], line);
        }
        EXPECT_EQ(f.document, m_doc);
        EXPECT_EQ(f.hostTooltip, L"");
        EXPECT_EQ(ed::filterTooltip(), c.tooltip);
        EXPECT_TRUE(ed::filterOsnapGlyph());
    }
    EXPECT_EQ(shown, 2);
    // A jig's samples and its pick pass the filter too.
    m_input.sample(L"5,5").push(L"5,0");
    MarkJig jig;
    ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
    // Two prompts made 2 calls; the jig's sample and its pick add at least one each.
    EXPECT_GE(shown, 4);
    EXPECT_EQ(ed::filterTooltip(), L"an entity");
    ed::filterShown() = nullptr;
    EXPECT_EQ(m_doc->inputPointManager()->revertPointFilter(), Acad::eOk);
}

TEST_F(EdWorldDraw, AnObjectSnapAtAPointPromptGivesTheFilterItsPointAndTooltip) {
    ed::appendEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    NamingFilter f;
    ASSERT_EQ(m_doc->inputPointManager()->registerPointFilter(&f), Acad::eOk);
    // raw is where the cursor was, snapped where the object snap moved it: 9.9,0 goes to the end
    // at 10,0 and 5.1,0 to the middle at 5,0. With "_non" both are the same and the tooltip is
    // empty.
    struct Case {
        const wchar_t* snap;
        const wchar_t* at;
        AcGePoint3d raw, snapped;
        const wchar_t* tooltip;
    } cases[] = {{L"_end", L"9.9,0", {9.9, 0, 0}, {10, 0, 0}, L"Endpoint"},
                 {L"mid", L"5.1,0", {5.1, 0, 0}, {5, 0, 0}, L"Midpoint"},
                 {L"_non", L"9,0", {9, 0, 0}, {9, 0, 0}, L""}};
    for (const Case& c : cases) {
        m_input.push(c.snap).push(c.at);
        ads_point p;
        ASSERT_EQ(acedGetPoint(nullptr, L"P: ", p), RTNORM);
        EXPECT_EQ(AcGePoint3d(p[0], p[1], p[2]), c.snapped) << c.snap;
        EXPECT_EQ(f.computed, c.snapped);
        EXPECT_EQ(f.raw, c.raw);
        EXPECT_EQ(f.hostTooltip, c.tooltip);
    }
    // The snap names typed at the point prompts were understood and not counted as bad input.
    EXPECT_EQ(ed::session().errorCount(), 0);
    // A keyword of the prompt stays a keyword.
    acedInitGet(0, L"Mid");
    // The same word chose the midpoint snap above; with "Mid" announced by acedInitGet the keyword
    // comes first.
    m_input.push(L"mid");
    ads_point p;
    EXPECT_EQ(acedGetPoint(nullptr, L"P [Mid]: ", p), RTKWORD);
    EXPECT_EQ(m_doc->inputPointManager()->revertPointFilter(), Acad::eOk);
}

} // namespace
