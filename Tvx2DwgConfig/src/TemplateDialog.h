// CTemplateDialog: the "Vorlagendatei" page.
#pragma once

#include <string>

#include "ConfigPage.h"

class CTemplateDialog : public CConfigPage {
public:
    CTemplateDialog();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnEdited() { SetModified(); }

    DECLARE_MESSAGE_MAP()

private:
    // Points into the record passed to Bind and is not owned; null while unbound, when OnSetActive
    // and Collect skip the record.
    std::string* m_template = nullptr;
    CString m_text;
};
