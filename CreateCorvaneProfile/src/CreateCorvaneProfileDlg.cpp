/*
 * Fills a dialog from the registry and, on OK, writes a host profile and up to two shortcuts that
 * start the host with it. OnInitDialog reads the suite's values before the host's, because the
 * release among them decides which host key is opened; a read error closes the dialog and is kept
 * for ReadFailed. OnOK checks the names, asks before replacing a file, writes the profile and last
 * the links, whose arguments name that profile. ProfileFileName builds the path for all of these
 * steps, so they mean the same file.
 */
#include "CreateCorvaneProfileDlg.h"

#include <cwchar>

#include "createprofile/ProfileFile.h"
#include "com/ObjBase.h"
#include "resource.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"
#include "win/WinShell.h"

CCreateCorvaneProfileDlg::CCreateCorvaneProfileDlg() : CDialog(IDD_CREATECORVANEPROFILE_DIALOG) {}

BOOL CCreateCorvaneProfileDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    try {
        // The title needs m_ProductName and Load needs m_AcadVer, so the suite's key is read
        // before both. When only Load throws, the finished title is already there for the message
        // box.
        m_corvane.Read();
        m_title = m_corvane.m_ProductName + L" (" + CCorvaneRegistry::kVersion + L") Profile erzeugen";
        SetWindowText(m_title);
        m_acad.Load(m_corvane.m_AcadVer);
    } catch (const CString& text) {
        // Empty here means that the suite's own key did not open, so the product name is unknown
        // and the title is just " (5.30) Profile erzeugen".
        if (m_title.IsEmpty()) {
            m_title = L" (" + CString(CCorvaneRegistry::kVersion) + L") Profile erzeugen";
        }
        MessageBox(text, m_title, MB_OK | MB_ICONERROR);
        m_readFailed = TRUE;
        EndDialog(IDABORT);
        return TRUE;
    }
    const CString& product = m_corvane.m_ProductName;
    SetDlgItemText(IDC_HOST, m_acad.m_HKLM.m_ProductName + L" (" + m_acad.m_HKLM.m_Location + L")");
    SetDlgItemText(IDC_PRODUCT_TEXT,
                   L"Die " + product + L" Profile werden für das folgende AutoCAD Produkt erstellt:");
    SetDlgItemText(IDC_PROFILE_GROUP, product + L" Profil");
    SetDlgItemText(IDC_CREATE_PROFILE, L"Profil für " + m_acad.m_HKLM.m_ProductName + L" erstellen");
    CheckDlgButton(IDC_CREATE_PROFILE, BST_CHECKED);
    SetDlgItemText(IDC_PROFILE_NAME, product);
    CheckDlgButton(IDC_DESKTOP_LINK, BST_CHECKED);
    CheckDlgButton(IDC_MENU_ENTRY, BST_CHECKED);
    SetDlgItemText(IDC_LINK_NAME, product);
    return TRUE;
}

BOOL CCreateCorvaneProfileDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_CREATE_PROFILE && HIWORD(wp) == BN_CLICKED) {
        EnableProfileControls(IsDlgButtonChecked(IDC_CREATE_PROFILE) == BST_CHECKED);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

// Disabling does not clear the controls: a link box can stay checked while the profile box is not.
// OnOK therefore tests the profile box itself before it looks at the link boxes.
void CCreateCorvaneProfileDlg::EnableProfileControls(BOOL enable) {
    for (int id : {IDC_DESKTOP_LINK, IDC_MENU_ENTRY, IDC_LINK_LABEL, IDC_LINK_NAME, IDC_PROFILE_LABEL,
                   IDC_PROFILE_NAME}) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
    }
}

void CCreateCorvaneProfileDlg::OnRButtonDown(UINT flags, CPoint point) {
    // Ctrl + right click: the two names may be edited.
    if (flags & MK_CONTROL) {
        for (int id : {IDC_PROFILE_NAME, IDC_LINK_NAME}) {
            if (auto* edit = static_cast<CEdit*>(GetDlgItem(id))) edit->SetReadOnly(FALSE);
        }
    }
    CDialog::OnRButtonDown(flags, point);
}

// The suite's location must end with a backslash, since "acad\" follows it directly: "C:\Cv\" and
// "Demo" give "C:\Cv\acad\Demo.arg". The host's location is used the other way round, with the
// backslash added in OnOK.
CString CCreateCorvaneProfileDlg::ProfileFileName(LPCTSTR profileName) const {
    return m_corvane.m_Location + L"acad\\" + profileName + L".arg";
}

// A file that is not there counts as a yes, so the caller has a single answer to compare.
int CCreateCorvaneProfileDlg::ConfirmOverwrite(LPCTSTR profileName) {
    if (GetFileAttributesW(ProfileFileName(profileName)) == INVALID_FILE_ATTRIBUTES) return IDYES;
    wchar_t question[512];
    std::swprintf(question, 512, L"Das Profil %s existiert schon.\nSoll dieses überschrieben werden?",
                  profileName);
    return MessageBox(question, m_title, MB_YESNO | MB_ICONWARNING);
}

int CCreateCorvaneProfileDlg::CreateProfileFile(LPCTSTR templateFile, LPCTSTR profileName) {
    ProfileValues values;
    values.release = m_corvane.m_AcadVer;
    values.curVer = m_acad.m_HKCU.m_CurVer;
    values.profileName = profileName;
    // Builds the form ProfileValues asks for: "C:\Cv\" becomes "C:\\Cv\\". ReplacePlaceholders
    // inserts the text as it is, so the doubling has to happen here.
    std::wstring doubled;
    for (wchar_t c : m_corvane.m_Location.str()) {
        doubled += c;
        if (c == L'\\') doubled += L'\\';
    }
    values.location = doubled.c_str();
    return CopyProfileTemplate(templateFile, ProfileFileName(profileName), values);
}

void CCreateCorvaneProfileDlg::OnOK() {
    CString profileName;
    CString linkName;
    GetDlgItemText(IDC_PROFILE_NAME, profileName);
    GetDlgItemText(IDC_LINK_NAME, linkName);
    // The names become file names: one with a path or a character a file name
    // cannot hold is refused before anything is written.
    for (const CString& name : {profileName, linkName}) {
        // An empty name passes this check: an empty link name only means that no links are
        // written, and an empty profile name is refused below when a profile is wanted.
        if (!name.IsEmpty() && !IsPlainFileName(name)) {
            MessageBox(L"Der Name \"" + name +
                           L"\" kann kein Dateiname sein. Bitte geben Sie einen Namen ohne "
                           L"\\ / : * ? \" < > | an.",
                       m_title, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    const bool createProfile = IsDlgButtonChecked(IDC_CREATE_PROFILE) == BST_CHECKED;
    // A profile is asked for but has no name: nothing could be written.
    if (createProfile && profileName.IsEmpty()) {
        MessageBox(L"Bitte geben Sie einen Profilnamen an.", m_title, MB_OK | MB_ICONWARNING);
        return;
    }
    // Any answer but yes leaves the dialog open with nothing written, so another name can be
    // chosen.
    if (ConfirmOverwrite(profileName) != IDYES) return;
    if (!createProfile) {
        EndDialog(IDOK);
        return;
    }
    if (CreateProfileFile(m_corvane.m_AcadProfileTemplate, profileName) != 0) {
        MessageBox(L"Die Profil-Datei für Corvane 2024 konnte nicht erzeugt werden", m_title,
                   MB_OK | MB_ICONWARNING);
        EndDialog(IDOK);
        return;
    }
    // CreateShortcut creates a COM object, so COM has to be ready on this thread first;
    // CoUninitialize follows after both links. The profile is already written at this point and
    // stays if this fails.
    if (FAILED(CoInitialize(nullptr))) {
        MessageBox(L"CoInitialize failed. Verknüfungen werden nicht erzeugt", m_title, MB_OK | MB_ICONERROR);
        EndDialog(IDOK);
        return;
    }
    const CString target = m_acad.m_HKLM.m_Location + L"\\acad.exe";
    // Both paths are quoted, or a blank in one would split it into two arguments: /p
    // "C:\Cv\acad\Demo.arg" /t "C:\Cv\a.dwt".
    const CString arguments =
        L"/p \"" + ProfileFileName(profileName) + L"\" /t \"" + m_corvane.m_AcadDrawingTemplate + L"\"";
    const CString workingFolder = m_acad.m_HKLM.m_Location + L"\\UserDataCache\\";
    const CString icon = m_corvane.m_Location + L"bin\\CreateCorvaneProfile.exe";
    auto make = [&](const CString& linkFile) {
        // A link that cannot be saved is reported; the other steps go on.
        if (!CreateShortcut(target, arguments, workingFolder, icon, 0, linkFile)) {
            MessageBox(L"Die Verknüpfung " + linkFile + L" konnte nicht gespeichert werden.", m_title,
                       MB_OK | MB_ICONWARNING);
        }
    };
    wchar_t folder[MAX_PATH] = L"";
    // The tests run from left to right, so the folder is looked up only when a link is wanted.
    // TRUE lets the shell create a missing folder; the common desktop is the one shown to all
    // users.
    if (IsDlgButtonChecked(IDC_DESKTOP_LINK) == BST_CHECKED && !linkName.IsEmpty() &&
        SHGetSpecialFolderPathW(m_hWnd, folder, CSIDL_COMMON_DESKTOPDIRECTORY, TRUE)) {
        make(CString(folder) + L"\\" + linkName + L".lnk");
    }
    if (IsDlgButtonChecked(IDC_MENU_ENTRY) == BST_CHECKED && !linkName.IsEmpty() &&
        SHGetSpecialFolderPathW(m_hWnd, folder, CSIDL_COMMON_PROGRAMS, TRUE)) {
        const CString menuFolder = CString(folder) + L"\\Corvane 2024";
        // The result is not needed: the folder may exist from an earlier run, and if it cannot be
        // made, saving the link fails and make reports that.
        CreateDirectoryW(menuFolder, nullptr);
        make(menuFolder + L"\\" + linkName + L".lnk");
    }
    CoUninitialize();
    EndDialog(IDOK);
}
