// The DIN A sheet dialog (template 202): one of the sheets A0 to A6.
#pragma once

#include "ui/Dialog.h"
#include "ui/MessageMap.h"

class CDinDialog : public CDialog {

public:
    enum { IDD = 202, IDC_DIN_A0 = 211, IDC_DIN_A6 = 217 };

    explicit CDinDialog(CWnd* parent = nullptr);
    ~CDinDialog() override;

    BOOL OnInitDialog() override;

    // The sheet code 0 to 6 (DIN A0 to A6); 3 (A3) after construction.
    int format = 3;

protected:
    void OnOK() override;

    DECLARE_MESSAGE_MAP()
};
