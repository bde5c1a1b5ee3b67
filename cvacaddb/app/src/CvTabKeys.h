// The option letters of point input (template 2010), opened from the
// Options tab: twelve texts of at most two characters.
#pragma once

#include <string>

#include "ui/Dialog.h"

class CCvTabKeys : public CDialog {
public:
    enum { IDD = 2010 };
    static constexpr int kKeyCount = 12;
    explicit CCvTabKeys(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_keys[kKeyCount];

private:
    // The texts as read: a stored text longer than a box takes is kept
    // unless the user edits it.
    std::wstring m_read[kKeyCount];
};
