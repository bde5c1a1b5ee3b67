/*
 * Runs property sheets: a window with a tab strip that shows one page at a time, modal with a row
 * of buttons or modeless without. The sheet does not own its pages; both keep plain pointers to
 * each other, which their destructors clear. A page gets its window when first shown, and pages
 * without one are skipped by apply and cancel. Page changes go through SetActivePage, which asks
 * the old page first. In a modal run, ui::RunModalLoop reaches the sheet through SheetTarget, and
 * PressButton turns buttons into OnApply or OnReset calls on the pages.
 */
#include "ui/PropertySheet.h"

#include <algorithm>
#include <vector>

#include "UiInternal.h"
#include "ui/DialogDriver.h"
#include "win/WindowRecords.h"

// --- CPropertyPage ---------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {}

BOOL CPropertyPage::OnSetActive() {
    // The first activation follows OnInitDialog, which already exchanged the data.
    if (!m_firstActive) {
        UpdateData(FALSE);
    }
    m_firstActive = false;
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    // Reads the controls into the page's members; when that fails, FALSE keeps the page active.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    // A page that overrides only OnOK therefore takes part in both OK and Apply.
    OnOK();
    m_modified = false;
    return TRUE;
}

void CPropertyPage::OnReset() {
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel() {
    return TRUE;
}

// Replaces CDialog's version, which would end the dialog; a page has to stay until its sheet
// closes.
void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// Turns the Apply button on but never off: FALSE only clears the flag, and ApplyAll disables the
// button. Before the sheet has a window just the flag changes.
void CPropertyPage::SetModified(BOOL changed) {
    m_modified = changed != FALSE;
    if (m_sheet && m_sheet->m_hWnd && changed) {
        if (HWND apply = ::GetDlgItem(m_sheet->m_hWnd, ID_APPLY_NOW)) {
            ::EnableWindow(apply, TRUE);
        }
    }
}

// The caption string goes before the template's own caption; with neither, the tab text is empty.
CString CPropertyPage::TabText() const {
    if (m_captionId) {
        if (const std::wstring* s = ui::FindString(m_captionId)) {
            return CString(*s);
        }
    }
    const ui::DialogTemplate* t = ResolveTemplate();
    return t ? CString(t->caption) : CString();
}

bool CPropertyPage::CreatePage(CWnd* sheet) {
    const ui::DialogTemplate* t = ResolveTemplate();
    if (!t) {
        return false;
    }
    if (!CreateFromTemplate(*t, sheet, true)) {
        return false;
    }
    ::SetWindowTextW(m_hWnd, TabText());
    // Pages sit below the tab strip.
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    ::MoveWindow(m_hWnd, 4, 24, r.right - r.left, r.bottom - r.top, FALSE);
    // Sent directly, so the page has been initialised before CreatePage returns and SetActivePage
    // goes on to OnSetActive.
    SendMessage(WM_INITDIALOG, 0, 0);
    return true;
}

// --- CPropertySheet ------------------------------------------------------------------

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_parent(parent), m_initialPage(selectPage) {
    if (const std::wstring* s = ui::FindString(captionId)) {
        m_caption = *s;
    }
}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : m_parent(parent), m_caption(caption ? caption : L""), m_initialPage(selectPage) {}

CPropertyPage::~CPropertyPage() {
    if (m_sheet) {
        auto& pages = m_sheet->m_pages;
        // A page may go before its sheet, which would otherwise keep a pointer to a deleted
        // object.
        pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
        m_sheet = nullptr;
    }
}

CPropertySheet::~CPropertySheet() {
    // Pages may outlive the sheet; without this their destructors would reach into a deleted one.
    for (CPropertyPage* p : m_pages) {
        p->m_sheet = nullptr;
    }
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) {
        return;
    }
    page->m_sheet = this;
    m_pages.push_back(page);
    if (m_hWnd) {
        // The page is already in the list, so its index is the count less one: the third page
        // becomes tab 2.
        m_tabs.InsertItem(GetPageCount() - 1, page->TabText());
        // A sheet that was built empty shows its first page as soon as it gets one.
        if (m_active < 0) {
            SetActivePage(0);
        }
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    // An unknown page gives -1, which the overload below ignores.
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return;
    }
    CPropertyPage* p = m_pages[static_cast<std::size_t>(index)];
    if (p->m_hWnd) {
        // OnKillActive is not called here, so what the user typed on the page is not read back.
        p->DestroyWindow();
    }
    p->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    if (m_hWnd) {
        // Filling the strip anew keeps each tab number equal to the page's index in m_pages.
        m_tabs.DeleteAllItems();
        for (int i = 0; i < GetPageCount(); ++i) {
            m_tabs.InsertItem(i, m_pages[static_cast<std::size_t>(i)]->TabText());
        }
    }
    if (m_active == index) {
        // Reset first, or SetActivePage would take an unchanged index for the page already shown
        // and do nothing. Removing page 2 of three leaves two, and min(2, 1) shows page 1.
        m_active = -1;
        if (m_hWnd && !m_pages.empty()) {
            SetActivePage(std::min(index, GetPageCount() - 1));
        }
    } else if (m_active > index) {
        // With page 2 active, removing page 0 leaves the same page active at index 1.
        --m_active;
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    // While no page is active this gives the one that would be shown first, or null if that index
    // is out of range.
    return GetPage(m_active >= 0 ? m_active : static_cast<int>(m_initialPage));
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// The old page must agree to be left and the new one must have a window before anything visible
// changes, so a failure leaves the old page shown. FALSE means a bad index, a refusal or a page
// that could not be made.
BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return FALSE;
    }
    if (!m_hWnd) {
        // Without a window the index is only remembered; Build uses it for the first page.
        m_initialPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == m_active) {
        // Asking for the page already shown succeeds without calling its OnKillActive or
        // OnSetActive.
        return TRUE;
    }
    CPropertyPage* old = GetPage(m_active);
    if (old && old->m_hWnd && !old->OnKillActive()) {
        return FALSE;
    }
    CPropertyPage* page = m_pages[static_cast<std::size_t>(index)];
    if (!page->m_hWnd && !page->CreatePage(this)) {
        return FALSE;
    }
    if (old && old->m_hWnd) {
        old->ShowWindow(SW_HIDE);
    }
    m_active = index;
    // Keeps the strip in step when the change came from code and not from a click on a tab.
    m_tabs.SetCurSel(index);
    page->ShowWindow(SW_SHOW);
    page->OnSetActive();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetTitle(LPCTSTR title, UINT) {
    m_caption = title ? title : L"";
    if (m_hWnd) {
        SetWindowText(title);
    }
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    return const_cast<CTabCtrl*>(&m_tabs);
}

// Only marks the end. The modal loop learns of it through SheetTarget::Ended, and DoModal then
// destroys the window and returns the result.
void CPropertySheet::EndDialog(int result) {
    m_ended = true;
    m_result = result;
}

// Makes the window, the tabs, the buttons of a modal sheet and then the first page. It returns
// false only when the sheet already has a window; a first page that cannot be made does not count
// as failure.
bool CPropertySheet::Build(CWnd* parent, bool modal, DWORD style, DWORD exStyle) {
    if (m_hWnd) {
        return false;
    }
    RECT r{0, 0, 420, 320};
    if (style == static_cast<DWORD>(-1)) {
        style = modal ? (WS_POPUP | WS_CAPTION | WS_SYSMENU) : (WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    }
    // Created hidden whatever the style says, and shown at the end when tabs and page are in
    // place.
    CreateWindowRecord(ui::ControlKind::Custom, L"#32770", m_caption.c_str(), style & ~WS_VISIBLE, exStyle, r,
                       parent ? parent->m_hWnd : nullptr, 0);
    // The default size, grown to hold the largest page below the tab strip
    // and the row of buttons below that.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    LONG wide = client.right, high = client.bottom;
    for (const CPropertyPage* page : m_pages) {
        if (const ui::DialogTemplate* t = page->ResolveTemplate()) {
            const RECT size = ui::DialogUnitsToPixels(0, 0, t->cx, t->cy);
            // A page of 400 by 300 pixels needs a client width of 408 and, in a modal sheet, a
            // height of 24 + 300 + 4 + 36 = 364.
            wide = std::max(wide, size.right + 8);
            high = std::max(high, 24 + size.bottom + 4 + (modal ? 36 : 0));
        }
    }
    if (wide > client.right || high > client.bottom) {
        // r is the outer size, so only the missing client pixels are added and the caption and
        // borders keep their share.
        r.right += wide - client.right;
        r.bottom += high - client.bottom;
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        ::GetClientRect(m_hWnd, &client);
    }
    ui::ControlTemplate tab;
    tab.id = AFX_IDC_TAB_CONTROL;
    tab.kind = ui::ControlKind::Tab;
    m_tabs.Attach(ui::CreateControl(m_hWnd, tab, RECT{0, 0, client.right, 24}));
    if (modal) {
        struct Btn {
            int id;
            const wchar_t* text;
        };
        // In a row at the bottom, right-aligned.
        std::vector<ui::ControlTemplate> row;
        for (const Btn& b : {Btn{IDOK, L"OK"}, Btn{IDCANCEL, L"Cancel"}, Btn{ID_APPLY_NOW, L"&Apply"},
                             Btn{IDHELP, L"Help"}}) {
            if (b.id == ID_APPLY_NOW && (m_psh.dwFlags & PSH_NOAPPLYNOW)) {
                continue;
            }
            if (b.id == IDHELP && !(m_psh.dwFlags & PSH_HASHELP)) {
                continue;
            }
            ui::ControlTemplate t;
            t.id = b.id;
            t.kind = ui::ControlKind::Button;
            t.text = b.text;
            t.style = b.id == IDOK ? BS_DEFPUSHBUTTON : 0;
            // Apply stays disabled until a page calls SetModified(TRUE).
            t.disabled = b.id == ID_APPLY_NOW;
            row.push_back(t);
        }
        // Each button takes 81 pixels, a gap of 6 and a width of 75. Three buttons in a client
        // width of 420 start at 420 - 6 - 243 = 171, so the first runs from 177 to 252 and the
        // last ends at 414.
        LONG left = client.right - 6 - static_cast<LONG>(row.size()) * 81;
        for (const ui::ControlTemplate& t : row) {
            ui::CreateControl(m_hWnd, t, RECT{left + 6, client.bottom - 30, left + 81, client.bottom - 7});
            left += 81;
        }
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        m_tabs.InsertItem(i, m_pages[static_cast<std::size_t>(i)]->TabText());
    }
    m_ended = false;
    m_result = 0;
    // Must come before SetActivePage: -1 means there is no old page to ask, and a value left from
    // an earlier run could pass for the page already shown.
    m_active = -1;
    if (!m_pages.empty()) {
        // A start page beyond the end of the list falls back to the first page.
        const int first = m_initialPage < m_pages.size() ? static_cast<int>(m_initialPage) : 0;
        SetActivePage(first);
    }
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return true;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    return Build(parent, false, style, exStyle) ? TRUE : FALSE;
}

namespace {

// Lets the modal loop drive a sheet. Enter and cancel act as the OK and Cancel buttons, so the
// pages have their say, while ForceEnd ends the sheet with IDCANCEL without asking them.
class SheetTarget : public ui::ModalTarget {
public:
    explicit SheetTarget(CPropertySheet* s) : m_sheet(s) {}
    std::wstring Title() const override { return win::WindowText(m_sheet->m_hWnd); }
    std::wstring Form() const override { return m_sheet->Form(); }
    bool Perform(const std::wstring& line, std::wstring& error) override {
        return m_sheet->PerformAction(line, error);
    }
    // A sheet whose window was destroyed some other way counts as ended too, or the loop would go
    // on without a window.
    bool Ended() const override { return m_sheet->Ended() || !IsWindow(m_sheet->m_hWnd); }
    void UserCancel() override { m_sheet->PressButton(PSBTN_CANCEL); }
    void UserEnter() override { m_sheet->PressButton(PSBTN_OK); }
    void ForceEnd() override { m_sheet->EndDialog(IDCANCEL); }

private:
    CPropertySheet* m_sheet;
};

} // namespace

// Returns -1 when there are no pages or the sheet already has a window, and otherwise the result
// given to EndDialog, or 0 if the window went away without one.
INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty() || !Build(m_parent, true, static_cast<DWORD>(-1), 0)) {
        return -1;
    }
    HWND self = m_hWnd;
    ShowWindow(SW_SHOW);
    SheetTarget target(this);
    ui::RunModalLoop(target);
    for (CPropertyPage* p : m_pages) {
        // The next run makes the pages' windows anew, and their initialisation fills them, so
        // OnSetActive must skip its first exchange again.
        p->m_firstActive = true;
    }
    if (IsWindow(self)) {
        ::DestroyWindow(self);
    }
    m_hWnd = nullptr;
    m_active = -1;
    return m_result;
}

// The active page is asked first because its controls may hold input not yet read; the others were
// read when they were left. Pages that accepted before another refused stay applied.
bool CPropertySheet::ApplyAll() {
    CPropertyPage* act = GetActivePage();
    if (act && act->m_hWnd && !act->OnKillActive()) {
        return false;
    }
    for (CPropertyPage* p : m_pages) {
        if (p->m_hWnd && !p->OnApply()) {
            // The page refused: it is shown so the user can correct it.
            SetActivePage(p);
            return false;
        }
    }
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) {
        ::EnableWindow(apply, FALSE);
    }
    return true;
}

// TRUE says that the button is known, not that the sheet has closed: when a page refuses OK or
// Cancel the sheet stays open and the answer is still TRUE.
BOOL CPropertySheet::PressButton(int button) {
    switch (button) {
    case PSBTN_OK:
        if (ApplyAll()) {
            EndDialog(IDOK);
        }
        return TRUE;
    case PSBTN_APPLYNOW:
        ApplyAll();
        return TRUE;
    case PSBTN_CANCEL: {
        // Only the active page can stop a cancel. Once it agrees, every page with a window is
        // reset before the sheet ends.
        CPropertyPage* act = GetActivePage();
        if (act && act->m_hWnd && !act->OnQueryCancel()) {
            return TRUE;
        }
        for (CPropertyPage* p : m_pages) {
            if (p->m_hWnd) {
                p->OnReset();
            }
        }
        EndDialog(IDCANCEL);
        return TRUE;
    }
    case PSBTN_HELP:
        if (CPropertyPage* act = GetActivePage()) {
            act->OnHelp();
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wp, LPARAM) {
    if (HIWORD(wp) != BN_CLICKED) {
        return FALSE;
    }
    switch (LOWORD(wp)) {
    case IDOK:
        return PressButton(PSBTN_OK);
    case IDCANCEL:
        return PressButton(PSBTN_CANCEL);
    case ID_APPLY_NOW:
        return PressButton(PSBTN_APPLYNOW);
    case IDHELP:
        return PressButton(PSBTN_HELP);
    default:
        return FALSE;
    }
}

BOOL CPropertySheet::OnNotify(WPARAM, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(AFX_IDC_TAB_CONTROL) && hdr->code == TCN_SELCHANGE) {
        const int want = m_tabs.GetCurSel();
        // The strip has already moved to the new tab when TCN_SELCHANGE arrives, so a refused
        // change has to move it back to the page still shown.
        if (!SetActivePage(want)) {
            m_tabs.SetCurSel(m_active);
        }
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

// Carries out one line of input. False means that it could not be done, and for a refused "tab"
// error gives the reason; a line that does not parse as an action is passed over as done.
bool CPropertySheet::PerformAction(const std::wstring& line, std::wstring& error) {
    ui::Action a;
    if (!ui::ParseAction(line, a)) {
        return true;
    }
    if (a.verb == L"tab") {
        wchar_t* end = nullptr;
        const long n = std::wcstol(a.target.c_str(), &end, 10);
        // The whole word must be a number: "2x" is refused because end stops at the x. An empty
        // target reads as page 0.
        if (!end || *end || n < 0 || n >= GetPageCount()) {
            error = L"No page " + a.target;
            return false;
        }
        if (!SetActivePage(static_cast<int>(n))) {
            error = L"The page cannot be left";
            return false;
        }
        return true;
    }
    if (a.verb == L"ok" || a.verb == L"cancel" || a.verb == L"apply" || a.verb == L"help") {
        // The short words become a press of the button of that name, so "ok" and "press ok" take
        // the same path below.
        a = ui::Action{L"press", a.verb, L""};
    }
    // Controls of the shown page first, then the sheet's own buttons.
    CPropertyPage* page = GetActivePage();
    // "close" and "timer" are kept for the sheet's own window, even when the page has a control of
    // the given name.
    if (page && page->m_hWnd && a.verb != L"close" && a.verb != L"timer" &&
        (a.target == L"." || ui::FindControl(page->m_hWnd, a.target))) {
        return ui::PerformControlAction(page->m_hWnd, a, error);
    }
    if (a.verb == L"press" && (a.target == L"apply" || a.target == L"ok" || a.target == L"cancel") &&
        !ui::FindControl(m_hWnd, a.target)) {
        // A modeless sheet has no buttons: act as they would.
        PressButton(a.target == L"ok" ? PSBTN_OK : a.target == L"cancel" ? PSBTN_CANCEL : PSBTN_APPLYNOW);
        return true;
    }
    return ui::PerformControlAction(m_hWnd, a, error);
}

// Describes the sheet as text: title, tabs with a star at the active one, the controls of the page
// shown, then the sheet's buttons. Two pages with the first active give: tabs: 0* "General" 1
// "View".
std::wstring CPropertySheet::Form() const {
    std::wstring out = L"\n[" + win::WindowText(m_hWnd) + L"]\n  tabs:";
    for (int i = 0; i < GetPageCount(); ++i) {
        out += L" " + std::to_wstring(i) + (i == m_active ? L"*" : L"") + L" \"" +
               m_pages[static_cast<std::size_t>(i)]->TabText().str() + L"\"";
    }
    out += L"\n";
    if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd) {
        out += ui::DescribeWindow(page->m_hWnd);
    }
    for (HWND h : win::ChildWindows(m_hWnd)) {
        ui::ControlState* s = ui::StateOf(h);
        // The tab strip and the pages are child windows too, but they were covered above, so only
        // buttons are listed here.
        if (s && s->kind == ui::ControlKind::Button) {
            out += L"  " + std::to_wstring(::GetDlgCtrlID(h)) + L"  <" + win::WindowText(h) + L">" +
                   (::IsWindowEnabled(h) ? L"" : L" (disabled)") + L"\n";
        }
    }
    return out;
}
