/*
 * Builds the palette window around one settings object: the bar loads the settings when its window
 * is created, hands their address to both pages of the sheet, and saves them when the window is
 * destroyed. The sheet owns the pages and lays out the active one inside its tab control, while
 * the bar places the sheet below its two buttons. Refresh goes to whichever page is active; the
 * settings dialog instead goes through the manager, and only when one of three compared values has
 * changed.
 */
#include "GedBar.h"

#include "FilePage.h"
#include "GedCommon.h"
#include "GedDialogs.h"
#include "GedManager.h"
#include "GroupPage.h"
#include "resource.h"
#include "ui/Resources.h"

namespace {

// The host keeps the bar's place under this tool id.
const CLSID kGedToolId = {0xBFFE8E98, 0xC51F, 0x11D4, {0xB0, 0xA1, 0x00, 0x10, 0xB5, 0x41, 0x82, 0x55}};

} // namespace

CGedSheet::CGedSheet()
    : CPropertySheet(L"GroupSheet"), m_groupPage(std::make_unique<CGroupPage>()),
      m_filePage(std::make_unique<CFilePage>()) {
    // The order of adding fixes the indexes SetActivePage takes: 0 is the group page, 1 the file
    // page.
    AddPage(m_groupPage.get());
    AddPage(m_filePage.get());
}

CGedSheet::~CGedSheet() {
    // The window goes first, while the pages are still alive; the members are destroyed only after
    // this body.
    if (m_hWnd) {
        DestroyWindow();
    }
}

void CGedSheet::OnSize(UINT type, int cx, int cy) {
    CPropertySheet::OnSize(type, cx, cy);
    CTabCtrl* tabs = GetTabControl();
    if (!tabs || !tabs->m_hWnd) {
        return;
    }
    tabs->MoveWindow(2, 2, cx - 4, cy - 4);
    if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd) {
        // With cx 250 and cy 200 the page sits at 8, 26 and measures 240 by 172, so it ends at
        // 248, 198, just where the tab control ends.
        page->MoveWindow(2 + 6, 2 + 24, cx - 4 - 6, cy - 4 - 24);
    }
}

CGedBar::CGedBar() = default;

CGedBar::~CGedBar() {
    // In this body the object is still a CGedBar, so its own OnDestroy override can run and save
    // the settings; in the base destructor it no longer could.
    if (m_hWnd) {
        DestroyWindow();
    }
}

BOOL CGedBar::Create(CWnd* parent, LPCTSTR title) {
    SetToolID(&kGedToolId);
    return CAdUiDockControlBar::Create(parent, title, 0, WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 250, 200));
}

int CGedBar::OnCreate(void* createStruct) {
    if (CAdUiDockControlBar::OnCreate(createStruct) == -1) {
        return -1;
    }
    CAcModuleResourceOverride use(GedInstance());
    m_settings.Load();
    m_sheet = std::make_unique<CGedSheet>();
    if (!m_sheet->Create(this, WS_CHILD | WS_VISIBLE, 0)) {
        return -1;
    }
    // Both pages get their windows before they are set up.
    m_sheet->SetActivePage(1);
    m_sheet->SetActivePage(0);
    // Init comes after Load, so the pages start from the loaded values.
    m_sheet->GroupPage()->Init(&m_settings);
    m_sheet->FilePage()->Init(&m_settings);
    m_refreshBitmap.LoadBitmap(IDB_REFRESH);
    m_settingsBitmap.LoadBitmap(IDB_SETTINGS);
    m_refresh.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, CRect(6, 6, 36, 36), this,
                     IDC_BTN_REFRESH);
    m_settingsButton.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, CRect(42, 6, 72, 36),
                            this, IDC_BTN_SETTINGS);
    m_refresh.SetBitmap(static_cast<HBITMAP>(m_refreshBitmap.GetSafeHandle()));
    m_settingsButton.SetBitmap(static_cast<HBITMAP>(m_settingsBitmap.GetSafeHandle()));
    return 0;
}

void CGedBar::OnDestroy() {
    m_settings.Save();
    CAdUiDockControlBar::OnDestroy();
}

void CGedBar::OnSize(UINT type, int cx, int cy) {
    CAdUiDockControlBar::OnSize(type, cx, cy);
    if (m_sheet && m_sheet->m_hWnd) {
        m_sheet->MoveWindow(3, 40, cx - 6, cy - 43);
    }
    if (m_refresh.m_hWnd) {
        m_refresh.SetWindowPos(nullptr, 6, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_settingsButton.SetWindowPos(nullptr, 42, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

void CGedBar::GetFloatingMinSize(long* width, long* height) {
    if (width) {
        *width = 200;
    }
    if (height) {
        *height = 125;
    }
}

BOOL CGedBar::OnCommand(WPARAM wp, LPARAM lp) {
    switch (LOWORD(wp)) {
    case IDC_BTN_REFRESH:
        OnRefresh();
        return TRUE;
    case IDC_BTN_SETTINGS:
        OnSettings();
        return TRUE;
    default:
        return CAdUiDockControlBar::OnCommand(wp, lp);
    }
}

void CGedBar::OnRefresh() {
    if (!m_sheet) {
        return;
    }
    if (m_sheet->GetActivePage() == m_sheet->GroupPage()) {
        m_sheet->GroupPage()->RefreshSelected();
    } else if (m_sheet->GetActivePage() == m_sheet->FilePage()) {
        m_sheet->FilePage()->RefreshSelected();
    }
}

void CGedBar::OnSettings() {
    CAcModuleResourceOverride use(GedInstance());
    CGedConfigDlg dlg(this);
    dlg.SetSettings(m_settings);
    if (dlg.DoModal() != IDOK) {
        return;
    }
    const CCrvnGedConfiguration before = m_settings;
    // Overwrites the object in place, so the address given to the pages in OnCreate stays good.
    dlg.GetSettings(m_settings);
    if (before.m_baseFolder != m_settings.m_baseFolder ||
        before.m_onlyFoldersWithFiles != m_settings.m_onlyFoldersWithFiles ||
        before.m_checkTvxExtension != m_settings.m_checkTvxExtension) {
        if (GedManager* ged = TheGedManager()) {
            ged->RefreshFileTree();
        }
    }
}
