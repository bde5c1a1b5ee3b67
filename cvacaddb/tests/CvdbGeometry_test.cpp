// Geometry of the current UCS: ortho snapping, projection, the
// point-in-polygon test with its bounded ray turning, centre axes, markers.
#include <cmath>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvRayCasting.h"
#include "CvdbFixture.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"

namespace {

using CvdbGeometry = CvdbAcadDbTest;

TEST(CvdbRayCasting, StopsAfterOneTurnWhenCountsKeepChanging) {
    // Counts that would alternate for ever: one full turn, then the last
    // non-zero count decides.
    for (int last : {1, 2}) {
        int asked = 0;
        bool inside = CvRayDecidesInside([&](int step) {
            ++asked;
            return step % 2 == 0 ? 3 - last + 2 : last; // 4/1 or 3/2, never equal in a row
        });
        EXPECT_EQ(asked, 27);
        // Step 26 is even: its count (3 - last + 2) is the last one.
        EXPECT_EQ(inside, (3 - last + 2) % 2 == 1);
    }
    // The cases that end by themselves keep their answers.
    struct Case {
        std::vector<int> counts;
        bool inside;
        int asked;
    };
    const Case cases[] = {
        {{0}, false, 1},                            // meets nothing at once: outside
        {{1, 1}, true, 2},                          // two counts agree
        {{2, 2}, false, 2},   {{3, 1, 0}, true, 3}, // a 0 ends with the previous count
        {{2, 3, 3}, true, 3}, {{1, 2, 4, 4}, false, 4},
    };
    for (const Case& c : cases) {
        int asked = 0;
        bool inside = CvRayDecidesInside([&](int step) {
            ++asked;
            return c.counts[static_cast<size_t>(step)];
        });
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(CvdbGeometry, UcsNormalPlaneAndOrthoPoints) {
    EXPECT_TRUE(m_adb.GetUcsNormal().isEqualTo(AcGeVector3d(0, 0, 1)));
    // On the diagonal both components are equally long: the direction wins.
    const AcGePoint3d base(1, 1, 0);
    EXPECT_TRUE(m_adb.GetOrthoPoint(base, AcGePoint3d(4, 4, 0)).isEqualTo(AcGePoint3d(4, 1, 0)));
    EXPECT_TRUE(m_adb.GetOrthoPoint(base, AcGePoint3d(2, 5, 0)).isEqualTo(AcGePoint3d(1, 5, 0)));
    EXPECT_TRUE(m_adb.GetOrthoPoint(base, AcGePoint3d(5, 2, 0), AcGeVector3d(0, 2, 0))
                    .isEqualTo(AcGePoint3d(5, 1, 0)));
    // On the diagonal of axes turned by any angle the components differ by
    // rounding only: the direction still wins.
    for (int degrees = 0; degrees < 360; degrees += 15) {
        AcGeVector3d x(1, 0, 0);
        x.rotateBy(degrees * M_PI / 180.0, AcGeVector3d::kZAxis);
        const AcGeVector3d y = AcGeVector3d::kZAxis.crossProduct(x);
        const AcGePoint3d onX = base + x * 65.0;
        EXPECT_TRUE(m_adb.GetOrthoPoint(base, onX + y * 65.0, x).isEqualTo(onX)) << degrees;
    }
    // A direction without length snaps to nothing rather than to NaN.
    const AcGePoint3d p = m_adb.GetOrthoPoint(base, AcGePoint3d(5, 2, 0), AcGeVector3d(0, 0, 0));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));

    Db()->setUcsorg(AcGePoint3d(0, 0, 5));
    EXPECT_TRUE(m_adb.GetOrthoProjectPoint(AcGePoint3d(1, 2, 9)).isEqualTo(AcGePoint3d(1, 2, 5)));
    // A UCS turned about x: its normal follows.
    Db()->setUcsydir(AcGeVector3d(0, 0, 1));
    EXPECT_TRUE(m_adb.GetUcsNormal().isEqualTo(AcGeVector3d(0, -1, 0)));
    EXPECT_TRUE(m_adb.GetUcsPlane().normal().isEqualTo(AcGeVector3d(0, -1, 0)));

    // No viewport entity is current in model space.
    EXPECT_TRUE(m_adb.GetViewDirection().isEqualTo(AcGeVector3d(0, 0, 0)));
}

TEST_F(CvdbGeometry, PointInPolygon) {
    const AcGePoint3dArray square = {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0),
                                     AcGePoint3d(0, 10, 0)};
    AcGePoint3dArray raised;
    for (const AcGePoint3d& q : square)
        raised.append(AcGePoint3d(q.x, q.y, 7));
    const AcGePoint3dArray lShape = {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 4, 0),
                                     AcGePoint3d(4, 4, 0), AcGePoint3d(4, 10, 0), AcGePoint3d(0, 10, 0)};
    struct Case {
        const char* what;
        const AcGePoint3dArray* polygon;
        AcGePoint3d point;
        bool inside;
    };
    const AcGePoint3dArray two = {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)};
    const Case cases[] = {
        {"two points", &two, AcGePoint3d(5, 0, 0), false},
        {"square centre", &square, AcGePoint3d(5, 5, 0), true},
        {"outside the extents", &square, AcGePoint3d(15, 5, 0), false},
        {"left of the square", &square, AcGePoint3d(-5, 5, 0), false},
        {"polygon at another height", &raised, AcGePoint3d(5, 5, 0), true},
        {"point above the polygon", &square, AcGePoint3d(5, 5, 30), true},
        {"L inside", &lShape, AcGePoint3d(2, 8, 0), true},
        {"L notch", &lShape, AcGePoint3d(7, 7, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_adb.IsInside(*c.polygon, c.point), c.inside) << c.what;
}

TEST_F(CvdbGeometry, CircleAxisAndMarkerFollowTheSuitesConventions) {
    AcGeVector3d dir(1, 0, 0);
    ASSERT_EQ(m_adb.CreateCircleAxis(AcGePoint3d(5, 5, 0), 10.0, dir, 3, 30, false), Acad::eOk);
    EXPECT_DOUBLE_EQ(dir.length(), 13.0);
    const AcDbObjectId axisId = m_adb.GetCreatedEntities().last();
    AcDbLine* axis = nullptr;
    ASSERT_EQ(acdbOpenObject(axis, axisId, AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(axis->startPoint().distanceTo(axis->endPoint()), 26.0);
    EXPECT_EQ(axis->colorIndex(), 3);
    EXPECT_EQ(axis->layerId(), Db()->clayer());
    // The centre-line type comes from the host's linetype file.
    ACHAR* linetype = axis->linetype();
    EXPECT_STREQ(linetype, L"ACAD_ISO04W100");
    delete[] linetype;
    axis->close();

    ASSERT_EQ(m_adb.CreateMarker(AcGePoint3d(1, 2, 0), AcGeVector3d(0, 0, 1), 6), Acad::eOk);
    AcDbPoint* marker = nullptr;
    ASSERT_EQ(acdbOpenObject(marker, m_adb.GetCreatedEntities().last(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(marker->colorIndex(), 6);
    EXPECT_EQ(marker->layerName(), L"CV_HILFSELEMENTE");
    const AcDbObjectId layerId = marker->layerId();
    marker->close();
    // The construction layer is made switched off, and markers still go on it.
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(layer->isOff());
    layer->close();
    ASSERT_EQ(m_adb.CreateMarker(AcGePoint3d(3, 2, 0), AcGeVector3d(0, 0, 1), 6), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(marker, m_adb.GetCreatedEntities().last(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(marker->layerId(), layerId);
    marker->close();
}

} // namespace
