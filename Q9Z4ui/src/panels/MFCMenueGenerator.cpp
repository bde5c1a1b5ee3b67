/*
 * Drives a modeless dialog that edits one menu button at a time: its command kind, parameter,
 * comment, pictures and grid cell. Panels reach it through the hooks, which look up the single
 * open editor in a static slot. SelectButton loads a button into the controls, the handlers change
 * only controls or work files, and ApplyChanges writes the result to the button and marks its
 * panel modified. Picture changes wait in two work bitmaps until then, tracked by
 * m_picturesPending and m_chosenPictures. The enabled states of controls 1015 and 1024 double as
 * the flags for unapplied and unsaved changes, so they must be refreshed before they are read.
 */
#include "q9z4ui/MFCMenueGenerator.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "cvacaddb/CvAcadDbConfig.h"
#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/CDib.h"
#include "q9z4ui/CVFileDialog.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/MFCButtonView.h"
#include "q9z4ui/PanelResources.h"
#include "q9z4ui/UIConfiguration.h"
#include "q9z4ui/resource.h"
#include "ui/CommCtrl.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"
#include "win/WinWindow.h"

namespace {

// Holds the one editor that is open, or null. It returns a reference, so callers both read and
// assign through it.
MFCMenueGenerator*& TheEditorSlot() {
    static MFCMenueGenerator* editor = nullptr;
    return editor;
}

// The kinds of command: radio button, catalogue text, request pair, in the
// order the editor asks them.
struct EditorKind {
    // The radio button's control id. It must not be 0, because ChosenKind and KindOfButton return
    // 0 for "no kind".
    int id;
    int message;
    // Together with subId this identifies the command: KindOfButton matches a component against
    // the pair, and ApplyChanges passes it to AddTouchButton.
    int exeId;
    int subId;
};
// The pairs must stay distinct, since KindOfButton takes the first row that matches. For example,
// a component with exeId 3 and subId 1 checks radio button 1003, while 3 and 0 checks 1002.
constexpr EditorKind kEditorKinds[] = {
    {1000, 2005, 1003, 6}, {1001, 2006, 13, 17}, {1002, 2007, 3, 0},    {1003, 2008, 3, 1},
    {1006, 2009, 0, 0},    {1005, 2010, 18, 0},  {1008, 2027, 1005, 6}, {1007, 2028, 1005, 7},
};

// The controls whose template texts the catalogue replaces.
constexpr int kEditorTexts[][2] = {
    {1040, 2026}, {1038, 2002}, {1012, 2004}, {1039, 2003}, {1013, 2004}, {1041, 2011}, {1014, 2012},
    {1042, 2013}, {1015, 2014}, {1043, 2015}, {1020, 2029}, {1019, 2016}, {1044, 2017}, {1045, 2018},
    {4, 2019},    {1029, 2020}, {1026, 2021}, {1030, 2022}, {1031, 2023}, {1024, 2024}, {1025, 2025},
};

constexpr COLORREF kFrameGrey = 0xC0C0C0;

// A program and its argument as one command line, each in double quotes so
// that blanks in either stay inside it.
std::wstring EditorCommandLine(const std::wstring& program, const std::wstring& argument) {
    return L"\"" + program + L"\" \"" + argument + L"\"";
}

// Returns false and leaves time untouched when the file's attributes cannot be read, so a caller
// that starts with a zeroed time sees a file created later as changed.
bool EditorWriteTime(const std::wstring& path, FILETIME& time) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    time = data.ftLastWriteTime;
    return true;
}

// Copies a file in blocks of 4096 bytes; errors are not reported.
void EditorCopyFile(const std::wstring& from, const std::wstring& to) {
    FILE* in = _wfopen(from.c_str(), L"rb");
    if (!in) return;
    // The target is opened, and thereby emptied, only once the source is open, so a missing source
    // leaves the target as it was.
    FILE* out = _wfopen(to.c_str(), L"wb");
    if (out) {
        char block[4096];
        std::size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, in)) > 0)
            if (std::fwrite(block, 1, n, out) != n) break;
        std::fclose(out);
    }
    std::fclose(in);
}

int EditorWarning(CWnd* owner, const std::wstring& text, UINT buttons) {
    return ::MessageBoxW(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), UIMessage(5).c_str(),
                         buttons | MB_ICONWARNING);
}

} // namespace

// --- parameter texts -----------------------------------------------------------------------------

std::wstring CaretDecode(const std::wstring& parameter) {
    // Turns caret pairs into control characters: "^C^Cline^M" becomes 3, 3, "line", 13. Raw tabs
    // are dropped, and a caret followed by a letter outside the table vanishes together with that
    // letter.
    std::wstring out;
    for (std::size_t i = 0; i < parameter.size(); ++i) {
        const wchar_t c = parameter[i];
        if (c == L'\t') continue;
        if (c != L'^') {
            out += c;
            continue;
        }
        if (i + 1 >= parameter.size()) break; // a caret at the end is dropped
        // The increment consumes the character after the caret, whatever it is, so it is not
        // copied as plain text on the next pass. Upper-casing makes "^c" and "^C" the same.
        const wchar_t letter = static_cast<wchar_t>(std::towupper(parameter[++i]));
        // The two arrays are read with the same index, so they must keep equal length and order: M
        // stands at index 7 and so does 13. The loop ends at the string's terminating zero.
        static const wchar_t kLetters[] = L"BCDEGHIMOPQTVZ";
        static const wchar_t kCodes[] = {2, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 20, 22, 25};
        for (int k = 0; kLetters[k]; ++k)
            if (kLetters[k] == letter) {
                out += kCodes[k];
                break;
            }
    }
    return out;
}

std::wstring CaretEncode(const std::wstring& argument) {
    std::wstring out;
    for (wchar_t c : argument) {
        wchar_t letter = 0;
        switch (c) {
        case 2:
            letter = L'B';
            break;
        case 3:
        case 27:
            letter = L'C';
            break;
        case 4:
            letter = L'D';
            break;
        case 5:
            letter = L'E';
            break;
        case 7:
            letter = L'G';
            break;
        case 8:
            letter = L'H';
            break;
        case 9:
            letter = L'I';
            break;
        case 10:
        case 13:
            letter = L'M';
            break;
        case 15:
            letter = L'O';
            break;
        case 16:
            letter = L'P';
            break;
        case 17:
            letter = L'Q';
            break;
        case 20:
            letter = L'T';
            break;
        case 22:
            letter = L'V';
            break;
        case 25:
            letter = L'Z';
            break;
        default:
            break;
        }
        if (letter) {
            out += L'^';
            out += letter;
        } else {
            out += c;
        }
    }
    return out;
}

// Fits a picture into a frame, first by the frame's width and then, if that is too tall, by its
// height. A 32 by 32 picture in a 96 by 64 frame first gets height 32 * 3 = 96, which exceeds 64,
// so the result is height 64 and width 32 * 64 / 32 = 64. A zero picture size gives a zero
// dimension instead of a division by zero, and UpdatePreview then draws no picture.
void PreviewSize(int w, int h, int frameWidth, int frameHeight, int& width, int& height) {
    width = frameWidth;
    height = w > 0 ? h * (frameWidth / w) : 0;
    if (frameHeight < height) {
        height = frameHeight;
        width = h > 0 ? w * frameHeight / h : 0;
    }
}

// --- life ----------------------------------------------------------------------------------------

MFCMenueGenerator::MFCMenueGenerator(CWnd* parent) : CDialog(IDD_MENU_GENERATOR, parent) {
    // Builds the common prefix of the work files; the picture methods append "_off.bmp" and
    // "_on.bmp" to it.
    wchar_t temp[1024];
    const DWORD n = GetEnvironmentVariableW(L"TEMP", temp, 1024);
    if (n > 0 && n < 1024)
        m_workBase = std::wstring(temp) + L"\\Mengen";
    else if (n >= 1024) {
        // When the buffer is too small, the call returns the size needed including the terminating
        // zero; on success it returns the length without it. The second result must therefore be
        // below n. If the variable grew in between, the text is emptied rather than used half
        // filled.
        std::wstring big(n, L'\0');
        const DWORD m = GetEnvironmentVariableW(L"TEMP", big.data(), n);
        big.resize(m < n ? m : 0);
        m_workBase = big + L"\\Mengen";
    } else {
        m_workBase = L"c:\\temp\\Mengen";
    }
}

MFCMenueGenerator::~MFCMenueGenerator() {
    // The comparison matters because an editor whose Create failed never entered the slot and must
    // not clear an entry that belongs to another one.
    if (TheEditorSlot() == this) TheEditorSlot() = nullptr;
}

BOOL MFCMenueGenerator::Create() {
    PanelResourceScope resources;
    if (!CDialog::Create(IDD_MENU_GENERATOR, m_pParentWnd)) return FALSE;
    // The slot is filled only after the window exists, so the hooks never find an editor whose
    // creation failed.
    TheEditorSlot() = this;
    ShowWindow(SW_SHOW);
    return TRUE;
}

MFCMenueGenerator* MFCMenueGenerator::Current() {
    return TheEditorSlot();
}

void MFCMenueGenerator::InstallHooks() {
    // The lambdas capture nothing and read the slot on each call, so the hooks can be installed
    // once, before an editor exists, and stay valid after it closes.
    MenuEditorHooks& hooks = TheMenuEditor();
    hooks.open = [](MFCButtonPanelView* panel) {
        // At most one editor is open at a time; a second request is ignored.
        if (TheEditorSlot()) return;
        auto* editor = new MFCMenueGenerator(panel);
        if (!editor->Create()) delete editor;
    };
    hooks.selectButton = [](MFCButtonView* button) {
        // Without an editor the answer is 1, the same as a successful selection. A 0 comes back
        // only when the user cancels the question about unapplied changes.
        return TheEditorSlot() ? TheEditorSlot()->SelectButton(button) : 1;
    };
    hooks.applyPasted = [](MFCButtonView* button) {
        if (MFCMenueGenerator* editor = TheEditorSlot()) {
            editor->ApplyChanges(button);
            editor->UpdateSaveButton();
        }
    };
    hooks.close = [] {
        // A panel that goes takes its buttons: the editor lets go of them.
        if (MFCMenueGenerator* editor = TheEditorSlot()) {
            editor->m_currentButton = nullptr;
            editor->m_picturesPending = 0;
        }
    };
    hooks.forgetButton = [](MFCButtonView* button) {
        MFCMenueGenerator* editor = TheEditorSlot();
        // Other buttons may go without disturbing the editor; only the one being edited makes it
        // reset its controls.
        if (editor && button && editor->m_currentButton == button) editor->DropCurrentButton();
    };
}

BOOL MFCMenueGenerator::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(1021, L"0");
    SetDlgItemText(1022, L"0");
    SetDlgItemText(1004, m_parameter.c_str());
    m_left.SubclassDlgItem(1016, this);
    m_left.LoadBitmaps(L"LARROWU", L"LARROWD");
    m_right.SubclassDlgItem(1017, this);
    m_right.LoadBitmaps(L"RARROWU", L"RARROWD");
    RECT self{};
    GetWindowRect(&self);
    // Keeps the preview frames relative to the dialog's corner and two pixels smaller than their
    // controls. Drawing starts at 1, 1, so in a control 100 pixels wide the picture area covers 98
    // and leaves one pixel free on either side. Control 1035 shows the off picture and 1034 the on
    // picture.
    for (auto [id, frame] :
         {std::pair<int, RECT*>{1035, &m_normalFrame}, std::pair<int, RECT*>{1034, &m_activeFrame}}) {
        RECT r{};
        if (CWnd* item = GetDlgItem(id)) item->GetWindowRect(&r);
        *frame = RECT{r.left - self.left, r.top - self.top, r.right - self.left - 2, r.bottom - self.top - 2};
    }
    SetWindowText(UIMessage(2001).c_str());
    for (const auto& text : kEditorTexts)
        SetDlgItemText(text[0], UIMessage(text[1]).c_str());
    for (const EditorKind& kind : kEditorKinds)
        SetDlgItemText(kind.id, UIMessage(kind.message).c_str());
    return TRUE;
}

void MFCMenueGenerator::PostNcDestroy() {
    if (TheEditorSlot() == this) TheEditorSlot() = nullptr;
    // The object frees itself once its window is gone, so it must live on the heap, and no member
    // may be touched after DestroyWindow returns.
    delete this;
}

// --- helpers -------------------------------------------------------------------------------------

void MFCMenueGenerator::Enable(int id, bool on) {
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

std::wstring MFCMenueGenerator::ItemText(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return std::wstring(text.GetString());
}

int MFCMenueGenerator::ChosenKind() const {
    for (const EditorKind& kind : kEditorKinds)
        if (IsDlgButtonChecked(kind.id)) return kind.id;
    return 0;
}

int MFCMenueGenerator::KindOfButton(MFCButtonView* button) {
    ButtonComp* comp = button ? button->Comp() : nullptr;
    if (!comp) return 0;
    for (const EditorKind& kind : kEditorKinds)
        if (comp->GetExeId() == kind.exeId && comp->GetSubId() == kind.subId) return kind.id;
    return 0;
}

void MFCMenueGenerator::UpdateApplyButton() {
    // Compares the controls with what the button holds. The parameter is compared in its encoded
    // form because the field shows it that way: an argument of 3 and "line" equals the text
    // "^Cline" and counts as unchanged. A parameter difference is ignored when the stored argument
    // is the literal "arg" or no kind is chosen. A pending picture counts as a change by itself.
    bool changed = false;
    if (m_currentButton) {
        ButtonComp* comp = m_currentButton->Comp();
        const std::wstring args = comp && comp->GetArgs() ? comp->GetArgs() : L"";
        const std::wstring comment = comp && comp->GetComment() ? comp->GetComment() : L"";
        const int kind = ChosenKind();
        changed = kind != KindOfButton(m_currentButton) ||
                  (ItemText(1004) != CaretEncode(args) && args != L"arg" && kind != 0) ||
                  ItemText(1037) != comment || m_picturesPending == 1;
    }
    Enable(1015, changed);
}

void MFCMenueGenerator::UpdateBrowseButton() {
    // These are the kinds for which OnBrowse has a file dialog; keep the two lists in step.
    const int kind = ChosenKind();
    Enable(1014, kind == 1000 || kind == 1001 || kind == 1002 || kind == 1003);
}

void MFCMenueGenerator::UpdateSaveButton() {
    // Looks at all four panels, not just the one with the current button. A panel whose format is
    // not OwnMenu counts as unsaved even when nobody changed it.
    bool any = false;
    if (CV_Application* app = CV_App())
        for (int which = 0; which < 4; ++which)
            if (MFCButtonPanelView* panel = app->ExistingPanel(which))
                any = any || panel->IsModified() || panel->GetFormat() != OwnMenu;
    Enable(1024, any);
}

void MFCMenueGenerator::FillFromButton() {
    // Everything is cleared first, so a button without a component or with an unknown command
    // shows no kind and an empty parameter instead of the previous button's values.
    for (const EditorKind& kind : kEditorKinds)
        CheckDlgButton(kind.id, 0);
    SetDlgItemText(1004, L"");
    SetDlgItemText(1037, L"");
    if (!m_currentButton) {
        m_picturesPending = 0;
        return;
    }
    ButtonComp* comp = m_currentButton->Comp();
    if (const int kind = KindOfButton(m_currentButton)) {
        CheckDlgButton(kind, 1);
        SetDlgItemText(1004, CaretEncode(comp && comp->GetArgs() ? comp->GetArgs() : L"").c_str());
    }
    SetDlgItemText(1037, comp && comp->GetComment() ? comp->GetComment() : L"");
}

void MFCMenueGenerator::FillGridCell() {
    // m_column and m_row keep the last accepted cell; OnMoveButton writes them back into the
    // fields when the input is invalid.
    if (!m_currentButton) {
        m_column = m_row = 0;
        SetDlgItemText(1021, L"");
        SetDlgItemText(1022, L"");
        return;
    }
    const POINT cell = m_currentButton->GridCell();
    m_column = static_cast<unsigned>(cell.x);
    m_row = static_cast<unsigned>(cell.y);
    SetDlgItemText(1021, std::to_wstring(m_column).c_str());
    SetDlgItemText(1022, std::to_wstring(m_row).c_str());
}

void MFCMenueGenerator::ClearPreviews() {
    m_offPreview.reset();
    m_onPreview.reset();
    m_previewSize = SIZE{0, 0};
}

void MFCMenueGenerator::FillFramesGrey() {
    for (auto [id, frame] :
         {std::pair<int, RECT*>{1035, &m_normalFrame}, std::pair<int, RECT*>{1034, &m_activeFrame}}) {
        CWnd* item = GetDlgItem(id);
        if (!item) continue;
        CDC* dc = item->GetDC();
        if (!dc) continue;
        dc->FillSolidRect(1, 1, frame->right - frame->left, frame->bottom - frame->top, kFrameGrey);
        item->ReleaseDC(dc);
    }
}

// --- selection and applying ----------------------------------------------------------------------

int MFCMenueGenerator::SelectButton(MFCButtonView* button) {
    // The enabled apply button is the sign of unapplied changes. Yes applies them to the old
    // button, No drops them, and Cancel returns 0 with the selection untouched. Null is a valid
    // argument and deselects.
    CWnd* apply = GetDlgItem(1015);
    if (apply && apply->IsWindowEnabled()) {
        const int answer = EditorWarning(this, UIMessage(9), MB_YESNOCANCEL);
        if (answer == IDCANCEL) return 0;
        if (answer == IDYES) ApplyChanges(m_currentButton);
    }
    m_currentButton = button;
    UpdatePreview();
    FillFromButton();
    FillGridCell();
    UpdateSaveButton();
    UpdateBrowseButton();
    // This and the disabling below must come last. UpdatePreview runs UpdateApplyButton while the
    // fields still show the old button, and setting the fields can raise EN_CHANGE, so 1015 and 4
    // may have been enabled on the way although nothing was edited.
    m_picturesPending = 0;
    Enable(1012, true);
    Enable(1013, true);
    Enable(1019, true);
    Enable(1015, false);
    Enable(4, false);
    return 1;
}

void MFCMenueGenerator::ApplyChanges(MFCButtonView* button) {
    if (!button) return;
    // With a button other than the current one, as the paste hook may pass, the selection moves to
    // it without reloading the controls, so it receives the values now in the dialog.
    if (button != m_currentButton) {
        if (m_currentButton) m_currentButton->ShowUpLook();
        button->ShowDownLook();
        m_currentButton = button;
    }
    const int kind = ChosenKind();
    const std::wstring parameter = ItemText(1004);
    std::wstring description = ItemText(1037);
    CV_Application* app = CV_App();
    if (kind && app) {
        for (const EditorKind& k : kEditorKinds) {
            if (k.id != kind) continue;
            const std::wstring argument = CaretDecode(parameter);
            ButtonComp* made = app->AddTouchButton(k.exeId, k.subId, argument.c_str(), description.c_str());
            // Writes the normalised parameter back: "^c^cline" is decoded to 3, 3, "line" and then
            // shown as "^C^Cline". UpdateApplyButton compares against this encoded form.
            SetDlgItemText(1004, CaretEncode(argument).c_str());
            // AddTouchButton may hand back the component the button already has, and then the link
            // stays. Otherwise the button leaves its old component before it joins the new one.
            if (made && made != button->Comp()) {
                if (ButtonComp* old = button->Comp()) old->DetachView(button);
                made->AttachView(button);
            }
        }
    }
    for (wchar_t& c : description)
        if (c == L'\t') c = L' ';
    if (ButtonComp* comp = button->Comp()) comp->SetComment(description.c_str());
    SetDlgItemText(1037, description.c_str());
    if (m_picturesPending == 1) {
        // The work files hold both pictures; the one the user left alone is
        // still the picture of its file (or stands in for it), which the save
        // leaves as it is.
        const bool kept[2] = {button->KeepsPictureFile(false), button->KeepsPictureFile(true)};
        button->ReloadImages(m_workBase.c_str());
        // Bit 1 of the mask stands for the off picture and bit 2 for the on picture. With a mask
        // of 2 only the on picture was chosen, so the off picture gets its keep mark back if it
        // had one before the reload.
        for (int i = 0; i < 2; ++i)
            if (!(m_chosenPictures & (1 << i)) && kept[i]) button->KeepPictureFile(i == 1, true);
        m_picturesPending = 0;
    }
    Enable(1015, false);
    // The panel is marked before UpdateSaveButton runs, because that method reads the mark to
    // decide whether 1024 is enabled.
    if (app)
        if (MFCButtonPanelView* panel = app->FindPanelOf(button)) panel->SetModifiedFlag(1);
    UpdateSaveButton();
}

// --- previews ------------------------------------------------------------------------------------

void MFCMenueGenerator::UpdatePreview(MFCButtonView* source) {
    // Makes scaled copies owned by the dialog, so the source need not outlive the call;
    // PreviewFromWorkFiles relies on this with its local button. Without a source the current
    // button is used, and without that either, only grey frames remain.
    ClearPreviews();
    if (!source) source = m_currentButton;
    if (source) {
        int width = 0, height = 0;
        PreviewSize(source->GetImageWidth(), source->GetImageHeight(),
                    m_normalFrame.right - m_normalFrame.left, m_normalFrame.bottom - m_normalFrame.top, width,
                    height);
        if (width > 0 && height > 0) {
            m_offPreview = std::make_unique<CBitmap>();
            m_onPreview = std::make_unique<CBitmap>();
            source->MakeScaledOffImage(*m_offPreview, width, height);
            source->MakeScaledOnImage(*m_onPreview, width, height);
            m_previewSize = SIZE{width, height};
        }
    }
    RepaintPreview();
}

void MFCMenueGenerator::RepaintPreview() {
    // Paints straight into the controls' device contexts, which Windows does not restore after a
    // repaint. That is why the draw and activation handlers call this again. The grey comes first
    // to cover what a larger earlier picture left behind.
    FillFramesGrey();
    if (m_offPreview && m_onPreview) {
        for (auto [id, picture] : {std::pair<int, CBitmap*>{1035, m_offPreview.get()},
                                   std::pair<int, CBitmap*>{1034, m_onPreview.get()}}) {
            CWnd* item = GetDlgItem(id);
            if (!item) continue;
            CDC* dc = item->GetDC();
            if (!dc) continue;
            CDC memory;
            memory.CreateCompatibleDC(dc);
            CBitmap* old = memory.SelectObject(picture);
            dc->BitBlt(1, 1, m_previewSize.cx, m_previewSize.cy, &memory, 0, 0, SRCCOPY);
            // The bitmap must leave the memory context before that is destroyed, since GDI does
            // not delete a bitmap that is still selected and ClearPreviews frees it later.
            memory.SelectObject(old);
            item->ReleaseDC(dc);
        }
    }
    if (CWnd* item = GetDlgItem(1035)) item->UpdateWindow();
    if (CWnd* item = GetDlgItem(1034)) item->UpdateWindow();
    UpdateApplyButton();
    UpdateSaveButton();
}

void MFCMenueGenerator::PreviewFromWorkFiles() {
    if (!m_currentButton) return;
    // The work files are loaded into a throwaway button, so the real one keeps its pictures until
    // ApplyChanges, and choosing No in SelectButton can still discard the edit.
    MFCButtonView temporary(m_currentButton->GetBitmapNumber());
    CDib off, on;
    temporary.LoadImagesFromBase(m_workBase.c_str(), off, on);
    temporary.BuildFramedImages(off, on, this);
    UpdatePreview(&temporary);
}

void MFCMenueGenerator::EditPicture(bool on) {
    if (!m_currentButton) return;
    const std::wstring program = UIConfiguration::Instance().GetBitmapEditor();
    // Only the first change writes the button's pictures out. Later ones go on from the work
    // files; writing them again would lose the pending edits.
    if (m_picturesPending == 0) {
        m_currentButton->SaveImagesToBase(m_workBase.c_str());
        m_chosenPictures = 0;
    }
    const std::wstring file = m_workBase + (on ? L"_on.bmp" : L"_off.bmp");
    // CreateProcessW may write into its command line, so it gets a modifiable string of its own.
    std::wstring line = EditorCommandLine(program, file);
    FILETIME before{}, after{};
    EditorWriteTime(file, before);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        HWND host = adsw_acadMainWnd();
        if (host) ::ShowWindow(host, SW_MINIMIZE);
        // Blocks this thread until the picture program ends, so the dialog handles no input
        // meanwhile and m_currentButton stays the same.
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // A new write time is what counts as an edit. If the program is closed without saving,
        // nothing becomes pending and the preview stays as it is.
        if (EditorWriteTime(file, after) &&
            (after.dwLowDateTime != before.dwLowDateTime || after.dwHighDateTime != before.dwHighDateTime)) {
            m_picturesPending = 1;
            m_chosenPictures |= on ? 2 : 1;
            PreviewFromWorkFiles();
        }
        if (host) ::ShowWindow(host, SW_RESTORE);
    }
    UpdateApplyButton();
}

void MFCMenueGenerator::CopyPicture(bool onToOff) {
    if (!m_currentButton) return;
    if (m_picturesPending == 0) {
        m_currentButton->SaveImagesToBase(m_workBase.c_str());
        // Copying is a change in itself, so it is marked pending without comparing file times. The
        // preview at the end then runs UpdateApplyButton, which enables 1015.
        m_picturesPending = 1;
        m_chosenPictures = 0;
    }
    // The mask names the file that gets overwritten, not the one copied from: on to off sets bit
    // 1, the off picture.
    m_chosenPictures |= onToOff ? 1 : 2;
    const std::wstring off = m_workBase + L"_off.bmp", on = m_workBase + L"_on.bmp";
    if (onToOff)
        EditorCopyFile(on, off);
    else
        EditorCopyFile(off, on);
    PreviewFromWorkFiles();
}

// --- handlers ------------------------------------------------------------------------------------

BOOL MFCMenueGenerator::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const WORD code = HIWORD(wp);
    // Typing a parameter or comment re-evaluates the apply button, while typing a cell only
    // enables the move button 4. Changes that the program itself makes to these fields can arrive
    // here too.
    if (code == EN_CHANGE) {
        if (id == 1004 || id == 1037) UpdateApplyButton();
        if (id == 1021 || id == 1022) Enable(4, true);
        return TRUE;
    }
    if (code != BN_CLICKED) return CDialog::OnCommand(wp, lp);
    for (const EditorKind& kind : kEditorKinds)
        if (kind.id == id) {
            OnKind(id);
            return TRUE;
        }
    switch (id) {
    case 1014:
        OnBrowse();
        return TRUE;
    case 1015:
        ApplyChanges(m_currentButton);
        return TRUE;
    case 1012:
        EditPicture(false);
        return TRUE;
    case 1013:
        EditPicture(true);
        return TRUE;
    case 1016:
        CopyPicture(true);
        return TRUE;
    case 1017:
        CopyPicture(false);
        return TRUE;
    case 1019:
        OnDelete();
        return TRUE;
    case 4:
        OnMoveButton();
        return TRUE;
    case 1029:
        OnLoad(0);
        return TRUE;
    case 1026:
        OnLoad(1);
        return TRUE;
    case 1030:
        OnLoad(2);
        return TRUE;
    case 1031:
        OnLoad(3);
        return TRUE;
    case 1024:
        OnSaveMenus();
        return TRUE;
    case 1025:
        // CloseEditor needs the controls and so runs before DestroyWindow, after which the object
        // has deleted itself and only the return is left.
        CloseEditor();
        DestroyWindow();
        return TRUE;
    case 1020:
        OnHelpPage();
        return TRUE;
    case 1018:
        return TRUE;
    default:
        // Commands not listed go to the base class; Escape arrives this way as IDCANCEL and ends
        // in OnCancel.
        return CDialog::OnCommand(wp, lp);
    }
}

void MFCMenueGenerator::OnKind(int id) {
    // Sets every radio button explicitly, so exactly the clicked one stays checked and ChosenKind
    // has a single answer.
    for (const EditorKind& kind : kEditorKinds)
        CheckDlgButton(kind.id, kind.id == id ? 1 : 0);
    UpdateApplyButton();
    UpdateBrowseButton();
    if (id == 1006) UpdateSaveButton();
}

void MFCMenueGenerator::OnBrowse() {
    CVFileDialog dialog(this);
    const std::wstring proposal = ItemText(1004);
    const wchar_t* chosen = nullptr;
    switch (ChosenKind()) {
    case 1002:
    case 1003:
        chosen = dialog.OpenMenuFile(proposal.c_str());
        break;
    case 1000:
        chosen = dialog.BrowseDrawingSymbol(proposal.c_str());
        break;
    case 1001:
        chosen = dialog.BrowseTarvixSymbol(proposal.c_str());
        break;
    default:
        break;
    }
    // A null result, from a kind without a file dialog for instance, leaves the typed parameter
    // alone.
    if (chosen) SetDlgItemText(1004, chosen);
    UpdateApplyButton();
}

void MFCMenueGenerator::OnDelete() {
    if (!m_currentButton) return;
    if (EditorWarning(this, UIMessage(10), MB_YESNO) != IDYES) return;
    MFCButtonView* button = m_currentButton;
    // Cleared before the window is destroyed, so that a forgetButton call made on the way finds no
    // match; the controls are reset once at the end instead.
    m_currentButton = nullptr;
    button->ReleaseBitmapNumber();
    if (CV_Application* app = CV_App())
        if (app->GetSelectedButton() == button) app->SetSelectedButton(nullptr);
    button->DestroyWindow(); // it leaves its component and its panel
    // The object is freed on exactly one of two paths: handed to DeleteButtonLater when
    // TakePressingButton reports true, or deleted here.
    if (TakePressingButton(button))
        DeleteButtonLater(button);
    else
        delete button;
    DropCurrentButton();
}

void MFCMenueGenerator::DropCurrentButton() {
    // Resets the dialog without asking or applying anything, unlike SelectButton(nullptr), because
    // the button is gone or going. The pointer must be null first, since FillFromButton and the
    // update methods read it.
    m_currentButton = nullptr;
    m_picturesPending = 0;
    ClearPreviews();
    FillFramesGrey();
    for (int id : {1012, 1013, 1019, 1015, 4})
        Enable(id, false);
    FillFromButton();
    UpdateApplyButton();
    UpdateSaveButton();
    UpdateBrowseButton();
}

void MFCMenueGenerator::OnMoveButton() {
    if (!m_currentButton) return;
    CV_Application* app = CV_App();
    MFCButtonPanelView* panel = app ? app->FindPanelOf(m_currentButton) : nullptr;
    if (!panel) return;
    RECT client{};
    panel->GetClientRect(&client);
    auto readCell = [&](int id, long extent, unsigned& cell, int message) {
        const std::wstring text = ItemText(id);
        wchar_t* end = nullptr;
        // A cell is valid from 1 up to the number of whole grid steps in the client area: with a
        // pitch of 40 and a width of 330 that would be 1 to 8. The end pointer rejects trailing
        // characters such as "5x", and the check for a minus is needed because wcstoul accepts a
        // sign and wraps the value.
        const unsigned long value = text.empty() ? 0 : std::wcstoul(text.c_str(), &end, 10);
        const bool valid = !text.empty() && end && *end == 0 && text[0] != L'-' && value != 0 &&
                           value <= static_cast<unsigned long>(extent) / kGridPitch;
        if (valid) {
            cell = static_cast<unsigned>(value);
            return true;
        }
        EditorWarning(this, UIMessage(message) + L" " + UIMessage(8), MB_OK);
        SetDlgItemText(id, std::to_wstring(cell).c_str());
        return false;
    };
    // Both fields are read before either result is tested, so the user is told about a bad column
    // and a bad row in one go.
    const bool column = readCell(1021, client.right - client.left, m_column, 6);
    const bool row = readCell(1022, client.bottom - client.top, m_row, 7);
    if (!column || !row) return;
    m_currentButton->MoveToCell(static_cast<int>(m_column), static_cast<int>(m_row));
    panel->SetModifiedFlag(1);
    UpdateSaveButton();
    Enable(4, false);
}

void MFCMenueGenerator::OnSaveMenus() {
    // Selecting the same button again brings up the question about unapplied changes, so that
    // accepted ones are part of the saved menu.
    if (m_currentButton) SelectButton(m_currentButton);
    if (CV_Application* app = CV_App())
        for (int which = 0; which < 4; ++which)
            if (MFCButtonPanelView* panel = app->ExistingPanel(which)) panel->SaveMenu();
    UpdateSaveButton();
}

void MFCMenueGenerator::AskSaveBeforeLoad(MFCButtonPanelView* panel) {
    CV_Application* app = CV_App();
    // Comes before the modified test because applying changes marks the panel. It also lets go of
    // a button whose panel is about to be loaded anew.
    if (m_currentButton && app && app->FindPanelOf(m_currentButton) == panel) SelectButton(nullptr);
    if (panel && (panel->IsModified() || panel->GetFormat() != OwnMenu) &&
        ::MessageBoxW(GetSafeHwnd(), UIMessage(2103).c_str(), UIMessage(2102).c_str(),
                      MB_YESNO | MB_ICONQUESTION) == IDYES)
        panel->SaveMenu();
}

void MFCMenueGenerator::OnLoad(int which) {
    CV_Application* app = CV_App();
    if (!app) return;
    // The number means the same panel here as in ExistingPanel. The question has to come first,
    // while the old contents can still be saved.
    AskSaveBeforeLoad(app->ExistingPanel(which));
    switch (which) {
    case 0:
        app->SelectMainMenu(1);
        break;
    case 1:
        app->SelectSubMenu(1);
        break;
    case 2:
        app->SelectSecondMainMenu(1);
        break;
    default:
        app->SelectSecondSubMenu(1);
        break;
    }
    UpdateSaveButton();
    UpdateBrowseButton();
}

void MFCMenueGenerator::OnHelpPage() {
    const std::wstring page = TheConfigMgr()->ProductHelpPath() + L"Menuegenerator.html";
    std::wstring line = EditorCommandLine(UIConfiguration::Instance().GetHelpViewer(), page);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // The viewer runs on by itself; closing the handles does not end it, and unlike
        // EditPicture nothing waits for it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return;
    }
    EditorWarning(this, UIMessage(27) + L"\n" + line, MB_OK);
}

void MFCMenueGenerator::CloseEditor() {
    // The message boxes below run their own message loop, so a second close request can arrive
    // while the first is still being answered.
    if (m_closing) return;
    m_closing = true;
    // Both buttons are refreshed because their enabled states are read as flags next: 1015 inside
    // SelectButton and 1024 below.
    UpdateSaveButton();
    UpdateApplyButton();
    if (m_currentButton) SelectButton(nullptr);
    CV_Application* app = CV_App();
    CWnd* save = GetDlgItem(1024);
    if (app && save && save->IsWindowEnabled()) {
        if (::MessageBoxW(GetSafeHwnd(), UIMessage(2100).c_str(), UIMessage(2101).c_str(),
                          MB_YESNO | MB_ICONQUESTION) == IDYES)
            for (int which = 0; which < 4; ++which)
                if (MFCButtonPanelView* panel = app->ExistingPanel(which)) panel->SaveMenu();
        // Happens after either answer, so after No the first two panels do not go on showing edits
        // that were never saved.
        for (int which = 0; which < 2; ++which)
            if (MFCButtonPanelView* panel = app->ExistingPanel(which)) app->ReloadMenu(panel);
    }
    // The slot is emptied before edit mode ends and the second panels go, so hooks called during
    // that work find no editor.
    if (TheEditorSlot() == this) TheEditorSlot() = nullptr;
    m_currentButton = nullptr;
    if (app) {
        app->SetEditMode(0);
        app->DestroySecondPanels();
    }
}

void MFCMenueGenerator::OnCancel() {
    // Escape closes the editor as "Schließen" does: edit mode never stays on
    // without an editor.
    CloseEditor();
    DestroyWindow();
}

void MFCMenueGenerator::OnClose() {
    CloseEditor();
    DestroyWindow();
}

void MFCMenueGenerator::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    // The base class draws the owner-drawn control first; the previews are then painted again on
    // top.
    CDialog::OnDrawItem(id, dis);
    RepaintPreview();
}

void MFCMenueGenerator::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CDialog::OnActivate(state, other, minimized);
    // Skipped when the dialog loses activation or is minimised; there the previews need no
    // repainting.
    if (state != WA_INACTIVE && !minimized) RepaintPreview();
}

void MFCMenueGenerator::OnActivateApp(BOOL active, DWORD threadId) {
    CDialog::OnActivateApp(active, threadId);
    RepaintPreview();
}
