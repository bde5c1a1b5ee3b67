// The dialogs of CorvaneAppMgr: the list of application profiles with the
// current one, a new profile's name, a profile's panel positions, and the
// program's information.
#pragma once

#include "common/CVApplicationManager.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"
#include "ui/UiGdi.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};

class CNewAppDlg : public CDialog {
public:
    CNewAppDlg();
    void DoDataExchange(CDataExchange* dx) override;
    // Refuses a name that cannot be a profile's key, with a message; the
    // dialog stays open.
    void OnOK() override;
    CString m_name;
};

class CModifyMenuDlg : public CDialog {
public:
    CModifyMenuDlg();
    void DoDataExchange(CDataExchange* dx) override;
    int m_mainX = 0, m_mainY = 0;
    UINT m_mainWidth = 0, m_mainHeight = 0;
    int m_subX = 0, m_subY = 0;
    UINT m_subWidth = 0, m_subHeight = 0;
    // The least height taken: one row of buttons and the title bar.
    UINT m_minHeight = 26;
};

class CCorvaneAppMgrDlg : public CDialog {
public:
    CCorvaneAppMgrDlg();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lp) override;

    void OnMakeCurrent();
    void OnNewApplication();
    void OnEditApplication();
    void OnDeleteApplication();
    void OnRefreshList();

    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    // The selected profile's name; false without a selection.
    bool Selected(CString& name, int& index);

    CString m_current;
    CVApplicationManager m_manager;
    CListBox m_list;
    CFont m_boldFont;
};
