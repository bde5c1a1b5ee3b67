// Logical point input in a host session with queued input and drag samples:
// the option arithmetic with a unit factor other than 1, the keys configured
// by the user, the Enter snap and its aperture ramp, the Enter intersection,
// the entity identification and the value prompts' statuses.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/core/EngineUtilities.h"
#include "engine/input/GetLogicalPoint.h"
#include "engine/core/InputData.h"
#include "PointInputKit.h"
#include "engine/input/Sampler.h"
#include "db/AcDbLine.h"
#include "ed/Ucs.h"
#include "ed/aced.h"
#include "testsupport/ResetHooks.h"

namespace lptest {

const cvtest::Reset kEnterSnap([] { EnterSnapMode = 9; });

enum class Kind { Logical, TM, Drag, DragRot, Circle, Ellipse, Dim, Trim };

GetLogicalPoint* MakeGetter(Kind kind, const wchar_t* prompt) {
    Sampler* s = new Sampler(0);
    switch (kind) {
    case Kind::Logical:
        return new GetLogicalPoint(s, prompt);
    case Kind::TM:
        return new GetLogicalPointTM(s, prompt);
    case Kind::Drag:
        return new GetPointDrag(s, prompt);
    case Kind::DragRot:
        return new GetPointDragRot(s, prompt);
    case Kind::Circle:
        return new GetCirclePoint(s, prompt);
    case Kind::Ellipse:
        return new GetEllipsePoint(s, prompt);
    case Kind::Dim:
        return new GetDimPoint(s, prompt);
    case Kind::Trim:
        return new GetTrimPoint(s, prompt);
    }
    return nullptr;
}

int GetShort(const wchar_t* name) {
    resbuf rb{};
    EXPECT_EQ(acedGetVar(name, &rb), RTNORM);
    return rb.resval.rint;
}

double ViewSize() {
    resbuf rb{};
    EXPECT_EQ(acedGetVar(L"VIEWSIZE", &rb), RTNORM);
    return rb.resval.rreal;
}

// A getter whose value prompts fail as scripted before they ask the host.
class FailingPrompts : public GetLogicalPoint {
public:
    FailingPrompts(std::vector<int> statuses)
        : GetLogicalPoint(new Sampler(0), L"Punkt"), m_statuses(std::move(statuses)) {}

protected:
    int ReadReal(int flags, const std::wstring& prompt, double* value) override {
        if (m_calls < m_statuses.size() && m_statuses[m_calls] != RTNORM) return m_statuses[m_calls++];
        ++m_calls;
        return GetLogicalPoint::ReadReal(flags, prompt, value);
    }

private:
    std::vector<int> m_statuses;
    std::size_t m_calls = 0;
};

class LogicalPoint : public PointInputTest {
protected:
    void SetUp() override {
        PointInputTest::SetUp();
        SetLast(AcGePoint3d(1, 2, 0));
    }
};

// Every typed option with k = drawing scale 5 x DIMLFAC 2 = 10, from the
// last point (1, 2): two values place the point, one value constrains the
// following pick.
TEST_F(LogicalPoint, OptionArithmeticWithUnitFactor) {
    SetUnitFactor(5, 2);
    constexpr double kDeg = AcGe::kPi / 180.0;
    struct Case {
        const char* name;
        Kind kind;
        std::initializer_list<std::wstring> answers;
        std::vector<int> codes;
        AcGePoint3d point;
        char option;
        double value; // the option value, NaN where it is not looked at
    };
    const double any = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"dx two", Kind::Logical, {L"X", L"10", L"5"}, {1}, {2, 2.5, 0}, 'k', any},
        {"dy two", Kind::Logical, {L"Y", L"10", L"5"}, {1}, {1.5, 3, 0}, 'k', any},
        {"X two", Kind::Logical, {L"AX", L"10", L"5"}, {1}, {1, 0.5, 0}, 'k', any},
        {"Y two", Kind::Logical, {L"AY", L"10", L"5"}, {1}, {0.5, 1, 0}, 'k', any},
        {"l two", Kind::Logical, {L"L", L"20", L"90"}, {1}, {1, 4, 0}, 'k', any},
        {"w two", Kind::Logical, {L"W", L"90", L"20"}, {1}, {1, 4, 0}, 'k', any},
        {"dx one", Kind::Logical, {L"X", L"10", L"", L"7,7"}, {0, 1}, {2, 7, 0}, 'x', 2},
        {"dy one", Kind::Logical, {L"Y", L"10", L"", L"7,7"}, {0, 1}, {7, 3, 0}, 'y', 3},
        {"X one", Kind::Logical, {L"AX", L"30", L"", L"7,7"}, {0, 1}, {3, 7, 0}, 'X', 3},
        {"Y one", Kind::Logical, {L"AY", L"30", L"", L"7,7"}, {0, 1}, {7, 3, 0}, 'Y', 3},
        {"l one", Kind::Logical, {L"L", L"20", L"", L"4,6"}, {0, 1}, {2.2, 3.6, 0}, 'l', 2},
        {"w one", Kind::Logical, {L"W", L"90", L"", L"5,6"}, {0, 1}, {1, 6, 0}, 'w', 90 * kDeg},
        {"circle r", Kind::Circle, {L"R", L"30"}, {1}, {4, 2, 0}, '0', any},
        {"circle dm", Kind::Circle, {L"D", L"30"}, {1}, {2.5, 2, 0}, '0', any},
        {"trim a", Kind::Trim, {L"~3,4", L"A", L"7.5"}, {1}, {3, 4, 0}, 'a', 7.5},
        {"trim r", Kind::Trim, {L"~3,4", L"R", L"-2"}, {1}, {3, 4, 0}, 'r', -2},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 2, 0));
        std::unique_ptr<GetLogicalPoint> getter(MakeGetter(c.kind, L"Punkt"));
        InputData record;
        EXPECT_EQ(Acquire(*getter, record, c.answers), c.codes) << c.name;
        ASSERT_EQ(record.m_points->length(), 1) << c.name;
        ExpectPoint((*record.m_points)[0], c.point, c.name);
        EXPECT_EQ(record.m_option, c.option) << c.name;
        if (!std::isnan(c.value)) {
            EXPECT_NEAR(record.m_optionValue, c.value, 1e-12) << c.name;
        }
        // The accepted point is the new last point.
        ExpectPoint(LastPoint(), c.point, std::string(c.name) + " LASTPOINT");
        EXPECT_EQ(getter->GetPromptBuffer(), L"Punkt") << c.name;
    }
    EXPECT_EQ(m_input.remaining(), 0u);
}

// In a rotated and moved UCS the options work in user coordinates and the
// record gets world points; ORTHOMODE holds a length to the UCS axes.
TEST_F(LogicalPoint, OptionsInRotatedUcs) {
    ed::Ucs turned;
    turned.origin.set(100, 0, 0);
    turned.xdir.set(0, 1, 0);
    turned.ydir.set(-1, 0, 0);
    ed::setCurrentUcs(turned);
    SetShort(L"ORTHOMODE", 1);
    struct Case {
        const char* name;
        std::initializer_list<std::wstring> answers;
        AcGePoint3d world;
        AcGePoint3d ucs;
    };
    const Case cases[] = {
        {"dx two", {L"X", L"10", L"5"}, {93, 11, 0}, {11, 7, 0}},
        {"w one", {L"W", L"90", L"", L"5,6"}, {94, 1, 0}, {1, 6, 0}},
        {"l one ortho", {L"L", L"2", L"", L"4,3"}, {98, 3, 0}, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 2, 0));
        GetLogicalPoint getter(new Sampler(0), L"P");
        InputData record;
        EXPECT_EQ(Acquire(getter, record, c.answers).back(), GetPointBase::kAccepted) << c.name;
        ASSERT_EQ(record.m_points->length(), 1) << c.name;
        ExpectPoint((*record.m_points)[0], c.world, c.name);
        ExpectPoint(LastPoint(), c.ucs, c.name);
    }
}

// The half-axes measure on the axes of the record's first two points: the
// centre (0, 0) and (0, 10), an axis at 90 degrees.
TEST_F(LogicalPoint, EllipseHalfAxes) {
    SetUnitFactor(5, 2);
    struct Case {
        const char* name;
        std::initializer_list<std::wstring> answers;
        std::vector<int> codes;
        AcGePoint3d point;
        char option;
    };
    const Case cases[] = {
        {"a then b", {L"A", L"20", L"10"}, {1}, {-1, 2, 0}, 'k'},
        {"b then a", {L"B", L"20", L"10"}, {1}, {-2, 1, 0}, 'k'},
        // a = 2 holds the point on the line across the axis at distance 2.
        {"a one", {L"A", L"20", L"", L"5,5"}, {0, 1}, {5, 2, 0}, 'a'},
        // b = 1 holds it on the line along the axis at distance 1 across.
        {"b one", {L"B", L"10", L"", L"5,5"}, {0, 1}, {-1, 5, 0}, 'b'},
        // The general keys still work.
        {"dx", {L"X", L"10", L"5"}, {1}, {2, 2.5, 0}, 'k'},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 2, 0));
        GetEllipsePoint getter(new Sampler(0), L"Achse");
        InputData record;
        record.m_points->append(AcGePoint3d(0, 0, 0));
        record.m_points->append(AcGePoint3d(0, 10, 3));
        EXPECT_EQ(Acquire(getter, record, c.answers), c.codes) << c.name;
        ASSERT_EQ(record.m_points->length(), 3) << c.name;
        ExpectPoint((*record.m_points)[2], c.point, c.name);
        EXPECT_EQ(record.m_option, c.option) << c.name;
    }
    // Without the two axis points a half-axis leaves the point where it is.
    GetEllipsePoint getter(new Sampler(0), L"Achse");
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"~3,4", L"A", L"20", L"10"}), std::vector<int>{1});
    ExpectPoint((*record.m_points)[0], AcGePoint3d(3, 4, 0), "no axis");
}

// The second value prompt names the option, the value as typed and the key
// that comes next; a catalogue prompt of any length fits.
TEST_F(LogicalPoint, ValuePromptsShowTheTypedValue) {
    const std::wstring longPrompt(400, L'p');
    GetLogicalPoint getter(new Sampler(0), longPrompt.c_str());
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"L", L"12.5", L""}, 1), std::vector<int>{0});
    EXPECT_EQ(getter.GetPromptBuffer(), L"\n " + longPrompt + L": l: 12.500000 w: ");
    const auto& prompts = m_input.prompts();
    ASSERT_GE(prompts.size(), 2u);
    // The host shows the prompts without their leading line feed.
    EXPECT_EQ(prompts[prompts.size() - 2], L" " + longPrompt + L": l: ");
    // The constrained drag shows the second prompt; the pick restores it.
    EXPECT_EQ(Acquire(getter, record, {L"9,9"}), std::vector<int>{1});
    EXPECT_EQ(prompts.back(), L" " + longPrompt + L": l: 12.500000 w: ");
    EXPECT_EQ(getter.GetPromptBuffer(), longPrompt);
    // The sampler (which a picking action may ask for its prompt) sees the
    // getter's current text, never a freed one.
    EXPECT_EQ(std::wstring(getter.GetSampler()->GetPrompt()), longPrompt);
}

// The keys come from the registry at each call; a member's own keys win
// over the general ones, and keys longer than the old buffers work.
TEST_F(LogicalPoint, ConfiguredKeysAndPrecedence) {
    CvAcadDbConfig* cfg = TheConfigMgr();
    cfg->SetRelativeXKey(L"R");
    cfg->SetAngleKey(L"A");
    cfg->SetLengthKey(L"Laengeneingabe");
    cfg->SetAbsoluteXKey(L"AbsolutesXmitLangemNamen");

    struct Case {
        Kind kind;
        const wchar_t* typed;
        const wchar_t* option;
    };
    const Case cases[] = {
        {Kind::Logical, L"R", L"dx"},         {Kind::Circle, L"R", L"r"},  {Kind::Trim, L"R", L"r"},
        {Kind::Logical, L"A", L"w"},          {Kind::Ellipse, L"A", L"a"}, {Kind::Trim, L"A", L"a"},
        {Kind::Circle, L"D", L"dm"},          {Kind::Ellipse, L"B", L"b"}, {Kind::Logical, L"D", L"D"},
        {Kind::Dim, L"Laengeneingabe", L"l"}, {Kind::Logical, L"r", L"r"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GetLogicalPoint> getter(MakeGetter(c.kind, L"P"));
        std::wstring text = c.typed;
        getter->KeywordToOption(text);
        EXPECT_EQ(text, c.option) << static_cast<int>(c.kind) << " " << std::wstring(c.typed).size();
    }

    std::wstring list;
    GetCirclePoint circle(new Sampler(0), L"P");
    circle.BuildKeywords(list);
    EXPECT_EQ(list, L"mb2 R Y AbsolutesXmitLangemNamen AY A Laengeneingabe R D");
    GetTrimPoint trim(new Sampler(0), L"P");
    trim.BuildKeywords(list);
    EXPECT_EQ(list, L"mb2 AbsolutesXmitLangemNamen AY A R");

    // Typed in a drag, the long keys reach their options.
    SetLast(AcGePoint3d(0, 0, 0));
    GetLogicalPoint getter(new Sampler(0), L"P");
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"Laengeneingabe", L"5", L"90"}), std::vector<int>{1});
    ExpectPoint((*record.m_points)[0], AcGePoint3d(0, 5, 0), "long length key");
    EXPECT_EQ(Acquire(getter, record, {L"AbsolutesXmitLangemNamen", L"3", L"4"}), std::vector<int>{1});
    ExpectPoint((*record.m_points)[1], AcGePoint3d(3, 4, 0), "long X key");

    // Changed keys count at the next call.
    cfg->SetLengthKey(L"S");
    getter.BuildKeywords(list);
    EXPECT_EQ(list, L"mb2 R Y AbsolutesXmitLangemNamen AY A S");
}

// A value prompt that is cancelled ends the input; one that fails asks
// again without a constraint; Enter at the second keeps the constraint.
TEST_F(LogicalPoint, ValuePromptStatuses) {
    struct Case {
        const char* name;
        std::vector<int> failures; // per value prompt, RTNORM: ask the host
        std::initializer_list<std::wstring> answers;
        int code;
        char option;
    };
    const Case cases[] = {
        {"cancel first", {}, {L"X", L"^C"}, GetPointBase::kCancelled, '0'},
        {"cancel second", {}, {L"X", L"10", L"^C"}, GetPointBase::kCancelled, '0'},
        {"error first", {RTERROR}, {L"X"}, GetPointBase::kAskAgain, '0'},
        {"error second", {RTNORM, RTERROR}, {L"X", L"10"}, GetPointBase::kAskAgain, 'x'},
        {"enter second", {}, {L"X", L"10", L""}, GetPointBase::kAskAgain, 'x'},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 2, 0));
        FailingPrompts getter(c.failures);
        InputData record;
        EXPECT_EQ(Acquire(getter, record, c.answers, 1), std::vector<int>{c.code}) << c.name;
        EXPECT_EQ(record.m_option, c.option) << c.name;
        EXPECT_EQ(record.m_points->length(), 0) << c.name;
        if (c.option == 'x') {
            EXPECT_DOUBLE_EQ(record.m_optionValue, 11.0) << c.name;
        }
        EXPECT_EQ(m_input.remaining(), 0u) << c.name;
    }
    // The single-value prompts of the members follow the same rule.
    GetCirclePoint circle(new Sampler(0), L"P");
    InputData record;
    EXPECT_EQ(Acquire(circle, record, {L"R", L"^C"}, 1), std::vector<int>{GetPointBase::kCancelled});
    GetTrimPoint trim(new Sampler(0), L"P");
    EXPECT_EQ(Acquire(trim, record, {L"A", L"^C"}, 1), std::vector<int>{GetPointBase::kCancelled});
    EXPECT_EQ(record.m_option, '0');
    EXPECT_EQ(record.m_points->length(), 0);
}

// Enter widens APERTURE in steps of 5 up to 50 until the snap finds
// something, reports text 11 when nothing is found, and always puts the
// user's APERTURE back.
TEST_F(LogicalPoint, EnterSnapApertureRamp) {
    SetShort(L"APERTURE", 10);
    const double view = ViewSize();
    // An end point 17 aperture units from the cursor: found at 20.
    Line(AcGePoint3d(view * 17 / 800, 0, 0), AcGePoint3d(view, view, 0));
    EnterSnapMode = 0;
    GetLogicalPoint getter(new Sampler(0), L"P");
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"~0,0", L""}), std::vector<int>{1});
    ExpectPoint((*record.m_points)[0], AcGePoint3d(view * 17 / 800, 0, 0), "end point");
    EXPECT_EQ(record.m_option, 'p');
    EXPECT_EQ(getter.GetReachedAperture(), 20);
    EXPECT_EQ(GetShort(L"APERTURE"), 10);

    // No intersection anywhere: up to 50 (12 -> 17 ... 47 -> 50), text 11.
    SetShort(L"APERTURE", 12);
    EnterSnapMode = 2;
    InputData again;
    EXPECT_EQ(Acquire(getter, again, {L"~0,0", L""}, 1), std::vector<int>{0});
    EXPECT_EQ(getter.GetReachedAperture(), 50);
    EXPECT_EQ(GetShort(L"APERTURE"), 12);
    EXPECT_EQ(Count(L"Kein Punkt gefunden."), 1);
    EXPECT_EQ(again.m_points->length(), 0);
    EXPECT_EQ(again.m_option, '0');
}

// With the TM flag and an entity picked before, Enter on a crossing entity
// takes their extended intersection nearest to the cursor; without the flag
// the nearest point stands and the option says so.
TEST_F(LogicalPoint, EnterIntersectsWithPreviousEntity) {
    const AcDbObjectId base = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId crossing = Line(AcGePoint3d(5, 1, 0), AcGePoint3d(5, 10, 0));
    struct Case {
        Kind kind;
        bool withId;
        AcGePoint3d point;
        char option;
    };
    const Case cases[] = {
        {Kind::TM, true, {5, 0, 0}, 'p'},
        {Kind::TM, false, {5, 3, 0}, 'n'},
        {Kind::Logical, true, {5, 3, 0}, 'n'},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GetLogicalPoint> getter(MakeGetter(c.kind, L"P"));
        InputData record;
        if (c.withId) record.m_ids->append(base);
        EXPECT_EQ(Acquire(*getter, record, {L"~5,3", L""}), std::vector<int>{1});
        ExpectPoint((*record.m_points)[0], c.point, std::to_string(static_cast<int>(c.kind)));
        EXPECT_EQ(record.m_option, c.option);
        EXPECT_EQ(getter->GetPickedEntity(), crossing);
        record.m_ids->setLogicalLength(0);
    }
}

// A pick identifies the entity under it with the pick box of the user's
// APERTURE from the start; the drawing scale follows a usable entity scale
// only.
TEST_F(LogicalPoint, PickIdentifiesEntityAndScale) {
    SetShort(L"APERTURE", 25);
    const double view = ViewSize();
    // Outside the pick box of aperture 10, inside that of 25.
    const double off = view * 0.00122 * 20;
    const AcDbObjectId scaled = ScaledLine(AcGePoint3d(0, off, 0), AcGePoint3d(10, off, 0), 2.0);
    GetDimPoint getter(new Sampler(0), L"P");
    EXPECT_EQ(getter.GetReachedAperture(), 25);
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"5,0"}), std::vector<int>{1});
    EXPECT_EQ(getter.GetPickedEntity(), scaled);
    EXPECT_EQ(record.m_option, 'p');
    EXPECT_DOUBLE_EQ(DrawingScale(), 2.0);
    // The dimension getter hands the entity on, and a null id for nothing.
    EXPECT_EQ(Acquire(getter, record, {L"50,50"}), std::vector<int>{1});
    ASSERT_EQ(record.m_ids->length(), 2);
    EXPECT_EQ((*record.m_ids)[0], scaled);
    EXPECT_TRUE((*record.m_ids)[1].isNull());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    double y = 100;
    for (double bad : {0.0, -4.0, nan, std::numeric_limits<double>::infinity()}) {
        y += 10;
        const AcDbObjectId id = ScaledLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0), bad);
        GetLogicalPoint pick(new Sampler(0), L"P");
        InputData r;
        EXPECT_EQ(Acquire(pick, r, {L"5," + std::to_wstring(y)}), std::vector<int>{1});
        EXPECT_EQ(pick.GetPickedEntity(), id) << bad;
        EXPECT_DOUBLE_EQ(DrawingScale(), 2.0) << bad;
    }
}

// Enter and "mb2" take the cursor of their own prompt: the sampler had one
// on a line at an earlier prompt but none at this one, so nothing is
// snapped or taken: "mb2" asks again, Enter ends the chart as it ends LINE.
TEST_F(LogicalPoint, EnterAndMb2WithoutACursorAtThisPrompt) {
    Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    GetLogicalPoint getter(new Sampler(0), L"P");
    InputData first;
    EXPECT_EQ(Acquire(getter, first, {L"~5,0", L"5,0"}), std::vector<int>{1});
    for (const wchar_t* key : {L"", L"mb2"}) {
        InputData record;
        const int expected = *key ? GetPointBase::kAskAgain : GetPointBase::kCancelled;
        EXPECT_EQ(Acquire(getter, record, {key}, 1), std::vector<int>{expected}) << key;
        EXPECT_EQ(record.m_points->length(), 0) << key;
    }
    EXPECT_EQ(Count(L"Kein Punkt gefunden."), 0) << "Enter ends the chart without an alert";
}

// "mb2" accepts the cursor as it is; the rotation getter offers only the
// angle key and keeps the option of a pick at "0".
TEST_F(LogicalPoint, Mb2AndRotation) {
    GetLogicalPoint plain(new Sampler(0), L"P");
    InputData record;
    EXPECT_EQ(Acquire(plain, record, {L"~4,5", L"mb2"}), std::vector<int>{1});
    ExpectPoint((*record.m_points)[0], AcGePoint3d(4, 5, 0), "mb2");
    EXPECT_EQ(record.m_option, '0');
    ExpectPoint(LastPoint(), AcGePoint3d(4, 5, 0), "mb2 LASTPOINT");

    SetLast(AcGePoint3d(1, 2, 0));
    TheConfigMgr()->SetAngleKey(L"Winkel");
    GetPointDragRot rot(new Sampler(0), L"Drehen");
    InputData r;
    EXPECT_EQ(Acquire(rot, r, {L"Winkel", L"30"}), std::vector<int>{1});
    EXPECT_EQ(r.m_option, 'w');
    EXPECT_NEAR(r.m_optionValue, 30 * AcGe::kPi / 180, 1e-12);
    // The last point as it is, and LASTPOINT untouched.
    ExpectPoint((*r.m_points)[0], AcGePoint3d(1, 2, 0), "angle");
    ExpectPoint(LastPoint(), AcGePoint3d(1, 2, 0), "angle LASTPOINT");
    EXPECT_EQ(rot.GetPromptBuffer(), L"Drehen");
    // Other general keys are no keywords here, nor a number: asked again.
    InputData p;
    EXPECT_EQ(Acquire(rot, p, {L"X", L"6,7"}), (std::vector<int>{GetPointBase::kAskAgain, 1}));
    ExpectPoint((*p.m_points)[0], AcGePoint3d(6, 7, 0), "pick");
    EXPECT_EQ(p.m_option, '0');
    InputData c;
    EXPECT_EQ(Acquire(rot, c, {L"^C"}), std::vector<int>{GetPointBase::kCancelled});
    EXPECT_EQ(c.m_points->length(), 0);
}

// A drag getter shows the record's entities instead of the dummy line.
TEST_F(LogicalPoint, DragGetterDragsTheRecord) {
    const AcDbObjectId id = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    GetPointDrag drag(new Sampler(0), L"P");
    InputData record;
    record.m_ids->append(id);
    EXPECT_EQ(Acquire(drag, record, {L"3,3"}), std::vector<int>{1});
    EXPECT_EQ(drag.GetSampler()->m_dragEntities, 1);
    GetLogicalPoint plain(new Sampler(0), L"P");
    EXPECT_EQ(Acquire(plain, record, {L"3,3"}), std::vector<int>{1});
    EXPECT_EQ(plain.GetSampler()->m_dragEntities, 0);
}

TEST(EnterSnapModeStrings, TableAndDefault) {
    const wchar_t* expected[] = {L"_END", L"_MID", L"_INT", L"_CEN", L"_QUA",
                                 L"_PER", L"_TAN", L"_NOD", L"_INS", L"_NEA"};
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(EnterSnapModeString(i), expected[i]) << i;
    EXPECT_STREQ(EnterSnapModeString(-1), L"_NEA");
    EXPECT_STREQ(EnterSnapModeString(42), L"_NEA");
    EXPECT_EQ(EnterSnapMode, 9);
}

} // namespace lptest
