// The dimension previews in a host session: what a new dimension gets
// (kind, style, linetype, text mode, scale), the finish that follows a
// changed DimType with the same id, the preview that follows the cursor,
// and the refusals (parallel lines, an arc off the UCS plane).
#include <cmath>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "PointInputKit.h"
#include "engine/core/EngineCatalog.h"
#include "engine/input/JigDims.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"

namespace {

using AcGe::kPi;

class JigDimsTest : public PointInputTest {
protected:
    static void SetDimType(int type) {
        TheCorvaneVars(AcDb::kForWrite)->SetDimType(static_cast<CorvaneVars::DimType>(type), true);
    }
    void SetDimupt(bool on) { Db()->setDimupt(on); }
    static void Points(InputData& record, std::initializer_list<AcGePoint3d> points) {
        for (const AcGePoint3d& p : points)
            record.m_points->append(p);
    }
    // The two-point record as the dimension point getter leaves it.
    static void TwoPoints(InputData& record, const AcGePoint3d& a, const AcGePoint3d& b) {
        Points(record, {a, b});
        record.m_ids->append(AcDbObjectId());
        record.m_ids->append(AcDbObjectId());
    }
    int Alerts(int number) const { return Count(L"** " + DrafterText(number) + L" **"); }
    // The dimension open for read (the test closes it).
    static AcDbDimension* Open(AcDbObjectId id) {
        AcDbDimension* dim = nullptr;
        EXPECT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        return dim;
    }
};

// A two-point dimension over DimType and DIMUPT: aligned or rotated, the
// current style, CONTINUOUS, the text mode of DIMUPT and the drawing scale.
// Taken back after DimType changed, it changes kind and keeps its id.
TEST_F(JigDimsTest, TwoPointDimensionFollowsTheSettingsAndKeepsItsIdOnFinish) {
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    for (int type : {0, 1})
        for (bool upt : {false, true}) {
            const std::string what = "DimType " + std::to_string(type) + " DIMUPT " + std::to_string(upt);
            SetDimType(type);
            SetDimupt(upt);
            Jig2PointDim2 jig;
            InputData record;
            TwoPoints(record, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0));
            ASSERT_EQ(jig.Start(&record), 1) << what;
            ASSERT_EQ(record.m_ids->length(), 3) << what;
            const AcDbObjectId id = record.m_ids->at(2);
            AcDbDimension* dim = Open(id);
            ASSERT_NE(dim, nullptr) << what;
            EXPECT_EQ(dim->isA(), type ? AcDbRotatedDimension::desc() : AcDbAlignedDimension::desc()) << what;
            EXPECT_EQ(dim->dimensionStyle(), Db()->dimstyle()) << what;
            EXPECT_EQ(dim->isUsingDefaultTextPosition(), !upt) << what;
            EXPECT_DOUBLE_EQ(EngineProtocolsOf(dim)->GetEntityScale(dim), 2.0) << what;
            AcDbLinetypeTableRecord* lt = nullptr;
            ASSERT_EQ(acdbOpenObject(lt, dim->linetypeId(), AcDb::kForRead), Acad::eOk) << what;
            std::wstring name;
            lt->getName(name);
            EXPECT_EQ(name, L"Continuous") << what;
            lt->close();
            dim->close();

            // The other kind after the settings changed: the same id.
            SetDimType(1 - type);
            ASSERT_EQ(jig.Start(&record), 1) << what;
            EXPECT_EQ(record.m_ids->length(), 3) << what;
            dim = Open(id);
            ASSERT_NE(dim, nullptr) << what;
            EXPECT_EQ(dim->isA(), type ? AcDbAlignedDimension::desc() : AcDbRotatedDimension::desc()) << what;
            EXPECT_EQ(dim->isUsingDefaultTextPosition(), !upt) << what;
            if (auto* rotated = AcDbRotatedDimension::cast(dim)) {
                EXPECT_DOUBLE_EQ(rotated->rotation(), TheAcadDb()->GetUcsDimAngle()) << what;
                ExpectPoint(rotated->xLine2Point(), AcGePoint3d(10, 5, 0), what);
            }
            dim->close();
        }
}

// A finish that the host refuses leaves the old dimension as it was (and
// frees the replacement: the sanitizer build sees a leak).
class JigDimsRefusingJig : public Jig2PointDim2 {
protected:
    Acad::ErrorStatus HandOver(AcDbDimension*, AcDbDimension*) override { return Acad::eWasOpenedForWrite; }
};

TEST_F(JigDimsTest, RefusedHandOverKeepsTheOldDimension) {
    SetDimType(0);
    JigDimsRefusingJig jig;
    InputData record;
    TwoPoints(record, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    SetDimType(1);
    ASSERT_EQ(jig.Start(&record), 1);
    AcDbDimension* dim = Open(record.m_ids->at(2));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->isA(), AcDbAlignedDimension::desc());
    dim->close();
}

// The chain members are rotated whatever DimType says, with the default
// text position; their finish changes no kind.
TEST_F(JigDimsTest, ChainMembersAreRotatedWithDefaultText) {
    SetDimType(0);
    SetDimupt(true);
    const std::unique_ptr<Jig2PointDim2> jigs[] = {std::make_unique<JigContinueDim>(),
                                                   std::make_unique<JigNCDim>()};
    for (const auto& jig : jigs) {
        InputData record;
        TwoPoints(record, AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0));
        ASSERT_EQ(jig->Start(&record), 1);
        ASSERT_EQ(jig->Start(&record), 1);
        AcDbDimension* dim = Open(record.m_ids->at(2));
        ASSERT_NE(dim, nullptr);
        auto* rotated = AcDbRotatedDimension::cast(dim);
        ASSERT_NE(rotated, nullptr);
        // Along the two points, as DimType is aligned.
        EXPECT_NEAR(rotated->rotation(), kPi / 2, 1e-12);
        EXPECT_TRUE(rotated->isUsingDefaultTextPosition());
        dim->close();
    }
}

// The dimension line follows the cursor; with DIMUPT off the text keeps
// its default place, with DIMUPT on it goes to the cursor.
TEST_F(JigDimsTest, TextFollowsTheCursorOnlyWithDimupt) {
    SetDimType(1);
    for (bool upt : {false, true}) {
        SetDimupt(upt);
        Jig2PointDim2 jig;
        InputData record;
        TwoPoints(record, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
        ASSERT_EQ(jig.Start(&record), 1);
        jig.UpdatePreview(AcGePoint3d(4, 7, 0));
        AcDbDimension* dim = Open(record.m_ids->at(2));
        ASSERT_NE(dim, nullptr);
        auto* rotated = AcDbRotatedDimension::cast(dim);
        ASSERT_NE(rotated, nullptr);
        ExpectPoint(rotated->dimLinePoint(), AcGePoint3d(4, 7, 0), "dimension line");
        EXPECT_EQ(rotated->textPosition().isEqualTo(AcGePoint3d(4, 7, 0)), upt) << upt;
        dim->close();
    }
}

// X or Y by the leader's angle from the horizontal direction.
TEST_F(JigDimsTest, OrdinateMeasuresXOnlyForLeadersAcross) {
    struct Case {
        AcGePoint3d cursor;
        bool x;
    };
    const Case cases[] = {
        {{1, 5, 0}, true},
        {{5, 5, 0}, false},
        {{-5, 5, 0}, true},
        {{5, 0, 0}, false},
        {{-5, -5, 0}, false},
        {{5, -5, 0}, true},
        {{0, -5, 0}, true},
        {{-5, 1, 0}, false},
        // A diagonal missed by rounding (as a point carried through a UCS
        // misses it) still takes its border's axis.
        {{5 - 1e-12, 5, 0}, false},
        {{5, -5 + 1e-12, 0}, true},
        {{-5, 5 - 1e-12, 0}, true},
        {{-5 + 1e-12, -5, 0}, false},
        // A leader of no length (up to rounding) has no direction: the datum
        // stays, whichever it was.
        {{1e-13, -1e-13, 0}, false},
        {{0, -5, 0}, true},
        {{1e-13, -1e-13, 0}, true},
        {{0, 0, 0}, true},
    };
    JigOrdDim jig;
    EXPECT_TRUE(jig.IsOrthoGoverned());
    InputData record;
    Points(record, {AcGePoint3d(0, 0, 0)});
    record.m_ids->append(AcDbObjectId());
    ASSERT_EQ(jig.Start(&record), 1);
    ASSERT_EQ(record.m_ids->length(), 2);
    for (const Case& c : cases) {
        jig.UpdatePreview(c.cursor);
        AcDbDimension* dim = Open(record.m_ids->at(1));
        ASSERT_NE(dim, nullptr);
        auto* ord = AcDbOrdinateDimension::cast(dim);
        ASSERT_NE(ord, nullptr);
        EXPECT_EQ(bool(ord->isUsingXAxis()), c.x) << c.cursor.x << "," << c.cursor.y;
        ExpectPoint(ord->leaderEndPoint(), c.cursor, "leader end");
        dim->close();
    }
}

// A circle dimensioned aligned shows the diameter across the cursor
// direction, and the record's first two points follow; rotated, the
// diameter along the dimension direction.
TEST_F(JigDimsTest, CircleDiameterAcrossOrAlongTheCursor) {
    const AcDbObjectId circle = Append(new AcDbCircle(AcGePoint3d(10, 0, 0), AcGeVector3d::kZAxis, 5));
    SetDimType(0);
    {
        JigEntityDim jig;
        InputData record;
        record.m_ids->append(circle);
        ASSERT_EQ(jig.Start(&record), 1);
        ASSERT_EQ(record.m_points->length(), 2);
        jig.UpdatePreview(AcGePoint3d(10, 20, 0));
        ExpectPoint(record.m_points->at(0), AcGePoint3d(15, 0, 0), "first", 1e-9);
        ExpectPoint(record.m_points->at(1), AcGePoint3d(5, 0, 0), "second", 1e-9);
        jig.UpdatePreview(AcGePoint3d(30, 0, 0));
        ExpectPoint(record.m_points->at(0), AcGePoint3d(10, -5, 0), "first", 1e-9);
        ExpectPoint(record.m_points->at(1), AcGePoint3d(10, 5, 0), "second", 1e-9);
        AcDbDimension* dim = Open(record.m_ids->at(1));
        ASSERT_NE(dim, nullptr);
        auto* aligned = AcDbAlignedDimension::cast(dim);
        ASSERT_NE(aligned, nullptr);
        ExpectPoint(aligned->xLine1Point(), AcGePoint3d(10, -5, 0), "ext line 1", 1e-9);
        ExpectPoint(aligned->dimLinePoint(), AcGePoint3d(30, 0, 0), "dimension line");
        dim->close();
    }
    SetDimType(1);
    JigEntityDim jig;
    InputData record;
    record.m_ids->append(circle);
    ASSERT_EQ(jig.Start(&record), 1);
    jig.UpdatePreview(AcGePoint3d(10, 20, 0));
    ExpectPoint(record.m_points->at(0), AcGePoint3d(15, 0, 0), "first", 1e-9);
    ExpectPoint(record.m_points->at(1), AcGePoint3d(5, 0, 0), "second", 1e-9);
}

// Line: its ends become the record's points; arc: radius (style kind 4,
// text user-set) or, with DimBow, the angle; an arc off the UCS plane:
// alert 280 and nothing; any other entity: nothing.
TEST_F(JigDimsTest, EntityDimensionByKind) {
    SetDimType(1);
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(8, 6, 0));
    const AcDbObjectId arc = Append(new AcDbArc(AcGePoint3d(0, 0, 0), 5, 0, kPi / 2));
    const AcDbObjectId tilted =
        Append(new AcDbArc(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, 5, 0, kPi / 2));
    const AcDbObjectId xline = Append(new AcDbXline());
    struct Case {
        AcDbObjectId id;
        bool bow;
        AcRxClass* kind;
    };
    const Case cases[] = {
        {line, false, AcDbRotatedDimension::desc()},
        {arc, false, AcDbRadialDimension::desc()},
        {arc, true, AcDb3PointAngularDimension::desc()},
        {tilted, false, nullptr},
        {xline, false, nullptr},
    };
    for (const Case& c : cases) {
        TheCorvaneVars(AcDb::kForWrite)->SetDimBow(c.bow ? 1 : 0, true);
        JigEntityDim jig;
        InputData record;
        record.m_ids->append(c.id);
        EXPECT_EQ(jig.Start(&record), c.kind ? 1 : 0);
        if (!c.kind) {
            EXPECT_EQ(record.m_ids->length(), 1);
            continue;
        }
        ASSERT_EQ(record.m_ids->length(), 2);
        ASSERT_EQ(record.m_points->length(), 2);
        AcDbDimension* dim = Open(record.m_ids->at(1));
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->isA(), c.kind);
        if (c.kind == AcDbRadialDimension::desc()) {
            EXPECT_FALSE(dim->isUsingDefaultTextPosition());
        }
        dim->close();
    }
    EXPECT_EQ(Alerts(280), 1);
}

// Two parallel lines give no angle; two lines meeting give one made from
// their directions.
TEST_F(JigDimsTest, TwoLineAngleRefusesParallelLines) {
    const AcDbObjectId a = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId b = Line(AcGePoint3d(0, 5, 0), AcGePoint3d(-10, 5, 0));
    const AcDbObjectId c = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0));
    Jig2LineAngDim parallel;
    InputData record;
    record.m_ids->append(a);
    record.m_ids->append(b);
    EXPECT_EQ(parallel.Start(&record), 0);
    EXPECT_EQ(record.m_ids->length(), 2);

    Jig2LineAngDim meeting;
    InputData good;
    good.m_ids->append(a);
    good.m_ids->append(c);
    ASSERT_EQ(meeting.Start(&good), 1);
    meeting.UpdatePreview(AcGePoint3d(3, 3, 0));
    AcDbDimension* dim = Open(good.m_ids->at(2));
    ASSERT_NE(dim, nullptr);
    auto* ang = AcDb2LineAngularDimension::cast(dim);
    ASSERT_NE(ang, nullptr);
    ExpectPoint(ang->arcPoint(), AcGePoint3d(3, 3, 0), "arc point");
    double value = 0;
    ASSERT_EQ(ang->measurement(value), Acad::eOk);
    EXPECT_NEAR(value, kPi / 2, 1e-9);
    dim->close();
}

// One jig serves an arc and then two lines: the arc's dimension is id 1
// and a repeated Start takes it back; the two lines then get a dimension
// of their own as id 2 (the second line is no "dimension made before").
TEST_F(JigDimsTest, ThreePointAngleLimitFollowsTheRecord) {
    const AcDbObjectId arc = Append(new AcDbArc(AcGePoint3d(0, 0, 0), 5, 0, kPi / 2));
    const AcDbObjectId a = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId b = Line(AcGePoint3d(1, 1, 0), AcGePoint3d(10, 10, 0));
    Jig3PointAngDim jig;
    InputData onArc;
    onArc.m_ids->append(arc);
    ASSERT_EQ(jig.Start(&onArc), 1);
    ASSERT_EQ(onArc.m_ids->length(), 2);
    ASSERT_EQ(jig.Start(&onArc), 1);
    EXPECT_EQ(onArc.m_ids->length(), 2);

    InputData lines;
    lines.m_ids->append(a);
    lines.m_ids->append(b);
    ASSERT_EQ(jig.Start(&lines), 1);
    ASSERT_EQ(lines.m_ids->length(), 3);
    EXPECT_EQ(jig.GetPreviewId(), lines.m_ids->at(2));
    AcDbDimension* dim = Open(lines.m_ids->at(2));
    ASSERT_NE(dim, nullptr);
    auto* ang = AcDb3PointAngularDimension::cast(dim);
    ASSERT_NE(ang, nullptr);
    // The apex where the lines meet; the far ends of both.
    ExpectPoint(ang->centerPoint(), AcGePoint3d(0, 0, 0), "centre", 1e-9);
    ExpectPoint(ang->xLine1Point(), AcGePoint3d(10, 0, 0), "first", 1e-9);
    ExpectPoint(ang->xLine2Point(), AcGePoint3d(10, 10, 0), "second", 1e-9);
    dim->close();
}

} // namespace
