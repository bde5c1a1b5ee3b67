// The persistent dimension reactors: registration, filing (old and broken
// data included), id maintenance, what their notifications queue, the
// reactor dictionary and its purge, and the four deferred passes.
#include <map>
#include <memory>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "CvdbFixture.h"
#include "CvdbMemFiler.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/LinearDimensionCvProto.h"
#include "db/AcDbArc.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDimension.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace {

// Fixture for the reactor tests. They hold object ids, not pointers, and open each object for one
// step at a time, so every change is closed, and its notifications sent, before the next check.
class CvdbDimReactors : public CvdbTest {
protected:
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
    // need a void function.
    AcDbObjectId Append(AcDbEntity* ent) {
        AcDbObjectId id;
        EXPECT_EQ(TheAcadDb()->AppendEntity(id, ent, false), Acad::eOk);
        return id;
    }
    AcDbObjectId Line(double y) { return Append(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0))); }
    // With rotation 0 the dimension measures along x between points on y = 0, and its line runs at
    // height y: Rotated(0, 10, 5) measures 10 at height 5.
    AcDbObjectId Rotated(double x1, double x2, double y) {
        return Append(new AcDbRotatedDimension(0.0, AcGePoint3d(x1, 0, 0), AcGePoint3d(x2, 0, 0),
                                               AcGePoint3d(x1, y, 0)));
    }
    // Runs an operation on an entity open for write.
    template <class Fn> void WithWrite(AcDbObjectId id, Fn fn) {
        AcDbEntity* ent = nullptr;
        // A failed ASSERT leaves just this helper: fn is skipped and the calling test runs on.
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
        fn(ent, CvEntityProtocolsOf(ent));
        // The modified notification of a persistent reactor goes out when the object closes, so a
        // queue can be checked once this helper has returned. The callback must therefore leave
        // the closing to this line.
        ent->close();
    }
    // Touches an entity: open for write, mark modified, close.
    void Touch(AcDbObjectId id) {
        WithWrite(id, [](AcDbEntity* e, CorvaneEntityProtocols*) { e->setColorIndex(3); });
    }
    DocumentData* Record() { return CvDocumentDataOrAbort(nullptr); }
    // The ids of the reactor dictionary.
    AcDbObjectIdArray DictEntries() {
        AcDbObjectIdArray ids;
        AcDbDictionary* dict = nullptr;
        // A dictionary that does not open gives an empty list, the same as a dictionary without
        // entries. Erased entries are skipped below, so the length counts live reactors.
        if (acdbOpenObject(dict, TheAcadDb()->GetDimReactorDictId(), AcDb::kForRead) != Acad::eOk) return ids;
        AcDbDictionaryIterator* it = dict->newIterator();
        for (; !it->done(); it->next())
            if (!it->objectId().isErased()) ids.append(it->objectId());
        // newIterator hands the iterator to the caller, who must delete it.
        delete it;
        dict->close();
        return ids;
    }
};

// The base fields of an object as AcDbObject files them, then the raw
// fields of a reactor as a test writes them.
MemFiler BaseFields() {
    // The filer comes back positioned after the base fields, so a test's own writes are appended
    // to them. The test must rewind before reading.
    MemFiler f;
    DimensionReactor probe;
    // The qualified call bypasses the virtual override. Without it the reactor's own fields would
    // be written too, and the hand-written ones would come after them.
    probe.AcDbObject::dwgOutFields(&f);
    return f;
}

TEST_F(CvdbDimReactors, ClassesAreRegisteredWithTheirNamesAndParents) {
    struct Row {
        const ACHAR* name;
        const ACHAR* parent;
        const ACHAR* dxf;
    };
    const Row rows[] = {{L"DimensionReactor", L"AcDbObject", L"CV_DIMREACTOR"},
                        {L"EntDimReactor", L"DimensionReactor", L"CV_ENTDIMREACTOR"},
                        {L"DimEntReactor", L"DimensionReactor", L"CV_DIMENTREACTOR"},
                        {L"ContDimReactor", L"DimensionReactor", L"CV_CONTDIMREACTOR"},
                        {L"NCDimReactor", L"DimensionReactor", L"CV_NCDIMREACTOR"}};
    for (const Row& r : rows) {
        AcRxClass* cls = acrxFindAcRxClass(r.name);
        // Stops before the null class would be dereferenced in the checks below.
        ASSERT_NE(cls, nullptr) << r.name;
        EXPECT_STREQ(cls->myParent()->name(), r.parent);
        EXPECT_STREQ(cls->dxfName(), r.dxf);
        EXPECT_STREQ(cls->appName(), L"CORVANEQ9Z4");
    }
    // Compares pointers: the static descriptor and the one found by name must be the same object.
    EXPECT_EQ(EntDimReactor::desc(), acrxFindAcRxClass(L"EntDimReactor"));
}

TEST_F(CvdbDimReactors, EachKindRoundTripsThroughItsFiling) {
    const AcDbObjectId a = Line(0), b = Line(1), c = Line(2);
    EntDimReactor ent(a, 3, 1);
    // The null second id checks that a missing point survives filing as null.
    DimEntReactor dimEnt(b, AcDbObjectId());
    ContDimReactor cont;
    cont.AppendId(a);
    cont.AppendId(c);
    NCDimReactor nc;
    nc.AppendId(b);
    // Given as c, a so that a reader which sorted the ids, or took the lists in the wrong order,
    // would show.
    nc.SetSecondIds(AcDbObjectIdArray{c, a});
    const DimensionReactor* sources[] = {&ent, &dimEnt, &cont, &nc};
    for (const DimensionReactor* src : sources) {
        MemFiler f;
        ASSERT_EQ(src->dwgOutFields(&f), Acad::eOk);
        f.rewind();
        // create() makes an object of the source's own class. It is not in a database, so the
        // unique_ptr may delete it.
        std::unique_ptr<DimensionReactor> back(static_cast<DimensionReactor*>(src->isA()->create()));
        ASSERT_EQ(back->dwgInFields(&f), Acad::eOk) << src->isA()->name();
        // The reader must take exactly what the writer wrote. A trailing field left unread would
        // shift everything filed after it, though the values below might still match.
        EXPECT_EQ(f.bytesLeft(), 0u);
        // The four kinds each derive directly from DimensionReactor, so at most one of these casts
        // succeeds.
        if (auto* e = EntDimReactor::cast(back.get())) {
            EXPECT_EQ(e->GetDimensionId(), a);
            EXPECT_EQ(e->GetKind(), 3);
            EXPECT_EQ(e->GetIndex(), 1);
        } else if (auto* d = DimEntReactor::cast(back.get())) {
            EXPECT_EQ(d->GetFirstId(), b);
            EXPECT_TRUE(d->GetSecondId().isNull());
        } else if (auto* k = ContDimReactor::cast(back.get())) {
            EXPECT_EQ(k->GetIds(), (AcDbObjectIdArray{a, c}));
        } else if (auto* n = NCDimReactor::cast(back.get())) {
            EXPECT_EQ(n->GetFirstIds(), AcDbObjectIdArray{b});
            EXPECT_EQ(n->GetSecondIds(), (AcDbObjectIdArray{c, a}));
        }
    }
}

TEST_F(CvdbDimReactors, OldAndBrokenDataReadsAsThePartsSay) {
    const AcDbObjectId a = Line(0), b = Line(1), c = Line(2);
    {
        // Version 1 of a continued chain: no count, exactly two members.
        MemFiler f = BaseFields();
        f.writeUInt8(1);
        f.writeBool(false);
        f.writeSoftPointerId(a);
        f.writeSoftPointerId(b);
        // A third id that must not be read: version 1 stops after two, so the result is {a, b}.
        f.writeSoftPointerId(c);
        f.rewind();
        ContDimReactor r;
        EXPECT_EQ(r.dwgInFields(&f), Acad::eOk);
        EXPECT_EQ(r.GetIds(), (AcDbObjectIdArray{a, b}));
    }
    {
        // An unknown characteristic point is the whole curve.
        MemFiler f = BaseFields();
        f.writeUInt8(3);
        f.writeBool(false);
        f.writeSoftPointerId(a);
        // Kind 7 is read as 0 and the read still succeeds, while the index beside it keeps its
        // filed value, -2.
        f.writeInt16(7);
        f.writeInt16(-2);
        f.rewind();
        EntDimReactor r;
        EXPECT_EQ(r.dwgInFields(&f), Acad::eOk);
        EXPECT_EQ(r.GetKind(), 0);
        EXPECT_EQ(r.GetIndex(), -2);
    }
    struct Broken {
        const char* what;
        std::vector<int> counts; // counts written for the two NC lists (one id each follows when positive)
    };
    // The first case fails at once on -1. The second reads one id, then meets -5. The third
    // announces three ids but just one follows, so the data runs out inside the list.
    const Broken cases[] = {
        {"negative first count", {-1}}, {"negative second count", {1, -5}}, {"count beyond the data", {3}}};
    for (const Broken& k : cases) {
        SCOPED_TRACE(k.what);
        MemFiler f = BaseFields();
        f.writeUInt8(3);
        f.writeBool(false);
        for (int n : k.counts) {
            // Counts are filed as 16-bit integers, so the int from the table is narrowed to keep
            // the layout the reader expects.
            f.writeInt16(static_cast<Adesk::Int16>(n));
            if (n > 0) f.writeSoftPointerId(a);
        }
        f.rewind();
        NCDimReactor r;
        // Seeded with c while the data holds a, so a list filled before the failure would show up
        // as a changed value.
        r.AppendId(c);
        EXPECT_NE(r.dwgInFields(&f), Acad::eOk);
        // The error must also be set on the filer, so that whoever goes on reading from it sees
        // the failure.
        EXPECT_NE(f.filerStatus(), Acad::eOk);
        EXPECT_EQ(r.GetFirstIds(), AcDbObjectIdArray{c}) << "a failed read leaves the lists";
    }
}

TEST_F(CvdbDimReactors, IdMaintenanceTable) {
    const AcDbObjectId a = Line(0), b = Line(1), c = Line(2), d = Line(3);
    const AcDbObjectIdArray kept{a, c};
    // The map sends a to d, c to d and b to c. It has no entry for d, which makes d the unmapped
    // id in the checks below.
    AcDbIdMapping map;
    map.assign(AcDbIdPair(a, d, true));
    map.assign(AcDbIdPair(c, d, true)); // two sources onto one clone: kept once
    map.assign(AcDbIdPair(b, c, true));

    // RetainIds
    EntDimReactor ent(b, 1, 1);
    ent.RetainIds(kept);
    EXPECT_TRUE(ent.GetDimensionId().isNull());
    DimEntReactor dimEnt(a, b);
    dimEnt.RetainIds(kept);
    EXPECT_EQ(dimEnt.GetFirstId(), a);
    EXPECT_TRUE(dimEnt.GetSecondId().isNull());
    ContDimReactor cont;
    // b stands twice, so the filter has to remove every occurrence and still keep a and c in
    // order.
    cont.SetIds(AcDbObjectIdArray{a, b, c, b});
    cont.RetainIds(kept);
    EXPECT_EQ(cont.GetIds(), (AcDbObjectIdArray{a, c}));
    NCDimReactor nc;
    nc.SetFirstIds(AcDbObjectIdArray{b, a});
    nc.SetSecondIds(AcDbObjectIdArray{c, d});
    // Each list is filtered on its own: {b, a} becomes {a} and {c, d} becomes {c}.
    nc.RetainIds(kept);
    EXPECT_EQ(nc.GetFirstIds(), AcDbObjectIdArray{a});
    EXPECT_EQ(nc.GetSecondIds(), AcDbObjectIdArray{c});

    // TranslateIds: unmapped ids go, repeats are kept once.
    cont.SetIds(AcDbObjectIdArray{a, b, c, d});
    // a gives d, b gives c, c gives d again and is dropped as a repeat, and d has no mapping. The
    // c that came from b is not mapped a second time, so the result is {d, c}.
    cont.TranslateIds(map);
    EXPECT_EQ(cont.GetIds(), (AcDbObjectIdArray{d, c}));
    nc.SetFirstIds(AcDbObjectIdArray{b});
    nc.SetSecondIds(AcDbObjectIdArray{a, c});
    nc.TranslateIds(map);
    EXPECT_EQ(nc.GetFirstIds(), AcDbObjectIdArray{c});
    EXPECT_EQ(nc.GetSecondIds(), AcDbObjectIdArray{d});
    EntDimReactor untouched(a, 0, 1);
    // The map does hold a to d, yet the id stays a: this kind does not follow the mapping.
    untouched.TranslateIds(map);
    EXPECT_EQ(untouched.GetDimensionId(), a);

    // PurgeNullIds
    struct Purge {
        const char* what;
        DimensionReactor* r;
        bool useless;
    };
    EntDimReactor entLive(a, 0, 1), entNull(AcDbObjectId(), 0, 1), entErased(a, 0, 1);
    entErased.SetErasedFlag(true);
    // Braces are needed for none: with parentheses, two empty AcDbObjectId() arguments would
    // declare a function instead of an object.
    DimEntReactor oneLeft(AcDbObjectId(), b), none{AcDbObjectId(), AcDbObjectId()}, dimErased(a, b);
    dimErased.SetErasedFlag(true);
    ContDimReactor contNulls, contEmpty;
    contNulls.SetIds(AcDbObjectIdArray{AcDbObjectId(), a, AcDbObjectId()});
    contEmpty.SetIds(AcDbObjectIdArray{AcDbObjectId()});
    NCDimReactor ncSecondOnly, ncEmpty;
    ncSecondOnly.SetSecondIds(AcDbObjectIdArray{AcDbObjectId(), b});
    // The base class holds no ids that could run out, so a plain one is not reported as useless.
    DimensionReactor base;
    const Purge purges[] = {{"ent live", &entLive, false},
                            {"ent null", &entNull, true},
                            {"ent erased", &entErased, true},
                            {"dimEnt one left", &oneLeft, false},
                            {"dimEnt none", &none, true},
                            {"dimEnt erased", &dimErased, true},
                            {"cont nulls", &contNulls, false},
                            {"cont empty", &contEmpty, true},
                            {"nc second", &ncSecondOnly, false},
                            {"nc empty", &ncEmpty, true},
                            {"base", &base, false}};
    // PurgeNullIds does two things: it strips null ids from the lists and returns true when the
    // reactor has nothing left to serve or is flagged erased. The two checks after the loop rely
    // on that stripping.
    for (const Purge& p : purges)
        EXPECT_EQ(p.r->PurgeNullIds(), p.useless) << p.what;
    EXPECT_EQ(contNulls.GetIds(), AcDbObjectIdArray{a});
    EXPECT_EQ(ncSecondOnly.GetSecondIds(), AcDbObjectIdArray{b});
}

TEST_F(CvdbDimReactors, NCDimReactorAppendsWithoutTestAndRemovesTheFirstOccurrence) {
    const AcDbObjectId a = Line(0), b = Line(1);
    NCDimReactor nc;
    nc.AppendId(a);
    nc.AppendId(b);
    nc.AppendId(a);
    nc.SetSecondIds(AcDbObjectIdArray{a, a});
    // One call takes the first a out of each list: {a, b, a} becomes {b, a} and {a, a} becomes
    // {a}.
    nc.RemoveId(a);
    EXPECT_EQ(nc.GetFirstIds(), (AcDbObjectIdArray{b, a}));
    EXPECT_EQ(nc.GetSecondIds(), AcDbObjectIdArray{a});
}

TEST_F(CvdbDimReactors, AttachedReactorsLiveInTheDictionaryAndQueueOnlyWhileOn) {
    const AcDbObjectId line = Line(0), dim = Rotated(0, 10, 5);
    WithWrite(line, [&](AcDbEntity* e, CorvaneEntityProtocols* p) { p->AttachEntDimReactor(e, dim, 1, 1); });
    WithWrite(dim, [&](AcDbEntity* e, CorvaneEntityProtocols* p) {
        p->AttachDimEntReactor(e, line, AcDbObjectId());
        p->CreateContDimChain(e);
        p->CreateNCDimChain(e);
    });
    // One reactor from the line and three from the dimension, since each chain is a reactor of its
    // own.
    EXPECT_EQ(DictEntries().length(), 4);
    AcDbDictionary* named = nullptr;
    ASSERT_EQ(Db()->getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(named->has(L"CV_OBJREACTOR_DICT"));
    named->close();

    // Drops whatever the setup queued, so the queues below show nothing but the touches.
    Record()->ClearQueues();
    TurnDimReactorsOn(false);
    Touch(line);
    Touch(dim);
    EXPECT_TRUE(Record()->GetEntDimReactorQueue().isEmpty());
    EXPECT_TRUE(Record()->GetNCDimReactorQueue().isEmpty()) << "nothing is queued while the switch is off";
    // Switching on does not bring back the touches made while it was off; the queues fill from the
    // new touches.
    TurnDimReactorsOn(true);
    Touch(line);
    Touch(line);
    Touch(dim);
    EXPECT_EQ(Record()->GetEntDimReactorQueue(), AcDbObjectIdArray{line}) << "each id once";
    // A single touch of the dimension reaches three queues, because it carries a reactor of each
    // of those three kinds.
    EXPECT_EQ(Record()->GetDimEntReactorQueue(), AcDbObjectIdArray{dim});
    EXPECT_EQ(Record()->GetContDimReactorQueue(), AcDbObjectIdArray{dim});
    EXPECT_EQ(Record()->GetNCDimReactorQueue(), AcDbObjectIdArray{dim});
    Record()->ClearQueues();
}

// WBLOCK and the clipboard write copies, reactors and all, into a database
// no document holds and move them there; queued for the current drawing,
// such ids would be followed at the command's end, after that database is
// gone.
TEST_F(CvdbDimReactors, ChangesInADatabaseOfNoDocumentAreQueuedNowhere) {
    const AcDbObjectId line = Line(0), dim = Rotated(0, 10, 5);
    WithWrite(line, [&](AcDbEntity* e, CorvaneEntityProtocols* p) { p->AttachEntDimReactor(e, dim, 1, 1); });
    WithWrite(dim, [&](AcDbEntity* e, CorvaneEntityProtocols* p) {
        p->AttachDimEntReactor(e, line, AcDbObjectId());
    });
    Record()->ClearQueues();
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Db()->wblock(out, AcDbObjectIdArray{line, dim}, AcGePoint3d::kOrigin), Acad::eOk);
    // wblock hands the new database to the caller. The unique_ptr deletes it at the end of the
    // test, after the copies have been opened and closed.
    std::unique_ptr<AcDbDatabase> owned(out);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, out->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    const std::vector<AcDbObjectId> copies = space->entityIds();
    // The ids are copied out first, so the block is closed again before the entities in it are
    // opened for write.
    space->close();
    ASSERT_EQ(copies.size(), 2u);
    for (const AcDbObjectId& copy : copies)
        Touch(copy);
    EXPECT_TRUE(Record()->GetEntDimReactorQueue().isEmpty());
    EXPECT_TRUE(Record()->GetDimEntReactorQueue().isEmpty());
    // The drawing's own objects still queue.
    Touch(dim);
    // The control for the checks above: the queues stayed empty because of the database, not
    // because the switch was off.
    EXPECT_EQ(Record()->GetDimEntReactorQueue(), AcDbObjectIdArray{dim});
    Record()->ClearQueues();
}

TEST_F(CvdbDimReactors, ErasedFlagFollowsTheCurveAndTheOpenPurgesDeadReactors) {
    const AcDbObjectId line = Line(0), dim = Rotated(0, 10, 5), other = Line(1);
    WithWrite(line, [&](AcDbEntity* e, CorvaneEntityProtocols* p) { p->AttachEntDimReactor(e, dim, 0, 1); });
    WithWrite(other, [&](AcDbEntity* e, CorvaneEntityProtocols* p) { p->AttachEntDimReactor(e, dim, 0, 1); });
    const AcDbObjectIdArray entries = DictEntries();
    ASSERT_EQ(entries.length(), 2);
    // A reactor that does not open counts as not flagged, so the check after the erase also shows
    // that the reactor is still there and merely marked.
    auto flagOf = [](AcDbObjectId id) {
        EntDimReactor* r = nullptr;
        if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return false;
        const bool flag = r->GetErasedFlag();
        r->close();
        return flag;
    };
    WithWrite(line, [](AcDbEntity* e, CorvaneEntityProtocols*) { e->erase(); });
    // The dictionary order does not tell which entry belongs to the line, so either may carry the
    // flag.
    EXPECT_TRUE(flagOf(entries[0]) || flagOf(entries[1]));
    AcDbEntity* back = nullptr;
    // The last argument allows an erased object to be opened, which unerasing needs.
    ASSERT_EQ(acdbOpenObject(back, line, AcDb::kForWrite, true), Acad::eOk);
    back->erase(false);
    back->close();
    EXPECT_FALSE(flagOf(entries[0]) || flagOf(entries[1])) << "unerasing clears the flag";

    // Erased again, so that the open below finds one dead reactor and one live one.
    WithWrite(line, [](AcDbEntity* e, CorvaneEntityProtocols*) { e->erase(); });
    // A second AcadDb is opened on the same document, because the purge is part of Open.
    AcadDb reopened;
    ASSERT_EQ(reopened.Open(m_doc), Acad::eOk);
    reopened.Close();
    EXPECT_EQ(DictEntries().length(), 1) << "the reactor of the erased curve is gone";
}

// A rotated dimension implementation that records what the chain passes ask of it.
struct Call {
    // For an alignment, changed is the dimension the member is aligned to, and running stays at
    // -1. For a style call, changed is null.
    AcDbObjectId member, changed;
    int running = -1; // ApplyRunningDimStyle's isFirst, -1 when not called
};
std::vector<Call>& Calls() {
    // A function-local static is built on first use and outlives each test, so the fixture has to
    // clear it.
    static std::vector<Call> calls;
    return calls;
}

// Overrides just the three calls the passes make on members. Creating, joining and leaving chains
// still run the inherited code, so the chains in the tests are real, but no dimension is moved or
// restyled.
class RecordingRotated : public RotatedDimensionCvProto {
public:
    void AlignContinuedDim(AcDbEntity* ent, AcDbDimension* changed) override {
        Calls().push_back({ent->objectId(), changed->objectId()});
    }
    void AlignNCDim(AcDbEntity* ent, AcDbDimension* changed) override {
        Calls().push_back({ent->objectId(), changed->objectId()});
    }
    void ApplyRunningDimStyle(AcDbEntity* ent, bool isFirst) override {
        Calls().push_back({ent->objectId(), AcDbObjectId(), isFirst ? 1 : 0});
    }
};

class CvdbDimPasses : public CvdbDimReactors {
protected:
    void SetUp() override {
        CvdbDimReactors::SetUp();
        Calls().clear();
        // Protocol extensions hang on the class descriptor, which outlives the test. addX returns
        // the object it replaces, kept here so that TearDown can put it back.
        m_former = AcDbRotatedDimension::desc()->addX(CorvaneEntityProtocols::desc(), &m_recording);
    }
    void TearDown() override {
        // Must come before the fixture is destroyed: m_recording is its member, and the descriptor
        // would be left with a dangling pointer.
        AcDbRotatedDimension::desc()->delX(CorvaneEntityProtocols::desc());
        if (m_former) AcDbRotatedDimension::desc()->addX(CorvaneEntityProtocols::desc(), m_former);
        Calls().clear();
        CvdbDimReactors::TearDown();
    }
    // A chain of n rotated dimensions (kind 0 continued, 1 NC).
    AcDbObjectIdArray Chain(int n, int kind) {
        // Member i spans 10i to 10(i + 1), so a chain of three covers 0-10, 10-20 and 20-30 end to
        // end.
        AcDbObjectIdArray ids;
        for (int i = 0; i < n; ++i)
            ids.append(Rotated(10.0 * i, 10.0 * (i + 1), 5));
        WithWrite(ids[0], [&](AcDbEntity* e, CorvaneEntityProtocols* p) {
            kind == 0 ? p->CreateContDimChain(e) : p->CreateNCDimChain(e);
        });
        // Starts at 1: the first member made the chain and is held open for read while each other
        // one, open for write, joins it.
        for (int i = 1; i < n; ++i) {
            AcDbDimension* first = nullptr;
            EXPECT_EQ(acdbOpenObject(first, ids[0], AcDb::kForRead), Acad::eOk);
            WithWrite(ids[i], [&](AcDbEntity* e, CorvaneEntityProtocols* p) {
                kind == 0 ? p->JoinContDimChain(e, first) : p->JoinNCDimChain(e, first);
            });
            first->close();
        }
        // Building the chain modifies its members, so the queues are emptied to leave a test with
        // its own changes alone.
        Record()->ClearQueues();
        return ids;
    }
    RecordingRotated m_recording;
    AcRxObject* m_former = nullptr;
};

TEST_F(CvdbDimPasses, EmptyQueuesChangeNothingNotEvenTheSwitch) {
    Record()->ClearQueues();
    // A pass with work leaves the switch on, so finding it still off afterwards shows that the
    // four passes returned without touching it.
    TurnDimReactorsOn(false);
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
    EXPECT_FALSE(Record()->GetDimReactorsOn());
    TurnDimReactorsOn(true);
}

TEST_F(CvdbDimPasses, ContinuedChainIsAlignedOnceAndCleaned) {
    const AcDbObjectIdArray ids = Chain(3, 0);
    // A second join of the same member lists it twice; the pass cleans it.
    AcDbDimension* first = nullptr;
    ASSERT_EQ(acdbOpenObject(first, ids[0], AcDb::kForRead), Acad::eOk);
    WithWrite(ids[2], [&](AcDbEntity* e, CorvaneEntityProtocols* p) { p->JoinContDimChain(e, first); });
    first->close();
    Record()->ClearQueues();

    Touch(ids[1]);
    Touch(ids[2]);
    // Turned off so that the check after the pass can tell that the pass itself turned it on.
    TurnDimReactorsOn(false);
    Record()->QueueContDimReactor(ids[1]);
    Record()->QueueContDimReactor(ids[2]);
    ExecuteContDimReactors();
    EXPECT_TRUE(Record()->GetDimReactorsOn()) << "on after a pass with work, whatever it was before";
    EXPECT_TRUE(Record()->GetContDimReactorQueue().isEmpty());
    // From the first member in the queue, every other member once.
    ASSERT_EQ(Calls().size(), 2u);
    // ids[1] stands first in the queue, so members 0 and 2 are aligned to it. ids[2] belongs to
    // the same chain and starts no second round, which would have made four calls.
    EXPECT_EQ(Calls()[0].member, ids[0]);
    EXPECT_EQ(Calls()[0].changed, ids[1]);
    EXPECT_EQ(Calls()[1].member, ids[2]);

    AcDbDimension* dim = nullptr;
    ASSERT_EQ(acdbOpenObject(dim, ids[0], AcDb::kForRead), Acad::eOk);
    // The second argument picks the chain kind, 0 for continued. The reactor comes back open, so
    // it has to be closed at the end.
    AcDbObject* opened = CvEntityProtocolsOf(dim)->OpenChainReactor(dim, 0);
    dim->close();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ContDimReactor::cast(opened)->GetIds(), ids) << "the repeat is gone";
    opened->close();
}

TEST_F(CvdbDimPasses, NCChainStylesItsFirstMemberAsTheOrigin) {
    const AcDbObjectIdArray ids = Chain(3, 1);
    Touch(ids[0]);
    ExecuteNCDimReactors();
    std::map<AcDbObjectId, int> running;
    int aligned = 0;
    for (const Call& c : Calls()) {
        // The recorder keeps both sorts of call in one list; running tells the style calls from
        // the alignments.
        if (c.running >= 0)
            running[c.member] = c.running;
        else
            ++aligned;
    }
    // The touched member is not aligned to itself, which leaves two of the three.
    EXPECT_EQ(aligned, 2);
    EXPECT_EQ(running[ids[0]], 1);
    EXPECT_EQ(running[ids[1]], 0);
    EXPECT_EQ(running[ids[2]], 0);

    // A member that left the chain is styled alone, not as the first.
    Calls().clear();
    WithWrite(ids[1], [](AcDbEntity* e, CorvaneEntityProtocols* p) { p->LeaveNCDimChain(e); });
    Record()->ClearQueues();
    // Queued by hand, since the dimension has left the chain and the queues were just cleared.
    AppendNCDimReactorId(ids[1]);
    ExecuteNCDimReactors();
    // One call in all: with no chain there is nothing to align, just the style call with isFirst
    // false.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].running, 0);
}

TEST_F(CvdbDimPasses, IdsThatNoLongerOpenAreDropped) {
    const AcDbObjectIdArray ids = Chain(2, 0);
    WithWrite(ids[1], [](AcDbEntity* e, CorvaneEntityProtocols*) { e->erase(); });
    // The erased id is put in the queues directly, so each pass meets an id that it cannot open.
    Record()->QueueContDimReactor(ids[1]);
    Record()->QueueEntDimReactor(ids[1]);
    Record()->QueueDimEntReactor(ids[1]);
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    // The surviving member ids[0] is not aligned either: an id that does not open starts no work
    // on its chain.
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Record()->GetContDimReactorQueue().isEmpty());
    EXPECT_TRUE(Record()->GetEntDimReactorQueue().isEmpty());
}

} // namespace
