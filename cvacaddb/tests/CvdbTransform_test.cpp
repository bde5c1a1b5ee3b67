// AcadDb::TransformEntities on the document's own access object: moving with
// hatch boundaries, block references and temporary entities; mirroring 2D
// polylines with arcs; copies that become the selection or not, that join
// the created list by group, and a source entry that does not open.
#include <algorithm>
#include <vector>

#include "CvdbGroups.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDb2dPolyline.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbObjectIterator.h"
#include "ge/AcGePlane.h"

namespace {

// Fixture for the transform tests. The readers close what they opened before they return, so none
// of them leaves an object open that would stop a later TransformEntities from opening it for
// write.
class CvdbTransform : public CvdbGroups {
protected:
    AcadDb* Adb() const { return TheAcadDb(m_doc); }
    template <typename T, typename F> static auto With(AcDbObjectId id, F f) {
        T* obj = nullptr;
        // The last argument also opens erased objects; without it Erased() could not look at the
        // entities it is asked about. EXPECT is used because ASSERT needs a function returning
        // void.
        EXPECT_EQ(acdbOpenObject(obj, id, AcDb::kForRead, true), Acad::eOk);
        // When the open fails, the caller gets a value-initialised result next to the recorded
        // failure, so f must return a default-constructible type. The result is taken before the
        // close and must not point into the object.
        decltype(f(obj)) r{};
        if (obj) {
            r = f(obj);
            obj->close();
        }
        return r;
    }
    static AcGePoint3d Start(AcDbObjectId line) {
        return With<AcDbLine>(line, [](AcDbLine* l) { return l->startPoint(); });
    }
    static bool Highlighted(AcDbObjectId id) {
        return With<AcDbEntity>(id, [](AcDbEntity* e) { return e->isHighlighted(); });
    }
    static bool Erased(AcDbObjectId id) {
        return With<AcDbEntity>(id, [](AcDbEntity* e) { return e->isErased(); });
    }
    static AcGeMatrix3d Move(double dx, double dy) {
        return AcGeMatrix3d::translation(AcGeVector3d(dx, dy, 0));
    }
    void SetSetting(void (CorvaneVars::*set)(Adesk::Int16, bool), int v) {
        (TheCorvaneVars(AcDb::kForWrite, m_doc)->*set)(static_cast<Adesk::Int16>(v), true);
    }
    int CopyMode() { return TheCorvaneVars(AcDb::kForRead, m_doc)->GetCopyMode(true); }
    // Counts the model space entities that are neither erased nor the dummy line. Entities that do
    // not open are left out, so tests compare the count before and after a call instead of relying
    // on an absolute number.
    int ModelSpaceCount() {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        int n = 0;
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            if (!Adb()->IsDummyLine(e) && !e->isErased()) ++n;
            e->close();
        }
        delete it;
        ms->close();
        return n;
    }
    // Returns the last hatch in iteration order, or a null id when there is none. The class is
    // read from the id, so no entity has to be opened.
    AcDbObjectId LastHatch() {
        AcDbObjectId found;
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        ms->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            it->getEntityId(id);
            if (id.objectClass() && id.objectClass()->isDerivedFrom(AcDbHatch::desc())) found = id;
        }
        delete it;
        ms->close();
        return found;
    }

    // A polyline from (0,0) to (10,0) bending by bulge 1 and on to (10,10).
    AcDbObjectId ArcPolyline() {
        AcGePoint3dArray pts;
        pts.append(AcGePoint3d(0, 0, 0));
        pts.append(AcGePoint3d(10, 0, 0));
        pts.append(AcGePoint3d(10, 10, 0));
        AcGeDoubleArray bulges;
        // A bulge is the tangent of a quarter of the arc's angle, so 1 makes a half circle. It
        // belongs to the segment that starts at its vertex; the polyline is open, so the third
        // value bends nothing.
        bulges.append(1.0);
        bulges.append(0.0);
        bulges.append(0.0);
        auto* pl = new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0.0, false, 0.0, 0.0, &bulges);
        pl->setDatabaseDefaults(Db());
        AcDbObjectId id;
        EXPECT_EQ(Adb()->AppendEntity(id, pl, false), Acad::eOk);
        return id;
    }
    // The world points halfway along each segment (on the arc for a bulge).
    static std::vector<AcGePoint3d> SegmentMiddles(AcDbObjectId id) {
        std::vector<AcGePoint3d> out;
        AcDb2dPolyline* pl = nullptr;
        EXPECT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
        if (!pl) return out;
        std::vector<std::pair<AcGePoint3d, double>> vertices;
        AcDbObjectIterator* it = pl->vertexIterator();
        for (it->start(); !it->done(); it->step()) {
            AcDb2dVertex* v = nullptr;
            if (pl->openVertex(v, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
            // vertexPosition gives world coordinates, while the vertex itself stores its position
            // in the polyline's own plane. Mirroring can turn that plane over, so only world
            // points can be compared before and after.
            vertices.emplace_back(pl->vertexPosition(*v), v->bulge());
            v->close();
        }
        delete it;
        const AcGeVector3d n = pl->normal();
        pl->close();
        // Written as i + 1 < size because size() - 1 would wrap round for an empty list.
        for (size_t i = 0; i + 1 < vertices.size(); ++i) {
            const AcGePoint3d a = vertices[i].first, b = vertices[i + 1].first;
            const AcGeVector3d chord = b - a;
            // A positive bulge turns about the normal from a to b: the arc's
            // middle lies on the right of the chord.
            const AcGeVector3d right = chord.crossProduct(n).normal();
            // The arc's height over its chord is bulge times half the chord. For ArcPolyline with
            // the normal along +Z, the first chord (10,0,0) has its right side at (0,-1,0), so the
            // middle is (5,0) + 5 * (0,-1) = (5,-5). The straight second segment gives (10,5).
            out.push_back(a + chord * 0.5 + right * (vertices[i].second * chord.length() / 2));
        }
        return out;
    }
};

TEST_F(CvdbTransform, MoveTakesHatchBoundariesAndMovesEachEntityOnce) {
    // An associative hatch over a square of lines.
    AcDbObjectIdArray square;
    for (int i = 0; i < 4; ++i) {
        // Each row is the start and end of one side, running round the square from (0,0).
        // square[2] is therefore the top side, from (10,10) to (0,10).
        const double c[4][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
        auto* l = new AcDbLine(AcGePoint3d(c[i][0], c[i][1], 0), AcGePoint3d(c[i][2], c[i][3], 0));
        l->setDatabaseDefaults(Db());
        AcDbObjectId id;
        ASSERT_EQ(Adb()->AppendEntity(id, l, true), Acad::eOk);
        square.append(id);
    }
    ASSERT_EQ(Adb()->CreateHatch(square, L"ANSI31", 1.0, 0.0, 0), Acad::eOk);
    const AcDbObjectId hatch = LastHatch();
    ASSERT_FALSE(hatch.isNull());

    // The hatch with one of its boundaries picked too: that line moves once.
    AcDbObjectIdArray ids = {hatch, square[2]};
    AcGeMatrix3d m = Move(100, 5);
    EXPECT_EQ(Adb()->TransformEntities(&ids, m, 0, 0), Acad::eOk);
    // Two given ids and four boundary lines make six, so the array is extended in place and
    // square[2] is counted both as picked and as boundary.
    EXPECT_EQ(ids.length(), 6);
    for (const AcDbObjectId& id : square)
        EXPECT_TRUE(ids.contains(id));
    EXPECT_EQ(Start(square[0]), AcGePoint3d(100, 5, 0));
    // One move takes (10,10) to (110,15). Moving the line once for the pick and again as boundary
    // would give (210,20).
    EXPECT_EQ(Start(square[2]), AcGePoint3d(110, 15, 0));
    AcDbExtents box;
    ASSERT_EQ(With<AcDbEntity>(hatch, [&](AcDbEntity* e) { return e->getGeomExtents(box); }), Acad::eOk);
    // The hatch's own corner went from (0,0) to (100,5), so it too moved exactly once and still
    // lies on its boundary.
    EXPECT_TRUE(box.minPoint().isEqualTo(AcGePoint3d(100, 5, 0))) << box.minPoint().x;
}

TEST_F(CvdbTransform, MoveReportsTheLastFailureAndTurnsTemporaryEntitiesOrdinary) {
    // Line(n) starts at (0,n), which lets the later checks tell by the y value which line moved.
    const AcDbObjectId tmp = Line(1), gone = Line(2), busy = Line(3), plain = Line(4);
    Adb()->AddToTmpEntities(tmp);
    ASSERT_EQ(Adb()->EraseEntity(gone, false), Acad::eOk);
    AcDbEntity* held = nullptr;
    // An entity held open for read cannot be opened for write, so the transform has to pass over
    // it.
    ASSERT_EQ(acdbOpenObject(held, busy, AcDb::kForRead), Acad::eOk);
    // The order matters: busy fails first, gone second, and plain succeeds last. eWasErased is
    // thus the later of two failures, and the success after it must neither clear it nor be
    // prevented by it.
    AcDbObjectIdArray ids = {tmp, busy, gone, plain};
    AcGeMatrix3d m = Move(0, 100);
    EXPECT_EQ(Adb()->TransformEntities(&ids, m, 0, 0), Acad::eWasErased);
    held->close();
    EXPECT_EQ(Start(tmp), AcGePoint3d(0, 101, 0));
    EXPECT_EQ(Start(plain), AcGePoint3d(0, 104, 0));
    EXPECT_EQ(Start(busy), AcGePoint3d(0, 3, 0)) << "skipped";
    EXPECT_FALSE(Adb()->IsInTmpList(tmp));
    // This erases whatever is still on the temporary list, so tmp survives only because the move
    // took it off.
    Adb()->EraseTmpEntities();
    EXPECT_FALSE(Erased(tmp)) << "a moved temporary entity is an ordinary one";
}

TEST_F(CvdbTransform, CopyTakesTheBoundaryOfAHatchBlockAlongOnce) {
    // An old hatch block: a reference whose "ACAD" data names its boundary.
    const AcDbObjectId edge = Line(0), other = Line(5);
    const AcDbObjectId ref = Insert(NewBlock(L"HATCHBLK"), AcGePoint3d(0, 0, 0));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, ref, AcDb::kForWrite), Acad::eOk);
    // 1001 opens the section of an application, 1000 carries strings and 1005 a handle as text;
    // the closing 0 ends the argument list. The handle is the only link from the reference to its
    // boundary line.
    resbuf* data =
        acutBuildList(1001, L"ACAD", 1000, L"HATCH", 1000, L"ANSI31", 1005, edge.handle().text().c_str(), 0);
    EXPECT_EQ(e->setXData(data), Acad::eOk);
    // setXData keeps its own copy, so the list built here is still the caller's to release.
    acutRelRb(data);
    e->close();
    SetSetting(&CorvaneVars::SetCopyMode, 1);
    // The boundary picked as well is copied once.
    for (const AcDbObjectIdArray& given : {AcDbObjectIdArray{ref, other}, AcDbObjectIdArray{ref, edge}}) {
        // Works on a copy because, with copy mode on, the call replaces the array's contents, and
        // given is needed again for the check below.
        AcDbObjectIdArray ids = given;
        AcGeMatrix3d m = Move(0, 40);
        ASSERT_EQ(Adb()->TransformEntities(&ids, m, 1, 0), Acad::eOk);
        std::vector<double> starts;
        for (const AcDbObjectId& id : ids)
            if (With<AcDbEntity>(id, [](AcDbEntity* x) { return AcDbLine::cast(x) != nullptr; }))
                starts.push_back(Start(id).y);
        // Sorted so that the check does not depend on the order in which boundary and picked
        // entities are copied.
        std::sort(starts.begin(), starts.end());
        // First round: edge at 0 comes along with the reference and other at 5 was picked, giving
        // 40 and 45. Second round: edge is both boundary and picked but yields a single 40. The
        // sources do not move, so both rounds start from the same positions.
        EXPECT_EQ(starts, given.contains(other) ? std::vector<double>({40, 45}) : std::vector<double>({40}));
        // The one entry beyond the lines is the copy of the reference.
        EXPECT_EQ(ids.length(), static_cast<int>(starts.size()) + 1);
    }
}

TEST_F(CvdbTransform, BlockReferenceKeepsTheExactProductOfTheTransforms) {
    const AcDbObjectId block = NewBlock(L"Teil");
    const AcDbObjectId ref = Insert(block, AcGePoint3d(5, 5, 0), AcGeScale3d(2.0));
    AcGeMatrix3d m = AcGeMatrix3d::rotation(0.3, AcGeVector3d::kZAxis, AcGePoint3d(1, 2, 0));
    // The round without copy turns the reference itself, so the second round copies one that is
    // already turned. That is why the transform before the call is read anew in each round.
    for (const int copy : {0, 1}) {
        SCOPED_TRACE(copy);
        const AcGeMatrix3d before =
            With<AcDbBlockReference>(ref, [](AcDbBlockReference* r) { return r->blockTransform(); });
        AcDbObjectIdArray ids = {ref};
        // Copy mode makes ids[0] name the copy in the second round; otherwise the check would read
        // the unchanged source.
        SetSetting(&CorvaneVars::SetCopyMode, 1);
        ASSERT_EQ(Adb()->TransformEntities(&ids, m, copy, 0), Acad::eOk);
        ASSERT_EQ(ids.length(), 1);
        const AcGeMatrix3d after =
            With<AcDbBlockReference>(ids[0], [](AcDbBlockReference* r) { return r->blockTransform(); });
        // m stands on the left because it acts on the block's points after the reference's own
        // transform.
        EXPECT_TRUE(after.isEqualTo(m * before)) << "the product, not a recomposed one";
    }
}

TEST_F(CvdbTransform, MirrorFlagTurnsTheArcsOf2dPolylinesToTheMirroredSide) {
    // The plane at x = 20 maps x to 40 - x, so the middle of the arc goes from (5,-5) to (35,-5).
    // An arc bent to the wrong side would keep the right end points but have its middle at (35,5),
    // which is why segment middles are compared.
    const AcGeMatrix3d mirror =
        AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(20, 0, 0), AcGeVector3d::kXAxis));
    const AcGeMatrix3d turn = AcGeMatrix3d::rotation(1.0, AcGeVector3d::kZAxis, AcGePoint3d(3, 4, 0));
    struct Case {
        const char* what;
        AcGeMatrix3d m;
        int copy, mirror;
    } cases[] = {{"mirrored in place", mirror, 0, 1},
                 {"mirrored copy", mirror, 1, 1},
                 {"turned, no flag", turn, 0, 0},
                 {"turned copy, no flag", turn, 1, 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own polyline, since those without copy change theirs in place.
        const AcDbObjectId pl = ArcPolyline();
        // Taken before the call, because afterwards the source may already be transformed.
        std::vector<AcGePoint3d> expected = SegmentMiddles(pl);
        for (AcGePoint3d& p : expected)
            p.transformBy(c.m);
        SetSetting(&CorvaneVars::SetCopyMode, 1);
        AcDbObjectIdArray ids = {pl};
        ASSERT_EQ(Adb()->TransformEntities(&ids, c.m, c.copy, c.mirror), Acad::eOk);
        ASSERT_EQ(ids.length(), 1);
        const std::vector<AcGePoint3d> got = SegmentMiddles(ids[0]);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].isEqualTo(expected[i])) << i << ": " << got[i].x << "," << got[i].y;
    }
}

TEST_F(CvdbTransform, CopiesReplaceTheSelectionOnlyWithCopyMode) {
    const AcDbObjectId a = Line(0), b = Line(1);
    for (const int copyMode : {1, 0}) {
        SCOPED_TRACE(copyMode);
        // A new line in each round, as the round with copy mode erases the one it used.
        const AcDbObjectId tmp = Line(9);
        SetSetting(&CorvaneVars::SetCopyMode, copyMode);
        // A work list that is not the array: replaced by the copies, its
        // temporary entity erased.
        Adb()->AddToTmpEntities(tmp);
        // The list shares b with the array but is not equal to it, so the checks can tell a
        // replaced list from an untouched one.
        const AcDbObjectIdArray listed = {b, tmp};
        Adb()->AddToWorkList(&listed);
        AcDbObjectIdArray ids = {a, b};
        AcGeMatrix3d m = Move(0, 50);
        const int before = ModelSpaceCount();
        ASSERT_EQ(Adb()->TransformEntities(&ids, m, 1, 0), Acad::eOk);
        // Two copies; with copy mode the temporary entity of the list is gone.
        EXPECT_EQ(ModelSpaceCount(), before + 2 - copyMode);
        EXPECT_EQ(Start(a), AcGePoint3d(0, 0, 0)) << "the source stays";
        if (copyMode) {
            ASSERT_EQ(ids.length(), 2);
            EXPECT_EQ(Start(ids[0]), AcGePoint3d(0, 50, 0));
            EXPECT_EQ(Start(ids[1]), AcGePoint3d(0, 51, 0));
            EXPECT_TRUE(Highlighted(ids[0]));
            // Array and work list must name the same copies in the same order, so that what is
            // selected and what the caller holds agree.
            EXPECT_EQ(*Adb()->GetWorkListEntities(), ids);
            EXPECT_TRUE(Erased(tmp));
        } else {
            EXPECT_EQ(ids, (AcDbObjectIdArray{a, b})) << "the sources stay selected";
            EXPECT_EQ(*Adb()->GetWorkListEntities(), listed);
            EXPECT_FALSE(Erased(tmp));
        }
        // Empties the list so that the next round's AddToWorkList starts from nothing and the list
        // can equal listed again.
        Adb()->ClearWorkList(true);
    }
}

TEST_F(CvdbTransform, CopyOfTheWorkListItselfDropsSourcesThatDoNotOpen) {
    // The work list handed in as the array; one entry is held open elsewhere,
    // so that it cannot be unhighlighted. Every source leaves the list, also
    // those after that one: the list then holds the copies alone.
    const AcDbObjectId a = Line(0), busy = Line(1), c = Line(2);
    SetSetting(&CorvaneVars::SetCopyMode, 1);
    const AcDbObjectIdArray listed = {a, busy, c};
    Adb()->AddToWorkList(&listed);
    // Every source starts out highlighted, so the checks at the end show that the highlight was
    // really taken away.
    Adb()->HighlightWorkList(true);
    AcDbEntity* held = nullptr;
    // Open for write shuts out any other open, even one for read, so this entry's highlight cannot
    // be changed during the call.
    ASSERT_EQ(acdbOpenObject(held, busy, AcDb::kForWrite), Acad::eOk);
    // This points at the live list, so the call reads its sources from the same array that it must
    // refill with the copies.
    AcDbObjectIdArray* work = Adb()->GetWorkListEntities();
    AcGeMatrix3d m = Move(7, 0);
    // The status is kept and checked only after the close, because a failing ASSERT returns at
    // once and would leave busy open.
    const Acad::ErrorStatus es = Adb()->TransformEntities(work, m, 1, 0);
    held->close();
    ASSERT_EQ(es, Acad::eOk);
    ASSERT_EQ(work->length(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(listed.contains((*work)[i]));
        // Line i started at (0,i) and moves by 7 in x, so the copies stand in the order of their
        // sources, the held one included.
        EXPECT_EQ(Start((*work)[i]), AcGePoint3d(7, i, 0));
        EXPECT_TRUE(Highlighted((*work)[i]));
    }
    EXPECT_FALSE(Highlighted(a));
    // c comes after busy in the list, so this fails if the clean-up stops at the first entry that
    // does not open.
    EXPECT_FALSE(Highlighted(c)) << "after the entry that failed";
    EXPECT_FALSE(Adb()->IsInWorkList(c));
}

TEST_F(CvdbTransform, CopyAskedByTheGroupEditorSwitchesCopyModeOffAndKeepsDimReactorSwitch) {
    const AcDbObjectId group = Group(L"Welle");
    const AcDbObjectId a = Line(0);
    Join(group, {a});
    // Naming the group here is what marks the copy as asked for by the group editor.
    Gm()->SetEditorGroupDictId(group);
    // Set once before the loop: the first round shows the mode being switched off, the second that
    // it stays off.
    SetSetting(&CorvaneVars::SetCopyMode, 1);
    DocumentData* data = CvDocumentDataOrAbort(m_doc);
    // Both values are tried, since a call that simply ended with the reactors on would pass with
    // true alone.
    for (const bool on : {true, false}) {
        data->SetDimReactorsOn(on);
        AcDbObjectIdArray ids = {a};
        AcGeMatrix3d m = Move(0, 20);
        ASSERT_EQ(Adb()->TransformEntities(&ids, m, 1, 0), Acad::eOk);
        EXPECT_EQ(CopyMode(), 0);
        // With copy mode switched off, the array keeps the source and does not receive the copy.
        EXPECT_EQ(ids, AcDbObjectIdArray{a});
        EXPECT_EQ(data->GetDimReactorsOn(), on);
    }
    data->SetDimReactorsOn(true);
}

TEST_F(CvdbTransform, CopiesInGroupsAreRegisteredOncePerGroup) {
    // Two lines of one group and a loose line, all below the actual root.
    const AcDbObjectId group = Group(L"Pumpe");
    const AcDbObjectId a = Line(0), b = Line(1), loose = Line(2);
    Join(group, {a, b});
    // Drops what the set-up left among the new entities, so that the later check sees only the
    // copies.
    Gm()->ClearNewEntities();
    SetGroupMode(1);
    SetSetting(&CorvaneVars::SetCopyMode, 0);
    // The created list may already hold entries, so everything below counts from this length.
    const int created = Adb()->GetCreatedEntities().length();
    AcDbObjectIdArray ids = {a, b, loose};
    AcGeMatrix3d m = Move(0, 30);
    ASSERT_EQ(Adb()->TransformEntities(&ids, m, 1, 0), Acad::eOk);
    const AcDbObjectIdArray& now = Adb()->GetCreatedEntities();
    // Three copies give two entries: the copies of a and b share one for their group, and the
    // loose copy has its own.
    ASSERT_EQ(now.length(), created + 2) << "the group once, the loose copy once";
    const AcDbObjectId groupEntry = now[created];
    // The shared entry is the id of a dictionary, not of an entity, so code that walks the created
    // list must expect both kinds.
    EXPECT_TRUE(
        With<AcDbObject>(groupEntry, [](AcDbObject* o) { return AcDbDictionary::cast(o) != nullptr; }));
    const AcDbObjectId looseCopy = now[created + 1];
    EXPECT_EQ(Start(looseCopy), AcGePoint3d(0, 32, 0));
    // The grouped copies left the new entities; the loose one is still there.
    AcDbObjectIdArray fresh;
    Gm()->GetNewEntities(fresh);
    EXPECT_EQ(fresh, AcDbObjectIdArray{looseCopy});

    // With group mode 0 each copy is an entry of its own.
    SetGroupMode(0);
    // Leaves out the loose line. Two grouped sources now add two entries, where group mode 1 added
    // one for the pair: created + 2 + 2 = created + 4.
    ids = {a, b};
    ASSERT_EQ(Adb()->TransformEntities(&ids, m, 1, 0), Acad::eOk);
    EXPECT_EQ(Adb()->GetCreatedEntities().length(), created + 4);
}

TEST_F(CvdbTransform, NewEntitiesLoseEachGivenIdOnceInOnePass) {
    const AcDbObjectId a = Line(0), b = Line(1), c = Line(2), unlisted = Line(3);
    Gm()->ClearNewEntities();
    // The list keeps duplicates and order, so it now reads a, b, a, c, a.
    for (const AcDbObjectId& id : {a, b, a, c, a})
        Gm()->AddToNewEntities(id);
    // Each id given removes one occurrence: two times a and one c go, and unlisted has nothing to
    // remove.
    Gm()->RemoveFromNewEntities(AcDbObjectIdArray{a, c, a, unlisted});
    AcDbObjectIdArray left;
    Gm()->GetNewEntities(left);
    // The earliest occurrences go first, which leaves b and the last a. Removing from the end
    // would leave a before b, and removing every match would leave b alone.
    EXPECT_EQ(left, (AcDbObjectIdArray{b, a}));
}

} // namespace
