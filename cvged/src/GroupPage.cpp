/*
 * Shows the open drawings and their groups as a tree, keeps it in step with the drawings and turns
 * mouse, menu and key input into calls of GedManager. A top node carries the document pointer as
 * item data, a group node its object id, and a placeholder 0. Branches are read late: a
 * placeholder makes a node openable, and LoadChildren replaces it with the real child groups on
 * opening. m_actualItem and m_documentItem remember the marked nodes, so nodes are removed through
 * DeleteNode, which forgets handles that go with them. Init has to run before nodes are inserted,
 * because it attaches the tree control.
 */
#include "GroupPage.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GedCommon.h"
#include "GedConfiguration.h"
#include "GedManager.h"
#include "GedNodes.h"
#include "GedBar.h"
#include "cvacaddb/GroupManager.h"
#include "ed/AcApDocManager.h"
#include "resource.h"
#include "ui/Menu.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"

namespace {

constexpr UINT_PTR kBlinkTimer = 200;
constexpr UINT kBlinkMs = 1000;
constexpr COLORREF kActualColor = RGB(255, 0, 0);
// Images of the group tree.
constexpr int kImageDocument = 0;
constexpr int kImageGroup = 2;
constexpr int kImageActual = 3;

// Inverse of DataOfGroup. The id goes through its old integer form, which fits into the item data,
// so a node can be found by comparing plain numbers.
AcDbObjectId GroupIdOf(DWORD_PTR data) {
    AcDbObjectId id;
    id.setFromOldId(static_cast<Adesk::IntDbId>(data));
    return id;
}

DWORD_PTR DataOfGroup(AcDbObjectId id) {
    return static_cast<DWORD_PTR>(id.asOldId());
}

// The action texts of the middle button with their menu commands, in the order they are compared.
struct MiddleAction {
    UINT text;
    UINT command;
};
// The first matching text wins. The three part reference texts share their commands with the
// attribute texts, because RunCommand itself chooses between the two kinds by asking for the
// bridge.
constexpr MiddleAction kMiddleActions[] = {
    {IDS_ACT_BLINK, ID_GED_BLINK},
    {IDS_ACT_ZOOM, ID_GED_ZOOM},
    {IDS_ACT_ACTUAL, ID_GED_ACTUAL},
    {IDS_ACT_EXPLODE, ID_GED_EXPLODE},
    {IDS_ACT_TOBLOCK, ID_GED_TOBLOCK},
    {IDS_ACT_RENAME, ID_GED_RENAME},
    {IDS_ACT_ORIGIN, ID_GED_ORIGIN},
    {IDS_ACT_MOVE, ID_GED_MOVE},
    {IDS_ACT_COPY, ID_GED_COPY},
    {IDS_ACT_SAVESYMBOL, ID_GED_SAVESYMBOL},
    {IDS_ACT_NEWWORKLIST, ID_GED_NEWWORKLIST},
    {IDS_ACT_WORKLIST, ID_GED_WORKLIST},
    {IDS_ACT_EDITATT, ID_GED_EDITATT},
    {IDS_ACT_CREATEATT, ID_GED_CREATEATT},
    {IDS_ACT_REMOVEATT, ID_GED_REMOVEATT},
    {IDS_ACT_EDITPARTREF, ID_GED_EDITATT},
    {IDS_ACT_CREATEPARTREF, ID_GED_CREATEATT},
    {IDS_ACT_REMOVEPARTREF, ID_GED_REMOVEATT},
    {IDS_ACT_BALLOONS, ID_GED_BALLOONS},
};

// Without a document the current one is asked. No group manager means no bridge, and the attribute
// commands are used then.
bool BridgeAvailable(AcApDocument* doc) {
    GroupManager* mgr = GedGroupManager(doc ? doc : acDocManager->curDocument());
    return mgr && mgr->IsCVMAvailable(0) != 0;
}

} // namespace

CGroupPage::CGroupPage() : CPropertyPage(IDD_GROUP_PAGE, IDS_TAB_GROUPS) {}

// A window object that still holds its handle destroys the window in its destructor. Detaching
// leaves the control to the dialog that created it.
CGroupPage::~CGroupPage() {
    if (m_tree.m_hWnd) {
        m_tree.Detach();
    }
}

BOOL CGroupPage::OnInitDialog() {
    return CPropertyPage::OnInitDialog();
}

void CGroupPage::Init(CCrvnGedConfiguration* settings) {
    m_settings = settings;
    // The control is subclassed once; a second call with the handle already attached would fail an
    // assertion in the library.
    if (!m_tree.m_hWnd) {
        m_tree.SubclassDlgItem(IDC_GROUP_TREE, this);
    }
    m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    // The order of the icons gives the image indexes, from 0 for the drawing to 3 for the actual
    // group. It has to agree with the kImage constants.
    for (UINT id : {IDI_DRAWING, IDI_SHEET, IDI_GROUP, IDI_ACTUAL}) {
        m_images.Add(LoadIconW(GedInstance(), MAKEINTRESOURCEW(id)));
    }
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_dropTarget.Register(&m_tree);
}

void CGroupPage::OnSize(UINT type, int cx, int cy) {
    CPropertyPage::OnSize(type, cx, cy);
    // Size messages can arrive before Init has attached the tree. The tree keeps a margin of 2
    // pixels on each side, so a page 200 wide gives a tree 196 wide.
    if (m_tree.m_hWnd) {
        m_tree.MoveWindow(2, 2, cx - 4, cy - 4);
    }
}

// ------------------------------------------------------------------ nodes

AcApDocument* CGroupPage::DocumentOf(HTREEITEM item) const {
    HTREEITEM top = item;
    while (top && m_tree.GetParentItem(top)) {
        top = m_tree.GetParentItem(top);
    }
    auto* doc = top ? reinterpret_cast<AcApDocument*>(m_tree.GetItemData(top)) : nullptr;
    return doc && acDocManager->isOpen(doc) ? doc : nullptr;
}

// Empty text together with item data 0 is what LoadChildren and AddNewGroup recognize as a
// placeholder. A real group node has its id as data, so the two cannot be confused.
void CGroupPage::AddPlaceholder(HTREEITEM item) {
    m_tree.InsertNode(L"", 0, 0, item, TVI_LAST);
}

// Tells whether the branch has something to show. LoadChildren returns this result, and its
// callers expand the node only when it is true. Any child counts here, a placeholder too, so the
// method is called once the old placeholder is gone.
bool CGroupPage::KeepOpenable(HTREEITEM item) {
    if (!item || m_tree.GetChildItem(item)) {
        return true;
    }
    // A node left with nothing under it is closed, with its placeholder back where its branch
    // may show something later, so that opening it reads the branch again: a group made empty
    // gets its node once it has members.
    if (IsDocumentItem(item) ||
        CRVNGroup(GroupIdOf(m_tree.GetItemData(item)), DocumentOf(item)).HasChildGroups()) {
        AddPlaceholder(item);
    }
    m_tree.Expand(item, TVE_COLLAPSE);
    return false;
}

// Brings the branch in line with the drawing and returns false when it has nothing to show. A
// branch with a placeholder or without children is filled from scratch; one loaded before is
// compared with the drawing and changed only where they differ, so open subtrees stay as they are.
bool CGroupPage::LoadChildren(HTREEITEM item) {
    HTREEITEM first = m_tree.GetChildItem(item);
    const bool placeholder = first && m_tree.GetItemData(first) == 0 && m_tree.GetItemText(first).IsEmpty();
    if (placeholder) {
        m_tree.DeleteNode(first);
    }
    // The child groups as the drawing has them now.
    std::vector<std::unique_ptr<CRVNGroup>> groups;
    AcApDocument* doc = DocumentOf(item);
    if (IsDocumentItem(item)) {
        CRVNDocument wrapper(doc);
        for (CRVNGroup* g = wrapper.FirstTopGroup(); g; g = wrapper.NextTopGroup()) {
            // The wrappers met on the walk belong to the local wrapper and end with this block.
            // New ones are made from their ids so that the list can be used after it.
            groups.push_back(std::make_unique<CRVNGroup>(g->GetId(), doc));
        }
    } else {
        CRVNGroup group(GroupIdOf(m_tree.GetItemData(item)), doc);
        for (CRVNGroup* g = group.FirstChild(); g; g = group.NextChild()) {
            groups.push_back(std::make_unique<CRVNGroup>(g->GetId(), doc));
        }
    }
    if (placeholder || !first) {
        for (auto& g : groups) {
            // InsertGroup refuses hidden groups, so the branch can stay without nodes although
            // groups were found. KeepOpenable deals with that case.
            InsertGroup(g.get(), item, false);
        }
        return KeepOpenable(item);
    }
    // Loaded before (a branch opened again, or a group that is looked for): the nodes that are
    // there stay with their subtrees, groups that got members since get their node, and nodes
    // of groups that left the branch go. No child is lost or listed twice.
    std::unordered_map<DWORD_PTR, HTREEITEM> present;
    // The nodes are collected before any change, so inserting and deleting cannot disturb the walk
    // over the siblings. Example: with nodes A and B in the tree and groups B and C in the
    // drawing, B is struck from the map, C is inserted, and A is left over and deleted.
    for (HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c)) {
        present.emplace(m_tree.GetItemData(c), c);
    }
    for (auto& g : groups) {
        auto it = present.find(DataOfGroup(g->GetId()));
        if (it != present.end()) {
            present.erase(it);
        } else {
            InsertGroup(g.get(), item, false);
        }
    }
    for (auto& [data, node] : present) {
        // Data 0 is not a group id, so such a node is not taken for a group that left the branch.
        if (data != 0) {
            DeleteNode(node);
        }
    }
    return KeepOpenable(item);
}

// Deleting a node takes its whole subtree and makes the handles invalid. The remembered handles
// are cleared first, or the next marking would work on a node that no longer exists. The actual
// group can lie anywhere below the item, while a drawing is a top node and needs only the direct
// comparison.
void CGroupPage::DeleteNode(HTREEITEM item) {
    if (!item) {
        return;
    }
    if (m_actualItem && (m_actualItem == item || m_tree.IsAncestor(item, m_actualItem))) {
        m_actualItem = nullptr;
    }
    if (m_documentItem && m_documentItem == item) {
        m_documentItem = nullptr;
    }
    m_tree.DeleteNode(item);
}

void CGroupPage::MarkItem(HTREEITEM item, bool actual) {
    // The image is given twice, once for the normal and once for the selected state, so that
    // selecting a node does not change its icon.
    m_tree.SetItemImage(item, actual ? kImageActual : kImageGroup, actual ? kImageActual : kImageGroup);
    if (actual) {
        m_tree.SetItemTextColor(item, kActualColor);
    } else {
        m_tree.ClearItemStyle(item);
    }
    // The mask limits the change to the bold flag; expansion and selection stay as they are.
    m_tree.SetItemState(item, actual ? TVIS_BOLD : 0, TVIS_BOLD);
}

// The drawing gets a placeholder without its groups being counted first. Whether there is
// something to show is found out when the node is opened. The wrapper is needed only during the
// call, since the node keeps the document pointer.
long CGroupPage::InsertDocument(CRVNDocument* doc, bool expand) {
    if (!doc || !doc->GetDocument() || !m_tree.m_hWnd) {
        return kGedFail;
    }
    HTREEITEM item = m_tree.InsertNode(doc->GetTitle(), kImageDocument,
                                       reinterpret_cast<DWORD_PTR>(doc->GetDocument()), TVI_ROOT, TVI_SORT);
    if (!item) {
        return kGedFail;
    }
    AddPlaceholder(item);
    if (expand && LoadChildren(item)) {
        m_tree.Expand(item, TVE_EXPAND);
    }
    return 0;
}

// The pointer is only compared, not followed, so the node of a drawing that is closing can still
// be found and removed.
HTREEITEM CGroupPage::FindDocumentItem(AcApDocument* doc) {
    if (!doc) {
        return nullptr;
    }
    for (HTREEITEM h = m_tree.GetRootItem(); h; h = m_tree.GetNextSiblingItem(h)) {
        if (m_tree.GetItemData(h) == reinterpret_cast<DWORD_PTR>(doc)) {
            return h;
        }
    }
    return nullptr;
}

long CGroupPage::RemoveDocument(AcApDocument* doc) {
    HTREEITEM item = FindDocumentItem(doc);
    if (!item) {
        return kGedFail;
    }
    DeleteNode(item);
    return 0;
}

long CGroupPage::UpdateDocumentTitle(AcApDocument* doc, const wchar_t* text) {
    HTREEITEM item = FindDocumentItem(doc);
    if (!item) {
        return kGedFail;
    }
    // The document is asked for its title only when the caller gives no text.
    const CString title = text ? text : doc->docTitle();
    if (m_tree.GetItemText(item) != title) {
        m_tree.SetItemText(item, title.GetString());
    }
    return 0;
}

// Adds one node below parent, but only for a group that has members or child groups. IsHidden
// comes first and reads the counts, which HasChildGroups then uses without a second read. A
// refused group gives kGedFail, which the loops in LoadChildren pass over.
long CGroupPage::InsertGroup(CRVNGroup* group, HTREEITEM parent, bool expand) {
    if (!group || !parent || group->IsHidden()) {
        return kGedFail;
    }
    HTREEITEM item =
        m_tree.InsertNode(group->GetName(), kImageGroup, DataOfGroup(group->GetId()), parent, TVI_SORT);
    if (!item) {
        return kGedFail;
    }
    // MarkActualGroup finds only nodes that are already loaded. An actual group in a branch opened
    // later gets its mark here.
    if (group->IsActual()) {
        MarkItem(item, true);
        m_actualItem = item;
    }
    if (group->HasChildGroups()) {
        AddPlaceholder(item);
    }
    if (expand && LoadChildren(item)) {
        m_tree.Expand(item, TVE_EXPAND);
    }
    return 0;
}

// Looks among the loaded nodes first. With expand set it then climbs from the group to the nearest
// loaded owner and opens the branches down from there. Example: for drawing, A, B, C with only the
// drawing's node loaded, the climb from C stores B, then A, and stops at the root; the way down
// looks for A, B and C in turn.
HTREEITEM CGroupPage::FindGroupItem(CRVNGroup* group, bool expand) {
    if (!group || group->GetId().isNull()) {
        return nullptr;
    }
    HTREEITEM found = m_tree.FindItemByData(DataOfGroup(group->GetId()));
    if (found || !expand) {
        return found;
    }
    // Not loaded yet: open the path from the drawing down to it.
    std::vector<AcDbObjectId> path;
    AcApDocument* doc = group->GetDocument();
    GroupManager* mgr = GedGroupManager(doc);
    if (!mgr) {
        return nullptr;
    }
    const AcDbObjectId root = mgr->GetRootGroupDictId();
    AcDbObjectId step = group->GetParentId();
    HTREEITEM anchor = nullptr;
    // Bounded by the depth of the tree: each step goes one owner up.
    for (int depth = 0; depth < 10000 && !step.isNull(); ++depth) {
        // The root dictionary has no node of its own; the drawing's node stands for it. The test
        // therefore comes before the search by data.
        if (step == root) {
            anchor = FindDocumentItem(doc);
            break;
        }
        if (HTREEITEM loaded = m_tree.FindItemByData(DataOfGroup(step))) {
            anchor = loaded;
            break;
        }
        path.push_back(step);
        CRVNGroup up(step, doc);
        step = up.GetParentId();
    }
    if (!anchor) {
        return nullptr;
    }
    // Open each node from the anchor down, then look for the group among the loaded children.
    auto childWith = [&](HTREEITEM parent, AcDbObjectId id) -> HTREEITEM {
        for (HTREEITEM c = m_tree.GetChildItem(parent); c; c = m_tree.GetNextSiblingItem(c)) {
            if (m_tree.GetItemData(c) == DataOfGroup(id)) {
                return c;
            }
        }
        return nullptr;
    };
    // The path was gathered from the bottom up, so it is walked in reverse. The loop has no end
    // condition because the step after the last stored owner looks for the group itself and
    // returns. With an empty path that is the first and only step.
    for (auto it = path.rbegin();; ++it) {
        const AcDbObjectId next = it == path.rend() ? group->GetId() : *it;
        const bool expanded = (m_tree.GetItemState(anchor, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        // Only an expanded branch is searched as it is. A collapsed one may be out of date and
        // goes through LoadChildren first, as does an expanded one that lacks the wanted node.
        HTREEITEM child = expanded ? childWith(anchor, next) : nullptr;
        if (!child) {
            // Opening the node loads its children, or brings a loaded branch up to date; a
            // branch with nothing to show stays closed.
            if (!LoadChildren(anchor)) {
                return nullptr;
            }
            child = childWith(anchor, next);
        }
        m_tree.Expand(anchor, TVE_EXPAND);
        if (!child || it == path.rend()) {
            return child;
        }
        anchor = child;
    }
}

// Puts a new group under the actual group, or under the marked active drawing when actual is null.
// MarkActiveDocument must have found that drawing before, since m_documentItem is the only link to
// it here.
long CGroupPage::AddNewGroup(CRVNGroup* group, CRVNGroup* actual) {
    if (!group) {
        return kGedFail;
    }
    HTREEITEM target = actual ? m_tree.FindItemByData(DataOfGroup(actual->GetId())) : m_documentItem;
    if (!target) {
        return kGedFail;
    }
    long result = 0;
    HTREEITEM first = m_tree.GetChildItem(target);
    const bool placeholder = first && m_tree.GetItemData(first) == 0 && m_tree.GetItemText(first).IsEmpty();
    // A node is inserted only where the target has no children or is open with real ones. A
    // collapsed or unread branch is left alone, because LoadChildren adds the group when it is
    // opened; inserting next to a placeholder would make a partly read branch look complete.
    if (!first || (!placeholder && (m_tree.GetItemState(target, TVIS_EXPANDED) & TVIS_EXPANDED))) {
        // A group made empty has no node yet: the target keeps a way to show it later.
        result = InsertGroup(group, target, false);
        KeepOpenable(target);
    }
    if (group->IsHidden()) {
        // A group made empty gets its node once it has members, and no report comes then: an
        // open branch that shows other groups is closed, so that opening it again reads the
        // branch and shows the group. There is no node of it to select yet.
        if (m_tree.GetChildItem(target)) {
            m_tree.Expand(target, TVE_COLLAPSE);
        }
        return result;
    }
    if (m_settings && m_settings->m_autoSelect == 1) {
        // The search may open the branch that was left alone above, so the new group can be
        // selected even though no node was inserted for it here.
        if (HTREEITEM item = FindGroupItem(group, true)) {
            m_tree.SelectItem(item);
            m_tree.SelectSetFirstVisible(item);
        }
    }
    return result;
}

long CGroupPage::RemoveGroup(CRVNGroup* group) {
    // Only the id is needed to find the node, so this also works when the group can no longer be
    // opened.
    HTREEITEM item = group ? m_tree.FindItemByData(DataOfGroup(group->GetId())) : nullptr;
    if (!item) {
        return kGedFail;
    }
    DeleteNode(item);
    return 0;
}

// GetName keeps the first name it read, so the wrapper passed in must not have read its name
// before the change.
long CGroupPage::UpdateGroupText(CRVNGroup* group) {
    HTREEITEM item = group ? m_tree.FindItemByData(DataOfGroup(group->GetId())) : nullptr;
    if (!item) {
        return kGedFail;
    }
    const std::wstring name = group->GetName();
    if (m_tree.GetItemText(item).GetString() != name) {
        m_tree.SetItemText(item, name.c_str());
    }
    return 0;
}

long CGroupPage::ExpandGroup(CRVNGroup* group) {
    HTREEITEM item = group ? m_tree.FindItemByData(DataOfGroup(group->GetId())) : nullptr;
    if (!item) {
        return kGedFail;
    }
    // A group with nothing to show stays closed, which still counts as success. Failure means only
    // that the group has no loaded node.
    if (LoadChildren(item)) {
        m_tree.Expand(item, TVE_EXPAND);
    }
    return 0;
}

// Takes the group's node out of the tree and hands its children to the parent node. The order
// matters: the children are copied first, because DeleteNode removes everything still below the
// item. The copies go under the parent, so the walk over the item's own children is not disturbed.
long CGroupPage::DissolveGroupNode(CRVNGroup* group) {
    HTREEITEM item = group ? m_tree.FindItemByData(DataOfGroup(group->GetId())) : nullptr;
    if (!item) {
        return kGedFail;
    }
    HTREEITEM parent = m_tree.GetParentItem(item);
    if (parent && m_tree.GetChildItem(item)) {
        // The children move to the parent with their subtrees, as they are shown; the parent's
        // branch is not read again (the drawing no longer has the group, so that would take the
        // node before its children are copied). A placeholder of a branch never opened goes.
        for (HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c)) {
            if (m_tree.GetItemData(c) == 0) {
                continue;
            }
            m_tree.CopySubtree(c, parent, TVI_SORT);
            // The copy has new handles, and the old subtree is about to be deleted. The actual
            // node is forgotten here and found again by its id below.
            if (c == m_actualItem || m_tree.IsAncestor(c, m_actualItem)) {
                m_actualItem = nullptr;
            }
        }
    }
    DeleteNode(item);
    // The actual group's node may have moved: mark it again where it is now.
    if (AcApDocument* doc = group->GetDocument()) {
        if (GroupManager* mgr = GedGroupManager(doc)) {
            CRVNGroup actual(mgr->GetActualGroupDictId(), doc);
            MarkActualGroup(&actual);
        }
    }
    return 0;
}

// Selects the group and scrolls to it. Without force it acts only when automatic selection is
// switched on, and doing nothing then returns 0, not a failure. Branches on the way to the group
// are opened if needed.
long CGroupPage::ShowGroup(CRVNGroup* group, bool force) {
    if (!group) {
        return kGedFail;
    }
    if (!force && !(m_settings && m_settings->m_autoSelect == 1)) {
        return 0;
    }
    // For the root group the drawing's node is shown, as the root has none of its own.
    HTREEITEM item = group->IsRoot() ? FindDocumentItem(group->GetDocument()) : FindGroupItem(group, true);
    if (!item) {
        return kGedFail;
    }
    m_tree.SelectItem(item);
    m_tree.SelectSetFirstVisible(item);
    return 0;
}

// Moves the bold mark from the old drawing to the new one. When the new drawing has no node, the
// old mark is gone all the same and m_documentItem is null, so AddNewGroup has no target without
// an actual group.
long CGroupPage::MarkActiveDocument(AcApDocument* doc) {
    if (m_documentItem) {
        m_tree.SetItemState(m_documentItem, 0, TVIS_BOLD);
    }
    m_documentItem = FindDocumentItem(doc);
    if (!m_documentItem) {
        return kGedFail;
    }
    m_tree.SetItemState(m_documentItem, TVIS_BOLD, TVIS_BOLD);
    return 0;
}

// The old mark is removed before anything else, so at most one node is remembered as actual. A
// null or root group means that no group is actual, and clearing is all there is to do. kGedFail
// means that the node is not loaded yet; InsertGroup marks it when it comes.
long CGroupPage::MarkActualGroup(CRVNGroup* group) {
    if (m_actualItem) {
        MarkItem(m_actualItem, false);
        m_actualItem = nullptr;
    }
    if (!group || group->GetId().isNull() || group->IsRoot()) {
        return 0;
    }
    HTREEITEM item = m_tree.FindItemByData(DataOfGroup(group->GetId()));
    if (!item) {
        return kGedFail;
    }
    MarkItem(item, true);
    m_actualItem = item;
    return 0;
}

// Moves the group in the drawing first and changes the tree only when that returned 0, so a
// refused move leaves the nodes as they were. The point is in client coordinates of the tree.
long CGroupPage::MoveGroupNode(CRVNGroup* group, CPoint point) {
    HTREEITEM dragged = group ? m_tree.FindItemByData(DataOfGroup(group->GetId())) : nullptr;
    if (!dragged) {
        return kGedFail;
    }
    UINT flags = 0;
    HTREEITEM target = m_tree.HitTest(point, &flags);
    // A group cannot go onto itself or below itself, which would cut the branch off from the root.
    // Dropping it on its present parent would change nothing.
    if (!target || target == dragged || m_tree.IsAncestor(dragged, target) ||
        m_tree.GetParentItem(dragged) == target) {
        return kGedFail;
    }
    GedManager* ged = TheGedManager();
    if (!ged) {
        return kGedFail;
    }
    long result = kGedFail;
    if (IsDocumentItem(target)) {
        // A move stays within one drawing. A null target group stands for the drawing's top level.
        if (DocumentOf(target) != group->GetDocument()) {
            return kGedFail;
        }
        result = ged->MoveGroupInTree(*group, nullptr);
    } else {
        CRVNGroup to(GroupIdOf(m_tree.GetItemData(target)), DocumentOf(target));
        if (to.GetDocument() != group->GetDocument()) {
            return kGedFail;
        }
        result = ged->MoveGroupInTree(*group, &to);
    }
    if (result != 0) {
        return result;
    }
    HTREEITEM first = m_tree.GetChildItem(target);
    const bool placeholder = first && m_tree.GetItemData(first) == 0;
    // Same rule as in AddNewGroup: the subtree is copied only where the target's children are
    // shown or there are none. Otherwise the node is just deleted, and opening the target reads
    // the group from the drawing.
    if (!first || (!placeholder && (m_tree.GetItemState(target, TVIS_EXPANDED) & TVIS_EXPANDED))) {
        const bool wasActual = dragged == m_actualItem || m_tree.IsAncestor(dragged, m_actualItem);
        m_tree.CopySubtree(dragged, target, TVI_SORT);
        if (wasActual) {
            m_actualItem = nullptr;
        }
    }
    DeleteNode(dragged);
    if (AcApDocument* doc = group->GetDocument()) {
        if (GroupManager* mgr = GedGroupManager(doc)) {
            // The copied node has no valid entry in m_actualItem yet, so the actual group is
            // looked up by its id and marked again.
            CRVNGroup actual(mgr->GetActualGroupDictId(), doc);
            MarkActualGroup(&actual);
        }
    }
    return 0;
}

// Rebuilds the part of the tree around the selection. For a group inside another group only the
// parent's branch is made anew; for a top group or a drawing it is the whole drawing. Afterwards
// the same group is selected again, if it can still be found.
long CGroupPage::RefreshSelected() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected) {
        return kGedFail;
    }
    AcApDocument* doc = DocumentOf(selected);
    const bool isGroup = !IsDocumentItem(selected);
    // The id is taken now because the handle of the selected node becomes invalid when its branch
    // is deleted. The search afterwards needs only the id.
    const AcDbObjectId selectedId = isGroup ? GroupIdOf(m_tree.GetItemData(selected)) : AcDbObjectId();
    HTREEITEM parent = m_tree.GetParentItem(selected);
    if (isGroup && parent && !IsDocumentItem(parent)) {
        CRVNGroup parentGroup(GroupIdOf(m_tree.GetItemData(parent)), doc);
        if (parentGroup.IsValid()) {
            // The grandparent has to be read before the parent is deleted; the new node is
            // inserted under it.
            HTREEITEM grand = m_tree.GetParentItem(parent);
            DeleteNode(parent);
            InsertGroup(&parentGroup, grand, false);
            CRVNGroup again(selectedId, doc);
            ShowGroup(&again, true);
            if (GroupManager* mgr = GedGroupManager(doc)) {
                CRVNGroup actual(mgr->GetActualGroupDictId(), doc);
                MarkActualGroup(&actual);
            }
        }
        return 0;
    }
    if (!doc) {
        return kGedFail;
    }
    DeleteNode(FindDocumentItem(doc));
    CRVNDocument wrapper(doc);
    InsertDocument(&wrapper, false);
    if (wrapper.IsActive()) {
        if (GedManager* ged = TheGedManager()) {
            ged->MarkActual(doc);
        }
    }
    if (isGroup) {
        CRVNGroup again(selectedId, doc);
        // The drawing's node was inserted closed. The forced call opens the path down to the group
        // again, whatever the automatic selection setting says.
        ShowGroup(&again, true);
    }
    return 0;
}

// ------------------------------------------------------------------ user actions

void CGroupPage::FocusToHost() {
    if (CWnd* frame = acedGetAcadFrame()) {
        frame->SetFocus();
    }
}

// A frame of 10 is used as long as no settings are set.
int CGroupPage::ZoomFrame() const {
    return m_settings ? static_cast<int>(m_settings->m_zoomFrame) : 10;
}

// Setting a timer again under the same id restarts it. A second blink after 0.6 seconds thus ends
// 1 second after the second start, not after the first.
void CGroupPage::StartBlinkTimer() {
    SetTimer(kBlinkTimer, kBlinkMs);
}

// Runs a menu command on the selected node, so mouse handlers must select the node under the
// cursor before they call it. Drawings and groups have separate switches, since the same id means
// different calls for them. An id unknown to the switch returns at once, without moving the focus.
void CGroupPage::RunCommand(UINT id) {
    GedManager* ged = TheGedManager();
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!ged || !item) {
        return;
    }
    AcApDocument* doc = DocumentOf(item);
    const bool bridge = BridgeAvailable(doc);
    bool focus = true;
    if (IsDocumentItem(item)) {
        CRVNDocument wrapper(doc);
        switch (id) {
        case ID_GED_ACTIVATE:
            ged->ActivateDocument(doc);
            focus = false;
            break;
        case ID_GED_ZOOM:
            ged->ZoomLimits(wrapper);
            break;
        case ID_GED_ACTUAL:
            ged->SwitchOffActualGroup(wrapper);
            break;
        case ID_GED_CREATEATT:
            // A null group with a document addresses the whole drawing; the group branch below
            // passes the group and a null document instead.
            bridge ? ged->CreatePartRefs(nullptr, doc, false)
                   : ged->CreateDefaultAttributes(nullptr, doc, false);
            break;
        case ID_GED_REMOVEATT:
            bridge ? ged->RemovePartRefs(nullptr, doc, false) : ged->RemoveAttributes(nullptr, doc, false);
            break;
        default:
            return; // a group command does nothing on a drawing
        }
        if (focus) {
            FocusToHost();
        }
        return;
    }
    CRVNGroup group(GroupIdOf(m_tree.GetItemData(item)), doc);
    switch (id) {
    case ID_GED_BLINK:
        // The timer that ends the blinking is started only when the blinking itself began.
        if (ged->BlinkGroup(&group, true) == 0) {
            StartBlinkTimer();
        }
        break;
    case ID_GED_ZOOM:
        ged->ZoomGroup(group, ZoomFrame());
        break;
    case ID_GED_ACTUAL:
        ged->SetActualGroup(group);
        break;
    case ID_GED_EXPLODE:
        ged->DissolveGroup(group, false);
        break;
    case ID_GED_TOBLOCK:
        ged->DissolveGroup(group, true);
        break;
    case ID_GED_RENAME:
        // This only opens the edit field; the renaming follows in OnEndLabelEdit. The focus must
        // stay in the tree, because losing it would end the edit at once.
        m_tree.EditLabel(item);
        focus = false;
        break;
    case ID_GED_ORIGIN:
        ged->ChangeOrigin(group);
        break;
    case ID_GED_MOVE:
        ged->MoveCopyGroup(group, true);
        break;
    case ID_GED_COPY:
        ged->MoveCopyGroup(group, false);
        break;
    case ID_GED_SAVESYMBOL:
        ged->SaveAsSymbol(group);
        focus = false;
        break;
    case ID_GED_NEWWORKLIST:
        ged->AddToWorkList(group, true);
        break;
    case ID_GED_WORKLIST:
        ged->AddToWorkList(group, false);
        break;
    case ID_GED_ASSIGN:
        ged->AssignWorkList(group);
        break;
    case ID_GED_EDITATT:
        // The part reference and balloon commands have their own zoom frame settings, with 50 as
        // the value when no settings are set.
        bridge ? ged->EditPartRef(group, m_settings ? static_cast<int>(m_settings->m_zoomFramePartRef) : 50)
               : ged->EditAttributes(group);
        break;
    case ID_GED_CREATEATT:
        bridge ? ged->CreatePartRefs(&group, nullptr, false)
               : ged->CreateDefaultAttributes(&group, nullptr, false);
        break;
    case ID_GED_REMOVEATT:
        bridge ? ged->RemovePartRefs(&group, nullptr, false) : ged->RemoveAttributes(&group, nullptr, false);
        break;
    case ID_GED_BALLOONS:
        if (bridge) {
            ged->CreateBalloons(group, m_settings ? static_cast<int>(m_settings->m_zoomFramePosNr) : 50,
                                false);
        }
        break;
    default:
        return;
    }
    if (focus) {
        FocusToHost();
    }
}

BOOL CGroupPage::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // A zero lp marks a menu command rather than a message from a control. Only ids from
    // ID_GED_ACTUAL to ID_GED_BALLOONS are handled, so a new command needs an id within this range
    // to reach RunCommand.
    if (id >= ID_GED_ACTUAL && id <= ID_GED_BALLOONS && lp == 0) {
        RunCommand(id);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wp, lp);
}

// Selects the node under the cursor and shows its menu. The selection is needed because the chosen
// command reaches RunCommand later, through OnCommand, and that works on the selected node.
void CGroupPage::OnRightClick() {
    CPoint screen;
    GetCursorPos(&screen);
    CPoint client = screen;
    m_tree.ScreenToClient(&client);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(client, &flags);
    if (!item || !(flags & TVHT_ONITEM)) {
        return;
    }
    m_tree.SelectItem(item);
    if (CGedBar* bar = TheGedManager() ? TheGedManager()->Bar() : nullptr; bar && !bar->IsFloating()) {
        FocusToHost();
    }
    const bool isDocument = IsDocumentItem(item);
    // The menu has to come from this module's resources, not from those of the host, so the
    // override must last until LoadMenu is done.
    CAcModuleResourceOverride use(GedInstance());
    CMenu resource;
    if (!resource.LoadMenu(isDocument ? IDR_DOCUMENT_MENU : IDR_GROUP_MENU)) {
        return;
    }
    CMenu* source = resource.GetSubMenu(0);
    // The popup is built as a copy of the resource menu, so that texts can be exchanged and
    // entries left out according to the drawing's bridge.
    CMenu popup;
    if (!source || !popup.CreatePopupMenu()) {
        return;
    }
    const bool bridge = BridgeAvailable(DocumentOf(item));
    for (int i = 0; i < source->GetMenuItemCount(); ++i) {
        const UINT id = source->GetMenuItemID(i);
        // A separator has the id 0 and is copied as such.
        if (id == 0) {
            popup.AppendMenu(MF_SEPARATOR);
            continue;
        }
        CString text;
        source->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        // With the bridge the attribute entries get the part reference texts but keep their ids;
        // RunCommand makes the same choice. Without it the balloon entry is dropped, as its
        // command does nothing then.
        if (bridge) {
            if (id == ID_GED_EDITATT && !isDocument) {
                text = GedString(IDS_ACT_EDITPARTREF);
            } else if (id == ID_GED_CREATEATT) {
                text = GedString(IDS_ACT_CREATEPARTREF);
            } else if (id == ID_GED_REMOVEATT) {
                text = GedString(IDS_ACT_REMOVEPARTREF);
            }
        } else if (id == ID_GED_BALLOONS) {
            continue;
        }
        popup.AppendMenu(MF_STRING, id, text.GetString());
    }
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CGroupPage::OnDoubleClick(LRESULT* result) {
    *result = 1; // consumed: no expanding or collapsing
    CPoint p;
    GetCursorPos(&p);
    m_tree.ScreenToClient(&p);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(p, &flags);
    if (!item || !(flags & TVHT_ONITEM)) {
        return;
    }
    m_tree.SelectItem(item);
    GedManager* ged = TheGedManager();
    if (!ged) {
        return;
    }
    // Without settings a double click still makes the group actual, while blinking and zooming
    // stay off. The three actions are independent and can all run for one click.
    const bool actual = !m_settings || m_settings->m_dblclickActual == 1;
    const bool blink = m_settings && m_settings->m_dblclickHighlight == 1;
    const bool zoom = m_settings && m_settings->m_dblclickZoom == 1;
    AcApDocument* doc = DocumentOf(item);
    if (IsDocumentItem(item)) {
        // The limits and the actual group are touched only after the drawing has been activated
        // successfully.
        if (ged->ActivateDocument(doc) == 0) {
            CRVNDocument wrapper(doc);
            if (actual) {
                ged->SwitchOffActualGroup(wrapper);
            }
            if (zoom) {
                ged->ZoomLimits(wrapper);
            }
        }
    } else {
        CRVNGroup group(GroupIdOf(m_tree.GetItemData(item)), doc);
        if (actual) {
            ged->SetActualGroup(group);
        }
        if (blink && ged->BlinkGroup(&group, true) == 0) {
            StartBlinkTimer();
        }
        if (zoom) {
            ged->ZoomGroup(group, ZoomFrame());
        }
    }
    FocusToHost();
}

// The setting holds the action's displayed text, not its id. It is compared with the loaded
// resource texts, so a stored text that matches none of them, for instance one from another
// language, runs no command.
void CGroupPage::OnMiddleClick(CPoint point) {
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(point, &flags);
    if (!item || !(flags & TVHT_ONITEM) || !m_settings || m_settings->m_middleMouseAction.empty()) {
        return;
    }
    m_tree.SelectItem(item);
    for (const MiddleAction& a : kMiddleActions) {
        if (m_settings->m_middleMouseAction == GedString(a.text).GetString()) {
            RunCommand(a.command);
            break;
        }
    }
    FocusToHost();
}

// A node is read just before it opens. One that is already expanded is not read again. When
// LoadChildren finds nothing, the result 1 stops the control from opening the node.
void CGroupPage::OnItemExpanding(NMHDR* hdr, LRESULT* result) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    *result = 0;
    if ((nm->action & TVE_EXPAND) &&
        !(m_tree.GetItemState(nm->itemNew.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) &&
        !LoadChildren(nm->itemNew.hItem)) {
        *result = 1; // nothing to show: the node stays closed and can be opened again
    }
}

void CGroupPage::OnBeginLabelEdit(NMHDR* hdr, LRESULT* result) {
    auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
    if (IsDocumentItem(di->item.hItem)) {
        *result = 1; // drawings are not renamed here
        return;
    }
    // The old text is kept so that OnEndLabelEdit can tell an unchanged name and skip the
    // renaming.
    m_editText = m_tree.GetItemText(di->item.hItem).GetString();
    *result = 0;
}

// The result stays 0, so the control does not take over the typed text by itself. After a
// successful renaming the node gets the name the group really has, which can be shorter than what
// was typed; otherwise it keeps its old text.
void CGroupPage::OnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
    auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
    *result = 0;
    if (!di->item.pszText || IsDocumentItem(di->item.hItem)) {
        return; // cancelled
    }
    // A longer name is cut by the group manager, which says so.
    const std::wstring text(di->item.pszText);
    if (text.empty() || text == m_editText) {
        return;
    }
    GedManager* ged = TheGedManager();
    CRVNGroup group(GroupIdOf(m_tree.GetItemData(di->item.hItem)), DocumentOf(di->item.hItem));
    if (ged && ged->RenameGroup(group, text) == 0) {
        // The group manager's report has set the stored name; the edit shows it too.
        m_tree.SetItemText(di->item.hItem, group.GetName().c_str());
        di->item.pszText = nullptr;
        *result = 0;
    }
}

// Drags the group out as its id and runs until the drop or cancel. The drawing's nodes cannot be
// dragged.
void CGroupPage::OnBeginDrag(NMHDR* hdr) {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    GedManager* ged = TheGedManager();
    if (!ged || !nm->itemNew.hItem || IsDocumentItem(nm->itemNew.hItem)) {
        return;
    }
    // The group's object id, 8 bytes, under the registered group format with item index 1.
    const unsigned long long raw =
        static_cast<unsigned long long>(GroupIdOf(m_tree.GetItemData(nm->itemNew.hItem)).asOldId());
    // The clipboard format passes data as a global handle, which has to be movable memory. After
    // CacheGlobalData the data source owns the block, so it is not freed here, on the early return
    // either.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(raw));
    if (!block) {
        return;
    }
    std::memcpy(GlobalLock(block), &raw, sizeof(raw));
    GlobalUnlock(block);
    COleDataSource source;
    FORMATETC fe{static_cast<CLIPFORMAT>(ged->GroupFormat()), nullptr, DVASPECT_CONTENT, 1, TYMED_HGLOBAL};
    source.CacheGlobalData(static_cast<CLIPFORMAT>(ged->GroupFormat()), block, &fe);
    // The override of the drop target has to be in place before the drag starts and is ended right
    // after it, so both calls must stay paired around DoDragDrop.
    if (!BeginOverrideDrop(&m_dropTarget)) {
        return;
    }
    m_tree.SelectDropTarget(nullptr);
    // DoDragDrop returns only when the drag is over, so m_dragging is true exactly while it runs.
    m_dragging = true;
    source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    acedEndOverrideDropTarget(&m_dropTarget);
    m_dragging = false;
    m_tree.SelectDropTarget(nullptr);
}

BOOL CGroupPage::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    LRESULT local = 0;
    // The caller may pass no result pointer. The handlers write through it without a test, so a
    // local variable takes its place then.
    LRESULT* r = result ? result : &local;
    // Notifications from controls other than the group tree go to the base class.
    if (!hdr || hdr->idFrom != IDC_GROUP_TREE) {
        return CPropertyPage::OnNotify(wp, lp, result);
    }
    switch (hdr->code) {
    case TVN_ITEMEXPANDING:
        OnItemExpanding(hdr, r);
        return TRUE;
    case NM_RCLICK:
        OnRightClick();
        *r = 1;
        return TRUE;
    case NM_DBLCLK:
        OnDoubleClick(r);
        return TRUE;
    case TVN_BEGINLABELEDIT:
        OnBeginLabelEdit(hdr, r);
        return TRUE;
    case TVN_ENDLABELEDIT:
        OnEndLabelEdit(hdr, r);
        return TRUE;
    case TVN_BEGINDRAG:
        OnBeginDrag(hdr);
        return TRUE;
    case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_F5) {
            RefreshSelected();
        }
        return TRUE;
    default:
        return CPropertyPage::OnNotify(wp, lp, result);
    }
}

void CGroupPage::OnTimer(UINT_PTR id) {
    if (id != kBlinkTimer) {
        CPropertyPage::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed. Stopping it first makes it fire once per blink;
    // the call with a null group and false then ends the blinking.
    KillTimer(kBlinkTimer);
    if (GedManager* ged = TheGedManager()) {
        ged->BlinkGroup(nullptr, false);
    }
    FocusToHost();
}

LRESULT CGroupPage::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MBUTTONDOWN) {
        // The coordinates are signed 16-bit values packed into lp. The cast to short keeps
        // negative ones: 0xFFFF becomes -1, not 65535.
        OnMiddleClick(CPoint(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))));
        return 0;
    }
    return CPropertyPage::WindowProc(msg, wp, lp);
}
