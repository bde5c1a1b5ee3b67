// The property settings dialog of CVPROPSETTINGS (template 2004): which
// drawing properties the property transfer of AcadDb takes over, one bit of
// ACTPROPSMASK each.
#pragma once

#include "ui/Dialog.h"

class CPropSettings : public CDialog {
public:
    enum { IDD = 2004 };
    explicit CPropSettings(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_pen = 0;
    int m_layer = 0;
    int m_linetype = 0;
    int m_lineweight = 0;
    int m_scale = 0;
};

// The command CVPROPSETTINGS: the dialog, modal, with the module's resources.
void CvPropSettingsCommand();
