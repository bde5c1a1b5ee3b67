// Jig point input in a host session with queued input and drag samples:
// the drag statuses, the typed options with a unit factor other than 1, the
// Enter point on the entity under the cursor, the refusal of Start, the
// value prompts' statuses, long texts, undo recording and the entity scale.
#include <cmath>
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
#include "engine/input/GetJigPoint.h"
#include "engine/input/JigLineEntities.h"
#include "engine/core/InputData.h"
#include "JigTestKit.h"
#include "PointInputKit.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"

namespace {

using jigtest::Calls;
using jigtest::LineJig;

enum class JigKind { Plain, TM, Dim, Circle, Ellipse, Trim };

GetJigPoint* MakeGetter(JigKind kind, JigEntity* jig, const wchar_t* prompt) {
    switch (kind) {
    case JigKind::Plain:
        return new GetJigPoint(jig, prompt);
    case JigKind::TM:
        return new GetJigPointTM(jig, prompt);
    case JigKind::Dim:
        return new GetJigDimPoint(jig, prompt);
    case JigKind::Circle:
        return new GetJigCirclePoint(jig, prompt);
    case JigKind::Ellipse:
        return new GetJigEllipsePoint(jig, prompt);
    case JigKind::Trim:
        return new GetJigTrimPoint(jig, prompt);
    }
    return nullptr;
}

// Value prompts that fail with the given statuses (RTNORM: ask the host).
template <class Getter> class FailingPrompts : public Getter {
public:
    FailingPrompts(JigEntity* jig, std::vector<int> statuses)
        : Getter(jig, L"Punkt"), m_statuses(std::move(statuses)) {}

protected:
    int ReadReal(int flags, double* value) override {
        if (m_calls < m_statuses.size() && m_statuses[m_calls] != RTNORM) return m_statuses[m_calls++];
        ++m_calls;
        return Getter::ReadReal(flags, value);
    }

private:
    std::vector<int> m_statuses;
    std::size_t m_calls = 0;
};

// Remembers whether undo recording was on while the preview moved.
class UndoWatchJig : public LineJig {
public:
    using LineJig::LineJig;
    void UpdatePreview(const AcGePoint3d& cursor) override {
        m_recordingDuringDrag = TheAcadDb()->GetAcDbDatabase()->undoRecording();
        LineJig::UpdatePreview(cursor);
    }
    bool m_recordingDuringDrag = true;
};

class JigPoint : public PointInputTest {
protected:
    void SetUp() override {
        PointInputTest::SetUp();
        SetLast(AcGePoint3d(1, 2, 0));
    }
};

// A line preview from (0, 0): the drag's statuses and what becomes of the
// point, the option and the preview.
TEST_F(JigPoint, DragStatuses) {
    struct Case {
        const char* name;
        std::initializer_list<std::wstring> answers;
        int code;
        int points; // in the record afterwards, the start point included
        AcGePoint3d point;
        char option;
        bool erased;
        bool preview = true;
    };
    const Case cases[] = {
        {"pick", {L"~3,4", L"5,5"}, GetPointBase::kAccepted, 2, {5, 5, 0}, 'p', false},
        {"pick without moving", {L"~3,4", L"3,4"}, GetPointBase::kAccepted, 2, {3, 4, 0}, '0', false},
        {"cancel", {L"~3,4", L"^C"}, GetPointBase::kCancelled, 1, {}, '0', true},
        {"enter on nothing", {L"~300,400", L""}, GetPointBase::kAskAgain, 1, {}, '0', false, false},
    };
    for (const Case& c : cases) {
        Calls calls;
        // Without a preview: Enter would find the preview under the cursor.
        GetJigPoint getter(new LineJig(1, c.preview ? 1 : 0, &calls), L"Endpunkt");
        InputData record;
        record.m_points->append(AcGePoint3d(0, 0, 0));
        EXPECT_EQ(Acquire(getter, record, c.answers, 1), std::vector<int>{c.code}) << c.name;
        ASSERT_EQ(record.m_ids->length(), c.preview ? 1 : 0) << c.name;
        const AcDbObjectId preview = c.preview ? (*record.m_ids)[0] : AcDbObjectId();
        EXPECT_EQ(record.m_points->length(), c.points) << c.name;
        EXPECT_EQ(record.m_option, c.option) << c.name;
        EXPECT_EQ(IsErased(preview), c.erased) << c.name;
        EXPECT_EQ(calls.cancel, c.erased ? 1 : 0) << c.name;
        EXPECT_EQ(calls.end, 1) << c.name;
        if (c.points == 2) {
            ExpectPoint((*record.m_points)[1], c.point, c.name);
            ExpectPoint(EndsOf(preview).second, c.point, std::string(c.name) + ": the preview followed");
            ExpectPoint(LastPoint(), c.point, std::string(c.name) + ": LASTPOINT");
        }
        EXPECT_EQ(m_input.remaining(), 0u) << c.name;
    }
    EXPECT_EQ(Count(L"Kein Punkt gefunden."), 1);
}

// Typed options with k = drawing scale 5 x DIMLFAC 2 = 10, from the last
// point (1, 2).
TEST_F(JigPoint, OptionsWithUnitFactor) {
    SetUnitFactor(5, 2);
    const double c30 = std::cos(AcGe::kPi / 6), s30 = std::sin(AcGe::kPi / 6);
    struct Case {
        const char* name;
        JigKind kind;
        std::initializer_list<std::wstring> answers;
        std::vector<int> codes;
        AcGePoint3d point;
        char option;
        double value; // NaN where it is not looked at
    };
    const double any = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"AX 50 Enter", JigKind::Plain, {L"AX", L"50", L"", L"~7,7", L"7,7"}, {0, 1}, {5, 7, 0}, 'X', 5},
        {"AY 30 Enter", JigKind::Plain, {L"AY", L"30", L"", L"7,7"}, {0, 1}, {7, 3, 0}, 'Y', 3},
        {"X 10 Enter", JigKind::Plain, {L"X", L"10", L"", L"7,7"}, {0, 1}, {2, 7, 0}, 'x', 2},
        {"L 20 Enter", JigKind::Plain, {L"L", L"20", L"", L"4,6"}, {0, 1}, {2.2, 3.6, 0}, 'l', 2},
        {"W 90 Enter", JigKind::Plain, {L"W", L"90", L"", L"5,6"}, {0, 1}, {1, 6, 0}, 'w', AcGe::kPi / 2},
        {"X 10 5", JigKind::Plain, {L"X", L"10", L"5"}, {1}, {2, 2.5, 0}, '0', any},
        {"Y 10 5", JigKind::Plain, {L"Y", L"10", L"5"}, {1}, {1.5, 3, 0}, '0', any},
        {"AX 10 5", JigKind::Plain, {L"AX", L"10", L"5"}, {1}, {1, 0.5, 0}, '0', any},
        {"AY 10 5", JigKind::Plain, {L"AY", L"10", L"5"}, {1}, {0.5, 1, 0}, '0', any},
        {"L 20 90", JigKind::Plain, {L"L", L"20", L"90"}, {1}, {1, 4, 0}, '0', any},
        {"W 30 40", JigKind::Plain, {L"W", L"30", L"40"}, {1}, {1 + 4 * c30, 2 + 4 * s30, 0}, '0', any},
        {"circle D 20", JigKind::Circle, {L"D", L"20"}, {1}, {2, 2, 0}, '0', any},
        {"circle R 20", JigKind::Circle, {L"R", L"20"}, {1}, {3, 2, 0}, '0', any},
        {"ellipse A 20 Enter", JigKind::Ellipse, {L"A", L"20", L"", L"7,7"}, {0, 1}, {7, 2, 0}, 'a', 2},
        {"ellipse A 20 10", JigKind::Ellipse, {L"A", L"20", L"10"}, {1}, {-1, 2, 0}, '0', any},
        {"ellipse B 10 20", JigKind::Ellipse, {L"B", L"10", L"20"}, {1}, {-1, 2, 0}, '0', any},
        {"trim A 7.5", JigKind::Trim, {L"~3,4", L"A", L"7.5"}, {1}, {3, 4, 0}, 'a', 7.5},
        {"trim R -2", JigKind::Trim, {L"~3,4", L"R", L"-2"}, {1}, {3, 4, 0}, 'r', -2},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 2, 0));
        Calls calls;
        std::unique_ptr<GetJigPoint> getter(MakeGetter(c.kind, new LineJig(0, 0, &calls), L"Punkt"));
        InputData record;
        // The ellipse's axis runs from (0, 0) to (0, 10).
        if (c.kind == JigKind::Ellipse) {
            record.m_points->append(AcGePoint3d(0, 0, 0));
            record.m_points->append(AcGePoint3d(0, 10, 0));
        }
        const int before = record.m_points->length();
        EXPECT_EQ(Acquire(*getter, record, c.answers), c.codes) << c.name;
        ASSERT_EQ(record.m_points->length(), before + 1) << c.name;
        ExpectPoint(record.m_points->last(), c.point, c.name);
        EXPECT_EQ(record.m_option, c.option) << c.name;
        if (!std::isnan(c.value)) {
            EXPECT_NEAR(record.m_optionValue, c.value, 1e-12) << c.name;
        }
        ExpectPoint(LastPoint(), c.point, std::string(c.name) + ": LASTPOINT");
        EXPECT_EQ(m_input.remaining(), 0u) << c.name;
    }
}

// The preview follows the constraint during the drag: X is held at 5.
TEST_F(JigPoint, PreviewFollowsTheConstraint) {
    SetUnitFactor(5, 2);
    Calls calls;
    GetJigPoint getter(new LineJig(1, 1, &calls), L"Endpunkt");
    InputData record;
    record.m_points->append(AcGePoint3d(0, 0, 0));
    EXPECT_EQ(Acquire(getter, record, {L"AX", L"50", L"", L"~9,8", L"^C"}), (std::vector<int>{0, 2}));
    ExpectPoint(EndsOf((*record.m_ids)[0]).second, AcGePoint3d(5, 8, 0), "constrained preview");
    EXPECT_EQ(calls.start, 2);
    EXPECT_EQ(calls.finish, 1) << "the second Start takes the preview back";
    EXPECT_EQ(calls.end, 2);
}

// Enter puts the point onto the entity under the cursor; with the TM flag
// and exactly one id in the record, onto the extended intersection.
TEST_F(JigPoint, EnterOnEntityAndIntersection) {
    const AcDbObjectId base = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId crossing = Line(AcGePoint3d(5, 1, 0), AcGePoint3d(5, 10, 0));
    struct Case {
        const char* name;
        JigKind kind;
        int ids;
        AcGePoint3d point;
        char option;
    };
    const Case cases[] = {
        {"TM one id", JigKind::TM, 1, {5, 0, 0}, 'p'},
        {"TM two ids", JigKind::TM, 2, {5, 3, 0}, 'n'},
        {"plain one id", JigKind::Plain, 1, {5, 3, 0}, 'n'},
    };
    for (const Case& c : cases) {
        Calls calls;
        std::unique_ptr<GetJigPoint> getter(MakeGetter(c.kind, new LineJig(0, 0, &calls), L"P"));
        InputData record;
        for (int i = 0; i < c.ids; ++i)
            record.m_ids->append(base);
        EXPECT_EQ(Acquire(*getter, record, {L"~5.0001,3", L""}), std::vector<int>{1}) << c.name;
        ASSERT_EQ(record.m_points->length(), 1) << c.name;
        ExpectPoint((*record.m_points)[0], c.point, c.name);
        EXPECT_EQ(record.m_option, c.option) << c.name;
        EXPECT_EQ(getter->GetPickedEntity(), crossing) << c.name;
    }
}

// A jig entity that refuses the record ends the input with an input error
// after End; nothing is asked.
TEST_F(JigPoint, StartRefusal) {
    Calls calls;
    GetJigPoint getter(new LineJig(2, 1, &calls), L"P");
    InputData record;
    m_input.push(L"5,5");
    EXPECT_EQ(getter.Acquire(&record), GetPointBase::kInputError);
    EXPECT_EQ(calls.end, 1);
    EXPECT_EQ(calls.cancel, 0);
    EXPECT_EQ(record.m_ids->length(), 0);
    EXPECT_EQ(m_input.remaining(), 1u);
}

// A cancelled value prompt ends the input and withdraws the preview; a
// failed first prompt asks again without a constraint; Enter at the second
// keeps the constraint.
TEST_F(JigPoint, ValuePromptStatuses) {
    struct Case {
        const char* name;
        std::vector<int> failures;
        std::initializer_list<std::wstring> answers;
        int code;
        char option;
        bool trim = false;
    };
    const Case cases[] = {
        {"cancel first", {}, {L"X", L"^C"}, GetPointBase::kCancelled, '0'},
        {"cancel second", {}, {L"X", L"10", L"^C"}, GetPointBase::kCancelled, '0'},
        {"error first", {RTERROR}, {L"X"}, GetPointBase::kAskAgain, '0'},
        {"error second", {RTNORM, RTERROR}, {L"X", L"10"}, GetPointBase::kAskAgain, 'x'},
        {"enter second", {}, {L"X", L"10", L""}, GetPointBase::kAskAgain, 'x'},
        {"trim length error", {RTERROR}, {L"A"}, GetPointBase::kAskAgain, '0', true},
        {"trim length none", {RTNONE}, {L"R"}, GetPointBase::kAskAgain, '0', true},
        {"trim length cancel", {}, {L"A", L"^C"}, GetPointBase::kCancelled, '0', true},
    };
    for (const Case& c : cases) {
        SetLast(AcGePoint3d(1, 2, 0));
        Calls calls;
        std::unique_ptr<GetJigPoint> made;
        if (c.trim)
            made = std::make_unique<FailingPrompts<GetJigTrimPoint>>(new LineJig(1, 1, &calls), c.failures);
        else
            made = std::make_unique<FailingPrompts<GetJigPoint>>(new LineJig(1, 1, &calls), c.failures);
        GetJigPoint& getter = *made;
        InputData record;
        record.m_points->append(AcGePoint3d(0, 0, 0));
        EXPECT_EQ(Acquire(getter, record, c.answers, 1), std::vector<int>{c.code}) << c.name;
        EXPECT_EQ(record.m_option, c.option) << c.name;
        EXPECT_EQ(record.m_points->length(), 1) << c.name;
        const bool cancelled = c.code == GetPointBase::kCancelled;
        EXPECT_EQ(calls.cancel, cancelled ? 1 : 0) << c.name;
        EXPECT_EQ(IsErased((*record.m_ids)[0]), cancelled) << c.name;
        if (c.option == 'x') {
            EXPECT_DOUBLE_EQ(record.m_optionValue, 11.0) << c.name;
        }
        EXPECT_EQ(m_input.remaining(), 0u) << c.name;
    }
}

// Long catalogue prompts and configured keys are shown whole and work.
TEST_F(JigPoint, LongPromptsAndKeys) {
    const std::wstring prompt = L"Endpunkt " + std::wstring(700, L'x') + L" 100%s";
    CvAcadDbConfig* cfg = TheConfigMgr();
    cfg->SetAbsoluteXKey(L"AbsolutesXmitSehrLangemNamenFuerDieEingabe");
    Calls calls;
    GetJigCirclePoint getter(new LineJig(0, 0, &calls), prompt.c_str());
    std::wstring list;
    getter.BuildKeywords(list);
    EXPECT_EQ(list, L"X Y AbsolutesXmitSehrLangemNamenFuerDieEingabe AY W L R D");
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"AbsolutesXmitSehrLangemNamenFuerDieEingabe", L"3", L"4"}),
              std::vector<int>{1});
    ExpectPoint((*record.m_points)[0], AcGePoint3d(3, 4, 0), "long key");
    EXPECT_NE(getter.GetPromptBuffer().find(prompt + L": X: 3.000000 Y: "), std::wstring::npos);
    EXPECT_NE(Transcript().find(prompt), std::wstring::npos) << "the jig's prompt is shown whole";
}

// Undo recording is off while the preview moves and comes back as it was.
TEST_F(JigPoint, UndoRecordingOnlyOffDuringTheDrag) {
    for (bool recording : {true, false}) {
        Db()->disableUndoRecording(!recording);
        Calls calls;
        auto* jig = new UndoWatchJig(1, 1, &calls);
        GetJigPoint getter(jig, L"P");
        InputData record;
        record.m_points->append(AcGePoint3d(0, 0, 0));
        EXPECT_EQ(Acquire(getter, record, {L"~3,4", L"5,5"}), std::vector<int>{1});
        EXPECT_FALSE(jig->m_recordingDuringDrag);
        EXPECT_EQ(Db()->undoRecording(), recording);
        // The caller's own switch, put back, leaves recording on again.
        if (!recording) Db()->disableUndoRecording(false);
        EXPECT_TRUE(Db()->undoRecording()) << recording;
    }
}

// The drawing scale follows the picked entity's scale only when that is a
// finite positive number.
TEST_F(JigPoint, PickedEntityScale) {
    const AcDbObjectId two = ScaledLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 2.0);
    Calls calls;
    GetJigDimPoint getter(new LineJig(0, 0, &calls), L"P");
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"~4,0", L"5,0"}), std::vector<int>{1});
    EXPECT_EQ(getter.GetPickedEntity(), two);
    EXPECT_DOUBLE_EQ(DrawingScale(), 2.0);
    ASSERT_EQ(record.m_ids->length(), 1);
    EXPECT_EQ((*record.m_ids)[0], two) << "the dimension getter hands the entity on";

    double y = 100;
    for (double bad :
         {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        y += 10;
        const AcDbObjectId id = ScaledLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0), bad);
        GetJigPoint pick(new LineJig(0, 0, &calls), L"P");
        InputData r;
        EXPECT_EQ(Acquire(pick, r, {L"~4," + std::to_wstring(y), L"5," + std::to_wstring(y)}),
                  std::vector<int>{1});
        EXPECT_EQ(pick.GetPickedEntity(), id) << bad;
        EXPECT_DOUBLE_EQ(DrawingScale(), 2.0) << bad;
    }
}

// What the jig drags is never the entity under the point (the line preview,
// the rectangle's four lines), so the drawing scale stays where only the
// preview lies. A point typed without a cursor at its prompt identifies at
// that point, never at the origin; Enter without a cursor ends the chart, as
// Enter ends LINE.
TEST_F(JigPoint, DraggedEntitiesAndTypedPoints) {
    const AcDbObjectId atOrigin = ScaledLine(AcGePoint3d(-5, 0, 0), AcGePoint3d(5, 0, 0), 2.0);
    struct Case {
        const char* name;
        bool rect;
        std::initializer_list<std::wstring> answers;
        int code;
        bool picksTheLine;
    };
    const Case cases[] = {
        {"line, cursor then pick there", false, {L"~10,5", L"10,5"}, GetPointBase::kAccepted, false},
        // Each accepted preview stays in the drawing: the next ends elsewhere.
        {"line, typed point", false, {L"10,-5"}, GetPointBase::kAccepted, false},
        {"rectangle, typed point", true, {L"30,5"}, GetPointBase::kAccepted, false},
        {"Enter without a cursor", false, {L""}, GetPointBase::kCancelled, false},
        {"typed point on a line", false, {L"3,0"}, GetPointBase::kAccepted, true},
    };
    for (const Case& c : cases) {
        SetUnitFactor(5, 1);
        Calls calls;
        JigEntity* jig = c.rect ? static_cast<JigEntity*>(new JigRect) : new LineJig(1, 1, &calls);
        GetJigPoint getter(jig, L"P");
        InputData record;
        record.m_points->append(AcGePoint3d(20, 20, 0));
        EXPECT_EQ(Acquire(getter, record, c.answers, 1), std::vector<int>{c.code}) << c.name;
        EXPECT_EQ(getter.GetPickedEntity(), c.picksTheLine ? atOrigin : AcDbObjectId()) << c.name;
        EXPECT_DOUBLE_EQ(DrawingScale(), c.picksTheLine ? 2.0 : 5.0) << c.name;
    }
}

// A point accepted where the last sample was (no change) identifies the
// entity at that point: null on empty space, never the entity of the
// getter's earlier pick.
TEST_F(JigPoint, NoChangeAcceptanceIdentifiesAtTheAcceptedPoint) {
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    Calls calls;
    GetJigDimPoint getter(new LineJig(0, 0, &calls), L"P");
    InputData record;
    EXPECT_EQ(Acquire(getter, record, {L"~4,0", L"5,0"}), std::vector<int>{1});
    EXPECT_EQ(Acquire(getter, record, {L"~50,50", L"50,50"}), std::vector<int>{1});
    EXPECT_EQ(Acquire(getter, record, {L"~6,0", L"6,0"}), std::vector<int>{1});
    ASSERT_EQ(record.m_ids->length(), 3);
    EXPECT_EQ((*record.m_ids)[0], line);
    EXPECT_TRUE((*record.m_ids)[1].isNull());
    EXPECT_EQ((*record.m_ids)[2], line);
}

} // namespace

namespace {

// Keyword numbers become option letters per member; any other number is
// no option, which ends the input as an error and withdraws the preview.
TEST_F(JigPoint, KeywordNumbers) {
    struct Case {
        JigKind kind;
        const char* letters; // numbers 0 to 9
    };
    const Case cases[] = {
        {JigKind::Plain, "0xyXYwl000"},  {JigKind::TM, "0xyXYwl000"},      {JigKind::Dim, "0xyXYwl000"},
        {JigKind::Circle, "0xyXYwlrd0"}, {JigKind::Ellipse, "0xyXYwlab0"}, {JigKind::Trim, "0xyXYwlar0"},
    };
    for (const Case& c : cases) {
        Calls calls;
        std::unique_ptr<GetJigPoint> getter(MakeGetter(c.kind, new LineJig(0, 0, &calls), L"P"));
        for (int n = 0; n <= 9; ++n)
            EXPECT_EQ(getter->KeywordToOption(n), c.letters[n]) << static_cast<int>(c.kind) << " " << n;
        EXPECT_EQ(getter->HandleOption('0'), GetPointBase::kInputError);
    }
}

// A jig entity governed by ORTHOMODE gets its point held to the UCS axes
// through the last point; others do not.
TEST_F(JigPoint, OrthoGovernedJig) {
    resbuf on{};
    on.restype = RTSHORT;
    on.resval.rint = 1;
    ASSERT_EQ(acedSetVar(L"ORTHOMODE", &on), RTNORM);
    for (bool governed : {true, false}) {
        SetLast(AcGePoint3d(1, 2, 0));
        Calls calls;
        GetJigPoint getter(new LineJig(1, 1, &calls, governed), L"P");
        InputData record;
        record.m_points->append(AcGePoint3d(1, 2, 0));
        EXPECT_EQ(Acquire(getter, record, {L"~10,4", L"20,3"}), std::vector<int>{1});
        const AcGePoint3d want = governed ? AcGePoint3d(20, 2, 0) : AcGePoint3d(20, 3, 0);
        ExpectPoint(record.m_points->last(), want, governed ? "governed" : "free");
        ExpectPoint(EndsOf((*record.m_ids)[0]).second, want, "the preview");
    }
}

} // namespace
