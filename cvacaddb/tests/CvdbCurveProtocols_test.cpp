// The curve implementations of the entity protocol: lengthen, extend, split,
// trim, stretch, tangents and characteristic points of lines, arcs, circles,
// ellipses and 2D polylines, on entities in the test's drawing.
#include <cmath>
#include <memory>
#include <typeinfo>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/BlockReferenceCvProto.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CurveCvProtos.h"
#include "cvacaddb/CvRayCasting.h"
#include "cvacaddb/CvXData.h"
#include "CvdbFixture.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSpline.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGePlane.h"

namespace {

// Angles go to the arc and ellipse constructors in radians, so the tests write 60 * kDeg, about
// 1.0472, for 60 degrees.
constexpr double kDeg = AcGe::kPi / 180.0;

// Two kinds of test share this fixture. Some build a curve on the stack or in a unique_ptr and
// call the protocol on it directly, since measuring, splitting and extending need no drawing. The
// trim tests put the curve into model space with Add, run Trim, and then read with Live what is
// left there and with GetErasedEntities what was registered as cut away.
class CvdbCurves : public CvdbTest {
protected:
    // Hands the entity over to the drawing, which owns it from here on. It is closed on return, so
    // a test goes on with the id and sets colour or layer before the call, while its own pointer
    // is still good.
    AcDbObjectId Add(AcDbEntity* ent) {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(ms->appendAcDbEntity(id, ent), Acad::eOk);
        ms->close();
        // An appended entity stays open for write until it is closed; a later Open of the same id
        // would fail without this.
        ent->close();
        return id;
    }
    // The caller closes what it gets. An object of another class than T does not open as T, which
    // the expectation reports.
    template <class T> T* Open(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead) {
        T* obj = nullptr;
        EXPECT_EQ(acdbOpenObject(obj, id, mode), Acad::eOk);
        return obj;
    }
    // The implementation is found by the class of the entity, not tied to one object, so the
    // entity is passed again as the first argument of the method called on the result.
    static CorvaneEntityProtocols* P(AcDbEntity* e) { return CvEntityProtocolsOf(e); }
    // With 0 a lengthen or extend moves the one end asked for; with 1 the change is shared by both
    // ends.
    void SetTrimMode(int mode) {
        TheCorvaneVars(AcDb::kForWrite)->SetTrimMode(static_cast<Adesk::Int16>(mode), true);
    }
    // The entities of model space that are not erased, of class T.
    template <class T> std::vector<AcDbObjectId> Live() {
        // The ids come back in the order of the block's iterator. Tests that index the result or
        // compare it with a list depend on that order, for example the remainder from 0 to 3
        // before the one from 7 to 10.
        std::vector<AcDbObjectId> ids;
        AcDbBlockTableRecord* ms = Open<AcDbBlockTableRecord>(Db()->modelSpaceId());
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            // Erased entities are not opened here, which keeps them out of the result.
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            // The cast also accepts classes derived from T, so Live<AcDbCurve> finds lines, arcs,
            // circles and ellipses alike.
            if (T::cast(e)) ids.push_back(e->objectId());
            e->close();
        }
        // The iterator was allocated by newIterator for the caller, who has to delete it.
        delete it;
        ms->close();
        return ids;
    }
    static void DeleteAll(AcDbVoidPtrArray& pieces) {
        // The pieces belong to whoever asked for the split. They are held as void pointers, and
        // deleting one as such would run no destructor; the cast to AcRxObject reaches the virtual
        // one.
        for (void* p : pieces)
            delete static_cast<AcRxObject*>(p);
        // The array is emptied so that a test can pass it to the next split. Old pointers left in
        // it would be counted as pieces and deleted a second time.
        pieces.setLogicalLength(0);
    }
    // Split at the points, then trim near the pick, as the engine's trim does.
    Acad::ErrorStatus Trim(AcDbObjectId id, AcGePoint3dArray points, const AcGePoint3d& pick) {
        // The entity is opened for read although the trim changes or erases it: getting write
        // access is left to TrimAtPoint. The points come by value because the split sorts the
        // array and drops entries from it.
        AcDbEntity* e = Open<AcDbEntity>(id);
        AcDbVoidPtrArray pieces;
        P(e)->SplitAtPoints(e, points, pieces);
        // The trim works on the pieces of the split just before and picks the one to remove by the
        // point, so both calls need the same unchanged entity in between.
        Acad::ErrorStatus es = P(e)->TrimAtPoint(e, pick, pieces);
        e->close();
        // What is still in the array after the trim is freed here. A piece that has gone into the
        // drawing must therefore no longer be in it.
        DeleteAll(pieces);
        return es;
    }
};

// ---------------------------------------------------------------- dispatch

TEST_F(CvdbCurves, EachEntityKindReachesItsImplementation) {
    const AcGePoint3d o(0, 0, 0), p(10, 0, 0);
    // The entity is made by a function, not stored in the row, so that one exists at a time and is
    // freed at the end of its round. The type_info is held by reference because it cannot be
    // copied.
    struct Row {
        const char* name;
        std::function<AcDbEntity*()> make;
        const std::type_info& impl;
    };
    // Derived classes reach the implementation of their base: the minsert that of the block
    // reference, attributes and their definitions that of the text. The lightweight polyline, the
    // spline and the point get the general entity implementation, unlike the 2D polyline.
    const Row rows[] = {
        {"line", [=] { return new AcDbLine(o, p); }, typeid(LineCvProto)},
        {"arc", [=] { return new AcDbArc(o, 5.0, 0.0, 1.0); }, typeid(ArcCvProto)},
        {"circle", [=] { return new AcDbCircle(o, AcGeVector3d::kZAxis, 5.0); }, typeid(CircleCvProto)},
        {"ellipse", [=] { return new AcDbEllipse(o, AcGeVector3d::kZAxis, AcGeVector3d(8, 0, 0), 0.5); },
         typeid(EllipseCvProto)},
        {"2d polyline", [] { return new AcDb2dPolyline(); }, typeid(PolylineCvProto)},
        {"lightweight polyline", [] { return new AcDbPolyline(); }, typeid(EntityCvProto)},
        {"spline", [] { return new AcDbSpline(); }, typeid(EntityCvProto)},
        {"point", [=] { return new AcDbPoint(o); }, typeid(EntityCvProto)},
        {"block reference", [=] { return new AcDbBlockReference(o, AcDbObjectId()); },
         typeid(BlockReferenceCvProto)},
        {"minsert", [=] { return new AcDbMInsertBlock(o, AcDbObjectId(), 2, 2, 1.0, 1.0); },
         typeid(BlockReferenceCvProto)},
        {"hatch", [] { return new AcDbHatch(); }, typeid(HatchCvProto)},
        {"text", [=] { return new AcDbText(o, L"a", AcDbObjectId(), 2.5, 0.0); }, typeid(TextCvProto)},
        {"attribute", [] { return new AcDbAttribute(); }, typeid(TextCvProto)},
        {"attribute definition",
         [=] { return new AcDbAttributeDefinition(o, L"v", L"T", L"?", AcDbObjectId()); },
         typeid(TextCvProto)},
        {"mtext", [] { return new AcDbMText(); }, typeid(MTextCvProto)},
    };
    for (const Row& row : rows) {
        std::unique_ptr<AcDbEntity> ent(row.make());
        CorvaneEntityProtocols* impl = CvEntityProtocolsOf(ent.get());
        // This has to stop the test, since typeid on a dereferenced null pointer throws.
        ASSERT_NE(impl, nullptr) << row.name;
        // Applied to the object, typeid gives its dynamic class, so the match is exact: an
        // implementation derived from the expected one would fail too.
        EXPECT_EQ(typeid(*impl), row.impl) << row.name;
    }
}

// ---------------------------------------------------------------- line

TEST_F(CvdbCurves, LineLengthenPoints) {
    // The line runs from 0 to 10. Mode r takes the value as a change of length and mode a as the
    // new total, both divided by the entity scale first. With trim mode 1 the total of 30 / 2 = 15
    // is a change of 5, of which this end takes 2.5 and arrives at 12.5.
    struct Row {
        wchar_t mode;
        double value, scale;
        int trimMode;
        bool atStart;
        AcGePoint3d expected;
    } rows[] = {
        {L'r', 4, 2, 0, false, {12, 0, 0}},    // 10 + 4 / 2
        {L'a', 30, 2, 0, false, {15, 0, 0}},   // 30 / 2
        {L'a', 30, 2, 1, false, {12.5, 0, 0}}, // half of the change at this end
        {L'r', 4, 2, 0, true, {-2, 0, 0}},     // the start moves, the end stays
        {L'r', 4, 0, 0, false, {14, 0, 0}},    // a scale of 0 from a drawing counts as 1
        {L'r', 4, -3, 0, false, {14, 0, 0}},
        {L'x', 7, 2, 0, false, {7, 0, 0}}, // other modes: the value as it is
    };
    for (const Row& r : rows) {
        // Set anew in each round, because the mode is a drawing variable and not part of the line;
        // the value of the row before would otherwise still hold.
        SetTrimMode(r.trimMode);
        AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
        P(&line)->SetEntityScale(&line, r.scale);
        AcGePoint3d got;
        P(&line)->GetLengthenPoint(&line, r.atStart, r.mode, r.value, got);
        EXPECT_TRUE(got.isEqualTo(r.expected))
            << char(r.mode) << r.value << " scale " << r.scale << ": " << got.x;
    }
    // A line without length answers the end asked for and stays as it is.
    AcDbLine dot(AcGePoint3d(3, 4, 0), AcGePoint3d(3, 4, 0));
    // Filled with a value that cannot be the answer, so the check below shows that the point was
    // really written.
    AcGePoint3d got(99, 99, 99);
    P(&dot)->GetLengthenPoint(&dot, false, L'r', 5, got);
    EXPECT_TRUE(got.isEqualTo(AcGePoint3d(3, 4, 0)));
    // A line without length has no direction to extend along. Normalizing its zero vector could
    // bring NaN into the coordinates, which the check of the start looks for.
    P(&dot)->ExtendToPoint(&dot, false, AcGePoint3d(20, 4, 0));
    EXPECT_TRUE(dot.endPoint().isEqualTo(AcGePoint3d(3, 4, 0)));
    EXPECT_FALSE(std::isnan(dot.startPoint().x));
}

// The steps build on each other: the line is changed in place and the third step starts from the
// ends the second one left.
TEST_F(CvdbCurves, LineExtendMovesOneOrBothEnds) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    // Plain: the end moves onto the line through the point.
    P(&line)->ExtendToPoint(&line, false, AcGePoint3d(13, 5, 0));
    // The point lies 5 beside the line; only its share along the line counts, so the end stops at
    // x = 13 and y stays 0.
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(13, 0, 0)));
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    // TrimMode: the start moves outward by the same amount.
    SetTrimMode(1);
    // The first step left the end at 13. Put back to 10, the extension to 13 is a change of 3
    // again, and the start goes from 0 to -3.
    line.setEndPoint(AcGePoint3d(10, 0, 0));
    P(&line)->ExtendToPoint(&line, false, AcGePoint3d(13, 0, 0));
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(-3, 0, 0)));
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(13, 0, 0)));
    // To the middle: the line would collapse, nothing changes.
    P(&line)->ExtendToPoint(&line, true, AcGePoint3d(5, 0, 0));
    // Moving the start from -3 to 5 is 8 inward, and the end would go 8 inward from 13 to 5 as
    // well. Both ends would meet in one point.
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(-3, 0, 0)));
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(13, 0, 0)));
}

// SplitAtPoints answers in two ways: it fills the array of pieces, and it rewrites the caller's
// points into the sorted list of cuts it used.
TEST_F(CvdbCurves, LineSplitSortsAlongTheLineAndDropsRepeatsOfTheStart) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcGePoint3dArray pts{AcGePoint3d(8, 0, 0), AcGePoint3d(2, 0, 0), AcGePoint3d(5, 0, 0)};
    AcDbVoidPtrArray pieces;
    P(&line)->SplitAtPoints(&line, pts, pieces);
    // The length is asserted before the points are indexed, since the split may shorten the array.
    ASSERT_EQ(pts.length(), 3);
    EXPECT_EQ(pts[0].x, 2);
    EXPECT_EQ(pts[1].x, 5);
    EXPECT_EQ(pts[2].x, 8);
    // An open curve gives one piece more than it has inner cuts: 0 to 2, 2 to 5, 5 to 8 and 8 to
    // 10.
    EXPECT_EQ(pieces.length(), 4);
    DeleteAll(pieces);
    // The first point on the start stays, a second one is dropped.
    AcGePoint3dArray onStart{AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)};
    P(&line)->SplitAtPoints(&line, onStart, pieces);
    ASSERT_EQ(onStart.length(), 2);
    EXPECT_TRUE(onStart[0].isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_TRUE(onStart[1].isEqualTo(AcGePoint3d(4, 0, 0)));
    DeleteAll(pieces);
    // A point on an end within the rounding of typed points is that end: no
    // piece of no length is cut off there.
    AcGePoint3dArray nearEnds{AcGePoint3d(4e-7, 0, 0), AcGePoint3d(6, 0, 0), AcGePoint3d(10 - 4e-7, 0, 0)};
    P(&line)->SplitAtPoints(&line, nearEnds, pieces);
    // Only the cut at 6 counts, which leaves about 0 to 6 and 6 to 10. Taken as cuts of their own,
    // the outer two would add pieces 4e-7 long.
    ASSERT_EQ(pieces.length(), 2);
    for (void* piece : pieces)
        EXPECT_GT(
            static_cast<AcDbLine*>(piece)->startPoint().distanceTo(static_cast<AcDbLine*>(piece)->endPoint()),
            1.0);
    DeleteAll(pieces);
}

// A cut 7e-6 from an end of a curve some 5 long (a cutter typed through the
// end, crossing at a slant), or two cuts 6e-6 apart, are one cut, however
// short the curve: no piece of no length is made. A closed curve cut twice at
// one place is not cut at all.
TEST_F(CvdbCurves, CutsWithinTheRoundingOfTypedPointsAreOne) {
    // The end angle is chosen for an arc 5 long: 5 / 275 is about 0.018 radians. On so short a
    // piece of so large a circle, a tolerance on the angle and one on the distance give very
    // different answers.
    const double r = 275.0, a0 = 200 * kDeg, a1 = a0 + 5.0 / r;
    const AcGePoint3d c(340, 265, 0);
    // Measures back from the end along the arc. A distance of 7e-6 is a turn of only about 2.5e-8
    // radians at this radius.
    auto onArc = [&](double along) {
        const double a = a1 - along / r;
        return c + AcGeVector3d(std::cos(a), std::sin(a), 0) * r;
    };
    // From (85,160) to (87,155) the line is about 5.39 long and slanted, so neither coordinate
    // alone gives the distance to a cut.
    const AcGePoint3d s(85, 160, 0), e(87, 155, 0);
    const AcGeVector3d u = (e - s).normal();
    const AcGeVector3d major(10, 0, 0);
    // The argument is the ellipse's parameter, not the polar angle. Near the top a step of 7e-7
    // moves the point about 10 * 7e-7 = 7e-6, in line with the other rows.
    auto onEllipse = [](double t) { return AcGePoint3d(10 * std::cos(t), 5 * std::sin(t), 0); };
    struct Row {
        const char* name;
        std::function<AcDbEntity*()> make;
        AcGePoint3dArray cuts;
        int pieces;
    };
    // The expected counts follow from the distinct cuts. An open curve with one inner cut gives 2
    // pieces. A closed one needs two distinct cuts and then gives as many pieces as cuts; with a
    // single place left it gives 0. On the circle of radius 100, an angle of 6e-8 is 6e-6 along
    // the curve.
    const Row rows[] = {
        {"arc, near its end", [=] { return new AcDbArc(c, r, a0, a1); }, {onArc(7e-6), onArc(2.0)}, 2},
        {"arc, two cuts on one place",
         [=] { return new AcDbArc(c, r, a0, a1); },
         {onArc(2.0), onArc(2.0 + 6e-6)},
         2},
        {"line, near its end", [=] { return new AcDbLine(s, e); }, {e - u * 7e-6, s + u * 2.0}, 2},
        {"line, two cuts on one place",
         [=] { return new AcDbLine(s, e); },
         {s + u * 2.0, s + u * (2.0 + 6e-6)},
         2},
        {"circle, two cuts on one place",
         [=] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 100.0); },
         {AcGePoint3d(100, 0, 0), AcGePoint3d(100 * std::cos(6e-8), 100 * std::sin(6e-8), 0)},
         0},
        {"circle, three cuts, two on one place",
         [=] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 100.0); },
         {AcGePoint3d(100, 0, 0), AcGePoint3d(100 * std::cos(6e-8), 100 * std::sin(6e-8), 0),
          AcGePoint3d(-100, 0, 0)},
         2},
        {"open ellipse, near its end",
         [=] {
             return new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, major, 0.5, 0.0,
                                    AcGe::kHalfPi);
         },
         {onEllipse(AcGe::kHalfPi - 7e-7), onEllipse(AcGe::kHalfPi / 2)},
         2},
        {"closed ellipse, two cuts on one place",
         [=] { return new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, major, 0.5); },
         {onEllipse(1.0), onEllipse(1.0 + 1e-6)},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<AcDbEntity> ent(row.make());
        // The split rewrites its array, and the rows are const, so it gets a copy.
        AcGePoint3dArray cuts = row.cuts;
        AcDbVoidPtrArray pieces;
        P(ent.get())->SplitAtPoints(ent.get(), cuts, pieces);
        EXPECT_EQ(pieces.length(), row.pieces);
        for (void* p : pieces) {
            auto* piece = static_cast<AcDbCurve*>(static_cast<AcRxObject*>(p));
            double end = 0.0, length = 0.0;
            ASSERT_EQ(piece->getEndParam(end), Acad::eOk);
            // The distance at the end parameter, measured from the start of the piece, is its
            // length whatever the class of the curve.
            ASSERT_EQ(piece->getDistAtParam(end, length), Acad::eOk);
            // The limit lies far above a sliver of about 7e-6 and far below the shortest wanted
            // piece, which is about 2 long.
            EXPECT_GT(length, 1e-3);
        }
        DeleteAll(pieces);
    }
}

// The cuts at 3 and 7 divide the line into 0 to 3, 3 to 7 and 7 to 10. Each row picks another of
// these; the rest must stay in the drawing, and the picked part must be found erased but
// registered.
TEST_F(CvdbCurves, LineTrimsKeepTheRestAndRegisterWhatWasCut) {
    struct Row {
        const char* name;
        // The pick need not lie on the line: the first row is 0.2 beside it.
        AcGePoint3d pick;
        std::vector<std::pair<double, double>> rest;
    } rows[] = {
        {"middle piece", {5, 0.2, 0}, {{0, 3}, {7, 10}}},
        {"first piece", {1, 0, 0}, {{3, 10}}},
        {"last piece", {9, 0, 0}, {{0, 7}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const AcDbObjectId id = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        // The list of registered entities grows from row to row, so the check compares with the
        // length before the trim.
        const int erasedBefore = TheAcadDb()->GetErasedEntities().length();
        EXPECT_EQ(Trim(id, {AcGePoint3d(3, 0, 0), AcGePoint3d(7, 0, 0)}, r.pick), Acad::eOk);
        std::vector<std::pair<double, double>> rest;
        for (AcDbObjectId live : Live<AcDbLine>()) {
            AcDbLine* l = Open<AcDbLine>(live);
            rest.push_back({l->startPoint().x, l->endPoint().x});
            // Closed before the next open, because an object that is open for read cannot be
            // opened for write as well.
            l->close();
            AcDbEntity* e = Open<AcDbEntity>(live, AcDb::kForWrite);
            // Clears model space for the next row. A plain erase does not enter the list of
            // registered entities, otherwise the count checked below would be off.
            e->erase();
            e->close();
        }
        EXPECT_EQ(rest, r.rest);
        // The cut-out piece is registered as erased, the trimmed line is not.
        const AcDbObjectIdArray& erased = TheAcadDb()->GetErasedEntities();
        ASSERT_EQ(erased.length(), erasedBefore + 1);
        // The original line was shortened and lives on under its id; what was registered is a
        // separate entity for the cut-out part.
        EXPECT_NE(erased.last(), id);
        AcDbLine* piece = nullptr;
        // The last argument allows erased objects to be opened; without it this open would fail.
        ASSERT_EQ(acdbOpenObject(piece, erased.last(), AcDb::kForRead, true), Acad::eOk);
        EXPECT_TRUE(piece->isErased());
        piece->close();
    }
    // Nothing to cut: the line goes, registered for recovery.
    const AcDbObjectId id = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    AcDbEntity* e = Open<AcDbEntity>(id);
    AcDbVoidPtrArray none;
    // With no pieces there is no remainder to keep, so the trim erases the entity itself. It does
    // so while the test still holds it open, which lets isErased be asked before the close.
    EXPECT_EQ(P(e)->TrimAtPoint(e, AcGePoint3d(5, 0, 0), none), Acad::eOk);
    EXPECT_TRUE(e->isErased());
    e->close();
    EXPECT_EQ(TheAcadDb()->GetErasedEntities().last(), id);
}

// The expected scale is the length of the curve divided by 21, which is 2.1 times the pattern
// length of 10, and it is limited to 1. A length of 15 gives 15 / 21, about 0.714; 25 / 21 is
// above 1 and becomes 1. The earlier scale of 0.5 plays no part unless the curve has no length.
TEST_F(CvdbCurves, LinetypeScaleKeepsTwoPatternsOnShortCurves) {
    AcDbLinetypeTable* table = nullptr;
    ASSERT_EQ(Db()->getLinetypeTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLinetypeTableRecord;
    rec->setName(L"CVTEN");
    rec->setPatternLength(10.0);
    AcDbObjectId ltId;
    // From here the table owns the record, which is then closed and not deleted.
    ASSERT_EQ(table->add(ltId, rec), Acad::eOk);
    rec->close();
    table->close();
    // The arc is 10 * 1.5 = 15 long like the first line and must get the same scale. The circle of
    // radius 2 has a circumference of 4 pi, about 12.57, so its scale is about 0.598.
    struct Row {
        AcDbEntity* ent;
        double expected;
    } rows[] = {
        {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(15, 0, 0)), 15.0 / 21.0},
        {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(25, 0, 0)), 1.0},
        {new AcDbArc(AcGePoint3d(0, 0, 0), 10.0, 0.0, 1.5), 15.0 / 21.0},
        {new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0), 4.0 * AcGe::kPi / 21.0},
        // Without length there is nothing to fit: the scale stays, never 0.
        {new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 0)), 0.5},
    };
    for (const Row& r : rows) {
        // The rows hold plain pointers; each one gets its owner here and is freed at the end of
        // the round.
        std::unique_ptr<AcDbEntity> ent(r.ent);
        ent->setLinetype(ltId);
        ent->setLinetypeScale(0.5);
        P(ent.get())->AdjustLinetypeScale(ent.get());
        EXPECT_NEAR(ent->linetypeScale(), r.expected, 1e-9) << ent->isA()->name();
    }
}

TEST_F(CvdbCurves, LineCharacteristicPoints) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    // The kinds seen in these tests are 1 for a point without extent, 2 for an end, 3 for a centre
    // and 4 for a middle.
    EXPECT_EQ(P(&line)->GetDefPointKind(&line, AcGePoint3d(5, 0, 0)), 4);
    EXPECT_EQ(P(&line)->GetDefPointKind(&line, AcGePoint3d(10, 0, 0)), 2);
    AcDbLine dot(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 0));
    // On a line without length the ends and the middle coincide; the answer is then 1, not 2 or 4.
    EXPECT_EQ(P(&dot)->GetDefPointKind(&dot, AcGePoint3d(1, 1, 0)), 1);
    AcGePoint3d a, b;
    P(&line)->GetDefPoint(&line, a, b, 4, 1);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(5, 0, 0)));
    // Asked this way, the line gives both ends with the end point first and the start second.
    P(&line)->GetDefPoint(&line, a, b, 0, 2);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(10, 0, 0)) && b.isEqualTo(AcGePoint3d(0, 0, 0)));
    AcGePoint3d mid, onPerp;
    ASSERT_EQ(P(&line)->GetMidPerpendicular(&line, mid, onPerp), Acad::eOk);
    // The second point stands straight above the middle (5,0), so the two together give the
    // direction of the perpendicular.
    EXPECT_TRUE(onPerp.isEqualTo(AcGePoint3d(5, 5, 0)));
    // Stretch: one point moves its end, two move the line.
    P(&line)->StretchDefiningPoints(&line, AcDbIntArray{1}, AcGeVector3d(0, 2, 0));
    // Index 0 is the start and 1 the end. Only index 1 is given, so the start stays at the origin,
    // which the next step relies on when it expects (1,0,0).
    EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(10, 2, 0)));
    P(&line)->StretchDefiningPoints(&line, AcDbIntArray{0, 1}, AcGeVector3d(1, 0, 0));
    EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(1, 0, 0)));
    // GetGeCurve returns a new geometry object that the caller has to free.
    std::unique_ptr<AcGeCurve3d> ge(P(&line)->GetGeCurve(&line));
    EXPECT_NE(ge, nullptr);
}

// ---------------------------------------------------------------- arc

TEST_F(CvdbCurves, ArcLengthenAndExtendTurnTheEnds) {
    // For an arc the lengthen value is an angle in degrees, not a length. 90 more at the end is 60
    // + 90 = 150 degrees, and at the start 0 - 90, the point (0,-10). The calls give a point and
    // leave the arc alone, so each starts from 0 to 60 again.
    AcDbArc arc(AcGePoint3d(0, 0, 0), 10.0, 0.0, 60 * kDeg);
    AcGePoint3d got;
    P(&arc)->GetLengthenPoint(&arc, false, L'r', 90, got);
    EXPECT_TRUE(got.isEqualTo(AcGePoint3d(10 * std::cos(150 * kDeg), 10 * std::sin(150 * kDeg), 0)));
    P(&arc)->GetLengthenPoint(&arc, true, L'r', 90, got);
    EXPECT_TRUE(got.isEqualTo(AcGePoint3d(0, -10, 0)));
    SetTrimMode(1);
    P(&arc)->GetLengthenPoint(&arc, false, L'a', 90, got);
    // A total of 90 is 30 more than the present 60. Half of that falls on this end: 60 + 15 = 75
    // degrees.
    EXPECT_TRUE(got.isEqualTo(AcGePoint3d(10 * std::cos(75 * kDeg), 10 * std::sin(75 * kDeg), 0)));

    // Extend with TrimMode: 20 degrees beyond the end moves the start 20 back.
    AcDbArc ext(AcGePoint3d(0, 0, 0), 10.0, 30 * kDeg, 60 * kDeg);
    // The point is 1 from the centre while the radius is 10; only its direction counts.
    P(&ext)->ExtendToPoint(&ext, false, AcGePoint3d(std::cos(80 * kDeg), std::sin(80 * kDeg), 0));
    EXPECT_NEAR(ext.endAngle(), 80 * kDeg, 1e-9);
    EXPECT_NEAR(ext.startAngle(), 10 * kDeg, 1e-9);
    // Towards the centre there is no direction: unchanged, no NaN.
    P(&ext)->ExtendToPoint(&ext, true, AcGePoint3d(0, 0, 5));
    // The point (0,0,5) is straight above the centre, so in the arc's plane it falls on the centre
    // itself and yields no angle.
    EXPECT_NEAR(ext.startAngle(), 10 * kDeg, 1e-9);
    EXPECT_NEAR(ext.endAngle(), 80 * kDeg, 1e-9);
}

TEST_F(CvdbCurves, ArcStretchAndDefiningPoints) {
    // The defining points of this half circle are the start (10,0) as 0, the middle (0,10) as 1
    // and the end (-10,0) as 2.
    AcDbArc arc(AcGePoint3d(0, 0, 0), 10.0, 0.0, 180 * kDeg);
    AcGePoint3dArray pts;
    P(&arc)->GetDefiningPoints(&arc, pts);
    ASSERT_EQ(pts.length(), 3);
    EXPECT_TRUE(pts[1].isEqualTo(AcGePoint3d(0, 10, 0)));
    // One or two stretch points change nothing; all three move the arc.
    P(&arc)->StretchDefiningPoints(&arc, AcDbIntArray{0}, AcGeVector3d(1, 0, 0));
    P(&arc)->StretchDefiningPoints(&arc, AcDbIntArray{0, 2}, AcGeVector3d(1, 0, 0));
    EXPECT_TRUE(arc.center().isEqualTo(AcGePoint3d(0, 0, 0)));
    P(&arc)->StretchDefiningPoints(&arc, AcDbIntArray{0, 1, 2}, AcGeVector3d(1, 0, 0));
    EXPECT_TRUE(arc.center().isEqualTo(AcGePoint3d(1, 0, 0)));
    // Moving the middle refits the arc through the three points.
    EXPECT_EQ(P(&arc)->MoveDefiningPoints(&arc, AcDbIntArray{1}, AcGeVector3d(0, -5, 0)), Acad::eOk);
    // After the move the arc passes through (11,0), (1,5) and (-9,0). Half the chord is 10 and the
    // height is 5, so the radius is (100 + 25) / 10 = 12.5.
    EXPECT_NEAR(arc.radius(), 12.5, 1e-9);
    // Three points on a line: 152, the arc unchanged and without NaN.
    const double r = arc.radius();
    // Another 5 down puts the middle at (1,0), on the chord between the two ends, and no circle
    // passes through the three.
    EXPECT_EQ(P(&arc)->MoveDefiningPoints(&arc, AcDbIntArray{1}, AcGeVector3d(0, -5, 0)),
              Acad::eGeometryNotAllowed);
    // Compared exactly, without a tolerance: on failure the arc must not be written at all.
    EXPECT_EQ(arc.radius(), r);
    EXPECT_FALSE(std::isnan(arc.center().x));

    AcDbArc kinds(AcGePoint3d(0, 0, 0), 10.0, 0.0, 90 * kDeg);
    EXPECT_EQ(P(&kinds)->GetDefPointKind(&kinds, AcGePoint3d(0, 0, 0)), 3);
    EXPECT_EQ(P(&kinds)->GetDefPointKind(&kinds,
                                         AcGePoint3d(10 * std::cos(45 * kDeg), 10 * std::sin(45 * kDeg), 0)),
              4);
    // The whole arc gives its circle's diameter points, as the circle it was
    // cut from does: through their middle, on opposite sides of the centre.
    AcGePoint3d a(7, 1, 0), b(9, 1, 0);
    // The middle of the two points is (8,1). Shifted onto the centre they become (-1,0) and (1,0),
    // and moved out to the radius they are (-10,0) and (10,0). The latter is the start of the arc,
    // the former does not lie on it.
    P(&kinds)->GetDefPoint(&kinds, a, b, 0, 0);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(-10, 0, 0)) && b.isEqualTo(AcGePoint3d(10, 0, 0)));
}

TEST_F(CvdbCurves, TangentPointsFromOutside) {
    // Both tangent points of the full circle lie on this arc: the nearer wins.
    AcDbArc arc(AcGePoint3d(0, 0, 0), 5.0, 0.0, 359 * kDeg);
    // From (10,0) the tangents touch a circle of radius 5 at plus and minus 60 degrees, since cos
    // 60 = 5 / 10. That is (2.5, 4.33) and (2.5, -4.33); the point to be near is above, so the
    // upper one is expected.
    AcGePoint3d from(10, 0, 0), nearTo(0, 10, 0), t;
    ASSERT_TRUE(P(&arc)->GetTangentPoints(&arc, from, nearTo, t));
    EXPECT_GT(t.y, 0);
    EXPECT_NEAR(t.distanceTo(AcGePoint3d(0, 0, 0)), 5.0, 1e-9);
    // Only the lower one lies on a lower half arc: it is taken though farther.
    AcDbArc lower(AcGePoint3d(0, 0, 0), 5.0, 180 * kDeg, 360 * kDeg);
    // Both points are set again before the call because it may change them: the circle case below
    // shows the first one being projected.
    from = AcGePoint3d(10, 0, 0);
    nearTo = AcGePoint3d(0, 10, 0);
    ASSERT_TRUE(P(&lower)->GetTangentPoints(&lower, from, nearTo, t));
    // The arc from 180 to 360 degrees holds only the point at 300 degrees, so lying on the arc
    // outranks being near.
    EXPECT_LT(t.y, 0);
    // From inside there is none.
    from = AcGePoint3d(1, 0, 0);
    EXPECT_FALSE(P(&lower)->GetTangentPoints(&lower, from, nearTo, t));
    // The circle always takes one of the two.
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5.0);
    // The height of 3 is there to be removed: the call writes the projected point back into its
    // argument.
    from = AcGePoint3d(10, 0, 3);
    nearTo = AcGePoint3d(0, -10, 0);
    ASSERT_TRUE(P(&circle)->GetTangentPoints(&circle, from, nearTo, t));
    EXPECT_LT(t.y, 0);
    EXPECT_EQ(from.z, 0.0) << "projected onto the circle's plane";
}

// The cuts are given in reverse, 120 before 60 degrees, and the split sorts them. Removing the
// part around 90 degrees leaves 0 to 60 and 120 to 180, found in this order in model space.
TEST_F(CvdbCurves, ArcTrimLeavesTwoClonesOfTheArc) {
    auto* src = new AcDbArc(AcGePoint3d(0, 0, 0), 10.0, 0.0, 180 * kDeg);
    src->setColorIndex(3);
    const AcDbObjectId id = Add(src);
    const AcGePoint3d c60(10 * std::cos(60 * kDeg), 10 * std::sin(60 * kDeg), 0);
    const AcGePoint3d c120(10 * std::cos(120 * kDeg), 10 * std::sin(120 * kDeg), 0);
    EXPECT_EQ(Trim(id, {c120, c60}, AcGePoint3d(0, 10, 0)), Acad::eOk);
    const auto live = Live<AcDbArc>();
    ASSERT_EQ(live.size(), 2u);
    AcDbArc* a = Open<AcDbArc>(live[0]);
    AcDbArc* b = Open<AcDbArc>(live[1]);
    EXPECT_NEAR(a->startAngle(), 0.0, 1e-9);
    EXPECT_NEAR(a->endAngle(), 60 * kDeg, 1e-9);
    EXPECT_NEAR(b->startAngle(), 120 * kDeg, 1e-9);
    EXPECT_NEAR(b->endAngle(), 180 * kDeg, 1e-9);
    // The arc was made with colour 3, and the remainder has to keep it.
    EXPECT_EQ(a->colorIndex(), 3);
    a->close();
    b->close();
}

TEST_F(CvdbCurves, CurvesOnALockedLayerStayWholeAndGetNoPieces) {
    AcDbObjectId layer;
    TheAcadDb()->CreateLayer(L"GESPERRT", layer);
    AcDbLayerTableRecord* rec = Open<AcDbLayerTableRecord>(layer, AcDb::kForWrite);
    rec->setIsLocked(true);
    // The layer record is closed before the trim, which has to be able to open it to see the lock.
    rec->close();
    struct Row {
        const char* name;
        AcDbCurve* curve;
        AcGePoint3dArray cuts;
        AcGePoint3d pick;
    } rows[] = {
        {"line",
         new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)),
         {AcGePoint3d(3, 0, 0), AcGePoint3d(7, 0, 0)},
         {5, 0, 0}},
        {"arc",
         new AcDbArc(AcGePoint3d(0, 0, 0), 10.0, 0.0, AcGe::kPi),
         {AcGePoint3d(0, 10, 0)},
         {-10, 0, 0}},
        {"circle",
         new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10.0),
         {AcGePoint3d(10, 0, 0), AcGePoint3d(-10, 0, 0)},
         {0, 10, 0}},
        {"ellipse",
         new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 0.5),
         {AcGePoint3d(10, 0, 0), AcGePoint3d(-10, 0, 0)},
         {0, 5, 0}},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The layer is set while the test still owns the curve; Add passes it to the drawing and
        // closes it.
        r.curve->setLayer(layer);
        const AcDbObjectId id = Add(r.curve);
        const int erasedBefore = TheAcadDb()->GetErasedEntities().length();
        // The split itself does not look at the layer's effect on the drawing here: what is tested
        // is that the trim refuses and reports the lock.
        EXPECT_EQ(Trim(id, r.cuts, r.pick), Acad::eOnLockedLayer);
        // The curve alone, not erased; no piece added, none registered.
        EXPECT_EQ(Live<AcDbCurve>(), std::vector<AcDbObjectId>{id});
        EXPECT_EQ(TheAcadDb()->GetErasedEntities().length(), erasedBefore);
        // An entity on a locked layer cannot be opened for write. The layer is unlocked to clear
        // model space and locked again for the next row, with the record closed in between each
        // time.
        rec = Open<AcDbLayerTableRecord>(layer, AcDb::kForWrite);
        rec->setIsLocked(false);
        rec->close();
        AcDbEntity* e = Open<AcDbEntity>(id, AcDb::kForWrite);
        e->erase();
        e->close();
        rec = Open<AcDbLayerTableRecord>(layer, AcDb::kForWrite);
        rec->setIsLocked(true);
        rec->close();
    }
}

// ---------------------------------------------------------------- circle

TEST_F(CvdbCurves, CircleSplitKeepsTheFirstPointFirstAndCarriesProperties) {
    auto* src = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10.0);
    src->setColorIndex(5);
    const AcDbObjectId id = Add(src);
    // Open for write, since the scale and the pen are stored on the circle before it is split.
    AcDbCircle* circle = Open<AcDbCircle>(id, AcDb::kForWrite);
    P(circle)->SetEntityScale(circle, 2.0);
    SetEntityPen(circle, 7);
    // The cuts lie at 270, 180 and 90 degrees. Counted counterclockwise from the first, 90 is half
    // a turn on and 180 three quarters, so the order becomes 270, 90, 180.
    AcGePoint3dArray pts{AcGePoint3d(0, -10, 0), AcGePoint3d(-10, 0, 0), AcGePoint3d(0, 10, 0)};
    AcDbVoidPtrArray pieces;
    P(circle)->SplitAtPoints(circle, pts, pieces);
    circle->close();
    ASSERT_EQ(pts.length(), 3);
    EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(0, -10, 0)));
    EXPECT_TRUE(pts[1].isEqualTo(AcGePoint3d(0, 10, 0)));
    EXPECT_TRUE(pts[2].isEqualTo(AcGePoint3d(-10, 0, 0)));
    // A closed curve gives as many arcs as it has cuts, with the last arc running back to the
    // first cut.
    ASSERT_EQ(pieces.length(), 3);
    for (void* p : pieces) {
        AcDbArc* arc = AcDbArc::cast(static_cast<AcRxObject*>(p));
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->colorIndex(), 5);
        EXPECT_EQ(P(arc)->GetEntityScale(arc), 2.0);
        int pen = 0;
        // Colour and scale pass to the arcs, but not the pen: the circle was given pen 7, and an
        // arc asked for its pen answers that it has none.
        EXPECT_FALSE(P(arc)->GetEntityPen(arc, pen));
    }
    DeleteAll(pieces);
}

// The part between 10 and 50 degrees is picked at 30 and goes. A circle cannot hold an open arc,
// so an arc entity of 360 - 40 = 320 degrees takes its place.
TEST_F(CvdbCurves, CircleTrimKeepsTheComplementaryArc) {
    const AcDbObjectId id = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10.0));
    const AcGePoint3d p1(10 * std::cos(10 * kDeg), 10 * std::sin(10 * kDeg), 0);
    const AcGePoint3d p2(10 * std::cos(50 * kDeg), 10 * std::sin(50 * kDeg), 0);
    EXPECT_EQ(Trim(id, {p1, p2}, AcGePoint3d(10 * std::cos(30 * kDeg), 10 * std::sin(30 * kDeg), 0)),
              Acad::eOk);
    EXPECT_TRUE(Live<AcDbCircle>().empty());
    const auto live = Live<AcDbArc>();
    ASSERT_EQ(live.size(), 1u);
    AcDbArc* arc = Open<AcDbArc>(live[0]);
    // Radius times total angle is the arc length, here about 55.85; the short arc would give only
    // about 6.98.
    EXPECT_NEAR(arc->radius() * arc->totalAngle(), 10 * 320 * kDeg, 1e-6) << "the long arc stays";
    arc->close();
}

// One cut does not divide a closed curve, so the split yields nothing and the trim gets an empty
// list. It then removes the whole circle, just as it does with a line without pieces.
TEST_F(CvdbCurves, CircleCutAtOnePointIsErasedForRecovery) {
    const AcDbObjectId id = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 10.0));
    AcDbEntity* e = Open<AcDbEntity>(id);
    AcGePoint3dArray one{AcGePoint3d(10, 0, 0)};
    AcDbVoidPtrArray pieces;
    P(e)->SplitAtPoints(e, one, pieces);
    EXPECT_TRUE(pieces.isEmpty());
    EXPECT_EQ(P(e)->TrimAtPoint(e, AcGePoint3d(10, 0, 0), pieces), Acad::eOk);
    EXPECT_TRUE(e->isErased());
    e->close();
    EXPECT_EQ(TheAcadDb()->GetErasedEntities().last(), id);
    EXPECT_TRUE(Live<AcDbArc>().empty());
}

TEST_F(CvdbCurves, CircleDiameterFitAndStretch) {
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 8.0);
    // 10 apart, middle 1 beside the centre: shifted by 1, then 3 outward each.
    AcGePoint3d a(-5, 1, 0), b(5, 1, 0);
    P(&circle)->GetDefPoint(&circle, a, b, 0, 1);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(-8, 0, 0)));
    EXPECT_TRUE(b.isEqualTo(AcGePoint3d(8, 0, 0)));
    // Both points on the centre have no direction: left as they were.
    a = b = AcGePoint3d(0, 0, 0);
    P(&circle)->GetDefPoint(&circle, a, b, 0, 1);
    EXPECT_TRUE(a.isEqualTo(AcGePoint3d(0, 0, 0)) && b.isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_FALSE(std::isnan(a.x));
    // Four quadrant points without the centre: no stretch; all five: moved.
    P(&circle)->StretchDefiningPoints(&circle, AcDbIntArray{0, 1, 2, 3}, AcGeVector3d(1, 0, 0));
    // Indices 0 to 3 are the quadrant points and 4 is the centre; without 4 the circle stays where
    // it is.
    EXPECT_TRUE(circle.center().isEqualTo(AcGePoint3d(0, 0, 0)));
    P(&circle)->StretchDefiningPoints(&circle, AcDbIntArray{0, 1, 2, 3, 4}, AcGeVector3d(1, 0, 0));
    EXPECT_TRUE(circle.center().isEqualTo(AcGePoint3d(1, 0, 0)));
    // One quadrant point moved out: the radius follows it.
    P(&circle)->MoveDefiningPoints(&circle, AcDbIntArray{0}, AcGeVector3d(2, 0, 0));
    // The centre is now at (1,0) and the radius 8, so quadrant point 0 is at (9,0). Moved by 2 to
    // (11,0), it is 10 from the centre.
    EXPECT_NEAR(circle.radius(), 10.0, 1e-9);
    EXPECT_EQ(P(&circle)->GetDefPointKind(&circle, AcGePoint3d(1, 0, 0)), 3);
}

// ---------------------------------------------------------------- ellipse

TEST_F(CvdbCurves, EllipseSplitDropsOwnEndsAndNeedsTwoPointsWhenClosed) {
    const AcGeVector3d z = AcGeVector3d::kZAxis, major(10, 0, 0);
    AcDbEllipse open(AcGePoint3d(0, 0, 0), z, major, 0.5, 0.0, 180 * kDeg);
    AcGePoint3d s;
    // The start is read back from the ellipse so that the first cut falls exactly on its own end.
    open.getStartPoint(s);
    AcGePoint3dArray pts{s, AcGePoint3d(0, 5, 0)};
    AcDbVoidPtrArray pieces;
    P(&open)->SplitAtPoints(&open, pts, pieces);
    // The cut on the start is removed from the caller's array; the one at the top remains and
    // divides the half ellipse in two.
    ASSERT_EQ(pts.length(), 1);
    EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(0, 5, 0)));
    EXPECT_EQ(pieces.length(), 2);
    DeleteAll(pieces);

    AcDbEllipse closed(AcGePoint3d(0, 0, 0), z, major, 0.5);
    AcGePoint3dArray one{AcGePoint3d(0, 5, 0)};
    P(&closed)->SplitAtPoints(&closed, one, pieces);
    EXPECT_TRUE(pieces.isEmpty());
    // Given as bottom, then top, the cuts are at 270 and 90 degrees and come back swapped. The
    // circle, by contrast, keeps the first point given in front.
    AcGePoint3dArray two{AcGePoint3d(0, -5, 0), AcGePoint3d(0, 5, 0)};
    P(&closed)->SplitAtPoints(&closed, two, pieces);
    EXPECT_TRUE(two[0].isEqualTo(AcGePoint3d(0, 5, 0))) << "in the order of their angles from the major axis";
    EXPECT_EQ(pieces.length(), 2);
    DeleteAll(pieces);
}

TEST_F(CvdbCurves, EllipseTrimsOpenAndClosed) {
    const AcGeVector3d z = AcGeVector3d::kZAxis, major(10, 0, 0);
    // Closed, cut at the top and the bottom, trimmed on the right: the left half stays.
    const AcDbObjectId closed = Add(new AcDbEllipse(AcGePoint3d(0, 0, 0), z, major, 0.5));
    EXPECT_EQ(Trim(closed, {AcGePoint3d(0, 5, 0), AcGePoint3d(0, -5, 0)}, AcGePoint3d(10, 0, 0)), Acad::eOk);
    auto live = Live<AcDbEllipse>();
    ASSERT_EQ(live.size(), 1u);
    // Opened for write because the remainder is erased further down.
    AcDbEllipse* left = Open<AcDbEllipse>(live[0], AcDb::kForWrite);
    AcGePoint3d mid;
    double len = 0.0;
    left->getDistAtParam(3 * AcGe::kPi / 2 - AcGe::kPi / 2, len);
    AcGePoint3d ls, le;
    left->getStartPoint(ls);
    left->getEndPoint(le);
    // Start at the top and end at the bottom mean the left half, since the curve runs
    // counterclockwise from the one to the other. The right half would have them the other way
    // round.
    EXPECT_TRUE(ls.isEqualTo(AcGePoint3d(0, 5, 0))) << ls.x << "," << ls.y;
    EXPECT_TRUE(le.isEqualTo(AcGePoint3d(0, -5, 0))) << le.x << "," << le.y;
    // Erased so that the count after the second trim covers just the remainders of the open
    // ellipse.
    left->erase();
    left->close();

    // Open, trimmed at its inner part: two remainders.
    const AcDbObjectId open = Add(new AcDbEllipse(AcGePoint3d(0, 0, 0), z, major, 0.5, 0.0, 180 * kDeg));
    // The cuts are built from the parameters 60 and 120 degrees, so they lie exactly on the curve;
    // the first is at (5, 4.33). The pick at the top lies between them.
    AcGePoint3d a(10 * std::cos(60 * kDeg), 5 * std::sin(60 * kDeg), 0);
    AcGePoint3d b(10 * std::cos(120 * kDeg), 5 * std::sin(120 * kDeg), 0);
    EXPECT_EQ(Trim(open, {a, b}, AcGePoint3d(0, 5, 0)), Acad::eOk);
    EXPECT_EQ(Live<AcDbEllipse>().size(), 2u);
}

TEST_F(CvdbCurves, EllipseExtendAndDefaults) {
    SetTrimMode(1);
    // The ratio of 1.0 makes the ellipse round, so its parameters equal the angles seen from the
    // centre. The direction at 80 degrees moves the end by 20, and the start goes back from 30 to
    // 10.
    AcDbEllipse e(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 1.0, 30 * kDeg,
                  60 * kDeg);
    P(&e)->ExtendToPoint(&e, false, AcGePoint3d(std::cos(80 * kDeg), std::sin(80 * kDeg), 0));
    EXPECT_NEAR(e.endAngle(), 80 * kDeg, 1e-9);
    EXPECT_NEAR(e.startAngle(), 10 * kDeg, 1e-9);
    P(&e)->ExtendToPoint(&e, true, AcGePoint3d(0, 0, 0));
    EXPECT_NEAR(e.startAngle(), 10 * kDeg, 1e-9) << "the centre gives no direction";
    // No lengthen point and no tangents.
    AcGePoint3d p(1, 2, 3), from(20, 0, 0), nearTo(0, 20, 0), t;
    P(&e)->GetLengthenPoint(&e, false, L'r', 10, p);
    // The point keeps the value it came with: an ellipse leaves the argument untouched, and a
    // caller has to expect that.
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 2, 3)));
    EXPECT_FALSE(P(&e)->GetTangentPoints(&e, from, nearTo, t));
    EXPECT_EQ(P(&e)->GetDefPointKind(&e, AcGePoint3d(0, 0, 0)), 3);
    std::unique_ptr<AcGeCurve3d> ge(P(&e)->GetGeCurve(&e));
    ASSERT_NE(ge, nullptr);
}

// ---------------------------------------------------------------- 2D polyline

AcDb2dPolyline* Square(AcDb::Poly2dType type = AcDb::k2dSimplePoly) {
    // The corners run counterclockwise from the origin, and the last argument closes the outline.
    // The polyline belongs to the caller until Add passes it to the drawing.
    AcGePoint3dArray pts{AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0),
                         AcGePoint3d(0, 10, 0)};
    return new AcDb2dPolyline(type, pts, 0.0, true);
}

TEST_F(CvdbCurves, PolylineVerticesAreItsDefiningPoints) {
    const AcDbObjectId id = Add(Square());
    AcDbEntity* e = Open<AcDbEntity>(id, AcDb::kForWrite);
    // The indices follow the order of the vertices, so 0 and 2 are opposite corners; the two
    // between them must stay, which shows that vertices move one by one.
    P(e)->MoveDefiningPoints(e, AcDbIntArray{0, 2}, AcGeVector3d(1, 1, 0));
    AcGePoint3dArray pts;
    P(e)->GetDefiningPoints(e, pts);
    e->close();
    ASSERT_EQ(pts.length(), 4);
    EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(1, 1, 0)));
    EXPECT_TRUE(pts[1].isEqualTo(AcGePoint3d(10, 0, 0)));
    EXPECT_TRUE(pts[2].isEqualTo(AcGePoint3d(11, 11, 0)));
    EXPECT_TRUE(pts[3].isEqualTo(AcGePoint3d(0, 10, 0)));
}

TEST_F(CvdbCurves, PolylineClosestPointFollowsBulgesAndSplines) {
    // A half circle bulge from (0,0) to (10,0) bulging down to (5,-5).
    AcGePoint3dArray pts{AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)};
    // A bulge is the tangent of a quarter of the arc's angle: 1 is tan 45, a half circle. Positive
    // means counterclockwise, which from (0,0) to (10,0) leads below the chord.
    AcGeDoubleArray bulges{1.0, 0.0};
    const AcDbObjectId id = Add(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.0, false, 0, 0, &bulges));
    AcDbEntity* e = Open<AcDbEntity>(id);
    AcGePoint3d c;
    ASSERT_EQ(P(e)->GetClosestPoint(e, AcGePoint3d(5, -20, 0), AcGeVector3d::kZAxis, c, false), Acad::eOk);
    e->close();
    // On the straight chord the closest point would be (5,0); (5,-5) shows that the bulge was
    // followed.
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(5, -5, 0))) << c.x << "," << c.y;

    // A cubic spline polyline: the spline of order 4 through its fit vertices.
    AcGePoint3dArray fit{AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0), AcGePoint3d(10, 0, 0),
                         AcGePoint3d(15, 5, 0)};
    auto* spl = new AcDb2dPolyline(AcDb::k2dSimplePoly, fit, 0.0, false);
    spl->setPolyType(AcDb::k2dCubicSplinePoly);
    const AcDbObjectId sid = Add(spl);
    {
        AcDb2dPolyline* pl = Open<AcDb2dPolyline>(sid);
        std::unique_ptr<AcDbObjectIterator> it(pl->vertexIterator());
        // Setting the type of the polyline does not mark its vertices here, so the test marks them
        // itself as fit vertices of the spline.
        for (it->start(); !it->done(); it->step()) {
            AcDb2dVertex* v = nullptr;
            if (acdbOpenObject(v, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
            v->setVertexType(AcDb::k2dSplineFitVertex);
            v->close();
        }
        // The polyline is closed before it is opened again through the protocol test below.
        pl->close();
    }
    // An independent spline of order 4 through the same four points gives the expected value, so
    // no coordinates have to be worked out by hand.
    AcDbSpline reference(fit, 4, 0.0);
    AcGePoint3d expected;
    ASSERT_EQ(reference.getClosestPointTo(AcGePoint3d(7, 9, 0), AcGeVector3d::kZAxis, expected), Acad::eOk);
    e = Open<AcDbEntity>(sid);
    ASSERT_EQ(P(e)->GetClosestPoint(e, AcGePoint3d(7, 9, 0), AcGeVector3d::kZAxis, c, false), Acad::eOk);
    e->close();
    EXPECT_TRUE(c.isEqualTo(expected));
}

TEST_F(CvdbCurves, PolylineInsideOutside) {
    const AcDbObjectId id = Add(Square());
    AcDbEntity* e = Open<AcDbEntity>(id);
    EXPECT_TRUE(P(e)->IsPointInside(e, AcGePoint3d(3, 4, 0)));
    EXPECT_FALSE(P(e)->IsPointInside(e, AcGePoint3d(-3, 4, 0)));
    EXPECT_FALSE(P(e)->IsPointInside(e, AcGePoint3d(30, 40, 0)));
    e->close();
    // A polyline outside a drawing holds its vertices itself.
    std::unique_ptr<AcDb2dPolyline> loose(Square());
    // Here the vertices have no ids to open them by, unlike those of the polyline in the drawing,
    // so the protocol has to reach them another way.
    EXPECT_TRUE(P(loose.get())->IsPointInside(loose.get(), AcGePoint3d(3, 4, 0)));
    AcGePoint3d c;
    ASSERT_EQ(
        P(loose.get())->GetClosestPoint(loose.get(), AcGePoint3d(5, -3, 0), AcGeVector3d::kZAxis, c, false),
        Acad::eOk);
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(5, 0, 0)));
    // The unique_ptr still deletes the polyline together with its vertices afterwards; freeing
    // them here would delete them twice.
    P(loose.get())->FreeVertexObjects(loose.get()); // its own vertices stay its own
    // Counts that never settle stop after one turn of the ray.
    int calls = 0;
    // The callback stands for the number of crossings along the ray at the given step. It
    // alternates between 1 and 3, which differ but are both odd, and an odd count means inside.
    EXPECT_TRUE(CvRayDecidesInside([&](int step) {
        ++calls;
        return step % 2 == 0 ? 1 : 3;
    }));
    // One call for each step of the turn: the search ends after a fixed number even when no two
    // neighbouring counts agree.
    EXPECT_EQ(calls, kCvRaySteps);
}

} // namespace
