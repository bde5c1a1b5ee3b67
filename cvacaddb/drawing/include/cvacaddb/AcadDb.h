// AcadDb: the per-document object through which every plug-in of the suite
// reads and changes the drawing. It appends the entities commands create,
// erases entities, keeps short in-memory histories so that the last
// creation can be taken back and the last erasure restored, keeps the last
// point and the limits, answers the geometric questions of the current UCS,
// and holds the per-document lists the other parts of the class use.
//
// One per open document, made by the document's record (Open at creation,
// Close before deletion); callers reach it through TheAcadDb and never
// delete it. Members called before Open or after Close act on empty lists.
//
// The class belongs to the module's drawing room, but the members that work
// with groups or selections are defined in the group room (groups/src:
// AcadDbGroupHistory, AcadDbWorkList, AcadDbHatches, AcadDbTransform,
// AcadDbDimUnits) and the switch of the coordinate point filter in the module
// frame (app/src/AcadDbInputPointFilter.cpp); the drawing room calls none
// of them.
#pragma once

#include <string>

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcApDocument;
class AcDbBlockReference;
class AcDbBlockTableRecord;
class AcDbDatabase;
class AcDbDimStyleTableRecord;
class AcDbEntity;
class AcDbObject;

class AcadDb {
public:
    // Most ids the created and the erased history keep.
    static constexpr int kHistoryLength = 50;
    // Status of a member that needs the database when there is none.
    static constexpr Acad::ErrorStatus kNoDatabase = static_cast<Acad::ErrorStatus>(124);
    // The suite's registered application.
    static constexpr const wchar_t* kAppName = L"CORVANEQ9Z4";

    AcadDb();
    ~AcadDb();
    AcadDb(const AcadDb&) = delete;
    AcadDb& operator=(const AcadDb&) = delete;

    // --- life cycle ---
    // Binds to the document and prepares the drawing: the registered
    // application, the model space id, the lists, the point display.
    // 124 without a database; otherwise the status of the model space look-up.
    Acad::ErrorStatus Open(AcApDocument* doc);
    // Frees the lists and forgets the database and the cached ids.
    void Close();

    AcApDocument* GetDocument() const { return m_document; }
    AcDbDatabase* GetAcDbDatabase() const { return m_database; }
    AcDbObjectId GetModelBlockId();
    Acad::ErrorStatus OpenModelBlock(AcDbBlockTableRecord*& block);

    // --- append and erase ---
    // Appends to the owner block (null: model space). On success the entity
    // is closed (registered as created when asked); on failure it stays open
    // and unappended, and the caller deletes it.
    Acad::ErrorStatus AppendEntity(AcDbObjectId& newId, AcDbEntity* ent, AcDbObjectId owner, bool registerIt);
    Acad::ErrorStatus AppendEntity(AcDbObjectId& newId, AcDbEntity* ent, bool registerIt);
    // Appends to a block the caller holds open for write (null: model space
    // through AppendEntity); the block stays open.
    Acad::ErrorStatus FastAppendEntity(AcDbObjectId& newId, AcDbEntity* ent, AcDbBlockTableRecord* block,
                                       bool registerIt);
    void RegisterCreatedEntity(AcDbObjectId id);
    void RegisterCreatedEntity(AcDbEntity* ent);
    void RegisterErasedEntity(AcDbObjectId id);
    // Takes the id out of the created list, registers it as erased when
    // asked and erases the entity (open for write; it stays open). Always 0.
    Acad::ErrorStatus EraseEntity(AcDbEntity* ent, bool registerIt);
    Acad::ErrorStatus EraseEntity(AcDbObjectId id, bool registerIt);
    // Takes back the last creation / restores the last erasure (entities or
    // whole groups); ids that do not open are skipped.
    Acad::ErrorStatus EraseLastCreatedEntity();
    Acad::ErrorStatus RecoverLastErasedEntity();
    // Records of erased groups: (group, members..., group).
    void AddToErasedGroupArray(AcDbObjectId group, const AcDbObjectIdArray& members);
    void RemoveFromErasedGroupArray(AcDbObjectId group, AcDbObjectIdArray* members);

    // Read-only views of the histories (oldest first).
    const AcDbObjectIdArray& GetCreatedEntities() const;
    const AcDbObjectIdArray& GetErasedEntities() const;
    const AcDbObjectIdArray& GetErasedGroupArray() const;

    // --- work list, temporary entities and the actual-group display ---
    // None of the lists is stored in the drawing. The setting SelectMode 0
    // makes the work list hold only temporary entities between operations
    // and take the pickfirst set each time it is asked for.
    //
    // An empty work list takes the whole array (duplicates included); else
    // each id not yet listed is appended.
    void AddToWorkList(const AcDbObjectIdArray* ids);
    // Unhighlights the work list, removes every occurrence of each id and
    // erases the ids that are temporary entities.
    void RemoveFromWorkList(const AcDbObjectIdArray* ids);
    // keepTmp: only the temporary entities stay listed, nothing is erased;
    // else the list is unhighlighted and emptied, the temporary entities erased.
    void ClearWorkList(bool keepTmp);
    // The work list itself (null before Open); with SelectMode 0 the
    // pickfirst set is appended first (and emptied, counted, highlighted).
    AcDbObjectIdArray* GetWorkListEntities();
    int NumWorkListEntities() const;
    bool IsInWorkList(const AcDbObjectId& id) const;
    // With SelectMode 0 the non-temporary entries are unhighlighted and
    // dropped first; the rest is highlighted (on) or unhighlighted.
    void HighlightWorkList(bool on);
    // With SelectMode not 0: the work list grows to whole groups.
    void UpdateWorkList();
    // Erases the work list's entities (registered), empties it and erases
    // the temporary entities.
    void EraseWorkList();
    // A new group under the actual group from the work list (the group
    // manager asks its name); the list is then emptied and the temporary
    // entities erased. An empty list: 0; a failure keeps the list.
    Acad::ErrorStatus CreateGroupFromList();
    // Drops erased entities from the work list (it stays unhighlighted).
    void RemoveErasedEntitiesFromWorkList();
    Acad::ErrorStatus AddTmpEntitiesToWorkList();

    // Switches the database reactor's temporary mode for this drawing: while
    // on, appended entities go to the temporary list instead of the new
    // entities of the actual group.
    void SetToTmpEnts(bool toTmp);
    // Switches the database reactor of this drawing on or off (off: appended
    // and erased objects go unnoticed); the previous state.
    bool SetDatabaseReactorOn(bool on);
    // One further block (besides model space) whose appended entities the
    // database reactor hands to the group manager; null: none.
    void SetDatabaseReactorBlock(AcDbObjectId block);
    // The temporary list (the database reactor's temporary mode) never
    // holds an id twice.
    void AddToTmpEntities(const AcDbObjectId& id);
    // The object's id, when it is owned by model space.
    void AddToTmpEntities(const AcDbObject* obj);
    void RemoveFromTmpEntities(AcDbObjectId id);
    bool IsInTmpList(const AcDbObjectId& id) const;
    void GetTmpEntities(AcDbObjectIdArray& ids) const;
    // Erase the temporary entities (unregistered), first to last.
    void EraseTmpEntities();
    void EraseTmpEntity(const AcDbObjectId& id);

    // Shows the actual group as the setting GroupColor asks (0 plain, 1 the
    // rest faded through a long transaction, 2 the rest hidden as well);
    // -1 resets every model-space entity's display mode. The status of the
    // last long-transaction call; 15 outside Open/Close.
    Acad::ErrorStatus SetEntityColor(int mode);

    // --- points, limits, properties ---
    AcGePoint3d GetLastPoint() const;
    void SetLastPoint(const AcGePoint3d& ucsPoint);
    AcGePoint3d GetWcsLastPoint() const;
    void SetWcsLastPoint(const AcGePoint3d& wcsPoint);
    void GetLimits(AcGePoint2d& min, AcGePoint2d& max) const;
    void SetLimits(const AcGePoint2d& min, const AcGePoint2d& max);
    double GetActualTextSize() const;
    Acad::ErrorStatus GetDatabaseProperties(AcDbObjectId& ent);
    Acad::ErrorStatus SetDatabaseProperties(AcDbObjectId& ent);

    // --- the dummy line: an invisible line every drawing keeps ---
    bool IsModelSpaceEmpty();
    AcDbObjectId CreateDummyLine();
    void EraseDummyLine();
    AcDbObjectId GetDummyLineId() const { return m_dummyLineId; }
    // Whether obj is the dummy line, also while it is being appended (the
    // database reports the append before its id is remembered).
    bool IsDummyLine(const AcDbObject* obj) const;

    // --- blocks ---
    // Hands out the entities of a block definition. Copy mode: copies in
    // model space, open for write (nested references exploded into place when
    // recurse is set, else kept as references when keepRefs is set). Direct
    // mode: the block's own entities, open for read (nested blocks' first
    // when recurse is set). The caller closes every entity handed out.
    Acad::ErrorStatus ExplodeBlock(AcDbObjectId block, AcDbVoidPtrArray& entities, bool copy, bool recurse,
                                   bool keepRefs, bool cloneGroups);
    // Erases and closes a copy that ExplodeBlock handed out and that is not
    // kept: a dimension's copy goes with the picture block it was given, which
    // no dimension would show.
    static void DiscardBlockCopy(AcDbEntity* copy);
    // Carries an entity into another frame (a block's entity placed as its
    // reference shows it, a group's member laid into its block) through its
    // protocol. A dimension's horizontal direction (the X axis of the UCS it
    // was made in, which its text reads along) goes with it: a transformation
    // keeps that where it was while the dimension stays in its plane, and the
    // dimension would then read against the X axis of a reference turned in
    // a UCS.
    static Acad::ErrorStatus PlaceBlockCopy(AcDbEntity* ent, const AcGeMatrix3d& xform);

    // Generated block names: "$CVB" + six digits + base (generate set) or
    // base + number; name is a caller's buffer of kBlockNameLength
    // characters holding the base or an earlier generated name. Fills it
    // with a name the block table does not hold yet.
    static constexpr int kBlockNameLength = 256;
    void GetValidBlockName(ACHAR* name, int generate);
    // New block with a generated "$CVB" name (or the given one) and the base
    // point as origin; the pointer forms give it open for write. 95 when the
    // name is taken.
    Acad::ErrorStatus CreateBlock(AcDbBlockTableRecord*& block, AcGePoint3d base);
    Acad::ErrorStatus CreateBlock(AcDbBlockTableRecord*& block, AcGePoint3d base, const ACHAR* name);
    Acad::ErrorStatus CreateBlock(AcDbObjectId& id, AcGePoint3d base);
    Acad::ErrorStatus CreateBlock(AcDbObjectId& id, AcGePoint3d base, const ACHAR* name);
    bool BlockExists(const ACHAR* name, AcDbObjectId& id);
    // An empty block of that name at the origin: unerased and emptied when
    // it exists, else made.
    Acad::ErrorStatus ReplaceBlock(AcDbObjectId& id, const ACHAR* name);
    // Writes the entities to a drawing file, with a preview image when the
    // host's block application makes one (365 without a file name). With
    // `inUcs` the current UCS becomes the written drawing's world, the base
    // point (world coordinates) with it.
    Acad::ErrorStatus WblockWithPreview(const AcDbObjectIdArray& ids, AcGePoint3d base, const ACHAR* file,
                                        bool inUcs = false);
    // 1 and a direction when the block holds a line or arc (nested blocks
    // too), else 0; kindSum adds up the kinds met.
    int GetBlockDirection(AcDbObjectId block, AcGeVector3d& direction, int& kindSum);
    bool BlockRefHasAttributes(AcDbObjectId ref);
    // Replaces the block's attribute definitions by transformed copies.
    Acad::ErrorStatus CloneAttributeDefinitions(AcDbObjectIdArray definitions, AcDbObjectId block,
                                                AcGeMatrix3d& xform);
    // The target gets copies of the source's attributes instead of its own.
    Acad::ErrorStatus CloneAttributes(AcDbBlockReference* source, AcDbBlockReference* target);
    // A new attribute definition in model space (337 without a tag).
    Acad::ErrorStatus CreateAttributeDefinition(const AcGePoint3d& position, const ACHAR* text,
                                                const ACHAR* tag, bool invisible, AcDbObjectId& id);
    // Rebuilds the reference's attributes from its block's definitions.
    Acad::ErrorStatus UpdateAttributes(AcDbBlockReference* ref);
    // The dummy blocks that carry group attributes: the shared "CV_GRPBLK"
    // or a per-group "CV_GRPATTBLK" + number.
    // They are made not explodable.
    AcDbObjectId GetDummyBlockId(AcDbObjectId block, bool unique);
    void EraseDummyBlock(AcDbObjectId ref);
    // Those of a drawing written before they were made so cannot be
    // exploded either (Open calls it).
    void KeepDummyBlocksWhole();

    // --- associative hatches, made through the host's hatch editing ---
    // Appends the boundary ids of the hatches among ids; how many were added.
    int AppendAssocObjIds(AcDbObjectIdArray& ids);
    // A hatch over the boundaries (made invisible). 0 when made; 3 when the
    // host made none or refused the pattern (the drawing is left as it was).
    Acad::ErrorStatus CreateHatch(AcDbObjectIdArray& boundaries, const ACHAR* pattern, double first,
                                  double second, int value);
    // Runs the host's hatch editing on a carrier reference.
    Acad::ErrorStatus UpdateHatch(AcDbObjectId ref, AcDbObjectIdArray& boundaries, int notUserDefined);
    // Erases invisible boundaries whose hatches are erased.
    void CleanBoundaryList();
    // The temporary entities stay in the drawing as ordinary entities.
    void AddTmpEntitiesToBoundaryList();

    // --- geometry of the current UCS ---
    AcGeVector3d GetUcsNormal() const;
    AcGePlane GetUcsPlane() const;
    double GetUcsDimAngle() const;
    AcGePoint3d GetOrthoPoint(const AcGePoint3d& base, const AcGePoint3d& point) const;
    AcGePoint3d GetOrthoPoint(const AcGePoint3d& base, const AcGePoint3d& point,
                              const AcGeVector3d& direction) const;
    AcGePoint3d GetOrthoProjectPoint(const AcGePoint3d& point) const;
    AcGePoint3d GetOrthoProjectPoint(const AcGePoint3d& point, const AcGePlane& plane) const;
    AcGeVector3d GetViewDirection() const;
    bool IsInside(const AcGePoint3dArray& polygon, const AcGePoint3d& point) const;
    // A centre axis of a circle: a line of radius * (1 + percent / 100) on
    // each side of the centre along direction (scaled in place to that length).
    Acad::ErrorStatus CreateCircleAxis(const AcGePoint3d& center, double radius, AcGeVector3d& direction,
                                       int pen, int percent, bool constructionLayer);
    Acad::ErrorStatus CreateMarker(const AcGePoint3d& point, const AcGeVector3d& normal, int pen);

    // --- transformation and copying (AcadDbTransform.cpp) ---
    // copy 0: transforms the entities in place (hatch boundaries appended to
    // ids and moved along; moved temporary entities become ordinary ones);
    // the status of the last entity that failed to open, else 0.
    // copy not 0: transformed deep clones in model space, registered as
    // created (a copied group once); with the setting CopyMode the copies
    // replace the ids (and a work list that is not ids). The clone's status.
    // mirror not 0: the arcs of transformed 2D polylines turn the other way.
    Acad::ErrorStatus TransformEntities(AcDbObjectIdArray* ids, AcGeMatrix3d& xform, int copy, int mirror);

    // --- the mechanical add-on's layers (AcadDbMechanical.cpp) ---
    // Null without the mechanical companion or for a null or empty name;
    // otherwise the add-on's layer of that name, made by its layer command
    // when missing (the current layer and properties restored).
    AcDbObjectId GetMechanicalLayer(const ACHAR* name);
    // The layer named by the registry value HatchLayer, as GetMechanicalLayer.
    AcDbObjectId GetMechanicalHatchLayer();
    Acad::ErrorStatus GetMechanicalHatchLayer(AcDbObjectId& id);
    // With the companion: the add-on makes its hatch layer current (no
    // look-up first); whether that gave a layer. False without the companion.
    bool UseMechanicalHatchLayer();

    // --- the coordinate input point filter (app/src/AcadDbInputPointFilter.cpp) ---
    // True registers the module's coordinate point filter with the document's
    // input point manager, false reverts the document's point filter;
    // nothing when no document is bound.
    void InstallInputPointFilter(bool install);

    // --- symbol tables, styles and dimension arrows (AcadDbTables.cpp) ---
    // Status when CreateLayer finds a layer of that name.
    static constexpr Acad::ErrorStatus kLayerExists = Acad::eDuplicateKey;
    // The construction layer for auxiliary points and lines.
    static constexpr const ACHAR* kConstructionLayerName = L"CV_HILFSELEMENTE";
    // A layer of the cleaned name (see CleanLayerName): not current, colour 7,
    // CONTINUOUS; 26 and the existing layer's id when it is there.
    Acad::ErrorStatus CreateLayer(const ACHAR* name, AcDbObjectId& id);
    // The name cut to 255 characters, each character a layer name may not
    // hold replaced by an underscore.
    static std::wstring CleanLayerName(const ACHAR* name);
    // "CV_HILFSELEMENTE", made switched off when missing; the current layer
    // when it cannot be made.
    AcDbObjectId GetConstructionLayer();
    bool IsConstructionLayerCurrent();
    // restore with a remembered layer: back to it; otherwise the
    // construction layer becomes current, the current one remembered.
    void SetConstructionLayerCurrent(bool restore);
    void TurnConstructionLayerOff(bool off);
    // True only when the named layer's state changed.
    bool TurnLayerOff(const ACHAR* name, bool off);
    // Puts each entity on its type layer through the entity protocol.
    void SetDefaultLayer(AcDbObjectIdArray& ids);
    // The linetype's id, loaded from the file when the drawing lacks it.
    Acad::ErrorStatus CreateLinetype(const ACHAR* name, const ACHAR* file, AcDbObjectId& id);
    // The text style's id; a new style with the font ("isoct.shx" when null)
    // when missing. A null name: 0 and nothing.
    Acad::ErrorStatus CreateTextStyle(const ACHAR* name, const ACHAR* font, AcDbObjectId& id);
    // The multiline style's id, loaded from the file when missing.
    Acad::ErrorStatus CreateMLineStyle(const ACHAR* name, const ACHAR* file, AcDbObjectId& id);
    // The four-viewport configuration of that name, made when missing.
    Acad::ErrorStatus CreateViewportConfiguration(const ACHAR* name);
    // The current dimension style open for read, or its child "<name>$<child>"
    // when child >= 0 and it exists; the caller closes the record.
    Acad::ErrorStatus GetDimStyle(AcDbDimStyleTableRecord*& rec, int child);
    // The named dimension style open for read (null: the current one).
    Acad::ErrorStatus GetDimStyle(AcDbDimStyleTableRecord*& rec, const ACHAR* name);
    // The arrow block "_OPEN", "_CLOSED" or "_FILLED" with a two-digit angle;
    // 95 when the block exists, 0 for the host's own "_OPEN90".
    Acad::ErrorStatus CreateDimArrow(const ACHAR* name);
    // DIMBLK1, DIMBLK2 and DIMASZ from the arrow settings; 95 when the arrow
    // block existed already.
    Acad::ErrorStatus UpdateDimArrow();
    // DIMPOST from the prefix, suffix and unit suffix settings.
    Acad::ErrorStatus UpdateDimPrefixSuffix();
    // The unit factor applied to every dimension of the drawing.
    Acad::ErrorStatus UpdateDimsUnitfac(double factor);

    // --- the dictionary "CV_OBJREACTOR_DICT" of the persistent dimension reactors ---
    // Finds or makes it in the named-objects dictionary and remembers its id.
    Acad::ErrorStatus CreateDimReactorDict();
    // Stores a new reactor (not yet in the drawing) under an anonymous key and
    // closes it; when the dictionary cannot be opened the reactor stays the caller's.
    Acad::ErrorStatus AddDimReactorToDict(AcDbObject* reactor, AcDbObjectId& newId);
    // Erases (true) or unerases (false) the dictionary.
    Acad::ErrorStatus EraseDimReactorDict(bool erase);
    AcDbObjectId GetDimReactorDictId() const { return m_dimReactorDictId; }
    // Erases the reactors that have nothing left to watch (done at Open).
    Acad::ErrorStatus PurgeDimReactorDict();

private:
    // Appends a new entity made by this object to model space and registers
    // it; the protocol initialises it first. A refused entity is deleted.
    Acad::ErrorStatus AppendCreatedEntity(AcDbEntity* ent);
    // The UCS the drawing is in: its x and y directions and origin.
    AcGeVector3d UcsXDir() const;
    AcGeVector3d UcsYDir() const;
    AcGePoint3d UcsOrigin() const;
    Acad::ErrorStatus MoveEntities(AcDbObjectIdArray& ids, const AcGeMatrix3d& xform, bool mirror);
    Acad::ErrorStatus CopyTransformed(AcDbObjectIdArray& ids, const AcGeMatrix3d& xform, bool mirror);
    // The dimension styles "corvane" and "corvane$4", made when missing.
    Acad::ErrorStatus CreateCorvaneDimStyles();
    Acad::ErrorStatus ExplodeBlockAt(AcDbObjectId block, AcDbVoidPtrArray& entities, bool copy, bool recurse,
                                     bool keepRefs, bool cloneGroups, int depth);
    // The block "CV_GRPATTBLK"/"CV_GRPBLK" content: a point at the origin on "DEFPOINTS".
    Acad::ErrorStatus AddDummyPoint(AcDbObjectId block, bool byBlock);
    int BlockDirectionAt(AcDbObjectId block, AcGeVector3d& direction, int& kindSum, int depth);
    void DropErasedGroupRecord(int at, AcDbObjectIdArray* members);
    void TrimErasedGroupArray();

    AcApDocument* m_document = nullptr;
    AcDbDatabase* m_database = nullptr;
    AcDbObjectId m_modelSpaceId;
    Adesk::Int32 m_blockNameCounter = 1;
    AcDbObjectIdArray* m_created = nullptr;
    AcDbObjectIdArray* m_erased = nullptr;
    AcDbObjectIdArray* m_erasedGroups = nullptr;
    AcDbObjectIdArray* m_tmpEntities = nullptr;
    AcDbObjectIdArray* m_hidden = nullptr;
    AcDbObjectIdArray* m_shownGroup = nullptr;
    AcDbObjectIdArray* m_workList = nullptr;
    AcDbObjectId m_constructionLayerId;
    AcDbObjectId m_previousLayerId;
    AcDbObjectId m_dimReactorDictId;
    AcDbObjectId m_dummyLineId;
    AcDbObjectId m_dummyGroupBlockId;
    const AcDbObject* m_dummyLineBeingAppended = nullptr;

    // --- work list, temporary entities and the actual-group display ---
    struct ListIndex;
    ListIndex& Index() const;
    void ClearListIndex();
    int SelectMode() const;
    // Appends the pickfirst set to the work list (SelectMode 0).
    void TakePickfirstSet();
    // Removes every occurrence of the ids from the work list, one pass.
    void DropFromWorkList(const AcDbObjectIdArray& ids);
    void EmptyWorkList();
    Acad::ErrorStatus ShowActualGroup(bool hide, const AcDbObjectIdArray& groupEntities);
    mutable ListIndex* m_listIndex = nullptr;
};

// Opens for write an entity for work that is no edit of the user's: what a
// running request drew itself and still has to make whole (new entities may
// be drawn on a locked current layer), a dimension following its linked
// geometry, the drag's helper line. On the lock refusal alone the layer is
// unlocked for the open, with no undo step, and locked again; the entity
// stays open for the caller. Never for edits of entities the user picked:
// those stay as their layer guards them.
Acad::ErrorStatus OpenEntityPastLock(AcDbEntity*& entity, AcDbObjectId id, bool openErased = false);

// The same open, closed with this object. get() is null when it does not open.
class EntityOpenedPastLock {
public:
    explicit EntityOpenedPastLock(AcDbObjectId id);
    ~EntityOpenedPastLock();
    EntityOpenedPastLock(const EntityOpenedPastLock&) = delete;
    EntityOpenedPastLock& operator=(const EntityOpenedPastLock&) = delete;
    AcDbEntity* get() const { return m_entity; }

private:
    AcDbEntity* m_entity = nullptr;
};
