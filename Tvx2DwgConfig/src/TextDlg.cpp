/*
 * Edits the text conversion mode, three scale factors and the font sets of a bound settings
 * record. Fill loads the record into the controls and ShowSet loads one set; Apply carries the
 * members back into the record, so its callers have to bring the members up to date first.
 * m_fontSet holds the name in the box, while m_shownSet remembers whose replacements the list
 * shows, and the two differ while a new name is being typed. m_checking keeps focus changes during
 * a read or an apply from starting another apply.
 */
#include "TextDlg.h"

#include "FontSetNameDlg.h"
#include "PageHelpers.h"
#include "resource.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"

using namespace pages;

namespace {

// Suggestions for the replacement box, among them the AutoCAD control codes %%d (degree), %%c
// (diameter) and %%p (plus/minus). The list is not closed: OnRowSelected adds any other
// replacement it meets.
constexpr const wchar_t* kReplacementItems[] = {L"%%%", L"%%d", L"%%c", L"%%p", L"Ä", L"Ö",
                                                L"Ü",   L"ä",   L"ö",   L"ü",   L"ß", L"{\\Fcvdim;O}"};

// Decides whether a typed name is new: with "std" in the box, "STD" is found too and makes no
// second set.
int FindItemNoCase(CComboBox& box, const CString& text) {
    for (int i = 0; i < box.GetCount(); ++i) {
        CString item;
        box.GetLBText(i, item);
        if (item.CompareNoCase(text) == 0) return i;
    }
    return -1;
}

// Case counts here, so that delete and rename take out the entry of exactly the named set.
int FindItemExact(CComboBox& box, const CString& text) {
    for (int i = 0; i < box.GetCount(); ++i) {
        CString item;
        box.GetLBText(i, item);
        if (item == text) return i;
    }
    return -1;
}

void Warn(const wchar_t* text) {
    MessageBoxW(nullptr, text, L"Achtung", MB_OK | MB_ICONWARNING);
}

} // namespace

// The list and the box are registered as members before their windows exist; DoDataExchange
// attaches the windows later.
CTextDlg::CTextDlg() : CConfigPage(IDD_TEXT) {
    MakeDeletable(IDC_CHAR_LIST, &m_chars);
    m_fontSets.m_page = this;
}

// The edit handlers only mark the page as modified. The three menu commands arrive through the
// WM_COMMAND that FontSetMenu sends.
BEGIN_MESSAGE_MAP(CTextDlg, CConfigPage)
ON_CBN_SELCHANGE(IDC_FONTSET, &CTextDlg::OnFontSetChosen)
ON_CBN_EDITCHANGE(IDC_FONTSET, &CTextDlg::OnEdited)
ON_CBN_SELCHANGE(IDC_REPLACEMENT, &CTextDlg::OnReplacementChosen)
ON_CBN_EDITCHANGE(IDC_REPLACEMENT, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FONT_STYLE, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FONT_FILE, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_CHAR, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_CHAR_CODE, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FACTOR_PARAGRAPH, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FACTOR_LINES, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FACTOR_SINGLE, &CTextDlg::OnEdited)
ON_BN_CLICKED(IDC_TEXT_MIXED, &CTextDlg::OnEdited)
ON_BN_CLICKED(IDC_TEXT_SINGLE, &CTextDlg::OnEdited)
ON_BN_CLICKED(IDC_TEXT_PARAGRAPH, &CTextDlg::OnEdited)
ON_EN_KILLFOCUS(IDC_CHAR, &CTextDlg::OnCharLeft)
ON_EN_KILLFOCUS(IDC_CHAR_CODE, &CTextDlg::OnCodeLeft)
ON_EN_SETFOCUS(IDC_FONT_STYLE, &CTextDlg::OnFieldEntered)
ON_EN_SETFOCUS(IDC_FONT_FILE, &CTextDlg::OnFieldEntered)
ON_EN_SETFOCUS(IDC_CHAR_CODE, &CTextDlg::OnFieldEntered)
ON_EN_SETFOCUS(IDC_CHAR, &CTextDlg::OnFieldEntered)
ON_CBN_SETFOCUS(IDC_REPLACEMENT, &CTextDlg::OnFieldEntered)
ON_COMMAND(ID_FONTSET_DELETE, &CTextDlg::OnDeleteFontSet)
ON_COMMAND(ID_FONTSET_COPY, &CTextDlg::OnCopyFontSet)
ON_COMMAND(ID_FONTSET_RENAME, &CTextDlg::OnRenameFontSet)
END_MESSAGE_MAP()

namespace {
constexpr float kMinFactor = 0.01f;
constexpr float kMaxFactor = 100.0f;
} // namespace

void CTextDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_CHAR_LIST, m_chars);
    DDX_Control(dx, IDC_FONTSET, m_fontSets);
    DDX_Control(dx, IDC_REPLACEMENT, m_replacements);
    // The radio index is stored as the conversion mode, so the order of the buttons in the dialog
    // resource is part of the data format.
    DDX_Radio(dx, IDC_TEXT_MIXED, m_mode);
    // The factors scale the converted texts: 0 or less would make them
    // vanish or turn over, so each takes a factor from 0.01 to 100.
    DDX_Text(dx, IDC_FACTOR_PARAGRAPH, m_paragraph);
    // Each range check has to follow the exchange of its own field directly, because MFC returns
    // the focus to the control exchanged last.
    DDV_MinMaxFloat(dx, m_paragraph, kMinFactor, kMaxFactor);
    DDX_Text(dx, IDC_FACTOR_LINES, m_lines);
    DDV_MinMaxFloat(dx, m_lines, kMinFactor, kMaxFactor);
    DDX_Text(dx, IDC_FACTOR_SINGLE, m_single);
    DDV_MinMaxFloat(dx, m_single, kMinFactor, kMaxFactor);
    DDX_CBString(dx, IDC_FONTSET, m_fontSet);
    DDX_Text(dx, IDC_FONT_STYLE, m_style);
    DDX_Text(dx, IDC_FONT_FILE, m_font);
    DDX_Text(dx, IDC_CHAR, m_char);
    DDV_MaxChars(dx, m_char, 1);
    DDX_Text(dx, IDC_CHAR_CODE, m_code);
    DDV_MinMaxInt(dx, m_code, 0, 127);
    DDX_CBString(dx, IDC_REPLACEMENT, m_replacement);
}

// Keeps the pointer only, without owning the record; the fields are loaded by Fill when the page
// is initialised or activated.
void CTextDlg::Bind(CConversionSettings* record) {
    m_record = record;
}

void CTextDlg::Unbind() {
    m_record = nullptr;
    m_paragraph = m_lines = m_single = 0;
    m_code = 0;
    m_mode = 0;
    m_fontSet.Empty();
    m_style.Empty();
    m_font.Empty();
    m_char.Empty();
    m_replacement.Empty();
    // Forgotten as well, so that the rows of the old list are not compared with a set of the same
    // name in the next record.
    m_shownSet.Empty();
}

BOOL CTextDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    // Filled only when empty, so that items already in the box are not doubled.
    if (m_replacements.GetCount() == 0)
        for (const wchar_t* item : kReplacementItems)
            m_replacements.AddString(item);
    // The columns must exist before Fill, which writes texts into columns 1 and 2.
    AddColumns(m_chars, {{L"Ascii - Zeichen", 115}, {L"Ascii - Code", 115}, {L"ACAD - String", 112}});
    Fill();
    return TRUE;
}

BOOL CTextDlg::OnSetActive() {
    // Reloads from the record at each activation, so that changes made to it outside this page
    // show up.
    Fill();
    return CConfigPage::OnSetActive();
}

// Searches by m_fontSet, not by the window text, so callers refresh that member first. The
// comparison is exact and made in code page form. When nothing matches, the index is left
// untouched.
FontSet* CTextDlg::BoxSet(std::size_t* index) {
    if (!m_record) return nullptr;
    const std::string name = ToCodePage(m_fontSet);
    for (std::size_t i = 0; i < m_record->FontSets().size(); ++i)
        if (m_record->FontSets()[i].Name() == name) {
            if (index) *index = i;
            return &m_record->FontSetAt(i);
        }
    return nullptr;
}

void CTextDlg::Fill() {
    if (!m_hWnd) return;
    m_chars.DeleteAllItems();
    m_char.Empty();
    m_code = 0;
    m_replacement.Empty();
    m_fontSets.ResetContent();
    if (!m_record) {
        m_mode = 0;
        return;
    }
    // The group has three buttons, so a stored value outside 0 to 2 is pulled to the nearest: 7
    // becomes 2 and -1 becomes 0.
    m_mode = std::clamp(m_record->Absatz, 0, 2);
    m_paragraph = m_record->Absatzfaktor;
    m_lines = m_record->Zeilenabstandsfaktor;
    m_single = m_record->Einzeilenfaktor;
    for (const FontSet& set : m_record->FontSets())
        m_fontSets.AddString(FromCodePage(set.Name()));
    // The loaded values must reach the controls before ShowSet, which starts by reading every
    // control back and would otherwise replace them with the old contents.
    UpdateData(FALSE);
    if (m_record->FontSetCount() > 0) {
        m_fontSet = FromCodePage(m_record->FontSets().front().Name());
        m_fontSets.SetWindowText(m_fontSet);
        ShowSet();
    }
}

// Rebuilds the rows from the set named by m_fontSet; if there is no such set, the list stays
// empty.
void CTextDlg::ListShownSet() {
    m_chars.DeleteAllItems();
    const FontSet* set = BoxSet();
    if (!set) return;
    for (const CharReplacement& r : set->entries) {
        const int row = m_chars.InsertItem(m_chars.GetItemCount(), FromCodePage(r.character));
        // The cast keeps bytes above 127 positive: 0xE4 is listed as 228, not -28. An empty
        // character is listed as 0.
        const int code = r.character.empty() ? 0 : static_cast<unsigned char>(r.character[0]);
        m_chars.SetItemText(row, 1, Decimal(code));
        m_chars.SetItemText(row, 2, FromCodePage(r.replacement));
    }
}

void CTextDlg::ShowSet() {
    UpdateData(TRUE);
    if (!m_record || m_record->FontSetCount() == 0) return;
    m_chars.DeleteAllItems();
    const FontSet* set = BoxSet();
    if (!set) return;
    ListShownSet();
    m_style = FromCodePage(set->style);
    m_font = FromCodePage(set->fontFile);
    // From here on the rows belong to this set; Apply relies on the pairing to recognise deleted
    // rows.
    m_shownSet = m_fontSet;
    UpdateData(FALSE);
}

void CTextDlg::OnFontSetChosen() {
    const int i = m_fontSets.GetCurSel();
    if (i < 0) return;
    CString name;
    m_fontSets.GetLBText(i, name);
    // At the time of a selection change the edit part still holds the old text. The chosen name is
    // put there first because ShowSet reads it from there.
    m_fontSets.SetWindowText(name);
    SetModified();
    ShowSet();
}

void CTextDlg::OnReplacementChosen() {
    SetModified();
}

// Copies the row into the entry fields, so that the next Apply updates this character's
// replacement instead of adding a new one.
void CTextDlg::OnRowSelected(int, int row) {
    m_char = m_chars.GetItemText(row, 0);
    m_code = LeadingIntOf(m_chars.GetItemText(row, 1));
    m_replacement = m_chars.GetItemText(row, 2);
    if (FindItemExact(m_replacements, m_replacement) < 0) m_replacements.AddString(m_replacement);
    SetDlgItemText(IDC_CHAR, m_char);
    SetDlgItemInt(IDC_CHAR_CODE, static_cast<UINT>(m_code));
    m_replacements.SetWindowText(m_replacement);
}

// Empties the entry fields, because Apply would otherwise add the deleted pair again from them.
// The set itself loses the entry in Apply, which compares the rows with the entries.
void CTextDlg::OnRowDeleted(int) {
    if (m_code == 0) return;
    m_code = 0;
    m_char.Empty();
    m_replacement.Empty();
    SetDlgItemText(IDC_CHAR, m_char);
    SetDlgItemInt(IDC_CHAR_CODE, 0);
    m_replacements.SetWindowText(m_replacement);
    SetModified();
}

// Leaving the character field: the code field shows the character's code.
void CTextDlg::OnCharLeft() {
    CString text;
    GetDlgItemText(IDC_CHAR, text);
    // An empty field leaves the code alone, so that a code can be entered without a character.
    // With "@" the code becomes 64.
    if (text.IsEmpty()) return;
    const std::string character = ToCodePage(text);
    m_code = character.empty() ? 0 : static_cast<unsigned char>(character[0]);
    SetDlgItemInt(IDC_CHAR_CODE, static_cast<UINT>(m_code));
}

// Leaving the code field: the character field shows the character of the
// code. A code the page does not take stays for the check of the apply.
void CTextDlg::OnCodeLeft() {
    CString text;
    GetDlgItemText(IDC_CHAR_CODE, text);
    const std::wstring digits(static_cast<LPCTSTR>(text));
    wchar_t* end = nullptr;
    const long code = std::wcstol(digits.c_str(), &end, 10);
    // The whole text must be a number from 0 to 127: "35" passes and gives "#", while "12a", "300"
    // and an empty field leave the character as it is.
    if (digits.empty() || !end || *end != L'\0' || code < 0 || code > 127) return;
    m_code = static_cast<int>(code);
    m_char = code == 0 ? CString() : FromCodePage(std::string(1, static_cast<char>(code)));
    SetDlgItemText(IDC_CHAR, m_char);
}

// Entering a field of the shown set while the box names a set not yet made:
// the page is applied, which makes it.
void CTextDlg::OnFieldEntered() {
    if (m_checking || !m_record) return;
    CString text;
    m_fontSets.GetWindowText(text);
    // Once Apply has added the name to the box it is found here, so moving on to further fields
    // does not apply again.
    if (text.IsEmpty() || FindItemNoCase(m_fontSets, text) >= 0) return;
    m_checking = true;
    if (UpdateData(TRUE)) Apply();
    m_checking = false;
}

bool CTextDlg::CheckNewName(const CString& name) {
    if (!CConversionSettings::IsValidFontSetName(ToCodePage(name))) {
        Warn(L"Der Name des Schriftsatzes darf keinen \\ und keine Steuerzeichen enthalten!");
        return false;
    }
    // Also refuses the current name of a set being renamed, since the record already holds it.
    if (m_record && m_record->FindFontSet(ToCodePage(name))) {
        Warn(L"Der Name für den neuen Schriftsatz existiert schon!");
        return false;
    }
    return true;
}

// While the page reads its fields a refused one takes the focus back: that
// is no entering of a field.
BOOL CTextDlg::OnKillActive() {
    m_checking = true;
    const BOOL left = CConfigPage::OnKillActive();
    m_checking = false;
    return left;
}

BOOL CTextDlg::OnApply() {
    m_checking = true;
    const bool applied = UpdateData(TRUE) && Apply();
    m_checking = false;
    if (!applied) return FALSE;
    return CConfigPage::OnApply();
}

void CTextDlg::Collect() {
    // Without a window the members were never loaded by Fill, and storing them would overwrite the
    // factors with 0.
    if (m_hWnd) Apply();
}

bool CTextDlg::Apply() {
    if (!m_record || !m_hWnd) return false;
    NotifyChanged();
    // Rows deleted from the list leave the shown set.
    {
        const std::string shown = ToCodePage(m_shownSet);
        // The list may still show the previous set while the box holds a new name, hence the
        // lookup by m_shownSet. Fewer rows than entries means that rows were deleted: with 5
        // entries and 4 rows, the set is rebuilt from the 4 rows.
        if (FontSet* set = m_record->FindFontSet(shown);
            set && m_chars.GetItemCount() < static_cast<int>(set->entries.size())) {
            set->entries.clear();
            for (int i = 0; i < m_chars.GetItemCount(); ++i)
                set->entries.push_back(
                    {ToCodePage(m_chars.GetItemText(i, 0)), ToCodePage(m_chars.GetItemText(i, 2))});
            // Keeps the step below from adding a deleted pair again from the entry fields.
            m_code = 0;
        }
    }
    if (!m_fontSet.IsEmpty() && FindItemNoCase(m_fontSets, m_fontSet) < 0) {
        // A name typed into the box makes a new font set.
        if (CheckNewName(m_fontSet)) {
            m_fontSets.AddString(m_fontSet);
            if (FontSet* set = m_record->AddFontSet(ToCodePage(m_fontSet))) {
                // A new set starts with its own name as style and a default font file. The members
                // get the same values, so that the final UpdateData shows them.
                set->style = ToCodePage(m_fontSet);
                set->fontFile = "isoct.shx";
                m_style = m_fontSet;
                m_font = L"isoct.shx";
            }
        }
    } else if (FontSet* set = BoxSet()) {
        set->style = ToCodePage(m_style);
        set->fontFile = ToCodePage(m_font);
        // Code 0 stands for no entry, so a replacement without a character changes nothing.
        if (m_code != 0 && !m_replacement.IsEmpty()) {
            // The character edit names the character; without one, the code does.
            std::string character = ToCodePage(m_char);
            // With code 35 and no character, the entry is made for "#".
            if (character.empty() && m_code > 0 && m_code < 128)
                character.assign(1, static_cast<char>(m_code));
            bool found = false;
            // A character already in the set gets the new replacement; only an unknown one is
            // appended, which avoids duplicates.
            for (CharReplacement& r : set->entries)
                if (r.character == character) {
                    r.replacement = ToCodePage(m_replacement);
                    found = true;
                }
            if (!found) set->entries.push_back({character, ToCodePage(m_replacement)});
        }
    }
    m_record->Absatzfaktor = m_paragraph;
    m_record->Zeilenabstandsfaktor = m_lines;
    m_record->Einzeilenfaktor = m_single;
    m_record->Absatz = m_mode;
    // Set together with the relisting below, so that the name and the rows describe the same set
    // at the next Apply.
    m_shownSet = m_fontSet;
    ListShownSet();
    UpdateData(FALSE);
    return true;
}

void CTextDlg::FontSetMenu(CPoint screen) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_FONTMAP_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    // Grayed while the selection in the box's text field ends at its first
    // position (an empty text included).
    if (HIWORD(m_fontSets.GetEditSel()) == 0)
        for (UINT id : {ID_FONTSET_DELETE, ID_FONTSET_COPY, ID_FONTSET_RENAME})
            popup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    // With TPM_RETURNCMD the menu returns the chosen id instead of sending a command, so it is
    // sent here; 0 means nothing was chosen.
    const UINT chosen = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this));
    if (chosen != 0) SendMessage(WM_COMMAND, chosen, 0);
}

void CTextDlg::OnDeleteFontSet() {
    m_fontSets.GetWindowText(m_fontSet);
    std::size_t index = 0;
    if (!BoxSet(&index)) return;
    if (MessageBoxW(m_hWnd, L"Wollen Sie wirklich den Zeichensatz löschen?", L"Achtung",
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    m_record->RemoveFontSet(index);
    if (const int item = FindItemExact(m_fontSets, m_fontSet); item >= 0)
        m_fontSets.DeleteString(static_cast<UINT>(item));
    m_chars.DeleteAllItems();
    if (m_record->FontSetCount() > 0) {
        // Style and font must change along with the name, because Apply below writes them into the
        // set m_fontSet names; otherwise the first set would inherit those of the deleted one.
        const FontSet& first = m_record->FontSets().front();
        m_fontSet = FromCodePage(first.Name());
        m_style = FromCodePage(first.style);
        m_font = FromCodePage(first.fontFile);
    } else {
        m_fontSet.Empty();
        m_style.Empty();
        m_font.Empty();
    }
    // The list has just been emptied. If the old name still belonged to an existing set, Apply
    // would take all its rows for deleted and clear it.
    m_shownSet.Empty();
    m_fontSets.SetCurSel(0);
    m_fontSets.SetWindowText(m_fontSet);
    UpdateData(FALSE);
    Apply();
    ShowSet();
}

void CTextDlg::OnCopyFontSet() {
    m_fontSets.GetWindowText(m_fontSet);
    const FontSet* source = BoxSet();
    if (!source) return;
    // Copied by value, so that the pointer into the record is not needed after the dialog has run
    // and a set has been added.
    const FontSet copy = *source;
    CFontSetCopyDlg dlg;
    if (dlg.DoModal() != IDOK || dlg.m_name.IsEmpty() || !CheckNewName(dlg.m_name)) return;
    NotifyChanged();
    if (FontSet* set = m_record->AddFontSet(ToCodePage(dlg.m_name))) {
        set->style = copy.style;
        set->fontFile = copy.fontFile;
        set->entries = copy.entries;
        m_fontSets.AddString(dlg.m_name);
    }
}

void CTextDlg::OnRenameFontSet() {
    m_fontSets.GetWindowText(m_fontSet);
    std::size_t index = 0;
    if (!BoxSet(&index)) return;
    CFontSetNewNameDlg dlg;
    if (dlg.DoModal() != IDOK || dlg.m_name.IsEmpty() || !CheckNewName(dlg.m_name)) return;
    NotifyChanged();
    // Looked up before m_fontSet takes the new name; without an entry in the box the record is not
    // renamed either.
    const int item = FindItemExact(m_fontSets, m_fontSet);
    if (item < 0) return;
    m_fontSets.DeleteString(static_cast<UINT>(item));
    m_fontSets.AddString(dlg.m_name);
    m_record->RenameFontSet(index, ToCodePage(dlg.m_name));
    m_fontSet = dlg.m_name;
    // The rows now belong to the new name; under the old one Apply would no longer find their set.
    m_shownSet = dlg.m_name;
    m_fontSets.SetWindowText(m_fontSet);
}
