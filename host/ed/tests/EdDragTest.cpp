// The drag generator's record of what it dragged, and display coordinates
// that follow the view.
#include "EdFixture.h"
#include "db/AcDbLine.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"

namespace {

using EdDrag = EdTest;

int noTransform(ads_point, ads_matrix) {
    return RTNONE;
}

TEST_F(EdDrag, DragGenKeepsTheSetItDragged) {
    const AcDbObjectId first = ed::appendEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    const AcDbObjectId second = ed::appendEntity(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
    ads_name ss = {0, 0}, one = {0, 0}, two = {0, 0};
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    ASSERT_EQ(acdbGetAdsName(two, second), Acad::eOk);
    ASSERT_EQ(acdbGetAdsName(one, first), Acad::eOk);
    acedSSAdd(two, ss, ss);
    acedSSAdd(one, ss, ss);
    m_input.push(L"4,4");
    ads_point p;
    ASSERT_EQ(acedDragGen(ss, L"\nTo: ", 0, noTransform, p), RTNORM);
    EXPECT_EQ(ed::lastDragSet(), (std::vector<AcDbObjectId>{second, first}));
    acedSSFree(ss);
}

void Trans(const ads_point p, int from, int to, ads_point out) {
    resbuf f{}, t{};
    f.restype = t.restype = RTSHORT;
    f.resval.rint = static_cast<short>(from);
    t.resval.rint = static_cast<short>(to);
    ASSERT_EQ(acedTrans(p, &f, &t, 0, out), RTNORM);
}

TEST_F(EdDrag, DisplayCoordinatesFollowTheViewDirection) {
    const ads_point up = {2, 3, 5};
    ads_point d = {0, 0, 0};
    Trans(up, AC_WCS, AC_DCS, d); // plan view: the display is the world
    EXPECT_DOUBLE_EQ(d[0], 2);
    EXPECT_DOUBLE_EQ(d[1], 3);
    EXPECT_DOUBLE_EQ(d[2], 5);

    m_input.push(L"_-vpoint").push(L"1,0,0");
    run();
    // Looking from +X: world Y runs right, world Z up, world X out of the screen.
    Trans(up, AC_WCS, AC_DCS, d);
    EXPECT_NEAR(d[0], 3, 1e-12);
    EXPECT_NEAR(d[1], 5, 1e-12);
    EXPECT_NEAR(d[2], 2, 1e-12);
    ads_point back = {0, 0, 0};
    Trans(d, AC_DCS, AC_WCS, back);
    EXPECT_NEAR(back[0], 2, 1e-12);
    EXPECT_NEAR(back[1], 3, 1e-12);
    EXPECT_NEAR(back[2], 5, 1e-12);
}

} // namespace
