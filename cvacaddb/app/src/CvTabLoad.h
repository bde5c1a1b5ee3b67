// The demand-loading choice (template 2009), opened from the Options tab:
// bit 1 of LOADCTRLS, load on proxy detection or only when asked.
#pragma once

#include "ui/Dialog.h"

class CCvTabLoad : public CDialog {
public:
    enum { IDD = 2009 };
    explicit CCvTabLoad(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    BOOL OnInitDialog() override;
    void OnOK() override;
};
