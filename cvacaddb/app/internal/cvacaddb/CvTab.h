// The product's tab "Corvane 2024" of the host's Options dialog (template
// 2003): the program-wide settings of the registry, the editor reactor's use
// of the drawing scale and the cursor aid's two flags, and the buttons that
// open the settings dialogs and the Tarvix configurator.
#pragma once

#include <string>

#include "ui/AdUi.h"
#include "ui/MessageMap.h"

class CCvTab : public CAcUiTabChildDialog {
public:
    enum { IDD = 2003 };
    CCvTab();

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnMainDialogCancel() override {}
    void OnMainDialogOK() override;
    BOOL OnMainDialogHelp() override { return TRUE; }

    // The configurator's path below the installation folder and its command
    // line (the path in double quotes).
    static std::wstring ConfiguratorPath(const std::wstring& location);

    void OnConfigurator();
    void OnBrowse();
    void OnLoad();
    void OnGroupAttributes();
    void OnCoordTable();
    void OnKeys();
    void OnInventor();

    CString m_tarvixPath;
    UINT m_ltScalePatterns = 0;
    UINT m_centerAxisPct = 0;
    UINT m_maxEchoEntities = 0;
    int m_useScale = 0;
    int m_autoDwgSave = 0;
    int m_showCoordinates = 0;
    int m_showGroupNames = 0;

private:
    // The path as read when the tab opened: a stored text longer than the
    // box takes is kept unless the user edits it.
    std::wstring m_readTarvixPath;

    DECLARE_MESSAGE_MAP()
};
