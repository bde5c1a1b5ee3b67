// Hatches, pattern hatches and contours: boundary loops, the hatch's
// appearance, the pattern dialog and the remembered answers.
#include <cmath>
#include <string>

#include "ConvFixture.h"
#include "engine/tvxconv/HatchPatternDialog.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"

namespace {

using AcGe::kPi;
using convtest::SetDword;
using convtest::SetText;

// Checks how contours, line hatches and pattern hatches become hatch entities, and what the
// pattern dialog makes of its input. Most conversion tests build a boundary, run a pass and sort
// the resulting hatches and lines with Collect. Answers for the dialog are queued in m_input
// before it runs and are consumed in order. The HP variables are shared by the dialog and the
// tests, which is why SetUp resets them. HatchDialogTest runs the dialog, or the store of its
// answers, without a conversion.
class HatchTest : public ConvTest {
protected:
    // The hatch variables live for the session: each test starts from the
    // host's defaults.
    void SetUp() override {
        // The base comes first because acedSetVar needs the host to be running.
        ConvTest::SetUp();
        SetTextVar(L"HPNAME", L"ANSI31");
        for (const wchar_t* name : {L"HPSCALE", L"HPSPACE"})
            SetRealVar(name, 1.0);
        SetRealVar(L"HPANG", 0.0);
    }
    static void SetRealVar(const wchar_t* name, double value) {
        resbuf rb{};
        rb.restype = RTREAL;
        rb.resval.rreal = value;
        // A fatal assertion leaves only this helper; a test body that called it goes on with the
        // failure recorded.
        ASSERT_EQ(acedSetVar(name, &rb), RTNORM);
    }
    // Lines through the points in order (closing back to the first when asked).
    template <typename Group>
    static void Outline(Group& group, std::initializer_list<ISPoint> points, bool close = true) {
        std::vector<ISPoint> p(points);
        // Four points give four lines when closed, the modulo leading the last one back to the
        // first point, and three when open. An open outline needs at least one point, since size()
        // - 1 would wrap for an empty list.
        const std::size_t n = close ? p.size() : p.size() - 1;
        for (std::size_t i = 0; i < n; ++i)
            group.AddMember(std::make_unique<ISLineGeom>(p[i], p[(i + 1) % p.size()]));
    }
    // The hatches and the lines of model space.
    struct Made {
        std::vector<AcDbObjectId> hatches, lines;
    };
    Made Collect() const {
        Made made;
        for (AcDbObjectId id : ModelSpace()) {
            auto held = Open(id);
            // The boundary lines stay in model space beside their hatch, so lines includes the
            // outlines as well as gap lines.
            if (AcDbHatch::cast(held->entity)) made.hatches.push_back(id);
            if (AcDbLine::cast(held->entity)) made.lines.push_back(id);
        }
        return made;
    }
    // A pattern hatch over a square whose pattern element is a short line.
    ISHatchPatGeom& AddPatternHatch(double x) {
        auto hatch = std::make_unique<ISHatchPatGeom>();
        Outline(*hatch, {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}});
        // The pattern element is kept apart from the members, so it does not count as part of the
        // boundary.
        hatch->pattern = std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{1, 1});
        // The reference is taken before the move and stays valid, as the element itself does not
        // change its place.
        ISHatchPatGeom& ref = *hatch;
        m_model.elements.AddMember(std::move(hatch));
        return ref;
    }
    static std::wstring TextVar(const wchar_t* name) {
        resbuf* rb = acutNewRb(RTSTR);
        std::wstring text;
        // A failed call, another type or a null string all give an empty text. The string is
        // copied here because acutRelRb frees it together with the resbuf.
        if (acedGetVar(name, rb) == RTNORM && rb->restype == RTSTR && rb->resval.rstring)
            text = rb->resval.rstring;
        acutRelRb(rb);
        return text;
    }
    static double RealVar(const wchar_t* name) {
        resbuf rb{};
        acedGetVar(name, &rb);
        return rb.resval.rreal;
    }
    static void SetTextVar(const wchar_t* name, const wchar_t* value) {
        resbuf rb{};
        rb.restype = RTSTR;
        rb.resval.rstring = const_cast<ACHAR*>(value);
        ASSERT_EQ(acedSetVar(name, &rb), RTNORM);
    }
};

TEST_F(HatchTest, ContourBecomesAnAssociativeSolidHatch) {
    auto contour = std::make_unique<ISContourGeom>();
    // Out of order and partly reversed: the chain still closes.
    contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{10, 0}));
    // Joined end to end, the order is the first line, the fourth, then this one and the third,
    // both reversed. The loop therefore has to be found by matching end points and not by the
    // order of the members.
    contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 10}, ISPoint{10, 10}));
    contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{0, 10}));
    contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{10, 0}, ISPoint{10, 10}));
    contour->fillColor = 3;
    m_model.elements.AddMember(std::move(contour));
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.areas, 1);
    EXPECT_EQ(stats.areaErrors, 0);
    const Made made = Collect();
    ASSERT_EQ(made.hatches.size(), 1u);
    // Four lines are the outline alone; a line added to bridge a gap would be the fifth.
    ASSERT_EQ(made.lines.size(), 4u) << "no gap lines";
    auto held = Open(made.hatches[0]);
    auto* hatch = AcDbHatch::cast(held->entity);
    EXPECT_EQ(hatch->patternNameConst(), L"SOLID");
    EXPECT_TRUE(hatch->associative());
    EXPECT_EQ(hatch->numLoops(), 1);
    for (AcDbObjectId id : made.lines) {
        auto line = Open(id);
        // The hidden outline stays in the drawing because an associative hatch follows its
        // boundary. The persistent reactor is what informs the hatch when a line changes.
        EXPECT_EQ(line->entity->visibility(), AcDb::kInvisible);
        EXPECT_TRUE(line->entity->hasPersistentReactor(made.hatches[0]));
    }
}

TEST_F(HatchTest, SmallGapsAreClosedAndOpenChainsLeaveNoGapLines) {
    struct Case {
        bool closed;
        std::size_t lines; // in model space afterwards
    };
    // A triangle with a gap of 0.0005 at one corner: closed, one gap line.
    // Without its third side: open, the gap line goes again.
    for (const Case& c : {Case{true, 4}, Case{false, 2}}) {
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        auto contour = std::make_unique<ISContourGeom>();
        contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{0, 0}, ISPoint{10, 0}));
        // The first line ends at x = 10 and this one starts at 10.0005, which leaves the gap of
        // 0.0005 measured below.
        contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{10.0005, 0}, ISPoint{5, 8}));
        if (c.closed) contour->AddMember(std::make_unique<ISLineGeom>(ISPoint{5, 8}, ISPoint{0, 0}));
        m_model.elements.AddMember(std::move(contour));
        const GeomArxView::Statistics stats = Convert();
        const Made made = Collect();
        // The closed triangle has three sides and a gap line, so 4; the open one keeps its two
        // sides only.
        EXPECT_EQ(made.lines.size(), c.lines);
        EXPECT_EQ(made.hatches.size(), c.closed ? 1u : 0u);
        EXPECT_EQ(stats.areaErrors, c.closed ? 0 : 1);
        // An open chain is counted in areaErrors alone; the three more specific tallies stay at
        // zero in both cases.
        EXPECT_EQ(stats.openAreas + stats.invalidAreas + stats.areasWithoutBoundary, 0);
        if (c.closed) {
            // The gap line is made after the lines of the outline, and model space keeps its
            // order, so it is the last one.
            auto gap = Open(made.lines.back());
            EXPECT_NEAR(
                AcDbLine::cast(gap->entity)->startPoint().distanceTo(AcDbLine::cast(gap->entity)->endPoint()),
                0.0005, 1e-9);
        }
    }
}

TEST_F(HatchTest, LineHatchTakesItsFirstFamilyOrBecomesABlock) {
    for (DWORD mode : {0u, 1u}) {
        m_model.elements.ClearMembers();
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        // With 0 the hatch becomes a hatch entity of the host, and with 1 its lines go into a
        // block, which is then counted as a group.
        SetDword(L"Group", L"Schraffur", mode);
        auto hatch = std::make_unique<ISHatchGeom>();
        Outline(*hatch, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        // The checks below find 2.5 again as the spacing and a quarter of pi as the angle. The 2
        // is the pen, which comes out as color index 5.
        hatch->families.push_back(ISHatchFamily{0, 0, 2, 1, 2.5, kPi / 4});
        m_model.elements.AddMember(std::move(hatch));
        const GeomArxView::Statistics stats = Convert();
        EXPECT_EQ(stats.hatches, 1);
        EXPECT_EQ(stats.hatchErrors, 0);
        const Made made = Collect();
        if (mode == 0) {
            ASSERT_EQ(made.hatches.size(), 1u);
            auto held = Open(made.hatches[0]);
            auto* h = AcDbHatch::cast(held->entity);
            EXPECT_EQ(h->patternType(), AcDbHatch::kUserDefined);
            EXPECT_DOUBLE_EQ(h->patternSpace(), 2.5);
            EXPECT_DOUBLE_EQ(h->patternAngle(), kPi / 4);
            EXPECT_EQ(h->colorIndex(), 5) << "pen 2";
        } else {
            EXPECT_TRUE(made.hatches.empty());
            EXPECT_EQ(stats.groups, 1) << "the hatch lines as a block";
        }
    }
}

TEST_F(HatchTest, PatternHatchFromTheSettings) {
    SetText(L"Group", L"Typ", L"ANSI31");
    // With a named pattern such as ANSI31 this value becomes the pattern scale. Distance and angle
    // are stored as text, and the angle is in degrees: 45 comes back as a quarter of pi.
    SetText(L"Group", L"Abstand", L"2");
    SetText(L"Group", L"Winkel", L"45");
    SetDword(L"Group", L"Color", 4);
    AddPatternHatch(0);
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.specialHatches, 1);
    EXPECT_EQ(stats.hatchErrors, 0);
    const Made made = Collect();
    ASSERT_EQ(made.hatches.size(), 1u);
    auto held = Open(made.hatches[0]);
    auto* h = AcDbHatch::cast(held->entity);
    EXPECT_EQ(h->patternNameConst(), L"ANSI31");
    EXPECT_DOUBLE_EQ(h->patternScale(), 2);
    EXPECT_NEAR(h->patternAngle(), kPi / 4, 1e-12);
    // The setting is used as the color index itself, so no pen is translated here as it is for a
    // line hatch.
    EXPECT_EQ(h->colorIndex(), 4);
}

TEST_F(HatchTest, DialogAnswerIsRememberedForEqualPatterns) {
    SetDword(L"Group", L"Interaktiv", 1);
    SetTextVar(L"HPNAME", L"ANSI31");
    AddPatternHatch(0);
    // Only the outline is moved by 20; the pattern element is the same as in the first hatch.
    AddPatternHatch(20);
    // The queue holds a single "ok" for two hatches, so the second one has to take the remembered
    // answer.
    m_input.push(L"set hatch_scale 3").push(L"set hatch_angle 90").push(L"ok");
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.hatchErrors, 0);
    const Made made = Collect();
    ASSERT_EQ(made.hatches.size(), 2u);
    for (AcDbObjectId id : made.hatches) {
        auto held = Open(id);
        auto* h = AcDbHatch::cast(held->entity);
        EXPECT_EQ(h->patternNameConst(), L"ANSI31");
        EXPECT_DOUBLE_EQ(h->patternScale(), 3);
        EXPECT_NEAR(h->patternAngle(), kPi / 2, 1e-12);
    }
    // OK writes the answer back to the host's variables, with the 90 degrees typed in turned into
    // radians.
    EXPECT_NEAR(RealVar(L"HPANG"), kPi / 2, 1e-12);
    // Eight lines are the two outlines of four sides each.
    EXPECT_EQ(made.lines.size(), 8u) << "the previews are gone";
}

TEST_F(HatchTest, CancelledDialogTakesTheSettings) {
    SetDword(L"Group", L"Interaktiv", 1);
    SetText(L"Group", L"Abstand", L"4");
    SetText(L"Group", L"Winkel", L"30");
    SetDword(L"Group", L"Color", 6);
    AddPatternHatch(0);
    // The 7 is typed before the cancel and must not show up in the hatch or in the variables.
    m_input.push(L"set hatch_scale 7").push(L"cancel");
    const GeomArxView::Statistics stats = Convert();
    EXPECT_EQ(stats.hatchErrors, 0);
    const Made made = Collect();
    ASSERT_EQ(made.hatches.size(), 1u);
    auto held = Open(made.hatches[0]);
    auto* h = AcDbHatch::cast(held->entity);
    // No pattern name is set in this test, so the hatch is user-defined and the distance of 4
    // serves as its line spacing, not as a scale. The 30 degrees become a sixth of pi.
    EXPECT_EQ(h->patternType(), AcDbHatch::kUserDefined);
    EXPECT_DOUBLE_EQ(h->patternSpace(), 4);
    EXPECT_NEAR(h->patternAngle(), kPi / 6, 1e-12);
    EXPECT_EQ(h->colorIndex(), 6);
    EXPECT_EQ(TextVar(L"HPNAME"), L"ANSI31") << "cancel writes nothing";
}

// The dialog on its own: how it opens for HPNAME and what OK makes of the
// fields.
class HatchDialogTest : public HatchTest {
protected:
    // Runs the dialog with the actions; the status and the result.
    int RunDialog(std::initializer_list<const wchar_t*> actions, std::wstring& name, double& scale,
                  double& angle, int& remember) {
        // The whole input has to be queued before Run, and it should end in "ok" or "cancel" so
        // that the dialog can finish.
        for (const wchar_t* a : actions)
            m_input.push(a);
        HatchPatternDialog dialog;
        dialog.Init();
        dialog.Run();
        int isDouble = 0, colour = 0;
        // Status 1 means the dialog ended with OK, and only then are name, scale and angle filled
        // in. After a cancel they keep the caller's values and just the remember flag is read.
        if (dialog.Status() == 1)
            remember = dialog.GetResult(&name, scale, angle, isDouble, colour);
        else
            dialog.GetRegister(remember);
        return dialog.Status();
    }
};

TEST_F(HatchDialogTest, OpensOnTheTypeOfHpname) {
    struct Case {
        const wchar_t* hpname;
        const wchar_t* action; // refused in the type it opens with
        const wchar_t* expectName;
    };
    const Case cases[] = {
        // Listed: spacing is disabled, the name stays.
        {L"ANSI31", L"set hatch_spacing 9", L"ANSI31"},
        // User-defined: the list is disabled; OK gives "_U".
        {L"_U", L"select pattern_name 0", L"_U"},
    };
    for (const Case& c : cases) {
        // Clears what the dialog keeps from one run to the next, so that the type it opens with
        // depends on HPNAME alone.
        HatchPatternDialog::ResetForTests();
        resbuf rb{};
        rb.restype = RTSTR;
        rb.resval.rstring = const_cast<ACHAR*>(c.hpname);
        ASSERT_EQ(acedSetVar(L"HPNAME", &rb), RTNORM);
        std::wstring name;
        double scale = 0, angle = 0;
        int remember = 0;
        // The refused action is passed over and does not end the dialog; the "ok" after it still
        // gives status 1.
        ASSERT_EQ(RunDialog({c.action, L"ok"}, name, scale, angle, remember), 1) << c.hpname;
        EXPECT_EQ(name, c.expectName);
        EXPECT_EQ(remember, 1);
        EXPECT_NE(scale, 9) << "the disabled spacing was not taken";
    }
}

TEST_F(HatchDialogTest, UserDefinedGivesTheSpacing) {
    std::wstring name;
    double scale = 0, angle = 0;
    int remember = 0;
    // The type has to be switched first: SetUp leaves HPNAME at ANSI31, and for a listed pattern
    // the spacing field is disabled.
    ASSERT_EQ(RunDialog({L"set pattern_type 1", L"set hatch_spacing 2.5", L"set hatch_angle 90", L"ok"}, name,
                        scale, angle, remember),
              1);
    EXPECT_EQ(name, L"_U");
    EXPECT_EQ(TextVar(L"HPNAME"), L"_U");
    // For a user-defined pattern the scale argument carries the spacing.
    EXPECT_DOUBLE_EQ(scale, 2.5);
    EXPECT_NEAR(angle, kPi / 2, 1e-12);
}

TEST_F(HatchDialogTest, BadValuesKeepTheDialogOpen) {
    struct Case {
        std::initializer_list<const wchar_t*> actions;
        double scale;
    };
    // Each bad OK alerts and the dialog stays; the mended OK ends it.
    const Case cases[] = {
        {{L"set hatch_scale abc", L"ok", L"set hatch_scale 2", L"ok"}, 2},
        {{L"set hatch_scale 0", L"ok", L"set hatch_scale -1", L"ok", L"set hatch_scale 5", L"ok"}, 5},
        {{L"set pattern_type 2", L"set pattern_custom KEINMUSTER", L"ok", L"set pattern_type 0",
          L"select pattern_name 0", L"set hatch_scale 1.5", L"ok"},
         1.5},
    };
    for (const Case& c : cases) {
        // The transcript is emptied on each turn, so the alert found below can only come from this
        // case.
        ed::session().clearTranscript();
        std::wstring name;
        double scale = 0, angle = 0;
        int remember = 0;
        ASSERT_EQ(RunDialog(c.actions, name, scale, angle, remember), 1) << ed::session().transcript();
        EXPECT_DOUBLE_EQ(scale, c.scale);
        EXPECT_NE(ed::session().transcript().find(L"** "), std::wstring::npos) << "an alert was shown";
    }
}

TEST_F(HatchDialogTest, CancelWritesNothingButKeepsTheRegisterFlag) {
    const std::wstring before = TextVar(L"HPNAME");
    std::wstring name;
    double scale = 0, angle = 0;
    int remember = 0;
    EXPECT_EQ(
        RunDialog({L"set pattern_type 1", L"set hatch_spacing 3", L"cancel"}, name, scale, angle, remember),
        0);
    // The flag starts at 0 here, so a 1 proves that it was read after the cancel.
    EXPECT_EQ(remember, 1);
    EXPECT_EQ(TextVar(L"HPNAME"), before);
    // SetUp put 1 into this variable, and the 3 typed before the cancel has not replaced it.
    EXPECT_DOUBLE_EQ(RealVar(L"HPSPACE"), 1.0);
}

TEST_F(HatchDialogTest, AnswersAreFoundForEqualElements) {
    std::vector<HatchAnswer> answers;
    ISLineGeom a(ISPoint{0, 0}, ISPoint{1, 1});
    // This is a separate object with the same coordinates as the first line, so it is found only
    // if elements are compared by content and not by address.
    ISLineGeom equal(ISPoint{0, 0}, ISPoint{1, 1});
    ISLineGeom other(ISPoint{0, 0}, ISPoint{2, 1});
    HatchAnswers::Remember(answers, &a, std::wstring(40, L'M'), 2, 1, 1, 3);
    std::wstring name = L"_U";
    double scale = 0, angle = 0;
    int isDouble = 0, colour = 0;
    // A miss returns 0 and leaves the name as the caller set it.
    EXPECT_EQ(HatchAnswers::Find(answers, other, name, scale, angle, isDouble, colour), 0);
    EXPECT_EQ(name, L"_U");
    EXPECT_EQ(HatchAnswers::Find(answers, equal, name, scale, angle, isDouble, colour), 1);
    EXPECT_EQ(name, std::wstring(40, L'M')) << "long names are kept whole";
    EXPECT_EQ(colour, 3);
}

} // namespace
