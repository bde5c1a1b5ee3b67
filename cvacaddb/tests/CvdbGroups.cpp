/*
 * Builds group trees in the test drawing and reads them back. Construction goes through the group
 * manager, whose actual group is shared state that a helper has to put back after moving it;
 * inspection opens the database objects directly and closes them before returning. A group's
 * members and origin are both reached by way of its dictionary, which holds the id of its record.
 * Calls of the editor callback collect in one static list, which is emptied along with the group
 * classes' own state.
 */
#include "CvdbGroups.h"

#include "cvacaddb/CorvaneVars.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "testsupport/ResetHooks.h"

namespace {
const cvtest::Reset kGroupClass([] {
    CvGroup::ResetForTests();
    GroupManager::ResetForTests();
    GedCalls().clear();
});
} // namespace

std::vector<GedCall>& GedCalls() {
    // Being local to the function, the list is built on first use, so the reset hook above can
    // reach it whatever the order of static initialisation. The reference lets callers clear it.
    static std::vector<GedCall> calls;
    return calls;
}

long GedGroupChanged(AcApDocument* doc, AcDbObjectId* id, GroupManager::ChangeReason reason) {
    // A null pointer is refused before anything is recorded, so a failed call leaves no entry.
    if (!id) return E_FAIL;
    GedCalls().push_back({doc, *id, static_cast<int>(reason)});
    return 0;
}

void CvdbGroups::SetUp() {
    CvdbTest::SetUp();
    // A fatal failure here makes the test framework skip the test body; the tests need the root
    // group as the top of their trees.
    ASSERT_EQ(Gm()->EnsureRootGroup(), Acad::eOk);
}

void CvdbGroups::TearDown() {
    // Unregistering comes before the base teardown, so nothing done there is still reported to a
    // callback that a test registered.
    GroupManager::RegisterGed(nullptr);
    CvdbTest::TearDown();
}

AcDbObjectId CvdbGroups::Line(double y) {
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    // The expectation above does not leave the function, so this check keeps a failed open from
    // being dereferenced; the caller gets a null id.
    if (!ms) return id;
    auto* line = new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0));
    EXPECT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
    // After the append the database owns the line, which is still open: it is closed, not deleted.
    line->close();
    ms->close();
    return id;
}

AcDbObjectId CvdbGroups::Group(const ACHAR* name, AcDbObjectId parent) {
    GroupManager* gm = Gm();
    // A new group goes below the actual one and becomes actual itself. With A actual and parent P,
    // the steps are: P becomes actual, the new group is made under P, its id is read, A is put
    // back.
    const AcDbObjectId actual = gm->GetActualGroupDictId();
    if (!parent.isNull()) gm->SetNewActualGroup(parent, false);
    EXPECT_EQ(gm->CreateNewGroup(name, nullptr, false), Acad::eOk);
    // Must be read before the restore below, since the actual group is the only place the new id
    // is taken from.
    const AcDbObjectId made = gm->GetActualGroupDictId();
    gm->SetNewActualGroup(actual, false);
    return made;
}

void CvdbGroups::Join(AcDbObjectId group, const AcDbObjectIdArray& ids) {
    // The caller's array is const; the manager works on a copy of its own.
    AcDbObjectIdArray copy = ids;
    EXPECT_EQ(Gm()->AssignEntitiesToGroup(copy, group), Acad::eOk);
}

AcDbObjectId CvdbGroups::RecordOf(AcDbObjectId group) const {
    AcDbDictionary* dict = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(dict, group, AcDb::kForRead) != Acad::eOk) return id;
    dict->getAt(CvGroup::kRecordKey, id);
    dict->close();
    return id;
}

AcDbObjectIdArray CvdbGroups::Members(AcDbObjectId group) const {
    AcDbObjectIdArray out;
    CvGroup* rec = nullptr;
    // A group without a record gives a null id, which does not open, so the result is an empty
    // list.
    if (acdbOpenObject(rec, RecordOf(group), AcDb::kForRead) != Acad::eOk) return out;
    rec->GetMembers(out, true);
    rec->close();
    return out;
}

std::wstring CvdbGroups::KeyOf(AcDbObjectId id) const {
    AcDbObject* obj = nullptr;
    std::wstring key;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return key;
    AcDbDictionary* owner = nullptr;
    // The open succeeds only if the owner is a dictionary. For an entity in a block the key stays
    // empty.
    if (acdbOpenObject(owner, obj->ownerId(), AcDb::kForRead) == Acad::eOk) {
        owner->nameAt(id, key);
        owner->close();
    }
    obj->close();
    return key;
}

std::vector<std::wstring> CvdbGroups::Keys(AcDbObjectId dictId) const {
    std::vector<std::wstring> keys;
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, dictId, AcDb::kForRead) != Acad::eOk) return keys;
    for (const auto& [folded, entry] : dict->entries())
        keys.push_back(entry.key);
    dict->close();
    return keys;
}

void CvdbGroups::SetGroupMode(int mode) {
    TheCorvaneVars(AcDb::kForWrite, m_doc)->SetGroupMode(static_cast<Adesk::Int16>(mode), true);
}

std::wstring CvdbGroups::BlockNameOf(AcDbObjectId refId) const {
    AcDbBlockReference* ref = nullptr;
    std::wstring name;
    if (acdbOpenObject(ref, refId, AcDb::kForRead) != Acad::eOk) return name;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
        name = block->getName();
        block->close();
    }
    ref->close();
    return name;
}

std::vector<std::wstring> CvdbGroups::AttributesOf(AcDbObjectId refId) const {
    std::vector<std::wstring> out;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, refId, AcDb::kForRead) != Acad::eOk) return out;
    std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        ACHAR* tag = att->tag();
        out.push_back(std::wstring(tag) + L"=" + att->textStringConst());
        // The tag is a string allocated for the caller, unlike the text, which is only borrowed;
        // it is freed once copied.
        delete[] tag;
        att->close();
    }
    ref->close();
    return out;
}

AcDbObjectId CvdbGroups::Insert(AcDbObjectId block, const AcGePoint3d& at, const AcGeScale3d& scale) {
    AcDbBlockTableRecord* ms = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return id;
    auto* ref = new AcDbBlockReference(at, block);
    ref->setScaleFactors(scale);
    EXPECT_EQ(ms->appendAcDbEntity(id, ref), Acad::eOk);
    ref->close();
    ms->close();
    return id;
}

AcDbObjectId CvdbGroups::OriginOf(AcDbObjectId group) const {
    CvGroup* rec = nullptr;
    AcDbObjectId id;
    // Null therefore stands both for a group without a record and for a record without an origin.
    if (acdbOpenObject(rec, RecordOf(group), AcDb::kForRead) != Acad::eOk) return id;
    id = rec->GetOriginId();
    rec->close();
    return id;
}
