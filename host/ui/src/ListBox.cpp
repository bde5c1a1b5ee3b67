/*
 * Each method turns its call into one window message to the list box and casts the reply back to
 * the caller's type. Nothing is stored here, so contents and selection belong to the control, and
 * error replies pass through unchanged.
 */
#include "ui/ListBox.h"

#include "UiInternal.h"

int CListBox::AddString(LPCTSTR t) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
}
int CListBox::InsertString(int i, LPCTSTR t) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t)));
}
int CListBox::DeleteString(UINT i) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, i));
}
void CListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}
int CListBox::GetCount() const {
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}
int CListBox::GetCurSel() const {
    return static_cast<int>(SendMessage(LB_GETCURSEL));
}
int CListBox::SetCurSel(int i) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i)));
}
int CListBox::GetSel(int i) const {
    return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i)));
}
int CListBox::SetSel(int i, BOOL sel) {
    // The argument order differs from the other messages: the flag goes in WPARAM and the index in
    // LPARAM.
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(sel), i));
}
int CListBox::GetSelCount() const {
    return static_cast<int>(SendMessage(LB_GETSELCOUNT));
}
void CListBox::GetText(int i, CString& text) const {
    // The length is asked for first, so the helper knows the item's size before it reads the text.
    ui::ReadItemText(*this, LB_GETTEXT, i, GetTextLen(i), text);
}
int CListBox::GetTextLen(int i) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i)));
}
int CListBox::FindString(int after, LPCTSTR t) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(t)));
}
DWORD_PTR CListBox::GetItemData(int i) const {
    // DWORD_PTR is pointer-sized, so a pointer kept as item data is not cut to int.
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CListBox::SetItemData(int i, DWORD_PTR d) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
