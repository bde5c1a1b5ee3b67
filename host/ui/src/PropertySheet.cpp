#include "ui/PropertySheet.h"

#include <algorithm>

#include "UiInternal.h"
#include "ui/DialogDriver.h"

// --- CPropertyPage ---------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), captionId_(captionId) {}

BOOL CPropertyPage::OnSetActive() {
    // The first activation follows OnInitDialog, which already exchanged the data.
    if (!firstActive_) {
        UpdateData(FALSE);
    }
    firstActive_ = false;
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    OnOK();
    modified_ = false;
    return TRUE;
}

void CPropertyPage::OnReset() {
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel() {
    return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed != FALSE;
    if (sheet_ && sheet_->m_hWnd && changed) {
        if (HWND apply = ::GetDlgItem(sheet_->m_hWnd, ID_APPLY_NOW)) {
            ::EnableWindow(apply, TRUE);
        }
    }
}

CString CPropertyPage::TabText() const {
    if (captionId_) {
        if (const std::wstring* s = ui::FindString(captionId_)) {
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
    SendMessage(WM_INITDIALOG, 0, 0);
    return true;
}

// --- CPropertySheet ------------------------------------------------------------------

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : parent_(parent), initialPage_(selectPage) {
    if (const std::wstring* s = ui::FindString(captionId)) {
        caption_ = *s;
    }
}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : parent_(parent), caption_(caption ? caption : L""), initialPage_(selectPage) {}

CPropertySheet::~CPropertySheet() {
    for (CPropertyPage* p : pages_) {
        p->sheet_ = nullptr;
    }
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) {
        return;
    }
    page->sheet_ = this;
    pages_.push_back(page);
    if (m_hWnd) {
        tabs_.InsertItem(GetPageCount() - 1, page->TabText());
        if (active_ < 0) {
            SetActivePage(0);
        }
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return;
    }
    CPropertyPage* p = pages_[static_cast<std::size_t>(index)];
    if (p->m_hWnd) {
        p->DestroyWindow();
    }
    p->sheet_ = nullptr;
    pages_.erase(pages_.begin() + index);
    if (m_hWnd) {
        tabs_.DeleteAllItems();
        for (int i = 0; i < GetPageCount(); ++i) {
            tabs_.InsertItem(i, pages_[static_cast<std::size_t>(i)]->TabText());
        }
    }
    if (active_ == index) {
        active_ = -1;
        if (m_hWnd && !pages_.empty()) {
            SetActivePage(std::min(index, GetPageCount() - 1));
        }
    } else if (active_ > index) {
        --active_;
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(active_ >= 0 ? active_ : static_cast<int>(initialPage_));
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return FALSE;
    }
    if (!m_hWnd) {
        initialPage_ = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == active_) {
        return TRUE;
    }
    CPropertyPage* old = GetPage(active_);
    if (old && old->m_hWnd && !old->OnKillActive()) {
        return FALSE;
    }
    CPropertyPage* page = pages_[static_cast<std::size_t>(index)];
    if (!page->m_hWnd && !page->CreatePage(this)) {
        return FALSE;
    }
    if (old && old->m_hWnd) {
        old->ShowWindow(SW_HIDE);
    }
    active_ = index;
    tabs_.SetCurSel(index);
    page->ShowWindow(SW_SHOW);
    page->OnSetActive();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetTitle(LPCTSTR title, UINT) {
    caption_ = title ? title : L"";
    if (m_hWnd) {
        SetWindowText(title);
    }
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    return const_cast<CTabCtrl*>(&tabs_);
}

void CPropertySheet::EndDialog(int result) {
    ended_ = true;
    result_ = result;
}

bool CPropertySheet::Build(CWnd* parent, bool modal, DWORD style, DWORD exStyle) {
    if (m_hWnd) {
        return false;
    }
    RECT r{0, 0, 420, 320};
    if (style == static_cast<DWORD>(-1)) {
        style = modal ? (WS_POPUP | WS_CAPTION | WS_SYSMENU) : (WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    }
    CreateWindowRecord(ui::ControlKind::Custom, L"#32770", caption_.c_str(), style & ~WS_VISIBLE, exStyle, r,
                       parent ? parent->m_hWnd : nullptr, 0);
    ui::ControlTemplate tab;
    tab.id = AFX_IDC_TAB_CONTROL;
    tab.kind = ui::ControlKind::Tab;
    tabs_.Attach(ui::CreateControl(m_hWnd, tab, RECT{0, 0, 420, 24}));
    if (modal) {
        struct Btn {
            int id;
            const wchar_t* text;
        };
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
            t.disabled = b.id == ID_APPLY_NOW;
            ui::CreateControl(m_hWnd, t, RECT{0, 290, 80, 310});
        }
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        tabs_.InsertItem(i, pages_[static_cast<std::size_t>(i)]->TabText());
    }
    ended_ = false;
    result_ = 0;
    active_ = -1;
    if (!pages_.empty()) {
        const int first = initialPage_ < pages_.size() ? static_cast<int>(initialPage_) : 0;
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

class SheetTarget : public ui::ModalTarget {
public:
    explicit SheetTarget(CPropertySheet* s) : sheet_(s) {}
    std::wstring Title() const override { return win::WindowText(sheet_->m_hWnd); }
    std::wstring Form() const override { return sheet_->Form(); }
    bool Perform(const std::wstring& line, std::wstring& error) override {
        return sheet_->PerformAction(line, error);
    }
    bool Ended() const override { return sheet_->Ended() || !IsWindow(sheet_->m_hWnd); }
    void UserCancel() override { sheet_->PressButton(PSBTN_CANCEL); }
    void UserEnter() override { sheet_->PressButton(PSBTN_OK); }
    void ForceEnd() override { sheet_->EndDialog(IDCANCEL); }

private:
    CPropertySheet* sheet_;
};

} // namespace

INT_PTR CPropertySheet::DoModal() {
    if (pages_.empty() || !Build(parent_, true, static_cast<DWORD>(-1), 0)) {
        return -1;
    }
    HWND self = m_hWnd;
    ShowWindow(SW_SHOW);
    SheetTarget target(this);
    ui::RunModalLoop(target);
    for (CPropertyPage* p : pages_) {
        p->firstActive_ = true;
    }
    if (IsWindow(self)) {
        ::DestroyWindow(self);
    }
    m_hWnd = nullptr;
    active_ = -1;
    return result_;
}

bool CPropertySheet::ApplyAll() {
    CPropertyPage* act = GetActivePage();
    if (act && act->m_hWnd && !act->OnKillActive()) {
        return false;
    }
    for (CPropertyPage* p : pages_) {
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
        CPropertyPage* act = GetActivePage();
        if (act && act->m_hWnd && !act->OnQueryCancel()) {
            return TRUE;
        }
        for (CPropertyPage* p : pages_) {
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
        const int want = tabs_.GetCurSel();
        if (!SetActivePage(want)) {
            tabs_.SetCurSel(active_);
        }
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

bool CPropertySheet::PerformAction(const std::wstring& line, std::wstring& error) {
    ui::Action a;
    if (!ui::ParseAction(line, a)) {
        return true;
    }
    if (a.verb == L"tab") {
        wchar_t* end = nullptr;
        const long n = std::wcstol(a.target.c_str(), &end, 10);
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
        a = ui::Action{L"press", a.verb, L""};
    }
    // Controls of the shown page first, then the sheet's own buttons.
    CPropertyPage* page = GetActivePage();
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

std::wstring CPropertySheet::Form() const {
    std::wstring out = L"\n[" + win::WindowText(m_hWnd) + L"]\n  tabs:";
    for (int i = 0; i < GetPageCount(); ++i) {
        out += L" " + std::to_wstring(i) + (i == active_ ? L"*" : L"") + L" \"" +
               pages_[static_cast<std::size_t>(i)]->TabText().str() + L"\"";
    }
    out += L"\n";
    if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd) {
        out += ui::DescribeWindow(page->m_hWnd);
    }
    for (HWND h : win::ChildWindows(m_hWnd)) {
        ui::ControlState* s = ui::StateOf(h);
        if (s && s->kind == ui::ControlKind::Button) {
            out += L"  " + std::to_wstring(::GetDlgCtrlID(h)) + L"  <" + win::WindowText(h) + L">" +
                   (::IsWindowEnabled(h) ? L"" : L" (disabled)") + L"\n";
        }
    }
    return out;
}
