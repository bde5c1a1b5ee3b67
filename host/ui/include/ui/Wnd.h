// The framework's window class. A CWnd is a thin C++ object attached to a
// window of the process's window list (win/WinWindow.h); the state of a
// control (check state, rows, range ...) lives with its window, so any
// CWnd attached to the same window sees the same state, and SendMessage of
// the control messages works on it too.
//
// Messages reach the object through WindowProc, which calls the On...
// handlers below (virtual: a class overrides the ones it handles, as a
// message map would list them). Default() runs the standard handling of the
// message being processed.
#pragma once

#include <memory>
#include <vector>

#include "com/OleAuto.h"
#include "ui/CommCtrl.h"
#include "ui/MessageMap.h"
#include "ui/Resources.h"
#include "ui/UiGdi.h"
#include "ui/UiTypes.h"

class CDataExchange;
class CMenu;

namespace ui {
enum class ControlKind;
struct EventSinkMap;
} // namespace ui

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // The class's message map (ui/MessageMap.h); none by default.
    virtual const ui::MessageMap* GetMessageMap() const { return nullptr; }
    static const ui::MessageMap* GetThisMessageMap() { return nullptr; }
    // The handlers of its ActiveX controls' events (ui/OleControl.h).
    virtual const ui::EventSinkMap* GetEventSinkMap() const { return nullptr; }
    static const ui::EventSinkMap* GetThisEventSinkMap() { return nullptr; }
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // A wrapper of a special handle value (the z-order places below).
    explicit CWnd(HWND special) : m_hWnd(special) {}
    ~CWnd() override;

    // SetWindowPos places: &CWnd::wndTopMost ...
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    static CWnd* FindWindow(LPCTSTR className, LPCTSTR windowName);
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object attached to a window; a temporary wrapper (kept until the
    // window is destroyed) when none is attached.
    static CWnd* FromHandle(HWND h);
    static CWnd* FromHandlePermanent(HWND h);
    BOOL Attach(HWND h);
    HWND Detach();
    // Attaches this object to the dialog's control `id` (DDX_Control does this).
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL SubclassWindow(HWND h);

    // A window of a module's own (a panel): created in the window list with
    // this object attached; WM_CREATE goes to OnCreate.
    virtual BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id);
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // --- state ---------------------------------------------------------------
    void SetWindowText(LPCTSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowText(LPTSTR buf, int max) const;
    CString GetWindowTextString() const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetTopLevelParent() const;
    CWnd* GetOwner() const { return GetParent(); }
    static CWnd* GetDesktopWindow();
    static CWnd* GetFocus();
    static CWnd* GetForegroundWindow();
    static CWnd* GetActiveWindow();
    CWnd* SetFocus();
    BOOL SetForegroundWindow();
    void BringWindowToTop();

    // --- geometry --------------------------------------------------------------
    void GetWindowRect(LPRECT r) const;
    void GetClientRect(LPRECT r) const;
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void ClientToScreen(LPPOINT p) const;
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const;
    void ScreenToClient(LPRECT r) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT r = nullptr, void* rgn = nullptr, UINT flags = 0);
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // --- ActiveX controls (ui/OleControl.h) --------------------------------------
    // The control's IUnknown (not AddRef'ed); null for other windows.
    LPUNKNOWN GetControlUnknown();
    // Calls the control's dispatch interface: the arguments as pbParamInfo's
    // VTS_ types name them; the result into pvRet as vtRet names it. Throws
    // COleException / COleDispatchException when the call fails.
    void InvokeHelper(DISPID dispid, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);

    // The window's system menu (ui/Menu.h GetSystemMenu); null with revert.
    CMenu* GetSystemMenu(BOOL revert) const;

    // --- children ----------------------------------------------------------------
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    int GetDlgItemText(int id, LPTSTR buf, int max) const;
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;

    // --- messages ------------------------------------------------------------------
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = 0);
    BOOL EnableToolTips(BOOL enable = TRUE);

    // Data exchange between the controls and the members (DoDataExchange).
    // FALSE when a value did not validate (the user was told).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // The standard handling of the message being processed.
    LRESULT Default();
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);

    // --- handlers --------------------------------------------------------------------
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);
    virtual int OnCreate(void* createStruct);
    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnLButtonDown(UINT flags, CPoint p);
    virtual void OnLButtonUp(UINT flags, CPoint p);
    virtual void OnLButtonDblClk(UINT flags, CPoint p);
    virtual void OnRButtonDown(UINT flags, CPoint p);
    virtual void OnRButtonUp(UINT flags, CPoint p);
    virtual void OnMouseMove(UINT flags, CPoint p);
    virtual void OnNcMouseMove(UINT hitTest, CPoint p);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* old);
    virtual void OnKillFocus(CWnd* next);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnActivateApp(BOOL active, DWORD threadId);
    virtual void OnSysCommand(UINT id, LPARAM lp);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnHScroll(UINT code, UINT pos, CWnd* bar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* bar);
    virtual BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    // A control sees its own WM_COMMAND / WM_NOTIFY / WM_DRAWITEM first
    // (reflection); TRUE keeps them from the parent.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    // Called after the window is gone (the object may delete itself here).
    virtual void PostNcDestroy();

protected:
    // Creates the window record with this object attached.
    BOOL CreateWindowRecord(ui::ControlKind kind, LPCTSTR className, LPCTSTR title, DWORD style,
                            DWORD exStyle, const RECT& rect, HWND parent, int id);

    struct CurrentMsg {
        UINT msg = 0;
        WPARAM wp = 0;
        LPARAM lp = 0;
    };
    CurrentMsg m_current;
    friend LRESULT FrameworkWindowProc(HWND, UINT, WPARAM, LPARAM);
};
