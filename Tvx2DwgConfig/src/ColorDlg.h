// CColorDlg: the "Farben" page (pens, fills and their lineweights).
#pragma once

#include <vector>

#include "AcadColor.h"
#include "AcadLineweight.h"
#include "ConfigPage.h"

// Edits the bound record's pens, fills and lineweights through two lists sharing one colour
// picker. The record must outlive the binding, since the page keeps pointers into it.
class CColorDlg : public CConfigPage {
public:
    CColorDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnModePen();
    void OnModeFill();
    void OnEdited();
    void OnColourChanged(LONG before, LONG after);
    void OnLineweightChanged(LPCTSTR text);

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

protected:
    void OnRowDeleted(int listId) override;
    void OnRowSelected(int listId, int row) override;

private:
    void Fill();
    void Layout();
    // The colour and lineweight of a row of the pen list into the controls.
    void ShowPenRow(int row);

    // 0 shows the pens, 1 the fills; it also decides which table OnApply writes.
    int m_mode = 0;
    int m_penNumber = 0;
    int m_fillNumber = -1;
    // Set when the pen rows differ from the record; covers the lineweights too, as both are
    // rewritten together.
    bool m_penChanged = false;
    bool m_fillChanged = false;
    CListCtrl m_penList;
    CListCtrl m_fillList;
    CAcadColor m_colour;
    CAcadLineweight m_lineweight;
    // Not owned; null while no record is bound.
    std::vector<SettingPair>* m_pen = nullptr;
    std::vector<SettingPair>* m_fill = nullptr;
    std::vector<SettingPair>* m_lineWeight = nullptr;
};
