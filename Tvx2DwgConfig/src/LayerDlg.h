// CLayerDlg: the "Ebenen" page (layer of each Tarvix level and pen).
#pragma once

#include "ConfigPage.h"

class CLayerDlg : public CConfigPage {
public:
    CLayerDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnModePen();
    void OnModeLevel();
    void OnEdited() { SetModified(); }

    // The layer name check: "Zuviele Zeichen" or "Ungültiges Zeichen", else empty.
    static const wchar_t* CheckLayerName(const CString& name);

    DECLARE_MESSAGE_MAP()

protected:
    void OnRowDeleted(int listId) override;
    void OnRowSelected(int listId, int row) override;

private:
    void Fill();
    void Layout();

    CConversionSettings* m_record = nullptr;
    int m_info = 0;
    int m_mode = 0;
    int m_number = 0;
    CString m_name;
    bool m_penChanged = false;
    bool m_levelChanged = false;
    CListCtrl m_penList;
    CListCtrl m_levelList;
};
