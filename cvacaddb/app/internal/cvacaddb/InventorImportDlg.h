// The settings of the transfer to an Inventor sketch (template 2012): the
// import configuration file and the temporary drawing handed to Inventor.
// Opened by CVINVIMPSETTINGS and by the Options tab's Inventor button.
#pragma once

#include <string>

#include "ui/CString.h"
#include "ui/Dialog.h"

class CInventorImportDlg : public CDialog {
public:
    enum { IDD = 2012 };

    explicit CInventorImportDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // True when `path` names an existing file (not a folder) ending in ".ini", in
    // any case: the only kind of file button 1081 hands to the shell.
    static bool IsEditableIniFile(const wchar_t* path);

    CString m_iniFile;
    CString m_tmpDwgFile;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnBrowseIniFile();
    void OnEditIniFile();
    DECLARE_MESSAGE_MAP()

private:
    // The texts shown when the dialog opened: a value is written back only
    // when the user changed it, so a stored value the getter could not show
    // is never replaced by the default shown in its place.
    std::wstring m_shownIniFile;
    std::wstring m_shownTmpDwgFile;
};

// CVINVIMPSETTINGS: the dialog modally, with the module's resources current.
void CvInvImpSettingsCommand();
