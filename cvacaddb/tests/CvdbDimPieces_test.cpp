// The dimension protocols read a dimension's pieces straight from its block
// (open for read, closed again, not copied): intersections and closest
// points are those of the shown pieces, and the block is left as it was.
#include <algorithm>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "CvdbFixture.h"
#include "db/AcDbCircle.h"
#include "db/AcDbCurve.h"
#include "db/AcDbDimension.h"
#include "db/AcDbLine.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGePlane.h"

namespace cvdbdimpieces_test {

// Fixture that compares the protocols' answers with a reference worked out from exploded copies,
// and counts the block's entities to show that none stayed open or got lost.
class CvdbDimPieces : public CvdbTest {
protected:
    // Puts the entity into the drawing, which takes it over, and returns its id. The drawing's
    // defaults are set first, so a dimension has its style when it is appended.
    AcDbObjectId Add(AcDbEntity* ent) {
        ent->setDatabaseDefaults(Db());
        AcDbObjectId id;
        EXPECT_EQ(TheAcadDb()->AppendEntity(id, ent, false), Acad::eOk);
        return id;
    }
    // The pieces as the host's explode gives them (copies), for comparison.
    static std::vector<AcGePoint3d> ExplodedIntersections(const AcDbDimension* dim, const AcDbEntity* other) {
        AcDbVoidPtrArray pieces;
        EXPECT_EQ(dim->explode(pieces), Acad::eOk);
        AcGePoint3dArray pts;
        for (void* p : pieces) {
            auto* piece = static_cast<AcDbEntity*>(p);
            // intersectWith adds to the array, so the points of all pieces gather in pts. A point
            // shared by two pieces is listed twice.
            piece->intersectWith(other, AcDb::kOnBothOperands, AcGePlane::kXYPlane, pts);
            // Exploded pieces belong to no database, so the caller must delete them.
            delete piece;
        }
        return {pts.begin(), pts.end()};
    }
    // Asks each exploded piece for its nearest point and keeps the closest. If no piece answers,
    // the result is the default point, the origin.
    static AcGePoint3d ExplodedClosest(const AcDbDimension* dim, const AcGePoint3d& pick) {
        AcDbVoidPtrArray pieces;
        EXPECT_EQ(dim->explode(pieces), Acad::eOk);
        AcGePoint3d best;
        // A negative distance stands for "nothing found yet", so the first answer is taken
        // whatever its distance.
        double bestDistance = -1;
        for (void* p : pieces) {
            auto* piece = static_cast<AcDbEntity*>(p);
            AcGePoint3d c;
            Acad::ErrorStatus es = Acad::eNotImplemented;
            // Curves answer for themselves and other pieces through their protocol. A piece with
            // neither keeps eNotImplemented and is passed over.
            if (auto* curve = AcDbCurve::cast(piece))
                es = curve->getClosestPointTo(pick, AcGeVector3d::kZAxis, c, false);
            else if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(piece))
                es = proto->GetClosestPoint(piece, pick, AcGeVector3d::kZAxis, c, false);
            if (es == Acad::eOk && (bestDistance < 0 || c.distanceTo(pick) < bestDistance)) {
                best = c;
                bestDistance = c.distanceTo(pick);
            }
            delete piece;
        }
        return best;
    }
    // Every entity of the block opens for write: nothing was left open.
    static int ClosedPieces(AcDbObjectId block) {
        // Collects the ids first and closes the iterator and the block record before opening any
        // entity for write. The result is the number of entities that could be opened.
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
        std::vector<AcDbObjectId> ids;
        AcDbBlockTableRecordIterator* it = nullptr;
        rec->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            it->getEntityId(id);
            ids.push_back(id);
        }
        delete it;
        rec->close();
        int closed = 0;
        for (const AcDbObjectId& id : ids) {
            AcDbEntity* e = nullptr;
            // An entity still open elsewhere refuses to open for write and is not counted, so a
            // forgotten close shows as a smaller number.
            if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) continue;
            ++closed;
            e->close();
        }
        return closed;
    }
};

// Compares two point lists regardless of order. Both are taken by value because they are sorted
// here.
bool SamePoints(std::vector<AcGePoint3d> a, std::vector<AcGePoint3d> b) {
    auto less = [](const AcGePoint3d& p, const AcGePoint3d& q) {
        // Sorting is exact by x, then y, then z, whereas the comparison below allows the library's
        // tolerance.
        return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    // Repeated points count: a point found twice on one side and once on the other makes the lists
    // differ.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].isEqualTo(b[i])) return false;
    return true;
}

TEST_F(CvdbDimPieces, IntersectionsAndClosestPointComeFromTheBlockUnchanged) {
    const AcDbObjectId dimId = Add(
        new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), AcGePoint3d(50, 20, 0)));
    AcDbDimension* dim = nullptr;
    ASSERT_EQ(acdbOpenObject(dim, dimId, AcDb::kForRead), Acad::eOk);
    const AcDbObjectId block = dim->dimBlockId();
    ASSERT_FALSE(block.isNull());
    // The count taken before the protocol calls is the reference for the last check of the test.
    const int pieces = ClosedPieces(block);
    ASSERT_GT(pieces, 0);
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(dim);
    ASSERT_NE(proto, nullptr);

    // The line at x = 30 crosses the dimension line at y = 20. The circle about (100, 10) with
    // radius 15 meets it at x = 100 - sqrt(225 - 100), about 88.8.
    AcDbLine across(AcGePoint3d(30, -10, 0), AcGePoint3d(30, 40, 0));
    AcDbCircle round(AcGePoint3d(100, 10, 0), AcGeVector3d::kZAxis, 15);
    for (const AcDbEntity* other :
         {static_cast<const AcDbEntity*>(&across), static_cast<const AcDbEntity*>(&round)}) {
        AcGePoint3dArray pts;
        EXPECT_EQ(proto->IntersectWithEntity(dim, const_cast<AcDbEntity*>(other), AcDb::kOnBothOperands, pts),
                  Acad::eOk);
        const std::vector<AcGePoint3d> got(pts.begin(), pts.end());
        // Without this check two empty lists would compare as equal and prove nothing.
        EXPECT_FALSE(got.empty());
        EXPECT_TRUE(SamePoints(got, ExplodedIntersections(dim, other)));
    }
    // The picks lie just above the dimension line, left of the first extension line and below the
    // second origin, so different pieces are nearest.
    for (const AcGePoint3d& pick : {AcGePoint3d(40, 23, 0), AcGePoint3d(-3, 8, 0), AcGePoint3d(101, -4, 0)}) {
        AcGePoint3d closest;
        ASSERT_EQ(proto->GetClosestPoint(dim, pick, AcGeVector3d::kZAxis, closest, false), Acad::eOk);
        EXPECT_TRUE(closest.isEqualTo(ExplodedClosest(dim, pick)))
            << closest.x << "," << closest.y << " for " << pick.x << "," << pick.y;
    }
    // The dimension stays open for read through all protocol calls and is closed before the second
    // count.
    dim->close();
    // The block's own entities were closed again, none deleted or added.
    EXPECT_EQ(ClosedPieces(block), pieces);
}

TEST_F(CvdbDimPieces, DimensionOutsideADrawingUsesItsOwnGeometry) {
    AcDbRotatedDimension loose(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), AcGePoint3d(50, 20, 0));
    loose.setDatabaseDefaults(Db());
    // The dimension was never appended and has no block, so the protocol has to get its pieces
    // another way. The results must still match those of explode.
    ASSERT_TRUE(loose.dimBlockId().isNull());
    AcDbLine across(AcGePoint3d(30, -10, 0), AcGePoint3d(30, 40, 0));
    AcGePoint3dArray pts;
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(&loose);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->IntersectWithEntity(&loose, &across, AcDb::kOnBothOperands, pts), Acad::eOk);
    EXPECT_TRUE(SamePoints({pts.begin(), pts.end()}, ExplodedIntersections(&loose, &across)));
    AcGePoint3d closest;
    EXPECT_EQ(proto->GetClosestPoint(&loose, AcGePoint3d(40, 23, 0), AcGeVector3d::kZAxis, closest, false),
              Acad::eOk);
    EXPECT_TRUE(closest.isEqualTo(ExplodedClosest(&loose, AcGePoint3d(40, 23, 0))));
}

} // namespace cvdbdimpieces_test
