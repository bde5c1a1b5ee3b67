// The settings dialog of the palette and the five confirmation dialogs of
// the attribute and part-reference actions.
#pragma once

#include <memory>
#include <vector>

#include "GedConfiguration.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/PropertySheet.h"

// A yes/no question whose check boxes show settings of the configuration
// manager; "Ja" stores them and ends with OK, "Nein" with cancel.
class CGedConfirmDlg : public CDialog {
public:
    struct Switch {
        int control;
        int (*get)();
        void (*set)(int);
    };
    CGedConfirmDlg(UINT templateId, CWnd* parent, std::vector<Switch> switches);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    std::vector<Switch> m_switches;
};

class CRemoveAttDlg : public CGedConfirmDlg {
public:
    explicit CRemoveAttDlg(CWnd* parent);
};
class CCreateAttDlg : public CGedConfirmDlg {
public:
    explicit CCreateAttDlg(CWnd* parent);
};
class CRemovePartRefDlg : public CGedConfirmDlg {
public:
    explicit CRemovePartRefDlg(CWnd* parent);
};
class CCreatePartRefDlg : public CGedConfirmDlg {
public:
    explicit CCreatePartRefDlg(CWnd* parent);
};
class CCreateBalloonDlg : public CGedConfirmDlg {
public:
    explicit CCreateBalloonDlg(CWnd* parent);
};

class CConfigGroupPage : public CPropertyPage {
public:
    CConfigGroupPage();
    void FillMiddleList();
    void DoDataExchange(CDataExchange* dx) override;

    int m_zoomFrame = 10;
    int m_dblclickActual = 1;
    int m_dblclickHighlight = 0;
    int m_dblclickZoom = 0;
    int m_autoSelect = 1;
    CString m_middleAction;
};

class CConfigFilePage : public CPropertyPage {
public:
    CConfigFilePage();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    CString m_baseFolder = L"C:\\";
    int m_onlyFoldersWithFiles = 0;
    int m_checkTvxExtension = 1;
};

class CGedConfigDlg : public CDialog {
public:
    explicit CGedConfigDlg(CWnd* parent);
    ~CGedConfigDlg() override;
    void SetSettings(const CCrvnGedConfiguration& settings);
    // The dialog's values into the settings (after OK).
    void GetSettings(CCrvnGedConfiguration& settings) const;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    CConfigGroupPage m_groupPage;
    CConfigFilePage m_filePage;
    int m_visibleAtStart = 1;

private:
    std::unique_ptr<CPropertySheet> m_sheet;
};
