// Part references of groups and the add-on's balloons and parts lists, made
// through the mechanical companion bridge and the add-on's commands.
#include <cwchar>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvFormat.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "CvOpen.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbExtents.h"
#include "ed/AcApDocManager.h"
#include "ed/AcApLongTransactionManager.h"
#include "ed/aced.h"
#include "ui/MessageBox.h"
#include "ui/UiTypes.h"

namespace {

constexpr int kMsgReplacePartRef = 324;
constexpr int kMsgCreatePartRef = 325;
constexpr int kMsgGroupColorOn = 326;
constexpr int kMsgEndGroupColor = 327;
// Returned by the methods here that need the companion when IsAvailable(1) says it is not there.
constexpr Acad::ErrorStatus kNoCompanion = static_cast<Acad::ErrorStatus>(2);
// Added on each side of the selection window, in current UCS units: a lone reference at x = 10
// gets a window from 7 to 13.
constexpr double kBalloonMargin = 3.0;
// Bounds the recursion of the tree walks below. The starting group has depth 0, and children of a
// group deeper than this are not descended into.
constexpr int kMaxTreeDepth = 10000;

bool AskYes(const std::wstring& text) {
    return AfxMessageBox(text.c_str(), MB_YESNO) == IDYES;
}

// The output starts as a copy of the input, so a failed conversion hands back the world
// coordinates. The last argument false marks a point rather than a direction, so the UCS origin
// counts as well as its axes.
AcGePoint3d ToUcs(const AcGePoint3d& p) {
    ads_point in = {p.x, p.y, p.z};
    ads_point out = {p.x, p.y, p.z};
    acdbWcs2Ucs(in, out, false);
    return AcGePoint3d(out[0], out[1], out[2]);
}

// The child group dictionaries of a group, in key order.
std::vector<AcDbObjectId> ChildrenOf(AcDbDictionary* dict) {
    std::vector<AcDbObjectId> out;
    for (const auto& [folded, entry] : dict->entries()) {
        (void)folded;
        // The class is read from the id, so entries need not be opened to tell dictionaries from
        // records; ids without a class and erased ones are left out.
        AcRxClass* cls = entry.id.objectClass();
        if (cls && !entry.id.isErased() && cls->isDerivedFrom(AcDbDictionary::desc()))
            out.push_back(entry.id);
    }
    return out;
}

// GetGroupName hands over a buffer that has to be freed with delete[]. A null name becomes an
// empty string.
std::wstring ShownName(GroupManager& gm, AcDbDictionary* dict) {
    ACHAR* name = gm.GetGroupName(dict);
    std::wstring text = name ? name : L"";
    delete[] name;
    return text;
}

// The group's dictionary open for read and its record for write; when
// either cannot be had the dictionary is closed again and `record` is null.
Acad::ErrorStatus OpenGroupForPartRef(GroupManager& gm, const AcDbObjectId& group, AcDbDictionary*& dict,
                                      CvGroup*& record) {
    // Cleared before the first return, so callers can test the record alone: a null record means
    // nothing is left open for them to close.
    record = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, group, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    es = gm.GetGroupRecord(dict, record, AcDb::kForWrite);
    if (es != Acad::eOk || !record) {
        dict->close();
        record = nullptr;
    }
    return es;
}

// Asks the companion for a part reference (or to take `existing` over) at
// the group's origin under its shown name; the record keeps what was made.
// `es` becomes the record's status when the companion made one.
bool MakePartRef(GroupManager& gm, AcDbDictionary* dict, CvGroup* record, const AcDbObjectId& existing,
                 AcDbObjectId& made, Acad::ErrorStatus& es) {
    // The world origin is the starting value should GetOrigin not set one.
    AcGePoint3d origin(0, 0, 0);
    record->GetOrigin(origin);
    const std::wstring name = ShownName(gm, dict);
    if (FAILED(TheCVMUtils()->CreatePartRef(origin, name.c_str(), existing, made))) return false;
    es = record->SetPartRef(made);
    return true;
}

} // namespace

int GroupManager::IsCVMAvailable(int prompt) {
    return TheCVMUtils()->IsAvailable(prompt);
}

// Reports whether the group's record holds a part reference and hands it out. Both the dictionary
// and the record are opened for read only, and both are closed again before returning.
bool GroupManager::HasPartRef(const AcDbObjectId& group, AcDbObjectId& out) {
    // Every early return below thus leaves a null id in out, not the caller's earlier value.
    out.setNull();
    // Without the companion the user is told why no group has a reference.
    if (!TheCVMUtils()->IsAvailable(1)) return false;
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, group, AcDb::kForRead) != Acad::eOk) return false;
    CvGroup* record = nullptr;
    bool has = false;
    if (GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk && record) {
        has = record->GetPartRef(out);
        record->close();
    }
    dict->close();
    return has;
}

// Gives one group a part reference, replacing one it already has only if the user agrees. A newly
// made part is opened for editing at once, while one taken over through existing is not. Declining
// the question changes nothing and returns the status of opening the group.
Acad::ErrorStatus GroupManager::CreatePartRef(const AcDbObjectId& group, const AcDbObjectId& existing) {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    AcDbDictionary* dict = nullptr;
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = OpenGroupForPartRef(*this, group, dict, record);
    if (!record) return es;
    AcDbObjectId present;
    // The question is reached only when a reference is present, because the test stops at the
    // first true operand.
    if (!record->GetPartRef(present) || AskYes(CvMessageText(kMsgReplacePartRef))) {
        AcDbObjectId made;
        if (MakePartRef(*this, dict, record, existing, made, es) && existing.isNull())
            TheCVMUtils()->EditPartRef(made);
    }
    record->close();
    dict->close();
    return es;
}

// Edits the group's part reference and offers to create it first if there is none.
Acad::ErrorStatus GroupManager::EditPartRef(const AcDbObjectId& group) {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    AcDbDictionary* dict = nullptr;
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = OpenGroupForPartRef(*this, group, dict, record);
    if (!record) return es;
    AcDbObjectId ref;
    if (!record->GetPartRef(ref) && AskYes(CvMessageText(kMsgCreatePartRef))) {
        AcDbObjectId made;
        MakePartRef(*this, dict, record, AcDbObjectId(), made, es);
    }
    // Read again because the reference may have been made just above. If the user declined or the
    // companion failed, there is still none and no editor opens.
    if (record->GetPartRef(ref)) TheCVMUtils()->EditPartRef(ref);
    record->close();
    dict->close();
    return es;
}

Acad::ErrorStatus GroupManager::ErasePartRef(const AcDbObjectId& group) {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    AcDbDictionary* dict = nullptr;
    CvGroup* record = nullptr;
    const Acad::ErrorStatus es = OpenGroupForPartRef(*this, group, dict, record);
    if (!record) return es;
    record->ErasePartRef();
    record->close();
    dict->close();
    return es;
}

// ---------------------------------------------------------------- trees

void GroupManager::CollectPartRefsByName(AcDbDictionary* dict, int depth) {
    // Fills m_textMap with shown names and part references for CreatePartRefsInTree to look up.
    // Children are visited before the group itself, so a nested group's reference wins over that
    // of an ancestor with the same name. The dictionary passed in stays open for the caller to
    // close.
    if (depth > kMaxTreeDepth) return;
    for (const AcDbObjectId& id : ChildrenOf(dict)) {
        AcDbDictionary* child = nullptr;
        if (acdbOpenObject(child, id, AcDb::kForRead) != Acad::eOk) continue;
        CollectPartRefsByName(child, depth + 1);
        child->close();
    }
    CvGroup* record = nullptr;
    if (GetGroupRecord(dict, record, AcDb::kForRead) != Acad::eOk || !record) return;
    AcDbObjectId ref;
    if (record->GetPartRef(ref)) {
        const std::wstring name = ShownName(*this, dict);
        // The first reference found for a name is kept. The id is stored as decimal text, which
        // CreatePartRefsInTree turns back with stoll and fromOldId.
        if (!m_textMap->count(name)) (*m_textMap)[name] = std::to_wstring(ref.asOldId());
    }
    record->close();
}

// Makes references for a tree from the bottom up. It closes the dictionary it is given on every
// path, unlike CollectPartRefsByName. The returned status concerns this group alone, as results of
// nested calls are dropped.
Acad::ErrorStatus GroupManager::CreatePartRefsInTree(AcDbDictionary* dict, bool recursive, bool leafsOnly,
                                                     bool useExisting, int depth) {
    if (!dict) return Acad::eInvalidInput;
    bool hasChildren = false;
    for (const AcDbObjectId& id : ChildrenOf(dict)) {
        AcDbDictionary* child = nullptr;
        if (acdbOpenObject(child, id, AcDb::kForRead) != Acad::eOk) continue;
        hasChildren = true;
        // Without recursion, one child that opens is enough to show that the group is no leaf, so
        // the search stops there.
        if (!recursive || depth > kMaxTreeDepth) {
            child->close();
            break;
        }
        // The nested call closes child itself.
        CreatePartRefsInTree(child, true, leafsOnly, useExisting, depth + 1);
    }
    // The root group never gets a reference, whatever the settings; with leafsOnly, neither does a
    // group that has children.
    if ((leafsOnly && hasChildren) || dict->objectId() == m_rootGroup) {
        dict->close();
        return Acad::eOk;
    }
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = GetGroupRecord(dict, record, AcDb::kForWrite);
    if (es != Acad::eOk || !record) {
        dict->close();
        return es;
    }
    AcDbObjectId present;
    // A reference already there is kept without asking the user, unlike in CreatePartRef.
    if (record->GetPartRef(present)) {
        record->close();
        dict->close();
        return Acad::eAlreadyPresent;
    }
    AcGePoint3d origin(0, 0, 0);
    record->GetOrigin(origin);
    const std::wstring name = ShownName(*this, dict);
    AcDbObjectId existing;
    // With two groups named Bolt and no part yet, the first finds nothing, passes a null existing
    // and enters its new part in the map; the second then finds that part and passes it on as
    // existing.
    if (useExisting) {
        auto found = m_textMap->find(name);
        if (found != m_textMap->end())
            existing = AcDbObjectId::fromOldId(static_cast<Adesk::IntDbId>(std::stoll(found->second)));
    }
    AcDbObjectId made;
    es = Acad::eOk;
    if (SUCCEEDED(TheCVMUtils()->CreatePartRef(origin, name.c_str(), existing, made))) {
        es = record->SetPartRef(made);
        // Later groups of the same name stand for this part.
        if (useExisting && existing.isNull()) (*m_textMap)[name] = std::to_wstring(made.asOldId());
    }
    record->close();
    dict->close();
    return es;
}

// Starts the run over a tree of groups with the configured options. A null group means the root,
// and the caller's variable is set to the root id in that case.
Acad::ErrorStatus GroupManager::CreatePartRefs(AcDbObjectId& group) {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    if (group.isNull()) {
        Acad::ErrorStatus es = EnsureRootGroup();
        if (es != Acad::eOk) return es;
        group = m_rootGroup;
    }
    AcDbDictionary* dict = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, group, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    // The map is a member shared between runs, so names and ids from an earlier run must go before
    // this one reads it.
    m_textMap->clear();
    CvAcadDbConfig* config = TheConfigMgr();
    const bool useExisting = config->GetGrpCreatePartRefUseExisting() != 0;
    if (useExisting) {
        AcDbDictionary* root = nullptr;
        if (EnsureRootGroup() == Acad::eOk &&
            acdbOpenObject(root, m_rootGroup, AcDb::kForRead) == Acad::eOk) {
            // Collecting starts at the root even if a smaller group was chosen, so a part of the
            // same name elsewhere in the tree can be taken over.
            CollectPartRefsByName(root, 0);
            root->close();
        }
    }
    // From here the dictionary belongs to CreatePartRefsInTree, which closes it.
    return CreatePartRefsInTree(dict, config->GetGrpCreatePartRefRecursive() != 0,
                                config->GetGrpCreatePartRefLeafs() != 0, useExisting, 0);
}

// Erases references from the bottom up and, like CreatePartRefsInTree, closes the dictionary it is
// given. Statuses from the children are dropped; only this group's own is returned.
Acad::ErrorStatus GroupManager::ErasePartRefsInTree(AcDbDictionary* dict, bool recursive, int depth) {
    if (!dict) return Acad::eInvalidInput;
    if (recursive && depth <= kMaxTreeDepth) {
        for (const AcDbObjectId& id : ChildrenOf(dict)) {
            AcDbDictionary* child = nullptr;
            if (acdbOpenObject(child, id, AcDb::kForRead) == Acad::eOk)
                ErasePartRefsInTree(child, true, depth + 1);
        }
    }
    CvGroup* record = nullptr;
    Acad::ErrorStatus es = GetGroupRecord(dict, record, AcDb::kForWrite);
    // The dictionary was needed only to reach the record, which stays open on its own until its
    // reference is erased.
    dict->close();
    if (es != Acad::eOk || !record) return es;
    es = record->ErasePartRef();
    record->close();
    return es;
}

// Erases the references of one group or, if configured, of its whole tree. A null group is
// replaced by the root, also in the caller's variable.
Acad::ErrorStatus GroupManager::ErasePartRefs(AcDbObjectId& group) {
    if (group.isNull()) {
        Acad::ErrorStatus es = EnsureRootGroup();
        if (es != Acad::eOk) return es;
        group = m_rootGroup;
    }
    AcDbDictionary* dict = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(dict, group, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    return ErasePartRefsInTree(dict, TheConfigMgr()->GetGrpRemovePartRefsRecursive() != 0, 0);
}

// ---------------------------------------------------------------- balloons and lists

Acad::ErrorStatus GroupManager::CollectPartRefs(AcDbDictionary* dict, bool recursive, AcDbObjectIdArray& out,
                                                int depth) {
    // Appends the references of the children first, then the group's own. It closes the children
    // it opens but leaves the given dictionary open, so CreateBalloons closes that one itself.
    if (!dict) return Acad::eNullObjectPointer;
    Acad::ErrorStatus es = Acad::eOk;
    if (recursive && depth <= kMaxTreeDepth) {
        for (const AcDbObjectId& id : ChildrenOf(dict)) {
            AcDbDictionary* child = nullptr;
            if (acdbOpenObject(child, id, AcDb::kForRead) != Acad::eOk) continue;
            es = CollectPartRefs(child, true, out, depth + 1);
            child->close();
        }
    }
    CvGroup* record = nullptr;
    if (GetGroupRecord(dict, record, AcDb::kForRead) == Acad::eOk && record) {
        AcDbObjectId ref;
        if (record->GetPartRef(ref)) out.append(ref);
        record->close();
    }
    return es;
}

// Gathers the part references of the groups, works out a selection window around them and sends
// the balloon command with that window as text. Groups that cannot be opened are skipped, and with
// no references nothing is sent.
Acad::ErrorStatus GroupManager::CreateBalloons(const AcDbObjectIdArray& groups) {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    const bool recursive = TheConfigMgr()->GetGrpCreateBalloonsRecursive() != 0;
    AcDbObjectIdArray refs;
    for (const AcDbObjectId& id : groups) {
        AcDbDictionary* dict = nullptr;
        if (acdbOpenObject(dict, id, AcDb::kForRead) != Acad::eOk) continue;
        CollectPartRefs(dict, recursive, refs, 0);
        dict->close();
    }
    if (refs.isEmpty()) return Acad::eOk;

    // The group colour display keeps a long transaction open; the add-on
    // cannot work on the drawing meanwhile.
    if (m_document && !acapLongTransactionManager->currentLongTransactionFor(m_document).isNull()) {
        if (!AskYes(CvMessageText(kMsgGroupColorOn) + L"\n" + CvMessageText(kMsgEndGroupColor)))
            return Acad::eOk;
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite, m_document)) vars->SetGroupColor(0, true);
        // Ends the long transaction and shows every entity again.
        TheAcadDb(m_document)->SetEntityColor(0);
    }

    std::wstring text = L"_amballoon _autoall";
    // Starts out empty, with its minimum far above its maximum. If no position can be read it
    // stays so, and the distance test further down then returns before a window is built.
    AcDbExtents box;
    AcGePoint3d first;
    bool haveFirst = false;
    for (int i = 0; i < refs.length(); ++i) {
        AcGePoint3d at;
        if (FAILED(TheCVMUtils()->GetPartRefPosition(refs[i], at))) continue;
        box.addPoint(at);
        // Only the first reference's point is kept, as it is used only when that reference is the
        // sole one.
        if (i == 0) {
            first = ToUcs(at);
            haveFirst = true;
        }
    }
    // Six decimals as "%f" gives them, in a text that grows with the numbers.
    auto point = [](double x, double y) { return CvFormatFixed(x, 6) + L"," + CvFormatFixed(y, 6); };
    if (refs.length() == 1) {
        if (!haveFirst) return Acad::eOk;
        // For a point at 10,20 the corners are 7,23 and 13,17, written with six decimals.
        text += L" _w " + point(first.x - kBalloonMargin, first.y + kBalloonMargin) + L" " +
                point(first.x + kBalloonMargin, first.y - kBalloonMargin);
        // A blank in a sent command string acts as Enter: the first ends the second corner, the
        // next gives an empty answer that closes the selection. The point itself follows as the
        // next input.
        text += L"  ";
        text += point(first.x, first.y) + L" ";
    } else {
        if (box.minPoint().distanceTo(box.maxPoint()) >= 1e10) return Acad::eOk;
        // The box was gathered in world coordinates, but typed points are read in the current UCS.
        // Corners 0,0 and 50,20 there become the window -3,-3 to 53,23.
        const AcGePoint3d lo = ToUcs(box.minPoint()), hi = ToUcs(box.maxPoint());
        text += L" _w " + point(lo.x - kBalloonMargin, lo.y - kBalloonMargin) + L" " +
                point(hi.x + kBalloonMargin, hi.y + kBalloonMargin);
        text += L"  ";
    }
    // The string is only queued and runs once the application is ready for input, so the status
    // says nothing about the balloons themselves.
    return acDocManager->sendStringToExecute(acDocManager->curDocument(), text.c_str(), true, false, true);
}

Acad::ErrorStatus GroupManager::CreatePartList() {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    // The trailing blank acts as Enter and starts the command; without it the name would just
    // stand on the command line.
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"_ampartlist ", true, false, false);
    return Acad::eOk;
}

Acad::ErrorStatus GroupManager::ShowCurrentBOM() {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    // The first blank starts the command and the second gives an empty answer to its first prompt.
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"_ambom  ", true, false, false);
    return Acad::eOk;
}

// Runs the edit command on one entity as if it had been picked at the given point. That point is
// expected in world coordinates and is converted, because command input is read in the current
// UCS.
Acad::ErrorStatus GroupManager::EditPartList(const AcGePoint3d& point, const AcDbObjectId& entity) {
    if (!TheCVMUtils()->IsAvailable(1)) return kNoCompanion;
    ads_name name;
    const Acad::ErrorStatus es = acdbGetAdsName(name, entity);
    if (es != Acad::eOk) return es;
    const AcGePoint3d at = ToUcs(point);
    ads_point pick = {at.x, at.y, at.z};
    // The entity name and point between RTLB and RTLE form one pick, as an entity selection
    // returns it, and RTNONE ends the arguments. Unlike the strings sent above, acedCommandS runs
    // before this method returns.
    acedCommandS(RTSTR, L"_amedit", RTLB, RTENAME, name, RTPOINT, pick, RTLE, RTNONE);
    return Acad::eOk;
}
