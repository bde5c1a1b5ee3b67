// A pick meets a solid body where its edges and outlines show, seen along
// the view's z axis, and not anywhere in the box about it.
#include <cmath>

#include "EdFixture.h"
#include "db/AcDb3dSolid.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/SelectionSets.h"
#include "ed/SysVars.h"
#include "ge/AcGeMatrix3d.h"

namespace {

class EdPickSolid : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        ed::SysVars::instance().setReal(L"VIEWSIZE", 300);
    }

    AcDbObjectId append(AcDbEntity* ent) {
        AcDbBlockTableRecord* btr = nullptr;
        AcDbObjectId id;
        if (acdbOpenObject(btr, db()->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
            ADD_FAILURE() << "the space does not open";
            delete ent;
            return id;
        }
        EXPECT_EQ(btr->appendAcDbEntity(id, ent), Acad::eOk);
        ent->close();
        btr->close();
        return id;
    }
};

// A cylinder 60 long, radius 8, its axis from (0,0,0) at a slant (up and
// along x): seen from above its end circles show about (0,0) and (30,0).
TEST_F(EdPickSolid, ABodyAtASlantIsPickedOnItsEdgesNotInItsBox) {
    const AcDbObjectId line = append(new AcDbLine(AcGePoint3d(15, -40, 0), AcGePoint3d(15, 40, 0)));
    auto* body = new AcDb3dSolid;
    ASSERT_EQ(body->createFrustum(60, 8, 8, 8), Acad::eOk);
    const AcGeVector3d axis = AcGeVector3d(30, 0, std::sqrt(60.0 * 60.0 - 30.0 * 30.0)).normal();
    AcGeMatrix3d place = AcGeMatrix3d::translation(axis * 30.0) *
                         AcGeMatrix3d::rotation(std::acos(axis.z), AcGeVector3d::kYAxis);
    ASSERT_EQ(body->transformBy(place), Acad::eOk);
    const AcDbObjectId solid = append(body);
    // The line where it runs through the body's box between its end circles.
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(15, 0, 0)), line);
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(15, 30, 0)), line);
    // The body at its rims, and nothing inside them off any edge.
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(30, 8, 0)), solid);
    EXPECT_EQ(ed::pickEntity(AcGePoint3d(0, -8, 0)), solid);
    EXPECT_TRUE(ed::pickEntity(AcGePoint3d(30, 0, 0)).isNull());
}

} // namespace
