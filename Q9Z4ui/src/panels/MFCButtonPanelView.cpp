/*
 * Runs a menu panel: a dialog window with a list of button views, filled by AddOwnButton,
 * AddTarvixButton or PasteButton and emptied by ClearButtons. SaveMenuTo writes the menu line by
 * line, lets each button write its pictures, and then removes pictures no longer used. The
 * modified flag, the format and the menu file name together make up the title. The panel object
 * lives as long as its window: PostNcDestroy deletes it unless its destructor is already running.
 * Edit mode works through the optional functions in TheMenuEditor, which are tested before each
 * call.
 */
#include "q9z4ui/MFCButtonPanelView.h"

#include <algorithm>
#include <cstdio>

#include "common/CVApplicationManager.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"
#include "q9z4ui/CVFileDialog.h"
#include "q9z4ui/CVToolTip.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/CDib.h"
#include "q9z4ui/MFCButtonView.h"
#include "q9z4ui/MenuFile.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "q9z4ui/PanelResources.h"
#include "q9z4ui/UIConfiguration.h"
#include "q9z4ui/resource.h"
#include "ui/File.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"

namespace {

MFCButtonView* AsButton(void* view) {
    // The list stores the address of the ButtonView part as a plain pointer. As MFCButtonView has
    // more than one base class, that address can differ from the object's own, so the cast must go
    // back through ButtonView.
    return static_cast<MFCButtonView*>(static_cast<ButtonView*>(view));
}

// The files of a folder (the entries "." and ".." left out).
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    // The pattern also finds subfolders, whose names are returned like file names. A folder that
    // does not exist gives an empty list.
    HANDLE h = FindFirstFileW((folder + L"/*.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// The text of a file error's cause.
std::wstring CauseText(int cause) {
    switch (cause) {
    case CFileException::fileNotFound:
        return UIMessage(13);
    case CFileException::badPath:
        return UIMessage(14);
    case CFileException::tooManyOpenFiles:
        return UIMessage(15);
    case CFileException::accessDenied:
        return UIMessage(16);
    case CFileException::invalidFile:
    case CFileException::badSeek:
        return UIMessage(17);
    case CFileException::removeCurrentDir:
        return UIMessage(18);
    case CFileException::directoryFull:
        return UIMessage(19);
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
        return UIMessage(20);
    case CFileException::diskFull:
        return UIMessage(21);
    // Also reached by the -1 that SaveMenuTo passes when no file error code is at hand, and by
    // genericException.
    default:
        return L"Die Datei kann nicht geöffnet werden!";
    }
}

} // namespace

MenuEditorHooks& TheMenuEditor() {
    static MenuEditorHooks hooks;
    return hooks;
}

// --- FileDeleteList ------------------------------------------------------------------------------

int FileDeleteList::Add(const wchar_t* name) {
    // An empty name is refused because DeleteListed puts the folder in front of it and would then
    // aim at the folder itself. Names entered twice are kept twice; the second delete merely
    // fails.
    if (!name || !*name) return 0;
    m_names.emplace_back(name);
    return 1;
}

int FileDeleteList::Remove(const wchar_t* name) {
    if (!name) return 0;
    auto it = std::find(m_names.begin(), m_names.end(), name);
    if (it == m_names.end()) return 0;
    m_names.erase(it);
    return 1;
}

bool FileDeleteList::Contains(const std::wstring& name) const {
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

void FileDeleteList::DeleteListed() {
    // Folder and name are joined without a separator, so the folder must end in one, as
    // FlushPendingDeletions sees to. The list is emptied even if a file could not be deleted.
    for (const std::wstring& name : m_names)
        DeleteFileW((m_folder + name).c_str());
    m_names.clear();
}

bool FileDeleteList::DeleteAllInFolder(const wchar_t* folder) {
    const std::wstring f = folder ? folder : L"";
    const std::vector<std::wstring> names = FilesIn(f);
    for (const std::wstring& name : names)
        DeleteFileW((f + L"/" + name).c_str());
    // Tells whether the folder had entries at all, not whether their deletion worked.
    return !names.empty();
}

// --- the panel -------------------------------------------------------------------------------------

MFCButtonPanelView::MFCButtonPanelView() : CDialog(static_cast<UINT>(IDD_MENU_PANEL)) {}

MFCButtonPanelView::~MFCButtonPanelView() {
    // Must be set before the window is destroyed below, since that leads to PostNcDestroy, which
    // would otherwise delete the object a second time.
    m_deleting = true;
    if (CV_Application* app = CV_App()) app->ForgetPanel(this);
    ClearButtons();
    if (GetSafeHwnd()) ::DestroyWindow(m_hWnd);
    // The waiting names are dropped, not carried out: a menu closed without saving keeps the
    // picture files its menu file still names.
    m_pendingDeletions.Clear();
}

BOOL MFCButtonPanelView::Create(CWnd* parent) {
    PanelResourceScope resources;
    return CDialog::Create(IDD_MENU_PANEL, parent);
}

UINT MFCButtonPanelView::NextButtonId() {
    return m_nextId++;
}

std::vector<MFCButtonView*> MFCButtonPanelView::Buttons() const {
    // The result is a snapshot, so the panel's list may change while a caller walks through it.
    // The pointers stay owned by the panel.
    std::vector<MFCButtonView*> buttons;
    ISListIter it(const_cast<MFCButtonPanelView*>(this)->ButtonViews());
    while (void* v = it.Next())
        buttons.push_back(AsButton(v));
    return buttons;
}

void MFCButtonPanelView::ClearButtons() {
    CV_Application* app = CV_App();
    // Each button leaves the list before it is destroyed. Its DestroyWindow asks the application
    // to remove it from its panel, finds nothing there, and so the clearing does not mark the menu
    // as modified.
    while (void* v = ButtonViews().PopFront()) {
        MFCButtonView* button = AsButton(v);
        // Nothing may act on the button once it is gone: neither the editor
        // nor a press in edit mode.
        if (TheMenuEditor().forgetButton) TheMenuEditor().forgetButton(button);
        if (app && app->GetSelectedButton() == button) app->SetSelectedButton(nullptr);
        button->DestroyWindow(); // detaches it from its component
        // A button's press can load a new menu and so clear its own panel. That object must
        // outlive the call, so it goes to the later list, and taking the press mark tells Press to
        // stop using it.
        if (TakePressingButton(button))
            DeleteButtonLater(button); // its own press is still running
        else
            delete button;
    }
    // No button is left, so the numbers can start over: the next ones get 1001, 1002 and so on.
    m_nextId = 1001;
    m_images.Clear(); // the next menu reads its pictures anew
}

int MFCButtonPanelView::ContainsButton(MFCButtonView* button) const {
    for (MFCButtonView* b : Buttons())
        if (b == button) return 1;
    return 0;
}

int MFCButtonPanelView::RemoveButton(MFCButtonView* button) {
    // Takes the view out of the list but neither destroys its window nor deletes it; that stays
    // with the caller.
    if (!button || !ButtonViews().Remove(static_cast<ButtonView*>(button))) return 0;
    SetModifiedFlag(1);
    return 1;
}

int MFCButtonPanelView::SetModifiedFlag(int request) {
    // A negative request only asks for the state. Zero clears the flag and a positive value sets
    // it, and the title is rebuilt only when the flag really changes.
    if (request < 0) return m_modified;
    const int flag = request > 0 ? 1 : 0;
    if (flag != m_modified) {
        m_modified = flag;
        UpdateTitle();
    }
    return m_modified;
}

void MFCButtonPanelView::UpdateTitle() {
    CV_Application* app = CV_App();
    const std::wstring appName = app ? app->GetAppName() : CVApplicationManager::kDefaultAppName;
    const std::wstring title = MenuPanelTitle(appName, m_menuFile, m_format, m_modified != 0);
    if (GetSafeHwnd()) SetWindowText(title.c_str());
}

void MFCButtonPanelView::RefreshButtons() {
    for (MFCButtonView* b : Buttons())
        b->ShowUpLook();
}

void MFCButtonPanelView::FlushPendingDeletions() {
    // The folder is worked out from the current menu file, so a save must set the new name before
    // it calls this.
    m_pendingDeletions.SetFolder((MenuBitmapFolder(m_menuFile) + L"\\").c_str());
    m_pendingDeletions.DeleteListed();
}

ButtonView* MFCButtonPanelView::AddOwnButton(ButtonComp* comp, const wchar_t* menuFile, int x, int y,
                                             int bitmapNumber) {
    auto* button = new MFCButtonView(bitmapNumber);
    // The pictures come first because the window size is taken from them: a picture of 24 x 24
    // gives a window of 26 x 26, one pixel of frame on each side.
    button->LoadSharedImages(menuFile, m_images);
    // Positions from the file are kept within the window coordinate range.
    x = std::clamp(x, -32768, 32767);
    y = std::clamp(y, -32768, 32767);
    const RECT r{x, y, x + button->GetImageWidth() + 2, y + button->GetImageHeight() + 2};
    wchar_t text[48];
    std::swprintf(text, 48, L"%d_%d", comp ? comp->GetExeId() : 0, comp ? comp->GetSubId() : 0);
    button->CreateButton(text, r, this, NextButtonId());
    AddButtonView(button);
    m_format = OwnMenu;
    return button;
}

ButtonView* MFCButtonPanelView::AddTarvixButton(ButtonComp* /*comp*/, const wchar_t* text, const RECT& rect,
                                                const std::vector<unsigned short>& image,
                                                const TvxButtonType& type) {
    // A Tarvix menu places its 24-pixel buttons at a pitch of 25: moved by
    // one pixel per 25 they land on the 26-pixel grid.
    RECT r{rect.left, rect.top, rect.right + 2 * kButtonFrame, rect.bottom + 2 * kButtonFrame};
    // Example: left 50 is the third column at pitch 25; 50 / 25 = 2 moves it to 52, the third
    // column at pitch 26.
    OffsetRect(&r, rect.left / 25, rect.top / 25);
    auto* button = new MFCButtonView(0);
    button->CreateButton(text, r, this, NextButtonId());
    // Without image data the empty menu name and the picture number 0 lead to the default
    // pictures. Otherwise the bits are painted, which needs the window made above, as its client
    // area sets the size of the images.
    if (image.empty()) {
        button->LoadSharedImages(L"", m_images); // the default pictures
    } else {
        button->PaintOneBitImage(rect, image, type.colours);
    }
    button->SizeToContent();
    AddButtonView(button);
    m_format = TarvixMenu;
    return button;
}

void MFCButtonPanelView::SaveMenu() {
    // An unchanged menu in the own format needs no save. A Tarvix menu gets the dialog even when
    // unchanged, since saving turns it into the own format.
    if (!m_modified && m_format == OwnMenu) return;
    CVFileDialog dialog(this);
    const wchar_t* chosen = dialog.SaveMenuFileAs(m_menuFile.c_str());
    if (!chosen) return;
    SaveMenuTo(chosen);
}

bool MFCButtonPanelView::SaveMenuTo(const std::wstring& path) {
    // The menu goes to a new file that replaces the old one only when it is
    // whole; the old pictures go only after the new ones are written.
    const std::wstring temporary = path + L".new";
    FILE* file = _wfopen(temporary.c_str(), L"w");
    if (!file) {
        // _wfopen does not give a CFileException cause, so the file is opened once more through
        // CFile to learn it. If that succeeds, the empty file it made is removed and the general
        // text is shown.
        CFile probe;
        CFileException error;
        int cause = CFileException::genericException;
        if (!probe.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite, &error)) {
            cause = error.m_cause;
        } else {
            probe.Close();
            DeleteFileW(temporary.c_str());
        }
        const std::wstring text = UIMessage(12) + L"\n\t" + path + L"\n" + CauseText(cause);
        ::MessageBoxW(m_hWnd, text.c_str(), UIMessage(5).c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    const std::wstring folder = MenuBitmapFolder(path);
    // Listed before any picture is written, so the cleanup at the end looks only at files that
    // were there before this save.
    const std::vector<std::wstring> oldFiles = FilesIn(folder);
    const std::vector<MFCButtonView*> buttons = Buttons();
    RECT window{};
    GetWindowRect(&window);
    CV_Application::WriteMenuHeader(file, static_cast<int>(buttons.size()), window.left,
                                    window.right - window.left, window.bottom - window.top);
    std::vector<std::wstring> written;
    for (MFCButtonView* b : buttons) {
        // Gets the new and the old menu name, so that unchanged pictures can be copied from the
        // old folder. A button without a number receives one here, which is why its names are
        // collected only afterwards.
        b->WriteMenuLine(file, path.c_str(), m_menuFile.c_str());
        if (b->GetBitmapNumber() > 0) {
            written.emplace_back(b->GetOffName());
            written.emplace_back(b->GetOnName());
        }
    }
    // Closing writes out what is still buffered, so a full disk may show up only here. The old
    // menu is replaced only after a successful close.
    const bool closed = std::fclose(file) == 0;
    if (!closed || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        const std::wstring text = UIMessage(12) + L"\n\t" + path + L"\n" + CauseText(-1);
        ::MessageBoxW(m_hWnd, text.c_str(), UIMessage(5).c_str(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The folder holds the pictures of this menu only.
    for (const std::wstring& name : oldFiles)
        if (std::find(written.begin(), written.end(), name) == written.end())
            DeleteFileW((folder + L"\\" + name).c_str());
    // The new name is set before the waiting deletions run, because they take their folder from
    // it.
    m_menuFile = path;
    m_modified = 0;
    FlushPendingDeletions();
    m_format = OwnMenu;
    UpdateTitle();
    return true;
}

int MFCButtonPanelView::SelectForEditing() {
    CV_Application* app = CV_App();
    if (!app || !app->GetEditMode()) return 0;
    MFCButtonView* selected = app->GetSelectedButton();
    if (!selected) return 0;
    // Without an editor hook the selection counts as accepted.
    return TheMenuEditor().selectButton ? TheMenuEditor().selectButton(selected) : 1;
}

void MFCButtonPanelView::PasteButton() {
    CV_Application* app = CV_App();
    MFCButtonView* copy = app ? app->GetCopiedButton() : nullptr;
    if (!copy) return;
    SetModifiedFlag(1);
    ButtonComp* current = app->GetCurrentButton();
    if (!current) return;
    ButtonPanelComp& panelComp = GetButtonPanelComp();
    ButtonComp* made = nullptr;
    // The type code picks the kind of component to make, and it is what makes the cast to
    // RadioButtonComp valid. Other kinds are not pasted.
    switch (current->TypeCode()) {
    case 0x10000001:
        made = panelComp.AddTouchButton(current->GetExeId(), current->GetSubId(), current->GetArgs());
        break;
    case 0x10000003:
        made = panelComp.AddToggleButton(current->GetExeId(), current->GetSubId(), current->GetArgs());
        break;
    case 0x10000004:
        made = panelComp.AddRadioButton(static_cast<RadioButtonComp*>(current)->GetFamilyId(),
                                        current->GetExeId(), current->GetSubId(), current->GetArgs());
        break;
    default:
        return;
    }
    // Integer division moves the click to the corner of its grid cell: at a pitch of 26, a click
    // at 60 gives 52.
    const int x = (m_clickPoint.x / kGridPitch) * kGridPitch;
    const int y = (m_clickPoint.y / kGridPitch) * kGridPitch;
    copy->CreateButton(L"XXXXXXX", RECT{x, y, x + kGridPitch, y + kGridPitch}, this, NextButtonId());
    copy->SizeToContent();
    made->AttachView(copy);
    AddButtonView(copy);
    SetModifiedFlag(1);
    if (TheMenuEditor().applyPasted) TheMenuEditor().applyPasted(copy);
    app->SetCurrentButton(made);
    app->SetCopiedButton(nullptr); // the held copy is now the pasted window
    // A fresh copy is held again, so the next click can paste once more.
    app->SetCopiedButton(new MFCButtonView(*copy));
}

LRESULT MFCButtonPanelView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ACAD_KEEPFOCUS) {
        // The CAD host asks with this message whether the window wants to keep the keyboard focus,
        // and the answer must be the return value, so the dialog does not get to see it.
        HideTooltip();
        return m_keepFocus;
    }
    return CDialog::WindowProc(msg, wp, lp);
}

void MFCButtonPanelView::OnMouseMove(UINT flags, CPoint p) {
    HideTooltip();
    CDialog::OnMouseMove(flags, p);
}

void MFCButtonPanelView::OnNcMouseMove(UINT hitTest, CPoint p) {
    HideTooltip();
    CDialog::OnNcMouseMove(hitTest, p);
}

void MFCButtonPanelView::OnRButtonDown(UINT flags, CPoint /*p*/) {
    CV_Application* app = CV_App();
    if (!(flags & MK_CONTROL) || !app || app->GetEditMode()) return;
    if (!acDocManager->curDocument()) {
        acedAlert(UIMessage(232).c_str());
        return;
    }
    // Edit mode is switched on before the editor opens, so the editor already finds it active. A
    // second Ctrl right click does nothing while it lasts.
    app->SetEditMode(1);
    app->RefreshAllButtons();
    if (TheMenuEditor().open) TheMenuEditor().open(this);
}

void MFCButtonPanelView::OnLButtonDown(UINT /*flags*/, CPoint p) {
    CV_Application* app = CV_App();
    if (!app || !app->GetEditMode()) return;
    // PasteButton reads the place from this field, so it must be set before the call.
    m_clickPoint = POINT{p.x, p.y};
    PasteButton();
}

void MFCButtonPanelView::OnCancel() {
    // Escape, or a close turned into cancel: the window goes, and with it
    // the panel object, which the application forgets.
    DestroyWindow();
}

void MFCButtonPanelView::OnDestroy() {
    if (TheMenuEditor().close) TheMenuEditor().close();
    if (CV_Application* app = CV_App()) app->ForgetPanel(this);
    // The buttons go while the panel window still exists. After DestroyPanel the list is already
    // empty and this does nothing.
    ClearButtons();
    CDialog::OnDestroy();
}

void MFCButtonPanelView::PostNcDestroy() {
    if (!m_deleting) delete this;
}
