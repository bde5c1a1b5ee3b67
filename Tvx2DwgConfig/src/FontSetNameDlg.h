// CFontSetNameDlg and its two dialogs: the text page asks for the name of a
// copied or a renamed font set.
#pragma once

#include "ui/Dialog.h"

// A name for a new or renamed font set (136 copy, 159 rename).
class CFontSetNameDlg : public CDialog {
public:
    explicit CFontSetNameDlg(UINT templateId) : CDialog(templateId) {}
    void DoDataExchange(CDataExchange* dx) override;
    CString m_name;
};

class CFontSetCopyDlg : public CFontSetNameDlg {
public:
    CFontSetCopyDlg();
};

class CFontSetNewNameDlg : public CFontSetNameDlg {
public:
    CFontSetNewNameDlg();
};
