// Entities in a database: block references with attributes and their
// explosion, 2D polylines with their vertices, dimensions with their block
// and their style overrides.

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "db/AcDb2dPolyline.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDimension.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbText.h"
#include "db/DbDatabase.h"
#include "db/DbDxfFiler.h"
#include "db/DbResbuf.h"
#include "ent_fixture.h"
#include "ge/AcGeTypes.h"

using AcGe::kPi;
using enttest::near;

namespace {

class DbEntDatabase : public enttest::EntDb {};

// The pieces the entity of `id` explodes into, owned by `owned`.
void explodeInto(const AcDbObjectId& id, enttest::Owned& owned) {
    AcDbEntity* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForRead), Acad::eOk);
    AcDbVoidPtrArray parts;
    const Acad::ErrorStatus es = open->explode(parts);
    open->close();
    ASSERT_EQ(es, Acad::eOk);
    owned.take(parts);
}

std::vector<std::wstring> tagsOf(const AcDbBlockReference* ref) {
    std::vector<std::wstring> tags;
    std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
    for (; !it->done(); it->step()) {
        AcDbAttribute* a = nullptr;
        if (acdbOpenObject(a, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        tags.push_back(a->tagConst());
        a->close();
    }
    return tags;
}

std::wstring nameOf(AcDbObjectId id) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return std::wstring();
    std::wstring name;
    rec->getName(name);
    rec->close();
    return name;
}

} // namespace

TEST_F(DbEntDatabase, BlockReferenceWithAttributesExplodes) {
    const AcDbObjectId blk = addBlock(L"PART", AcGePoint3d(1, 0, 0));
    addTo(blk, new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0)));
    addTo(blk, new AcDbAttributeDefinition(AcGePoint3d(1, 1, 0), L"", L"POS", L"Position?"));

    auto* ref = new AcDbBlockReference(AcGePoint3d(10, 10, 0), blk);
    ref->setScaleFactors(AcGeScale3d(2, 2, 2));
    ref->setRotation(kPi / 2);
    // One attribute given before the reference is in the drawing ...
    auto* a1 = new AcDbAttribute(AcGePoint3d(10, 12, 0), L"7", L"POS");
    ASSERT_EQ(ref->appendAttribute(a1), Acad::eOk);
    const AcDbObjectId refId = add(ref);
    ASSERT_FALSE(refId.isNull());
    // ... two after: the reference gives them ids, the caller closes them.
    AcDbBlockReference* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, refId, AcDb::kForWrite), Acad::eOk);
    for (const ACHAR* tag : {L"HIDDEN", L"NAME"}) {
        auto* a = new AcDbAttribute(AcGePoint3d(12, 12, 0), L"value", tag);
        a->setInvisible(std::wcscmp(tag, L"HIDDEN") == 0);
        AcDbObjectId aid;
        ASSERT_EQ(open->appendAttribute(aid, a), Acad::eOk);
        EXPECT_FALSE(aid.isNull());
        EXPECT_EQ(a->ownerId(), refId);
        a->close();
    }
    EXPECT_EQ(tagsOf(open), (std::vector<std::wstring>{L"POS", L"HIDDEN", L"NAME"}));
    // The block transform maps the base point to the position.
    const AcGeMatrix3d bt = open->blockTransform();
    EXPECT_TRUE(near(bt * AcGePoint3d(1, 0, 0), AcGePoint3d(10, 10, 0)));
    EXPECT_TRUE(near(bt * AcGePoint3d(3, 0, 0), AcGePoint3d(10, 14, 0)));

    AcDbVoidPtrArray parts;
    ASSERT_EQ(open->explode(parts), Acad::eOk);
    enttest::Owned owned;
    owned.take(parts);
    // The line (moved, scaled, turned), no attribute definition, and the two
    // visible attributes as texts.
    ASSERT_EQ(owned.items.size(), 3u);
    auto* l = AcDbLine::cast(owned.items[0].get());
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(near(l->startPoint(), AcGePoint3d(10, 10, 0)));
    EXPECT_TRUE(near(l->endPoint(), AcGePoint3d(10, 14, 0)));
    for (int i = 1; i < 3; ++i) {
        ASSERT_NE(AcDbText::cast(owned.items[i].get()), nullptr);
        EXPECT_EQ(owned.items[i]->isA(), AcDbText::desc()); // texts, not attributes
    }
    EXPECT_EQ(AcDbText::cast(owned.items[1].get())->textStringConst(), L"7");

    AcDbExtents ext;
    ASSERT_EQ(open->getGeomExtents(ext), Acad::eOk);
    EXPECT_NEAR(ext.minPoint().y, 10.0, 1e-9);
    EXPECT_GE(ext.maxPoint().y, 14.0 - 1e-9);

    // Erasing the reference takes its attributes along; unerasing brings them back.
    std::vector<AcDbObjectId> attrIds;
    {
        std::unique_ptr<AcDbObjectIterator> it(open->attributeIterator());
        for (; !it->done(); it->step())
            attrIds.push_back(it->objectId());
    }
    ASSERT_EQ(open->erase(), Acad::eOk);
    for (const AcDbObjectId& id : attrIds)
        EXPECT_TRUE(id.isErased());
    ASSERT_EQ(open->erase(false), Acad::eOk);
    for (const AcDbObjectId& id : attrIds)
        EXPECT_FALSE(id.isErased());

    // setBlockTransform takes position, rotation and scale back apart.
    AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)) * bt;
    ASSERT_EQ(open->setBlockTransform(m), Acad::eOk);
    EXPECT_TRUE(near(open->position(), AcGePoint3d(15, 10, 0)));
    EXPECT_NEAR(open->rotation(), kPi / 2, 1e-12);
    EXPECT_NEAR(open->scaleFactors().sx, 2.0, 1e-12);
    // A mirroring keeps the block's points where the matrix puts them.
    const AcGeMatrix3d mirror =
        AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis));
    ASSERT_EQ(open->transformBy(mirror), Acad::eOk);
    EXPECT_TRUE(near(open->blockTransform() * AcGePoint3d(3, 0, 0), mirror * (m * AcGePoint3d(3, 0, 0))));
    open->close();
}

TEST_F(DbEntDatabase, ClonedReferenceHasItsOwnAttributes) {
    const AcDbObjectId blk = addBlock(L"B1");
    addTo(blk, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0));
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), blk);
    ref->appendAttribute(new AcDbAttribute(AcGePoint3d(0, 0, 0), L"v", L"T1"));
    const AcDbObjectId refId = add(ref);
    AcDbBlockReference* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, refId, AcDb::kForRead), Acad::eOk);
    std::unique_ptr<AcDbBlockReference> copy(AcDbBlockReference::cast(open->clone()));
    open->close();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->database(), nullptr);
    EXPECT_EQ(copy->blockTableRecord(), blk);
    std::unique_ptr<AcDbObjectIterator> it(copy->attributeIterator());
    ASSERT_FALSE(it->done());
    EXPECT_TRUE(it->objectId().isNull());
    auto* a = AcDbAttribute::cast(it->entity());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tagConst(), L"T1");
    // Appending the copy gives it fresh attributes in the drawing.
    const AcDbObjectId copyId = add(copy.release());
    AcDbBlockReference* second = nullptr;
    ASSERT_EQ(acdbOpenObject(second, copyId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(tagsOf(second), std::vector<std::wstring>{L"T1"});
    second->close();
}

TEST_F(DbEntDatabase, PolylineVerticesAreOwnedObjects) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    auto* pl = new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 2.0);
    const AcDbObjectId plId = add(pl);
    AcDb2dPolyline* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, plId, AcDb::kForWrite), Acad::eOk);
    auto* v = new AcDb2dVertex(AcGePoint3d(10, 10, 0), 0.5);
    AcDbObjectId vid;
    ASSERT_EQ(open->appendVertex(vid, v), Acad::eOk);
    v->close();
    EXPECT_EQ(open->numVerts(), 3);
    std::vector<AcDbObjectId> ids;
    std::unique_ptr<AcDbObjectIterator> it(open->vertexIterator());
    for (; !it->done(); it->step())
        ids.push_back(it->objectId());
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[2], vid);
    AcDb2dVertex* first = nullptr;
    ASSERT_EQ(open->openVertex(first, ids[1], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(first->ownerId(), plId);
    EXPECT_TRUE(near(open->vertexPosition(*first), AcGePoint3d(10, 0, 2)));
    first->close();
    // The DXF writer gets the vertices and then the sequence end.
    AcDbObjectIdArray sub;
    cvdb::dxfSubEntities(open, sub);
    ASSERT_EQ(sub.length(), 4);
    AcDbSequenceEnd* seq = nullptr;
    ASSERT_EQ(open->openSequenceEnd(seq, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(seq->objectId(), sub[3]);
    seq->close();
    // Geometry comes from the vertices: the last segment carries the bulge of vertex 2.
    double len = 0, e = 0;
    open->getEndParam(e);
    EXPECT_EQ(e, 2.0);
    open->getDistAtParam(e, len);
    EXPECT_NEAR(len, 20.0, 1e-9);
    // Erase goes to the vertices too.
    ASSERT_EQ(open->erase(), Acad::eOk);
    EXPECT_TRUE(vid.isErased());
    ASSERT_EQ(open->erase(false), Acad::eOk);
    EXPECT_FALSE(vid.isErased());
    // A clone has copies of the vertices outside the drawing.
    std::unique_ptr<AcDb2dPolyline> copy(AcDb2dPolyline::cast(open->clone()));
    open->close();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numVerts(), 3);
    AcGePoint3d end;
    copy->getEndPoint(end);
    EXPECT_TRUE(near(end, AcGePoint3d(10, 10, 2)));
}

TEST_F(DbEntDatabase, DimensionStyleOverridesAsTheHostKeepsThem) {
    auto* dim =
        new AcDbRotatedDimension(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(30, 0, 0), AcGePoint3d(0, 10, 0));
    // Other "ACAD" data of the entity stays untouched.
    resbuf* other = acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1070, 7, 0);
    ASSERT_EQ(dim->setXData(other), Acad::eOk);
    acutRelRb(other);
    const double styleAsz = dim->dimasz();
    ASSERT_EQ(dim->setDimasz(5.0), Acad::eOk);
    ASSERT_EQ(dim->setDimse1(true), Acad::eOk);
    ASSERT_EQ(dim->setDimpost(L"<> mm"), Acad::eOk);
    EXPECT_EQ(dim->dimasz(), 5.0);
    EXPECT_TRUE(dim->dimse1());
    EXPECT_STREQ(dim->dimpost(), L"<> mm");

    // The chain: 1001 ACAD, the other data, 1000 DSTYLE, {, (1070 code, value)..., }.
    resbuf* xd = dim->xData(L"ACAD");
    std::vector<int> codes;
    std::vector<std::wstring> texts;
    for (resbuf* r = xd; r; r = r->rbnext) {
        codes.push_back(r->restype);
        if (acdbRbValueKind(r->restype) == RTSTR) texts.push_back(r->resval.rstring);
        if (r->restype == 1040) {
            EXPECT_EQ(r->resval.rreal, 5.0);
        }
    }
    acutRelRb(xd);
    EXPECT_EQ(codes,
              (std::vector<int>{1001, 1000, 1070, 1000, 1002, 1070, 1040, 1070, 1070, 1070, 1000, 1002}));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"ACAD", L"HATCH", L"DSTYLE", L"{", L"<> mm", L"}"}));
    resbuf* ov = dim->dimVarOverride(41);
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov->resval.rreal, 5.0);
    acutRelRb(ov);

    // Setting the style's own value removes the override.
    ASSERT_EQ(dim->setDimasz(styleAsz), Acad::eOk);
    EXPECT_EQ(dim->dimVarOverride(41), nullptr);
    ASSERT_EQ(dim->setDimse1(false), Acad::eOk);
    ASSERT_EQ(dim->setDimpost(L""), Acad::eOk);
    xd = dim->xData(L"ACAD");
    int n = 0;
    for (resbuf* r = xd; r; r = r->rbnext)
        ++n;
    acutRelRb(xd);
    EXPECT_EQ(n, 3); // only the other data is left

    // Arrow blocks by name: a missing block is made; the name reads back.
    ASSERT_EQ(dim->setDimsah(true), Acad::eOk);
    ASSERT_EQ(dim->setDimblk1(L"_OPEN15"), Acad::eOk);
    EXPECT_EQ(dim->dimblk1Name(), L"_OPEN15");
    EXPECT_EQ(dim->dimblk2Name(), L".");
    EXPECT_TRUE(dim->dimsah());
    // The measured text uses the overrides.
    ASSERT_EQ(dim->setDimdec(1), Acad::eOk);
    EXPECT_EQ(dim->formattedText(), L"30.0");
    dim->setDimensionText(L"L=<>");
    EXPECT_EQ(dim->formattedText(), L"L=30.0");

    // In the drawing the overrides survive a save and reload.
    const AcDbObjectId id = add(dim);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    AcDbDatabase reread(false);
    ASSERT_EQ(cvdb::readDwgBytes(&reread, bytes), Acad::eOk);
    AcDbObjectId again;
    ASSERT_EQ(reread.getAcDbObjectId(again, false, id.handle()), Acad::eOk);
    AcDbRotatedDimension* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, again, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(r->dimdec(), 1);
    EXPECT_EQ(r->dimblk1Name(), L"_OPEN15");
    r->close();
}

TEST_F(DbEntDatabase, DimensionBlockIsMadeAndRemade) {
    auto* dim = new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0), AcGePoint3d(0, 10, 0));
    const AcDbObjectId id = add(dim);
    AcDbAlignedDimension* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    const AcDbObjectId blk = open->dimBlockId();
    ASSERT_FALSE(blk.isNull());
    EXPECT_EQ(nameOf(blk).substr(0, 2), L"*D");
    double m = 0;
    open->measurement(m);
    EXPECT_EQ(m, 40.0);
    EXPECT_TRUE(near(open->textPosition(), AcGePoint3d(20, 10 + 0.5 * open->dimtxt() + open->dimgap(), 0)));

    AcDbVoidPtrArray parts;
    ASSERT_EQ(open->explode(parts), Acad::eOk);
    enttest::Owned owned;
    owned.take(parts);
    int lines = 0, solids = 0, texts = 0;
    for (auto& e : owned.items) {
        if (AcDbLine::cast(e.get()))
            ++lines;
        else if (AcDbText::cast(e.get()))
            ++texts;
        else
            ++solids;
    }
    EXPECT_EQ(lines, 3); // two extension lines, the dimension line
    EXPECT_EQ(solids, 2);
    EXPECT_EQ(texts, 1);
    // The dimension line sits at the dimension line point's height.
    bool found = false;
    for (auto& e : owned.items)
        if (auto* l = AcDbLine::cast(e.get()); l && near(l->startPoint(), AcGePoint3d(0, 10, 0)))
            found = near(l->endPoint(), AcGePoint3d(40, 10, 0));
    EXPECT_TRUE(found);

    // A change remakes the block's contents when the dimension is closed.
    open->setDimLinePoint(AcGePoint3d(0, -20, 0));
    open->close();
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(open->dimBlockId(), blk);
    AcDbExtents ext;
    ASSERT_EQ(open->getGeomExtents(ext), Acad::eOk);
    EXPECT_NEAR(ext.minPoint().y, -20.0 - open->dimexe(), 1e-9);
    ASSERT_EQ(open->explode(parts), Acad::eOk);
    enttest::Owned remade;
    remade.take(parts);
    found = false;
    for (auto& e : remade.items)
        if (auto* l = AcDbLine::cast(e.get()); l && near(l->startPoint(), AcGePoint3d(0, -20, 0)))
            found = near(l->endPoint(), AcGePoint3d(40, -20, 0));
    EXPECT_TRUE(found);
    open->close();
}

TEST_F(DbEntDatabase, DimensionMeasuringAFewMillionthsExplodesAsItsExactTwin) {
    // The second point level with the first (exactly, and as six typed
    // decimals in a turned UCS leave it), and on the dimension line too:
    // extension line and text only, never a line of no length or arrows
    // about a point.
    struct Case {
        double off, level;
        int lines;
    };
    for (const Case c :
         {Case{0.0, 8.0, 1}, Case{4e-7, 8.0, 1}, Case{0.0, -10.0, 0}, Case{4e-7, -10.0 + 3e-7, 0}}) {
        SCOPED_TRACE(c.off);
        SCOPED_TRACE(c.level);
        const AcDbObjectId id = add(new AcDbRotatedDimension(
            0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(c.off, c.level, 0), AcGePoint3d(0, -10, 0)));
        enttest::Owned owned;
        explodeInto(id, owned);
        int lines = 0, texts = 0, others = 0;
        for (auto& e : owned.items) {
            if (auto* l = AcDbLine::cast(e.get())) {
                ++lines;
                EXPECT_GT(l->startPoint().distanceTo(l->endPoint()), 0.1);
            } else if (AcDbText::cast(e.get())) {
                ++texts;
            } else {
                ++others;
            }
        }
        EXPECT_EQ(lines, 1 + c.lines);
        EXPECT_EQ(texts, 1);
        EXPECT_EQ(others, 0);
    }
}

TEST_F(DbEntDatabase, DimensionTextFollowsItsJustification) {
    // A dimension along x, its line at y 10, of one text whatever its
    // length; the text's place for each DIMJUST.
    auto place = [&](double length, int just, int fit) {
        auto* dim = new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(length, 0, 0),
                                             AcGePoint3d(0, 10, 0), L"ABC");
        dim->setDimjust(just);
        dim->setDimatfit(fit);
        dim->setDimtad(0);
        const AcDbObjectId id = add(dim);
        AcDbAlignedDimension* open = nullptr;
        EXPECT_EQ(acdbOpenObject(open, id, AcDb::kForRead), Acad::eOk);
        const AcGePoint3d pos = open ? open->textPosition() : AcGePoint3d();
        if (open) open->close();
        return pos;
    };
    auto* probe = new AcDbAlignedDimension();
    const double asz = probe->dimasz(), gap = probe->dimgap(), above = 10 + 0.5 * probe->dimtxt() + gap;
    delete probe;
    const AcGePoint3d centred = place(40, 0, 3), first = place(40, 1, 3), second = place(40, 2, 3);
    EXPECT_TRUE(near(centred, AcGePoint3d(20, above, 0)));
    // Along the dimension line, an arrow and a gap inside the extension line.
    const double half = first.x - asz - gap;
    EXPECT_GT(2 * half, 4.0);
    EXPECT_LT(first.x, 15.0);
    EXPECT_TRUE(near(first, AcGePoint3d(asz + gap + half, above, 0)));
    EXPECT_TRUE(near(second, AcGePoint3d(40 - asz - gap - half, above, 0)));
    // Over an extension line: turned along it, beyond the dimension line.
    const AcGePoint3d over1 = place(40, 3, 3), over2 = place(40, 4, 3);
    EXPECT_NEAR(over1.x, 0.0, 1e-9);
    EXPECT_NEAR(over2.x, 40.0, 1e-9);
    EXPECT_GT(over1.y, 10.0);

    // Too short for the text: it goes outside, beyond its extension line.
    // Room for the text and the near arrow only: inside when the arrows go
    // out first (DIMATFIT 1, 3), outside when the text does (0, 2).
    const double snug = 2 * half + asz + 2 * gap + 0.5 * asz;
    struct Case {
        double length;
        int just, fit;
        double x;
    } cases[] = {
        {4, 1, 3, -(asz + gap + half)},        {4, 2, 3, 4 + asz + gap + half},
        {snug, 1, 1, asz + gap + half},        {snug, 1, 3, asz + gap + half},
        {snug, 1, 0, -(asz + gap + half)},     {snug, 1, 2, -(asz + gap + half)},
        {snug, 2, 2, snug + asz + gap + half},
    };
    for (const Case& c : cases) {
        const AcGePoint3d pos = place(c.length, c.just, c.fit);
        EXPECT_NEAR(pos.x, c.x, 1e-6) << c.length << " just " << c.just << " fit " << c.fit;
        EXPECT_NEAR(pos.y, above, 1e-9);
    }

    // A text the user placed stays where it was put.
    auto* moved =
        new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0), AcGePoint3d(0, 10, 0));
    moved->setDimjust(1);
    moved->useSetTextPosition();
    moved->setTextPosition(AcGePoint3d(30, 25, 0));
    const AcDbObjectId id = add(moved);
    enttest::Owned owned;
    explodeInto(id, owned);
    int texts = 0;
    for (auto& e : owned.items)
        if (auto* t = AcDbText::cast(e.get())) {
            ++texts;
            EXPECT_TRUE(near(t->alignmentPoint(), AcGePoint3d(30, 25, 0)));
        }
    EXPECT_EQ(texts, 1);
}

TEST_F(DbEntDatabase, PlacedRadiusTextGrowsOutwardAndItsPositionIsTheWholeTextsMiddle) {
    // A radius of 20 along x, its text placed at 32 on x; then a tolerance.
    auto* dim = new AcDbRadialDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0), 0.0);
    dim->useSetTextPosition();
    dim->setTextPosition(AcGePoint3d(32, 0, 0));
    const AcDbObjectId id = add(dim);
    AcDbRadialDimension* open = nullptr;
    ASSERT_EQ(acdbOpenObject(open, id, AcDb::kForWrite), Acad::eOk);
    auto texts = [&] {
        AcDbVoidPtrArray parts;
        EXPECT_EQ(open->explode(parts), Acad::eOk);
        enttest::Owned owned;
        owned.take(parts);
        std::vector<AcGePoint3d> starts;
        for (auto& e : owned.items)
            if (auto* t = AcDbText::cast(e.get())) starts.push_back(t->position());
        return starts;
    };
    open->setDimtol(true);
    open->setDimtp(0.05);
    open->setDimtm(0.05);
    open->recomputeDimBlock();
    const std::vector<AcGePoint3d> row = texts();
    ASSERT_EQ(row.size(), 2u);
    // The value starts where it alone started (its near end held); the
    // text position is the middle of value and deviation together, the
    // deviation ending as far beyond it as the value starts before it.
    const double start = row[0].x, middle = open->textPosition().x;
    EXPECT_LT(start, 32.0);
    EXPECT_GT(middle, 32.0);
    EXPECT_GT(row[1].x, middle);
    EXPECT_NEAR(open->textPosition().y, 0.0, 1e-9);

    // Set where it is, nothing moves; set elsewhere, its middle goes there.
    open->setTextPosition(open->textPosition());
    EXPECT_TRUE(near(texts()[0], row[0]));
    open->setTextPosition(AcGePoint3d(40, 0, 0));
    EXPECT_TRUE(near(open->textPosition(), AcGePoint3d(40, 0, 0)));
    EXPECT_NEAR(texts()[0].x, start + 40 - middle, 1e-9);
    // Its grip moves its middle by the offset.
    AcGePoint3dArray grips;
    AcDbIntArray snaps, geom;
    ASSERT_EQ(open->getGripPoints(grips, snaps, geom), Acad::eOk);
    ASSERT_TRUE(near(grips.last(), AcGePoint3d(40, 0, 0)));
    AcDbIntArray text;
    text.append(grips.length() - 1);
    open->moveGripPointsAt(text, AcGeVector3d(5, 0, 0));
    EXPECT_TRUE(near(open->textPosition(), AcGePoint3d(45, 0, 0)));
    // The leader aimed elsewhere (the text turned about the centre by the
    // suite): the text keeps its middle and grows along the new leader.
    open->setChordPoint(AcGePoint3d(16, 12, 0));
    EXPECT_TRUE(near(open->textPosition(), AcGePoint3d(45, 0, 0)));
    open->close();
}

TEST_F(DbEntDatabase, AngularDimensionTextFollowsItsJustification) {
    // A quarter arc of radius 20 about the origin, measured from the point on
    // x to the point on y, and the same measured the other way round.
    auto picture = [&](const AcGePoint3d& x1, const AcGePoint3d& x2, int just, AcDbText& text,
                       std::vector<std::pair<AcGePoint3d, AcGePoint3d>>& lines) {
        auto* dim = new AcDb3PointAngularDimension(
            AcGePoint3d(0, 0, 0), x1, x2, AcGePoint3d(20 * std::sqrt(0.5), 20 * std::sqrt(0.5), 0), L"ABC");
        dim->setDimjust(just);
        dim->setDimtad(0);
        const AcDbObjectId id = add(dim);
        enttest::Owned owned;
        explodeInto(id, owned);
        for (auto& e : owned.items) {
            if (auto* t = AcDbText::cast(e.get())) {
                text.setAlignmentPoint(t->alignmentPoint());
                text.setRotation(t->rotation());
            } else if (auto* l = AcDbLine::cast(e.get())) {
                lines.emplace_back(l->startPoint(), l->endPoint());
            }
        }
    };
    const double deg = AcGe::kPi / 180;
    struct Case {
        bool reversed;
        int just;
        double lo, hi; // the text's polar angle, in degrees
        double rotation;
    } cases[] = {
        {false, 0, 45, 45, -1}, {false, 1, 5, 40, -1},  {false, 2, 50, 85, -1},
        {false, 3, 0, 0, 0},    {false, 4, 90, 90, 90}, {true, 1, 50, 85, -1},
        {true, 2, 5, 40, -1},   {true, 3, 90, 90, 90},  {true, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Measured points inside the arc, so that extension lines run out to it.
        const AcGePoint3d onX(5, 0, 0), onY(0, 5, 0);
        AcDbText text;
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines;
        picture(c.reversed ? onY : onX, c.reversed ? onX : onY, c.just, text, lines);
        const AcGePoint3d p = text.alignmentPoint();
        const double polar = std::atan2(p.y, p.x) / deg;
        EXPECT_GE(polar, c.lo - 1e-6) << c.reversed << " just " << c.just;
        EXPECT_LE(polar, c.hi + 1e-6) << c.reversed << " just " << c.just;
        EXPECT_GT(AcGeVector3d(p.x, p.y, 0).length(), 20.0);
        if (c.rotation >= 0) {
            EXPECT_NEAR(text.rotation() / deg, c.rotation, 1e-6);
        }
        // Each extension line runs along its own ray, out to the arc.
        EXPECT_EQ(lines.size(), 2u);
        for (const auto& [a, b] : lines)
            EXPECT_NEAR((b - a).crossProduct(a - AcGePoint3d::kOrigin).length(), 0.0, 1e-9)
                << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
}

TEST_F(DbEntDatabase, DeepCloneCopiesOwnedSubEntities) {
    AcGePoint3dArray pts;
    pts.append(AcGePoint3d(0, 0, 0));
    pts.append(AcGePoint3d(10, 0, 0));
    const AcDbObjectId pl = add(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts));
    const AcDbObjectId blk = addBlock(L"B2");
    addTo(blk, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
    auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), blk);
    ref->appendAttribute(new AcDbAttribute(AcGePoint3d(5, 5, 0), L"v", L"TAG"));
    const AcDbObjectId refId = add(ref);
    const AcDbObjectId dimId =
        add(new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(0, 5, 0)));

    AcDbObjectIdArray ids;
    ids.append(pl);
    ids.append(refId);
    ids.append(dimId);
    AcDbIdMapping map;
    ASSERT_EQ(db->deepCloneObjects(ids, db->modelSpaceId(), map), Acad::eOk);
    auto cloneOf = [&](AcDbObjectId id) {
        AcDbIdPair pair(id, AcDbObjectId::kNull, false);
        map.compute(pair);
        return pair.value();
    };
    // The polyline's clone owns vertices of its own.
    AcDb2dPolyline* src = nullptr;
    AcDb2dPolyline* copy = nullptr;
    ASSERT_EQ(acdbOpenObject(src, pl, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(copy, cloneOf(pl), AcDb::kForRead), Acad::eOk);
    std::unique_ptr<AcDbObjectIterator> a(src->vertexIterator()), b(copy->vertexIterator());
    int n = 0;
    for (; !a->done() && !b->done(); a->step(), b->step(), ++n) {
        EXPECT_NE(a->objectId(), b->objectId());
        AcDb2dVertex* v = nullptr;
        ASSERT_EQ(copy->openVertex(v, b->objectId(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(v->ownerId(), copy->objectId());
        v->close();
    }
    EXPECT_EQ(n, 2);
    src->close();
    copy->close();
    // The reference's clone has its own attribute.
    AcDbBlockReference* rc = nullptr;
    ASSERT_EQ(acdbOpenObject(rc, cloneOf(refId), AcDb::kForRead), Acad::eOk);
    std::unique_ptr<AcDbObjectIterator> it(rc->attributeIterator());
    ASSERT_FALSE(it->done());
    AcDbAttribute* attr = nullptr;
    ASSERT_EQ(acdbOpenObject(attr, it->objectId(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(attr->ownerId(), rc->objectId());
    EXPECT_EQ(attr->tagConst(), L"TAG");
    attr->close();
    rc->close();
    // The dimension's clone shows itself through a block of its own.
    AcDbDimension* d0 = nullptr;
    AcDbDimension* d1 = nullptr;
    ASSERT_EQ(acdbOpenObject(d0, dimId, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(d1, cloneOf(dimId), AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(d1->dimBlockId().isNull());
    EXPECT_NE(d0->dimBlockId(), d1->dimBlockId());
    d0->close();
    d1->close();
}

TEST_F(DbEntDatabase, DatabaseDefaultsKeepTextStyleAndHeightSetBefore) {
    AcDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db->getTextStyleTable(styles, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbTextStyleTableRecord();
    rec->setName(L"ISO");
    AcDbObjectId iso;
    ASSERT_EQ(styles->add(iso, rec), Acad::eOk);
    rec->close();
    styles->close();
    AcDbAttribute attr(AcGePoint3d(0, 0, 0), L"v", L"T");
    attr.setTextStyle(iso);
    attr.setHeight(7.0);
    attr.setDatabaseDefaults(db);
    EXPECT_EQ(attr.textStyle(), iso);
    EXPECT_EQ(attr.height(), 7.0);
    AcDbText plain(AcGePoint3d(0, 0, 0), L"x");
    plain.setDatabaseDefaults(db);
    EXPECT_EQ(plain.textStyle(), db->textstyle());
    EXPECT_EQ(plain.height(), db->textsize());
}

TEST_F(DbEntDatabase, HatchLoopsFromBoundaryObjects) {
    // Three lines that close a triangle (in any direction), and two that do not.
    const AcDbObjectId a = add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)));
    const AcDbObjectId b = add(new AcDbLine(AcGePoint3d(0, 3, 0), AcGePoint3d(4, 0, 0))); // reversed
    const AcDbObjectId c = add(new AcDbLine(AcGePoint3d(0, 3, 0), AcGePoint3d(0, 0, 0)));
    const AcDbObjectId circle = add(new AcDbCircle(AcGePoint3d(10, 10, 0), AcGeVector3d::kZAxis, 1.0));
    AcDbHatch closed;
    closed.setAssociative(true);
    AcDbObjectIdArray tri;
    tri.append(a);
    tri.append(b);
    tri.append(c);
    ASSERT_EQ(closed.appendLoop(AcDbHatch::kDefault, tri), Acad::eOk);
    AcDbObjectIdArray round;
    round.append(circle);
    ASSERT_EQ(closed.appendLoop(AcDbHatch::kDefault, round), Acad::eOk);
    EXPECT_EQ(closed.evaluateHatch(), Acad::eOk);
    EXPECT_EQ(closed.numLoops(), 2);
    AcDbObjectIdArray assoc;
    closed.getAssocObjIds(assoc);
    EXPECT_EQ(assoc.length(), 4);
    AcDbExtents ext;
    ASSERT_EQ(closed.getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(near(ext.maxPoint(), AcGePoint3d(11, 11, 0)));

    AcDbHatch open;
    AcDbObjectIdArray two;
    two.append(a);
    two.append(b);
    ASSERT_EQ(open.appendLoop(AcDbHatch::kDefault, two), Acad::eOk);
    EXPECT_EQ(open.evaluateHatch(), Acad::eInvalidInput);
    AcDbHatch empty;
    EXPECT_EQ(empty.evaluateHatch(), Acad::eInvalidInput);
    // A pattern name keeps no language prefix; solid fill is the SOLID pattern.
    ASSERT_EQ(open.setPattern(AcDbHatch::kPreDefined, L"_SOLID"), Acad::eOk);
    EXPECT_TRUE(open.isSolidFill());
    ASSERT_EQ(open.setPattern(AcDbHatch::kUserDefined, L"_U"), Acad::eOk);
    EXPECT_EQ(open.patternNameConst(), L"U");
}
