#pragma once

// Internals of the drawing database: the handle table, header values, undo
// record and reactor lists. Only the library's sources include this.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AcDbStub.h"
#include "db/AcCmColor.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimVars.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHeaderVars.h"
#include "db/AcDbObject.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbTransactionManager.h"
#include "db/DbDatabase.h"
#include "win/TextCodec.h"

class AcDbCurve;
class AcDbDictionary;
class AcDbDatabaseReactor;
class AcDbDwgFiler;
class AcDbEntity;
class AcDbHatch;
class AcDbMText;
class AcDbPolyFaceMesh;
class AcDbRegion;
namespace cvdb {
struct BoundaryLoop;
}
class AcDbSolid;
class AcDbText;
namespace cvdb {
class CurvePath;
class SpaceIndexes;
} // namespace cvdb

// Values of the dimension variables (header and dimension style records).
struct DimVarValues {
#define DIMVAR_FIELD_D(name, dflt) double name = dflt;
#define DIMVAR_FIELD_I(name, dflt) int name = dflt;
#define DIMVAR_FIELD_B(name, dflt) bool name = dflt;
#define DIMVAR_FIELD_S(name, dflt) std::wstring name = dflt;
#define DIMVAR_FIELD_C(name, dflt) AcCmColor name = DimColor(dflt);
#define DIMVAR_FIELD_W(name, dflt) AcDb::LineWeight name = static_cast<AcDb::LineWeight>(dflt);
#define DIMVAR_FIELD_BLK(name, dflt) AcDbObjectId name;
#define DIMVAR_FIELD_TXS(name, dflt) AcDbObjectId name;
#define DIMVAR_FIELD_LT(name, dflt) AcDbObjectId name;
#define DIMVAR_FIELD(getter, Setter, code, kind, dflt) DIMVAR_FIELD_##kind(getter, dflt)
    static AcCmColor DimColor(int index) {
        AcCmColor c;
        c.setColorIndex(static_cast<Adesk::UInt16>(index));
        return c;
    }
    ACDB_DIMVARS(DIMVAR_FIELD)
#undef DIMVAR_FIELD
};

struct AcDbDimStyleTableRecord::Values : DimVarValues {};

struct HeaderValues {
#define HEADER_FIELD(getter, Setter, NAME, TYPE, DFLT, CODE) TYPE getter = DFLT;
    ACDB_HEADERVARS(HEADER_FIELD)
#undef HEADER_FIELD
    DimVarValues dim;
    // The named UCS last saved or restored while the UCS has not changed since
    // (UCSNAME), null for none; filed after the variables, when set.
    AcDbObjectId ucsname;
};

namespace cvdb {
// A height the drawing's TEXTSIZE may hold: positive, within the host's range.
inline bool isTextHeight(double v) {
    return v > 0.0 && v <= 1e300;
}
} // namespace cvdb

// Filing of values shared by the header and dimension style records.
Acad::ErrorStatus fileOutDimVars(AcDbDwgFiler* f, const DimVarValues& v);
Acad::ErrorStatus fileInDimVars(AcDbDwgFiler* f, DimVarValues& v);
Acad::ErrorStatus fileOutHeader(AcDbDwgFiler* f, const HeaderValues& v);
Acad::ErrorStatus fileInHeader(AcDbDwgFiler* f, HeaderValues& v);

// Per-object extras that most objects do without.
class AcDbObjectExtras {
public:
    ~AcDbObjectExtras();
    std::vector<AcDbObjectId> persistentReactors;
    std::vector<AcDbObjectReactor*> transientReactors;
    resbuf* xdata = nullptr; // owned chain of every application's group
    // The chain lies in one block (an object's first extended data is kept
    // so): its items are neither relinked nor released one by one.
    bool xdataPacked = false;

    // Frees the chain, however it is kept.
    void releaseXData();
    // The chain as items of their own, now the caller's; none is left here.
    resbuf* detachXData();
};

// A copy of a chain in one block (null when it holds binary chunks or is
// empty), and its release.
resbuf* dbPackRbChain(const resbuf* chain);
void dbFreePackedRbChain(resbuf* chain);

// One entry of a dictionary as it was (or will be again): a change of a
// large dictionary is recorded by the entry it touched, not by a copy of
// every entry.
struct DictEntryUndo {
    std::wstring folded;       // the entry's folded key
    bool present = false;      // whether the key had an entry
    std::wstring key;          // its key as given
    AcDbObjectId id;           // its object
    Adesk::UInt32 anonCounter; // the dictionary's counter of anonymous keys
};
struct UndoRecord {
    // kEntry: one entry of a dictionary. kPicture: the states of several
    // entities at once, kept in bytes as (stub, length, snapshot) runs.
    enum Kind { kModify, kAppend, kErase, kHeader, kReplace, kEntry, kPicture };
    Kind kind = kModify;
    AcDbStub* stub = nullptr;
    bool flag = false;                    // kErase: the other erase state
    AcRxClass* cls = nullptr;             // kReplace: class of the object in bytes
    std::vector<unsigned char> bytes;     // kModify/kReplace/kPicture: the other state
    std::unique_ptr<HeaderValues> header; // kHeader: the other values
    std::unique_ptr<DictEntryUndo> entry; // kEntry: the other entry
};
struct UndoStep {
    // A deque: one command can record a million pieces, and a doubling
    // array would move every record each time it grows.
    std::deque<UndoRecord> records;
    std::wstring name;                                      // what U shows for it
    cvdb::UndoStepKind kind = cvdb::UndoStepKind::kChanges; // marks hold no records
    // A command's step: kept when it changed nothing, so that U takes it back
    // (naming it) rather than the step before.
    bool command = false;
    // The editor's view when the step began (cvdb::UndoViewHooks); empty: none.
    std::vector<double> view;
    // On the redo list: taken back by the same UNDO as the step below it,
    // so that one REDO replays both (cvdb::bindRedoSteps).
    bool redoWithNext = false;
};

namespace cvdb {
// The class a proxy object or entity stands in for.
struct ProxyClass {
    const ACHAR* name;
    const ACHAR* dxfName;
    const ACHAR* appName;
    int flags;
};
// False for objects that are no proxies.
bool proxyClassOf(const AcRxObject* object, ProxyClass& cls);
} // namespace cvdb

class AcDbImpl {
public:
    explicit AcDbImpl(AcDbDatabase* db);
    ~AcDbImpl();

    AcDbDatabase* db;
    Adesk::UInt32 serial = 0; // number of this database in the process (id values)
    // The application record that extended data named last (see setXData).
    AcDbStub* lastRegApp = nullptr;
    std::deque<AcDbStub> stubs; // the handle table, in handle order
    // Object tables replaced by readDwgFile: their stubs stay allocated so that old ids are harmless.
    std::vector<std::unique_ptr<AcDbImpl>> retired;
    Adesk::UInt64 handseed = 1;
    HeaderValues header;
    std::vector<unsigned char> thumbnail; // the preview as a packed BITMAPINFO (empty: none)
    AcDbObjectId blockTable, layerTable, textStyleTable, linetypeTable, viewTable, ucsTable, viewportTable,
        regAppTable, dimStyleTable, namedObjects;
    AcDbObjectId currentSpace;
    std::vector<AcDbDatabaseReactor*> reactors;
    std::unique_ptr<AcDbTransactionManager> transactions;
    std::wstring filename;
    AcDb::AcDbDwgVersion fileVersion = AcDb::kDHL_CURRENT;
    // What the last read repaired, a line each (see cvdb::takeReadRepairs).
    std::vector<std::wstring> readRepairs;
    int graphicsRequests = 0;
    // Associative hatches whose boundaries changed: settled at the end of the
    // command; the count of those that no longer follow their boundaries.
    std::vector<AcDbObjectId> pendingHatches;
    static int settleHatches(AcDbDatabase* db);

    // Extents of block definitions in their own coordinates, computed once
    // and kept while nothing in the database changes: every change counts
    // up `generation`, which empties the cache at the next look-up.
    Adesk::UInt64 generation = 0;
    Adesk::UInt64 extentsGeneration = 0;
    std::unordered_map<const AcDbStub*, AcDbExtents> blockExtents;
    void touched() { ++generation; }

    // The spatial indexes of the blocks that were queried by place (made at
    // the first query); every notification of a change reaches them.
    std::unique_ptr<cvdb::SpaceIndexes> spaceIndexes;
    void indexChanged(AcDbObject* obj);
    void indexDrop(const AcDbStub* block);

    // Undo.
    int undoDisabled = 0; // database-wide switch (disableUndoRecording)
    int groupDepth = 0;
    UndoStep openStep;
    // Counts the open steps: an object appended in the open step needs no
    // record of its state before a change (undoing the step unappends it).
    Adesk::UInt32 stepSerial = 1;
    std::deque<UndoStep> undoSteps, redoSteps;
    bool replaying = false;
    int undoLimit = -1; // the steps kept; -1 every one
    void keepUndoLimit();

    // Handle table.
    AcDbStub* newStub(Adesk::UInt64 handle); // appends; handle must exceed every existing one
    AcDbStub* findStub(Adesk::UInt64 handle) const;
    Acad::ErrorStatus addObject(AcDbObject* obj, AcDbObjectId& id);
    // Every id of the table in handle order (erased ones included).
    void allObjectIds(AcDbObjectIdArray& ids);
    static AcDbImpl* of(const AcDbDatabase* d) { return d ? d->impl() : nullptr; }
    // The database's own pointer (readDwgBytes swaps the tables through it).
    static std::unique_ptr<AcDbImpl>& slotOf(AcDbDatabase* d) { return d->m_impl; }

    // Object state access for the library's classes.
    static AcDbStub* stubOf(const AcDbObject* o) { return o->m_stub; }
    static AcDbObjectId ownerOf(const AcDbObject* o) { return o->m_ownerId; }
    static bool openForWrite(const AcDbObject* o) { return o->m_writer || o->m_transMode == AcDb::kForWrite; }
    static void setStub(AcDbObject* o, AcDbStub* s) { o->m_stub = s; }
    static void setOwnerRaw(AcDbObject* o, AcDbObjectId owner) { o->m_ownerId = owner; }
    static void setExtDictRaw(AcDbObject* o, AcDbObjectId d) { o->m_extDict = d; }
    static AcDbObjectExtras* extrasOf(const AcDbObject* o) { return o->m_extras.get(); }
    static AcDbObjectExtras& extras(const AcDbObject* o) { return o->extras(); }
    static void markClosed(AcDbObject* o);
    static void setUndoing(AcDbObject* o, bool b) { o->m_undoing = b; }
    // The pieces of a curve and the outlines of the other entities that have
    // one (the library's geometry builds on them).
    static bool curvePath(const AcDbCurve* curve, cvdb::CurvePath& path);
    static bool outline(const AcDbSolid* solid, cvdb::CurvePath& path);
    static bool outline(const AcDbText* text, cvdb::CurvePath& path);
    static bool outline(const AcDbMText* text, cvdb::CurvePath& path);
    static bool outline(const AcDbHatch* hatch, cvdb::CurvePath& path);
    static bool outline(const AcDbRegion* region, cvdb::CurvePath& path);
    static bool faceEdges(const AcDbPolyFaceMesh* mesh, cvdb::CurvePath& path, bool hidden);
    static Acad::ErrorStatus appendTracedLoop(AcDbHatch* hatch, int loopType, const cvdb::BoundaryLoop& loop);
    static bool setRegionEdges(AcDbRegion* region, const cvdb::BoundaryLoop& loop);
    // Open-state bookkeeping shared by acdbOpenObject and the transaction manager.
    static Acad::ErrorStatus openCheck(AcDbObject* obj, AcDb::OpenMode mode, bool openErased,
                                       const AcRxClass* cls, bool lockGuards = true);
    // A write open of a piece of a dimension's picture, which the dimension
    // remakes whatever layer it lies on: a lock guards what the user draws.
    static Acad::ErrorStatus openPictureForWrite(AcDbEntity*& piece, AcDbObjectId id);
    // What the DXF writer puts right after an entity.
    static void dxfSubEntities(const AcDbEntity* entity, AcDbObjectIdArray& ids) {
        entity->getDxfSubEntities(ids);
    }
    // The class a proxy stands in for, as the drawing reader found it.
    static void setProxyClass(AcDbObject* proxy, const std::wstring& cls, const std::wstring& dxf,
                              const std::wstring& app, int flags);
    static bool layerLocked(const AcDbEntity* e);
    static bool layerHidden(AcDbObjectId layer);

    // Undo recording.
    bool recording() const { return undoDisabled == 0 && !replaying; }
    void record(UndoRecord&& r);
    void recordModify(AcDbObject* obj);
    void recordHeader();
    // Whether a change of the object opened for write is to be recorded
    // piece by piece (no snapshot of it taken yet in this opening).
    bool wantsPartialUndo(const AcDbObject* obj) const {
        return recording() && obj->m_stub && !obj->m_undoTaken && !obj->m_new && !obj->m_undoDisabled;
    }
    // The entry of the dictionary under the folded key, before it changes.
    void recordEntry(AcDbDictionary* dict, const std::wstring& folded);
    // Changes each piece by change(i) and keeps, in one record, the states
    // before of the pieces that change (none when none does); records
    // nothing while recording is off.
    void changePicture(AcDbObject* owner, const std::vector<AcDbObject*>& pieces,
                       const std::function<void(size_t)>& change);
    static std::vector<unsigned char> snapshot(const AcDbObject* obj, AcDb::FilerType type);
    static Acad::ErrorStatus restore(AcDbObject* obj, const std::vector<unsigned char>& bytes,
                                     AcDb::FilerType type);
    void applyRecord(UndoRecord& r);
    // Whether every record of the open step rewrote an object that is now
    // as it was before the step.
    bool onlyRewroteObjects() const;
    void closeOpenStep();

    // Notifications, in the host's order.
    void fireAppended(AcDbObject* obj);
    void fireUnAppended(AcDbObject* obj, bool reappended);
    void fireErased(AcDbObject* obj, bool erasing);
    void fireModified(AcDbObject* obj);
    void fireOpenedForModify(AcDbObject* obj);
    void fireHeaderWillChange(const ACHAR* name);
    void fireHeaderChanged(const ACHAR* name, bool success);

    // Builds the default tables and records.
    void buildDefaults();
};

// Lower-case / upper-case folding of names and keys (case-insensitive maps).
std::wstring dbFold(const std::wstring& s);
namespace cvdb {
// Whether packed preview bytes read from a file make a bitmap the host shows.
bool validThumbnail(const std::vector<unsigned char>& packed);
} // namespace cvdb
std::wstring dbFold(const ACHAR* s);
// One character folded as dbFold does; plain ASCII without a call.
inline wchar_t dbFoldChar(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
    return win::FoldUpper(c);
}

// Duplicates a string with new[] (host convention for returned names).
ACHAR* dbDupString(const std::wstring& s);

// Process-wide registry of live databases (for AcDbObjectId::fromOldId).
AcDbDatabase* dbBySerial(Adesk::UInt32 serial);

// While one of these lives, the open-state assertions pass: the library's
// own writers (drawing file, DXF, undo replay) read objects that nobody opened.
extern int g_dbInternalAccess;
struct DbInternalAccess {
    DbInternalAccess() { ++g_dbInternalAccess; }
    ~DbInternalAccess() { --g_dbInternalAccess; }
    DbInternalAccess(const DbInternalAccess&) = delete;
    DbInternalAccess& operator=(const DbInternalAccess&) = delete;
};

// Event reactors (AcRxEvent) in registration order.
class AcRxEventReactor;
std::vector<AcRxEventReactor*> dbEventReactors();

// The owned ids of a symbol table or block in DWG filing: their count, then
// each id. Written: in files only the live ones. Read: null ids are dropped;
// a count beyond the bytes left sets and returns eEndOfFile.
void dbWriteOwnedIds(AcDbDwgFiler* f, const std::vector<AcDbObjectId>& ids);
Acad::ErrorStatus dbReadOwnedIds(AcDbDwgFiler* f, std::vector<AcDbObjectId>& ids);

// Every id an object files, with its kind (through a memory filer).
void dbCollectIds(const AcDbObject* obj, std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>>& refs);

// A lineweight read from outside data: one of the host's values, else by layer.
inline AcDb::LineWeight dbLineWeight(int v) {
    static constexpr int valid[] = {-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                    50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (int x : valid)
        if (x == v) return static_cast<AcDb::LineWeight>(v);
    return AcDb::kLnWtByLayer;
}
