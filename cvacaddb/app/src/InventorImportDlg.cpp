/*
 * Lets the user set two paths, an ini file and a temporary drawing, and keeps them in the
 * configuration. OnInitDialog loads both into the controls and remembers each as shown. Browsing
 * and editing work on the text in the ini control, and OnOK stores just the paths that differ from
 * the remembered ones, so cancelling discards what was typed or browsed.
 */
#include "cvacaddb/InventorImportDlg.h"

#include <cwchar>

#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/CvAcadDbApp.h"
#include "GroupDialogsRes.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "win/WinCrt.h"
#include "win/WinFile.h"
#include "win/WinShell.h"

CInventorImportDlg::CInventorImportDlg(CWnd* parent) : CDialog(IDD, parent) {}

BEGIN_MESSAGE_MAP(CInventorImportDlg, CDialog)
ON_BN_CLICKED(IDC_INV_BROWSE, &CInventorImportDlg::OnBrowseIniFile)
ON_BN_CLICKED(IDC_INV_EDIT, &CInventorImportDlg::OnEditIniFile)
END_MESSAGE_MAP()

void CInventorImportDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Paths of any length.
    DDX_Text(dx, IDC_INV_INIFILE, m_iniFile);
    DDX_Text(dx, IDC_INV_TMPDWG, m_tmpDwgFile);
}

BOOL CInventorImportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(CvMessageText(328).c_str());
    const struct {
        int id;
        int text;
    } texts[] = {{IDC_INV_INIFILE_FRAME, 329}, {IDC_INV_BROWSE, 291}, {IDC_INV_EDIT, 331},
                 {IDC_INV_TMPDWG_FRAME, 330},  {IDOK, 261},           {IDCANCEL, 262}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, CvMessageText(t.text).c_str());

    // The getters write their defaults where nothing is stored yet; each
    // reuses the manager's text buffer, so copy at once.
    CvAcadDbConfig* cfg = TheConfigMgr();
    const wchar_t* ini = cfg->GetInventorImportIniFile();
    // A null from the getter becomes an empty string, which also gives OnOK a valid value to
    // compare with.
    m_shownIniFile = ini ? ini : L"";
    const wchar_t* tmp = cfg->GetInventorImportTmpDwgFile();
    m_shownTmpDwgFile = tmp ? tmp : L"";
    m_iniFile = m_shownIniFile.c_str();
    m_tmpDwgFile = m_shownTmpDwgFile.c_str();
    UpdateData(FALSE);
    return TRUE;
}

void CInventorImportDlg::OnBrowseIniFile() {
    CFileDialog dlg(TRUE, L"ini", m_iniFile.GetString(),
                    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                        OFN_NOREADONLYRETURN | OFN_LONGNAMES,
                    L"Ini-Dateien (*.ini)|*.ini||)", nullptr);
    if (dlg.DoModal() != IDOK) return;
    // Only the control changes here; m_iniFile follows when OnOK calls UpdateData(TRUE).
    SetDlgItemText(IDC_INV_INIFILE, dlg.GetPathName().GetString());
}

// Tests the ending without regard to case, then asks the file system: "Part.INI" passes if it
// exists and is no directory, while "part.ini.txt" fails on its last four characters, ".txt".
bool CInventorImportDlg::IsEditableIniFile(const wchar_t* path) {
    if (!path) return false;
    const std::size_t length = std::wcslen(path);
    // The length test must come first, because path + length - 4 would point before the start of a
    // shorter string.
    if (length < 4 || _wcsicmp(path + length - 4, L".ini") != 0) return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void CInventorImportDlg::OnEditIniFile() {
    CString path;
    // Read from the control, not from m_iniFile, so that a path just typed or browsed counts
    // before OK.
    GetDlgItemText(IDC_INV_INIFILE, path);
    // Only the configuration file goes to its editor: any other path would
    // start whatever program or document it names.
    if (!IsEditableIniFile(path.GetString())) {
        const std::wstring text = L"Keine vorhandene INI-Datei:\n" + std::wstring(path.GetString());
        MessageBox(text.c_str(), CvMessageText(328).c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    ShellExecuteW(m_hWnd, L"open", path.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CInventorImportDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    CvAcadDbConfig* cfg = TheConfigMgr();
    // Comparing with the text shown at the start means an untouched path causes no write to the
    // configuration.
    if (m_shownIniFile != m_iniFile.GetString()) cfg->SetInventorImportIniFile(m_iniFile.GetString());
    if (m_shownTmpDwgFile != m_tmpDwgFile.GetString())
        cfg->SetInventorImportTmpDwgFile(m_tmpDwgFile.GetString());
    EndDialog(IDOK);
}

void CvInvImpSettingsCommand() {
    // Must be constructed before the dialog and live until DoModal returns, so that the template
    // is looked up in this module's resources.
    CAcModuleResourceOverride resources(CvModuleInstance());
    CInventorImportDlg dlg;
    dlg.DoModal();
}
