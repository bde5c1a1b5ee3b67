/*
 * Shows a modal box with the product name, version and release number, without a compiled dialog
 * resource. ShowVersionDialog assembles the dialog template in memory as a run of 16-bit words and
 * hands it to the dialog, whose OnInitDialog then fills the three read-only fields from the
 * configuration manager. The words belong to the template writer, so the writer has to outlive the
 * modal loop.
 */
#include "CVersionDialog.h"

#include <cstring>
#include <vector>

#include "CvAcadDbConfig.h"
#include "ui/CommCtrl.h"
#include "ui/DlgTemplate.h"
#include "ui/Resources.h"

namespace {

// Dialog resource 200, kept in the module as a template in the platform's
// binary layout.
class TemplateWriter {
public:
    TemplateWriter(DWORD style, short cx, short cy, const wchar_t* caption, WORD pointSize,
                   const wchar_t* font) {
        const DLGTEMPLATE head{style, 0, 0, 0, 0, cx, cy};
        Put(head);
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the dialog class
        Text(caption);
        // Point size and font name are part of the layout only when the style has DS_SETFONT;
        // without that flag they would be read as the start of the first control.
        m_words.push_back(pointSize);
        Text(font);
    }
    void Control(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* text) {
        // Each item must start on an even word index. The header of this dialog takes 46 words, so
        // the first control needs no padding; with its empty text it ends at 59, and one zero word
        // moves the next to 60.
        if (m_words.size() % 2) m_words.push_back(0); // DWORD alignment
        const DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
        Put(item);
        // 0xFFFF announces that the next word is a predefined class atom and not the first
        // character of a class name.
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
        Text(text);
        m_words.push_back(0); // no creation data
        ++m_count;
    }
    // Patches the control count, written as 0 by the constructor, into the header. The pointer
    // leads into m_words, so a later Control call can invalidate it by growing the vector.
    LPCDLGTEMPLATE Finish() {
        DLGTEMPLATE head{};
        std::memcpy(&head, m_words.data(), sizeof head);
        head.cdit = m_count;
        std::memcpy(m_words.data(), &head, sizeof head);
        return reinterpret_cast<LPCDLGTEMPLATE>(m_words.data());
    }

private:
    template <class T> void Put(const T& t) {
        const std::size_t at = m_words.size();
        // T must fill whole words: the 18-byte header becomes 9. The resize comes first because it
        // can move the buffer.
        m_words.resize(at + sizeof t / sizeof(WORD));
        std::memcpy(m_words.data() + at, &t, sizeof t);
    }
    void Text(const wchar_t* text) {
        for (; *text; ++text)
            m_words.push_back(static_cast<WORD>(*text));
        m_words.push_back(0);
    }
    std::vector<WORD> m_words;
    WORD m_count = 0;
};

constexpr WORD kButton = 0x0080;
constexpr WORD kEdit = 0x0081;
constexpr WORD kStatic = 0x0082;
constexpr WORD kNoId = 0xFFFF;
constexpr DWORD kReadOnlyEdit = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;

} // namespace

std::wstring CVersionDialog::ProductText() {
    return TheConfigMgr()->IsCVMAvailable(0) ? L"Corvane 2024 Mechanical" : L"Corvane 2024";
}

std::wstring CVersionDialog::VersionText() {
    CvAcadDbConfig* cfg = TheConfigMgr();
    return cfg->ProductVersion() + L"." + std::to_wstring(cfg->ProductRevision()) + L" " +
           cfg->ProductPreRelease();
}

std::wstring CVersionDialog::ReleaseIdText() {
    return std::to_wstring(TheConfigMgr()->ProductReleaseID());
}

BOOL CVersionDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PRODUCT, ProductText().c_str());
    SetDlgItemText(IDC_VERSION, VersionText().c_str());
    SetDlgItemText(IDC_RELEASE_ID, ReleaseIdText().c_str());
    // TRUE lets the system set the initial focus, here on OK, the one control with WS_TABSTOP.
    return TRUE;
}

void ShowVersionDialog() {
    TemplateWriter tmpl(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 211, 161,
                        L"Corvane 2024 Version", 8, L"MS Shell Dlg");
    tmpl.Control(kEdit, kReadOnlyEdit, 7, 7, 197, 14, CVersionDialog::IDC_PRODUCT, L"");
    tmpl.Control(kButton, BS_GROUPBOX, 7, 28, 197, 100, kNoId, L"Systeminformation");
    tmpl.Control(kStatic, 0, 14, 44, 82, 8, kNoId, L"Corvane 2024 Version:");
    tmpl.Control(kEdit, kReadOnlyEdit, 100, 42, 96, 14, CVersionDialog::IDC_VERSION, L"");
    tmpl.Control(kStatic, 0, 14, 64, 82, 8, kNoId, L"Release-ID:");
    tmpl.Control(kEdit, kReadOnlyEdit, 100, 62, 96, 14, CVersionDialog::IDC_RELEASE_ID, L"");
    tmpl.Control(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 138, 50, 14, IDOK, L"OK");
    // The engine's resources are current while the dialog is up.
    HINSTANCE saved = AfxGetResourceHandle();
    {
        CVersionDialog dlg;
        dlg.InitModalIndirect(tmpl.Finish());
        dlg.DoModal();
    }
    AfxSetResourceHandle(saved);
}
