// A trimmed curve's pieces stay in its group; those of a curve in the root
// join no group later.
#include <algorithm>

#include "cvacaddb/CorvaneEntityProtocols.h"
#include "CvdbGroups.h"

namespace {

TEST_F(CvdbGroups, TrimmedCurvePiecesStayInTheCurvesGroup) {
    const AcDbObjectId line = Line(0.0); // 0,0 to 10,0
    const AcDbObjectId group = Group(L"Welle");
    Join(group, AcDbObjectIdArray{line});
    Gm()->ClearNewEntities();

    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, line, AcDb::kForRead), Acad::eOk);
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(e);
    ASSERT_NE(proto, nullptr);
    AcDbVoidPtrArray pieces;
    AcGePoint3dArray at{AcGePoint3d(3, 0, 0), AcGePoint3d(7, 0, 0)};
    proto->SplitAtPoints(e, at, pieces);
    EXPECT_EQ(proto->TrimAtPoint(e, AcGePoint3d(5, 0, 0), pieces), Acad::eOk);
    e->close();
    for (void* p : pieces)
        delete static_cast<AcRxObject*>(p);

    // The group now holds the two rests of the line (the line and the cut piece are gone).
    std::vector<std::pair<double, double>> kept;
    for (const AcDbObjectId& id : Members(group)) {
        AcDbLine* rest = nullptr;
        if (acdbOpenObject(rest, id, AcDb::kForRead) != Acad::eOk) continue;
        kept.push_back({rest->startPoint().x, rest->endPoint().x});
        rest->close();
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::pair<double, double>>{{0, 3}, {7, 10}}));
    AcDbObjectIdArray left;
    Gm()->GetNewEntities(left);
    EXPECT_TRUE(left.isEmpty()) << "the list is handed to the group";
}

TEST_F(CvdbGroups, TrimmedPiecesOfARootCurveStayOutOfTheNextJoin) {
    const AcDbObjectId line = Line(0.0);
    const AcDbObjectId group = Group(L"Welle");
    Gm()->ClearNewEntities();

    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, line, AcDb::kForRead), Acad::eOk);
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(e);
    ASSERT_NE(proto, nullptr);
    AcDbVoidPtrArray pieces;
    AcGePoint3dArray at{AcGePoint3d(3, 0, 0), AcGePoint3d(7, 0, 0)};
    proto->SplitAtPoints(e, at, pieces);
    EXPECT_EQ(proto->TrimAtPoint(e, AcGePoint3d(5, 0, 0), pieces), Acad::eOk);
    e->close();
    for (void* p : pieces)
        delete static_cast<AcRxObject*>(p);

    AcDbObjectIdArray left;
    Gm()->GetNewEntities(left);
    EXPECT_TRUE(left.isEmpty());
    // Joining the new entities to another group takes none of the rests.
    Gm()->SetNewActualGroup(group, false);
    Gm()->AddNewEntitiesToActualGroup(false);
    EXPECT_TRUE(Members(group).isEmpty());
}

} // namespace
