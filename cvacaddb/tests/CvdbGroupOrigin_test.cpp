// The origin block reference of a group: made on first need without joining
// the new entities, placed, copied from a block reference, renewed, and
// pointed at the group's attribute block while the group has attribute
// definitions.
#include <gtest/gtest.h>

#include "cvacaddb/AcadDb.h"
#include "CvdbGroups.h"
#include "db/AcDbBlockReference.h"

namespace {

// Drives the origin marker of a group through its record and then checks the marker as an ordinary
// block reference. A test opens the record for write, sets a position or copies a placement, reads
// the marker's id from the record and closes it before looking at the drawing. The marker is
// itself a member of its group, and the block it points at depends on whether the group holds
// attribute definitions.
class CvdbGroupOrigin : public CvdbGroups {
protected:
    // The group's record open for write (the test closes it).
    CvGroup* Record(AcDbObjectId group) {
        CvGroup* rec = nullptr;
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // only recorded here and the caller gets null.
        EXPECT_EQ(acdbOpenObject(rec, RecordOf(group), AcDb::kForWrite), Acad::eOk);
        return rec;
    }
    AcGePoint3d PositionOf(AcDbObjectId refId) {
        AcDbBlockReference* ref = nullptr;
        // If the reference cannot be opened, for example because it is erased, this point comes
        // back; no test expects it, so the comparison fails.
        AcGePoint3d at(-1, -1, -1);
        if (acdbOpenObject(ref, refId, AcDb::kForRead) == Acad::eOk) {
            at = ref->position();
            ref->close();
        }
        return at;
    }
};

TEST_F(CvdbGroupOrigin, PositionMakesTheMarkerOnceOutsideTheNewEntities) {
    const AcDbObjectId g = Group(L"Getriebe");
    const AcDbObjectId line = Line(3);
    Join(g, {line});
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
    // Colour 3 is set before the marker exists, so that finding it on the marker later shows it
    // was taken over from the line and is no default.
    ent->setColorIndex(3);
    ent->close();
    // The list is emptied after the line was made. Whatever it holds at the end can then only come
    // from making the marker.
    Gm()->ClearNewEntities();

    CvGroup* rec = Record(g);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->SetOriginPosition(AcGePoint3d(5, 6, 0), nullptr), Acad::eOk);
    const AcDbObjectId origin = rec->GetOriginId();
    // The second call finds the marker of the first and just moves it from (5, 6) to (7, 8); the
    // id stays the same.
    EXPECT_EQ(rec->SetOriginPosition(AcGePoint3d(7, 8, 0), nullptr), Acad::eOk);
    EXPECT_EQ(rec->GetOriginId(), origin);
    rec->close();

    ASSERT_FALSE(origin.isNull());
    EXPECT_EQ(BlockNameOf(origin), L"CV_GRPBLK");
    EXPECT_EQ(PositionOf(origin), AcGePoint3d(7, 8, 0));
    // The marker is appended behind the members already there.
    EXPECT_EQ(Members(g), AcDbObjectIdArray({line, origin}));
    AcDbObjectIdArray fresh;
    Gm()->GetNewEntities(fresh);
    EXPECT_TRUE(fresh.isEmpty());
    // The marker takes the first member's properties.
    ASSERT_EQ(acdbOpenObject(ent, origin, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ent->colorIndex(), 3);
    EXPECT_EQ(ent->ownerId(), Db()->modelSpaceId());
    ent->close();
}

TEST_F(CvdbGroupOrigin, BlockNameAndOriginFromAReference) {
    const AcDbObjectId block = NewBlock(L"Flange");
    const AcDbObjectId ref = Insert(block, AcGePoint3d(10, 20, 0), AcGeScale3d(2.0));
    AcDbBlockReference* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, ref, AcDb::kForWrite), Acad::eOk);
    // Rotation comes on top of the offset (10, 20, 0) and the scale 2, so a marker that copied the
    // position alone would not match the matrix below.
    model->setRotation(0.5);
    model->setColorIndex(5);
    // The matrix is kept by value because the reference is closed before the marker is compared
    // with it.
    const AcGeMatrix3d placement = model->blockTransform();

    const AcDbObjectId g = Group(L"Flange");
    CvGroup* rec = Record(g);
    ASSERT_NE(rec, nullptr);
    rec->SetBlockNameAndOrigin(L"Flange", model);
    model->close();
    EXPECT_STREQ(rec->GetBlockName(), L"Flange");
    const AcDbObjectId origin = rec->GetOriginId();
    // A second call keeps the marker and only a given name changes.
    rec->SetBlockNameAndOrigin(nullptr, nullptr);
    EXPECT_EQ(rec->GetOriginId(), origin);
    EXPECT_STREQ(rec->GetBlockName(), L"Flange");
    rec->close();

    AcDbBlockReference* marker = nullptr;
    ASSERT_EQ(acdbOpenObject(marker, origin, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(marker->blockTransform().isEqualTo(placement));
    EXPECT_EQ(marker->colorIndex(), 5);
    marker->close();
    // The name Flange goes into the record only. The marker takes the placement of the reference
    // but still shows the shared marker block.
    EXPECT_EQ(BlockNameOf(origin), L"CV_GRPBLK");
}

TEST_F(CvdbGroupOrigin, AttributeBlockWhileTheGroupHasDefinitions) {
    const AcDbObjectId g = Group(L"Pumpe");
    AcDbObjectId def;
    ASSERT_EQ(TheAcadDb(m_doc)->CreateAttributeDefinition(AcGePoint3d(12, 0, 0), L"42", L"NR", false, def),
              Acad::eOk);
    Join(g, {Line(), def});

    CvGroup* rec = Record(g);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->SetOriginPosition(AcGePoint3d(10, 0, 0), nullptr), Acad::eOk);
    // With no source given, the values come from the group's own definitions: tag NR with the text
    // 42 becomes NR=42 on the marker.
    rec->UpdateOriginAttributes(nullptr);
    const AcDbObjectId first = rec->GetOriginId();
    rec->close();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the name and leaves its ending open.
    EXPECT_EQ(BlockNameOf(first).rfind(L"CV_GRPATTBLK", 0), 0u) << BlockNameOf(first);
    EXPECT_EQ(AttributesOf(first), std::vector<std::wstring>({L"NR=42"}));

    // Without definitions: a fresh marker of the shared block at the same
    // place, the old one and its attribute block gone.
    AcDbObjectId attBlock;
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, first, AcDb::kForRead), Acad::eOk);
    // The block's id has to be fetched now: once the marker is renewed, the old reference is
    // erased and no longer opens for read.
    attBlock = ref->blockTableRecord();
    ref->close();
    rec = Record(g);
    // The definitions go first. While the group still had them, the update two lines on would give
    // the new marker an attribute block again.
    rec->EraseAttributeDefinitions();
    rec->RenewOriginBlockRef();
    rec->UpdateOriginAttributes(nullptr);
    const AcDbObjectId renewed = rec->GetOriginId();
    rec->close();
    EXPECT_NE(renewed, first);
    // An id can be asked whether its object is erased without opening it.
    EXPECT_TRUE(first.isErased());
    EXPECT_TRUE(attBlock.isErased());
    EXPECT_EQ(BlockNameOf(renewed), L"CV_GRPBLK");
    EXPECT_EQ(PositionOf(renewed), AcGePoint3d(10, 0, 0));
    EXPECT_TRUE(AttributesOf(renewed).empty());
    EXPECT_TRUE(Members(g).contains(renewed));
    EXPECT_FALSE(Members(g).contains(first));
}

TEST_F(CvdbGroupOrigin, AttributesTakenFromASource) {
    // Two groups with a definition NR each; the second's marker takes the
    // first marker's attribute values instead of its own.
    AcDbObjectId markers[2];
    // The second text differs from the first on purpose: if the source were ignored, the second
    // marker would show NR=leer and not NR=77.
    const ACHAR* texts[2] = {L"77", L"leer"};
    // The order of the passes matters, since the second one opens the marker that the first one
    // stored.
    for (int i = 0; i < 2; ++i) {
        const AcDbObjectId g = Group(i == 0 ? L"Welle" : L"Bolzen");
        AcDbObjectId def;
        ASSERT_EQ(
            TheAcadDb(m_doc)->CreateAttributeDefinition(AcGePoint3d(0, 0, 0), texts[i], L"NR", false, def),
            Acad::eOk);
        Join(g, {def});
        CvGroup* rec = Record(g);
        ASSERT_NE(rec, nullptr);
        rec->SetOriginPosition(AcGePoint3d(i * 50.0, 0, 0), nullptr);
        AcDbBlockReference* source = nullptr;
        if (i == 1) {
            ASSERT_EQ(acdbOpenObject(source, markers[0], AcDb::kForRead), Acad::eOk);
        }
        // In the first pass the source is null and the group's own definition supplies 77. In the
        // second the open marker supplies it, and it is closed only after the call.
        rec->UpdateOriginAttributes(source);
        if (source) source->close();
        markers[i] = rec->GetOriginId();
        rec->close();
    }
    EXPECT_EQ(AttributesOf(markers[0]), std::vector<std::wstring>({L"NR=77"}));
    EXPECT_EQ(AttributesOf(markers[1]), std::vector<std::wstring>({L"NR=77"}));
}

} // namespace
