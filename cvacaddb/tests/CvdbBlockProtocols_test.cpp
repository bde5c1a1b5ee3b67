// Block reference, hatch, text and multiline text protocols, and the block
// explosion of AcadDb they stand on.
#include <cmath>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/BlockReferenceCvProto.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvXData.h"
#include "cvacaddb/DimensionReactors.h"
#include "CvdbFixture.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "ge/AcGePlane.h"

namespace {

// Rotations and pattern angles are passed in radians.
constexpr double kDegree = AcGe::kPi / 180.0;

class CvdbBlocks : public CvdbTest {
protected:
    // The drawing owns the entity once it is appended. Block and entity are both closed here, so a
    // test can open either again in any mode. A pointer handed in must not be deleted by the
    // caller.
    AcDbObjectId AddTo(AcDbObjectId owner, AcDbEntity* ent) {
        AcDbBlockTableRecord* block = nullptr;
        EXPECT_EQ(acdbOpenObject(block, owner, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(block->appendAcDbEntity(id, ent), Acad::eOk);
        block->close();
        ent->close();
        return id;
    }
    AcDbObjectId Add(AcDbEntity* ent) { return AddTo(Db()->modelSpaceId(), ent); }
    // The object stays open until the caller closes it. When the open fails, the result is null
    // and the test is marked as failed.
    template <class T> T* Open(AcDbObjectId id, AcDb::OpenMode mode = AcDb::kForRead) {
        T* obj = nullptr;
        EXPECT_EQ(acdbOpenObject(obj, id, mode), Acad::eOk);
        return obj;
    }
    static CorvaneEntityProtocols* P(AcDbEntity* e) { return CvEntityProtocolsOf(e); }
    static std::wstring Handle(AcDbObjectId id) {
        ACHAR buf[32] = {};
        id.handle().getIntoAsciiBuffer(buf, 32);
        return buf;
    }
    // A block "B" with a line from (0,0) to (10,0) and a red circle, and its
    // reference at (100, 50).
    AcDbObjectId BlockWithRef() {
        m_block = NewBlock(L"B");
        auto* circle = new AcDbCircle(AcGePoint3d(0, 20, 0), AcGeVector3d::kZAxis, 2.0);
        circle->setColorIndex(1);
        m_circle = AddTo(m_block, circle);
        m_line = AddTo(m_block, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
        return Add(new AcDbBlockReference(AcGePoint3d(100, 50, 0), m_block));
    }
    // The iterator passes over erased entities by default, so a temporary copy that was erased
    // again does not count. Equal numbers before and after a call therefore mean that no copy was
    // left behind. The caller of newIterator owns the iterator and must delete it.
    int ModelSpaceCount() {
        int n = 0;
        AcDbBlockTableRecord* ms = Open<AcDbBlockTableRecord>(Db()->modelSpaceId());
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        for (; !it->done(); it->step())
            ++n;
        delete it;
        ms->close();
        return n;
    }
    AcDbObjectId m_block, m_circle, m_line;
};

TEST_F(CvdbBlocks, ExplodeBlockCopiesIntoModelSpaceOrHandsOutItsOwn) {
    BlockWithRef();
    const AcDbObjectId outer = NewBlock(L"OUTER");
    // The nested reference sits at (5, 0), so the copied line, which starts at the block's origin,
    // must start at (5, 0) once it is in place.
    auto* nested = new AcDbBlockReference(AcGePoint3d(5, 0, 0), m_block);
    AddTo(outer, nested);
    AddTo(outer, new AcDbPoint(AcGePoint3d(1, 1, 0)));

    // Copy mode, recursive: the nested block's copies are moved into place.
    AcDbVoidPtrArray ents;
    ASSERT_EQ(TheAcadDb()->ExplodeBlock(outer, ents, true, true, false, false), Acad::eOk);
    // Circle and line from the nested block and the point of the outer one. The nested reference
    // itself is not handed out in this mode.
    ASSERT_EQ(ents.length(), 3);
    bool movedLine = false;
    for (void* p : ents) {
        auto* e = static_cast<AcDbEntity*>(p);
        EXPECT_TRUE(e->isWriteEnabled());
        EXPECT_EQ(e->ownerId(), Db()->modelSpaceId());
        if (AcDbLine* l = AcDbLine::cast(e)) movedLine = l->startPoint().isEqualTo(AcGePoint3d(5, 0, 0));
        // The copies are real model space entities, open for write, and belong to whoever asked
        // for them. They are erased here so that they do not stay in the drawing.
        e->erase();
        e->close();
    }
    EXPECT_TRUE(movedLine);
    // Keeping references instead of recursing copies the reference itself.
    ents.setLogicalLength(0);
    ASSERT_EQ(TheAcadDb()->ExplodeBlock(outer, ents, true, false, true, false), Acad::eOk);
    // The copied reference and the copied point.
    EXPECT_EQ(ents.length(), 2);
    for (void* p : ents) {
        static_cast<AcDbEntity*>(p)->erase();
        static_cast<AcDbEntity*>(p)->close();
    }
    // Direct mode: the block's own entities, open for read, nested ones first.
    ents.setLogicalLength(0);
    ASSERT_EQ(TheAcadDb()->ExplodeBlock(outer, ents, false, true, false, false), Acad::eOk);
    // Direct mode also hands out the nested reference: circle, line, reference and point make
    // four.
    ASSERT_EQ(ents.length(), 4);
    EXPECT_EQ(static_cast<AcDbEntity*>(ents[0])->objectId(), m_circle);
    for (void* p : ents) {
        auto* e = static_cast<AcDbEntity*>(p);
        EXPECT_TRUE(e->isReadEnabled() && !e->isWriteEnabled());
        // These are the block's own entities and not copies, so they are only closed. Erasing them
        // would empty the block.
        e->close();
    }
    // A block that contains itself ends instead of running for ever.
    const AcDbObjectId self = NewBlock(L"SELF");
    AddTo(self, new AcDbBlockReference(AcGePoint3d(0, 0, 0), self));
    ents.setLogicalLength(0);
    // What counts is that the call returns with eOk. Whatever it hands out is open and still has
    // to be closed.
    EXPECT_EQ(TheAcadDb()->ExplodeBlock(self, ents, false, true, false, false), Acad::eOk);
    for (void* p : ents)
        static_cast<AcDbEntity*>(p)->close();
}

TEST_F(CvdbBlocks, ClosestPointFromTheBlocksContents) {
    const AcDbObjectId ref = BlockWithRef();
    const int before = ModelSpaceCount();
    AcDbEntity* e = Open<AcDbEntity>(ref);
    AcGePoint3d c;
    // The picked point lies 3 below the line shown at y 50, and more than 20 from the circle
    // around (100, 70). The foot on the line, (104, 50), is therefore the answer.
    ASSERT_EQ(P(e)->GetClosestPoint(e, AcGePoint3d(104, 47, 0), AcGeVector3d::kZAxis, c, false), Acad::eOk);
    e->close();
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(104, 50, 0))) << c.x << "," << c.y;
    EXPECT_EQ(ModelSpaceCount(), before) << "the copies are gone again";

    // An empty block answers with the insertion point.
    const AcDbObjectId empty = Add(new AcDbBlockReference(AcGePoint3d(7, 8, 0), NewBlock(L"EMPTY")));
    e = Open<AcDbEntity>(empty);
    // With no contents to measure, the picked point plays no part: the answer is (7, 8), where the
    // reference was inserted.
    ASSERT_EQ(P(e)->GetClosestPoint(e, AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, c, false), Acad::eOk);
    e->close();
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(7, 8, 0)));
}

TEST_F(CvdbBlocks, ClosestPointOnADimensionWhereTheReferenceShowsIt) {
    // The block's dimension lies at (0,0)-(20,0), its line at y 5; the
    // reference shows it at (300,300), and the closest point is found on
    // the dimension line drawn there.
    const AcDbObjectId block = NewBlock(L"DIMS");
    AddTo(block, new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0),
                                          AcGePoint3d(10, 5, 0), L"", AcDbObjectId::kNull));
    const AcDbObjectId ref = Add(new AcDbBlockReference(AcGePoint3d(300, 300, 0), block));
    const int before = ModelSpaceCount();
    AcDbEntity* e = Open<AcDbEntity>(ref);
    AcGePoint3d c;
    // The dimension line shows at y 305 from x 300 to 320. The picked point is 0.5 above it, so
    // the answer is (303, 305).
    ASSERT_EQ(P(e)->GetClosestPoint(e, AcGePoint3d(303, 305.5, 0), AcGeVector3d::kZAxis, c, false),
              Acad::eOk);
    e->close();
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(303, 305, 0))) << c.x << "," << c.y;
    EXPECT_EQ(ModelSpaceCount(), before) << "the copies are gone again";
}

TEST_F(CvdbBlocks, IntersectionsWithTheBlocksContents) {
    const AcDbObjectId ref = BlockWithRef();
    // The point (2, 20) in the block shows at (102, 70) in the drawing.
    AddTo(m_block, new AcDbPoint(AcGePoint3d(2, 20, 0))); // on the circle
    // Both operands live on the stack and are never added to the drawing, so the call must work
    // with entities that have no database.
    AcDbLine cross(AcGePoint3d(105, 40, 0), AcGePoint3d(105, 60, 0));
    AcDbCircle round(AcGePoint3d(100, 70, 0), AcGeVector3d::kZAxis, 2.0);
    AcDbEntity* e = Open<AcDbEntity>(ref);
    AcGePoint3dArray pts;
    // The vertical line at x 105 meets the shown line at (105, 50). The circle reaches only to x
    // 102 and adds nothing.
    EXPECT_EQ(P(e)->IntersectWithEntity(e, &cross, AcDb::kOnBothOperands, pts), Acad::eOk);
    ASSERT_EQ(pts.length(), 1);
    EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(105, 50, 0)));
    pts.setLogicalLength(0);
    // The point entity counts for a circle it lies on (and the block's circle
    // touches nothing).
    P(e)->IntersectWithEntity(e, &round, AcDb::kOnBothOperands, pts);
    e->close();
    ASSERT_EQ(pts.length(), 1);
    EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(102, 70, 0)));
}

TEST_F(CvdbBlocks, MeasuringThroughCopiesLeavesTheSourcesLinksAsTheyWere) {
    // The block's line carries a dimension link; a pick measured on the
    // reference and an intersection with it copy the line and erase the
    // copy again. Neither marks the line's link erased, and the copies are
    // no one's watched entities.
    const AcDbObjectId ref = BlockWithRef();
    const AcDbObjectId dim =
        AddTo(m_block, new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                                AcGePoint3d(5, -5, 0), L"", AcDbObjectId::kNull));
    AcDbObjectId link;
    // The reactor is stored in a dictionary and gets an id there. The line is then linked through
    // that id, as a persistent reactor.
    ASSERT_EQ(TheAcadDb()->AddDimReactorToDict(new EntDimReactor(dim, 1, 1), link), Acad::eOk);
    AcDbEntity* line = Open<AcDbEntity>(m_line, AcDb::kForWrite);
    line->addPersistentReactor(link);
    line->close();
    AcDbLine cross(AcGePoint3d(105, 40, 0), AcGePoint3d(105, 60, 0));
    AcDbEntity* e = Open<AcDbEntity>(ref);
    AcGePoint3d c;
    ASSERT_EQ(P(e)->GetClosestPoint(e, AcGePoint3d(104, 47, 0), AcGeVector3d::kZAxis, c, false), Acad::eOk);
    AcGePoint3dArray pts;
    EXPECT_EQ(P(e)->IntersectWithEntity(e, &cross, AcDb::kOnBothOperands, pts), Acad::eOk);
    e->close();
    // One point is expected, although the vertical line also spans y 45, where the dimension line
    // shows.
    EXPECT_EQ(pts.length(), 1);
    EntDimReactor* reactor = Open<EntDimReactor>(link);
    ASSERT_NE(reactor, nullptr);
    // Erasing a copy that still carried the link would notify this reactor, which would then take
    // its source line for erased.
    EXPECT_FALSE(reactor->GetErasedFlag());
    reactor->close();

    AcDbVoidPtrArray copies;
    ASSERT_EQ(TheAcadDb()->ExplodeBlock(m_block, copies, true, true, false, false), Acad::eOk);
    // Circle, line and the dimension added above.
    ASSERT_EQ(copies.length(), 3);
    for (void* p : copies) {
        auto* copy = static_cast<AcDbEntity*>(p);
        // The copy of the line must come without the source's link, so the list has to be empty
        // before the copy is discarded.
        EXPECT_TRUE(copy->getPersistentReactors().isEmpty());
        // Discarding takes the place of erase and close for copies from ExplodeBlock. The pointer
        // is not used after it.
        AcadDb::DiscardBlockCopy(copy);
    }
    line = Open<AcDbEntity>(m_line);
    // Stripping the copy must not have reached the source: the block's own line is still linked.
    EXPECT_TRUE(line->hasPersistentReactor(link));
    line->close();
}

TEST_F(CvdbBlocks, MarkAndRestoreReachTheBlocksEntities) {
    const AcDbObjectId ref = BlockWithRef();
    AcDbEntity* e = Open<AcDbEntity>(ref, AcDb::kForWrite);
    P(e)->SetDisplayMode(e, 3, true);
    EXPECT_EQ(e->colorIndex(), 6);
    e->close();
    AcDbEntity* circle = Open<AcDbEntity>(m_circle);
    // Colour 0 is ByBlock, so the circle takes on the colour 6 that the reference has just been
    // given.
    EXPECT_EQ(circle->colorIndex(), 0);
    int pen = 0;
    // The circle's own colour 1 is kept with it as its pen while it is marked. Without that, the
    // way back to red would be lost.
    ASSERT_TRUE(P(circle)->GetEntityPen(circle, pen));
    EXPECT_EQ(pen, 1);
    circle->close();

    e = Open<AcDbEntity>(ref, AcDb::kForWrite);
    // Mode 0 undoes the marking: the circle gets colour 1 back from the stored pen, and the pen is
    // removed, so a later query finds none.
    P(e)->SetDisplayMode(e, 0, false);
    e->close();
    circle = Open<AcDbEntity>(m_circle);
    EXPECT_EQ(circle->colorIndex(), 1);
    EXPECT_FALSE(P(circle)->GetEntityPen(circle, pen));
    circle->close();
}

TEST_F(CvdbBlocks, OldHatchBlocksGiveTheirBoundary) {
    const AcDbObjectId boundary = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    const std::wstring good = Handle(boundary);
    // The expected flag is 0 for the pattern _U and 1 for a named one. A row that must fail
    // expects -1, the value the flag starts with, so it also proves that the flag was not touched.
    struct Row {
        const char* name;
        resbuf* data;
        bool found;
        int flag;
    } rows[] = {
        {"user pattern", acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1000, L"_U", 1005, good.c_str(), 0),
         true, 0},
        {"named pattern",
         acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1000, L"ANSI31", 1005, good.c_str(), 1002, L"}", 0),
         true, 1},
        {"HATCH as the last item", acutBuildList(1001, L"ACAD", 1000, L"HATCH", 0), false, -1},
        {"a handle that does not resolve",
         acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1000, L"_U", 1005, good.c_str(), 1005, L"FFFFF", 0),
         false, -1},
        {"no HATCH", acutBuildList(1001, L"ACAD", 1000, L"ANSI31", 1005, good.c_str(), 0), false, -1},
        {"record ends at the brace",
         acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1000, L"_U", 1002, L"{", 1005, good.c_str(), 0), false,
         -1},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row's index gives each reference a block name of its own, H0, H1 and so on.
        auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0),
                                           NewBlock((L"H" + std::to_wstring(&r - rows)).c_str()));
        const AcDbObjectId id = Add(ref);
        AcDbEntity* e = Open<AcDbEntity>(id, AcDb::kForWrite);
        EXPECT_EQ(e->setXData(r.data), Acad::eOk);
        // The entity keeps its own copy of the data, so the list can be freed before it is read
        // back.
        acutRelRb(r.data);
        AcDbObjectIdArray ids;
        int flag = -1;
        EXPECT_EQ(P(e)->GetHatchBlockData(e, ids, flag), r.found);
        EXPECT_EQ(flag, r.flag);
        if (r.found) {
            ASSERT_EQ(ids.length(), 1);
            EXPECT_EQ(ids[0], boundary);
        } else {
            // A failed record hands out nothing at all. In the row with the unresolved handle the
            // first handle is good, and even that one must not appear.
            EXPECT_TRUE(ids.isEmpty());
        }
        e->close();
    }
    // Malformed chains straight into the record reader: a 1005 or 1000
    // without text, an id that does not resolve.
    resbuf* noText = acutBuildList(1000, L"HATCH", 1000, L"_U", 0);
    // The item is hung on by hand because its text has to be null.
    noText->rbnext->rbnext = acutNewRb(1005);
    noText->rbnext->rbnext->resval.rstring = nullptr;
    AcDbObjectIdArray ids;
    int flag = 5;
    // The resolver accepts everything, so the refusal can only come from the missing text. The
    // flag must still hold its 5 afterwards.
    EXPECT_FALSE(
        CvReadHatchBlockRecord(noText, ids, flag, [](const wchar_t*, AcDbObjectId&) { return true; }));
    EXPECT_EQ(flag, 5);
    acutRelRb(noText);
}

TEST_F(CvdbBlocks, TypeLayersFromTheSettings) {
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(Db()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId hatchLayer, textLayer;
    auto* h = new AcDbLayerTableRecord;
    h->setName(L"SCHRAFFUR");
    layers->add(hatchLayer, h);
    h->close();
    auto* t = new AcDbLayerTableRecord;
    t->setName(L"TEXT");
    layers->add(textLayer, t);
    t->close();
    layers->close();

    AcDbText text(AcGePoint3d(0, 0, 0), L"a", AcDbObjectId(), 2.5, 0.0);
    AcDbMText mtext;
    AcDbHatch hatch;
    const AcDbObjectId before = text.layerId();
    // Neither layer setting has been made yet, so the call must leave the layer alone.
    P(&text)->ApplyTypeLayer(&text);
    EXPECT_EQ(text.layerId(), before) << "no setting, no change";
    TheCorvaneVars(AcDb::kForWrite)->SetHatchLayer(hatchLayer, true);
    TheCorvaneVars(AcDb::kForWrite)->SetTextLayer(textLayer, true);
    P(&text)->ApplyTypeLayer(&text);
    // Text and multiline text share one setting, while hatches have their own.
    P(&mtext)->ApplyTypeLayer(&mtext);
    P(&hatch)->ApplyTypeLayer(&hatch);
    EXPECT_EQ(text.layerId(), textLayer);
    EXPECT_EQ(mtext.layerId(), textLayer);
    EXPECT_EQ(hatch.layerId(), hatchLayer);
    // A block reference goes there only when it is an old hatch block.
    AcDbBlockReference plain(AcGePoint3d(0, 0, 0), NewBlock(L"P"));
    const AcDbObjectId plainLayer = plain.layerId();
    P(&plain)->ApplyTypeLayer(&plain);
    EXPECT_EQ(plain.layerId(), plainLayer);
    // The handle has to belong to an existing entity, because a handle that does not resolve makes
    // the whole record invalid and the reference would count as a plain one.
    const std::wstring boundary = Handle(Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0))));
    const AcDbObjectId old = Add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), NewBlock(L"OLDHATCH")));
    AcDbEntity* e = Open<AcDbEntity>(old, AcDb::kForWrite);
    resbuf* data = acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1000, L"ANSI31", 1005, boundary.c_str(), 0);
    ASSERT_EQ(e->setXData(data), Acad::eOk);
    acutRelRb(data);
    // With the hatch record attached, the same kind of entity that was left alone above now moves
    // to the hatch layer.
    P(e)->ApplyTypeLayer(e);
    EXPECT_EQ(e->layerId(), hatchLayer);
    e->close();
}

TEST_F(CvdbBlocks, HatchKeepsItsPatternAngleUnlessRotateHatch) {
    for (int rotate : {0, 1}) {
        TheCorvaneVars(AcDb::kForWrite)->SetRotateHatch(rotate != 0, true);
        AcDbHatch hatch;
        hatch.setPattern(AcDbHatch::kPreDefined, L"ANSI31");
        hatch.setPatternAngle(10 * kDegree);
        // A triangle as the outer loop; the zero bulges make its edges straight.
        hatch.appendLoop(AcDbHatch::kExternal,
                         AcGePoint2dArray{AcGePoint2d(0, 0), AcGePoint2d(10, 0), AcGePoint2d(10, 10)},
                         AcGeDoubleArray{0, 0, 0});
        EXPECT_EQ(
            P(&hatch)->TransformEntity(
                &hatch, AcGeMatrix3d::rotation(30 * kDegree, AcGeVector3d::kZAxis, AcGePoint3d::kOrigin)),
            Acad::eOk);
        // The pattern starts at 10 degrees and the hatch is turned by 30. With RotateHatch the
        // pattern turns along to 40, without it the angle stays at 10.
        EXPECT_NEAR(hatch.patternAngle(), rotate ? 40 * kDegree : 10 * kDegree, 1e-9)
            << "RotateHatch " << rotate;
        EXPECT_EQ(hatch.patternNameConst(), L"ANSI31");
        AcGePoint3d c;
        EXPECT_EQ(P(&hatch)->GetClosestPoint(&hatch, AcGePoint3d(50, 50, 0), AcGeVector3d::kZAxis, c, false),
                  Acad::eOk);
        AcGePoint3dArray stretch;
        hatch.getStretchPoints(stretch);
        ASSERT_FALSE(stretch.isEmpty());
        // For a hatch the closest point is its first stretch point, wherever the picked point
        // lies.
        EXPECT_TRUE(c.isEqualTo(stretch[0]));
    }
}

TEST_F(CvdbBlocks, TextsKeepTheirWidthAndAnswerTheirPosition) {
    AcDbText text(AcGePoint3d(1, 2, 0), L"abc", AcDbObjectId(), 2.5, 0.0);
    text.setWidthFactor(0.8);
    // The mirror plane passes through the origin with its normal along x, so x changes its sign.
    const AcGeMatrix3d mirror =
        AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0)));
    EXPECT_EQ(P(&text)->TransformEntity(&text, mirror), Acad::eOk);
    // The width factor must come through the mirroring as 0.8, neither negated nor reset to 1.
    EXPECT_DOUBLE_EQ(text.widthFactor(), 0.8);
    AcGePoint3d c;
    EXPECT_EQ(P(&text)->GetClosestPoint(&text, AcGePoint3d(9, 9, 9), AcGeVector3d::kZAxis, c, false),
              Acad::eOk);
    // The expected value is read from the text itself, since the mirroring may have moved it away
    // from (1, 2). The picked point (9, 9, 9) has no influence.
    EXPECT_TRUE(c.isEqualTo(text.position()));
    AcDbMText mtext;
    mtext.setLocation(AcGePoint3d(4, 5, 0));
    // Multiline text answers in the same way with its location.
    EXPECT_EQ(P(&mtext)->GetClosestPoint(&mtext, AcGePoint3d(9, 9, 9), AcGeVector3d::kZAxis, c, false),
              Acad::eOk);
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(4, 5, 0)));
}

} // namespace
