/*
 * Dock bars that remember their place in the registry, and a tabbed dialog that serves as the
 * Options dialog; both can be driven by lines of text. A bar changes sides through DockAt, which
 * moves the window, reports the new client size and saves the state that RestoreControlBar reads
 * back. The tabbed dialog creates a tab's window when SetActiveTab first shows it and passes OK,
 * Cancel and Help on to its tabs. RunOptionsDialog sends the modules recorded by
 * acedRegisterExtendedTab a message before the dialog runs, so that they can add tabs in time.
 */
#include "ui/AdUi.h"

#include <algorithm>
#include <cwchar>

#include "UiInternal.h"
#include "ed/AcRxApp.h"
#include "ed/EdSession.h"
#include "ed/HostCommand.h"
#include "ui/DialogDriver.h"
#include "ui/OptionsDialog.h"
#include "ui/PropertySheet.h"
#include "ui/WinApp.h"
#include "ui/ResourceTable.h"
#include "win/CodePage.h"
#include "win/Registry.h"
#include "win/TextCodec.h"
#include "win/GuidText.h"
#include "win/WindowRecords.h"

void InitAcUiDLL() {}

// --- dock control bar ---------------------------------------------------------------

namespace {

const wchar_t* kDockKey = L"Software\\Corvane\\Host\\DockBars";

// Gives 0 for an unknown name, which PerformAction turns into an error.
UINT SideOf(const std::wstring& name) {
    if (name == L"left") return AFX_IDW_DOCKBAR_LEFT;
    if (name == L"right") return AFX_IDW_DOCKBAR_RIGHT;
    if (name == L"top") return AFX_IDW_DOCKBAR_TOP;
    if (name == L"bottom") return AFX_IDW_DOCKBAR_BOTTOM;
    if (name == L"float") return AFX_IDW_DOCKBAR_FLOAT;
    return 0;
}

// Floating and unknown ids give 0, which no permission mask matches. DockAt therefore exempts
// floating before it asks, and unknown ids are refused.
DWORD AlignOf(UINT side) {
    switch (side) {
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    case AFX_IDW_DOCKBAR_TOP:
        return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    default:
        return 0;
    }
}

// True only for a value that exists and is a REG_DWORD. A missing value leaves `out` as the caller
// set it, so the caller's initial value serves as the default.
bool ReadDword(HKEY key, const wchar_t* name, DWORD& out) {
    DWORD type = 0;
    DWORD size = sizeof(out);
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&out), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
}

void WriteDword(HKEY key, const wchar_t* name, DWORD v) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

} // namespace

CAdUiDockControlBar::~CAdUiDockControlBar() = default;

// Fails on a bar that already has a window; DestroyWindow has to come before a second Create.
BOOL CAdUiDockControlBar::Create(CWnd* parent, LPCTSTR title, UINT id, DWORD style, const RECT& rect) {
    if (m_hWnd) {
        return FALSE;
    }
    // Kept while the bar is docked too: DockAt takes a docked bar's width or height from it.
    m_floatRect = CRect(rect);
    // The bar's own alignment bits are not window styles.
    const DWORD winStyle = (style & ~CBRS_ALIGN_ANY) | WS_CHILD;
    // Created without WS_VISIBLE so that WM_CREATE is handled before the bar can be seen. A
    // handler that returns -1 has the window destroyed and Create fail; the requested visibility
    // is applied only after that.
    CreateWindowRecord(ui::ControlKind::Custom, L"AdUiDockControlBar", title, winStyle & ~WS_VISIBLE, 0, rect,
                       parent ? parent->m_hWnd : nullptr, static_cast<int>(id));
    if (SendMessage(WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

// The GUID text names the bar's registry subkey, so it has to be set before RestoreControlBar can
// find a saved state. Null clears it, and the bar is then neither saved nor restored.
void CAdUiDockControlBar::SetToolID(const CLSID* id) {
    m_toolId = id ? win::GuidText(*id) : std::wstring();
}

// Keeps only the edge bits. With 0 the bar can still float, because DockAt does not ask for
// permission for that.
void CAdUiDockControlBar::EnableDocking(DWORD sides) {
    m_allowed = sides & CBRS_ALIGN_ANY;
}

// DockAt asks for this minimum whenever the bar floats; either pointer may be null.
void CAdUiDockControlBar::GetFloatingMinSize(long* width, long* height) {
    if (width) {
        *width = 100;
    }
    if (height) {
        *height = 60;
    }
}

void CAdUiDockControlBar::SizeChanged(CRect*, BOOL, int) {}

// Puts the bar on a side or lets it float, and saves the result. A refusal, for want of a window
// or of permission for that side, returns before anything has changed.
BOOL CAdUiDockControlBar::DockAt(UINT dockId) {
    if (!m_hWnd) {
        return FALSE;
    }
    if (dockId != AFX_IDW_DOCKBAR_FLOAT && !(m_allowed & AlignOf(dockId))) {
        return FALSE;
    }
    m_side = dockId;
    CRect r = m_floatRect;
    if (dockId == AFX_IDW_DOCKBAR_FLOAT) {
        long minW = 0;
        long minH = 0;
        GetFloatingMinSize(&minW, &minH);
        // The minimum only enlarges: an 80 x 200 bar with the minimum of 100 x 60 becomes 100 x
        // 200. The top left corner stays, and the enlarged rectangle is stored as the bar's new
        // floating size.
        r.right = r.left + std::max<LONG>(r.Width(), minW);
        r.bottom = r.top + std::max<LONG>(r.Height(), minH);
        m_floatRect = r;
    } else {
        // Docked bars take the full height (left / right) or width (top / bottom) of the screen.
        const int sw = GetSystemMetrics(SM_CXSCREEN);
        const int sh = GetSystemMetrics(SM_CYSCREEN);
        const int w = m_floatRect.Width();
        const int h = m_floatRect.Height();
        // Only the size across the edge comes from the floating rectangle. On a screen 1920 wide,
        // a bar 300 wide docked right spans x from 1620 to 1920. The default case is the bottom,
        // as the permission check has already turned unknown ids away.
        switch (dockId) {
        case AFX_IDW_DOCKBAR_LEFT:
            r = CRect(0, 0, w, sh);
            break;
        case AFX_IDW_DOCKBAR_RIGHT:
            r = CRect(sw - w, 0, sw, sh);
            break;
        case AFX_IDW_DOCKBAR_TOP:
            r = CRect(0, 0, sw, h);
            break;
        default:
            r = CRect(0, sh - h, sw, sh);
            break;
        }
    }
    // The move comes first so that GetClientRect measures the new size, which SizeChanged then
    // receives.
    MoveWindow(&r, TRUE);
    CRect client;
    GetClientRect(&client);
    SizeChanged(&client, IsFloating(), 0);
    SaveState();
    return TRUE;
}

void CAdUiDockControlBar::ShowBar(BOOL show) {
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    SaveState();
}

BOOL CAdUiDockControlBar::IsBarVisible() const {
    return IsWindowVisible();
}

// Does nothing for a bar without a tool id, since there is no subkey to write to. The floating
// rectangle is saved even while the bar is docked, so a later undocking can return to it.
void CAdUiDockControlBar::SaveState() const {
    if (m_toolId.empty()) {
        return;
    }
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kDockKey) + L"\\" + m_toolId;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return;
    }
    WriteDword(key, L"Side", m_side);
    WriteDword(key, L"Visible", IsWindowVisible() ? 1 : 0);
    // Negative positions survive the cast: -50 is stored as 0xFFFFFFCE, and the cast back to LONG
    // in RestoreControlBar gives -50 again.
    WriteDword(key, L"Left", static_cast<DWORD>(m_floatRect.left));
    WriteDword(key, L"Top", static_cast<DWORD>(m_floatRect.top));
    WriteDword(key, L"Width", static_cast<DWORD>(m_floatRect.Width()));
    WriteDword(key, L"Height", static_cast<DWORD>(m_floatRect.Height()));
    RegCloseKey(key);
}

// A saved rectangle wins over `rect`, and a saved side over `defaultDock`. The result tells
// whether a saved side was read, so it is TRUE even when the bar refused that side and went to the
// default.
BOOL CAdUiDockControlBar::RestoreControlBar(UINT defaultDock, CRect* rect) {
    if (rect) {
        m_floatRect = *rect;
    }
    HKEY key = nullptr;
    const std::wstring path = std::wstring(kDockKey) + L"\\" + m_toolId;
    DWORD side = 0;
    DWORD visible = 1;
    bool saved = false;
    if (!m_toolId.empty() &&
        RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD l = 0;
        DWORD t = 0;
        DWORD w = 0;
        DWORD h = 0;
        saved = ReadDword(key, L"Side", side);
        ReadDword(key, L"Visible", visible);
        // The rectangle is taken only when all four values are there and both sizes lie between 1
        // and 99999; otherwise the present one stays. A negative size read as a DWORD is huge and
        // fails the upper limit.
        if (ReadDword(key, L"Left", l) && ReadDword(key, L"Top", t) && ReadDword(key, L"Width", w) &&
            ReadDword(key, L"Height", h) && w > 0 && h > 0 && w < 100000 && h < 100000) {
            // The sum may wrap as a DWORD and still be right: left -50 with width 300 gives 250.
            m_floatRect = CRect(static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(l + w),
                                static_cast<LONG>(t + h));
        }
        RegCloseKey(key);
    }
    // A saved side the bar no longer allows falls back to the default.
    if (!saved || !DockAt(side)) {
        // The default can be refused as well, when EnableDocking did not allow it. Floating needs
        // no permission and is the last resort.
        if (!DockAt(defaultDock)) {
            DockAt(AFX_IDW_DOCKBAR_FLOAT);
        }
    }
    ShowWindow(visible ? SW_SHOW : SW_HIDE);
    return saved ? TRUE : FALSE;
}

// Tries the bar's own verbs first, then a property sheet inside it, then the controls of its
// children, and last the bar's own controls. A line that ParseAction turns down counts as done,
// not as an error.
bool CAdUiDockControlBar::PerformAction(const std::wstring& line, std::wstring& error) {
    ui::Action a;
    if (!ui::ParseAction(line, a)) {
        return true;
    }
    if (a.verb == L"dock") {
        const UINT side = SideOf(a.target);
        if (!side || !DockAt(side)) {
            error = L"The bar cannot dock " + a.target;
            return false;
        }
        return true;
    }
    if (a.verb == L"hide") {
        ShowBar(FALSE);
        return true;
    }
    if (a.verb == L"reveal") {
        ShowBar(TRUE);
        return true;
    }
    // A property sheet inside the bar: its tabs, its pages' timers, and its form after the bar's.
    CPropertySheet* sheet = nullptr;
    for (HWND child : win::ChildWindows(m_hWnd)) {
        // The first child that is a property sheet is kept; children of other kinds give null in
        // the cast.
        sheet = sheet ? sheet : dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(child));
    }
    if (a.verb == L"show") {
        // The bar, the sheet with its shown page, then the sheet's other pages.
        std::wstring form = ui::DescribeWindow(m_hWnd) + (sheet ? sheet->Form() : std::wstring());
        for (int i = 0; sheet && i < sheet->GetPageCount(); ++i) {
            CPropertyPage* page = sheet->GetPage(i);
            // The active page is left out because the sheet's own form already holds it; pages
            // without a window have nothing to describe.
            if (page != sheet->GetActivePage() && page->m_hWnd) {
                form += ui::DescribeWindow(page->m_hWnd, true);
            }
        }
        ui::ShowText(form);
        return true;
    }
    if (sheet && (a.verb == L"tab" || a.verb == L"timer")) {
        return sheet->PerformAction(line, error);
    }
    // Controls of the bar or of a dialog / sheet inside it.
    if (a.target != L"." && !ui::FindControl(m_hWnd, a.target)) {
        // Reached when the bar has no such control itself. The first child that holds the target,
        // directly or in one of its own children, gets the whole line; if none does, the bar
        // handles the action below.
        for (HWND child : win::ChildWindows(m_hWnd)) {
            bool inside = ui::FindControl(child, a.target) != nullptr;
            for (HWND grandChild : win::ChildWindows(child)) {
                // Hidden grandchildren are passed over, so a page that is not shown cannot catch
                // an id that the shown page also uses.
                inside = inside || (::IsWindowVisible(grandChild) && ui::FindControl(grandChild, a.target));
            }
            if (inside) {
                return ui::Perform(child, line, &error);
            }
        }
    }
    return ui::PerformControlAction(m_hWnd, a, error);
}

// Bars of other kinds are ignored.
void CMDIFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
    if (auto* dock = dynamic_cast<CAdUiDockControlBar*>(bar)) {
        dock->ShowBar(show);
    }
}

// --- tabs of the Options dialog ---------------------------------------------------------

void CAdUiTabChildDialog::OnOK() {
    // Takes over the controls' values but does not end the dialog: the tab is a page, and PressOK
    // of the main dialog does the closing.
    UpdateData(TRUE);
}

// Builds the frame's template in memory, with just the three buttons; the tabs bring their own
// templates through AddTab.
CAdUiTabMainDialog::CAdUiTabMainDialog(std::wstring caption, std::wstring dialogName)
    : m_dialogName(std::move(dialogName)) {
    ui::DialogTemplate t;
    t.caption = std::move(caption);
    t.cx = 420;
    t.cy = 300;
    for (int id : {IDOK, IDCANCEL, IDHELP}) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = ui::ControlKind::Button;
        c.text = id == IDOK ? L"OK" : id == IDCANCEL ? L"Cancel" : L"Help";
        c.style = id == IDOK ? BS_DEFPUSHBUTTON : 0;
        // IDOK is 1 and IDCANCEL is 2, but IDHELP is 9 and needs its own case. The buttons land at
        // x = 200, 270 and 340, the last ending at 400 within the width of 420.
        c.x = 200 + 70 * (id == IDHELP ? 2 : id - 1);
        c.y = 280;
        c.cx = 60;
        c.cy = 14;
        t.controls.push_back(c);
    }
    InitModalIndirect(t, nullptr);
}

// Reads every tab object, so tabs added by AddTab, which are not owned, must outlive this dialog.
// Their back pointer is cleared so that they do not keep the address of a dialog that is gone.
// Only owned tabs are deleted.
CAdUiTabMainDialog::~CAdUiTabMainDialog() {
    for (Tab& t : m_tabs) {
        if (t.dialog && t.dialog->m_hWnd) {
            t.dialog->DestroyWindow();
        }
        if (t.dialog) {
            t.dialog->m_main = nullptr;
        }
        if (t.owned) {
            delete t.dialog;
        }
    }
}

// Only records the tab; its window is made when SetActiveTab first shows it. The position in the
// list is the index that the other methods use.
BOOL CAdUiTabMainDialog::AddTab(HINSTANCE resources, UINT templateId, LPCTSTR name,
                                CAdUiTabChildDialog* tab) {
    if (!tab) {
        return FALSE;
    }
    tab->m_main = this;
    m_tabs.push_back(Tab{name ? name : L"", resources, templateId, tab, false});
    return TRUE;
}

int CAdUiTabMainDialog::GetTabIndex(const CAdUiTabChildDialog* tab) const {
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].dialog == tab) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Gives null outside the range, which includes the -1 that m_active holds before a tab is shown,
// so callers can pass m_active unchecked and test the result.
CAdUiTabChildDialog* CAdUiTabMainDialog::GetTab(int index) const {
    return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<std::size_t>(index)].dialog : nullptr;
}

CString CAdUiTabMainDialog::GetTabName(int index) const {
    return index >= 0 && index < GetTabCount() ? CString(m_tabs[static_cast<std::size_t>(index)].name)
                                               : CString();
}

// Switches the shown page; needs the dialog's window. Asking for the tab already shown succeeds
// without another activation.
BOOL CAdUiTabMainDialog::SetActiveTab(int index) {
    if (index < 0 || index >= GetTabCount() || !m_hWnd) {
        return FALSE;
    }
    if (index == m_active) {
        return TRUE;
    }
    CAdUiTabChildDialog* old = GetTab(m_active);
    if (old && old->m_hWnd) {
        // The old page's values are checked while it is still shown; if UpdateData fails, the user
        // stays on that page.
        if (!old->UpdateData(TRUE)) {
            return FALSE;
        }
        old->OnTabActivation(FALSE);
        old->ShowWindow(SW_HIDE);
    }
    Tab& t = m_tabs[static_cast<std::size_t>(index)];
    // A page is created once and later only hidden and shown, so its controls keep their contents
    // between switches.
    if (!t.dialog->m_hWnd) {
        // The tab's template lives in the module that added it.
        CAcModuleResourceOverride use(t.resources);
        t.dialog->m_nIDTemplate = t.templateId;
        const ui::DialogTemplate* tmpl = ui::FindDialog(t.templateId);
        if (!tmpl) {
            return FALSE;
        }
        // A copy, so that marking it as a child leaves the registered template as it was.
        ui::DialogTemplate child = *tmpl;
        child.child = true;
        if (!t.dialog->CreateIndirect(child, this)) {
            return FALSE;
        }
        ::SetWindowTextW(t.dialog->m_hWnd, t.name.c_str());
    }
    // Set before OnTabActivation: if the page asks for itself again from there, SetActiveTab
    // returns at once instead of activating it twice.
    m_active = index;
    t.dialog->ShowWindow(SW_SHOW);
    t.dialog->OnTabActivation(TRUE);
    return TRUE;
}

namespace {

// Lets the modal loop drive the tabbed dialog. It holds a plain pointer and lives on DoModal's
// stack, within the dialog's lifetime.
class TabMainTarget : public ui::ModalTarget {
public:
    explicit TabMainTarget(CAdUiTabMainDialog* d) : m_d(d) {}
    std::wstring Title() const override { return win::WindowText(m_d->m_hWnd); }
    std::wstring Form() const override { return m_d->Form(); }
    bool Perform(const std::wstring& line, std::wstring& error) override {
        return m_d->PerformAction(line, error);
    }
    // A destroyed window also counts as the end, as it can go without EndDialog having been
    // called.
    bool Ended() const override { return m_d->IsModalEnded() || !IsWindow(m_d->m_hWnd); }
    void UserCancel() override { m_d->PressCancel(); }
    void UserEnter() override { m_d->PressOK(); }
    // Ends the dialog without telling the tabs, unlike UserCancel, which goes through PressCancel
    // and their OnMainDialogCancel.
    void ForceEnd() override { m_d->EndDialog(IDCANCEL); }

private:
    CAdUiTabMainDialog* m_d;
};

} // namespace

// Returns -1 when there is no template or the window cannot be created, otherwise the result given
// to EndDialog.
INT_PTR CAdUiTabMainDialog::DoModal() {
    const ui::DialogTemplate* tmpl = ResolveTemplate();
    if (!tmpl || !CreateFromTemplate(*tmpl, m_pParentWnd, false)) {
        return -1;
    }
    // Kept apart from m_hWnd so that the check after the loop asks about the very window made
    // here.
    HWND self = m_hWnd;
    // Forgets the tab of an earlier run; otherwise SetActiveTab could take it as already shown and
    // create nothing.
    m_active = -1;
    int first = 0;
    if (!m_startTab.empty()) {
        wchar_t* end = nullptr;
        const long n = std::wcstol(m_startTab.c_str(), &end, 10);
        // The start tab is an index if the whole text is a number, otherwise a name compared
        // without case. "2" means index 2, while "3D" stops at the D and is looked up as a name.
        // Of equal names the last wins; an unknown name leaves 0.
        if (end && *end == L'\0') {
            first = static_cast<int>(n);
        } else {
            for (int i = 0; i < GetTabCount(); ++i) {
                if (win::EqualNoCase(m_tabs[static_cast<std::size_t>(i)].name, m_startTab)) {
                    first = i;
                }
            }
        }
    }
    if (first < 0 || first >= GetTabCount()) {
        first = 0;
    }
    SetActiveTab(first);
    ShowWindow(SW_SHOW);
    TabMainTarget target(this);
    ui::RunModalLoop(target);
    if (IsWindow(self)) {
        ::DestroyWindow(self);
    }
    return ModalResult();
}

void CAdUiTabMainDialog::PressOK() {
    // The shown tab's check reports what it finds; the dialog closes all the
    // same, and each tab decides what it keeps.
    CAdUiTabChildDialog* act = GetTab(m_active);
    if (act && act->m_hWnd) {
        act->UpdateData(TRUE);
    }
    // Tabs that were never shown have no window and are not told, so a tab cannot count on this
    // call. The same holds for PressCancel.
    for (Tab& t : m_tabs) {
        if (t.dialog->m_hWnd) {
            t.dialog->OnMainDialogOK();
        }
    }
    EndDialog(IDOK);
}

void CAdUiTabMainDialog::PressCancel() {
    for (Tab& t : m_tabs) {
        if (t.dialog->m_hWnd) {
            t.dialog->OnMainDialogCancel();
        }
    }
    EndDialog(IDCANCEL);
}

// Help that the shown tab does not handle is counted for the host instead.
void CAdUiTabMainDialog::PressHelp() {
    CAdUiTabChildDialog* act = GetTab(m_active);
    if (!act || !act->OnMainDialogHelp()) {
        ++m_hostHelp;
    }
}

bool CAdUiTabMainDialog::PerformAction(const std::wstring& line, std::wstring& error) {
    ui::Action a;
    if (!ui::ParseAction(line, a)) {
        return true;
    }
    if (a.verb == L"tab") {
        wchar_t* end = nullptr;
        const long n = std::wcstol(a.target.c_str(), &end, 10);
        // Only an index is taken here, not a name as for the start tab: "tab 1" works, "tab Files"
        // is an error because the number does not reach the end of the text.
        if (!end || *end || !SetActiveTab(static_cast<int>(n))) {
            error = L"Cannot show tab " + a.target;
            return false;
        }
        return true;
    }
    // These are the button ids as Form prints them. A press on one of them goes to the main
    // dialog, even if the shown page has a control with the same id.
    const bool own = a.target == L"1" || a.target == L"2" || a.target == L"9";
    if (a.verb == L"ok" || (a.verb == L"press" && (a.target == L"ok" || (own && a.target == L"1")))) {
        PressOK();
        return true;
    }
    if (a.verb == L"cancel" || a.verb == L"close" ||
        (a.verb == L"press" && (a.target == L"cancel" || (own && a.target == L"2")))) {
        PressCancel();
        return true;
    }
    if (a.verb == L"help" || (a.verb == L"press" && (a.target == L"help" || (own && a.target == L"9")))) {
        PressHelp();
        return true;
    }
    CAdUiTabChildDialog* act = GetTab(m_active);
    if (!act || !act->m_hWnd) {
        error = L"No tab is shown";
        return false;
    }
    return ui::PerformControlAction(act->m_hWnd, a, error);
}

// The active tab is marked with a star, as in: tabs: 0* "Files" 1 "Other". The numbers are those
// that the tab action takes.
std::wstring CAdUiTabMainDialog::Form() const {
    std::wstring out = L"\n[" + win::WindowText(m_hWnd) + L"]\n  tabs:";
    for (int i = 0; i < GetTabCount(); ++i) {
        out += L" " + std::to_wstring(i) + (i == m_active ? L"*" : L"") + L" \"" +
               m_tabs[static_cast<std::size_t>(i)].name + L"\"";
    }
    out += L"\n";
    if (CAdUiTabChildDialog* act = GetTab(m_active); act && act->m_hWnd) {
        out += ui::DescribeWindow(act->m_hWnd);
    }
    return out + L"  1 <OK>  2 <Cancel>  9 <Help>\n";
}

// --- registration for the Options dialog ---------------------------------------------------

namespace {

struct ExtendedTab {
    std::wstring appName;
    std::wstring dialogName;
    void* appId;
};

// Created on first use, so a registration works however early it comes.
std::vector<ExtendedTab>& Registrations() {
    static std::vector<ExtendedTab> r;
    return r;
}

// The host's own tabs of the Options dialog (empty pages: the host's
// settings are not modelled here).
class HostTab : public CAdUiTabChildDialog {};

} // namespace

// Must be called while the registering module is the current application, since its id is what
// RunOptionsDialog later sends to. The same module and dialog name, compared without case, is kept
// once and reported as success, so the module is not messaged twice for one dialog.
BOOL acedRegisterExtendedTab(const ACHAR* appName, const ACHAR* dialogName) {
    if (!appName || !dialogName || !*dialogName) {
        return FALSE;
    }
    void* app = acrxCurrentAppId();
    for (const ExtendedTab& t : Registrations()) {
        if (t.appId == app && win::EqualNoCase(t.dialogName, dialogName)) {
            return TRUE;
        }
    }
    Registrations().push_back(ExtendedTab{appName, dialogName, app});
    return TRUE;
}

namespace ui {

int RunOptionsDialog() {
    // The page's template goes in under the same id that AddTab gets below, which is how
    // SetActiveTab finds it.
    ui::RegisterDialog(ui::HostInstance(), 0x7F01, [] {
        ui::DialogTemplate t;
        t.caption = L"Files";
        t.cx = 401;
        t.cy = 232;
        t.child = true;
        return t;
    }());
    HostTab files; // outlives the dialog, which looks at its tabs when it goes
    CAdUiTabMainDialog dlg(L"Options", L"OptionsDialog");
    dlg.AddTab(ui::HostInstance(), 0x7F01, L"Files", &files);
    CAdUiTabExtensionManager manager(&dlg);
    for (const ExtendedTab& t : Registrations()) {
        if (win::EqualNoCase(t.dialogName, L"OptionsDialog") && t.appId) {
            // Sent before DoModal, because the start tab is chosen from the tabs present at that
            // moment.
            acrxDynamicLinker->sendTo(t.appId, AcRx::kInitDialogMsg, &manager);
        }
    }
    return static_cast<int>(dlg.DoModal());
}

} // namespace ui
