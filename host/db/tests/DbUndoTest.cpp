#include "DbTestClasses.h"

#include <algorithm>
#include <sstream>

#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbText.h"
#include "db/AcDbXrecord.h"
#include "db/DbDatabase.h"

using DbUndo = DbTest;

namespace {
void setX(AcDbObjectId id, double x) {
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
    e->setPoint(AcGePoint3d(x, 0, 0));
    e->close();
}
} // namespace

TEST_F(DbUndo, StepsRestoreObjectsAppendsErasuresAndHeader) {
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db); // command 1: a new entity
    AcDbObjectId id = addPoint(1, 0);
    cvdb::endUndoGroup(db);
    cvdb::beginUndoGroup(db); // command 2: change it twice, erase another, set a variable
    AcDbObjectId other = addPoint(7, 0);
    setX(id, 2);
    setX(id, 3);
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, other, AcDb::kForWrite), Acad::eOk);
    o->erase();
    o->close();
    db->setTextsize(5.0);
    cvdb::endUndoGroup(db);
    EXPECT_EQ(cvdb::undoStepCount(db), 2);

    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(xOf(id, true), 1.0);
    EXPECT_TRUE(other.isErased()); // its append is undone too
    EXPECT_EQ(db->textsize(), 2.5);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_TRUE(id.isErased());
    EXPECT_EQ(cvdb::undo(db), Acad::eNotApplicable);

    ASSERT_EQ(cvdb::redo(db, 2), Acad::eOk);
    EXPECT_FALSE(id.isErased());
    EXPECT_EQ(xOf(id, true), 3.0);
    EXPECT_TRUE(other.isErased());
    EXPECT_EQ(db->textsize(), 5.0);

    // A new change after undo drops what could be redone.
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    cvdb::beginUndoGroup(db);
    setX(id, 4);
    cvdb::endUndoGroup(db);
    EXPECT_EQ(cvdb::redoStepCount(db), 0);
    EXPECT_EQ(cvdb::redo(db), Acad::eNotApplicable);
}

TEST_F(DbUndo, CustomObjectsComeBackThroughTheirFiling) {
    AcDbObjectId id = addCustom(L"CV_VARS", 4);
    AcDbObjectId target = addPoint(0, 0);
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    DbTestCustom* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForWrite), Acad::eOk);
    c->setSmall(9);
    c->setText(L"Änderung");
    c->setLink(target);
    c->setValues({1.5, 2.5});
    c->close();
    cvdb::endUndoGroup(db);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(c->small(), 4);
    EXPECT_EQ(c->text(), L"");
    EXPECT_TRUE(c->link().isNull());
    EXPECT_TRUE(c->values().empty());
    c->close();
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(c->small(), 9);
    EXPECT_EQ(c->text(), L"Änderung");
    EXPECT_EQ(c->link(), target);
    EXPECT_EQ(c->values().size(), 2u);
    c->close();
}

TEST_F(DbUndo, RecordingSwitchAndObjectsLeftOut) {
    AcDbObjectId id = addPoint(1, 0);
    cvdb::clearUndo(db);
    db->disableUndoRecording(true);
    EXPECT_FALSE(db->undoRecording());
    setX(id, 2);
    db->disableUndoRecording(false);
    EXPECT_EQ(cvdb::undoStepCount(db), 0);
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
    e->disableUndoRecording(true);
    e->setPoint(AcGePoint3d(3, 0, 0));
    e->close();
    EXPECT_EQ(cvdb::undoStepCount(db), 0);
    // Dictionary changes are undone as a whole: the entry comes back after remove.
    AcDbObjectId cid = addCustom(L"KEEP");
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(nod->remove(L"KEEP"), Acad::eOk);
    nod->close();
    cvdb::endUndoGroup(db);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    AcDbObjectId back;
    EXPECT_EQ(nod->getAt(L"KEEP", back), Acad::eOk);
    EXPECT_EQ(back, cid);
    nod->close();
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, cid, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(o->ownerId(), db->namedObjectsDictionaryId());
    o->close();
}

TEST_F(DbUndo, NewRecordsGoAndComeBack) {
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* r = new AcDbLayerTableRecord;
    r->setName(L"AM_7");
    AcDbObjectId id;
    ASSERT_EQ(t->add(id, r), Acad::eOk);
    r->close();
    t->close();
    cvdb::endUndoGroup(db);
    auto has = [this] {
        AcDbLayerTable* lt = nullptr;
        EXPECT_EQ(db->getLayerTable(lt), Acad::eOk);
        bool found = lt->has(L"AM_7");
        lt->close();
        return found;
    };
    ASSERT_TRUE(has());
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_FALSE(has());
    EXPECT_TRUE(id.isErased());
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_TRUE(has());
    EXPECT_FALSE(id.isErased());
}

namespace {
// Adds one anonymous block as a dimension does for its picture: the table
// opened for write, one record added, the table closed.
AcDbObjectId addAnonymousBlock(AcDbDatabase* db) {
    AcDbBlockTable* t = nullptr;
    EXPECT_EQ(db->getBlockTable(t, AcDb::kForWrite), Acad::eOk);
    if (!t) return {};
    auto* r = new AcDbBlockTableRecord;
    r->setName(L"*D");
    AcDbObjectId id;
    EXPECT_EQ(t->add(id, r), Acad::eOk);
    r->close();
    t->close();
    return id;
}

std::vector<std::wstring> anonymousBlockNames(AcDbDatabase* db) {
    std::vector<std::wstring> names;
    AcDbBlockTable* t = nullptr;
    EXPECT_EQ(db->getBlockTable(t, AcDb::kForRead), Acad::eOk);
    if (!t) return names;
    AcDbBlockTableIterator* it = nullptr;
    t->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbBlockTableRecord* r = nullptr;
        if (it->getRecord(r, AcDb::kForRead) != Acad::eOk) continue;
        const ACHAR* name = nullptr;
        r->getName(name);
        if (name && name[0] == L'*' && name[1] == L'D') names.emplace_back(name);
        r->close();
    }
    delete it;
    t->close();
    return names;
}
} // namespace

// An entity appended and changed in the same step is recorded once, by its
// append: undoing the step unappends it, redoing it brings its last state.
// A change in a later step is recorded as before.
TEST_F(DbUndo, ChangesOfAnEntityAppendedInTheSameStepRecordNoState) {
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    const AcDbObjectId id = addPoint(1, 0);
    const std::size_t appended = cvdb::undoByteCount(db);
    setX(id, 2);
    setX(id, 3);
    EXPECT_EQ(cvdb::undoByteCount(db), appended);
    cvdb::endUndoGroup(db);
    cvdb::beginUndoGroup(db);
    setX(id, 4);
    EXPECT_GT(cvdb::undoByteCount(db), appended);
    cvdb::endUndoGroup(db);

    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(xOf(id, true), 3.0);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_TRUE(id.isErased());
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_FALSE(id.isErased());
    EXPECT_EQ(xOf(id, true), 3.0);
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(xOf(id, true), 4.0);
}

// Each add records the table's state for undo; what it records must not hold
// the whole record list, or filling a table costs memory with its square.
TEST_F(DbUndo, TableAddsRecordLittleAndUndoByErasing) {
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(addAnonymousBlock(db));
    const std::size_t first = cvdb::undoByteCount(db);
    for (int i = 0; i < 300; ++i)
        ids.push_back(addAnonymousBlock(db));
    const std::size_t second = cvdb::undoByteCount(db) - first;
    cvdb::endUndoGroup(db);
    EXPECT_LE(second, first + first / 10);
    const std::vector<std::wstring> made = anonymousBlockNames(db);
    ASSERT_EQ(made.size(), 600u);

    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_TRUE(anonymousBlockNames(db).empty());
    for (const AcDbObjectId& id : ids)
        EXPECT_TRUE(id.isErased());
    AcDbBlockTable* t = nullptr;
    ASSERT_EQ(db->getBlockTable(t, AcDb::kForRead), Acad::eOk);
    AcDbObjectId found;
    EXPECT_EQ(t->getAt(made.front().c_str(), found), Acad::eKeyNotFound);
    t->close();

    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(anonymousBlockNames(db), made);

    // After undo a new anonymous block takes a name none of the undone has.
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    addAnonymousBlock(db);
    const std::vector<std::wstring> later = anonymousBlockNames(db);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(std::find(made.begin(), made.end(), later.front()), made.end());
}

namespace {
// Every entry of the dictionary: key and object.
std::vector<std::pair<std::wstring, AcDbObjectId>> entriesOf(AcDbObjectId dictId) {
    std::vector<std::pair<std::wstring, AcDbObjectId>> out;
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, dictId, AcDb::kForRead) != Acad::eOk) return out;
    for (const auto& [folded, entry] : dict->entries())
        out.emplace_back(entry.key, entry.id);
    dict->close();
    return out;
}

AcDbObjectId newXrecord(AcDbDictionary* dict, const ACHAR* key) {
    auto* x = new AcDbXrecord;
    AcDbObjectId id;
    EXPECT_EQ(dict->setAt(key, x, id), Acad::eOk) << key;
    x->close();
    return id;
}
} // namespace

// Changes of a dictionary are recorded entry by entry: every kind of change
// in one step comes back exactly, forwards and backwards.
TEST_F(DbUndo, DictionaryEntriesComeBackOneByOne) {
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    auto* made = new AcDbDictionary;
    AcDbObjectId dictId;
    ASSERT_EQ(nod->setAt(L"UNDO_ENTRIES", made, dictId), Acad::eOk);
    nod->close();
    const AcDbObjectId a = newXrecord(made, L"a");
    newXrecord(made, L"b");
    const AcDbObjectId c = newXrecord(made, L"c");
    newXrecord(made, L"*");
    made->close();
    const auto before = entriesOf(dictId);

    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(acdbOpenObject(dict, dictId, AcDb::kForWrite), Acad::eOk);
    newXrecord(dict, L"d");
    newXrecord(dict, L"A"); // replaces (and erases) the object of "a"
    EXPECT_TRUE(dict->setName(L"b", L"e"));
    EXPECT_EQ(dict->remove(c), Acad::eOk);
    newXrecord(dict, L"*");
    AcDbObjectId moved;
    ASSERT_EQ(dict->getAt(L"d", moved), Acad::eOk);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, moved, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId same;
    EXPECT_EQ(dict->setAt(L"f", obj, same), Acad::eOk); // an entry moves to another key
    obj->close();
    dict->close();
    cvdb::endUndoGroup(db);
    const auto after = entriesOf(dictId);
    ASSERT_NE(after, before);
    EXPECT_TRUE(a.isErased());

    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(entriesOf(dictId), before);
    EXPECT_FALSE(a.isErased());
    AcDbObject* back = nullptr;
    ASSERT_EQ(acdbOpenObject(back, c, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(back->ownerId(), dictId);
    back->close();
    ASSERT_EQ(acdbOpenObject(dict, dictId, AcDb::kForRead), Acad::eOk);
    std::wstring key;
    EXPECT_EQ(dict->nameAt(c, key), Acad::eOk);
    EXPECT_EQ(key, L"c");
    dict->close();

    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(entriesOf(dictId), after);
    EXPECT_TRUE(a.isErased());
}

namespace {
// The live pieces of a dimension's picture, each as its id, class and what
// it shows.
std::vector<std::pair<AcDbObjectId, std::wstring>> pictureOf(AcDbObjectId dimId) {
    std::vector<std::pair<AcDbObjectId, std::wstring>> out;
    AcDbDimension* dim = nullptr;
    if (acdbOpenObject(dim, dimId, AcDb::kForRead) != Acad::eOk) return out;
    const AcDbObjectId block = dim->dimBlockId();
    dim->close();
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, block, AcDb::kForRead) != Acad::eOk) return out;
    for (const AcDbObjectId& id : rec->entityIds()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) continue;
        std::wostringstream shown;
        shown << e->isA()->name();
        if (auto* t = AcDbText::cast(e))
            shown << L" " << t->textStringConst() << L" " << t->position().x << L"," << t->position().y;
        if (auto* l = AcDbLine::cast(e))
            shown << L" " << l->startPoint().x << L"," << l->startPoint().y << L" " << l->endPoint().x << L","
                  << l->endPoint().y;
        out.emplace_back(id, shown.str());
        e->close();
    }
    rec->close();
    return out;
}

void changeDimension(AcDbObjectId id, const ACHAR* text, const AcGePoint3d& linePoint) {
    AcDbAlignedDimension* dim = nullptr;
    ASSERT_EQ(acdbOpenObject(dim, id, AcDb::kForWrite), Acad::eOk);
    dim->setDimensionText(text);
    dim->setDimLinePoint(linePoint);
    dim->recomputeDimBlock();
    dim->close();
}
} // namespace

// A picture remade with the same pieces keeps its entities and records their
// old states together: undo and redo give each piece back exactly.
TEST_F(DbUndo, RemadeDimensionPictureComesBackExactly) {
    const AcDbObjectId id = addEntity(
        new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0), AcGePoint3d(0, 10, 0)));
    const auto before = pictureOf(id);
    ASSERT_GE(before.size(), 3u);

    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    changeDimension(id, L"D <> mm", AcGePoint3d(0, 25, 0));
    changeDimension(id, L"<> m", AcGePoint3d(0, -5, 0)); // twice in one step
    cvdb::endUndoGroup(db);
    const auto after = pictureOf(id);
    ASSERT_EQ(after.size(), before.size()); // nothing erased stays in the block
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].first, before[i].first) << i;
    EXPECT_NE(after, before);

    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), before);
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), after);

    // Only the text changes: the unchanged lines and arrows are left out of
    // the record, and undo still gives back the whole picture.
    cvdb::beginUndoGroup(db);
    changeDimension(id, L"<> cm", AcGePoint3d(0, -5, 0));
    cvdb::endUndoGroup(db);
    const auto textOnly = pictureOf(id);
    ASSERT_EQ(textOnly.size(), after.size());
    size_t differ = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differ += textOnly[i] != after[i];
    EXPECT_EQ(differ, 1u);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), after);
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), textOnly);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);

    // A picture of other pieces (no text) is remade as new entities, and
    // undone as before.
    cvdb::beginUndoGroup(db);
    changeDimension(id, L" ", AcGePoint3d(0, 10, 0));
    cvdb::endUndoGroup(db);
    EXPECT_EQ(pictureOf(id).size(), after.size() - 1);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), after);
}

// A dimension recorded before it changes with recording off (a drag's
// preview) gets back the pieces that showed it, also when its picture was
// remade of other pieces; redo shows the new ones again.
TEST_F(DbUndo, QuietlyRemadeDimensionPictureComesBackWithTheDimension) {
    const AcDbObjectId id = addEntity(
        new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 0, 0), AcGePoint3d(0, 10, 0)));
    const auto before = pictureOf(id);
    cvdb::clearUndo(db);
    cvdb::beginUndoGroup(db);
    AcDbEntity* dim = nullptr;
    ASSERT_EQ(acdbOpenObject(dim, id, AcDb::kForWrite), Acad::eOk);
    dim->assertWriteEnabled(true, false);
    dim->close();
    db->disableUndoRecording(true);
    changeDimension(id, L" ", AcGePoint3d(0, 30, 0));
    db->disableUndoRecording(false);
    cvdb::endUndoGroup(db);
    const auto after = pictureOf(id);
    ASSERT_EQ(after.size(), before.size() - 1);

    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), before);
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(pictureOf(id), after);
}

// Each step keeps the view it began with: U gives it back also when the view
// changed after the step (a zoom queued by it), REDO the view U found, and
// UNDO of several steps the first one's.
TEST_F(DbUndo, StepsGiveBackTheViewTheyBeganWith) {
    double shown = 1;
    cvdb::setUndoViewHooks(
        {[&](const AcDbDatabase* d) { return d == db ? std::vector<double>{shown} : std::vector<double>(); },
         [&](AcDbDatabase*, const std::vector<double>& v) { shown = v.at(0); }});
    const AcDbObjectId id = addEntity(new DbTestEntity());
    cvdb::clearUndo(db);
    for (double x : {2.0, 3.0}) {
        cvdb::beginUndoGroup(db, L"STEP", true);
        setX(id, x);
        cvdb::endUndoGroup(db);
        shown = x; // the view changes after the step
    }
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(cvdb::redo(db), Acad::eOk);
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(cvdb::undo(db, 2), Acad::eOk);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(cvdb::redo(db, 2), Acad::eOk);
    EXPECT_EQ(shown, 3);
    cvdb::setUndoViewHooks({});
}

TEST_F(DbUndo, AnEmptyGroupIsAStepAndBoundStepsAreOneRedo) {
    cvdb::clearUndo(db);
    AcDbObjectId id;
    for (double x : {1.0, 2.0, 3.0}) {
        cvdb::beginUndoGroup(db, L"SET");
        if (id.isNull())
            id = addPoint(x, 0);
        else
            setX(id, x);
        cvdb::endUndoGroup(db);
    }
    // BEgin and End with nothing between: a step of its own, taken first.
    cvdb::addUndoMark(db, cvdb::UndoStepKind::kGroupStart);
    ASSERT_TRUE(cvdb::joinStepsAboveGroupStart(db, L"GROUP"));
    cvdb::UndoStepInfo next;
    ASSERT_TRUE(cvdb::nextUndoStep(db, next));
    EXPECT_EQ(next.name, L"GROUP");
    ASSERT_EQ(cvdb::undo(db, 1), Acad::eOk);
    EXPECT_EQ(xOf(id, true), 3.0);

    // Two steps taken back by one UNDO come back with one REDO; a step
    // taken back alone afterwards is one REDO's again.
    ASSERT_EQ(cvdb::undo(db, 2), Acad::eOk);
    cvdb::bindRedoSteps(db, 2);
    EXPECT_EQ(cvdb::nextRedoUnit(db), 2);
    ASSERT_EQ(cvdb::redo(db, cvdb::nextRedoUnit(db)), Acad::eOk);
    EXPECT_EQ(xOf(id, true), 3.0);
    EXPECT_EQ(cvdb::nextRedoUnit(db), 1); // the empty group
    ASSERT_EQ(cvdb::undo(db, 1), Acad::eOk);
    ASSERT_EQ(cvdb::undo(db, 1), Acad::eOk);
    EXPECT_EQ(xOf(id, true), 1.0);
    EXPECT_EQ(cvdb::nextRedoUnit(db), 1);
}
