// The rectangle and polygon previews in a host session: the lines Start
// makes, takes back after a cancel or loses when the drawing refuses one,
// the rectangle along a rotated UCS, the polygon's side count and type.
#include <cmath>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/input/GetJigPoint.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLineEntities.h"
#include "PointInputKit.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"

namespace {

class JigLineEntitiesTest : public PointInputTest {
protected:
    struct Segment {
        AcGePoint3d from, to;
        bool erased = false;
        bool opened = false;
    };
    static Segment LineAt(AcDbObjectId id) {
        Segment s;
        AcDbLine* line = nullptr;
        if (acdbOpenObject(line, id, AcDb::kForRead, true) != Acad::eOk) return s;
        s = {line->startPoint(), line->endPoint(), line->isErased(), true};
        line->close();
        return s;
    }
    static AcGePoint3d Wcs(double x, double y) {
        const ads_point in = {x, y, 0};
        ads_point out = {0, 0, 0};
        acdbUcs2Wcs(in, out, false);
        return AcGePoint3d(out[0], out[1], out[2]);
    }
};

// A jig whose drawing refuses the append of one line: model space is held
// open for read while that line is made.
class JigLineEntitiesRefusingRect : public JigRect {
public:
    explicit JigLineEntitiesRefusingRect(int refused) : m_refused(refused) {}
    int LineCount() override {
        // Asked before every line: the count asked so far is the line to come.
        if (m_block) {
            m_block->close();
            m_block = nullptr;
        }
        if (m_asked++ == m_refused) acdbOpenObject(m_block, TheAcadDb()->GetModelBlockId(), AcDb::kForWrite);
        return JigRect::LineCount();
    }

private:
    int m_refused;
    int m_asked = 0;
    AcDbBlockTableRecord* m_block = nullptr;
};

// Start makes the lines once, at the first point, listed in the record and
// the jig; a cancel erases them all; the next Start brings them back as new
// entities without making more.
TEST_F(JigLineEntitiesTest, StartMakesCancelsAndTakesBack) {
    JigRect jig;
    InputData record;
    EXPECT_EQ(jig.Start(&record), 0) << "no first point";

    record.m_points->append(AcGePoint3d(1, 2, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    ASSERT_EQ(jig.GetLineIds().length(), 4);
    ASSERT_EQ(record.m_ids->length(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*record.m_ids)[i], jig.GetLineIds()[i]);
        const Segment s = LineAt(jig.GetLineIds()[i]);
        ExpectPoint(s.from, AcGePoint3d(1, 2, 0), "made at the first point");
        ExpectPoint(s.to, AcGePoint3d(1, 2, 0), "made at the first point");
    }
    EXPECT_EQ(jig.GetPreviewId(), jig.GetLineIds()[0]) << "the first line draws through the jig";

    jig.Cancel();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(LineAt(jig.GetLineIds()[i]).erased);
    TheGroupMgr()->ClearNewEntities();

    ASSERT_EQ(jig.Start(&record), 1);
    EXPECT_EQ(record.m_ids->length(), 4) << "no second set";
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(LineAt(jig.GetLineIds()[i]).erased);
        EXPECT_TRUE(IsNew(jig.GetLineIds()[i]));
    }
}

// A line the drawing refuses is lost; the others are made.
TEST_F(JigLineEntitiesTest, RefusedAppendLosesOnlyThatLine) {
    JigLineEntitiesRefusingRect jig(1);
    InputData record;
    record.m_points->append(AcGePoint3d(0, 0, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    EXPECT_EQ(jig.GetLineIds().length(), 3);
    EXPECT_EQ(record.m_ids->length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(LineAt(jig.GetLineIds()[i]).opened);
}

// In a UCS turned by 30 degrees the rectangle runs along the UCS axes; the
// drag through the jig point input leaves it as the result.
TEST_F(JigLineEntitiesTest, RectangleAlongTheUcsAxes) {
    Run(L"_ucs", {L"_z", L"30"});
    auto* jig = new JigRect;
    GetJigPoint getter(jig, L"Ecke");
    InputData record;
    record.m_points->append(Wcs(0, 0));
    // Typed and sampled points are user coordinates.
    m_input.sample(L"4,3");
    m_input.push(L"4,3");
    ASSERT_EQ(getter.Acquire(&record), GetPointBase::kAccepted);
    ASSERT_EQ(jig->GetLineIds().length(), 4);
    const AcGePoint3d corners[4] = {Wcs(0, 0), Wcs(4, 0), Wcs(4, 3), Wcs(0, 3)};
    for (int i = 0; i < 4; ++i) {
        const Segment s = LineAt(jig->GetLineIds()[i]);
        EXPECT_FALSE(s.erased);
        ExpectPoint(s.from, corners[i], "line " + std::to_string(i) + " start");
        ExpectPoint(s.to, corners[(i + 1) % 4], "line " + std::to_string(i) + " end");
    }
    // A cursor on the first point gives four degenerate lines.
    jig->UpdatePreview(Wcs(0, 0));
    for (int i = 0; i < 4; ++i) {
        const Segment s = LineAt(jig->GetLineIds()[i]);
        ExpectPoint(s.from, corners[0], "degenerate");
        ExpectPoint(s.to, corners[0], "degenerate");
    }
}

// The side count: POLYSIDES when it reads as a short, else 3.
TEST_F(JigLineEntitiesTest, PolygonSideCount) {
    resbuf shortSix{}, real{};
    shortSix.restype = RTSHORT;
    shortSix.resval.rint = 6;
    real.restype = RTREAL;
    real.resval.rreal = 6.0;
    EXPECT_EQ(JigPolygon::SidesFrom(RTNORM, shortSix), 6);
    EXPECT_EQ(JigPolygon::SidesFrom(RTERROR, shortSix), 3) << "unreadable";
    EXPECT_EQ(JigPolygon::SidesFrom(RTNORM, real), 3) << "not a short";

    SetShort(L"POLYSIDES", 7);
    JigPolygon jig;
    EXPECT_EQ(jig.LineCount(), 7);
    EXPECT_TRUE(jig.IsOrthoGoverned());
    EXPECT_FALSE(JigRect().IsOrthoGoverned());
}

// A hexagon about (1, 1) with the cursor 10 to the right: a vertex at the
// cursor, or with the polygon type set the middle of a side, the vertices
// then at 10 / cos 30 degrees.
TEST_F(JigLineEntitiesTest, HexagonByPolygonType) {
    SetShort(L"POLYSIDES", 6);
    const AcGePoint3d c(1, 1, 0);
    for (Adesk::Int16 type : {0, 1}) {
        TheCorvaneVars(AcDb::kForWrite)->SetPolygonType(type, true);
        JigPolygon jig;
        InputData record;
        record.m_points->append(c);
        ASSERT_EQ(jig.Start(&record), 1);
        ASSERT_EQ(jig.GetLineIds().length(), 6);
        jig.UpdatePreview(AcGePoint3d(11, 1, 0));
        const double radius = type ? 10 / std::cos(AcGe::kPi / 6) : 10;
        const double first = type ? AcGe::kPi / 6 : 0;
        for (int i = 0; i < 6; ++i) {
            const Segment s = LineAt(jig.GetLineIds()[i]);
            const double a = first + i * AcGe::kPi / 3, b = a + AcGe::kPi / 3;
            const std::string what = "type " + std::to_string(type) + " line " + std::to_string(i);
            ExpectPoint(s.from, c + AcGeVector3d(std::cos(a), std::sin(a), 0) * radius, what);
            ExpectPoint(s.to, c + AcGeVector3d(std::cos(b), std::sin(b), 0) * radius, what);
        }
        if (type) {
            // The middle of the last side lies at the cursor.
            const Segment s = LineAt(jig.GetLineIds()[5]);
            ExpectPoint(s.from + (s.to - s.from) / 2, AcGePoint3d(11, 1, 0), "cursor on a side");
        }
        jig.Cancel();
    }
}

} // namespace
