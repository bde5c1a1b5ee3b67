/*
 * Turns what happens in a page's lists into calls of the page's own handlers. OnNotify reports a
 * newly selected row through OnRowSelected; the Delete key and the edit menu act on lists
 * registered with MakeDeletable and lead to DeleteSelectedRow, which removes the row and then
 * calls OnRowDeleted. NotifyChanged passes a command id to the application, and FindOrAppendRow
 * gives pages the row for a number.
 */
#include "ConfigPage.h"

#include <algorithm>

#include "MainDlg.h"
#include "PageHelpers.h"
#include "resource.h"
#include "ui/Menu.h"

using namespace pages;

void CConfigPage::NotifyChanged() {
    if (CConfiguratorApp* app = ConfiguratorApp()) app->OnAppCommand(ID_EDIT_DELETE);
}

BOOL CConfigPage::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr) {
        const int id = static_cast<int>(hdr->idFrom);
        const bool deletable = std::any_of(m_deletable.begin(), m_deletable.end(),
                                           [id](const auto& entry) { return entry.first == id; });
        if (hdr->code == LVN_ITEMCHANGED) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
            // Passes a row on when it goes from unselected to selected; losing the selection or
            // gaining the focus changes state too, but is no selection.
            if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
                OnRowSelected(id, nm->iItem);
        } else if (deletable && hdr->code == LVN_KEYDOWN) {
            if (reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey == VK_DELETE) DeleteSelectedRow(id);
            return TRUE;
        } else if (deletable && hdr->code == NM_RCLICK) {
            CMenu menu;
            if (menu.LoadMenu(IDR_EDIT_MENU)) {
                if (CMenu* popup = menu.GetSubMenu(0)) {
                    POINT p{};
                    GetCursorPos(&p);
                    const UINT chosen = static_cast<UINT>(popup->TrackPopupMenu(
                        TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, this));
                    // "&Löschen" belongs to the list: it deletes the selected row.
                    if (chosen == ID_EDIT_DELETE) DeleteSelectedRow(id);
                }
            }
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CSheetPage::OnNotify(wp, lp, result);
}

void CConfigPage::DeleteSelectedRow(int listId) {
    for (const auto& [id, list] : m_deletable) {
        if (id != listId) continue;
        const int row = SelectedRow(*list);
        if (row < 0) return;
        list->DeleteItem(row);
        OnRowDeleted(listId);
        return;
    }
}

int CConfigPage::FindOrAppendRow(CListCtrl& list, int number) {
    const CString key = Decimal(number);
    // Compares the texts, not the numbers: 5 matches "5" but not "05", which then gets a row of
    // its own.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == key) return i;
    return list.InsertItem(list.GetItemCount(), key);
}
