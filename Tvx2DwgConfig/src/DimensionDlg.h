// CDimensionDlg: the "Bemaßungen" page.
#pragma once

#include <string>
#include <vector>

#include "ConfigPage.h"

class CDimensionDlg : public CConfigPage {
public:
    CDimensionDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnChange();
    void OnEdited() { SetModified(); }

    // The display text of a stored arrow value ("Geschlossen/gefüllt" for one
    // not in the table) and the stored value of a display text.
    static CString DisplayOf(const std::string& stored);
    static bool StoredOf(const CString& display, std::string& stored);

    DECLARE_MESSAGE_MAP()

private:
    void Fill();

    CConversionSettings* m_record = nullptr;
    int m_koord = 0;
    CString m_stil;
    CString m_precision;
    bool m_arrowsChanged = false;
    // Rows changed with "Ändern"; the others keep their stored value.
    std::vector<bool> m_rowChanged;
    CListCtrl m_arrows;
};
