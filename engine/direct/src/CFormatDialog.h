// The free sheet dialog (template 203): width and height of the sheet.
#pragma once

#include "ui/Dialog.h"
#include "ui/MessageMap.h"

class CFormatDialog : public CDialog {

public:
    enum { IDD = 203, IDC_WIDTH = 212, IDC_HEIGHT = 213 };

    explicit CFormatDialog(CWnd* parent = nullptr);
    ~CFormatDialog() override;

    double width = 0.0;
    double height = 0.0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()
};
