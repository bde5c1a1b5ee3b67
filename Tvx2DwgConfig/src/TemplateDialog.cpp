/*
 * Edits the template file name held in the bound settings record. Bind copies the name into
 * m_text, the dialog exchange moves it between m_text and the edit field, and Collect writes it
 * back. After Unbind, activating or collecting leaves the record alone.
 */
#include "TemplateDialog.h"

#include "PageHelpers.h"
#include "resource.h"

CTemplateDialog::CTemplateDialog() : CConfigPage(IDD_TEMPLATE) {}

BEGIN_MESSAGE_MAP(CTemplateDialog, CConfigPage)
ON_EN_CHANGE(IDC_TEMPLATE_NAME, &CTemplateDialog::OnEdited)
END_MESSAGE_MAP()

void CTemplateDialog::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_TEMPLATE_NAME, m_text);
    // Every import opens its drawing from the template: a cleared name would
    // break them all, so it is not taken.
    if (dx->m_bSaveAndValidate) {
        CString trimmed = m_text;
        trimmed.Trim();
        if (trimmed.IsEmpty())
            pages::FailField(dx, IDC_TEMPLATE_NAME, L"Bitte geben Sie den Namen der Vorlagendatei an.");
    }
}

void CTemplateDialog::Bind(CConversionSettings* record) {
    m_template = &record->Template;
    m_text = FromCodePage(*m_template);
}

void CTemplateDialog::Unbind() {
    m_template = nullptr;
    m_text.Empty();
}

BOOL CTemplateDialog::OnSetActive() {
    // Reloaded before the base call, so that a name changed in the record since Bind replaces the
    // old text.
    if (m_template) m_text = FromCodePage(*m_template);
    return CConfigPage::OnSetActive();
}

BOOL CTemplateDialog::OnApply() {
    // A refused field ends the apply here, before the record is touched.
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    Collect();
    return CConfigPage::OnApply();
}

void CTemplateDialog::Collect() {
    if (m_template) *m_template = ToCodePage(m_text);
}
