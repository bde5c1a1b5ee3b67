// Filing of the entity classes: one object of every class saved, read back
// and saved again gives the same bytes, with the members intact; the DXF
// export names the classes with their subclass markers.

#include <string>

#include "DbTestClasses.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbMline.h"
#include "db/AcDbPoint.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbRasterImage.h"
#include "db/AcDbRegion.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSpline.h"
#include "db/AcDbText.h"
#include "db/AcDbViewport.h"
#include "db/AcDbXline.h"
#include "db/DbDatabase.h"
#include "ent_fixture.h"
#include "ge/AcGeTypes.h"

using AcGe::kPi;
using enttest::near;

namespace {

class DbEntFiling : public enttest::EntDb {
protected:
    // One entity of every class with members away from their defaults.
    void fill() {
        auto* line = new AcDbLine(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 5, 6));
        line->setThickness(0.5);
        line->setNormal(AcGeVector3d(0, 1, 1));
        ids.push_back(add(line));
        ids.push_back(add(new AcDbCircle(AcGePoint3d(7, 8, 9), AcGeVector3d(1, 0, 0), 2.5)));
        ids.push_back(add(new AcDbArc(AcGePoint3d(1, 1, 0), AcGeVector3d(0, 0, -1), 3.0, 0.25, 2.0)));
        ids.push_back(add(new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(0, 4, 0),
                                          0.25, 0.5, 4.0)));
        auto* x = new AcDbXline();
        x->setBasePoint(AcGePoint3d(1, 1, 1));
        x->setUnitDir(AcGeVector3d(1, 1, 0));
        ids.push_back(add(x));
        auto* r = new AcDbRay();
        r->setBasePoint(AcGePoint3d(2, 0, 0));
        r->setUnitDir(AcGeVector3d(0, 1, 0));
        ids.push_back(add(r));
        auto* pt = new AcDbPoint(AcGePoint3d(3, 3, 3));
        pt->setNormal(AcGeVector3d(0, 1, 0));
        ids.push_back(add(pt));
        auto* lw = new AcDbPolyline();
        lw->addVertexAt(0, AcGePoint2d(0, 0), 0.5, 1.0, 2.0);
        lw->addVertexAt(1, AcGePoint2d(10, 0));
        lw->addVertexAt(2, AcGePoint2d(10, 10), -0.25);
        lw->setClosed(true);
        lw->setElevation(4.0);
        ids.push_back(add(lw));
        AcGePoint3dArray pts;
        pts.append(AcGePoint3d(0, 0, 0));
        pts.append(AcGePoint3d(5, 1, 0));
        pts.append(AcGePoint3d(9, 7, 0));
        AcGeDoubleArray bulges;
        bulges.append(0.0);
        bulges.append(0.4);
        bulges.append(0.0);
        ids.push_back(add(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 1.5, true, 0.0, 0.0, &bulges)));
        pts.append(AcGePoint3d(12, 2, 0));
        ids.push_back(add(new AcDbSpline(pts, 4, 0.0)));
        auto* text =
            new AcDbText(AcGePoint3d(1, 2, 0), L"Text \u00e4\u00f6\u00fc", AcDbObjectId::kNull, 3.5, 0.5);
        text->setHorizontalMode(AcDb::kTextCenter);
        text->setVerticalMode(AcDb::kTextVertMid);
        text->setAlignmentPoint(AcGePoint3d(2, 2, 0));
        text->setOblique(0.2);
        text->setWidthFactor(0.8);
        ids.push_back(add(text));
        auto* mt = new AcDbMText();
        mt->setLocation(AcGePoint3d(5, 5, 0));
        mt->setContents(L"{\\Q15;oblique}\\Psecond line");
        mt->setAttachment(AcDbMText::kMiddleCenter);
        mt->setWidth(40.0);
        mt->setTextHeight(5.0);
        mt->setRotation(0.3);
        mt->setLineSpacingStyle(AcDbMText::kExactly);
        ids.push_back(add(mt));
        ids.push_back(add(new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0))));
        // A block with an attribute definition and a reference with an attribute.
        const AcDbObjectId blk = addBlock(L"BOLT", AcGePoint3d(1, 1, 0));
        addTo(blk, new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 1.0));
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(1, 3, 0), L"M8", L"SIZE", L"Size?");
        def->setPreset(true);
        def->setFieldLength(12);
        addTo(blk, def);
        auto* ref = new AcDbBlockReference(AcGePoint3d(50, 50, 0), blk);
        ref->setScaleFactors(AcGeScale3d(2, 3, 1));
        ref->setRotation(0.75);
        auto* attr = new AcDbAttribute(AcGePoint3d(50, 52, 0), L"M10", L"SIZE");
        attr->setInvisible(true);
        ref->appendAttribute(attr);
        ids.push_back(add(ref));
        ids.push_back(add(new AcDbMInsertBlock(AcGePoint3d(0, 80, 0), blk, 3, 2, 10.0, 12.0)));
        // A hatch bounded by the circle above (associated) and one by a polyline loop.
        const AcDbObjectId circle = ids[1];
        auto* h = new AcDbHatch();
        h->setNormal(AcGeVector3d(1, 0, 0));
        h->setPattern(AcDbHatch::kPreDefined, L"_ANSI31");
        h->setPatternAngle(0.5);
        h->setPatternScale(2.0);
        h->setAssociative(true);
        AcDbObjectIdArray bound;
        bound.append(circle);
        h->appendLoop(AcDbHatch::kExternal, bound);
        ids.push_back(add(h));
        auto* solid = new AcDbHatch();
        AcGePoint2dArray v;
        v.append(AcGePoint2d(0, 0));
        v.append(AcGePoint2d(3, 0));
        v.append(AcGePoint2d(3, 3));
        AcGeDoubleArray vb;
        vb.append(0.0);
        vb.append(0.5);
        vb.append(0.0);
        solid->appendLoop(AcDbHatch::kPolyline, v, vb);
        ids.push_back(add(solid));
        // The dimension family.
        auto* rot =
            new AcDbRotatedDimension(0.25, AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0), AcGePoint3d(0, 8, 0));
        rot->setDimasz(4.0);
        rot->setTextRotation(0.1);
        ids.push_back(add(rot));
        ids.push_back(add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0),
                                                   AcGePoint3d(0, 5, 0), L"<> mm")));
        auto* ord = new AcDbOrdinateDimension(false, AcGePoint3d(5, 5, 0), AcGePoint3d(5, 20, 0));
        ord->setOrigin(AcGePoint3d(1, 1, 0));
        ids.push_back(add(ord));
        ids.push_back(add(new AcDb2LineAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                        AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0),
                                                        AcGePoint3d(5, 5, 0))));
        ids.push_back(add(new AcDb3PointAngularDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                         AcGePoint3d(0, 10, 0), AcGePoint3d(4, 4, 0))));
        auto* rad = new AcDbRadialDimension(AcGePoint3d(7, 8, 9), AcGePoint3d(7, 10.5, 9), 3.0);
        rad->useSetTextPosition();
        rad->setTextPosition(AcGePoint3d(20, 20, 9));
        ids.push_back(add(rad));
        ids.push_back(add(new AcDbDiametricDimension(AcGePoint3d(5, 0, 0), AcGePoint3d(-5, 0, 0), 2.0)));
        auto* ml = new AcDbMline();
        ml->setJustification(Mline::kZero);
        ml->setScale(2.0);
        ml->appendSeg(AcGePoint3d(0, 0, 0));
        ml->appendSeg(AcGePoint3d(10, 0, 0));
        ml->appendSeg(AcGePoint3d(10, 10, 0));
        ids.push_back(add(ml));
        AcDbVoidPtrArray curves, regions;
        AcDbCircle c2(AcGePoint3d(30, 30, 0), AcGeVector3d::kZAxis, 2.0);
        curves.append(&c2);
        if (AcDbRegion::createFromCurves(curves, regions) == Acad::eOk && regions.length() == 1)
            ids.push_back(add(static_cast<AcDbRegion*>(regions[0])));
        auto* vp = new AcDbViewport();
        vp->setCenterPoint(AcGePoint3d(100, 100, 0));
        vp->setWidth(50);
        vp->setHeight(40);
        vp->setViewDirection(AcGeVector3d(1, 1, 1));
        ids.push_back(addTo(db->paperSpaceId(), vp));
    }
    std::vector<AcDbObjectId> ids;
};

template <class T> T* openIn(AcDbDatabase& d, AcDbObjectId original) {
    AcDbObjectId id;
    if (d.getAcDbObjectId(id, false, original.handle()) != Acad::eOk) return nullptr;
    T* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    return obj;
}

} // namespace

TEST_F(DbEntFiling, EveryClassSurvivesSaveAndReload) {
    fill();
    for (const AcDbObjectId& id : ids)
        ASSERT_FALSE(id.isNull());
    std::vector<unsigned char> first;
    ASSERT_EQ(cvdb::writeDwgBytes(db, first), Acad::eOk);
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, first), Acad::eOk);
    std::vector<unsigned char> second;
    ASSERT_EQ(cvdb::writeDwgBytes(&again, second), Acad::eOk);
    EXPECT_TRUE(first == second);

    // Every object comes back as its own class.
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* e = openIn<AcDbEntity>(again, id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->isA(), id.objectClass());
        e->close();
    }
    // Spot checks of members through the reloaded objects.
    if (auto* l = openIn<AcDbLine>(again, ids[0])) {
        EXPECT_TRUE(near(l->endPoint(), AcGePoint3d(4, 5, 6)));
        EXPECT_EQ(l->thickness(), 0.5);
        l->close();
    }
    if (auto* a = openIn<AcDbArc>(again, ids[2])) {
        EXPECT_EQ(a->startAngle(), 0.25);
        EXPECT_TRUE(near(a->normal(), AcGeVector3d(0, 0, -1)));
        a->close();
    }
    if (auto* p = openIn<AcDb2dPolyline>(again, ids[8])) {
        EXPECT_EQ(p->numVerts(), 3);
        EXPECT_EQ(p->elevation(), 1.5);
        double len = 0, e = 0;
        p->getEndParam(e);
        p->getDistAtParam(e, len);
        EXPECT_GT(len, 20.0);
        p->close();
    }
    if (auto* t = openIn<AcDbText>(again, ids[10])) {
        EXPECT_EQ(t->textStringConst(), L"Text \u00e4\u00f6\u00fc");
        EXPECT_EQ(t->verticalMode(), AcDb::kTextVertMid);
        EXPECT_EQ(t->widthFactor(), 0.8);
        t->close();
    }
    if (auto* ref = openIn<AcDbBlockReference>(again, ids[13])) {
        EXPECT_EQ(ref->scaleFactors().sy, 3.0);
        std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
        ASSERT_FALSE(it->done());
        AcDbAttribute* a = nullptr;
        ASSERT_EQ(acdbOpenObject(a, it->objectId(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(a->tagConst(), L"SIZE");
        EXPECT_TRUE(a->isInvisible());
        a->close();
        ref->close();
    }
    if (auto* h = openIn<AcDbHatch>(again, ids[15])) {
        EXPECT_EQ(h->patternNameConst(), L"ANSI31");
        AcDbObjectIdArray assoc;
        h->getAssocObjIds(assoc);
        ASSERT_EQ(assoc.length(), 1);
        EXPECT_EQ(assoc[0].handle(), ids[1].handle());
        h->close();
    }
    if (auto* d = openIn<AcDbRotatedDimension>(again, ids[17])) {
        EXPECT_EQ(d->dimasz(), 4.0);
        EXPECT_EQ(d->rotation(), 0.25);
        EXPECT_FALSE(d->dimBlockId().isNull());
        d->close();
    }
    if (auto* d = openIn<AcDbRadialDimension>(again, ids[22])) {
        EXPECT_FALSE(d->isUsingDefaultTextPosition());
        EXPECT_TRUE(near(d->textPosition(), AcGePoint3d(20, 20, 9)));
        EXPECT_EQ(d->leaderLength(), 3.0);
        d->close();
    }
}

TEST_F(DbEntFiling, DxfExportNamesEveryEntity) {
    fill();
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    for (const char* marker : {"AcDbLine",
                               "AcDbCircle",
                               "AcDbArc",
                               "AcDbEllipse",
                               "AcDbXline",
                               "AcDbRay",
                               "AcDbPoint",
                               "AcDbPolyline",
                               "AcDb2dPolyline",
                               "AcDb2dVertex",
                               "SEQEND",
                               "AcDbSpline",
                               "AcDbText",
                               "AcDbMText",
                               "AcDbTrace",
                               "AcDbAttributeDefinition",
                               "AcDbAttribute",
                               "AcDbBlockReference",
                               "AcDbHatch",
                               "AcDbRotatedDimension",
                               "AcDbAlignedDimension",
                               "AcDbOrdinateDimension",
                               "AcDb2LineAngularDimension",
                               "AcDb3PointAngularDimension",
                               "AcDbRadialDimension",
                               "AcDbDiametricDimension",
                               "AcDbMline",
                               "AcDbViewport",
                               "DSTYLE"})
        EXPECT_NE(dxf.find(marker), std::string::npos) << marker;
}

TEST_F(DbEntFiling, ClassOnlyEntities) {
    // Offered for type tests: registered, constructible, filed.
    for (AcRxClass* cls : {AcDbPolyFaceMesh::desc(), AcDbRasterImage::desc(), AcDbSequenceEnd::desc()}) {
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(acrxFindAcRxClass(cls->name()), cls);
        EXPECT_TRUE(cls->isDerivedFrom(AcDbEntity::desc()));
        std::unique_ptr<AcRxObject> made(cls->create());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->isA(), cls);
    }
    const AcDbObjectId mesh = add(new AcDbPolyFaceMesh());
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, bytes), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(again.getAcDbObjectId(id, false, mesh.handle()), Acad::eOk);
    EXPECT_EQ(id.objectClass(), AcDbPolyFaceMesh::desc());
}

TEST_F(DbEntFiling, DamagedCountsAreRefused) {
    // A polyline whose vertex count claims more than the bytes hold.
    auto* lw = new AcDbPolyline();
    lw->addVertexAt(0, AcGePoint2d(0, 0));
    lw->addVertexAt(1, AcGePoint2d(1, 1));
    const AcDbObjectId id = add(lw);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    // Find the vertex count (2, followed by the first point 0,0) after the
    // closed flag and patch it to a huge number.
    bool patched = false;
    for (size_t i = 0; i + 4 + 16 < bytes.size() && !patched; ++i) {
        if (bytes[i] == 2 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && bytes[i + 3] == 0) {
            bool zeros = true;
            for (size_t k = 4; k < 20; ++k)
                zeros = zeros && bytes[i + k] == 0;
            if (zeros) {
                bytes[i + 2] = 0xff;
                bytes[i + 3] = 0x7f;
                patched = true;
            }
        }
    }
    ASSERT_TRUE(patched);
    (void)id;
    AcDbDatabase broken(false);
    EXPECT_NE(cvdb::readDwgBytes(&broken, bytes), Acad::eOk);
}

TEST_F(DbEntFiling, ErasedVerticesAreNotSaved) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(5, 5, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    const AcDbObjectId pl = add(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts));
    AcDb2dPolyline* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, pl, AcDb::kForRead), Acad::eOk);
    std::unique_ptr<AcDbObjectIterator> it(open->vertexIterator());
    it->step();
    const AcDbObjectId middle = it->objectId();
    open->close();
    AcDbObject* v = nullptr;
    ASSERT_EQ(acdbOpenObject(v, middle, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(v->erase(), Acad::eOk);
    v->close();
    std::vector<unsigned char> first, second;
    ASSERT_EQ(cvdb::writeDwgBytes(db, first), Acad::eOk);
    AcDbDatabase again(false);
    ASSERT_EQ(cvdb::readDwgBytes(&again, first), Acad::eOk);
    ASSERT_EQ(cvdb::writeDwgBytes(&again, second), Acad::eOk);
    EXPECT_TRUE(first == second);
    auto* reread = openIn<AcDb2dPolyline>(again, pl);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->numVerts(), 2);
    AcGePoint3d end;
    reread->getEndPoint(end);
    EXPECT_TRUE(near(end, AcGePoint3d(10, 0, 0)));
    reread->close();
}

TEST(DbRxClasses, AModuleClassDeletedWhileTheModuleStaysLoadedIsRegisteredAgain) {
    DbTestEntity::rxInit();
    AcRxClass* first = DbTestEntity::desc();
    ASSERT_NE(first, nullptr);
    deleteAcRxClass(first);
    EXPECT_EQ(acrxFindAcRxClass(L"DbTestEntity"), nullptr);
    deleteAcRxClass(first); // the module's stale pointer: nothing happens
    DbTestEntity::rxInit();
    ASSERT_NE(acrxFindAcRxClass(L"DbTestEntity"), nullptr);
    EXPECT_EQ(acrxFindAcRxClass(L"DbTestEntity"), DbTestEntity::desc());
    acrxBuildClassHierarchy();
    EXPECT_TRUE(DbTestEntity::desc()->isDerivedFrom(AcDbEntity::desc()));
}
