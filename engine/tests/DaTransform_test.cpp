// The transform service: the charts it hands over with their records, and
// the repeat of the stored transform on the work list.
#include <algorithm>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "engine/core/ChartAction.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "DaTransform.h"
#include "EngineFixture.h"
#include "engine/core/InputData.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeLine3d.h"
#include "db/AcDbLine.h"
#include "testsupport/ResetHooks.h"

namespace {

// Tests the transform service in slot 4 from two sides. Code 7 with a filled work list applies the
// stored matrix itself, so those tests store it with StoreRepeat, run the code and compare the
// lines in model space. The other requests hand a chart kind and an input record to a builder
// function; RecordChart stands in for it and notes in gHanded what it was given. The builder is
// static and outlives a single test, so the hook here sets it back to null.
const cvtest::Reset kBuilder([] { DaTransform::SetChartBuilder(nullptr); });

// What the last chart was built with.
struct Handed {
    // The three lists grow together: entry i of each belongs to the same build.
    std::vector<TransformChart> kinds;
    std::vector<int> copyFlags;
    std::vector<int> idCounts;
    int runs = 0;
};
// Global because the builder is a free function that cannot reach the fixture.
Handed gHanded;

class RecordingChart : public ChartAction {
public:
    explicit RecordingChart(InputData* input) : ChartAction(0, input, nullptr) {}
};

// Notes plain values rather than the record's pointer, because the record goes on to the chart and
// need not outlive it. The id list must not be null, though it may be empty.
ChartAction* RecordChart(TransformChart kind, InputDataTrans* input) {
    gHanded.kinds.push_back(kind);
    gHanded.copyFlags.push_back(input->m_copyFlag);
    gHanded.idCounts.push_back(input->m_ids->length());
    return new RecordingChart(input);
}

class Transform : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The global keeps its contents from one test to the next, so each test starts with an
        // empty one.
        gHanded = Handed{};
    }
    AcDbObjectId NewLine(const AcGePoint3d& a, const AcGePoint3d& b) {
        return Append(new AcDbLine(a, b), true);
    }
    void WorkList(const AcDbObjectIdArray& ids) { TheAcadDb()->AddToWorkList(&ids); }
    // With copy 1 the originals stay and copies are placed; with 0 the entities themselves move.
    // The number of steps may be zero or negative. A failed ASSERT_NE ends only this helper, not
    // the test.
    void StoreRepeat(const AcGeMatrix3d& m, int copy, int num) {
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
        ASSERT_NE(vars, nullptr);
        vars->SetRepeatTransform(m, static_cast<Adesk::Int16>(copy), num, true);
    }
    // Start points of every line of model space, sorted by x then y.
    std::vector<AcGePoint3d> LineStarts() {
        std::vector<AcGePoint3d> out;
        EXPECT_EQ(ForEachModelEntity([&](AcDbEntity* ent) {
                      if (auto* line = AcDbLine::cast(ent)) out.push_back(line->startPoint());
                  }),
                  Acad::eOk);
        // Sorting makes the result independent of the order in model space. The exact comparison
        // of x is enough for the whole numbers used here, and z is left out because the lines lie
        // at z 0.
        std::sort(out.begin(), out.end(), [](const AcGePoint3d& a, const AcGePoint3d& b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        });
        return out;
    }
    DaTransform* Service() { return static_cast<DaTransform*>(Dispatcher()->GetService(4)); }
};

TEST_F(Transform, RepeatWithCopiesPlacesEachStepFurther) {
    AcDbObjectIdArray ids;
    ids.append(NewLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    ids.append(NewLine(AcGePoint3d(0, 5, 0), AcGePoint3d(1, 5, 0)));
    WorkList(ids);
    StoreRepeat(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0)), 1, 3);

    ASSERT_NE(Service(), nullptr);
    EXPECT_EQ(Service()->Execute(7, L"arg"), 0);

    const std::vector<AcGePoint3d> starts = LineStarts();
    // Two originals plus two lines times three steps.
    ASSERT_EQ(starts.size(), 8u); // six new lines
    for (int step = 0; step < 4; ++step) {
        // Sorted by x, then y, each step fills two neighbouring places. Step 2 is at indexes 4 and
        // 5, with the points (20, 0) and (20, 5); step 0 is the untouched originals.
        EXPECT_EQ(starts[2 * step], AcGePoint3d(10.0 * step, 0, 0)) << step;
        EXPECT_EQ(starts[2 * step + 1], AcGePoint3d(10.0 * step, 5, 0)) << step;
    }
}

TEST_F(Transform, RepeatCountsZeroAndNegative) {
    const AcDbObjectId line = NewLine(AcGePoint3d(2, 1, 0), AcGePoint3d(3, 1, 0));
    AcDbObjectIdArray ids;
    ids.append(line);
    WorkList(ids);

    // Count 0: nothing happens, the request is done.
    StoreRepeat(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0)), 1, 0);
    EXPECT_EQ(Service()->Execute(7, L"arg"), 0);
    EXPECT_EQ(LineStarts().size(), 1u);

    // Count -2 with copies: a mirrored copy at one step, and one at two
    // steps (mirrored twice, back in place).
    AcGeMatrix3d mirror;
    // The axis is the y axis, so a start of (2, 1) goes to (-2, 1) and a second mirroring brings
    // it back to (2, 1).
    mirror.setToMirroring(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0)));
    StoreRepeat(mirror, 1, -2);
    // The work list is not filled again, so this run also relies on the one with count 0 having
    // left it in place.
    EXPECT_EQ(Service()->Execute(7, L"arg"), 0);
    const std::vector<AcGePoint3d> starts = LineStarts();
    // A mirroring is its own inverse, so the points do not show in which direction the steps go;
    // what is checked is that -2 gives two copies beside the original.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], AcGePoint3d(-2, 1, 0));
    EXPECT_EQ(starts[1], AcGePoint3d(2, 1, 0));
    EXPECT_EQ(starts[2], AcGePoint3d(2, 1, 0));
}

TEST_F(Transform, RepeatWithoutCopyMovesTheSameEntities) {
    const AcDbObjectId line = NewLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectIdArray ids;
    ids.append(line);
    WorkList(ids);
    StoreRepeat(AcGeMatrix3d::translation(AcGeVector3d(1, 0, 0)), 0, 3);
    EXPECT_EQ(Service()->Execute(7, L"arg"), 0);
    // Step i moves on by i steps: 1 + 2 + 3.
    const std::vector<AcGePoint3d> starts = LineStarts();
    // Still one line, because without copies each step moves the same entity on from where the
    // last one left it: 1, then 3, then 6.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], AcGePoint3d(6, 0, 0));
}

TEST_F(Transform, CodesHandTheirChartAndCopyFlag) {
    DaTransform::SetChartBuilder(RecordChart);
    struct Case {
        int code;
        bool workList;
        TransformChart kind;
        int copy;
    };
    // The work list decides between the two kinds of a code: code 0 gives kMoveList with entities
    // and kMoveEnt without. Code 7 appears only with an empty list, since with a filled one it
    // carries out the transform and builds no chart.
    const Case cases[] = {
        {0, true, TransformChart::kMoveList, 0},   {0, false, TransformChart::kMoveEnt, 0},
        {1, true, TransformChart::kMoveList, 1},   {2, true, TransformChart::kRotateList, 0},
        {3, false, TransformChart::kRotateEnt, 1}, {4, true, TransformChart::kMirrorList, 0},
        {5, false, TransformChart::kMirrorEnt, 1}, {6, true, TransformChart::kNCopyList, 1},
        {6, false, TransformChart::kNCopy, 1},     {8, true, TransformChart::kScaleList, 0},
        {8, false, TransformChart::kScale, 0},     {7, false, TransformChart::kRepeat, 1},
    };
    const AcDbObjectId line = NewLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    StoreRepeat(AcGeMatrix3d::kIdentity, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Without this the line from the first row would still be listed in the second, which
        // would then get kMoveList instead of kMoveEnt.
        TheAcadDb()->ClearWorkList(false);
        if (c.workList) {
            AcDbObjectIdArray ids;
            ids.append(line);
            WorkList(ids);
        }
        // Emptied for each row, so that index 0 is this row's chart and a second build would show
        // up in the size.
        gHanded = Handed{};
        // Goes through the dispatcher, where 1004 leads to the same service that GetService
        // returns for 4.
        Dispatcher()->Dispatch(1004, c.code, L"arg");
        ASSERT_EQ(gHanded.kinds.size(), 1u);
        EXPECT_EQ(gHanded.kinds[0], c.kind);
        EXPECT_EQ(gHanded.copyFlags[0], c.copy);
        EXPECT_EQ(gHanded.idCounts[0], c.workList ? 1 : 0);
    }
    EXPECT_EQ(Count(L"Not implemented yet"), 0);
}

TEST_F(Transform, MissingChartAndUnknownCodesSayNotImplemented) {
    // The charts are not there: each code says so, and nothing is left over
    // (the sanitizer sees a record that is not freed).
    DaTransform::SetChartBuilder(nullptr);
    Dispatcher()->Dispatch(1004, 0, L"arg");
    EXPECT_EQ(Count(L"Not implemented yet"), 1);
    // 1 stands for a known code whose chart is missing, and the service gives the message itself;
    // 2 stands for an unknown code and is returned without one.
    EXPECT_EQ(Service()->Execute(0, L"arg"), 1);
    EXPECT_EQ(Service()->Execute(7, L"arg"), 1);
    EXPECT_EQ(Service()->Execute(9, L"arg"), 2);
    EXPECT_EQ(Service()->Execute(-1, L"arg"), 2);
    // Unknown codes answer 2 to the dispatcher, which alerts; legacy 16/0
    // reaches the service too.
    Dispatcher()->Dispatch(16, 0, L"arg");
    // The four are the dispatched code 0, the direct codes 0 and 7, and the dispatched 16/0. The
    // two answers of 2 add nothing, as they did not pass through the dispatcher.
    EXPECT_EQ(Count(L"Not implemented yet"), 4);
}

} // namespace
