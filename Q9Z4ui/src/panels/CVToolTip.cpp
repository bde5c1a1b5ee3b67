/*
 * Shows a shared tooltip for the panel buttons and a short-lived splash picture. For the tooltip,
 * SetPosition stores the point and the owning button, and Show creates the window when needed,
 * sizes it to its text and starts a timer that hides it once the cursor has left the owner.
 * SetText needs an existing window, so Create or Show has to come first. The splash is kept in a
 * single slot, closes on its timer or on certain input messages, and deletes itself when its
 * window is gone.
 */
#include "q9z4ui/CVToolTip.h"

#include <algorithm>
#include <memory>

#include "q9z4ui/MFCButtonView.h"
#include "q9z4ui/PanelResources.h"
#include "q9z4ui/resource.h"
#include "ui/WinApp.h"

namespace {

std::unique_ptr<CVToolTip>& TooltipHolder() {
    static std::unique_ptr<CVToolTip> tip;
    return tip;
}

CSplashWnd*& SplashHolder() {
    static CSplashWnd* splash = nullptr;
    return splash;
}

BOOL& SplashEnabled() {
    static BOOL enabled = FALSE;
    return enabled;
}

constexpr UINT_PTR kSplashTimer = 1;
constexpr UINT kSplashMilliseconds = 750;

} // namespace

CVToolTip* TheTooltip() {
    return TooltipHolder().get();
}

// Creates only the object. The window follows with Create or the first Show.
CVToolTip& EnsureTooltip() {
    if (!TooltipHolder()) TooltipHolder() = std::make_unique<CVToolTip>();
    return *TooltipHolder();
}

// The timer id that HideTooltip stops on the last button. Hiding and destroying both set it back
// to -1.
int& PendingTooltipTimer() {
    static int pending = -1;
    return pending;
}

MFCButtonView*& LastTooltipButton() {
    static MFCButtonView* last = nullptr;
    return last;
}

void HideTooltip() {
    if (PendingTooltipTimer() != 0) {
        if (MFCButtonView* last = LastTooltipButton()) {
            // The timer belongs to the button's window, so it can be stopped only while that
            // window exists.
            if (last->GetSafeHwnd()) last->KillTimer(static_cast<UINT_PTR>(PendingTooltipTimer()));
            LastTooltipButton() = nullptr;
        }
        PendingTooltipTimer() = -1;
    }
    if (CVToolTip* tip = TheTooltip()) tip->Show(SW_HIDE);
}

void ResetTooltipForTests() {
    DestroyTooltip();
}

// The window goes before the object that wraps it. The button pointer is cleared as well, so a
// later HideTooltip can't reach a button from before.
void DestroyTooltip() {
    if (CVToolTip* tip = TheTooltip())
        if (tip->GetSafeHwnd()) tip->DestroyWindow();
    TooltipHolder().reset();
    PendingTooltipTimer() = -1;
    LastTooltipButton() = nullptr;
}

CVToolTip::CVToolTip() : CDialog(IDD_TOOLTIP) {}

BOOL CVToolTip::Create() {
    PanelResourceScope resources;
    return CDialog::Create(IDD_TOOLTIP, nullptr);
}

void CVToolTip::SetText(const wchar_t* text) {
    if (!GetSafeHwnd()) return;
    // The ten trailing blanks count in the text width that LayOut measures, so they widen the tip.
    // Null text leaves just the blanks.
    SetDlgItemText(IDC_TOOLTIP_TEXT, (std::wstring(text ? text : L"") + L"          ").c_str());
}

void CVToolTip::SetPosition(POINT point, MFCButtonView* owner) {
    m_position = point;
    m_owner = owner;
    // A hidden tip only remembers the values, and Show applies them later.
    if (m_visible && GetSafeHwnd()) {
        CClientDC dc(this);
        LayOut(&dc);
    }
}

// Returns whether the window was visible before the call, as ShowWindow does, and FALSE also when
// it can't be created.
BOOL CVToolTip::Show(int command) {
    if (!GetSafeHwnd() && !Create()) return FALSE;
    const BOOL wasVisible = ShowWindow(command);
    const bool shows = command == SW_SHOWNORMAL || command == SW_SHOWNOACTIVATE || command == SW_SHOW ||
                       command == SW_SHOWNA || command == SW_RESTORE;
    if (shows) {
        {
            CClientDC dc(this);
            LayOut(&dc);
        }
        m_visible = 1;
        // Setting a timer with the same id replaces the running one, so repeated calls don't pile
        // up timers.
        SetTimer(kTooltipCheckTimer, 200);
    } else {
        m_visible = 0;
    }
    if (!adsw_acadMainWnd()) {
        ShowWindow(SW_HIDE);
    } else if (shows) {
        PostMessage(WM_KILLFOCUS);
    }
    return wasVisible;
}

// On a 1920 x 1080 screen, point (100, 100) with a 400 x 16 text gives width 288 and the rectangle
// (120, 125) to (408, 141). At x = 1800 the tip would pass the right edge, so x becomes 1920 - 288
// - 2 = 1630. At y = 1070 the top moves from 1095 up to 1055. Width stops at 350.
RECT CVToolTip::Layout(SIZE extent) const {
    int x = m_position.x + 20;
    int y = m_position.y + 25;
    const int width = std::min(static_cast<int>(extent.cx * 0.72), 350);
    if (CWnd* desktop = CWnd::GetDesktopWindow()) {
        RECT screen;
        desktop->GetWindowRect(&screen);
        if (screen.right - x - width < 0) x = screen.right - width - 2;
        if (screen.bottom - y - extent.cy < 0) y -= 40;
    }
    return RECT{x, y, x + width, y + extent.cy};
}

void CVToolTip::LayOut(CDC* dc) {
    CString text;
    GetDlgItemText(IDC_TOOLTIP_TEXT, text);
    const CSize extent = dc->GetTextExtent(text);
    const RECT r = Layout(SIZE{extent.cx, extent.cy});
    // SWP_NOACTIVATE leaves the active window alone, and SWP_SHOWWINDOW makes the tip visible as
    // part of the move.
    SetWindowPos(&CWnd::wndTopMost, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

LRESULT CVToolTip::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == 0x7101) return 0; // the tip never keeps the focus
    if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORDLG) {
        // SetBkColor fills behind the letters and the returned brush fills the rest, so both need
        // the same colour. The brush belongs to the system and must not be deleted.
        if (HDC dc = reinterpret_cast<HDC>(wp)) SetBkColor(dc, GetSysColor(COLOR_INFOBK));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
    }
    return CDialog::WindowProc(msg, wp, lp);
}

BOOL CVToolTip::OnEraseBkgnd(CDC* dc) {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, GetSysColor(COLOR_INFOBK));
    return TRUE;
}

void CVToolTip::OnPaint() {
    {
        CClientDC dc(this);
        LayOut(&dc);
    }
    Default();
}

// Polls every 200 ms. Once the cursor has left the owner, Show(SW_HIDE) clears m_visible, and the
// following tick stops the timer. Without an owner the timer stops at once and the tip stays until
// something else hides it.
void CVToolTip::OnTimer(UINT_PTR id) {
    if (id != kTooltipCheckTimer) return CDialog::OnTimer(id);
    if (!m_visible) {
        KillTimer(id);
        return;
    }
    if (!m_owner) {
        KillTimer(id);
        return;
    }
    if (!m_owner->IsCursorInside()) Show(SW_HIDE);
}

// --- splash ------------------------------------------------------------------------------------

void CSplashWnd::EnableSplash(BOOL enable) {
    SplashEnabled() = enable;
}

CSplashWnd* CSplashWnd::Current() {
    return SplashHolder();
}

void CSplashWnd::ShowSplash(CWnd* parent) {
    // Does nothing until EnableSplash has been called with TRUE, and never opens a second splash
    // beside a current one.
    if (!SplashEnabled() || SplashHolder()) return;
    auto* splash = new CSplashWnd;
    SplashHolder() = splash;
    if (!splash->CreateSplash(parent)) {
        SplashHolder() = nullptr;
        if (splash->GetSafeHwnd()) {
            splash->DestroyWindow(); // deletes it
        } else {
            delete splash;
        }
        return;
    }
    // Paints the picture immediately instead of waiting for the message loop.
    splash->UpdateWindow();
}

BOOL CSplashWnd::FilterInputForSplash(UINT message) {
    CSplashWnd* splash = SplashHolder();
    if (!splash) return FALSE;
    switch (message) {
    case 256:
    case 260:
    case 513:
    case 516:
    case 519:
    case 161:
    case 164:
    case 167:
        // This ends in PostNcDestroy, which deletes the object, so splash must not be used
        // afterwards.
        splash->HideSplash();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CSplashWnd::CreateSplash(CWnd* parent) {
    {
        PanelResourceScope resources;
        // Loaded before the window exists because the bitmap's size becomes the window's size.
        // OnCreate then centres it.
        if (!m_picture.LoadBitmap(IDB_SPLASH)) return FALSE;
    }
    BITMAP bm{};
    m_picture.GetBitmap(&bm);
    return CreateEx(0, L"CVSplashWindow", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, bm.bmWidth, bm.bmHeight},
                    parent, 0);
}

int CSplashWnd::OnCreate(void* createStruct) {
    if (CWnd::OnCreate(createStruct) == -1) return -1;
    CenterWindow();
    // The first tick destroys the window, so the splash lasts about 750 ms at most once messages
    // are being handled.
    SetTimer(kSplashTimer, kSplashMilliseconds);
    return 0;
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_picture);
    BITMAP bm{};
    m_picture.GetBitmap(&bm);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
    // Puts the old bitmap back so that m_picture isn't still selected when the memory context is
    // deleted.
    memory.SelectObject(old);
}

void CSplashWnd::OnTimer(UINT_PTR id) {
    if (id == kSplashTimer) HideSplash();
}

void CSplashWnd::HideSplash() {
    DestroyWindow();
}

// The object frees itself here, so it must come from new. Clearing the slot first lets ShowSplash
// open another one later.
void CSplashWnd::PostNcDestroy() {
    if (SplashHolder() == this) SplashHolder() = nullptr;
    delete this;
}
