/*
 * Gives the pages a right-click profile menu and passes commands and the cancel question on beyond
 * the page. The menu's choice is sent to the page as WM_COMMAND, so it runs through OnCommand: the
 * page first, then the application.
 */
#include "SheetPage.h"

#include "MainDlg.h"
#include "resource.h"
#include "ui/Menu.h"

BOOL CSheetPage::OnCommand(WPARAM wp, LPARAM lp) {
    if (CPropertyPage::OnCommand(wp, lp)) return TRUE;
    // The framework gives the application the last chance at a command.
    if (lp == 0 && HIWORD(wp) == 0) {
        if (CConfiguratorApp* app = ConfiguratorApp(); app && app->OnAppCommand(LOWORD(wp))) return TRUE;
    }
    return FALSE;
}

void CSheetPage::OnRButtonDown(UINT, CPoint p) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_PROFILE_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    ClientToScreen(&p);
    // TPM_RETURNCMD returns the choice instead of posting it; 0 means the menu was dismissed.
    const UINT id = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, this));
    if (id != 0) SendMessage(WM_COMMAND, id, 0);
}

BOOL CSheetPage::OnQueryCancel() {
    CMainDlg* sheet = dynamic_cast<CMainDlg*>(Sheet());
    return sheet ? sheet->QueryClose() : TRUE;
}
