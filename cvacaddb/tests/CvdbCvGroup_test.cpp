// The group member record: filing, members and their reactors, moves,
// the repair of the list and the markers.
#include <cstdio>
#include <filesystem>

#include "cvacaddb/CvErrorLog.h"
#include "CvdbGroups.h"
#include "CvdbMemFiler.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbPolyFaceMesh.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

namespace {

// A filer whose id of one object names no object (status 13).
class UnresolvedFiler : public MemFiler {
public:
    AcDbObjectId m_unresolved;
    Acad::ErrorStatus readId(AcDbObjectId& id, AcDb::ReferenceType kind) override {
        Acad::ErrorStatus es = MemFiler::readId(id, kind);
        if (es != Acad::eOk || id.isNull() || id != m_unresolved) return es;
        id.setNull();
        return Acad::eUnknownHandle;
    }
};

// The base part comes from `base` (a record in the drawing keeps its owner
// and reactors), else from a blank record.
void WriteRecord(MemFiler& f, int version, Adesk::UInt32 count, const AcDbObjectIdArray& ids, bool modelSpace,
                 const ACHAR* block, AcDbObjectId origin, AcDbObjectId partRef,
                 const CvGroup* base = nullptr) {
    CvGroup blank;
    ASSERT_EQ((base ? base : &blank)->AcDbObject::dwgOutFields(&f), Acad::eOk);
    f.writeUInt8(static_cast<Adesk::UInt8>(version));
    f.writeUInt32(count);
    for (const AcDbObjectId& id : ids)
        f.writeSoftPointerId(id);
    f.writeBoolean(modelSpace);
    f.writeString(block);
    f.writeSoftPointerId(origin);
    if (version >= 2) f.writeSoftPointerId(partRef);
    if (version >= 3) f.writeBoolean(false);
}

class CvdbCvGroup : public CvdbGroups {
protected:
    // A record in the drawing (under the root group), open for write.
    CvGroup* NewRecord(const ACHAR* key = L"$CV$AAAATest") {
        const AcDbObjectId group = Group(key);
        AcDbDictionary* dict = nullptr;
        EXPECT_EQ(acdbOpenObject(dict, group, AcDb::kForRead), Acad::eOk);
        CvGroup* rec = nullptr;
        EXPECT_EQ(Gm()->GetGroupRecord(dict, rec, AcDb::kForWrite), Acad::eOk);
        dict->close();
        return rec;
    }
    static bool HasReactor(AcDbObjectId ent, AcDbObjectId rec) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, ent, AcDb::kForRead, true) != Acad::eOk) return false;
        const bool has = obj->hasPersistentReactor(rec);
        obj->close();
        return has;
    }
    static void Erase(AcDbObjectId id, bool erasing = true) {
        AcDbObject* obj = nullptr;
        ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForWrite, true), Acad::eOk);
        obj->erase(erasing);
        obj->close();
    }
};

TEST_F(CvdbCvGroup, FilingVersionsAndDamagedRecords) {
    const AcDbObjectId a = Line(1), b = Line(2), origin = Line(3), part = Line(4);
    struct Case {
        int version;
        Adesk::UInt32 count;
        Acad::ErrorStatus status;
        int members;
        bool partRef;
    };
    const Case cases[] = {
        {1, 2, Acad::eOk, 2, false}, // no part reference in version 1
        {2, 2, Acad::eOk, 2, true},  // without places
        {3, 2, Acad::eOk, 2, true},  // the version written
        {4, 2, Acad::eOk, 2, true},  // a later version reads as 3
        {0, 2, Acad::eInvalidDwgVersion, 0, false},
        {2, 0xFFFFFFFFu, Acad::eEndOfFile, 2, false}, // a damaged count: nothing reserved, reading stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        MemFiler f;
        if (c.count == 2) {
            WriteRecord(f, c.version, c.count, {a, b}, true, L"$KELMON1", origin, part);
        } else {
            CvGroup blank;
            ASSERT_EQ(blank.AcDbObject::dwgOutFields(&f), Acad::eOk);
            f.writeUInt8(2);
            f.writeUInt32(c.count);
            f.writeSoftPointerId(a);
            f.writeSoftPointerId(b);
        }
        CvGroup rec;
        EXPECT_EQ(rec.dwgInFields(&f), c.status);
        EXPECT_EQ(rec.GetMemberCount(), c.members);
        AcDbObjectId out;
        EXPECT_EQ(rec.GetPartRef(out), c.partRef);
        if (c.status == Acad::eOk) {
            EXPECT_EQ(rec.GetOriginId(), origin);
            EXPECT_STREQ(rec.GetBlockName(), L"$KELMON1");
        }
    }

    // Unresolved handles are skipped, the rest is read.
    UnresolvedFiler f;
    f.m_unresolved = origin;
    WriteRecord(f, 2, 3, {a, origin, b}, false, L"", AcDbObjectId(), AcDbObjectId());
    CvGroup rec;
    ASSERT_EQ(rec.dwgInFields(&f), Acad::eOk);
    EXPECT_EQ(rec.GetMemberCount(), 2);
    EXPECT_EQ(rec.GetBlockName(), nullptr);
    // Out of model space the record reports no members.
    AcDbObjectIdArray out{part};
    EXPECT_EQ(rec.GetMembers(out, true), 1);
    EXPECT_EQ(out, (AcDbObjectIdArray{part}));
}

TEST_F(CvdbCvGroup, ReadIdsAreAppendedAndTheNextReadDropsDuplicates) {
    const AcDbObjectId a = Line(1), b = Line(2);
    MemFiler first;
    WriteRecord(first, 2, 1, {a}, true, L"", AcDbObjectId(), AcDbObjectId());
    CvGroup rec;
    ASSERT_EQ(rec.dwgInFields(&first), Acad::eOk);
    MemFiler second;
    WriteRecord(second, 2, 3, {a, AcDbObjectId(), b}, true, L"", AcDbObjectId(), AcDbObjectId());
    ASSERT_EQ(rec.dwgInFields(&second), Acad::eOk);
    EXPECT_EQ(rec.GetMemberCount(), 4);
    AcDbObjectIdArray out;
    EXPECT_EQ(rec.GetMembers(out, true), 2);
    EXPECT_EQ(out, (AcDbObjectIdArray{a, b}));

    // Undo restores the whole list instead of appending to it.
    MemFiler undo(AcDb::kUndoFiler);
    WriteRecord(undo, 2, 1, {b}, true, L"", AcDbObjectId(), AcDbObjectId());
    ASSERT_EQ(rec.dwgInFields(&undo), Acad::eOk);
    EXPECT_EQ(rec.GetMembers(out, true), 1);
    EXPECT_EQ(out, (AcDbObjectIdArray{b}));

    // What is written reads back the same.
    MemFiler round;
    ASSERT_EQ(rec.dwgOutFields(&round), Acad::eOk);
    CvGroup again;
    ASSERT_EQ(again.dwgInFields(&round), Acad::eOk);
    EXPECT_EQ(round.bytesLeft(), 0u);
    EXPECT_EQ(again.GetMembers(out, true), 1);
    EXPECT_EQ(out, (AcDbObjectIdArray{b}));
}

TEST_F(CvdbCvGroup, MembersCarryTheRecordAsReactorThroughEraseAndUnerase) {
    const AcDbObjectId a = Line(1), b = Line(2), c = Line(3);
    CvGroup outside;
    EXPECT_EQ(outside.AddMember(a), Acad::eNotInDatabase);
    EXPECT_EQ(outside.SetMembers({a}), Acad::eNotInDatabase);

    CvGroup* rec = NewRecord();
    const AcDbObjectId self = rec->objectId();
    ASSERT_EQ(rec->AddMember(a), Acad::eOk);
    ASSERT_EQ(rec->AddMember(b), Acad::eOk);
    EXPECT_EQ(rec->AddMember(a), Acad::eAlreadyPresent);
    unsigned index = 0;
    EXPECT_EQ(rec->IndexOfMember(b, index), Acad::eOk);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(rec->IndexOfMember(c, index), Acad::eNotAMember);
    rec->close();
    EXPECT_TRUE(HasReactor(a, self));
    EXPECT_TRUE(HasReactor(b, self));

    // Erasing drops a member, unerasing appends it again.
    Erase(a);
    CvGroup* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, self, AcDb::kForRead), Acad::eOk);
    AcDbObjectIdArray out;
    r->GetMembers(out, true);
    EXPECT_EQ(out, (AcDbObjectIdArray{b}));
    r->close();
    Erase(a, false);
    ASSERT_EQ(acdbOpenObject(r, self, AcDb::kForWrite), Acad::eOk);
    r->GetMembers(out, true);
    EXPECT_EQ(out, (AcDbObjectIdArray{b, a}));
    EXPECT_EQ(r->RemoveMember(b), Acad::eOk);
    r->close();
    EXPECT_FALSE(HasReactor(b, self));
}

// Erasures and unerasures in a row before the list is read again: each
// erasure takes the first occurrence, an unerased member comes last.
TEST_F(CvdbCvGroup, ErasuresInARowTakeTheirMembersOutInOrder) {
    const AcDbObjectId a = Line(1), b = Line(2), c = Line(3), d = Line(4);
    CvGroup* rec = NewRecord();
    const AcDbObjectId self = rec->objectId();
    ASSERT_EQ(rec->SetMembers({a, b, c, d}), Acad::eOk);
    rec->close();
    Erase(b);
    Erase(d);
    Erase(b, false);
    Erase(a);
    CvGroup* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, self, AcDb::kForRead), Acad::eOk);
    AcDbObjectIdArray out;
    r->GetMembers(out, true);
    EXPECT_EQ(out, (AcDbObjectIdArray{c, b}));
    unsigned index = 0;
    EXPECT_EQ(r->IndexOfMember(b, index), Acad::eOk);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(r->IndexOfMember(d, index), Acad::eNotAMember);
    r->close();
}

// A member's place among the entities of the block its group was made of
// stays when members before it are erased, unerased (which appends them) or
// moved, and through filing; a member added later has a place of its own
// that no block entity has. Without places a member's place is its index.
TEST_F(CvdbCvGroup, PlacesStayWithTheirMembers) {
    const AcDbObjectId a = Line(1), b = Line(2), c = Line(3), d = Line(4);
    CvGroup* rec = NewRecord();
    const AcDbObjectId self = rec->objectId();
    ASSERT_EQ(rec->SetMembers({a, b, c}), Acad::eOk);
    EXPECT_FALSE(rec->HasPlaces());
    EXPECT_EQ(rec->PlaceOfMember(c), 2);
    rec->SetPlaces({a, b, c}, {0, 1, 2});
    ASSERT_EQ(rec->AddMember(d), Acad::eOk);
    rec->close();
    Erase(a);
    Erase(b);
    Erase(a, false);
    CvGroup* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, self, AcDb::kForWrite), Acad::eOk);
    AcDbObjectIdArray out;
    r->GetMembers(out, true);
    ASSERT_EQ(out, (AcDbObjectIdArray{c, d, a}));
    EXPECT_EQ(r->PlaceOfMember(c), 2);
    EXPECT_EQ(r->PlaceOfMember(a), 0);
    EXPECT_EQ(r->PlaceOfMember(b), -1);
    EXPECT_EQ(r->MemberAtPlace(1), AcDbObjectId());
    EXPECT_EQ(r->MemberAtPlace(2), c);
    const int added = r->PlaceOfMember(d);
    EXPECT_LT(added, -1);
    EXPECT_EQ(r->MemberAtPlace(added), d);
    EXPECT_EQ(r->MemberAtPlace(-1), AcDbObjectId());

    // Filed and read back, also with a member the drawing lacks.
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost);
        UnresolvedFiler f;
        if (lost) f.m_unresolved = c;
        ASSERT_EQ(r->dwgOutFields(&f), Acad::eOk);
        CvGroup again;
        ASSERT_EQ(again.dwgInFields(&f), Acad::eOk);
        EXPECT_EQ(f.bytesLeft(), 0u);
        EXPECT_TRUE(again.HasPlaces());
        EXPECT_EQ(again.PlaceOfMember(a), 0);
        EXPECT_EQ(again.MemberAtPlace(2), lost ? AcDbObjectId() : c);
        EXPECT_EQ(again.PlaceOfMember(d), lost ? -2 : added);
    }
    r->close();
}

// U restores a record as a later change of the step filed it, after a member
// was erased (the pieces of an exploded member joined the group): the member
// that U then unerases comes back with its place.
TEST_F(CvdbCvGroup, AnErasedMembersPlaceOutlivesARestoreByUndo) {
    const AcDbObjectId a = Line(1), b = Line(2), c = Line(3);
    CvGroup* rec = NewRecord();
    const AcDbObjectId self = rec->objectId();
    ASSERT_EQ(rec->SetMembers({a, b, c}), Acad::eOk);
    rec->SetPlaces({a, b, c}, {0, 1, 2});
    rec->close();
    Erase(b);
    CvGroup* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, self, AcDb::kForWrite), Acad::eOk);
    MemFiler undo(AcDb::kUndoFiler);
    ASSERT_EQ(r->dwgOutFields(&undo), Acad::eOk);
    ASSERT_EQ(r->dwgInFields(&undo), Acad::eOk);
    EXPECT_EQ(undo.bytesLeft(), 0u);
    EXPECT_EQ(r->PlaceOfMember(b), -1);
    r->close();
    Erase(b, false);
    ASSERT_EQ(acdbOpenObject(r, self, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(r->PlaceOfMember(b), 1);
    EXPECT_EQ(r->MemberAtPlace(1), b);
    EXPECT_EQ(r->PlaceOfMember(c), 2);
    r->close();
}

TEST_F(CvdbCvGroup, MoveMembersTable) {
    AcDbObjectIdArray ids;
    for (int i = 0; i < 5; ++i)
        ids.append(Line(i));
    CvGroup* rec = NewRecord();
    ASSERT_EQ(rec->SetMembers(ids), Acad::eOk);
    struct Case {
        unsigned from, to, count;
        const char* result; // letters A..E for ids 0..4; "" for refused
    };
    const Case cases[] = {
        {0, 3, 1, "BCDAE"}, {3, 0, 1, "DABCE"}, {0, 3, 2, "CDABE"}, {4, 5, 1, "ABCDE"},
        {1, 2, 1, "ACBDE"}, {2, 2, 1, ""},      {4, 0, 2, ""},      {1, 0, 0, "ABCDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "," << c.to << "," << c.count);
        ASSERT_EQ(rec->SetMembers(ids), Acad::eOk);
        const Acad::ErrorStatus es = rec->MoveMembers(c.from, c.to, c.count);
        AcDbObjectIdArray out;
        rec->GetMembers(out, true);
        std::string letters;
        for (const AcDbObjectId& id : out)
            letters += static_cast<char>('A' + ids.find(id));
        if (*c.result == '\0') {
            EXPECT_EQ(es, Acad::eInvalidInput);
            EXPECT_EQ(letters, "ABCDE");
        } else {
            EXPECT_EQ(es, Acad::eOk);
            EXPECT_EQ(letters, c.result);
        }
    }
    rec->close();
}

TEST_F(CvdbCvGroup, CleanModeTwoRepairsTheListAndLogsEachRepair) {
    InitCvErrorLog(1);
    const AcDbObjectId own = Line(1), foreign = Line(2), erased = Line(3);
    CvGroup* other = NewRecord(L"$CV$AAAAOther");
    ASSERT_EQ(other->AddMember(foreign), Acad::eOk);
    const AcDbObjectId otherId = other->objectId();
    other->close();
    CvGroup* rec = NewRecord(L"$CV$AAABMine");
    const AcDbObjectId self = rec->objectId();
    ASSERT_EQ(rec->SetMembers({own, foreign, erased, own, Db()->namedObjectsDictionaryId()}), Acad::eOk);
    rec->close();
    Erase(erased);
    ASSERT_EQ(acdbOpenObject(rec, self, AcDb::kForWrite), Acad::eOk);
    unsigned problems = 0;
    rec->CleanMemberIds(2, problems);
    AcDbObjectIdArray out;
    rec->GetMembers(out, true);
    rec->close();
    EXPECT_EQ(out, (AcDbObjectIdArray{own}));
    EXPECT_EQ(problems, 3u);
    // The foreign entity keeps only its own group; the dictionary loses the record.
    EXPECT_FALSE(HasReactor(foreign, self));
    EXPECT_TRUE(HasReactor(foreign, otherId));
    EXPECT_FALSE(HasReactor(Db()->namedObjectsDictionaryId(), self));
    InitCvErrorLog(0);

    std::string log;
    ASSERT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\Users\\corvane\\cvlog.txt"), log));
    char line[200];
    const unsigned s = self.handle().low();
    std::string expected;
    std::snprintf(line, sizeof line, "CleanMemberIds(): object %x is not member of group %x\r\n",
                  foreign.handle().low(), s);
    expected += line;
    std::snprintf(line, sizeof line, "CleanMemberIds(): duplicate %x removed from group %x\r\n",
                  own.handle().low(), s);
    expected += line;
    std::snprintf(line, sizeof line, "CleanMemberIds(): object %x of group %x is not an entity\r\n",
                  Db()->namedObjectsDictionaryId().handle().low(), s);
    expected += line;
    EXPECT_EQ(log, expected);
}

TEST_F(CvdbCvGroup, PolyfaceMeshesAloneAreErasedAndMarkersOfAnEmptyGroupGo) {
    AcDbObjectIdArray members;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    for (int i = 0; i < 2; ++i) {
        AcDbObjectId id;
        auto* mesh = new AcDbPolyFaceMesh;
        ASSERT_EQ(ms->appendAcDbEntity(id, mesh), Acad::eOk);
        mesh->close();
        members.append(id);
    }
    ms->close();
    const AcDbObjectId origin = Line(5);
    members.append(origin);
    // The origin marker as a drawing brings it.
    CvGroup* rec = NewRecord();
    MemFiler f;
    WriteRecord(f, 2, 0, {}, true, L"", origin, AcDbObjectId(), rec);
    ASSERT_EQ(rec->dwgInFields(&f), Acad::eOk);
    ASSERT_EQ(rec->SetMembers(members), Acad::eOk);
    unsigned problems = 0;
    rec->CleanMemberIds(2, problems);
    AcDbObjectIdArray out;
    rec->GetMembers(out, true);
    EXPECT_EQ(out, (AcDbObjectIdArray{origin}));
    EXPECT_EQ(problems, 1u);
    EXPECT_TRUE(members[0].isErased());
    EXPECT_TRUE(members[1].isErased());
    EXPECT_EQ(rec->GetMembers(out, false), 0);

    // With an ordinary entity beside the origin the group is not empty; with
    // the origin alone the origin is erased and the record is empty.
    const AcDbObjectId plain = Line(7);
    ASSERT_EQ(rec->AddMember(plain), Acad::eOk);
    EXPECT_FALSE(rec->EraseMarkersIfEmpty());
    ASSERT_EQ(rec->RemoveMember(plain), Acad::eOk);
    EXPECT_TRUE(rec->EraseMarkersIfEmpty());
    EXPECT_TRUE(origin.isErased());
    EXPECT_TRUE(rec->GetOriginId().isNull());
    EXPECT_EQ(rec->GetMemberCount(), 0);
    rec->close();
}

TEST_F(CvdbCvGroup, KeepClonedMembersKeepsTheClonedOnesInOrder) {
    const AcDbObjectId a = Line(1), b = Line(2), c = Line(3);
    CvGroup* rec = NewRecord();
    ASSERT_EQ(rec->SetMembers({c, a, b, a}), Acad::eOk);
    EXPECT_EQ(rec->KeepClonedMembers({a, c}, AcDb::kDcBlock), Acad::eOk);
    AcDbObjectIdArray out;
    rec->GetMembers(out, true);
    EXPECT_EQ(out, (AcDbObjectIdArray{c, a}));
    EXPECT_TRUE(rec->IsModelSpaceGroup());
    rec->close();
}

} // namespace

namespace {

TEST_F(CvdbCvGroup, AttributeDefinitionsAmongTheMembers) {
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectIdArray defs;
    for (int i = 0; i < 2; ++i) {
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, i, 0), L"v", L"TAG", L"", AcDbObjectId());
        AcDbObjectId id;
        ASSERT_EQ(ms->appendAcDbEntity(id, def), Acad::eOk);
        def->close();
        defs.append(id);
    }
    ms->close();
    const AcDbObjectId line = Line(5);
    CvGroup* rec = NewRecord();
    ASSERT_EQ(rec->AddMember(line), Acad::eOk);
    EXPECT_FALSE(rec->HasAttributeDefinitions());
    ASSERT_EQ(rec->SetMembers({defs[0], line, defs[1]}), Acad::eOk);
    EXPECT_TRUE(rec->HasAttributeDefinitions());
    EXPECT_EQ(rec->SetAttributeDefinitionsVisible(false), 2);
    AcDbAttributeDefinition* def = nullptr;
    ASSERT_EQ(acdbOpenObject(def, defs[1], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(def->isInvisible());
    def->close();
    // Each erasure takes the definition out of the list as it goes.
    rec->EraseAttributeDefinitions();
    EXPECT_TRUE(defs[0].isErased());
    EXPECT_TRUE(defs[1].isErased());
    EXPECT_EQ(rec->GetMemberCount(), 1);
    EXPECT_FALSE(rec->HasAttributeDefinitions());
    rec->close();
}

TEST_F(CvdbCvGroup, ListingNamesMembersOfTwoGroupsAsErrors) {
    const AcDbObjectId shared = Line(1);
    CvGroup* first = NewRecord(L"$CV$AAAAFirst");
    ASSERT_EQ(first->AddMember(shared), Acad::eOk);
    const AcDbObjectId firstId = first->objectId();
    first->close();
    CvGroup* second = NewRecord(L"$CV$AAABSecond");
    ASSERT_EQ(second->AddMember(shared), Acad::eOk);
    const AcDbObjectId secondId = second->objectId();
    InitCvErrorLog(2);
    unsigned problems = 0;
    second->LogMembers(L"Root, Second", problems);
    second->close();
    InitCvErrorLog(0);
    // The entity's first group is another record, and it has a second one.
    EXPECT_EQ(problems, 2u);
    std::string log;
    ASSERT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\Users\\corvane\\cvlog.txt"), log));
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "\r\nGroup Root, Second (%x):\r\nOrigin: 0\r\nPartRef: 0\r\nMembers:\r\nAcDbLine (%x): "
                  "!!!ERROR!!! %x, !!!ERROR!!! %x, \r\nEnd of Group %x\r\n",
                  secondId.handle().low(), shared.handle().low(), firstId.handle().low(),
                  secondId.handle().low(), secondId.handle().low());
    EXPECT_EQ(log, expected);

    // The purge's listing reports the damage on the command line (the first
    // record's listing counts the second group of its member too).
    InitCvErrorLog(2);
    ed::session().clearTranscript();
    ASSERT_EQ(Gm()->PurgeEmptyGroups(2), Acad::eOk);
    InitCvErrorLog(0);
    EXPECT_NE(
        Transcript().find(L"\nThe Corvane group structure is corrupt (3 Errors). Please check log file"),
        std::wstring::npos)
        << std::string(Transcript().begin(), Transcript().end());
    // Mode 2 leaves the entity in its first group only; the second group is
    // empty then and goes with its record.
    EXPECT_EQ(Gm()->GetGroup(shared), Gm()->GetGroupOfRecord(firstId));
    EXPECT_TRUE(secondId.isErased());
}

} // namespace
