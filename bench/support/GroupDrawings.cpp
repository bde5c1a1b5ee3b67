/*
 * Produces lines in model space and sorts them into groups, either as a tree or as flat runs of
 * equal size. The tree relies on the manager's list of new entities and its current group, so each
 * step creates a group, appends lines and then assigns them. The flat variant passes explicit ids
 * instead and feeds the work list.
 */
#include "GroupDrawings.h"

#include <string>

#include "BenchHost.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace benchhost {

namespace {
constexpr int kLinesPerGroup = 10;
constexpr int kChildren = 99;
} // namespace

AcDbObjectIdArray AppendLines(int n) {
    AcDbObjectIdArray ids;
    AcDbBlockTableRecord* ms = nullptr;
    AcDbDatabase* db = acDocManager->curDocument()->database();
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return ids;
    for (int i = 0; i < n; ++i) {
        // Every call starts again at y = 0, so lines from separate calls lie on top of each other.
        auto* line = new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0));
        AcDbObjectId id;
        if (ms->appendAcDbEntity(id, line) == Acad::eOk) {
            ids.append(id);
            line->close();
        } else {
            delete line;
        }
    }
    ms->close();
    return ids;
}

// Clearing first keeps entities that were already pending out of the first group. With n = 250,
// two full trees of 100 groups are made, then a top with 49 children: 2500 lines.
void BuildGroupTree(GroupManager* gm, int n) {
    gm->ClearNewEntities();
    int made = 0;
    for (int t = 0; made < n; ++t) {
        gm->SetRootGroup(false);
        gm->CreateNewGroup((L"Top " + std::to_wstring(t)).c_str(), nullptr, false);
        const AcDbObjectId top = gm->GetActualGroupDictId();
        AppendLines(kLinesPerGroup);
        gm->AddNewEntitiesToActualGroup(false);
        ++made;
        for (int c = 0; c < kChildren && made < n; ++c, ++made) {
            // Back to the top group before each child, so that children become siblings rather
            // than nesting ever deeper.
            gm->SetNewActualGroup(top, false);
            gm->CreateNewGroup((L"Part " + std::to_wstring(c)).c_str(), nullptr, false);
            AppendLines(kLinesPerGroup);
            gm->AddNewEntitiesToActualGroup(false);
        }
    }
    gm->SetRootGroup(false);
}

// size must be above zero, as the loop steps and divides by it. With 25 ids and size 10, G0 and G1
// get ten each and G2 the last five.
bool GroupLines(const AcDbObjectIdArray& ids, int size) {
    GroupManager* gm = TheGroupMgr();
    if (!gm) return false;
    for (int first = 0; first < ids.length(); first += size) {
        const std::wstring name = L"G" + std::to_wstring(first / size);
        gm->CreateNewGroup(name.c_str(), nullptr, false);
        AcDbObjectIdArray members;
        for (int i = first; i < first + size && i < ids.length(); ++i)
            members.append(ids[i]);
        gm->AssignEntitiesToGroup(members, AcDbObjectId());
        gm->SetRootGroup(false);
    }
    gm->ClearNewEntities();
    return true;
}

bool GroupedWorkList(int n, int size) {
    const AcDbObjectIdArray ids = NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(1, 10.0 * i, 0)); });
    if (ids.length() != n) return false;
    AcadDb* db = TheAcadDb();
    if (!db || !GroupLines(ids, size)) return false;
    // Grouping is switched on before the list is filled, and the final count confirms that all n
    // lines arrived.
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
    db->AddToWorkList(&ids);
    return db->NumWorkListEntities() == n;
}

} // namespace benchhost
