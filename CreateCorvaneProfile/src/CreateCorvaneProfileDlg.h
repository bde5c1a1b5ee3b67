// The dialog of CreateCorvaneProfile: the host found, the profile name and
// the two shortcuts; "Start" writes them.
#pragma once

#include "createprofile/RegConfig.h"
#include "ui/Dialog.h"

class CCreateCorvaneProfileDlg : public CDialog {
public:
    CCreateCorvaneProfileDlg();
    // TRUE when the registry could not be read (the program ends with exit code 1).
    BOOL ReadFailed() const { return m_readFailed; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnRButtonDown(UINT flags, CPoint point) override;

    int CreateProfileFile(LPCTSTR templateFile, LPCTSTR profileName);
    int ConfirmOverwrite(LPCTSTR profileName);

private:
    CString ProfileFileName(LPCTSTR profileName) const;
    void EnableProfileControls(BOOL enable);

    CCorvaneRegistry m_corvane;
    CAcadRegistry m_acad;
    CString m_title;
    BOOL m_readFailed = FALSE;
};
