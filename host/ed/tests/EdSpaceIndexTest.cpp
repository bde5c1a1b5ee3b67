// Queries by place through the space's spatial index give what the full scan
// of the space gives, on random drawings changed by appends, moves, erases,
// block edits and undo/redo.
#include <cmath>
#include <random>
#include <vector>

#include "EdFixture.h"
#include "db/AcDbArc.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSpline.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/AcDbXline.h"
#include "db/DbDatabase.h"
#include "db/SpaceIndex.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"

namespace {

// Asks the same questions by place twice, once through the spatial index and once with it switched
// off, and demands identical answers. Random entities fill the current space, then random edits,
// undos and redos change it, with a comparison after each step. The generator drives both the
// drawing and the query points, so an extra draw anywhere alters everything after it. The index
// switch is shared state: it has to be on again before the next edit or query. Edits close their
// entities before a comparison, since the queries have to open them for read.
class EdSpaceIndex : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        ed::SysVars::instance().setReal(L"VIEWSIZE", 300);
        // The fixed seed repeats the same run, so a failure can be reproduced. The distributions
        // are left to the standard library, so another library may produce other drawings.
        m_rng.seed(20261214);
    }
    void TearDown() override {
        // The switch outlives the fixture, so it is set back here however the test ended.
        cvdb::setSpaceIndexEnabled(true);
        EdTest::TearDown();
    }

    double coord() { return std::uniform_real_distribution<double>(0, 100)(m_rng); }
    // Gives 0 to n - 1 and needs n of at least 1. Callers with a list that may be empty test it
    // first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Takes over the entity: the block owns it once it is appended, and it is deleted here if the
    // block does not open, with a null id returned. The entity is closed as well, because queries
    // pass over one that is still open for write.
    AcDbObjectId append(AcDbObjectId block, AcDbEntity* ent) {
        AcDbBlockTableRecord* btr = nullptr;
        AcDbObjectId id;
        if (acdbOpenObject(btr, block, AcDb::kForWrite) != Acad::eOk) {
            ADD_FAILURE() << "the block does not open";
            delete ent;
            return id;
        }
        EXPECT_EQ(btr->appendAcDbEntity(id, ent), Acad::eOk);
        ent->close();
        btr->close();
        return id;
    }

    // One entity of a random kind, its extents of any kind the queries meet.
    AcDbEntity* randomEntity() {
        const AcGePoint3d a(coord(), coord(), 0), b(coord(), coord(), 0);
        // Two of the eleven numbers make lines, so these are twice as likely as any other kind.
        // The number 10 falls to the default, a block reference.
        switch (pick(11)) {
        case 0:
        case 1:
            return new AcDbLine(a, AcGePoint3d(a.x + coord() / 10, a.y + coord() / 10, 0));
        case 2:
            return new AcDbCircle(a, AcGeVector3d(0, 0, 1), 1 + coord() / 20);
        case 3: // tilted: its quadrant points lie beyond its extents seen from above
            return new AcDbCircle(a, AcGeVector3d(1, 0, 1).normal(), 1 + coord() / 20);
        case 4:
            return new AcDbArc(a, 2 + coord() / 20, 0.3, 2.5);
        case 5:
            return new AcDbPoint(a);
        case 6: {
            // This line has no ends, so no finite box can stand for it, yet queries anywhere along
            // it must find it.
            auto* x = new AcDbXline();
            x->setBasePoint(a);
            x->setSecondPoint(b);
            return x;
        }
        case 7: {
            auto* pl = new AcDbPolyline();
            // The bulge of 0.5 makes the first segment an arc, which reaches beyond the straight
            // line between its vertices.
            pl->addVertexAt(0, AcGePoint2d(a.x, a.y), 0.5);
            pl->addVertexAt(1, AcGePoint2d(a.x + 4, a.y + 1));
            pl->addVertexAt(2, AcGePoint2d(a.x + 2, a.y - 3));
            return pl;
        }
        case 8:
            // Only a part of the ellipse, from parameter 0.5 to 5.0, so some places on the full
            // curve are empty.
            return new AcDbEllipse(a, AcGeVector3d(0, 0, 1), AcGeVector3d(3, 1, 0), 0.4, 0.5, 5.0);
        case 9: {
            AcGePoint3dArray fit;
            fit.append(a);
            fit.append(AcGePoint3d(a.x + 3, a.y + 4, 0));
            fit.append(AcGePoint3d(a.x + 6, a.y - 2, 0));
            return new AcDbSpline(fit);
        }
        default:
            // Needs m_block to be set. The reference shows that block's content, so its extents
            // change when the block does.
            return new AcDbBlockReference(a, m_block);
        }
    }

    std::vector<AcDbObjectId> live() const { return ed::currentSpaceEntities(); }

    // Every query by place, as numbers and ids: equal lists mean equal answers.
    std::vector<double> answers(const std::vector<AcGePoint3d>& points) {
        std::vector<double> out;
        auto ids = [&](const std::vector<AcDbObjectId>& found) {
            // A marker before each list keeps the borders visible: without it, the lists 1,2 and 3
            // would read the same as 1 and 2,3.
            out.push_back(-1);
            for (const AcDbObjectId& id : found)
                out.push_back(static_cast<double>(id.asOldId()));
        };
        // The points are used in pairs: the first is the place asked about, the second only gives
        // the direction and size of the window.
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            const AcGePoint3d& p = points[i];
            const AcGePoint3d& q = points[i + 1];
            out.push_back(static_cast<double>(ed::pickEntity(p).asOldId()));
            // The second corner lies a third of the way to q, which keeps the window small. From
            // (30,60) to (90,0) it is (50,40); the corners may come in any order.
            ads_point c1 = {p.x, p.y, 0}, c2 = {p.x + (q.x - p.x) / 3, p.y + (q.y - p.y) / 3, 0};
            ids(ed::selectByWindow(c1, c2, false));
            ids(ed::selectByWindow(c1, c2, true));
            // A right-angled triangle on two sides of the same window, so its sloping side leaves
            // out places that the window takes.
            ids(ed::selectByPolygon({p, AcGePoint3d(c2[0], p.y, 0), AcGePoint3d(c2[0], c2[1], 0)}, true));
            ids(ed::selectByPolygon({p, AcGePoint3d(c2[0], p.y, 0), AcGePoint3d(c2[0], c2[1], 0)}, false));
            // The pick box of a module's point selection is a crossing.
            ads_name ss;
            ads_point b1 = {p.x - 2, p.y - 2, 0}, b2 = {p.x + 2, p.y + 2, 0};
            if (acedSSGet(L"_C", b1, b2, nullptr, ss) == RTNORM) {
                // The ids are copied out before the set is freed.
                ids(*ed::selectionSet(ss));
                acedSSFree(ss);
            }
            for (const wchar_t* mode : {L"_END,_MID,_NOD", L"_CEN", L"_QUA", L"_NEA", L"_INT", L"_PER"}) {
                // r starts at zero, so a snap that finds nothing adds the same numbers in both
                // runs and not leftover memory. The return code is recorded as well.
                ads_point at = {p.x, p.y, 0}, r = {0, 0, 0};
                out.push_back(acedOsnap(at, mode, r));
                out.insert(out.end(), {r[0], r[1], r[2]});
            }
        }
        return out;
    }

    // The answers through the index and through the full scan agree.
    void expectSameAsScan(const char* after) {
        std::vector<AcGePoint3d> points;
        // Points on and near entities, and anywhere.
        for (const AcDbObjectId& id : live()) {
            if (points.size() >= 10) break;
            AcDbEntity* ent = nullptr;
            // The draw comes first in the condition, so about one entity in three is opened and
            // the others are skipped. The loop stops at ten points.
            if (pick(3) != 0 || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            AcDbExtents e;
            if (ent->getGeomExtents(e) == Acad::eOk)
                points.emplace_back(e.minPoint().x + 0.5, e.minPoint().y, 0);
            ent->close();
        }
        for (int i = 0; i < 8; ++i)
            points.emplace_back(coord(), coord(), 0);
        // Points are read in pairs, so an odd one at the end goes: 7 from entities and 8 anywhere
        // make 15, and 14 are used.
        if (points.size() % 2) points.pop_back();
        // Both runs get the same points, drawn beforehand, so only the way of searching differs.
        const std::vector<double> indexed = answers(points);
        cvdb::setSpaceIndexEnabled(false);
        const std::vector<double> scanned = answers(points);
        // Switched on again before the check, because a failing ASSERT leaves the function at
        // once.
        cvdb::setSpaceIndexEnabled(true);
        ASSERT_EQ(indexed, scanned) << "after " << after;
    }

    std::mt19937 m_rng;
    // Null until the test has added its block; randomEntity() must not be called before that.
    AcDbObjectId m_block;
};

TEST_F(EdSpaceIndex, QueriesByPlaceEqualTheFullScanOnRandomDrawings) {
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* def = new AcDbBlockTableRecord();
    def->setName(L"PART");
    ASSERT_EQ(table->add(m_block, def), Acad::eOk);
    // Closed before the line goes in, because append() opens the block for write again.
    def->close();
    table->close();
    append(m_block, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 2, 0)));
    const AcDbObjectId space = db()->currentSpaceId();

    for (int i = 0; i < 60; ++i)
        append(space, randomEntity());
    cvdb::clearUndo(db()); // the steps below undo only what they did
    expectSameAsScan("the first query");

    for (int step = 0; step < 30; ++step) {
        // Each step is one undo group, so an undo takes back whole steps. The undo and redo cases
        // close this group themselves before they act.
        cvdb::beginUndoGroup(db());
        const char* what = "";
        std::vector<AcDbObjectId> ids = live();
        switch (pick(7)) {
        case 0:
            what = "appends";
            for (int i = 0; i < 5; ++i)
                append(space, randomEntity());
            break;
        case 1: {
            what = "a move";
            AcDbEntity* ent = nullptr;
            if (!ids.empty() &&
                acdbOpenObject(ent, ids[pick(int(ids.size()))], AcDb::kForWrite) == Acad::eOk) {
                // Moves by -50 to 50 on each axis, so an entity can also leave the area from 0 to
                // 100 where it was created.
                ent->transformBy(AcGeMatrix3d::translation(AcGeVector3d(coord() - 50, coord() - 50, 0)));
                ent->close();
            }
            break;
        }
        case 2: {
            what = "an erase";
            AcDbEntity* ent = nullptr;
            if (!ids.empty() &&
                acdbOpenObject(ent, ids[pick(int(ids.size()))], AcDb::kForWrite) == Acad::eOk) {
                ent->erase();
                ent->close();
            }
            break;
        }
        case 3: {
            what = "an unerase";
            AcDbBlockTableRecord* btr = nullptr;
            ASSERT_EQ(acdbOpenObject(btr, space, AcDb::kForRead), Acad::eOk);
            // This list also holds erased entities, which is where the one to restore is found. If
            // the id drawn is still live, the step changes nothing and the comparison runs all the
            // same.
            std::vector<AcDbObjectId> all = btr->entityIds();
            btr->close();
            AcDbEntity* ent = nullptr;
            const AcDbObjectId id = all[pick(int(all.size()))];
            // The last argument allows an erased entity to be opened; without it there would be no
            // way to reach it.
            if (id.isErased() && acdbOpenObject(ent, id, AcDb::kForWrite, true) == Acad::eOk) {
                ent->erase(false);
                ent->close();
            }
            break;
        }
        case 4:
            what = "a change of the block the references show";
            // No reference is edited here, yet the extents of each may grow with the new line. An
            // index that watched only the entities of the space would keep their old boxes.
            append(m_block, new AcDbLine(AcGePoint3d(coord() / 5, 0, 0), AcGePoint3d(0, coord() / 5, 0)));
            break;
        case 5:
            what = "an undo";
            // The group has to be closed before undo runs, and the continue below skips the shared
            // close after the switch, so it is not closed twice.
            cvdb::endUndoGroup(db());
            cvdb::undo(db(), 1 + pick(2));
            expectSameAsScan(what);
            continue;
        default:
            what = "a redo";
            cvdb::endUndoGroup(db());
            // What there is to redo depends on the steps before. The result is not looked at,
            // since only the equality of the two searches counts.
            cvdb::redo(db(), 1);
            expectSameAsScan(what);
            continue;
        }
        cvdb::endUndoGroup(db());
        expectSameAsScan(what);
        // An ASSERT that fails in the helper ends only the helper, so the loop has to look for it
        // and stop.
        if (HasFatalFailure()) return;
    }
}

// An entity open for write is passed over by both (it does not open for
// read); once closed, its new place counts.
TEST_F(EdSpaceIndex, AnEntityMovedWhileOpenCountsWhereItIsOnceClosed) {
    const AcDbObjectId space = db()->currentSpaceId();
    const AcDbObjectId id = append(space, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(5, 0, 0)), id);
    // The group starts after the append, so the undo at the end takes back the move and leaves the
    // line in the drawing.
    cvdb::beginUndoGroup(db());
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForWrite), Acad::eOk);
    line->transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 50, 0)));
    // Asks at the new place while the line is still open for write, so nothing may be found there
    // yet.
    EXPECT_TRUE(ed::pickEntity(AcGePoint3d(5, 50, 0)).isNull());
    line->close();
    cvdb::endUndoGroup(db());
    // After the close the old place has to be empty too, or the index would have kept an entry for
    // where the line was.
    EXPECT_TRUE(ed::pickEntity(AcGePoint3d(5, 0, 0)).isNull());
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(5, 50, 0)), id);
    ASSERT_EQ(cvdb::undo(db(), 1), Acad::eOk);
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(5, 0, 0)), id) << "undone: back in its old place";
}

} // namespace
