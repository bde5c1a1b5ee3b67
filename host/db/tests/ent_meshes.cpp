// Polyface meshes (vertices and face records owned by the mesh, drawn by
// their visible edges, picked and windowed by their faces, filed, cloned,
// exported) and 3D solids kept as their construction (extents, motions,
// Booleans, filing).

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "db/AcDb3dSolid.h"
#include "db/AcDbExtents.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/DbDatabase.h"
#include "db/GiRecorder.h"
#include "db/PickDistance.h"
#include "ent_fixture.h"
#include "ge/AcGeTypes.h"

using enttest::near;

namespace {

class DbEntMeshes : public enttest::EntDb {
protected:
    // A unit square of two triangles sharing a hidden diagonal.
    static AcDbPolyFaceMesh* square(double x = 0) {
        auto* mesh = new AcDbPolyFaceMesh();
        for (const auto& p :
             {AcGePoint3d(x, 0, 0), AcGePoint3d(x + 1, 0, 0), AcGePoint3d(x + 1, 1, 0), AcGePoint3d(x, 1, 0)})
            mesh->appendVertex(new AcDbPolyFaceMeshVertex(p));
        mesh->appendFaceRecord(new AcDbFaceRecord(1, 2, -3, 0));
        mesh->appendFaceRecord(new AcDbFaceRecord(3, 4, -1, 0));
        return mesh;
    }
    static AcDbExtents extentsOf(const AcDbObjectId& id) {
        AcDbEntity* e = nullptr;
        AcDbExtents ext;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) return ext;
        EXPECT_EQ(e->getGeomExtents(ext), Acad::eOk);
        e->close();
        return ext;
    }
};

TEST_F(DbEntMeshes, PolyfaceOwnsItsVerticesAndFaces) {
    const AcDbObjectId id = add(square());
    AcDbPolyFaceMesh* mesh = nullptr;
    ASSERT_EQ(acdbOpenObject(mesh, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(mesh->numVertices(), 4);
    EXPECT_EQ(mesh->numFaces(), 2);
    std::vector<AcDbObjectId> subs;
    std::unique_ptr<AcDbObjectIterator> it(mesh->vertexIterator());
    for (; !it->done(); it->step())
        subs.push_back(it->objectId());
    ASSERT_EQ(subs.size(), 6u);
    AcDbFaceRecord* face = nullptr;
    ASSERT_EQ(mesh->openFaceRecord(face, subs[4], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(face->ownerId(), id);
    Adesk::Int16 v = 0;
    Adesk::Boolean visible = true;
    face->getVertexAt(2, v);
    face->isEdgeVisibleAt(2, visible);
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(visible);
    face->close();

    // Only the outline is drawn: three visible edges of each triangle less the diagonal.
    cvgi::WorldDraw world;
    mesh->worldDraw(&world);
    EXPECT_EQ(world.primitives().size(), 4u);

    ASSERT_EQ(mesh->transformBy(AcGeMatrix3d::translation(AcGeVector3d(10, 0, 5))), Acad::eOk);
    mesh->close();
    const AcDbExtents ext = extentsOf(id);
    EXPECT_TRUE(near(ext.minPoint(), AcGePoint3d(10, 0, 5)));
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(11, 1, 5)));

    // The DXF writer puts the vertices, the faces and the sequence end after the mesh.
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    const auto at = dxf.find("AcDbPolyFaceMesh");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(dxf.find(" 70\n64\n", at), std::string::npos) << "the polyface flag";
    EXPECT_NE(dxf.find("AcDbPolyFaceMeshVertex", at), std::string::npos);
    const auto rec = dxf.find("AcDbFaceRecord", at);
    ASSERT_NE(rec, std::string::npos);
    EXPECT_NE(dxf.find(" 73\n-3\n", rec), std::string::npos) << "a hidden edge stays negative";
    EXPECT_NE(dxf.find("SEQEND", rec), std::string::npos);

    // Erasing takes the sub-entities along.
    ASSERT_EQ(acdbOpenObject(mesh, id, AcDb::kForWrite), Acad::eOk);
    mesh->erase();
    mesh->close();
    EXPECT_TRUE(subs[0].isErased());
    EXPECT_TRUE(subs[5].isErased());
}

TEST_F(DbEntMeshes, PolyfaceSurvivesSavingAndCloning) {
    const AcDbObjectId id = add(square(3));
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, bytes), Acad::eOk);
    AcDbObjectId reread;
    ASSERT_EQ(again.getAcDbObjectId(reread, false, id.handle()), Acad::eOk);
    AcDbPolyFaceMesh* mesh = nullptr;
    ASSERT_EQ(acdbOpenObject(mesh, reread, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(mesh->numVertices(), 4);
    EXPECT_EQ(mesh->numFaces(), 2);
    AcDbExtents ext;
    ASSERT_EQ(mesh->getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(4, 1, 0)));
    mesh->close();

    // A copy in a block has vertices of its own.
    const AcDbObjectId block = addBlock(L"MESH");
    AcDbObjectIdArray ids;
    ids.append(id);
    AcDbIdMapping map;
    ASSERT_EQ(db->deepCloneObjects(ids, block, map), Acad::eOk);
    AcDbIdPair pair(id, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(pair) && pair.isCloned());
    ASSERT_EQ(acdbOpenObject(mesh, pair.value(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(mesh->numFaces(), 2);
    std::unique_ptr<AcDbObjectIterator> it(mesh->vertexIterator());
    ASSERT_FALSE(it->done());
    AcDbPolyFaceMeshVertex* v = nullptr;
    ASSERT_EQ(mesh->openVertex(v, it->objectId(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(v->ownerId(), pair.value());
    EXPECT_TRUE(near(v->position(), AcGePoint3d(3, 0, 0)));
    v->close();
    mesh->close();

    // A clone outside the drawing keeps copies as well.
    ASSERT_EQ(acdbOpenObject(mesh, id, AcDb::kForRead), Acad::eOk);
    std::unique_ptr<AcDbPolyFaceMesh> copy(AcDbPolyFaceMesh::cast(mesh->clone()));
    mesh->close();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numVertices(), 4);
}

// A pick and a window measure a mesh by its faces, not by its extents box,
// whose corners turn with the drawing: a pick in a corner of the box of a
// square turned by 45 degrees meets nothing; a mesh whose edges are all
// hidden (a region that only hides what lies behind it) shows nothing to
// pick, while a window still takes it by where its faces lie.
TEST_F(DbEntMeshes, PicksAndWindowsMeetAMeshByItsFaces) {
    auto diamond = [](bool hidden) {
        auto* mesh = new AcDbPolyFaceMesh();
        for (const auto& p :
             {AcGePoint3d(10, 0, 0), AcGePoint3d(20, 10, 0), AcGePoint3d(10, 20, 0), AcGePoint3d(0, 10, 0)})
            mesh->appendVertex(new AcDbPolyFaceMeshVertex(p));
        const Adesk::Int16 s = hidden ? -1 : 1;
        mesh->appendFaceRecord(new AcDbFaceRecord(s * 1, s * 2, -3, 0));
        mesh->appendFaceRecord(new AcDbFaceRecord(s * 3, s * 4, -1, 0));
        return mesh;
    };
    const AcGePoint3d corner(2, 2, 0), nearEdge(5.5, 5.5, 0);
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "all edges hidden" : "outline shown");
        std::unique_ptr<AcDbPolyFaceMesh> mesh(diamond(hidden));
        double d = -1;
        ASSERT_TRUE(cvdb::drawnDistance(mesh.get(), corner, d));
        if (hidden) {
            EXPECT_FALSE(std::isfinite(d));
        } else {
            EXPECT_NEAR(d, std::sqrt(2.0) * 3, 1e-9); // to the edge x + y = 10
            ASSERT_TRUE(cvdb::drawnDistance(mesh.get(), nearEdge, d));
            EXPECT_NEAR(d, std::sqrt(2.0) / 2, 1e-9);
        }
        cvdb::WindowFit fit = cvdb::WindowFit::Inside;
        const std::vector<AcGePoint3d> inCorner = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
        ASSERT_TRUE(cvdb::drawnInWindow(mesh.get(), inCorner, true, fit));
        EXPECT_EQ(fit, cvdb::WindowFit::Outside);
        const std::vector<AcGePoint3d> overEdge = {{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}};
        ASSERT_TRUE(cvdb::drawnInWindow(mesh.get(), overEdge, true, fit));
        EXPECT_EQ(fit, cvdb::WindowFit::Crossing);
        const std::vector<AcGePoint3d> round = {{10, -1, 0}, {21, 10, 0}, {10, 21, 0}, {-1, 10, 0}};
        ASSERT_TRUE(cvdb::drawnInWindow(mesh.get(), round, true, fit));
        EXPECT_EQ(fit, cvdb::WindowFit::Inside);
    }
}

TEST_F(DbEntMeshes, SolidExtentsFollowTheirConstruction) {
    // A box 30 x 20 x 10 turned a quarter about Z: its extents stay exact.
    AcDb3dSolid box;
    ASSERT_EQ(box.createBox(30, 20, 10), Acad::eOk);
    ASSERT_EQ(box.transformBy(AcGeMatrix3d::rotation(AcGe::kPi / 2, AcGeVector3d::kZAxis)), Acad::eOk);
    ASSERT_EQ(box.transformBy(AcGeMatrix3d::translation(AcGeVector3d(100, 50, 5))), Acad::eOk);
    AcDbExtents ext;
    ASSERT_EQ(box.getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.minPoint(), AcGePoint3d(90, 35, 0)));
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(110, 65, 10)));

    // Union: the box of both operands; subtraction: the first operand's.
    AcDb3dSolid sphere, cone;
    ASSERT_EQ(sphere.createSphere(5), Acad::eOk);
    ASSERT_EQ(sphere.transformBy(AcGeMatrix3d::translation(AcGeVector3d(200, 0, 0))), Acad::eOk);
    ASSERT_EQ(cone.createFrustum(40, 2, 2, 0), Acad::eOk);
    ASSERT_EQ(box.booleanOper(AcDb::kBoolUnite, &sphere), Acad::eOk);
    EXPECT_TRUE(sphere.isNull());
    ASSERT_EQ(box.getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.minPoint(), AcGePoint3d(90, -5, -5)));
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(205, 65, 10)));
    ASSERT_EQ(box.booleanOper(AcDb::kBoolSubtract, &cone), Acad::eOk);
    AcDbExtents after;
    ASSERT_EQ(box.getGeomExtents(after), Acad::eOk);
    EXPECT_TRUE(near(after.maxPoint(), ext.maxPoint()));
    EXPECT_TRUE(near(after.minPoint(), ext.minPoint()));

    // A torus reaches its outer radius and its tube's height.
    AcDb3dSolid torus;
    ASSERT_EQ(torus.createTorus(10, 2), Acad::eOk);
    ASSERT_EQ(torus.getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(12, 12, 2)));
    EXPECT_EQ(torus.createTorus(10, 0), Acad::eInvalidInput);
    EXPECT_EQ(AcDb3dSolid().getGeomExtents(ext), Acad::eInvalidExtents);
}

TEST_F(DbEntMeshes, SolidsTakeRigidMotionAndUniformScaleOnly) {
    AcDb3dSolid box;
    ASSERT_EQ(box.createBox(2, 2, 2), Acad::eOk);
    AcGeMatrix3d stretch;
    stretch(0, 0) = 3;
    EXPECT_EQ(box.transformBy(stretch), Acad::eCannotScaleNonUniformly);
    AcGeMatrix3d flat;
    flat(2, 2) = 0;
    EXPECT_EQ(box.transformBy(flat), Acad::eCannotScaleNonUniformly);
    ASSERT_EQ(box.transformBy(AcGeMatrix3d::scaling(2.5)), Acad::eOk);
    AcDbExtents ext;
    ASSERT_EQ(box.getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(2.5, 2.5, 2.5))) << "the refused matrices changed nothing";
}

TEST_F(DbEntMeshes, SolidsAreFiledAndExported) {
    auto* solid = new AcDb3dSolid();
    ASSERT_EQ(solid->createFrustum(10, 3, 3, 3), Acad::eOk);
    AcDb3dSolid other;
    ASSERT_EQ(other.createBox(1, 1, 1), Acad::eOk);
    ASSERT_EQ(solid->booleanOper(AcDb::kBoolSubtract, &other), Acad::eOk);
    solid->transformBy(AcGeMatrix3d::translation(AcGeVector3d(0, 0, 5)));
    const AcDbObjectId id = add(solid);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    {
        AcDbDatabase again(false);
        ASSERT_EQ(cvdb::readDwgBytes(&again, bytes), Acad::eOk);
        AcDbObjectId reread;
        ASSERT_EQ(again.getAcDbObjectId(reread, false, id.handle()), Acad::eOk);
        AcDb3dSolid* s = nullptr;
        ASSERT_EQ(acdbOpenObject(s, reread, AcDb::kForRead), Acad::eOk);
        AcDbExtents ext;
        ASSERT_EQ(s->getGeomExtents(ext), Acad::eOk);
        EXPECT_TRUE(near(ext.minPoint(), AcGePoint3d(-3, -3, 0)));
        EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(3, 3, 10)));
        s->close();
    }
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    const auto at = dxf.find("3DSOLID");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(dxf.find("AcDb3dSolid", at), std::string::npos);
}

} // namespace
