// The settings of the group attributes (template 2014): which groups get the
// default attributes and which lose them, the default attributes themselves
// and the three name templates of variant-part groups. Values are read when
// the dialog opens and written on OK only. Opened by CVGRPATTSETTINGS and by
// the Options tab's group settings button.
#pragma once

#include <string>
#include <vector>

#include "ui/CString.h"
#include "ui/Dialog.h"
#include "ui/ListCtrl.h"

struct CAttDef;

class CGrpAttSettings : public CDialog {
public:
    enum { IDD = 2014 };
    // The longest name template the edit boxes take.
    static constexpr int kMaxChars = 128;

    explicit CGrpAttSettings(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnRClickAttList(NMHDR* hdr, LRESULT* result);
    void OnKeyDownAttList(NMHDR* hdr, LRESULT* result);
    void OnNewAttribute();
    void OnDeleteAttribute();
    void OnEditAttribute();
    DECLARE_MESSAGE_MAP()

private:
    // Inserts a row where the list's sort order puts it; its index.
    int InsertRow(const CAttDef& def);
    void SetRow(int row, const CAttDef& def);
    CAttDef Row(int row) const;
    // The names of every row but that one.
    std::vector<std::wstring> NamesBut(int row) const;
    // The first selected row, -1 when none.
    int SelectedRow() const;

    CListCtrl m_attList;
    int m_createRecursive = 0;
    int m_createLeafs = 0;
    int m_removeRecursive = 0;
    CString m_jointName;
    CString m_elementName;
    CString m_attElementName;
};

// CVGRPATTSETTINGS: the dialog modally, with the module's resources current.
void CvGrpAttSettingsCommand();
