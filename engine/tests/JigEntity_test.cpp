// The preview jig entity base in a host session: when Start makes, takes
// back or leaves the preview, the point markers, the cursor constraints and
// the cancel.
#include <cmath>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "engine/input/JigEntity.h"
#include "JigTestKit.h"
#include "PointInputKit.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"
#include "ed/HostCommandKit.h"
#include "ed/aced.h"
#include "testsupport/ResetHooks.h"

namespace {

using jigtest::Calls;
using jigtest::LineJig;

class JigEntityTest : public PointInputTest {
protected:
    static AcDbObjectId Line(double y) {
        return Append(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(1, y, 0)));
    }
};

// The limits against the record's points and ids.
TEST_F(JigEntityTest, StartLimits) {
    struct Case {
        const char* name;
        int minPoints, maxEntities, points, ids;
        int result;
        bool makes;
    };
    const Case cases[] = {
        {"0/0 only markers", 0, 0, 0, 0, 1, false},      {"too few points", 2, 1, 1, 0, 0, false},
        {"enough points", 1, 1, 1, 0, 1, true},          {"below the maximum", 1, 2, 1, 1, 1, true},
        {"ids above the maximum", 1, 1, 2, 2, 1, false},
    };
    for (const Case& c : cases) {
        Calls calls;
        LineJig jig(c.minPoints, c.maxEntities, &calls);
        InputData record;
        for (int i = 0; i < c.points; ++i)
            record.m_points->append(AcGePoint3d(i, 0, 0));
        for (int i = 0; i < c.ids; ++i)
            record.m_ids->append(Line(100 + i));
        const int before = record.m_ids->length();
        EXPECT_EQ(jig.Start(&record), c.result) << c.name;
        EXPECT_EQ(record.m_ids->length(), before + (c.makes ? 1 : 0)) << c.name;
        EXPECT_EQ(jig.GetPreviewId().isNull(), !c.makes) << c.name;
        if (c.makes) {
            EXPECT_EQ(record.m_ids->last(), jig.GetPreviewId()) << c.name;
            EXPECT_TRUE(IsNew(jig.GetPreviewId())) << c.name << ": the append lists it as new";
        }
        EXPECT_EQ(calls.finish, 0) << c.name;
    }
}

// A second Start on the same record takes the preview back: un-erased after
// a cancel, listed as new again, finished; no second entity.
TEST_F(JigEntityTest, SecondStartTakesThePreviewBack) {
    Calls calls;
    LineJig jig(1, 1, &calls);
    InputData record;
    record.m_points->append(AcGePoint3d(1, 1, 0));
    ASSERT_EQ(jig.Start(&record), 1);
    const AcDbObjectId preview = jig.GetPreviewId();
    jig.Cancel();
    EXPECT_TRUE(IsErased(preview));
    TheGroupMgr()->ClearNewEntities();

    ASSERT_EQ(jig.Start(&record), 1);
    EXPECT_EQ(record.m_ids->length(), 1);
    EXPECT_EQ(jig.GetPreviewId(), preview);
    EXPECT_FALSE(IsErased(preview));
    EXPECT_TRUE(IsNew(preview));
    EXPECT_EQ(calls.finish, 1);

    // A cancel before anything was made does nothing.
    LineJig idle(5, 1, &calls);
    idle.Cancel();
    EXPECT_FALSE(IsErased(preview));
}

// An X of half size VIEWSIZE / 200 in red at every point of the record; the
// redraw of End wipes them.
TEST_F(JigEntityTest, PointMarkers) {
    resbuf rb{};
    ASSERT_EQ(acedGetVar(L"VIEWSIZE", &rb), RTNORM);
    const double h = rb.resval.rreal / 200;
    Calls calls;
    LineJig jig(0, 0, &calls);
    InputData record;
    record.m_points->append(AcGePoint3d(0, 0, 0));
    record.m_points->append(AcGePoint3d(10, 5, 0));
    ed::transientGraphics().clear();
    ASSERT_EQ(jig.Start(&record), 1);
    const auto& g = ed::transientGraphics();
    ASSERT_EQ(g.size(), 4u);
    ExpectPoint(g[2].from, AcGePoint3d(10 + h, 5 + h, 0), "first stroke");
    ExpectPoint(g[2].to, AcGePoint3d(10 - h, 5 - h, 0), "first stroke");
    ExpectPoint(g[3].from, AcGePoint3d(10 - h, 5 + h, 0), "second stroke");
    ExpectPoint(g[3].to, AcGePoint3d(10 + h, 5 - h, 0), "second stroke");
    for (const auto& v : g) {
        EXPECT_EQ(v.color, 1);
        EXPECT_EQ(v.highlight, 0);
    }
    jig.End();
    EXPECT_TRUE(ed::transientGraphics().empty());
}

// The option letters move the cursor, measured from the reference (UCS).
TEST_F(JigEntityTest, ApplyConstraint) {
    struct Case {
        char option;
        double value;
        AcGePoint3d cursor, want;
    };
    const AcGePoint3d ref(1, 2, 3);
    const Case cases[] = {
        {'X', 5, {7, 7, 0}, {5, 7, 3}},      {'x', 5, {7, 7, 0}, {5, 7, 3}},
        {'Y', -1, {7, 7, 0}, {7, -1, 3}},    {'l', 10, {4, 6, 0}, {7, 10, 3}},
        {'l', 10, {-2, -2, 0}, {-5, -6, 3}}, {'w', AcGe::kPi / 2, {5, 6, 3}, {1, 6, 3}},
        {'w', 0, {-3, 9, 3}, {-3, 2, 3}},    {'w', 1, {1, 2, 3}, {1, 2, 3}},
        {'p', 4, {7, 7, 0}, {7, 7, 0}},
    };
    for (const Case& c : cases) {
        Calls calls;
        LineJig jig(0, 0, &calls);
        InputData record;
        record.m_option = c.option;
        record.m_optionValue = c.value;
        jig.Start(&record);
        AcGePoint3d p = c.cursor;
        jig.ApplyConstraint(p, ref);
        ExpectPoint(p, c.want, std::string(1, c.option) + " " + std::to_string(c.value));
    }
}

// A jig that makes nothing refuses to start.
TEST_F(JigEntityTest, NothingToMakeRefuses) {
    JigEntity plain(0, 1);
    InputData record;
    EXPECT_EQ(plain.Start(&record), 0);
    EXPECT_EQ(record.m_ids->length(), 0);
    EXPECT_FALSE(plain.IsOrthoGoverned());
    EXPECT_EQ(plain.isA(), AcDbEntity::desc());
}

// A jig that reshapes the user's entity during the drag records its state
// for undo first: undo after the command gives the original shape back.
class ReshapingJig : public JigEntity {
public:
    ReshapingJig() : JigEntity(0, 0) {}
    using JigEntity::RecordForUndo;
};

AcDbObjectId gReshaped;
bool gRecordFirst = false;
const cvtest::Reset kReshapeReset([] {
    gReshaped = AcDbObjectId();
    gRecordFirst = false;
});

void MakeLineCommand() {
    TheAcadDb()->AppendEntity(gReshaped, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), false);
}

void ReshapeCommand() {
    if (gRecordFirst) ReshapingJig::RecordForUndo(gReshaped);
    AcDbDatabase* db = TheAcadDb()->GetAcDbDatabase();
    const bool was = db->undoRecording();
    db->disableUndoRecording(true);
    AcDbLine* line = nullptr;
    if (acdbOpenObject(line, gReshaped, AcDb::kForWrite) == Acad::eOk) {
        line->setEndPoint(AcGePoint3d(20, 20, 0));
        line->close();
    }
    db->disableUndoRecording(!was);
}

TEST_F(JigEntityTest, UndoAfterADragGivesTheOriginalBack) {
    acedRegCmds->addCommand(L"ENGINETESTS", L"TESTMAKELINE", L"TESTMAKELINE", ACRX_CMD_MODAL,
                            MakeLineCommand);
    acedRegCmds->addCommand(L"ENGINETESTS", L"TESTRESHAPE", L"TESTRESHAPE", ACRX_CMD_MODAL, ReshapeCommand);
    Run(L"TESTMAKELINE");
    gRecordFirst = true;
    Run(L"TESTRESHAPE");
    Run(L"_u");
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, gReshaped, AcDb::kForRead), Acad::eOk) << "only the reshaping is undone";
    ExpectPoint(line->endPoint(), AcGePoint3d(10, 0, 0), "the original shape");
    line->close();
    acedRegCmds->removeGroup(L"ENGINETESTS");
}

} // namespace
