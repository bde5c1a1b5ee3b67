// The list view control class.
#pragma once

#include "ui/Wnd.h"

using POSITION = void*;

// A list view in report mode: columns, rows with texts per column, item data,
// selection and focus states, state images (check boxes), sorting on insert.
class CListCtrl : public CWnd {
public:
    int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int col);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    int InsertItem(int item, LPCTSTR text);
    int InsertItem(int item, LPCTSTR text, int image);
    int InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM data);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemText(int item, int subItem, LPTSTR buf, int len) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    BOOL GetCheck(int item) const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL EnsureVisible(int item, BOOL partialOk);
    CImageList* SetImageList(CImageList* list, int type);
    // Rows are 16 pixels high from the top of the client area.
    int HitTest(CPoint p, UINT* flags = nullptr) const;
    using CompareFunc = int (*)(LPARAM, LPARAM, LPARAM);
    BOOL SortItems(CompareFunc compare, DWORD_PTR data);
};
