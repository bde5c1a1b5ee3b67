// CGroupDlg: the "Gruppen / Schraffuren" page.
#pragma once

#include "AcadColor.h"
#include "ConfigPage.h"

class CGroupDlg : public CConfigPage {
public:
    CGroupDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnInteraktiv();
    void OnEdited() { SetModified(); }
    void OnColourChanged(LONG before, LONG after);

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    // Reloads the fields from the bound record, so it must not run over edits still to be kept.
    void Show();
    // Goes by m_interaktiv, which must be current before the call.
    void EnableSpecial();

    CConversionSettings* m_record = nullptr;
    int m_gruppen = 0;
    int m_schraffur = 0;
    int m_interaktiv = 0;
    // Follows the record in Bind and the picker in OnOK; OnColourChanged only marks the page as
    // modified.
    int m_colourIndex = 0;
    CString m_typ;
    float m_abstand = 0;
    float m_winkel = 0;
    int m_doppelt = 0;
    CAcadColor m_colour;
};
