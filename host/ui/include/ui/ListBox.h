// The list box control class (ui/Controls.h has the other controls).
#pragma once

#include "ui/Wnd.h"

// Declares list box operations on top of CWnd: entries are addressed by index and carry a text, a
// selection state and a pointer-sized data value, and the class adds no data members for them.
class CListBox : public CWnd {
public:
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int after, LPCTSTR text) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
};
