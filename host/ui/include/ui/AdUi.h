// The host UI library: its dialog bases, the dock control bar and the
// Options dialog with extension tabs.
//
// Dock control bar: a window with a title that docks at a side the bar
// allows (EnableDocking) or floats; its state (side, floating rectangle,
// shown) is saved in the host's registry under
// HKCU\Software\Corvane\Host\DockBars\<tool id> when it changes and read back
// by RestoreControlBar. Driving actions (from the UIACTION command): "dock
// left|right|top|bottom|float", "hide", "reveal", "show" (the bar, the sheet
// inside it and all the sheet's pages), "tab <n>" and "timer <id>" (passed to
// that sheet), and the actions of the controls on the bar or on the sheet's
// shown page.
//
// Options dialog (the host command OPTIONS): the host's tabs, then one tab per
// module that registered with acedRegisterExtendedTab. Each registered module
// gets kInitDialogMsg with the dialog's CAdUiTabExtensionManager and adds its
// tabs; the tab shown first is the main dialog's start tab text (a decimal
// index or a tab name). OK validates the shown tab (a failed check shows its
// message) and then, whatever the check found, calls OnMainDialogOK on every
// tab that was shown and closes; Cancel calls
// OnMainDialogCancel; Help asks the shown tab's OnMainDialogHelp.
#pragma once

#include <string>
#include <vector>

#include "db/Adesk.h"
#include "ui/Dialog.h"
#include "win/WinGuid.h"

// Sets up the host UI library for a module (nothing to do here).
void InitAcUiDLL();

// The host's colour dialog: the colour picker opened on nColor; OK gives the
// colour picked (ByBlock 0 and ByLayer 256 only when bAllowMetaColor) and
// TRUE, Cancel FALSE with nColor unchanged. nCurLayerColor is the colour
// ByLayer stands for.
Adesk::Boolean acedSetColorDialog(int& nColor, Adesk::Boolean bAllowMetaColor, int nCurLayerColor);

class CAdUiDialog : public CDialog {
public:
    using CDialog::CDialog;
};
class CAcUiDialog : public CAdUiDialog {
public:
    using CAdUiDialog::CAdUiDialog;
};

// Docking sides.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT;
inline constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
inline constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;

// The base of the bars that a frame shows and hides (CMDIFrameWnd::ShowControlBar).
class CControlBar : public CWnd {};

class CAdUiDockControlBar : public CControlBar {
public:
    CAdUiDockControlBar() = default;
    ~CAdUiDockControlBar() override;

    virtual BOOL Create(CWnd* parent, LPCTSTR title, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        const RECT& rect = RECT{0, 0, 250, 200});
    void SetToolID(const CLSID* toolId);
    const std::wstring& ToolID() const { return m_toolId; }
    void EnableDocking(DWORD sides);
    DWORD DockingSides() const { return m_allowed; }
    // Reads the saved state (side, floating rectangle, shown); without one,
    // docks at `defaultDock` (or floats in `rect`). FALSE when no state was saved.
    BOOL RestoreControlBar(UINT defaultDock = AFX_IDW_DOCKBAR_LEFT, CRect* rect = nullptr);
    // Docks at a side the bar allows, or floats; FALSE otherwise.
    BOOL DockAt(UINT dockId);
    UINT DockSide() const { return m_side; }
    BOOL IsFloating() const { return m_side == AFX_IDW_DOCKBAR_FLOAT; }
    void ShowBar(BOOL show);
    BOOL IsBarVisible() const;
    void SaveState() const;
    // The smallest floating size (pixels).
    virtual void GetFloatingMinSize(long* width, long* height);
    // The bar's client area changed (docked or floating).
    virtual void SizeChanged(CRect* rect, BOOL floating, int flags);
    virtual BOOL CanFrameworkTakeFocus() { return TRUE; }
    // "dock <side>", "hide", "reveal", "show", "tab", "timer" and control actions.
    bool PerformAction(const std::wstring& line, std::wstring& error);

protected:
    // The window's own Create stays hidden from callers, as this class's
    // Create hides it on the platform; named here so that hiding it is
    // plainly meant (a derived window may still name it).
    using CWnd::Create;

private:
    std::wstring m_toolId;
    DWORD m_allowed = 0;
    UINT m_side = AFX_IDW_DOCKBAR_FLOAT;
    CRect m_floatRect{0, 0, 250, 200};
};

class CAdUiTabMainDialog;
class CAdUiTabExtensionManager;

class CAdUiTabChildDialog : public CDialog {
public:
    CAdUiTabChildDialog() = default;
    explicit CAdUiTabChildDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    virtual void OnMainDialogOK() {}
    virtual void OnMainDialogCancel() {}
    // TRUE: the tab gave help itself.
    virtual BOOL OnMainDialogHelp() { return FALSE; }
    virtual void OnTabActivation(BOOL) {}
    CAdUiTabMainDialog* GetMainDialog() const { return m_main; }
    void SetDirty(BOOL dirty = TRUE) { m_dirty = dirty != FALSE; }
    BOOL IsDirty() const { return m_dirty ? TRUE : FALSE; }
    // A tab does not end the main dialog.
    void OnOK() override;
    void OnCancel() override {}

private:
    friend class CAdUiTabMainDialog;
    CAdUiTabMainDialog* m_main = nullptr;
    bool m_dirty = false;
};

class CAcUiTabChildDialog : public CAdUiTabChildDialog {
public:
    using CAdUiTabChildDialog::CAdUiTabChildDialog;
};

class CAdUiTabMainDialog : public CDialog {
public:
    CAdUiTabMainDialog(std::wstring caption, std::wstring dialogName);
    ~CAdUiTabMainDialog() override;

    BOOL AddTab(HINSTANCE resources, UINT templateId, LPCTSTR name, CAdUiTabChildDialog* tab);
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    int GetTabIndex(const CAdUiTabChildDialog* tab) const;
    CAdUiTabChildDialog* GetTab(int index) const;
    CString GetTabName(int index) const;
    int GetActiveTab() const { return m_active; }
    BOOL SetActiveTab(int index);
    const std::wstring& DialogName() const { return m_dialogName; }
    // The text that selects the tab shown first: a decimal index or a tab name.
    void SetStartTab(LPCTSTR text) { m_startTab = text ? text : L""; }
    const std::wstring& StartTab() const { return m_startTab; }

    INT_PTR DoModal() override;
    bool PerformAction(const std::wstring& line, std::wstring& error);
    std::wstring Form() const;
    // Help asked for and not given by the tab (the host's own help would show).
    int HostHelpRequests() const { return m_hostHelp; }
    void PressOK();
    void PressCancel();
    void PressHelp();

private:
    struct Tab {
        std::wstring name;
        HINSTANCE resources;
        UINT templateId;
        CAdUiTabChildDialog* dialog;
        bool owned;
    };
    std::vector<Tab> m_tabs;
    std::wstring m_dialogName;
    std::wstring m_startTab;
    int m_active = -1;
    int m_hostHelp = 0;
    friend class CAdUiTabExtensionManager;
};

// What a module's kInitDialogMsg receives.
class CAdUiTabExtensionManager {
public:
    explicit CAdUiTabExtensionManager(CAdUiTabMainDialog* main) : m_main(main) {}
    CString GetDialogName() const { return CString(m_main->DialogName()); }
    CAdUiTabMainDialog* GetMainDialog() const { return m_main; }
    BOOL AddTab(HINSTANCE resources, UINT templateId, LPCTSTR name, CAdUiTabChildDialog* tab) {
        return m_main->AddTab(resources, templateId, name, tab);
    }
    int GetTabIndex(const CAdUiTabChildDialog* tab) const { return m_main->GetTabIndex(tab); }

private:
    CAdUiTabMainDialog* m_main;
};

// Registers the calling module (the application being initialised) for
// kInitDialogMsg when the dialog named `dialogName` opens.
BOOL acedRegisterExtendedTab(const ACHAR* appName, const ACHAR* dialogName);
