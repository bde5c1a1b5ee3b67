// A drawing with cvacaddb24 loaded and helpers that build group trees: lines
// in model space, named groups below a parent, the members of a group, and a
// recording group editor callback.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cvacaddb/CvGroup.h"
#include "CvdbFixture.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGeScale3d.h"
#include "win/WinTypes.h"

// One call of the group editor's callback.
struct GedCall {
    AcApDocument* doc;
    AcDbObjectId id;
    int reason;
    bool operator==(const GedCall& o) const { return doc == o.doc && id == o.id && reason == o.reason; }
};

// What the group editor palette registers, recording instead of drawing a
// tree: 0, or E_FAIL for a null id pointer.
std::vector<GedCall>& GedCalls();
long GedGroupChanged(AcApDocument* doc, AcDbObjectId* id, GroupManager::ChangeReason reason);

class CvdbGroups : public CvdbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    GroupManager* Gm() const { return TheGroupMgr(m_doc); }
    // A line appended to model space (it reaches the new-entities list).
    AcDbObjectId Line(double y = 0.0);
    // A named child of parent (null: the actual group); the actual group is
    // left as it was.
    AcDbObjectId Group(const ACHAR* name, AcDbObjectId parent = AcDbObjectId());
    // Makes the entities members of the group (null: the actual group).
    void Join(AcDbObjectId group, const AcDbObjectIdArray& ids);
    // The group's member record id (null when it has none).
    AcDbObjectId RecordOf(AcDbObjectId group) const;
    // The record's member list as a read gives it (with markers).
    AcDbObjectIdArray Members(AcDbObjectId group) const;
    // The key of the entry in its owner.
    std::wstring KeyOf(AcDbObjectId id) const;
    // The keys of a dictionary in order.
    std::vector<std::wstring> Keys(AcDbObjectId dict) const;
    void SetGroupMode(int mode);
    // The name of the block an INSERT references ("" when it does not open).
    std::wstring BlockNameOf(AcDbObjectId ref) const;
    // The attributes of an INSERT as "TAG=text" in order.
    std::vector<std::wstring> AttributesOf(AcDbObjectId ref) const;
    // An INSERT of the block in model space.
    AcDbObjectId Insert(AcDbObjectId block, const AcGePoint3d& at,
                        const AcGeScale3d& scale = AcGeScale3d(1.0));
    // The group's origin block reference (null when none).
    AcDbObjectId OriginOf(AcDbObjectId group) const;
    AcDbObjectId Root() const { return Gm()->GetRootGroupDictId(); }
};
