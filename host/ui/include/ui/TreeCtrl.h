// The tree view control class.
#pragma once

#include "ui/Wnd.h"

class CEdit;

struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};
using TVINSERTSTRUCT = TVINSERTSTRUCTW;

// A tree view: items with texts, data, images, state images and bold, expand
// state, selection, drop highlight and label editing (TVS_EDITLABELS).
class CTreeCtrl : public CWnd {
public:
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR text, int image, int selImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* ins);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selImage);
    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(TVITEMW* item);
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const;
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const;
    BOOL EnsureVisible(HTREEITEM item);
    // Scrolls item to the top of the view, as far as the lines below it allow.
    BOOL SelectSetFirstVisible(HTREEITEM item);
    HTREEITEM GetFirstVisibleItem() const;
    BOOL SortChildren(HTREEITEM item);
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
    CImageList* SetImageList(CImageList* list, int type);
    CImageList* GetImageList(UINT type) const;
    // Visible lines are 16 pixels high from the top of the client area, the
    // first visible item on the first.
    HTREEITEM HitTest(CPoint p, UINT* flags = nullptr) const;
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    // Starts label editing as the user would: the begin / end notifications
    // come from the next "rename" action.
    CEdit* EditLabel(HTREEITEM item);
    UINT GetVisibleCount() const;
};
