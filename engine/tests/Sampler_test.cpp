// The drag samplers: which entities a drag shows, the callback through the
// active sampler, the rubber bands and the trim drag.
#include <cmath>
#include <memory>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"
#include "ed/aced.h"

namespace {

using AcGe::kPi;

// The vectors drawn in exclusive-or ink that are on the screen.
std::vector<ed::GrVector> XorVectors() {
    std::vector<ed::GrVector> out;
    // An exclusive-or vector drawn a second time at the same place goes off the screen again, so a
    // rubber band that a sampler forgot to take back shows up here as an extra entry.
    for (const ed::GrVector& v : ed::transientGraphics())
        if (v.color == -1) out.push_back(v);
    return out;
}

// The drags below read their input from the m_input queue: sample is a cursor move without a pick,
// push is the pick that ends the drag with RTNORM, enter ends it with RTNONE and cancel with
// RTCAN. The queue has to be filled before Drag is called.
class Samplers : public EngineTest {
protected:
    AcDbObjectId NewLine(const AcGePoint3d& from, const AcGePoint3d& to, AcDbObjectId layer = {}) {
        auto* line = new AcDbLine(from, to);
        // The layer is set while the line is still outside the database. A null id leaves the line
        // on the layer it gets by default.
        if (!layer.isNull()) line->setLayer(layer);
        return Append(line);
    }
    AcDbObjectId LockedLayer() {
        AcDbObjectId id;
        TheAcadDb()->CreateLayer(L"GESPERRT", id);
        AcDbLayerTableRecord* layer = nullptr;
        EXPECT_EQ(acdbOpenObject(layer, id, AcDb::kForWrite), Acad::eOk);
        layer->setIsLocked(true);
        // The record has to be closed before a drag looks at the layer; while it is open for
        // write, other opens of it fail.
        layer->close();
        return id;
    }
    static AcGePoint3d Wcs(const AcGePoint3d& ucs) {
        const ads_point p = {ucs.x, ucs.y, ucs.z};
        ads_point q = {0, 0, 0};
        // The last argument false converts a point, not a displacement, so the origin of the UCS
        // counts as well as its rotation.
        acdbUcs2Wcs(p, q, false);
        return {q[0], q[1], q[2]};
    }
    // The ends come back through references because ASSERT_EQ can only stand in a function
    // returning void.
    static void LineEnds(AcDbObjectId id, AcGePoint3d& start, AcGePoint3d& end) {
        AcDbLine* line = nullptr;
        ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
        start = line->startPoint();
        end = line->endPoint();
        line->close();
    }
};

TEST_F(Samplers, DragShowsOnlyTheFirstMaxEchoEntitiesYetTheRecordKeepsAll) {
    TheConfigMgr()->SetMaxSamplerEntities(3);
    InputData record;
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < 10; ++i) {
        ids.push_back(NewLine(AcGePoint3d(0, i, 0), AcGePoint3d(1, i, 0)));
        record.m_ids->append(ids.back());
    }
    record.m_points->append(AcGePoint3d(0, 0, 0));
    SamplerMoveEntities sampler;
    sampler.m_dragEntities = 1;
    sampler.SetInput(&record, L"mb2", L"\nZielpunkt: ");
    // The count before the drag is the yardstick for the check after it: the drag has to free the
    // selection set it built, as the host has only a limited number of them.
    const int sets = ed::selectionSetCount();
    m_input.sample(L"5,0").push(L"6,1");

    EXPECT_EQ(sampler.Drag(), RTNORM);
    EXPECT_EQ(ed::lastDragSet(), (std::vector<AcDbObjectId>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(record.m_ids->length(), 10);
    EXPECT_TRUE(sampler.m_cursorPoint.isEqualTo(AcGePoint3d(6, 1, 0)));
    EXPECT_EQ(ed::selectionSetCount(), sets);
    EXPECT_NE(Transcript().find(L"Zielpunkt: "), std::wstring::npos);
}

TEST_F(Samplers, EntitiesOnLockedLayersAreLeftOutAndCounted) {
    const AcDbObjectId locked = LockedLayer();
    InputData record;
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(NewLine(AcGePoint3d(0, i, 0), AcGePoint3d(1, i, 0), i % 2 ? locked : AcDbObjectId()));
        record.m_ids->append(ids.back());
    }
    Sampler sampler(0);
    sampler.m_dragEntities = 1;
    sampler.SetInput(&record, L"mb2", L"\nPunkt: ");
    m_input.push(L"2,2");

    EXPECT_EQ(sampler.Drag(), RTNORM);
    EXPECT_EQ(ed::lastDragSet(), (std::vector<AcDbObjectId>{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(Count(L"2 Elemente liegen auf gesperrten Layern und werden nicht gezogen.\n"), 1);
    EXPECT_EQ(record.m_ids->length(), 5);
}

TEST_F(Samplers, WithoutEntitiesTheDummyLineIsDraggedAndErasedOnEveryPath) {
    InputData record;
    Sampler sampler(0);
    sampler.SetInput(&record, L"mb2", L"\nPunkt: ");
    const int sets = ed::selectionSetCount();
    m_input.cancel();
    EXPECT_EQ(sampler.Drag(), RTCAN);
    ASSERT_EQ(ed::lastDragSet().size(), 1u);
    AcDbEntity* dummy = nullptr;
    // The last argument opens erased objects too. Without it the open would fail, since the dummy
    // line is expected to be erased by now.
    ASSERT_EQ(acdbOpenObject(dummy, ed::lastDragSet()[0], AcDb::kForRead, true), Acad::eOk);
    EXPECT_TRUE(dummy->isErased());
    dummy->close();
    EXPECT_TRUE(TheAcadDb()->GetDummyLineId().isNull());
    EXPECT_EQ(ed::selectionSetCount(), sets);

    // An id without an entity name ends the drag before anything is shown,
    // and the set is freed all the same.
    record.m_ids->append(AcDbObjectId());
    sampler.m_dragEntities = 1;
    EXPECT_EQ(sampler.Drag(), RTERROR);
    EXPECT_EQ(ed::selectionSetCount(), sets);
    EXPECT_TRUE(TheAcadDb()->GetDummyLineId().isNull());
}

TEST_F(Samplers, CallbackReachesTheActiveSamplerAndADestroyedOneStopsBeingActive) {
    InputData record;
    record.m_points->append(AcGePoint3d(1, 1, 0));
    // On the heap, so that the test can choose the moment of destruction and look at the
    // dispatcher afterwards.
    auto* sampler = new SamplerMoveEntities;
    sampler->SetInput(&record, L"mb2", L"\nZiel: ");
    m_input.push(L"2,2");
    ASSERT_EQ(sampler->Drag(), RTNORM);
    // The sampler stays active after Drag has returned; its destructor is what clears the
    // dispatcher's pointer. Otherwise the next callback would reach a deleted object.
    EXPECT_EQ(Dispatcher()->GetActiveSampler(), sampler);

    ads_point cursor = {4, 5, 0};
    ads_matrix m;
    // The callback is called by hand, as the host would during a drag. The base point is (1,1) and
    // the cursor (4,5), so the last column of the matrix holds the move (3,4) and the rest stays
    // the identity.
    ASSERT_EQ(SamplerDragCallback(cursor, m), RTNORM);
    EXPECT_DOUBLE_EQ(m[0][3], 3);
    EXPECT_DOUBLE_EQ(m[1][3], 4);
    EXPECT_DOUBLE_EQ(m[0][0], 1);

    delete sampler;
    EXPECT_EQ(Dispatcher()->GetActiveSampler(), nullptr);
    EXPECT_EQ(SamplerDragCallback(cursor, m), RTNONE);

    // Also one made active directly by whoever holds it.
    sampler = new SamplerMoveEntities;
    Dispatcher()->SetActiveSampler(sampler);
    delete sampler;
    EXPECT_EQ(Dispatcher()->GetActiveSampler(), nullptr);
}

TEST_F(Samplers, MoveConstrainedByTheRecordsOption) {
    InputData record;
    record.m_points->append(AcGePoint3d(1, 1, 0));
    SamplerMoveEntities sampler;
    sampler.SetInput(&record, L"mb2", L"\nZiel: ");
    // Enter ends the drag at once with RTNONE. The transforms are then asked for directly, with
    // exact cursor points instead of queued samples.
    m_input.enter();
    ASSERT_EQ(sampler.Drag(), RTNONE);
    struct Case {
        char option;
        double value;
        AcGePoint3d cursor;
        AcGeVector3d move;
    };
    // From the base point (1,1) the free move to (4,5) is (3,4). X and Y values are coordinates,
    // not distances: x held at 7 gives 7 - 1 = 6, y held at -1 gives -1 - 1 = -2. Length 10
    // stretches (3,4), which is 5 long, to (6,8). The ray at 90 degrees keeps just the part of
    // (3,4) along it, (0,4). The option letter counts in either case, as X and y show.
    const Case cases[] = {
        {'0', 0, {4, 5, 0}, {3, 4, 0}},
        {'X', 7, {4, 5, 0}, {6, 4, 0}},
        {'y', -1, {4, 5, 0}, {3, -2, 0}},
        {'l', 10, {4, 5, 0}, {6, 8, 0}},      // the cursor's direction at length 10
        {'w', kPi / 2, {4, 5, 0}, {0, 4, 0}}, // held on the ray at 90 degrees
    };
    for (const Case& c : cases) {
        // The option is changed after SetInput and Drag and still takes effect, so the sampler has
        // to read it from the record at the time of the transform and not keep an earlier value.
        record.m_option = c.option;
        record.m_optionValue = c.value;
        AcGeMatrix3d xform;
        ASSERT_EQ(sampler.CursorToTransform(c.cursor, xform), RTNORM);
        EXPECT_TRUE(xform.translation().isEqualTo(c.move)) << c.option;
    }
}

TEST_F(Samplers, MoveRotateAndSymbolTransforms) {
    struct Case {
        const char* name;
        Sampler* sampler;
        std::vector<AcGePoint3d> points;
        short ortho;
        AcGePoint3d cursor;
        AcGePoint3d from, to; // a point of the dragged entities and where it shows
    };
    // In moverot (1,0) first moves by (10,0) to (11,0); the cursor is straight above (10,0), and
    // the quarter turn about that point gives (10,1). With ortho the cursor lies (3,4) from the
    // centre, nearer to the vertical, so the result is the same. For moverotsym the point one unit
    // right of the waiting place lands at (3,3) and turns about (2,3) to (2,4). Without any point,
    // movesym puts the waiting place itself on the cursor.
    const Case cases[] = {
        // Moved by (second - first), then turned about the second point.
        {"moverot",
         new SamplerMoveRotEntities,
         {{0, 0, 0}, {10, 0, 0}},
         0,
         {10, 5, 0},
         {1, 0, 0},
         {10, 1, 0}},
        {"moverot ortho",
         new SamplerMoveRotEntities,
         {{0, 0, 0}, {10, 0, 0}},
         1,
         {13, 4, 0},
         {1, 0, 0},
         {10, 1, 0}},
        // The symbol waits at (-1000, -1000) and turns about the one point.
        {"moverotsym", new SamplerMoveRotSym, {{2, 3, 0}}, 0, {2, 8, 0}, {-999, -1000, 0}, {2, 4, 0}},
        {"movesym", new SamplerMoveSym, {}, 0, {4, 5, 0}, {-1000, -1000, 0}, {4, 5, 0}},
    };
    for (const Case& c : cases) {
        // Takes over the sampler made in the table, so each entry can be used for one pass only.
        std::unique_ptr<Sampler> sampler(c.sampler);
        InputData record;
        for (const AcGePoint3d& p : c.points)
            record.m_points->append(p);
        sampler->SetInput(&record, L"mb2", L"\nZiel: ");
        m_input.enter();
        ASSERT_EQ(sampler->Drag(), RTNONE) << c.name;
        // Set for every case, also to 0, since the value would otherwise carry over from the case
        // before.
        SetShort(L"ORTHOMODE", c.ortho);
        AcGeMatrix3d xform;
        ASSERT_EQ(sampler->CursorToTransform(c.cursor, xform), RTNORM) << c.name;
        const AcGePoint3d shown = xform * c.from;
        EXPECT_TRUE(shown.isEqualTo(c.to)) << c.name << ": " << shown.x << "," << shown.y;
    }
}

TEST_F(Samplers, OrthoHoldsTheRotationToTheUcsAxesSeenFromTheCentre) {
    InputData record;
    record.m_points->append(AcGePoint3d(0, 0, 0));
    record.m_points->append(AcGePoint3d(10, 10, 0)); // reference direction 45 degrees
    SamplerRotateEntities sampler;
    sampler.SetInput(&record, L"mb2", L"\nWinkel: ");
    m_input.enter();
    ASSERT_EQ(sampler.Drag(), RTNONE);
    struct Case {
        short ortho;
        AcGePoint3d cursor;
        double direction; // where the reference direction turns to, degrees
    };
    // With ortho on, the larger of the cursor's two offsets from the centre picks the axis: (3,9)
    // gives 90 degrees, (-9,2) gives 180. With it off the reference direction follows the cursor
    // exactly, so (3,3) at 45 degrees means no turn at all.
    const Case cases[] = {
        {1, {3, 9, 0}, 90},   {1, {9, 3, 0}, 0},  {1, {-9, 2, 0}, 180},
        {1, {2, -9, 0}, 270}, {0, {3, 3, 0}, 45}, {0, {0, 5, 0}, 90},
    };
    for (const Case& c : cases) {
        SetShort(L"ORTHOMODE", c.ortho);
        AcGeMatrix3d xform;
        ASSERT_EQ(sampler.CursorToTransform(c.cursor, xform), RTNORM);
        // (1,1,0) has the reference direction. As a vector it ignores any translation in the
        // matrix, so just the turn is measured.
        const AcGeVector3d turned = xform * AcGeVector3d(1, 1, 0);
        double degrees = std::atan2(turned.y, turned.x) * 180 / kPi;
        // atan2 gives -90 for the downward direction, which becomes 270. The small tolerance keeps
        // a 0 that rounding made slightly negative from turning into nearly 360.
        if (degrees < -1e-9) degrees += 360;
        EXPECT_NEAR(degrees, c.direction, 1e-9) << c.cursor.x << "," << c.cursor.y << " ortho " << c.ortho;
        EXPECT_NEAR(turned.length(), std::sqrt(2.0), 1e-12);
    }
}

TEST_F(Samplers, SelectionRectangleStaysUprightInARotatedUcs) {
    Run(L"_ucs", {L"_z", L"30"});
    InputData record;
    // The record holds world points, while the cursor and the sampler's corners are in the UCS,
    // here turned by 30 degrees.
    record.m_points->append(Wcs(AcGePoint3d(1, 1, 0)));
    SamplerSelectRect sampler;
    sampler.SetInput(&record, L"mb2", L"\nZweite Ecke: ");
    m_input.enter();
    ASSERT_EQ(sampler.Drag(), RTNONE);
    AcGeMatrix3d unused;
    // Two cursor positions are needed to see the redraw: if the first rectangle stayed, the second
    // pass would count eight edges. The transform is not used, as this sampler moves nothing and
    // answers RTNONE.
    for (const AcGePoint3d& cursor : {AcGePoint3d(8, 3, 0), AcGePoint3d(10, 5, 0)}) {
        EXPECT_EQ(sampler.CursorToTransform(cursor, unused), RTNONE);
        // The last rectangle only: the one before is erased by drawing it again.
        const std::vector<ed::GrVector> edges = XorVectors();
        ASSERT_EQ(edges.size(), 4u);
        for (const ed::GrVector& e : edges) {
            // The edges are slanted in UCS coordinates. Taken back to world coordinates, each has
            // to run along one axis, so one component of its direction is 0.
            const AcGeVector3d d = Wcs(e.to) - Wcs(e.from);
            EXPECT_TRUE(std::fabs(d.x) < 1e-9 || std::fabs(d.y) < 1e-9) << d.x << "," << d.y;
            EXPECT_EQ(e.highlight, 1);
        }
        EXPECT_TRUE(sampler.m_corners[2].isEqualTo(cursor));
    }
    // Opposite corners are where the user put them, seen on the screen.
    EXPECT_TRUE(Wcs(sampler.m_corners[0]).isEqualTo(Wcs(AcGePoint3d(1, 1, 0))));
    sampler.Undraw();
    EXPECT_TRUE(XorVectors().empty());
}

// Notes how many rubber-band vectors are on the screen at each cursor move.
class CountingPoly : public SamplerSelectPoly {
public:
    int CursorToTransform(const AcGePoint3d& cursor, AcGeMatrix3d& xform) override {
        // The base class draws first, so the count is what is on the screen after this cursor
        // move.
        const int status = SamplerSelectPoly::CursorToTransform(cursor, xform);
        m_seen.push_back(static_cast<int>(XorVectors().size()));
        return status;
    }
    std::vector<int> m_seen;
};

TEST_F(Samplers, SelectionPolygonDrawsNothingBeforeTheFirstVertex) {
    InputData record;
    CountingPoly sampler;
    sampler.SetInput(&record, L"mb2", L"\nPunkt: ");
    m_input.sample(L"3,3").push(L"4,4");
    ASSERT_EQ(sampler.Drag(), RTNORM);
    // Two entries for one sample and one push: the final pick passes through CursorToTransform as
    // well.
    EXPECT_EQ(sampler.m_seen, (std::vector<int>{0, 0}));

    // One vertex: one closing line; two: the edge and both closing lines.
    // Nothing stays after the drag.
    for (int vertices = 1; vertices <= 2; ++vertices) {
        record.m_points->append(AcGePoint3d(10 * vertices, 0, 0));
        sampler.m_seen.clear();
        m_input.sample(L"5,5").sample(L"6,6").push(L"7,7");
        ASSERT_EQ(sampler.Drag(), RTNORM);
        EXPECT_EQ(sampler.m_seen, (std::vector<int>(3, vertices == 1 ? 1 : 3)));
        EXPECT_TRUE(XorVectors().empty());
    }
    // Enter without a cursor move takes the edges away as well.
    m_input.enter();
    ASSERT_EQ(sampler.Drag(), RTNONE);
    EXPECT_TRUE(XorVectors().empty());
}

TEST_F(Samplers, PointMarkersAreDrawnRedAndRemoved) {
    InputData record;
    record.m_points->append(AcGePoint3d(2, 2, 0));
    Sampler sampler(1);
    sampler.SetInput(&record, L"mb2", L"\nPunkt: ");
    sampler.DrawPointMarkers(true);
    resbuf viewSize{};
    ASSERT_EQ(acedGetVar(L"VIEWSIZE", &viewSize), RTNORM);
    // VIEWSIZE is the height of the view, so the cross spans a hundredth of it (h to each side of
    // the point) and keeps its size on the screen at any zoom.
    const double h = viewSize.resval.rreal / 200;
    ASSERT_EQ(ed::transientGraphics().size(), 2u);
    const ed::GrVector& first = ed::transientGraphics()[0];
    EXPECT_EQ(first.color, 1);
    EXPECT_TRUE(first.from.isEqualTo(AcGePoint3d(2 + h, 2 + h, 0)));
    EXPECT_TRUE(first.to.isEqualTo(AcGePoint3d(2 - h, 2 - h, 0)));
    sampler.DrawPointMarkers(false);
    // Markers are not in exclusive-or ink. Removing them draws the vectors again in color 0, which
    // adds entries: index 2 is the first one after the two red ones.
    EXPECT_EQ(ed::transientGraphics()[2].color, 0);
}

// The trim drag inside a command of its own, so that U takes it back.
InputDataTrim* gTrimRecord = nullptr;
int gTrimStatus = 0;
// A command function has no parameters and no result, so the record goes in and the drag's status
// comes out through the two globals. gTrimRecord must point to a living record whenever the
// command runs.
void TrimDragCommand() {
    SamplerTrim sampler;
    sampler.SetInput(gTrimRecord, L"mb2", L"\nNeuer Endpunkt: ");
    gTrimStatus = sampler.Drag();
}

TEST_F(Samplers, TrimDragMovesTheNearerEndAndCancelPutsItBack) {
    const AcDbObjectId line = NewLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    InputDataTrim record;
    record.m_points->append(AcGePoint3d(1, 0, 0));
    record.m_points->append(AcGePoint3d(9, 0, 0)); // only the last point counts: the end
    record.m_ids->append(line);
    gTrimRecord = &record;
    acedRegCmds->addCommand(L"E2ATEST", L"CVTRIMDRAG", L"CVTRIMDRAG", ACRX_CMD_MODAL, TrimDragCommand);

    // The sample really moves the end to (12,0) before the cancel, so the ends checked below show
    // that the old shape was put back.
    m_input.sample(L"12,0").cancel();
    Run(L"CVTRIMDRAG");
    EXPECT_EQ(gTrimStatus, RTCAN);
    AcGePoint3d start, end;
    LineEnds(line, start, end);
    EXPECT_TRUE(start.isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_TRUE(end.isEqualTo(AcGePoint3d(10, 0, 0)));
    // The last point (9,0) is 1 from the end and 9 from the start, so the end is the one trimmed.
    // The first point (1,0) would have picked the start.
    EXPECT_EQ(record.m_trimAtStart, 0);
    EXPECT_EQ(record.m_points->length(), 1);
    EXPECT_NE(record.m_entityCopy, nullptr);

    m_input.sample(L"12,0").push(L"7,0");
    Run(L"CVTRIMDRAG");
    EXPECT_EQ(gTrimStatus, RTNORM);
    LineEnds(line, start, end);
    EXPECT_TRUE(end.isEqualTo(AcGePoint3d(7, 0, 0)));
    EXPECT_TRUE(Db()->undoRecording());

    // Undo after the command finds the shape from before the drag.
    Run(L"_u");
    // Back at 10, not at the sampled 12: the positions in between must not become the state that
    // undo returns to.
    LineEnds(line, start, end);
    EXPECT_TRUE(end.isEqualTo(AcGePoint3d(10, 0, 0)));

    // Recording that was off stays off.
    Db()->disableUndoRecording(true);
    Run(L"CVTRIMDRAG", {L"8,0"});
    EXPECT_FALSE(Db()->undoRecording());
    Db()->disableUndoRecording(false);

    // A record without exactly one curve refuses.
    record.m_ids->append(line);
    // The same line twice still counts as two ids. No answer is queued, since the drag is refused.
    Run(L"CVTRIMDRAG");
    EXPECT_EQ(gTrimStatus, RTERROR);
    // The command goes first and the pointer after it, because the record is a local of this test
    // and ends with it.
    acedRegCmds->removeGroup(L"E2ATEST");
    gTrimRecord = nullptr;
}

} // namespace
