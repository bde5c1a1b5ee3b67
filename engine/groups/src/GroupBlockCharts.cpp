// Group blocks and back, the group's origin, the attributes of its block
// reference, and the edit of a placed variant part through the variant-parts
// plug-in's edit command.
#include "engine/groups/GroupCharts.h"

#include <cwchar>
#include <memory>
#include <string>

#include "GroupSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "db/resbuf.h"
#include "ed/aced.h"

namespace {

// The name of the block a block reference inserts begins with "$KELMON":
// a placed variant part.
bool IsVariantPartReference(const AcDbObjectId& id) {
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcDbObjectId blockId = ref->blockTableRecord();
    ref->close();
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) return false;
    const ACHAR* name = nullptr;
    block->getName(name);
    const bool part = name && std::wcsncmp(name, L"$KELMON", 7) == 0;
    block->close();
    return part;
}

// "unzulässiges Element!"
constexpr int kNoPartText = 360;

AcDbObjectId OwnerOf(const AcDbObjectId& id) {
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    const AcDbObjectId owner = obj->ownerId();
    obj->close();
    return owner;
}

// While it lives, the given group (when not null) is the actual group, so
// that a block reference made a group lands there; then the actual group is
// the one before again. No change is reported: the user's actual group does
// not change.
class ActualGroupFor {
public:
    ActualGroupFor(GroupManager* groups, const AcDbObjectId& group)
        : m_groups(groups), m_before(groups->GetActualGroupDictId()) {
        if (group.isNull() || group == m_before) return;
        m_groups->SetNewActualGroup(group, false);
        m_set = true;
    }
    ~ActualGroupFor() {
        if (m_set) m_groups->SetNewActualGroup(m_before, false);
    }
    ActualGroupFor(const ActualGroupFor&) = delete;
    ActualGroupFor& operator=(const ActualGroupFor&) = delete;

private:
    GroupManager* m_groups;
    AcDbObjectId m_before;
    bool m_set = false;
};

// The entity the request names by its handle ("cv 1000 101 <handle>", as
// the variant-parts plug-in sends the entity it was given): null when the
// arguments name none.
AcDbObjectId NamedEntity() {
    AcApdrafterDocManagerReactor* docs = AcApdrafterDocManagerReactor::Instance();
    CommandDispatcher* dispatcher = docs ? docs->GetCurrentDispatcher() : nullptr;
    if (!dispatcher) return AcDbObjectId();
    const std::wstring args = dispatcher->TakeChartArgs();
    if (args.empty() || args.size() > 16 ||
        args.find_first_not_of(L"0123456789ABCDEFabcdef") != std::wstring::npos)
        return AcDbObjectId();
    ads_name name = {0, 0};
    AcDbObjectId id;
    if (acdbHandEnt(args.c_str(), name) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk)
        return AcDbObjectId();
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
    ent->close();
    return id;
}

} // namespace

ActionBlockRef2Group::ActionBlockRef2Group() : ActionSelEntity(L"INSERT", 1, 1, 0, 0) {}

int ActionBlockRef2Group::Perform(InputData* input) {
    const int picked = ActionSelEntity::Perform(input);
    if (picked == kNextState && !input->m_ids->isEmpty()) {
        const AcDbObjectIdArray ids = *input->m_ids;
        if (AskYesNo(282, 1) == 1) {
            GroupManager* groups = grpsteps::Groups();
            for (const AcDbObjectId& id : ids)
                groups->BlockRef2Group(id);
        } else {
            for (const AcDbObjectId& id : ids)
                grpsteps::HighlightEntity(id, false);
        }
    }
    input->ResetAll();
    return picked;
}

ActionGroup2BlockRef::ActionGroup2BlockRef() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionGroup2BlockRef::Perform(InputData* input) {
    return grpsteps::AskedTopGroup(
        *this, input, [] { return AskYesNo(284, 1); },
        [](GroupManager* groups, const AcDbObjectId& top) { groups->Group2BlockRef(top); });
}

ActionGroupAttrChange::ActionGroupAttrChange() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionGroupAttrChange::Perform(InputData* input) {
    AcDbObjectId top;
    const int picked = grpsteps::PickTopGroup(*this, input, top);
    if (!top.isNull()) {
        AcDbObjectId block;
        grpsteps::Groups()->GetGroupBlockRef(top, block);
        AcadDb* adb = TheAcadDb();
        ads_name name = {0, 0};
        if (!adb || !adb->BlockRefHasAttributes(block))
            acedAlert(DrafterText(288).c_str());
        else if (acdbGetAdsName(name, block) == Acad::eOk)
            acedCommandS(RTSTR, L"_ddatte", RTENAME, name, RTNONE);
    }
    input->ResetAll();
    return picked;
}

ActionGroupSetOrigin1::ActionGroupSetOrigin1() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionGroupSetOrigin1::Perform(InputData* input) {
    grpsteps::GroupModeOn();
    const int picked = ActionSelEntity::Perform(input);
    if (picked != kNextState) {
        input->ResetAll();
        return picked;
    }
    if (input->m_ids->isEmpty()) return kNextState;
    const AcDbObjectId last = input->m_ids->last();
    GroupManager* groups = grpsteps::Groups();
    const AcDbObjectId top = last.isNull() ? AcDbObjectId() : groups->GetTopGroup(last);
    if (top.isNull()) {
        input->ResetAll();
        return kStayState;
    }
    groups->HighlightGroup(top, true);
    groups->SetGroupChanged(top, GroupManager::kGroupPicked);
    AcGePoint3d origin = AcGePoint3d::kOrigin;
    groups->GetGroupOrigin(top, origin);
    input->m_ids->append(top);
    input->m_points->append(origin);
    return kNextState;
}

int ActionGroupSetOrigin2::Perform(InputData* input) {
    if (input->m_points->length() > 1 && !input->m_ids->isEmpty()) {
        const AcDbObjectId group = input->m_ids->last();
        AcGePoint3d origin = input->m_points->last();
        GroupManager* groups = grpsteps::Groups();
        // A marker on a locked, frozen or off layer stays where it is.
        if (!groups->OriginHeldByLayer(group)) {
            groups->SetGroupOrigin(group, &origin, nullptr);
            groups->TurnGroupOriginIntoUcs(group);
        }
        groups->HighlightGroup(group, false);
    }
    input->ResetAll();
    return kNextState;
}

ActionEditKMDGroup::ActionEditKMDGroup() : ActionSelEntity(L"", 0, 0, 0, 0) {}

int ActionEditKMDGroup::Perform(InputData* input) {
    grpsteps::GroupModeOn();
    // An entity named by the request is edited instead of one picked, once:
    // the chart then ends.
    const AcDbObjectId named = NamedEntity();
    int picked = kNextState;
    if (named.isNull()) {
        picked = ActionSelEntity::Perform(input);
    } else {
        input->m_ids->removeAll();
        input->m_ids->append(named);
    }
    if (picked == kNextState && !input->m_ids->isEmpty()) {
        GroupManager* groups = grpsteps::Groups();
        const AcDbObjectId first = input->m_ids->first();
        AcDbObjectId target;
        bool converted = false;
        // The group the part lies in (inside a group the user made around
        // it): the part made a group again goes back there.
        AcDbObjectId home;
        // The block definitions of the part before the edit: those the edit
        // leaves unused go with it.
        AcDbObjectIdArray replaced;
        // The name the user gave the part's group ("" when it has the
        // part's own): the part made a group again keeps it.
        std::wstring kept;
        if (IsVariantPartReference(first)) {
            target = first;
            // A part's block reference inside a group the user made around
            // it: the part that replaces it goes back there.
            home = groups->GetGroup(first);
            if (home == groups->GetRootGroupDictId()) home.setNull();
            AcDbBlockReference* ref = nullptr;
            if (acdbOpenObject(ref, first, AcDb::kForRead) == Acad::eOk) {
                replaced.append(ref->blockTableRecord());
                ref->close();
            }
        } else {
            const AcDbObjectId part = groups->GetPartGroup(first);
            if (!part.isNull()) {
                converted = true;
                home = OwnerOf(part);
                std::unique_ptr<ACHAR[]> shown(groups->GetGroupName(part));
                groups->CollectGroupBlocks(part, replaced);
                // The part goes to the edit as the group block made of it.
                if (groups->Group2BlockRef(part) == Acad::eOk) target = groups->GetLastNewEntity();
                if (shown && !target.isNull()) {
                    const std::wstring own = groups->PartGroupName(target);
                    if (!own.empty() && own != shown.get()) kept = shown.get();
                }
                AcDbBlockReference* ref = nullptr;
                if (!target.isNull() && acdbOpenObject(ref, target, AcDb::kForRead) == Acad::eOk) {
                    replaced.append(ref->blockTableRecord());
                    ref->close();
                }
            }
        }
        // What is neither a placed part nor the group of one is said so, and
        // nothing is changed.
        if (target.isNull() && !converted) acutPrintf(L"\n%ls", DrafterText(kNoPartText).c_str());
        ads_name name = {0, 0};
        if (!target.isNull() && acdbGetAdsName(name, target) == Acad::eOk) {
            const AcDbObjectId before = groups->GetLastNewEntity();
            resbuf* args = acutBuildList(RTSTR, L"C:FKELMONDAEDIT", RTENAME, name, 0);
            resbuf* result = nullptr;
            acedInvoke(args, &result);
            acutRelRb(args);
            if (result) acutRelRb(result);
            // Only a part the edit placed anew is scaled (and grouped); after
            // a cancelled or failed edit the converted part is a group again,
            // at its size.
            const AcDbObjectId after = groups->GetLastNewEntity();
            ActualGroupFor actual(groups, home);
            if (!after.isNull() && after != before) {
                // The dimensions on the part go to the part that replaced it,
                // a group's or a block's alike.
                groups->HandOverPartLinks(target, after);
                groups->CreateKMDGroup(converted, kept.empty() ? nullptr : kept.c_str());
                groups->EraseUnusedBlocks(replaced);
                // A block reference stays one: it joins the group itself.
                if (!converted && !home.isNull()) {
                    AcDbObjectIdArray part;
                    part.append(after);
                    if (groups->AssignEntitiesToGroup(part, home) == Acad::eOk)
                        groups->RemoveFromNewEntities(after);
                }
            } else if (converted)
                groups->BlockRef2Group(target, kept.empty() ? nullptr : kept.c_str());
        }
    }
    input->ResetAll();
    return named.isNull() ? picked : kAbortChart;
}

BlockRef2GroupChart::BlockRef2GroupChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionBlockRef2Group, 285).List()) {}
Group2BlockRefChart::Group2BlockRefChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionGroup2BlockRef, 286).List()) {}
GroupAttrChangeChart::GroupAttrChangeChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionGroupAttrChange, 287).List()) {}
GroupSetOriginChart::GroupSetOriginChart()
    : ChartAction(1, new InputData,
                  grpsteps::StateList()
                      .Pick(new ActionGroupSetOrigin1, 289)
                      .Jig(new ActionGroupSetOrigin2, 290)
                      .List()) {}
GroupSetOriginChart2::GroupSetOriginChart2(InputData* input)
    : ChartAction(0, input, grpsteps::StateList().Jig(new ActionGroupSetOrigin2, 290).List()) {}
EditKMDGroupChart::EditKMDGroupChart()
    : ChartAction(1, new InputData, grpsteps::StateList().Pick(new ActionEditKMDGroup, 329).List()) {}
