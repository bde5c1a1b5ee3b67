// The entity protocol: registration and look-up by name, nearest-class
// dispatch, and the default operations every entity kind answers with.
#include <functional>
#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CurveCvProtos.h"
#include "cvacaddb/CvXData.h"
#include "CvdbFixture.h"
#include "cvacaddb/EntityCvProto.h"
#include "cvacaddb/EntityProtocolRegistration.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSpline.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/AcRxAbortException.h"
#include "ge/AcGePlane.h"

namespace {

// Gives the tests a registered protocol class whether or not it was there already, and takes down
// only a registration made here.
class CvdbProtocol : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        // The class registry is shared by the process, so the name is looked up before
        // registering.
        if (!acrxFindAcRxClass(kCorvaneEntityProtocolsName)) {
            InitCorvaneEntityProtocols();
            m_registeredHere = true;
        }
    }
    void TearDown() override {
        if (m_registeredHere) UnregisterCorvaneEntityProtocols();
        CvdbTest::TearDown();
    }
    // Tests that unregister and initialise again set this themselves, so that TearDown removes
    // their registration.
    bool m_registeredHere = false;
};

// A stand-in implementation for the dispatch test.
class MarkerProto : public EntityCvProto {};

// Each call of make gives a new entity that belongs to the caller, who must delete it or append it
// to a drawing.
struct Kind {
    const char* name;
    std::function<AcDbEntity*()> make;
};

// The lambdas capture by value because they are called after this function's local points are
// gone.
std::vector<Kind> EntityKinds() {
    const AcGePoint3d o(0, 0, 0), p(10, 0, 0), q(10, 5, 0);
    const AcGeVector3d z(0, 0, 1);
    return {
        {"line", [=] { return new AcDbLine(o, p); }},
        {"circle", [=] { return new AcDbCircle(o, z, 5.0); }},
        {"arc", [=] { return new AcDbArc(o, 5.0, 0.0, 1.5); }},
        {"ellipse", [=] { return new AcDbEllipse(o, z, AcGeVector3d(8, 0, 0), 0.5); }},
        {"point", [=] { return new AcDbPoint(q); }},
        {"text", [=] { return new AcDbText(o, L"abc", AcDbObjectId(), 2.5, 0.0); }},
        {"attdef", [=] { return new AcDbAttributeDefinition(o, L"v", L"TAG", L"?", AcDbObjectId()); }},
        {"mtext", [=] { return new AcDbMText(); }},
        {"lwpolyline",
         [=] {
             // The three vertices span a box from (0,0) to (10,8). The corner (10,8) is no vertex,
             // so a result made of vertices can be told from one made of extents.
             auto* pl = new AcDbPolyline;
             pl->addVertexAt(0, AcGePoint2d(0, 0));
             pl->addVertexAt(1, AcGePoint2d(10, 5));
             pl->addVertexAt(2, AcGePoint2d(4, 8));
             return pl;
         }},
        {"2dpolyline", [=] { return new AcDb2dPolyline(); }},
        {"rotated dim", [=] { return new AcDbRotatedDimension(0.0, o, p, q); }},
        {"diametric dim", [=] { return new AcDbDiametricDimension(o, p, 0.0); }},
        {"hatch", [=] { return new AcDbHatch(); }},
        {"block reference", [=] { return new AcDbBlockReference(o, AcDbObjectId()); }},
    };
}

TEST_F(CvdbProtocol, RegisteredByNameAndEveryEntityGetsTheDefault) {
    AcRxClass* cls = acrxFindAcRxClass(L"CorvaneEntityProtocols");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(CorvaneEntityProtocols::desc(), cls);
    EXPECT_EQ(cls->myParent(), AcRxObject::desc());
    for (const Kind& k : EntityKinds()) {
        std::unique_ptr<AcDbEntity> ent(k.make());
        // The direct look-up on the entity and CvEntityProtocolsOf must give the same object; the
        // latter adds no copy or wrapper.
        AcRxObject* impl = ent->x(cls);
        ASSERT_NE(impl, nullptr) << k.name;
        EXPECT_EQ(impl->isA(), cls) << k.name << ": the caller's derivation test passes";
        EXPECT_NE(dynamic_cast<EntityCvProto*>(impl), nullptr) << k.name;
        EXPECT_EQ(CvEntityProtocolsOf(ent.get()), impl) << k.name;
    }
    // Objects that are no entities have no implementation.
    AcDbDictionary dict;
    // A dictionary is a database object but no entity, so the look-up has to answer null and
    // callers must allow for it.
    EXPECT_EQ(CvEntityProtocolsOf(&dict), nullptr);
}

TEST_F(CvdbProtocol, NearestClassDispatchNeverGivesAnArcTheCirclesObject) {
    AcRxClass* cls = CorvaneEntityProtocols::desc();
    MarkerProto circleOwn;
    // addX hands back the object attached before, which is kept so that it can be put back at the
    // end.
    AcRxObject* former = AcDbCircle::desc()->addX(cls, &circleOwn);
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 5.0);
    AcDbArc arc(AcGePoint3d(0, 0, 0), 5.0, 0.0, 1.0);
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    EXPECT_EQ(CvEntityProtocolsOf(&circle), &circleOwn);
    // The arc must reach its own ArcCvProto, neither the marker attached to the circle class nor
    // the object serving lines.
    EXPECT_NE(CvEntityProtocolsOf(&arc), &circleOwn);
    EXPECT_NE(CvEntityProtocolsOf(&arc), CvEntityProtocolsOf(&line));
    EXPECT_NE(dynamic_cast<ArcCvProto*>(CvEntityProtocolsOf(&arc)), nullptr);
    // The marker lives on the stack and has to be detached before it goes out of scope. The checks
    // above are non-fatal, so a failed one does not skip this step.
    AcDbCircle::desc()->delX(cls);
    if (former) AcDbCircle::desc()->addX(cls, former);
    EXPECT_EQ(CvEntityProtocolsOf(&circle), former);
}

TEST_F(CvdbProtocol, ADifferentClassUnderTheNameStopsTheHost) {
    ASSERT_NE(CorvaneEntityProtocols::desc(), nullptr);
    // Removing the class by hand frees the name behind the module's back, while the module still
    // remembers its own class.
    deleteAcRxClass(acrxFindAcRxClass(kCorvaneEntityProtocolsName));
    // The placeholder takes the freed memory, so the stranger is not the
    // remembered class at the same address.
    AcRxClass* placeholder = newAcRxClass(L"CvdbPlaceholder", L"AcRxObject");
    newAcRxClass(kCorvaneEntityProtocolsName, L"AcRxObject");
    std::wstring text;
    try {
        // Finding a class under the name is not enough for Init: one that differs from the
        // remembered class ends in an abort exception, whose text is kept for the check.
        InitCorvaneEntityProtocols();
    } catch (const AcRxAbortException& e) {
        text = e.text();
    }
    EXPECT_EQ(text, L"Class mismatch");
    // Clean up: the stranger goes, the module's class comes back.
    deleteAcRxClass(acrxFindAcRxClass(kCorvaneEntityProtocolsName));
    deleteAcRxClass(placeholder);
    // Unregistering comes before Init although the name is already free, so that Init does not
    // start with the class remembered from before.
    UnregisterCorvaneEntityProtocols();
    InitCorvaneEntityProtocols();
    m_registeredHere = true;
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    EXPECT_NE(CvEntityProtocolsOf(&line), nullptr);
}

TEST_F(CvdbProtocol, UnregisteringRemovesTheNameAndTheAttachments) {
    // The same line object is asked before, between and after. Its answer changes with the
    // registration, which shows that the implementation is looked up per call and not kept in the
    // entity.
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    ASSERT_NE(CvEntityProtocolsOf(&line), nullptr);
    UnregisterCorvaneEntityProtocols();
    EXPECT_EQ(acrxFindAcRxClass(kCorvaneEntityProtocolsName), nullptr);
    EXPECT_EQ(CvEntityProtocolsOf(&line), nullptr);
    InitCorvaneEntityProtocols();
    m_registeredHere = true;
    EXPECT_NE(CvEntityProtocolsOf(&line), nullptr);
}

// Every kind answers every operation with the default: a table over kinds,
// each entity in the drawing so that extended data can be written.
TEST_F(CvdbProtocol, DefaultOperationsOnEachEntityKind) {
    AcDbBlockTableRecord* ms = nullptr;
    for (const Kind& k : EntityKinds()) {
        SCOPED_TRACE(k.name);
        AcDbEntity* ent = k.make();
        // Dimensions answer with their own implementations (CvdbDimProtocol_test.cpp).
        if (AcDbDimension::cast(ent)) {
            // The entity is not in a drawing yet, so it is still owned here and must be deleted
            // rather than closed.
            delete ent;
            continue;
        }
        ASSERT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        // From here the drawing owns the entity, which stays open for writing until the close at
        // the end of the loop.
        ASSERT_EQ(ms->appendAcDbEntity(ent), Acad::eOk);
        ms->close();
        ASSERT_NE(CvEntityProtocolsOf(ent), nullptr);
        // The defaults themselves: kinds with their own implementation
        // replace some of them (the dispatch table of the curve tests).
        EntityCvProto defaults;
        // Calls go through the interface, as they do for callers that got their object from
        // CvEntityProtocolsOf.
        CorvaneEntityProtocols* p = &defaults;

        EXPECT_EQ(p->GetEntityScale(ent), 1.0);
        // An unlikely start value shows that a false result leaves the output alone.
        int pen = -7;
        EXPECT_FALSE(p->GetEntityPen(ent, pen));
        EXPECT_EQ(pen, -7);
        p->SetEntityScale(ent, 2.5);
        // An entity without a stored scale reports 1.0; after the set the stored 2.5 is read back.
        EXPECT_EQ(p->GetEntityScale(ent), 2.5);
        EXPECT_TRUE(p->GetEntityGroup(ent).isNull());
        AcDbObjectIdArray ids;
        p->GetEntityGroups(ent, ids);
        EXPECT_TRUE(ids.isEmpty());
        EXPECT_FALSE(p->GetErasedAssocHatches(ent, ids));

        AcGePoint3dArray pts;
        EXPECT_EQ(p->CollectDefiningPoints(ent, pts), Acad::eOk);
        AcDbExtents ext;
        // Some entities may have no extents. Collecting then still succeeds but yields no points,
        // so callers must not count on two.
        if (ent->getGeomExtents(ext) == Acad::eOk) {
            ASSERT_EQ(pts.length(), 2) << "the extents corners, never the vertices";
            EXPECT_TRUE(pts[0].isEqualTo(ext.minPoint()));
            EXPECT_TRUE(pts[1].isEqualTo(ext.maxPoint()));
        } else {
            EXPECT_TRUE(pts.isEmpty());
        }
        AcGeVector3d offset;
        EXPECT_EQ(p->GetStretchVectorForValue(ent, pts, 1.0, offset), 0);
        EXPECT_EQ(p->GetMeasuredValue(ent), 0.0);
        AcGePoint3d a, b, c;
        EXPECT_EQ(p->GetMidPerpendicular(ent, a, b), Acad::eNotApplicable);
        EXPECT_FALSE(p->GetTangentPoints(ent, a, b, c));
        EXPECT_EQ(p->ProjectToPlane(ent, AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1))),
                  Acad::eNotImplemented);
        EXPECT_EQ(p->GetClosestPoint(ent, a, AcGeVector3d(0, 0, 1), b, false), Acad::eNotImplemented);
        EXPECT_FALSE(p->IsPointInside(ent, a));
        int flag = 0;
        EXPECT_FALSE(p->GetHatchBlockData(ent, ids, flag));
        EXPECT_EQ(p->GetDimTextMove(ent), 0);
        EXPECT_TRUE(p->GetDimLinePoint(ent).isEqualTo(AcGePoint3d::kOrigin));
        EXPECT_TRUE(p->GetDimLineCenter(ent).isEqualTo(AcGePoint3d::kOrigin));
        // Both start at 5 to show that the call writes them: left untouched they would add up to
        // 10.
        int l1 = 5, l2 = 5;
        p->GetLinkedEntityPoints(ent, l1, l2, a, b);
        EXPECT_EQ(l1 + l2, 0);
        EXPECT_EQ(p->GetDefPointKind(ent, a), 0);
        EXPECT_FALSE(p->HasContDimChain(ent));
        EXPECT_FALSE(p->HasNCDimChain(ent));
        // Null here means there is no reactor to work with or to close.
        EXPECT_EQ(p->OpenChainReactor(ent, 0), nullptr);
        EXPECT_EQ(p->GetGeCurve(ent), nullptr);
        AcDbVoidPtrArray reactors;
        p->GetDimReactorObjects(ent, reactors);
        EXPECT_TRUE(reactors.isEmpty());
        ent->close();
    }
}

TEST_F(CvdbProtocol, InitNewEntityGivesTheDrawingScale) {
    TheCorvaneVars(AcDb::kForWrite)->SetScale(4.0, true);
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    CorvaneEntityProtocols* p = CvEntityProtocolsOf(&line);
    // The line is in no drawing, so the 4.0 can only come from the current drawing's settings. It
    // is stored on the entity, where GetEntityScale finds it.
    p->InitNewEntity(&line);
    EXPECT_EQ(p->GetEntityScale(&line), 4.0);
}

// The indices refer to the two extents corners that the default CollectDefiningPoints returns,
// which is why only 0 and 1 together stand for the whole entity.
TEST_F(CvdbProtocol, MoveAndStretchMoveTheWholeEntityOnlyForBothPoints) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    // The default (a line's own implementation moves single ends).
    EntityCvProto defaults;
    CorvaneEntityProtocols* p = &defaults;
    const AcGeVector3d offset(0, 3, 0);
    // One corner alone cannot be moved by the default: the call reports eOk and the line stays
    // where it is.
    EXPECT_EQ(p->MoveDefiningPoints(&line, AcDbIntArray{0}, offset), Acad::eOk);
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    // Two calls that must change nothing: both points with a zero offset, then no points with a
    // real one.
    EXPECT_EQ(p->StretchDefiningPoints(&line, AcDbIntArray{0, 1}, AcGeVector3d(0, 0, 0)), Acad::eOk);
    EXPECT_EQ(p->StretchDefiningPoints(&line, AcDbIntArray{}, offset), Acad::eOk);
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    // Both indices with a real offset shift the entity as a whole, so each end gains 3 in y.
    EXPECT_EQ(p->StretchDefiningPoints(&line, AcDbIntArray{0, 1}, offset), Acad::eOk);
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(0, 3, 0)));
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(1, 3, 0)));
}

TEST_F(CvdbProtocol, DisplayModesStoreAndGiveBackThePen) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    line.setColorIndex(3);
    CorvaneEntityProtocols* p = CvEntityProtocolsOf(&line);
    int pen = 0;

    // Hide twice: the pen is stored once, with the hidden mark.
    p->SetDisplayMode(&line, 2, false);
    p->SetDisplayMode(&line, 2, false);
    EXPECT_EQ(line.visibility(), AcDb::kInvisible);
    ASSERT_TRUE(p->GetEntityPen(&line, pen));
    // 1003 is pen 3 plus 1000 as the hidden mark. The second hide neither adds another 1000 nor
    // stores the pen anew.
    EXPECT_EQ(pen, 1003);
    // Marking a hidden entity does nothing.
    p->SetDisplayMode(&line, 3, true);
    EXPECT_EQ(line.colorIndex(), 3);
    // Restore: visible, the stored colour, no pen.
    p->SetDisplayMode(&line, 0, false);
    EXPECT_EQ(line.visibility(), AcDb::kVisible);
    EXPECT_EQ(line.colorIndex(), 3);
    EXPECT_FALSE(p->GetEntityPen(&line, pen));
    // The returned chain belongs to the caller and is released with acutRelRb.
    resbuf* group = GetAppXData(&line, kCvAppName);
    ASSERT_NE(group, nullptr) << "the emptied group stays";
    acutRelRb(group);

    // Mark: colour 6 and the pen stored; marking again keeps the stored pen.
    p->SetDisplayMode(&line, 3, true);
    EXPECT_EQ(line.colorIndex(), 6);
    // At this point the line already shows colour 6. Storing the current colour again would lose
    // the original 3, which the check below rules out.
    p->SetDisplayMode(&line, 3, true);
    ASSERT_TRUE(p->GetEntityPen(&line, pen));
    EXPECT_EQ(pen, 3);
    // A colour set since the pen was stored wins over it.
    line.setColorIndex(4);
    // The line shows 4 and not the marking colour 6, so somebody recoloured it in the meantime.
    // Restoring the stored 3 would undo that choice.
    p->SetDisplayMode(&line, 1, false);
    EXPECT_EQ(line.colorIndex(), 4);
    // Mode 2 with the flag restores too; unknown modes do nothing.
    p->SetDisplayMode(&line, 7, true);
    EXPECT_EQ(line.colorIndex(), 4);
}

// The line's TrimAtPoint removes the entity by erasing it and notes its id in the drawing's list
// of erased entities, from where it can be brought back.
TEST_F(CvdbProtocol, TrimAtPointErasesForRecovery) {
    AcDbObjectId id;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
    ms->close();
    // The line is closed so that it can be opened again for reading only, the state the trim is to
    // be tested in.
    line->close();
    ASSERT_TRUE(DoesAcadDbExist(nullptr));
    ASSERT_NE(TheAcadDb(nullptr), nullptr);

    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
    AcDbVoidPtrArray pieces;
    // The trim must upgrade the entity to write access by itself, erase it and then return it to
    // read access, as the caller had it.
    EXPECT_EQ(CvEntityProtocolsOf(ent)->TrimAtPoint(ent, AcGePoint3d(0.5, 0, 0), pieces), Acad::eOk);
    EXPECT_TRUE(ent->isErased());
    EXPECT_TRUE(ent->isReadEnabled() && !ent->isWriteEnabled());
    ent->close();
    // The newest entry is the last one, so the erased line has to stand there.
    EXPECT_EQ(TheAcadDb(nullptr)->GetErasedEntities().last(), id);
}

TEST_F(CvdbProtocol, IntersectionsWithTheEntitiesAround) {
    // Entity and model space are both closed before returning, so later opens meet no conflict.
    // EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
    auto append = [&](AcDbEntity* ent) {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(ms->appendAcDbEntity(id, ent), Acad::eOk);
        ent->close();
        ms->close();
        return id;
    };
    // A flat horizontal line still finds the line crossing it: its box is
    // widened in y and z.
    const AcDbObjectId flat = append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)));
    // Crosses the flat line at (50,0), the only point expected for it.
    append(new AcDbLine(AcGePoint3d(50, -5, 0), AcGePoint3d(50, 5, 0)));
    append(new AcDbLine(AcGePoint3d(0, 50, 0), AcGePoint3d(100, 50, 0))); // far away
    // The dimension lies across the flat line near x 20 to 30, within its reach, yet it must add
    // no point: dimensions do not count as crossing entities.
    append(
        new AcDbRotatedDimension(0.0, AcGePoint3d(20, -2, 0), AcGePoint3d(30, 2, 0), AcGePoint3d(25, 3, 0)));
    // A circle finds a point entity lying on it, and not one beside it.
    const AcDbObjectId circle = append(new AcDbCircle(AcGePoint3d(200, 0, 0), AcGeVector3d(0, 0, 1), 5.0));
    // At 205 the distance from the centre is 200+5, exactly the radius. The next point at 203 is
    // only 3 away from the centre, inside the circle but not on it.
    append(new AcDbPoint(AcGePoint3d(205, 0, 0)));
    append(new AcDbPoint(AcGePoint3d(203, 0, 0)));

    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, flat, AcDb::kForRead), Acad::eOk);
    AcGePoint3dArray points;
    CvEntityProtocolsOf(ent)->GetIntersectionPoints(ent, points);
    ent->close();
    ASSERT_EQ(points.length(), 1);
    EXPECT_TRUE(points[0].isEqualTo(AcGePoint3d(50, 0, 0)));

    ASSERT_EQ(acdbOpenObject(ent, circle, AcDb::kForRead), Acad::eOk);
    // The list still holds the crossing at (50,0); it is emptied so that the count below speaks
    // for the circle alone.
    points.removeAll();
    CvEntityProtocolsOf(ent)->GetIntersectionPoints(ent, points);
    ent->close();
    ASSERT_EQ(points.length(), 1);
    EXPECT_TRUE(points[0].isEqualTo(AcGePoint3d(205, 0, 0)));
}

} // namespace
