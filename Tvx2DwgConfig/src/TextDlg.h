// CTextDlg: the "Texte" page (text conversion and the font sets).
#pragma once

#include <cstddef>

#include "ConfigPage.h"
#include "FontSetBox.h"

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
