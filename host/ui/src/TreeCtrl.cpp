/*
 * Implements the tree control's item functions on the ControlState that StateOf gives for the
 * window. Nodes are found by handle in treeNodes, while their order lives in lists of handles:
 * roots for the top level and children in each node, so inserting or deleting must change both.
 * Selection and scroll position are handles too and are cleared when their item goes. Hit testing,
 * item rectangles and scrolling share the state's line lists and a line height of 16. Functions
 * that need the state report a missing one as FALSE, null, zero or empty text.
 */
#include "ui/TreeCtrl.h"

#include <algorithm>

#include "UiInternal.h"
#include "win/CodePage.h"

namespace {

// The tree node `h` of tree control w, or null.
ui::TreeNode* NodeOf(const CWnd* w, HTREEITEM h) {
    ui::ControlState* s = ui::StateOf(w);
    return s ? s->node(h) : nullptr;
}

// The list that holds the children of parent; null and TVI_ROOT both mean the top level. Null
// comes back for an unknown parent. The pointer leads into the state itself, so edits through it
// change the tree.
std::vector<HTREEITEM>* Siblings(ui::ControlState* s, HTREEITEM parent) {
    if (!parent || parent == TVI_ROOT) {
        return &s->roots;
    }
    ui::TreeNode* n = s->node(parent);
    return n ? &n->children : nullptr;
}

// Erases the node and everything below it, children first. It does not take h out of its parent's
// list; DeleteItem does that before calling.
void RemoveTree(ui::ControlState* s, HTREEITEM h) {
    ui::TreeNode* n = s->node(h);
    if (!n) {
        return;
    }
    const std::vector<HTREEITEM> kids = n->children;
    for (HTREEITEM k : kids) {
        RemoveTree(s, k);
    }
    // Selection and scroll position must not keep a handle whose node is gone.
    if (s->treeSelection == h) {
        s->treeSelection = nullptr;
    }
    if (s->treeFirstVisible == h) {
        s->treeFirstVisible = nullptr;
    }
    s->treeNodes.erase(h);
}

std::vector<HTREEITEM> LinesInView(const ui::ControlState* s) {
    return s ? s->linesInView() : std::vector<HTREEITEM>();
}

// The sibling after (next) or before item, or null.
HTREEITEM SiblingOf(const CWnd* w, HTREEITEM item, bool next) {
    ui::ControlState* s = ui::StateOf(w);
    const ui::TreeNode* n = s ? s->node(item) : nullptr;
    if (!n) {
        return nullptr;
    }
    const std::vector<HTREEITEM>* level = Siblings(s, n->parent);
    auto it = std::find(level->begin(), level->end(), item);
    if (it == level->end()) {
        return nullptr;
    }
    if (next) {
        // The ends of the level are checked first, so neither the end iterator nor one before the
        // beginning is read.
        return it + 1 != level->end() ? *(it + 1) : nullptr;
    }
    return it != level->begin() ? *(it - 1) : nullptr;
}

} // namespace

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selImage, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selImage;
    return InsertItem(&ins);
}

// The other two overloads fill a TVINSERTSTRUCTW and end here. The result is null when the state,
// the structure or the parent is missing, and the tree is then unchanged.
HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW* ins) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s || !ins) {
        return nullptr;
    }
    std::vector<HTREEITEM>* level = Siblings(s, ins->hParent);
    if (!level) {
        return nullptr;
    }
    ui::TreeNode n;
    const TVITEMW& it = ins->item;
    n.text = (it.mask & TVIF_TEXT) && it.pszText ? it.pszText : L"";
    // Top-level items store null as their parent, so walks up the tree end there and GetParentItem
    // returns null for them.
    n.parent = ins->hParent == TVI_ROOT ? nullptr : ins->hParent;
    n.data = (it.mask & TVIF_PARAM) ? static_cast<DWORD_PTR>(it.lParam) : 0;
    // Only the bits named in stateMask count; with an empty mask the item starts with no state.
    n.state = (it.mask & TVIF_STATE) ? (it.state & it.stateMask) : 0;
    n.image = (it.mask & TVIF_IMAGE) ? it.iImage : 0;
    // Without a selected image of its own the item shows its normal image in both cases.
    n.selImage = (it.mask & TVIF_SELECTEDIMAGE) ? it.iSelectedImage : n.image;
    // A negative hint means that nothing was said about children, and ItemHasChildren then goes by
    // the real ones.
    n.childrenHint = (it.mask & TVIF_CHILDREN) ? it.cChildren : -1;
    // Handles are made from a counter and are not addresses: a counter of 5 gives the handle 80.
    // DeleteAllItems leaves the counter alone, so handles from before it are not given out again.
    HTREEITEM h = reinterpret_cast<HTREEITEM>(s->nextTreeItem++ * 16);
    std::size_t pos = level->size();
    if (ins->hInsertAfter == TVI_FIRST) {
        pos = 0;
    } else if (ins->hInsertAfter == TVI_SORT) {
        pos = 0;
        // Equal texts are passed over, so a new item lands after those that match it without
        // regard to case: "BETA" goes behind "beta". The scan stops at the first greater text and
        // so expects a level that is already sorted.
        while (pos < level->size() && win::CompareNoCase(s->node((*level)[pos])->text, n.text) <= 0) {
            ++pos;
        }
    } else if (ins->hInsertAfter != TVI_LAST) {
        auto it2 = std::find(level->begin(), level->end(), ins->hInsertAfter);
        // An insert-after handle that is not in this level leaves pos at the end, so the item is
        // appended.
        if (it2 != level->end()) {
            pos = static_cast<std::size_t>(it2 - level->begin()) + 1;
        }
    }
    level->insert(level->begin() + static_cast<std::ptrdiff_t>(pos), h);
    s->treeNodes.emplace(h, std::move(n));
    return h;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return FALSE;
    }
    // Null is treated like TVI_ROOT, so passing a null handle empties the whole tree.
    if (item == TVI_ROOT || item == nullptr) {
        return DeleteAllItems();
    }
    ui::TreeNode* n = s->node(item);
    if (!n) {
        return FALSE;
    }
    // Unlinks the item while its node still exists, since the parent has to be read from it.
    // Leaving the handle in the list would give later walks an item without a node.
    std::vector<HTREEITEM>* level = Siblings(s, n->parent);
    if (level) {
        level->erase(std::remove(level->begin(), level->end(), item), level->end());
    }
    RemoveTree(s, item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return FALSE;
    }
    s->treeNodes.clear();
    s->roots.clear();
    s->treeSelection = nullptr;
    s->treeFirstVisible = nullptr;
    return TRUE;
}

// Counts the nodes at all levels, including those under collapsed items.
UINT CTreeCtrl::GetCount() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? static_cast<UINT>(s->treeNodes.size()) : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    ui::ControlState* s = ui::StateOf(this);
    return s && !s->roots.empty() ? s->roots.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return nullptr;
    }
    // Null and TVI_ROOT ask for the first top-level item, so a walk of the tree can start from
    // either.
    if (item == TVI_ROOT || item == nullptr) {
        return GetRootItem();
    }
    const ui::TreeNode* n = s->node(item);
    return n && !n->children.empty() ? n->children.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    return SiblingOf(this, item, true);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    return SiblingOf(this, item, false);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n ? n->parent : nullptr;
}

// The root, caret, first visible and drop highlight codes ignore item; the others start from it.
// An unlisted code gives null.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    switch (code) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_NEXT:
        return GetNextSiblingItem(item);
    case TVGN_PREVIOUS:
        return GetPrevSiblingItem(item);
    case TVGN_PARENT:
        return GetParentItem(item);
    case TVGN_CHILD:
        return GetChildItem(item);
    case TVGN_CARET:
        return GetSelectedItem();
    case TVGN_FIRSTVISIBLE:
        return GetFirstVisibleItem();
    case TVGN_DROPHILITE:
        return GetDropHilightItem();
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    // A positive hint lets an item count as a parent before its children have been inserted.
    return n && (!n->children.empty() || n->childrenHint > 0) ? TRUE : FALSE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n ? CString(n->text) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->text = text ? text : L"";
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n ? n->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->data = data;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    ui::ControlState* s = ui::StateOf(this);
    const ui::TreeNode* n = s ? s->node(item) : nullptr;
    if (!n) {
        return 0;
    }
    UINT st = n->state;
    // The selected bit is added from treeSelection as well, so the selected item reports it even
    // if its stored state lacks it.
    if (item == s->treeSelection) {
        st |= TVIS_SELECTED;
    }
    return st & mask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    // Bits outside mask keep their value. With state 0x1020, new state 0x2000 and mask 0xF000 the
    // result is 0x2020.
    n->state = (n->state & ~mask) | (state & mask);
    return TRUE;
}

// On failure both output values are left as they were.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selImage) const {
    const ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    image = n->image;
    selImage = n->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selImage) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->image = image;
    n->selImage = selImage;
    return TRUE;
}

// Fills only the fields that mask asks for, for the item named by hItem; the rest of the structure
// stays as the caller set it.
BOOL CTreeCtrl::GetItem(TVITEMW* item) const {
    ui::ControlState* s = ui::StateOf(this);
    const ui::TreeNode* n = s && item ? s->node(item->hItem) : nullptr;
    if (!n) {
        return FALSE;
    }
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        ui::CopyTruncated(n->text, item->pszText, static_cast<std::size_t>(item->cchTextMax));
    }
    if (item->mask & TVIF_PARAM) {
        item->lParam = static_cast<LPARAM>(n->data);
    }
    if (item->mask & TVIF_STATE) {
        // An empty stateMask is taken as a request for all state bits.
        item->state = GetItemState(item->hItem, item->stateMask ? item->stateMask : 0xFFFFFFFF);
    }
    if (item->mask & TVIF_IMAGE) {
        item->iImage = n->image;
    }
    if (item->mask & TVIF_SELECTEDIMAGE) {
        item->iSelectedImage = n->selImage;
    }
    if (item->mask & TVIF_CHILDREN) {
        // Real children give 1, whatever their number. Otherwise a positive hint is passed on, and
        // a hint of -1 or 0 gives 0.
        item->cChildren = n->children.empty() ? (n->childrenHint > 0 ? n->childrenHint : 0) : 1;
    }
    return TRUE;
}

// The counterpart of GetItem: only the fields in mask are written. A null text pointer leaves the
// text as it is, whereas SetItemText turns null into an empty text.
BOOL CTreeCtrl::SetItem(TVITEMW* item) {
    ui::ControlState* s = ui::StateOf(this);
    ui::TreeNode* n = s && item ? s->node(item->hItem) : nullptr;
    if (!n) {
        return FALSE;
    }
    if ((item->mask & TVIF_TEXT) && item->pszText) {
        n->text = item->pszText;
    }
    if (item->mask & TVIF_PARAM) {
        n->data = static_cast<DWORD_PTR>(item->lParam);
    }
    if (item->mask & TVIF_STATE) {
        n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
    }
    if (item->mask & TVIF_IMAGE) {
        n->image = item->iImage;
    }
    if (item->mask & TVIF_SELECTEDIMAGE) {
        n->selImage = item->iSelectedImage;
    }
    if (item->mask & TVIF_CHILDREN) {
        n->childrenHint = item->cChildren;
    }
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    // The low two bits hold the action, and any further flags in code are ignored here. What is
    // neither expand nor toggle collapses the item.
    bool expand = (code & 0x3) == TVE_EXPAND;
    if ((code & 0x3) == TVE_TOGGLE) {
        expand = !(n->state & TVIS_EXPANDED);
    }
    n->state = expand ? (n->state | TVIS_EXPANDED) : (n->state & ~TVIS_EXPANDED);
    return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    ui::ControlState* s = ui::StateOf(this);
    // Null is accepted and clears the selection; a handle without a node is refused before
    // anything changes.
    if (!s || (item && !s->node(item))) {
        return FALSE;
    }
    // The old item loses its bit before the new one gains it. In the other order, selecting the
    // same item again would leave it without the bit.
    if (ui::TreeNode* o = s->node(s->treeSelection)) {
        o->state &= ~TVIS_SELECTED;
    }
    s->treeSelection = item;
    if (ui::TreeNode* n = s->node(item)) {
        n->state |= TVIS_SELECTED;
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? s->treeSelection : nullptr;
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return FALSE;
    }
    // Visits each node, so afterwards the flag is on the given item alone. Null or an unknown
    // handle just removes the highlight.
    for (auto& [h, n] : s->treeNodes) {
        n.state = h == item ? (n.state | TVIS_DROPHILITED) : (n.state & ~TVIS_DROPHILITED);
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return nullptr;
    }
    // The highlight is kept only as a state bit in the nodes, so it disappears with a deleted item
    // and needs no handle to be cleared.
    for (const auto& [h, n] : s->treeNodes) {
        if (n.state & TVIS_DROPHILITED) {
            return h;
        }
    }
    return nullptr;
}

namespace {

// Expands the ancestors of item; its index among the shown lines, or -1.
int ShowLineOf(ui::ControlState* s, HTREEITEM item, std::vector<HTREEITEM>& lines) {
    ui::TreeNode* n = s ? s->node(item) : nullptr;
    if (!n) {
        return -1;
    }
    // The ancestors must be expanded before the lines are collected, or an item under a collapsed
    // parent would be missing from them. The item's own expanded state is not touched.
    for (HTREEITEM p = n->parent; p; p = s->node(p) ? s->node(p)->parent : nullptr) {
        if (ui::TreeNode* pn = s->node(p)) {
            pn->state |= TVIS_EXPANDED;
        }
    }
    lines = s->visibleLines();
    const auto it = std::find(lines.begin(), lines.end(), item);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// Derives the scroll position from two lengths: with 10 lines in all and 7 from the first visible
// one onward, the top line is 3. This relies on linesInView running to the end of the list and not
// stopping at the window's lower edge.
int TopLine(const ui::ControlState* s, const std::vector<HTREEITEM>& lines) {
    const std::vector<HTREEITEM> inView = s->linesInView();
    return inView.empty() ? 0 : static_cast<int>(lines.size() - inView.size());
}

} // namespace

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    ui::ControlState* s = ui::StateOf(this);
    std::vector<HTREEITEM> lines;
    const int line = ShowLineOf(s, item, lines);
    // Also covers a missing state, for which ShowLineOf returns -1, so s is valid from here on.
    if (line < 0) {
        return FALSE;
    }
    // Scrolls only as far as needed: an item above the view comes to the top, one below it to the bottom.
    const int top = TopLine(s, lines);
    const int count = static_cast<int>(GetVisibleCount());
    if (line < top) {
        s->treeFirstVisible = item;
    } else if (line >= top + count) {
        s->treeFirstVisible = lines[static_cast<std::size_t>(line - count + 1)];
    }
    return TRUE;
}

// Changes only the scroll position and, through ShowLineOf, the expansion of the ancestors; the
// selection stays as it is.
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM item) {
    ui::ControlState* s = ui::StateOf(this);
    std::vector<HTREEITEM> lines;
    const int line = ShowLineOf(s, item, lines);
    if (line < 0) {
        return FALSE;
    }
    // Near the end the view scrolls no further than its last line allows.
    const int last = std::max(0, static_cast<int>(lines.size()) - static_cast<int>(GetVisibleCount()));
    const int top = std::min(line, last);
    // The top of the list is stored as null, the same value that DeleteAllItems leaves.
    s->treeFirstVisible = top == 0 ? nullptr : lines[static_cast<std::size_t>(top)];
    return TRUE;
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    const ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return nullptr;
    }
    const std::vector<HTREEITEM> lines = s->linesInView();
    return lines.empty() ? nullptr : lines.front();
}

// Sorts one level only, the top one for null or TVI_ROOT, and not the levels below. Only handles
// change places, so those held by callers remain valid.
BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
    ui::ControlState* s = ui::StateOf(this);
    std::vector<HTREEITEM>* level = s ? Siblings(s, item) : nullptr;
    if (!level) {
        return FALSE;
    }
    // The stable sort keeps items whose texts differ only in case in their present order.
    std::stable_sort(level->begin(), level->end(), [s](HTREEITEM a, HTREEITEM b) {
        return win::CompareNoCase(s->node(a)->text, s->node(b)->text) < 0;
    });
    return TRUE;
}

// The check mark is the state image index in bits 12 to 15: 2 is checked, 1 unchecked. An item
// with index 0 has no check image and also gives FALSE.
BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}

// Stores only the pointer, so the list must outlive its use by the control. The previous list is
// returned, which lets the caller restore or free it.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int type) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return nullptr;
    }
    CImageList*& slot = type == static_cast<int>(TVSIL_STATE) ? s->stateImages : s->normalImages;
    CImageList* old = slot;
    slot = list;
    return old;
}

CImageList* CTreeCtrl::GetImageList(UINT type) const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? (type == TVSIL_STATE ? s->stateImages : s->normalImages) : nullptr;
}

HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const {
    const std::vector<HTREEITEM> lines = LinesInView(ui::StateOf(this));
    const int line = p.y >= 0 ? static_cast<int>(p.y / 16) : -1;
    // Only the height decides: x is not looked at, so a point beside the text hits the item as
    // well.
    const bool hit = line >= 0 && line < static_cast<int>(lines.size());
    if (flags) {
        *flags = hit ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
    }
    return hit ? lines[static_cast<std::size_t>(line)] : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL) const {
    const std::vector<HTREEITEM> lines = LinesInView(ui::StateOf(this));
    auto it = std::find(lines.begin(), lines.end(), item);
    // An item under a collapsed parent or scrolled off above the view is not among the lines and
    // has no rectangle.
    if (it == lines.end() || !rect) {
        return FALSE;
    }
    RECT client{};
    GetClientRect(&client);
    // Uses the same 16 per line as HitTest, so the two must change together: the item at index 3
    // covers y from 48 to 64 across the full client width.
    const LONG y = static_cast<LONG>(it - lines.begin()) * 16;
    *rect = RECT{0, y, client.right, y + 16};
    return TRUE;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM) {
    return nullptr;
}

UINT CTreeCtrl::GetVisibleCount() const {
    RECT client{};
    GetClientRect(&client);
    // Counts whole lines only: a client height of 100 gives 6. The minimum of 1 matters to
    // EnsureVisible, where a count of 0 could index past the last line.
    return static_cast<UINT>(std::max<LONG>(1, client.bottom / 16));
}
