// GroupManager: the per-document object through which all code reaches the
// group tree of a drawing. The groups are dictionaries below the dictionary
// "CV_ROOTGROUP_DICT" of the named-objects dictionary; each holds its child
// groups and one member record (CvGroup, key "CV_GRPMEMBERS"). The manager
// keeps the list of entities created since the list was last emptied (the
// database reactor feeds it, the engine hands it to the actual group before
// each request), the actual group, and tells the group editor of changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/AcArray.h"
#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"

class AcApDocument;
class AcDbBlockReference;
class AcDbBlockTableRecord;
class AcDbDictionary;
class AcDbExtents;
class CvGroup;

class GroupManager {
public:
    static constexpr int kNewEntitiesRoom = 100;
    static constexpr int kNewEntitiesGrowth = 5000;
    // Key of the root group in the named-objects dictionary.
    static constexpr const ACHAR* kRootKey = L"CV_ROOTGROUP_DICT";
    // Group keys: "$CV$", a four-letter counter, the display name.
    static constexpr const ACHAR* kKeyMarker = L"$CV$";
    static constexpr int kPrefixLength = 8;
    static constexpr int kMaxDisplayName = 132;
    // A buffer for GetValidGroupDictName: prefix, display name, terminator.
    static constexpr int kKeyBufferLength = kPrefixLength + kMaxDisplayName + 1;
    // The buffers GetGroupName hands out.
    static constexpr int kNameBufferLength = 256;

    // Reasons of the change callback.
    enum ChangeReason {
        kGroupCreated = 1,       // a group appeared
        kGroupRenamed = 2,       // a new name was given or asked for
        kGroupChanged = 3,       // members, place or replacement changed
        kActualGroupChanged = 4, // the id is the new actual group
        kGroupExploded = 5,      // after an explode
        kGroupToBeExploded = 6,  // before an explode
        kTreeChanged = 7,        // the whole tree; the id is null
        kGroupToFind = 8,        // to be found in the group editor
        kGroupPicked = 9,        // picked by an engine group command
    };
    // The group editor's function: document, pointer to the group id (valid
    // during the call), reason. Its result is ignored.
    using GedCallback = long (*)(AcApDocument*, AcDbObjectId*, ChangeReason);

    // Made by the document's record (or by TheGroupMgr when missing).
    GroupManager();
    ~GroupManager();
    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    // Creates the new-entities list, binds the manager to the document and
    // purges the drawing's empty groups (mode 2 when the start flag
    // GroupAuditMode is 2, else 1); returns the status of the purge.
    Acad::ErrorStatus Init(AcApDocument* doc);
    AcApDocument* GetDocument() const { return m_document; }

    // --- new entities ---
    // Appends the id (an id already listed is appended again); while the
    // document has a long transaction (a reference edit), the entity joins
    // its work set.
    void AddToNewEntities(AcDbObjectId id);
    // Removes the first occurrence of the id, if any (from a long list at
    // its next read; every reader sees the list without it).
    void RemoveFromNewEntities(AcDbObjectId id);
    // The same for each id of the array (an id given twice: two occurrences).
    void RemoveFromNewEntities(const AcDbObjectIdArray& ids);
    // The caller's array becomes a copy of the list.
    void GetNewEntities(AcDbObjectIdArray& out) const;
    // The last id of the list; null when it is empty.
    AcDbObjectId GetLastNewEntity() const;
    // Empties the list and gives its storage back down to 100 entries.
    void ClearNewEntities();
    // Hands the new entities to the actual group and empties the list unless
    // keepList. While the root group is the actual group nothing is added.
    Acad::ErrorStatus AddNewEntitiesToActualGroup(bool keepList);
    // The new entities join the group of that member record (pieces that
    // replace an entity of it); the list is emptied in every case. The first
    // of them takes the place of `replaced` in the member list, when that is
    // a member: a part's dimensions find their element by its place.
    Acad::ErrorStatus AddNewEntitiesToGroup(AcDbObjectId record, AcDbObjectId replaced = AcDbObjectId());
    // Moves the entities into the group (null: the actual group); the root
    // gets a member record then. 250 without a transaction.
    Acad::ErrorStatus AssignEntitiesToGroup(AcDbObjectIdArray& entities, AcDbObjectId group);
    Acad::ErrorStatus RemoveEntityFromGroup(AcDbObjectId entity, AcDbObjectId record);

    // --- the actual group ---
    AcDbObjectId GetActualGroupDictId() const { return m_actualGroup; }
    bool RootGroupIsActual() const { return m_actualGroup == m_rootGroup; }
    void SetNewActualGroup(AcDbObjectId group, bool notify);
    void SetRootGroup(bool notify);
    // The owner of the actual group becomes actual.
    Acad::ErrorStatus SetGroupUp(bool notify);
    AcDbObjectId GetEditorGroupDictId() const { return m_editorGroup; }
    void SetEditorGroupDictId(AcDbObjectId group) { m_editorGroup = group; }

    // --- members of groups ---
    // All members of the actual group and its descendants (with markers);
    // eNotAMember while the root is actual.
    Acad::ErrorStatus GetActualGroupEntities(AcDbObjectIdArray& out);
    // All members of the open group and its descendants, with markers.
    Acad::ErrorStatus GetGroupEntities(AcDbDictionary* group, AcDbObjectIdArray& out);
    // For an entity: itself when it lies in the actual group, else all
    // members of its topmost group below the actual group; for a group id:
    // all its members. With the setting GroupMode 0 the id itself.
    Acad::ErrorStatus GetGroupEntities(AcDbObjectId entityOrGroup, AcDbObjectIdArray& out);
    // Expands a selection to whole groups (appended to out); the selection
    // is consumed.
    Acad::ErrorStatus GetGroupEntities(AcDbObjectIdArray& selection, AcDbObjectIdArray& out,
                                       bool wholeGroupsOnly);
    // Keeps only the ids that are members of the actual group.
    void IsInActualGroup(AcDbObjectIdArray& entities);
    // Whether the entity lies in the actual group or a group below it (to be
    // called inside a transaction).
    bool IsInActualGroup(AcDbObjectId entity);

    // --- the tree ---
    // Turns the text in the buffer (kKeyBufferLength characters) into a key
    // for a new child of parent (or a new name of a child).
    void GetValidGroupDictName(AcDbDictionary* parent, ACHAR* buffer, bool replaceInvalid);
    // The display name in a new buffer of 256 characters (delete[] by the
    // caller); null when the group's owner is no dictionary.
    ACHAR* GetGroupName(AcDbDictionary* group);
    ACHAR* GetGroupName(AcDbObjectId group);
    AcDbObjectId GetRootGroupDictId() const { return m_rootGroup; }
    AcDbObjectId GetGroup(AcDbObjectId entity);
    AcDbObjectId GetTopGroup(AcDbObjectId entity);
    int IsAGroupDict(AcDbDictionary* dict);
    bool IsAncestorOfGroup(AcDbObjectId ancestor, AcDbObjectId group);
    bool IsAncestorOfActualGroup(AcDbObjectId group);
    // Appends the child groups in key order; memberCount gets the record's
    // member count when there is a record. -1 without an iterator.
    int GetChildGroups(AcDbDictionary* group, AcDbObjectIdArray& children, int& memberCount);
    bool IsModelBlockGroup(AcDbDictionary* group);

    // --- creation ---
    // Asks for a name and makes a child of the actual group holding the
    // entities (or their groups). 180 when the prompt is cancelled.
    Acad::ErrorStatus CreateNewGroup(AcDbObjectIdArray& entities);
    // Makes an empty child of the actual group, which becomes actual.
    Acad::ErrorStatus CreateNewGroup(const ACHAR* name, AcGePoint3d* origin, bool notify);

    // --- structure ---
    // Renews the name (asks for it when null); reason 2 is sent in any case.
    Acad::ErrorStatus SetNewGroupName(AcDbObjectId group, const ACHAR* name);
    // Dissolves a child of the actual group into the actual group (its child
    // groups too when recursive); the dissolved group leaves the drawing. The
    // root and the actual group's ancestors are refused (eInvalidInput), a
    // group with entities it would change on a locked, frozen or off layer
    // stays as it is (eOnLockedLayer, said).
    Acad::ErrorStatus ExplodeGroup(AcDbObjectId group, bool recursive);
    // Moves the groups under target; nothing moves (eInvalidInput) when one of
    // them is the root, an ancestor of the actual group, or target or one of
    // its ancestors.
    Acad::ErrorStatus MoveGroupDicts(AcDbObjectIdArray groups, AcDbObjectId target);
    // Erases (true) or unerases the root group dictionary.
    Acad::ErrorStatus EraseRootGroup(bool erase);

    // --- display, origin, draw order ---
    void HighlightGroup(AcDbObjectId group, bool on);
    // Marks the entities (markOn) or gives them back the display of the
    // setting GroupColor, without undo records. 15 without an array.
    Acad::ErrorStatus BlinkEntities(AcDbObjectIdArray* entities, bool markOn);
    // Redraws the members of the open dictionary (closed here) and below, in
    // member order; null: the whole tree (a second such call meanwhile
    // returns at once).
    Acad::ErrorStatus RedrawGroups(AcDbDictionary* dict);
    // Adds the extents of every member to extents.
    Acad::ErrorStatus GetGroupExtents(AcDbDictionary* group, AcDbExtents& extents);
    // Zooms the current view to the group's extents with a margin.
    Acad::ErrorStatus ZoomGroup(AcDbDictionary* group, int margin);
    // Moves the members of group above or below those of other (null: the
    // actual group's, or the whole drawing's order while the root is actual).
    Acad::ErrorStatus ChangeDrawOrder(AcDbObjectId group, AcDbObjectId other, bool below);
    Acad::ErrorStatus GetGroupOrigin(AcDbDictionary* group, AcGePoint3d& point);
    Acad::ErrorStatus GetGroupOrigin(AcDbObjectId group, AcGePoint3d& point);
    Acad::ErrorStatus GetGroupOriginAsUCS(AcDbDictionary* group, AcGePoint3d& point);
    // Places the origin marker (null group: the actual group); without a
    // point, at the start of the group's first curve (eNoCurveFound without).
    Acad::ErrorStatus SetGroupOrigin(AcDbObjectId group, AcGePoint3d* point, AcDbBlockTableRecord* block);
    // Turns the group's origin marker about its point into the plane and
    // directions of the current UCS.
    Acad::ErrorStatus TurnGroupOriginIntoUcs(AcDbObjectId group);
    // True, and the user told, when the group's origin marker lies on a
    // locked, frozen or off layer: a new origin would move what the user
    // protects or does not see.
    bool OriginHeldByLayer(AcDbObjectId group);
    Acad::ErrorStatus GetGroupBlockRef(AcDbObjectId group, AcDbObjectId& out);

    // --- order, listing, clones, symbol files ---
    // Reorders sibling groups (the topmost groups below the actual group that
    // hold A and B) by exchanging key prefixes: A null moves B's group to the
    // front, B null moves A's to the end, both exchange.
    Acad::ErrorStatus TransferGroups(AcDbObjectId a, AcDbObjectId b);
    // Reorders the members of one group the same way (the draw order of
    // RedrawGroups).
    Acad::ErrorStatus TransferGroupEntities(AcDbObjectId a, AcDbObjectId b);
    // Prints the tree below the open dictionary (closed here; null: the
    // root) with its members on the command line.
    Acad::ErrorStatus ListGroups(AcDbDictionary* dict, int depth);
    // After a deep clone: trims the cloned group's member lists to the
    // cloned ids (reason 1 when it lies in the actual group).
    Acad::ErrorStatus KeepClonedIds(AcDbObjectId group, AcDbObjectIdArray& clonedIds,
                                    AcDb::DeepCloneType type);
    // The same with the cloned ids as a set (made once for many groups).
    Acad::ErrorStatus KeepClonedIds(AcDbObjectId group, const std::unordered_set<AcDbObjectId>& clonedIds,
                                    AcDb::DeepCloneType type);
    // Writes all members of the group to a drawing file with a preview.
    Acad::ErrorStatus StoreDWGSym(AcDbObjectId group, AcGePoint3d base, const ACHAR* file);

    // --- groups and block references ---
    // Replaces the group by a reference of a group block (nested groups as
    // nested references); the group leaves the drawing. The root and the
    // actual group's ancestors are refused (eInvalidInput), a group with
    // entities on a locked, frozen or off layer stays as it is
    // (eOnLockedLayer, said).
    Acad::ErrorStatus Group2BlockRef(AcDbObjectId group);
    // Replaces the reference by a group of its block's entities (nested
    // references as child groups), a child of the actual group. The group
    // is named `name` when one is given, else as its part or block is.
    Acad::ErrorStatus BlockRef2Group(AcDbObjectId ref, const ACHAR* name = nullptr);
    // True, and the user told, when the reference lies on a frozen or off
    // layer: the user's request to make it a group leaves it as it is (a
    // part just placed on an off current layer is made a group all the same).
    bool BlockRefOnHiddenLayer(AcDbObjectId ref);
    // Explodes or blocks the group as the setting GroupConvertMode says.
    Acad::ErrorStatus ConvertGroup(AcDbObjectId group);
    // Converts every top-level group (only while the root is actual). For a
    // save: members on frozen or off layers do not hold a group back there.
    Acad::ErrorStatus ConvertGroups();
    // The last new entity, a placed variant part, gets the drawing scale and
    // becomes a group when convert is set (named `name` when one is given).
    Acad::ErrorStatus CreateKMDGroup(bool convert, const ACHAR* name = nullptr);
    // The name a variant part's reference gets as a group, as its key shows it
    // ("" for none).
    std::wstring PartGroupName(AcDbObjectId ref);
    // A part's edit replaced the block reference a group became by a new
    // one: the dimension links kept for the first go to the second.
    void HandOverPartLinks(AcDbObjectId from, AcDbObjectId to);
    bool IsKMDGroup(AcDbObjectId group);
    // The variant part (or joint) that holds the entity, below the actual
    // group and inside any groups the user made around it: the outermost
    // such group between the entity's group and its topmost group below the
    // actual group; null when there is none.
    AcDbObjectId GetPartGroup(AcDbObjectId entity);
    // The same for a group and its ancestors.
    AcDbObjectId GetPartGroupOf(AcDbObjectId group);
    // Appends the block definitions that the records of the group and its
    // descendants name (those that exist, each once).
    void CollectGroupBlocks(AcDbObjectId group, AcDbObjectIdArray& blocks);
    // Erases those of the part blocks ("$KELMON…") that no reference in the
    // drawing inserts and no group's record names (what an edit replaced);
    // the blocks inside an erased one are looked at too. The erase is part
    // of the command's undo step. Returns how many were erased.
    int EraseUnusedBlocks(AcDbObjectIdArray blocks);
    // Gives the group (null: the root) and, as configured, its descendants
    // the default group attributes; out: the last origin marker given them.
    Acad::ErrorStatus CreateDefaultAttributes(AcDbObjectId group, AcDbObjectId& out, bool force);
    // Removes the attributes of the group (null: the root) and, as
    // configured, of its descendants.
    Acad::ErrorStatus RemoveAttributes(AcDbObjectId group);

    // --- attributes ---
    // Rebuilds the group's attribute block and hides its definitions.
    Acad::ErrorStatus CreateGroupAttributes(AcDbObjectId group);
    // Starts or ends the editing of the actual group's attribute definitions
    // (the setting EditAttributeMode).
    Acad::ErrorStatus EditActualGroupAttributes(bool edit);

    // --- part references and balloons ---
    // 1 when the mechanical companion is there; else 0 (with prompt 1 after
    // catalogue message 323).
    int IsCVMAvailable(int prompt);
    // The group's part reference (out null when none); false without the
    // companion (after catalogue message 323) or a record.
    bool HasPartRef(const AcDbObjectId& group, AcDbObjectId& out);
    // A part reference at the group's origin named after the group, standing
    // for the part of existing when given (else the user enters its data).
    // 2 without the companion.
    Acad::ErrorStatus CreatePartRef(const AcDbObjectId& group, const AcDbObjectId& existing);
    Acad::ErrorStatus EditPartRef(const AcDbObjectId& group);
    Acad::ErrorStatus ErasePartRef(const AcDbObjectId& group);
    // Part references for a tree (null: the root, written back), as the
    // registry's PartReferences flags say.
    Acad::ErrorStatus CreatePartRefs(AcDbObjectId& group);
    Acad::ErrorStatus ErasePartRefs(AcDbObjectId& group);
    // The add-on's balloons for the groups' part references.
    Acad::ErrorStatus CreateBalloons(const AcDbObjectIdArray& groups);
    Acad::ErrorStatus CreatePartList();
    Acad::ErrorStatus ShowCurrentBOM();
    // The add-on's editor on the entity (a parts list) picked at the point.
    Acad::ErrorStatus EditPartList(const AcGePoint3d& point, const AcDbObjectId& entity);

    // --- repair ---
    // Repairs the tree, converts old group objects and removes empty groups,
    // with a report on the command line.
    Acad::ErrorStatus PurgeEmptyGroups(int mode);

    // --- change notification ---
    // The process-wide callback; null switches notification off.
    static void RegisterGed(GedCallback callback);
    static GedCallback GetRegisteredGed();
    void SetEditorUpdateMode(bool on) { m_editorUpdateMode = on; }
    bool GetEditorUpdateMode() const { return m_editorUpdateMode; }
    void SetGroupChanged(AcDbObjectId group, ChangeReason reason);

    // --- used inside the module ---
    // Finds or creates the root group and settles the actual group.
    Acad::ErrorStatus EnsureRootGroup();
    // Opens the group's member record, making it when missing.
    Acad::ErrorStatus GetGroupRecord(AcDbDictionary* group, CvGroup*& record, AcDb::OpenMode mode);
    AcDbObjectId GetGroupOfRecord(AcDbObjectId record);
    AcDbObjectId GetTopGroupBelow(AcDbObjectId group, const AcDbObjectIdArray* stopList = nullptr);
    // Inside the caller's transaction: moves an entity from one record to another.
    Acad::ErrorStatus MoveEntityBetweenRecords(AcDbObjectId entity, AcDbObjectId oldRecord,
                                               AcDbObjectId newRecord);
    // Inside the caller's transaction: the members of the open group and its
    // descendants, depth first.
    Acad::ErrorStatus CollectGroupMembers(AcDbDictionary* group, AcDbObjectIdArray& out, bool withMarkers);
    Acad::ErrorStatus AddGroupDictionary(AcDbDictionary* parent, ACHAR* name, AcDbDictionary*& newGroup,
                                         CvGroup*& newRecord);
    Acad::ErrorStatus MoveGroupDictionary(AcDbObjectId group, AcDbObjectId newParent);

    // Test hook: forgets the process-wide callback.
    static void ResetForTests();

private:
    // True, and the user told how many, when members or origin markers of the
    // group (of its nested groups too when nested) lie on a locked layer, or
    // on a frozen or off one (except in the conversion for a save).
    bool HeldByLockedLayers(AcDbDictionary* dict, bool nested);
    // The group block of D and its reference in owner (Group2BlockRef); made,
    // when given, receives the reference. parentScale is the drawing scale of
    // the block the reference goes into (1 in a layout): the reference keeps
    // its own scale relative to it, as the block's other entities do.
    Acad::ErrorStatus BuildGroupBlock(AcDbDictionary* dict, AcDbObjectId owner, const AcGeMatrix3d& parent,
                                      int depth, AcDbObjectId* made = nullptr, double parentScale = 1.0);
    // A block reference into a new child of the actual group; path holds the
    // blocks being converted above it; name, when given, names the group.
    Acad::ErrorStatus ConvertBlockRef(AcDbBlockReference* ref, AcDbObjectId& made, AcDbObjectIdArray& path,
                                      const ACHAR* name = nullptr);
    Acad::ErrorStatus DefaultAttributesWalk(AcDbDictionary* dict, AcDbObjectId& out, bool leavesOnly,
                                            bool recursive, int depth);
    Acad::ErrorStatus RemoveAttributesWalk(AcDbDictionary* dict, bool recursive, int depth);
    void CollectPartRefsByName(AcDbDictionary* dict, int depth);
    Acad::ErrorStatus CreatePartRefsInTree(AcDbDictionary* dict, bool recursive, bool leafsOnly,
                                           bool useExisting, int depth);
    Acad::ErrorStatus ErasePartRefsInTree(AcDbDictionary* dict, bool recursive, int depth);
    Acad::ErrorStatus CollectPartRefs(AcDbDictionary* dict, bool recursive, AcDbObjectIdArray& out,
                                      int depth);
    // Purge walk of a dictionary open for write; true when it is empty.
    bool PurgeWalk(AcDbDictionary* dict, int mode, unsigned& repairs, int& removed);
    void LogTree(AcDbDictionary* dict, const std::wstring& path, unsigned& problems);
    // Takes the removals counted since the last read out of the new-entities
    // list, in one pass.
    void ApplyNewEntityRemovals() const;
    // Takes every occurrence of these ids out of the new-entities list.
    void DropFromNewEntities(const std::unordered_set<AcDbObjectId>& ids);

    AcApDocument* m_document = nullptr;
    AcDbObjectIdArray* m_newEntities = nullptr;
    // How often each id stands in the new-entities list, and the removals
    // not yet taken out of it.
    struct NewEntityCounts;
    std::unique_ptr<NewEntityCounts> m_newCounts;
    // The dimension links of groups made block references (PartLinks.h).
    struct PartLinkStore;
    std::unique_ptr<PartLinkStore> m_partLinks;
    AcDbObjectId m_rootGroup;
    AcDbObjectId m_actualGroup;
    int m_redrawBusy = 0;
    int m_replaceBlockMode = 0;
    // Set while ConvertGroups converts the groups for a save.
    bool m_convertingForSave = false;
    bool m_editorUpdateMode = true;
    AcDbObjectId m_editorGroup;
    std::map<std::wstring, std::wstring>* m_textMap = nullptr;
    // The look-up table of a selection being expanded, kept for the next one.
    std::vector<std::uintptr_t> m_pendingSlots;
};

// The document's group manager (null document: the current one), made with
// the document's record or on first access; it belongs to the record.
GroupManager* TheGroupMgr(AcApDocument* doc = nullptr);
