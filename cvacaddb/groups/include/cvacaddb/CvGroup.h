// CvGroup: the member record of one group of the group tree. It lies in its
// group dictionary under "CV_GRPMEMBERS", lists the group's entities in group
// order and is a persistent reactor of each of them, so that an entity knows
// its group and the record learns when a member is erased or unerased. It
// also keeps the group's markers: the origin block reference, the part
// reference and the name of the block the group was made from. The record
// never owns its members.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/AcArray.h"
#include "db/AcDb.h"
#include "db/AcDbObject.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"

class AcDbBlockReference;
class AcDbBlockTableRecord;
class AcDbEntity;

class CvGroup : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(CvGroup);

    // The key of the record in its group dictionary.
    static constexpr const ACHAR* kRecordKey = L"CV_GRPMEMBERS";
    // The filing version written (3: the members' places).
    static constexpr Adesk::UInt8 kVersion = 3;

    CvGroup();
    ~CvGroup() override;

    // --- members ---
    // Repairs the list (mode 0) and, while the members lie in model space,
    // replaces out by it; without markers the origin block reference and the
    // part reference are left out. Returns the length of out.
    int GetMembers(AcDbObjectIdArray& out, bool withMarkers);
    int GetMemberCount() const;
    // Whether the list holds the id (a hash look-up).
    bool HasMember(AcDbObjectId id) const;
    // Index of the first occurrence; eNotAMember when absent.
    Acad::ErrorStatus IndexOfMember(AcDbObjectId id, unsigned& index) const;
    // The list becomes a copy of ids; each member that opens for write gets
    // the record as persistent reactor.
    Acad::ErrorStatus SetMembers(const AcDbObjectIdArray& ids);
    // For new, empty records: appends each entity of the open objects, makes
    // the record its reactor and closes it; other objects stay open.
    Acad::ErrorStatus SetMembersFromEntities(const AcArray<AcDbObject*>& objects);
    // eAlreadyPresent when listed; else the object opens for write, gets the
    // record as reactor and is appended.
    Acad::ErrorStatus AddMember(AcDbObjectId id);
    // Removes the first occurrence (and the markers equal to it) and takes the
    // record off the object's reactors.
    Acad::ErrorStatus RemoveMember(AcDbObjectId id);
    // RemoveMember for each id of the set, in one pass over the list.
    Acad::ErrorStatus RemoveMembers(const std::unordered_set<AcDbObjectId>& ids);
    // Moves count ids from index from to index to (eInvalidInput when the run
    // leaves the list or from equals to).
    Acad::ErrorStatus MoveMembers(unsigned from, unsigned to, unsigned count);
    bool IsModelSpaceGroup() const;

    // --- places ---
    // A group made of a block (a placed part) keeps each member's place among
    // the block's entities, so that a member erased or moved in the list
    // moves no other member's place: a part rebuilt at another size links
    // its dimensions to the element at the same place. A record without
    // places (made of a selection, or read from an older drawing) counts a
    // member's place as its index among the members without the markers.
    bool HasPlaces() const;
    // The member's place; a member added after the group was made has none
    // of the block: it gets a negative place of its own, which no element of
    // a block has (-1 for what is no member).
    int PlaceOfMember(AcDbObjectId id) const;
    // The member at a place; null when no member has it.
    AcDbObjectId MemberAtPlace(int place) const;
    // Gives the members their places (ids and places side by side).
    void SetPlaces(const AcDbObjectIdArray& ids, const std::vector<int>& places);
    // `to` takes the place of `from` (the rest of a trimmed member).
    void TakePlace(AcDbObjectId from, AcDbObjectId to);

    // --- markers ---
    const ACHAR* GetBlockName() const;
    AcDbObjectId GetOriginId() const;
    // The position of the origin block reference; false (and the world
    // origin) when there is none.
    bool GetOrigin(AcGePoint3d& point) const;
    void GetOriginData(AcDbObjectId& origin, ACHAR* blockName, size_t blockNameLength,
                       AcGeMatrix3d& transform, resbuf*& xdata, double& scale) const;
    // --- the origin block reference ---
    // A non-null name replaces the stored block name; then the origin block
    // reference is made as a copy of ref's placement (when there is none yet).
    void SetBlockNameAndOrigin(const ACHAR* name, AcDbBlockReference* ref);
    // The record no longer names the block it was made of (the origin block
    // reference stays).
    void ForgetBlockName();
    // Makes the origin block reference in space (null: model space) when
    // there is none, then moves it to the point.
    Acad::ErrorStatus SetOriginPosition(const AcGePoint3d& point, AcDbBlockTableRecord* space);
    // Makes the origin block reference when the record has none: a copy of
    // model's placement, properties, extended data and drawing scale, or the
    // first member's properties and scale at the world origin; it references
    // block (null: the shared marker block) and is not a new entity.
    void CreateOriginBlockRef(AcDbEntity* model, AcDbBlockTableRecord* space, AcDbObjectId block);
    // Replaces the origin block reference by a fresh copy without attributes.
    void RenewOriginBlockRef();
    // Points the origin block reference at the group's attribute block (or the
    // shared marker block) and gives it the source's attributes, or those of
    // its block.
    void UpdateOriginAttributes(AcDbBlockReference* source);
    bool HasAttributeDefinitions() const;
    int SetAttributeDefinitionsVisible(bool visible);
    void EraseAttributeDefinitions();
    bool GetPartRef(AcDbObjectId& out) const;
    Acad::ErrorStatus SetPartRef(const AcDbObjectId& id);
    Acad::ErrorStatus ErasePartRef();
    // Erases the markers of a group that holds nothing else; true when the
    // record is (now) empty.
    bool EraseMarkersIfEmpty();

    // --- clones and repair ---
    // After a deep clone into this drawing: keeps the (redirected) members
    // that are among the kept ids.
    Acad::ErrorStatus KeepClonedMembers(const AcDbObjectIdArray& kept, AcDb::DeepCloneType type);
    // The same with the kept ids as a set (made once for many records).
    Acad::ErrorStatus KeepClonedMembersIn(const std::unordered_set<AcDbObjectId>& kept,
                                          AcDb::DeepCloneType type);
    // Repairs the list: mode 0 drops null and duplicate ids, mode 1 also
    // returns the origin block reference to this group, mode 2 also checks
    // each member's reactors. Each repair is logged and counted.
    void CleanMemberIds(int mode, unsigned& problems);
    // Writes the record and its members' group reactors to the error log.
    void LogMembers(const ACHAR* groupName, unsigned& problems);

    // --- host protocol ---
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    void erased(const AcDbObject* obj, Adesk::Boolean erasing = true) override;

    // Test hook: forgets the class (the module never unregisters it).
    static void ResetForTests();

private:
    // The list with a count per id, so that membership is a hash look-up.
    void Append(AcDbObjectId id);
    void RemoveAt(int index);
    void Assign(const AcDbObjectIdArray& ids);
    bool Has(AcDbObjectId id) const { return m_counts.count(id) != 0; }
    // The list, after the removals that erasures left pending are made.
    AcDbObjectIdArray& Members() const;

    mutable AcDbObjectIdArray m_members;
    std::unordered_map<AcDbObjectId, unsigned> m_counts; // pending removals already counted out
    // Erased members not yet taken out of the list: how many first occurrences of each id go.
    mutable std::unordered_map<AcDbObjectId, unsigned> m_gone;
    bool m_modelSpace = true;
    std::wstring m_blockName;
    bool m_hasBlockName = false;
    AcDbObjectId m_originId;
    AcDbObjectId m_partRefId;
    // Each member's place in the block the group was made of (kept for
    // erased members too, so that an unerased one has its place again).
    std::unordered_map<AcDbObjectId, int> m_places;
    bool m_hasPlaces = false;
    // Members the last read dropped (handles the drawing lacks): counted as
    // repairs by the next CleanMemberIds. Not filed.
    unsigned m_lostAtRead = 0;
    // Markers (origin, part reference) the last read found missing in the
    // drawing; counted like lost members. Not filed.
    unsigned m_lostMarkersAtRead = 0;
};

// Registers the class CvGroup (module start-up); a different class of that
// name stops the host with "Class mismatch".
void InitCvGroups();
