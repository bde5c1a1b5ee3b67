// The dialog that edits one default group attribute: its name, its value and
// whether it is invisible (template 2008).
#pragma once

#include "ui/CString.h"
#include "ui/Dialog.h"

class CAttDefDlg : public CDialog {
public:
    enum { IDD = 2008 };
    // The longest name and value the fields take.
    static constexpr int kMaxChars = 128;

    explicit CAttDefDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Set by the caller before DoModal, read back after IDOK.
    CString m_name;
    CString m_value;
    int m_invisible = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
