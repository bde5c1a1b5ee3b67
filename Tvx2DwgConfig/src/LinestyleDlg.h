// CLinestyleDlg: the "Linienstile" page.
#pragma once

#include <vector>

#include "ConfigPage.h"

class CLinestyleDlg : public CConfigPage {
public:
    CLinestyleDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnEdited() { SetModified(); }

    DECLARE_MESSAGE_MAP()

protected:
    void OnRowDeleted(int listId) override;
    void OnRowSelected(int listId, int row) override;

private:
    void Fill();

    // Points into the bound record, which must stay in place until Unbind; null while unbound.
    std::vector<LinestyleEntry>* m_linestyle = nullptr;
    // While false, Collect leaves the stored entries alone.
    bool m_changed = false;
    // 0 means no entry is being edited, so OnApply writes no row.
    int m_number = 0;
    CString m_linetype;
    CString m_file;
    CListCtrl m_list;
};
