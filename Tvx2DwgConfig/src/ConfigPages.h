// The pages of the configurator's property sheet, the small dialogs they
// open and the wrappers of the host's colour and lineweight pickers.
//
// Every settings page is bound to its section of the working configuration:
// it keeps pointers into the record and shows and edits what they point to.
// Bind remembers the section, Unbind forgets it and empties the page,
// Collect writes the page's contents back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ConversionSettings.h"
#include "ui/Controls.h"
#include "ui/ListCtrl.h"
#include "ui/OleControl.h"
#include "ui/PropertySheet.h"

// Texts of the record are code page 1252 bytes.
CString FromCodePage(const std::string& text);
std::string ToCodePage(const CString& text);

// The colour picker: 16-bit colour indexes, -1 for no selection.
class CAcadColor : public CWnd {
public:
    SHORT GetCurrentColor();
    void SetCurrentColor(SHORT colour);
    BOOL AddColor(SHORT colour);
};

// The lineweight picker: hundredths of a millimetre, -1 ByLayer, -2 ByBlock, -3 default.
class CAcadLineweight : public CWnd {
public:
    LONG GetCurrentLineweight();
    LONG GetItemFromLineweight(LONG lineweight);
    CString GetItemText(LONG item);
    void SetCurrentLineweight(LONG lineweight);
};

// The base of the settings pages: the profile menu on a right click, the
// commands the application handles, and the deletable lists.
class CConfigPage : public CPropertyPage {
public:
    explicit CConfigPage(UINT templateId) : CPropertyPage(templateId) {}
    virtual void Bind(CConversionSettings* record) = 0;
    virtual void Unbind() = 0;
    virtual void Collect() = 0;

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    void OnRButtonDown(UINT flags, CPoint p) override;
    BOOL OnQueryCancel() override;

protected:
    // The changed notification, handled by the application.
    void NotifyChanged();
    // The lists whose rows the Delete key and "&Löschen" delete.
    void MakeDeletable(int listId, CListCtrl* list) { m_deletable.emplace_back(listId, list); }
    // A row of a deletable list was deleted (the row is gone already).
    virtual void OnRowDeleted(int /*listId*/) {}
    // A row of a list of the page was selected.
    virtual void OnRowSelected(int /*listId*/, int /*row*/) {}
    // The row whose column 0 is `number` in decimal, appended when there is none.
    static int FindOrAppendRow(CListCtrl& list, int number);

private:
    void DeleteSelectedRow(int listId);
    std::vector<std::pair<int, CListCtrl*>> m_deletable;
};

class CBeginDlg : public CPropertyPage {
public:
    CBeginDlg();
    BOOL OnQueryCancel() override;
};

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
    void OnEdited() { SetModified(); }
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

    int m_mode = 0;
    int m_penNumber = 0;
    int m_fillNumber = -1;
    bool m_penChanged = false;
    bool m_fillChanged = false;
    CListCtrl m_penList;
    CListCtrl m_fillList;
    CAcadColor m_colour;
    CAcadLineweight m_lineweight;
    std::vector<SettingPair>* m_pen = nullptr;
    std::vector<SettingPair>* m_fill = nullptr;
    std::vector<SettingPair>* m_lineWeight = nullptr;
};

// The arrowhead change dialog (142).
class CArrowDlg : public CDialog {
public:
    CArrowDlg();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CString m_kind;
    CString m_block;
};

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

class CGroupDlg : public CConfigPage {
public:
    CGroupDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnInteraktiv();
    void OnEdited() { SetModified(); }
    void OnColourChanged(LONG before, LONG after);

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void Show();
    void EnableSpecial();

    CConversionSettings* m_record = nullptr;
    int m_gruppen = 0;
    int m_schraffur = 0;
    int m_interaktiv = 0;
    int m_colourIndex = 0;
    CString m_typ;
    float m_abstand = 0;
    float m_winkel = 0;
    int m_doppelt = 0;
    CAcadColor m_colour;
};

// The layer, linestyle and text pages show their sections; their editing
// joins here (see the page descriptions): until then Collect leaves the
// record as it was read, so nothing is lost.
class CListPage : public CConfigPage {
public:
    CListPage(UINT templateId, int listId, std::initializer_list<std::pair<const wchar_t*, int>> columns);
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;

protected:
    virtual void Fill(CListCtrl& list) = 0;
    CConversionSettings* m_record = nullptr;

private:
    void Refill();
    int m_listId;
    std::vector<std::pair<std::wstring, int>> m_columns;
    CListCtrl m_list;
};

class CLayerDlg : public CListPage {
public:
    CLayerDlg();

protected:
    void Fill(CListCtrl& list) override;
};

class CLinestyleDlg : public CListPage {
public:
    CLinestyleDlg();

protected:
    void Fill(CListCtrl& list) override;
};

class CTextDlg : public CListPage {
public:
    CTextDlg();

protected:
    void Fill(CListCtrl& list) override;
};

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
    std::string* m_template = nullptr;
    CString m_text;
};
