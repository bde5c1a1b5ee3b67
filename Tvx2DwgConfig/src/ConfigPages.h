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

// The base of every page of the sheet: the profile menu on a right click,
// the commands the application handles, and the sheet's closing question.
class CSheetPage : public CPropertyPage {
public:
    explicit CSheetPage(UINT templateId) : CPropertyPage(templateId) {}

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnRButtonDown(UINT flags, CPoint p) override;
    BOOL OnQueryCancel() override;
};

// The base of the settings pages: a section of the record, and the
// deletable lists.
class CConfigPage : public CSheetPage {
public:
    explicit CConfigPage(UINT templateId) : CSheetPage(templateId) {}
    virtual void Bind(CConversionSettings* record) = 0;
    virtual void Unbind() = 0;
    virtual void Collect() = 0;

    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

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

class CBeginDlg : public CSheetPage {
public:
    CBeginDlg();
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

    std::vector<LinestyleEntry>* m_linestyle = nullptr;
    bool m_changed = false;
    int m_number = 0;
    CString m_linetype;
    CString m_file;
    CListCtrl m_list;
};

// A name for a new or renamed font set (136 copy, 159 rename).
class CFontSetNameDlg : public CDialog {
public:
    explicit CFontSetNameDlg(UINT templateId) : CDialog(templateId) {}
    void DoDataExchange(CDataExchange* dx) override;
    CString m_name;
};

class CFontSetCopyDlg : public CFontSetNameDlg {
public:
    CFontSetCopyDlg();
};

class CFontSetNewNameDlg : public CFontSetNameDlg {
public:
    CFontSetNewNameDlg();
};

class CTextDlg;

// The font-set box: its context menu on a right click or the menu key.
class CFontSetBox : public CComboBox {
public:
    void OnRButtonDown(UINT flags, CPoint p) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    CTextDlg* m_page = nullptr;
};

class CTextDlg : public CConfigPage {
public:
    CTextDlg();
    void Bind(CConversionSettings* record) override;
    void Unbind() override;
    void Collect() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnFontSetChosen();
    void OnReplacementChosen();
    void OnEdited() { SetModified(); }
    void OnCharLeft();
    void OnCodeLeft();
    void OnFieldEntered();
    void OnDeleteFontSet();
    void OnCopyFontSet();
    void OnRenameFontSet();
    // The "Fontmap" menu at a point of the screen.
    void FontSetMenu(CPoint screen);

    DECLARE_MESSAGE_MAP()

protected:
    void OnRowDeleted(int listId) override;
    void OnRowSelected(int listId, int row) override;

private:
    bool Apply();
    void Fill();
    void ShowSet();
    void ListShownSet();
    // The font set the box text names, or null.
    FontSet* BoxSet(std::size_t* index = nullptr);
    // False (after the message) for a name the record cannot take or one in use.
    bool CheckNewName(const CString& name);

    CConversionSettings* m_record = nullptr;
    int m_mode = 0;
    float m_paragraph = 0;
    float m_lines = 0;
    float m_single = 0;
    CString m_fontSet;
    CString m_style;
    CString m_font;
    CString m_char;
    int m_code = 0;
    CString m_replacement;
    CString m_shownSet;
    bool m_checking = false; // the page reads its fields: a refused one takes the focus back
    CListCtrl m_chars;
    CFontSetBox m_fontSets;
    CComboBox m_replacements;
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
