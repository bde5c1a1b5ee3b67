// CMainDlg: the configurator's property sheet "Tvx2Dwg Konfigurator" with
// its eight pages, and CConfiguratorApp, the application object that holds
// the document and handles the profile commands.
#pragma once

#include "BeginDlg.h"
#include "ColorDlg.h"
#include "DimensionDlg.h"
#include "GroupDlg.h"
#include "LayerDlg.h"
#include "LinestyleDlg.h"
#include "TemplateDialog.h"
#include "TextDlg.h"
#include "tvx2dwgconfig/ProfileDoc.h"
#include "ui/WinApp.h"

class CMainDlg : public CPropertySheet {
public:
    CMainDlg(LPCTSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CMainDlg() override;

    void BindAll(CConversionSettings* record);
    void UnbindAll();
    void CollectAll();

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    // Asked when the sheet is cancelled: whether it may close.
    BOOL QueryClose();
    // Whether a page holds edits that were not applied.
    bool AnyPageModified() const;

    int m_changed = 0;
    // A profile file was loaded: the settings shown differ from the registry's
    // until OK or "Registryprofil speichern" writes them.
    bool m_profileLoaded = false;

    CBeginDlg m_begin;
    CColorDlg m_color;
    CDimensionDlg m_dimension;
    CGroupDlg m_group;
    CLayerDlg m_layer;
    CLinestyleDlg m_linestyle;
    CTextDlg m_text;
    CTemplateDialog m_template;

private:
    CConfigPage* SettingsPage(int index);
    void OnOkPressed();
};

class CConfiguratorApp : public CWinApp {
public:
    CConfiguratorApp();
    BOOL InitInstance() override;
    int ExitInstance() override { return m_exitCode; }

    // The commands routed to the application; false for any other.
    bool OnAppCommand(UINT id);

    void LoadRegistryProfile();
    void SaveRegistryProfile();
    void LoadProfileFile();
    // Whether the profile file was written.
    bool SaveProfileFile();

    CProfileDoc& Document() { return m_document; }
    CMainDlg* Sheet() const { return m_sheet; }
    int m_changed = 0;

private:
    // Asks whether to keep the applied configuration in a file before a load;
    // false when the load must not go on (the save did not happen).
    bool AskSaveBeforeLoad();

    CProfileDoc m_document;
    CMainDlg* m_sheet = nullptr;
    int m_exitCode = 0;
};

// The application, when it is the configurator.
CConfiguratorApp* ConfiguratorApp();

// The caption of the configurator's questions.
inline constexpr const wchar_t* kConfigCaption = L"Tvx2Dwg - Config";
