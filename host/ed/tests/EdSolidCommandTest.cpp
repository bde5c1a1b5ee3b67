// The solid primitives and their Booleans, polar arrays and polyface meshes
// from the command line and from acedCommandS.
#include <vector>

#include "EdFixture.h"
#include "db/AcDb3dSolid.h"
#include "db/AcDbExtents.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/GiRecorder.h"
#include "ed/SelectionSets.h"

namespace {

using EdSolidCommands = EdTest;

// Drives the solid, array and mesh commands through queued answers and through acedCommandS, then
// judges the drawing by the extents and number of its entities. Each test builds its own geometry,
// collects the boxes of the current space in order, and compares them with corners worked out by
// hand. Positions in that list matter: tests take the last or a given entity by its place, so an
// extra entity would shift the results. The transcript shows which prompts and refusals a command
// wrote.
struct Box {
    AcGePoint3d min, max;
};

// Extents of every live entity of the current space, in order.
std::vector<Box> extentsOfAll() {
    std::vector<Box> out;
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        // An entity that does not open is left out, so later boxes move up one place. The size
        // checks in the tests catch this before a box is compared.
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbExtents ext;
        e->getGeomExtents(ext);
        out.push_back({ext.minPoint(), ext.maxPoint()});
        e->close();
    }
    return out;
}

// Compares both corners within 1e-9, as turned and combined solids carry rounding errors. The last
// argument tells which box failed.
void expectBox(const Box& b, const AcGePoint3d& min, const AcGePoint3d& max, const char* what) {
    EXPECT_TRUE(b.min.isEqualTo(min, AcGeTol(1e-9, 1e-9)))
        << what << ": min " << b.min.x << "," << b.min.y << "," << b.min.z;
    EXPECT_TRUE(b.max.isEqualTo(max, AcGeTol(1e-9, 1e-9)))
        << what << ": max " << b.max.x << "," << b.max.y << "," << b.max.z;
}

TEST_F(EdSolidCommands, PrimitivesLeaveOneSolidEach) {
    const struct {
        // The answers in the order the command asks for them. In the second box the other corner
        // (5,-4) and the height -2 extend towards the negative side, so the minimum is (0,-4,-2).
        // The cylinder's "d" makes 6 a diameter, hence radius 3. The cone has its base at z = 10
        // and its tip 10 below. The torus reaches 10 + 1 = 11.
        std::vector<const wchar_t*> answers;
        AcGePoint3d min, max;
    } cases[] = {
        // Corner, then length along X, width along Y, height along Z.
        {{L"_box", L"100,50,0", L"_l", L"30", L"20", L"10"}, {100, 50, 0}, {130, 70, 10}},
        {{L"_box", L"0,0,0", L"5,-4", L"-2"}, {0, -4, -2}, {5, 0, 0}},
        {{L"_box", L"c", L"0,0,0", L"c", L"4"}, {-2, -2, -2}, {2, 2, 2}},
        {{L"_sphere", L"1,1,1", L"2"}, {-1, -1, -1}, {3, 3, 3}},
        {{L"_cylinder", L"0,0,0", L"d", L"6", L"8"}, {-3, -3, 0}, {3, 3, 8}},
        {{L"_cone", L"0,0,10", L"2", L"-10"}, {-2, -2, 0}, {2, 2, 10}},
        {{L"_torus", L"0,0,0", L"10", L"1"}, {-11, -11, -1}, {11, 11, 1}},
    };
    for (const auto& c : cases) {
        // A new document for each case, so the solid is the only entity and has index 0.
        acDocManager->closeAll();
        acDocManager->newDocument();
        for (const wchar_t* a : c.answers)
            m_input.push(a);
        run();
        const auto all = extentsOfAll();
        ASSERT_EQ(all.size(), 1u) << transcript();
        expectBox(all[0], c.min, c.max, "solid");
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, ed::currentSpaceEntities()[0], AcDb::kForRead), Acad::eOk);
        // The cast gives null for any other class, so a mesh or a block of the right size would
        // fail here.
        EXPECT_NE(AcDb3dSolid::cast(e), nullptr);
        e->close();
    }
    // Checked before the next input, which is wrong on purpose.
    EXPECT_EQ(ed::session().errorCount(), 0) << transcript();
    // The radii 0 and -3 are refused and asked again, and 3 ends the command. The two messages
    // differ, and neither contains the other.
    m_input.push(L"_sphere").push(L"0,0").push(L"0").push(L"-3").push(L"3");
    run();
    EXPECT_NE(transcript().find(L"Value must be nonzero."), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Value must be positive and nonzero."), std::wstring::npos);
}

TEST_F(EdSolidCommands, UnionAndSubtractCombineInPlace) {
    // The box fills 0 to 10 on each axis and the sphere of radius 5 reaches from x = 15 to 25.
    // They do not touch, so the union is one solid made of two separate pieces.
    ads_point a = {0, 0, 0}, b = {20, 0, 0};
    ASSERT_EQ(acedCommandS(RTSTR, L"._box", RT3DPOINT, a, RTSTR, L"_l", RTREAL, 10.0, RTREAL, 10.0, RTREAL,
                           10.0, RTNONE),
              RTNORM);
    // Kept to prove that the later operations change this solid and do not replace it with a new
    // one.
    const AcDbObjectId first = ed::currentSpaceEntities().back();
    ASSERT_EQ(acedCommandS(RTSTR, L"._sphere", RT3DPOINT, b, RTREAL, 5.0, RTNONE), RTNORM);
    // A single solid: nothing to unite, it stays as it is.
    ASSERT_EQ(acedCommandS(RTSTR, L"._union", RTSTR, L"L", RTSTR, L"", RTNONE), RTNORM);
    EXPECT_EQ(extentsOfAll().size(), 2u);
    // The empty string acts as Enter and ends the selection.
    ASSERT_EQ(acedCommandS(RTSTR, L"._union", RTSTR, L"ALL", RTSTR, L"", RTNONE), RTNORM);
    auto all = extentsOfAll();
    ASSERT_EQ(all.size(), 1u) << "the second solid merged into the first";
    EXPECT_EQ(ed::currentSpaceEntities()[0], first);
    expectBox(all[0], {0, -5, -5}, {25, 10, 10}, "union");

    // The cylinder of radius 1 stands inside the box's outline and rises to z = 30. It only drills
    // a hole through the box, so the outer extents stay as they were.
    ads_point c = {5, 5, 0};
    ASSERT_EQ(acedCommandS(RTSTR, L"._cylinder", RT3DPOINT, c, RTREAL, 1.0, RTREAL, 30.0, RTNONE), RTNORM);
    // acedCommandS takes an entity by its ads_name, so the id is converted first.
    ads_name firstName;
    acdbGetAdsName(firstName, first);
    // The first selection is what is cut, the second the tool. "L" is the newest entity, here the
    // cylinder, and an empty string closes each selection.
    ASSERT_EQ(
        acedCommandS(RTSTR, L"._subtract", RTENAME, firstName, RTSTR, L"", RTSTR, L"L", RTSTR, L"", RTNONE),
        RTNORM);
    all = extentsOfAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(ed::currentSpaceEntities()[0], first) << "the first selection changes in place";
    expectBox(all[0], {0, -5, -5}, {25, 10, 10}, "subtraction keeps the first operand's box");
    EXPECT_EQ(ed::session().errorCount(), 0) << transcript();
}

TEST_F(EdSolidCommands, PolarArrayCopiesAndTurnsTheSelection) {
    ads_point corner = {10, 0, 0}, centre = {0, 0, 0};
    ASSERT_EQ(acedCommandS(RTSTR, L"._box", RT3DPOINT, corner, RTSTR, L"_l", RTREAL, 2.0, RTREAL, 2.0, RTREAL,
                           2.0, RTNONE),
              RTNORM);
    // Four items over 360 degrees stand 90 degrees apart, and the original counts as one of them.
    ASSERT_EQ(acedCommandS(RTSTR, L"._array", RTSTR, L"L", RTSTR, L"", RTSTR, L"_p", RT3DPOINT, centre,
                           RTSHORT, 4, RTREAL, 360.0, RTSTR, L"_yes", RTSTR, L"", RTNONE),
              RTNORM);
    const auto all = extentsOfAll();
    ASSERT_EQ(all.size(), 4u) << transcript();
    // A quarter turn takes (x,y) to (-y,x), so x from 10 to 12 and y from 0 to 2 become x from -2
    // to 0 and y from 10 to 12.
    expectBox(all[1], {-2, 10, 0}, {0, 12, 2}, "a quarter turn");
    expectBox(all[2], {-12, -2, 0}, {-10, 0, 2}, "half a turn");
    // A count below two is refused and asked again.
    m_input.push(L"_array")
        .push(L"L")
        .enter()
        .push(L"_p")
        .push(L"0,0")
        .push(L"1")
        .push(L"2")
        .push(L"90")
        .push(L"N");
    // "L" is the copy at three quarters, with its middle at (1,-11). The count 1 is refused, 2
    // over 90 degrees adds one copy, and "N" keeps it from turning. Its middle arrives at (11,1).
    run();
    EXPECT_NE(transcript().find(L"Value must be between 2 and"), std::wstring::npos);
    ASSERT_EQ(extentsOfAll().size(), 5u);
    // The last copy (three quarters round) moved on by a quarter, not turned.
    expectBox(extentsOfAll()[4], {10, 0, 0}, {12, 2, 2}, "moved without turning");
}

TEST_F(EdSolidCommands, PfaceBuildsAMeshWithHiddenEdges) {
    ads_point p[4] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
    // The first empty string ends the vertices, the next two end one face each, and the last ends
    // the command. A negative number hides the edge that starts at that vertex: 3 to 1 in the
    // first face and 1 to 3 in the second, the shared diagonal.
    resbuf* list = acutBuildList(RTSTR, L"._pface", RT3DPOINT, p[0], RT3DPOINT, p[1], RT3DPOINT, p[2],
                                 RT3DPOINT, p[3], RTSTR, L"", RTSTR, L"1", RTSTR, L"2", RTSTR, L"-3", RTSTR,
                                 L"", RTSTR, L"3", RTSTR, L"4", RTSTR, L"-1", RTSTR, L"", RTSTR, L"", 0);
    ASSERT_EQ(acedCmdS(list), RTNORM);
    acutRelRb(list);
    const auto ids = ed::currentSpaceEntities();
    ASSERT_EQ(ids.size(), 1u) << transcript();
    AcDbPolyFaceMesh* mesh = nullptr;
    ASSERT_EQ(acdbOpenObject(mesh, ids[0], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(mesh->numVertices(), 4);
    EXPECT_EQ(mesh->numFaces(), 2);
    mesh->close();
    // The prompt counts faces and vertices from 1, and this one asks for more after the third
    // number.
    EXPECT_NE(transcript().find(L"Face 2, vertex 3:\nEnter a vertex number <next face>: "),
              std::wstring::npos)
        << transcript();

    // A pentagon (a vertex number beyond the vertices refused on the way) and
    // a quadrilateral: the pentagon becomes three records, its inner edges hidden.
    m_input.push(L"_pface");
    for (const wchar_t* p : {L"0,0", L"2,0", L"3,1", L"1,2", L"-1,1"})
        m_input.push(p);
    m_input.enter();
    // With five vertices the 7 is out of range. It is refused and the same vertex asked for again,
    // so the face ends up as 1 to 5.
    for (const wchar_t* n : {L"1", L"7", L"2", L"3", L"4", L"5"})
        m_input.push(n);
    m_input.enter();
    for (const wchar_t* n : {L"1", L"2", L"3", L"4"})
        m_input.push(n);
    // The first Enter ends the quadrilateral, the second leaves the next face empty and so ends
    // the command.
    m_input.enter().enter();
    run();
    EXPECT_NE(transcript().find(L"Vertex number out of range."), std::wstring::npos);
    ASSERT_EQ(ed::currentSpaceEntities().size(), 2u);
    ASSERT_EQ(acdbOpenObject(mesh, ed::currentSpaceEntities()[1], AcDb::kForRead), Acad::eOk);
    // Three records for the pentagon and one for the quadrilateral.
    EXPECT_EQ(mesh->numFaces(), 4);
    cvgi::WorldDraw world;
    mesh->worldDraw(&world);
    // Five outline edges and four more; a hidden inner edge that was drawn would raise the number.
    EXPECT_EQ(world.primitives().size(), 5u + 4u) << "the outlines only";
    mesh->close();
}

TEST_F(EdSolidCommands, XformSsRefusesNonUniformScaleOnSolids) {
    ads_point a = {0, 0, 0};
    ASSERT_EQ(acedCommandS(RTSTR, L"._sphere", RT3DPOINT, a, RTREAL, 1.0, RTNONE), RTNORM);
    ads_name set;
    ASSERT_EQ(acedSSGet(L"L", nullptr, nullptr, nullptr, set), RTNORM);
    // Doubles x only, which would turn the sphere into an ellipsoid.
    ads_matrix stretch = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(acedXformSS(set, stretch), RTERROR);
    // The same factor on all three axes is accepted. The last column moves the centre to x = 5,
    // and radius 2 gives 3 to 7. A trace left by the refused stretch would show in this box.
    ads_matrix move = {{2, 0, 0, 5}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(acedXformSS(set, move), RTNORM);
    acedSSFree(set);
    expectBox(extentsOfAll()[0], {3, -2, -2}, {7, 2, 2}, "scaled twice and moved");
}

} // namespace
