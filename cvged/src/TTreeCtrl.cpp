/*
 * Extends the tree control with two side tables: m_styles holds colours by item handle, m_byData
 * the handle last stored for a data value. InsertNode and CopySubtree fill m_byData.
 * FindItemByData compares the entry with the item's present data before using it, else it walks
 * the tree and stores what it finds. DeleteNode clears the styles of the subtree and leaves
 * m_byData alone, so that comparison is what weeds out entries of items that are gone.
 */
#include "TTreeCtrl.h"

#include <vector>

HTREEITEM TTreeCtrl::InsertNode(const std::wstring& text, int image, DWORD_PTR data, HTREEITEM parent,
                                HTREEITEM after) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(text.c_str());
    ins.item.iImage = image;
    ins.item.iSelectedImage = image;
    ins.item.lParam = static_cast<LPARAM>(data);
    HTREEITEM item = InsertItem(&ins);
    // Data 0 means no data: it gets no entry, and FindItemByData answers null for it. A later
    // insert with the same value takes over the entry.
    if (item && data != 0) {
        m_byData[data] = item;
    }
    return item;
}

void TTreeCtrl::SetItemTextColor(HTREEITEM item, COLORREF color) {
    m_styles[item].color = color;
}

void TTreeCtrl::ClearItemStyle(HTREEITEM item) {
    m_styles.erase(item);
}

COLORREF TTreeCtrl::GetItemTextColor(HTREEITEM item) const {
    auto it = m_styles.find(item);
    return it == m_styles.end() ? static_cast<COLORREF>(-1) : it->second.color;
}

HTREEITEM TTreeCtrl::FindInSubtree(HTREEITEM first, DWORD_PTR data) const {
    // Depth first in document order, without recursion (trees may be deep).
    std::vector<HTREEITEM> stack;
    for (HTREEITEM h = first; h; h = GetNextSiblingItem(h)) {
        stack.push_back(h);
    }
    // Reversed, so that back() is the first sibling. With roots A and B, and C and D under A, the
    // stack goes from B A to B D C, and the visits run A, C, D, B.
    std::vector<HTREEITEM> order(stack.rbegin(), stack.rend());
    while (!order.empty()) {
        HTREEITEM h = order.back();
        order.pop_back();
        if (GetItemData(h) == data) {
            return h;
        }
        std::vector<HTREEITEM> kids;
        for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) {
            kids.push_back(c);
        }
        order.insert(order.end(), kids.rbegin(), kids.rend());
    }
    return nullptr;
}

HTREEITEM TTreeCtrl::FindItemByData(DWORD_PTR data) const {
    if (data == 0) {
        return nullptr;
    }
    auto it = m_byData.find(data);
    if (it != m_byData.end()) {
        TVITEMW item{};
        item.mask = TVIF_PARAM | TVIF_HANDLE;
        item.hItem = it->second;
        if (GetItem(&item) && static_cast<DWORD_PTR>(item.lParam) == data) {
            return it->second;
        }
        m_byData.erase(it);
    }
    HTREEITEM found = FindInSubtree(GetRootItem(), data);
    if (found) {
        m_byData[data] = found;
    }
    return found;
}

bool TTreeCtrl::IsAncestor(HTREEITEM ancestor, HTREEITEM item) const {
    for (HTREEITEM p = item ? GetParentItem(item) : nullptr; p; p = GetParentItem(p)) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

HTREEITEM TTreeCtrl::CopySubtree(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) {
    int image = 0;
    int selImage = 0;
    GetItemImage(item, image, selImage);
    HTREEITEM copy = InsertItem(GetItemText(item).GetString(), image, selImage, newParent, after);
    if (!copy) {
        return nullptr;
    }
    const DWORD_PTR data = GetItemData(item);
    // The copy takes over the m_byData entry, so a lookup leads to it once the source is deleted.
    SetItemData(copy, data);
    if (data != 0) {
        m_byData[data] = copy;
    }
    SetItemState(copy, GetItemState(item, TVIS_STATEIMAGEMASK | TVIS_BOLD), TVIS_STATEIMAGEMASK | TVIS_BOLD);
    auto style = m_styles.find(item);
    if (style != m_styles.end()) {
        m_styles[copy] = style->second;
    }
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) {
        CopySubtree(c, copy, TVI_LAST);
    }
    // An open branch stays open where it goes.
    if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) {
        // This has to follow the loop above: an item without children does not expand.
        Expand(copy, TVE_EXPAND);
    }
    return copy;
}

BOOL TTreeCtrl::DeleteNode(HTREEITEM item) {
    std::vector<HTREEITEM> stack{item};
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        // Styles are keyed by handle; a record left behind would colour a new item that gets the
        // same handle value. The walk must end before DeleteItem, after which the children can't
        // be listed.
        m_styles.erase(h);
        for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) {
            stack.push_back(c);
        }
    }
    return DeleteItem(item);
}

void TTreeCtrl::ClearAll() {
    m_styles.clear();
    m_byData.clear();
    DeleteAllItems();
}

LRESULT TTreeCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MBUTTONDOWN) {
        UINT flags = 0;
        const CPoint p(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        HTREEITEM item = HitTest(p, &flags);
        if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
            // Selecting comes before the parent hears of the click, so its handler finds this node
            // selected.
            SelectItem(item);
        }
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(WM_MBUTTONDOWN, wp, lp);
        }
        return 0;
    }
    return CTreeCtrl::WindowProc(msg, wp, lp);
}
