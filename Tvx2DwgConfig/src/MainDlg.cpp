/*
 * Runs the configurator: a property sheet with a start page and seven settings pages that edit the
 * one record held by the application's document. Commands reach OnAppCommand, which loads that
 * record from the registry or a profile file or saves it there. A load binds the pages to the
 * record afterwards, a save collects from the pages first. The sheet's m_changed decides the
 * question on closing, the application's m_changed the one before a load, and m_profileLoaded
 * tells that the record came from a file and not from the registry.
 */
#include "MainDlg.h"

#include <cstdio>
#include <string>

#include "common/ConversionTree.h"
#include "tvx2dwgconfig/TVX2DWG.h"
#include "com/ObjBase.h"
#include "resource.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"

namespace {

constexpr const wchar_t* kFilter = L"Tvx2Dwg (*.t2a)|*.t2a||";
constexpr DWORD kHelpContext = 0x0001;
constexpr DWORD kHelpBaseResource = 0x20000;

// Takes the main window as owner if there is one, so the question blocks it; the result is the
// button pressed.
int Ask(const wchar_t* text, UINT buttons) {
    CWnd* main = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    return MessageBoxW(main ? main->m_hWnd : nullptr, text, kConfigCaption, buttons | MB_ICONWARNING);
}

// The reader's and writer's messages, as message boxes without an owner.
void ShowRegistryMessage(const ConfigMessage& message) {
    MessageBoxW(nullptr, message.text.c_str(), message.caption.c_str(),
                MB_OK | (message.icon == MessageIcon::Warning ? MB_ICONWARNING : 0));
}

} // namespace

// --- the sheet ------------------------------------------------------------------------

CMainDlg::CMainDlg(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {
    m_psh.dwFlags |= PSH_HASHELP;
    // This order gives the page indexes that SettingsPage and BindAll rely on: 0 is the start
    // page, 1 to 7 are the settings pages.
    AddPage(&m_begin);
    AddPage(&m_color);
    AddPage(&m_dimension);
    AddPage(&m_group);
    AddPage(&m_layer);
    AddPage(&m_linestyle);
    AddPage(&m_text);
    AddPage(&m_template);
}

CMainDlg::~CMainDlg() = default;

CConfigPage* CMainDlg::SettingsPage(int index) {
    CConfigPage* pages[] = {&m_color, &m_dimension, &m_group, &m_layer, &m_linestyle, &m_text, &m_template};
    // 1 gives the colour page and 7 the template page; 0, the start page, gives null.
    return index >= 1 && index <= 7 ? pages[index - 1] : nullptr;
}

void CMainDlg::UnbindAll() {
    for (int i = 1; i <= 7; ++i)
        SettingsPage(i)->Unbind();
}

void CMainDlg::BindAll(CConversionSettings* record) {
    UnbindAll();
    for (int i = 1; i <= 7; ++i)
        SettingsPage(i)->Bind(record);
    m_changed = 0;
    // Page 1 shows the record as it becomes active. The page in view already
    // is active (page 1 itself, or one that refused to be left): it shows the
    // new record now, so that no apply writes what it showed before.
    const bool shown = m_hWnd != nullptr;
    const int before = GetActiveIndex();
    // Before the sheet has a window, as at the first load, page stays null and nothing is drawn;
    // the call only chooses the page to start with.
    if (!SetActivePage(1) || (shown && before == 1))
        if (CPropertyPage* page = shown ? GetActivePage() : nullptr) page->OnSetActive();
}

void CMainDlg::CollectAll() {
    for (int i = 1; i <= 7; ++i)
        SettingsPage(i)->Collect();
}

bool CMainDlg::AnyPageModified() const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->IsModified()) return true;
    return false;
}

void CMainDlg::OnOkPressed() {
    // Edits that were not applied yet are applied before the question, so
    // that the registry gets what the pages show.
    if (AnyPageModified() || m_changed == 1 || m_profileLoaded) {
        PressButton(PSBTN_APPLYNOW);
        if (AnyPageModified()) return; // a page refused its fields: it stays shown
        // Yes leads to SaveRegistryProfile, which asks once more before it overwrites. The sheet
        // closes after either answer.
        if (Ask(L"Möchten Sie die aktuelle Konfiguration zurück in die Registry schreiben?", MB_YESNO) ==
            IDYES)
            SendMessage(WM_COMMAND, ID_PROFILE_SAVE_REGISTRY, 0);
        EndDialog(IDOK);
        return;
    }
    // There is nothing to store, so the sheet's own OK handling takes over.
    PressButton(PSBTN_OK);
}

BOOL CMainDlg::QueryClose() {
    if (m_changed != 1) return TRUE;
    switch (Ask(L"Möchten Sie die aktuelle Konfiguration speichern?", MB_YESNOCANCEL)) {
    case IDYES: {
        CConfiguratorApp* app = ConfiguratorApp();
        // Only a written file lets the sheet close.
        return app && app->SaveProfileFile() ? TRUE : FALSE;
    }
    case IDNO:
        return TRUE;
    // Cancel keeps the sheet open.
    default:
        return FALSE;
    }
}

BOOL CMainDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // OK is caught ahead of the base class, so that OnOkPressed can apply the edits and ask first.
    if (HIWORD(wp) == BN_CLICKED && id == IDOK) {
        OnOkPressed();
        return TRUE;
    }
    if (HIWORD(wp) == BN_CLICKED && id == IDHELP) {
        if (CConfiguratorApp* app = ConfiguratorApp()) app->OnAppCommand(ID_HELP);
        return TRUE;
    }
    if (CPropertySheet::OnCommand(wp, lp)) return TRUE;
    if (HIWORD(wp) == 0 || HIWORD(wp) == BN_CLICKED) {
        // Commands the sheet does not handle go to the application, which returns false for an id
        // it does not know.
        if (CConfiguratorApp* app = ConfiguratorApp(); app && app->OnAppCommand(id)) return TRUE;
    }
    return FALSE;
}

// --- the application --------------------------------------------------------------------

CConfiguratorApp* ConfiguratorApp() {
    return dynamic_cast<CConfiguratorApp*>(AfxGetApp());
}

CConfiguratorApp::CConfiguratorApp() : CWinApp(L"Tvx2DwgConfig") {}

constexpr const char* kUsage = "usage: Tvx2DwgConfig [--root DIR]\n"
                               "Shows the Tarvix conversion settings in the property sheet \"Tvx2Dwg "
                               "Konfigurator\";\nits actions come from the terminal or, one a line, from "
                               "standard input.\n";

// Returns FALSE on every path: the modal sheet is the whole run, and in MFC FALSE ends the
// application without entering the message loop.
BOOL CConfiguratorApp::InitInstance() {
    const CString args = m_lpCmdLine;
    if (args == L"--help" || args == L"-h") {
        std::fputs(kUsage, stdout);
        return FALSE;
    }
    if (!args.IsEmpty()) {
        std::fputs(kUsage, stderr);
        m_exitCode = 1;
        return FALSE;
    }
    AfxEnableControlContainer();
    OleInitialize(nullptr);
    Enable3dControls();
    m_pszHelpFilePath = L".\\..\\doc\\Tvx2DwgConfig.HLP>wnd1";

    CMainDlg sheet(L"Tvx2Dwg Konfigurator", nullptr, 0);
    // Set before the load, so that LoadRegistryProfile can bind the pages.
    m_sheet = &sheet;
    m_pMainWnd = &sheet;
    // The defaults are written before LoadRegistryProfile reads the settings.
    convtree::WriteConversionDefaults(convtree::kRootW, convtree::DefaultsWriter::Configurator);
    LoadRegistryProfile();
    sheet.DoModal();
    // The sheet is a local object, so no pointer to it may outlast this function.
    m_pMainWnd = nullptr;
    m_sheet = nullptr;
    OleUninitialize();
    return FALSE;
}

bool CConfiguratorApp::OnAppCommand(UINT id) {
    switch (id) {
    case ID_PROFILE_LOAD_REGISTRY:
        LoadRegistryProfile();
        return true;
    case ID_PROFILE_SAVE_REGISTRY:
        SaveRegistryProfile();
        return true;
    case ID_FILE_OPEN:
        LoadProfileFile();
        return true;
    case ID_FILE_SAVE_AS:
        SaveProfileFile();
        return true;
    case ID_EDIT_DELETE:
        // Both flags are set, so that closing and loading each ask about saving.
        m_changed = 1;
        if (m_sheet) m_sheet->m_changed = 1;
        return true;
    case ID_HELP: {
        // The template id of the active page picks the topic; without an active page it stays 0.
        DWORD topic = 0;
        if (m_sheet)
            if (CPropertyPage* page = m_sheet->GetActivePage())
                topic = kHelpBaseResource + page->m_nIDTemplate;
        WinHelp(topic, kHelpContext);
        return true;
    }
    default:
        return false;
    }
}

bool CConfiguratorApp::AskSaveBeforeLoad() {
    if (m_changed != 1) return true;
    if (Ask(L"Möchten Sie die aktuelle Konfiguration speichern?", MB_YESNO) != IDYES) return true;
    // A cancelled or failed save also cancels the load, so the changed settings are not lost.
    return SaveProfileFile();
}

void CConfiguratorApp::LoadRegistryProfile() {
    if (!AskSaveBeforeLoad()) return;
    // The pages let go of the record before it is cleared and read; BindAll then attaches them
    // again.
    if (m_sheet) m_sheet->UnbindAll();
    CConversionSettings& record = m_document.Settings();
    record.Clear();
    CTVX2DWG(ShowRegistryMessage).ReadAll(&record);
    if (m_sheet) {
        m_sheet->BindAll(&record);
        // The record now comes from the registry, so OK need not offer to write it back unless
        // something changes.
        m_sheet->m_profileLoaded = false;
    }
    m_changed = 0;
}

void CConfiguratorApp::SaveRegistryProfile() {
    if (Ask(L"Die momentane Konfiguration in der Registry wird überschrieben !", MB_YESNO) != IDYES) return;
    // The pages hand over their changes first, because WriteAll sees only the record.
    if (m_sheet) m_sheet->CollectAll();
    CTVX2DWG(ShowRegistryMessage).WriteAll(&m_document.Settings());
    m_changed = 0;
    if (m_sheet) {
        m_sheet->m_changed = 0;
        m_sheet->m_profileLoaded = false;
    }
}

void CConfiguratorApp::LoadProfileFile() {
    if (!AskSaveBeforeLoad()) return;
    CFileDialog dialog(TRUE, L"t2a", L"*.t2a", 0, kFilter, m_pMainWnd);
    if (dialog.DoModal() != IDOK) return;
    CConversionSettings& record = m_document.Settings();
    // A failed load leaves everything as it was: the record (a load may have
    // read part of the file into it), the pages and what they show, so that
    // a later save writes nothing the user did not change.
    const CConversionSettings before = record;
    const std::wstring path = dialog.GetPathName().str();
    record.Clear();
    if (!m_document.OnOpenDocument(path)) {
        // Assigns into the same object, so the pointers the pages hold, including the one to its
        // line style vector, stay valid.
        record = before;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // A missing file or a directory counts as unreadable; an existing file that failed to load
        // is reported as damaged or no profile.
        const bool readable =
            attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        const std::wstring text = L"Die Datei \"" + path + L"\" " +
                                  (readable ? L"ist keine Tvx2Dwg-Profildatei oder ist beschädigt."
                                            : L"kann nicht gelesen werden.") +
                                  L"\nDie Einstellungen bleiben unverändert.";
        Ask(text.c_str(), MB_OK);
        return;
    }
    // A profile holds no template: the page keeps showing the one that the
    // next save stores, not an empty name.
    if (record.Template.empty()) record.Template = before.Template;
    if (m_sheet) {
        m_sheet->BindAll(&record);
        // The load did not touch the registry, so OK asks whether to write the settings there even
        // if nothing is edited.
        m_sheet->m_profileLoaded = true;
    }
    m_changed = 0;
}

bool CConfiguratorApp::SaveProfileFile() {
    CFileDialog dialog(FALSE, L"t2a", L"tvx2dwg.t2a", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter,
                       m_pMainWnd);
    if (dialog.DoModal() != IDOK) return false;
    // Runs after the dialog, so cancelling leaves the record untouched.
    if (m_sheet) m_sheet->CollectAll();
    if (!m_document.OnSaveDocument(dialog.GetPathName().str())) {
        AfxMessageBox(L"Failed to save document.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // m_profileLoaded stays as it is, since a file was written and not the registry.
    m_changed = 0;
    if (m_sheet) m_sheet->m_changed = 0;
    return true;
}
