// The dialog that edits one default group attribute: its name, its value and
// whether it is invisible (template 2008).
#pragma once

#include <string>
#include <vector>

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
    // The names of the other attributes of the list. Each attribute is kept
    // under its name as a registry key, so OK refuses a name that one of them
    // has already (in any case), an empty name and one with a backslash: the
    // attribute would be lost or split when it is stored.
    std::vector<std::wstring> m_takenNames;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
