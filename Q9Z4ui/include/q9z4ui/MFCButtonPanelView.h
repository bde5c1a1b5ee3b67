// MFCButtonPanelView: the floating window that shows one menu. Its only
// children are the button windows; it keeps the name of its menu file,
// shows it with a modified mark in its title, writes the menu back in the
// own format, starts edit mode on Ctrl + right click and pastes a copy of
// the selected button in edit mode.
#pragma once

#include <string>
#include <vector>

#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/MFCButtonView.h"
#include "q9z4ui/MenuPanel.h"
#include "ui/Dialog.h"

// The host's keep-focus query to a floating window.
inline constexpr UINT WM_ACAD_KEEPFOCUS = 0x7101;

// Bitmap files of deleted buttons, removed after the next save.
class FileDeleteList {
public:
    explicit FileDeleteList(const wchar_t* folder = nullptr) { SetFolder(folder); }
    ~FileDeleteList() { Clear(); }
    FileDeleteList(const FileDeleteList&) = default;
    FileDeleteList& operator=(const FileDeleteList&) = default;

    void SetFolder(const wchar_t* folder) { m_folder = folder ? folder : L""; }
    int Add(const wchar_t* name);
    int Remove(const wchar_t* name);
    // Deletes folder + name for every name (failures ignored), then empties the list.
    void DeleteListed();
    void Clear() { m_names.clear(); }
    bool Contains(const std::wstring& name) const;
    const std::vector<std::wstring>& Names() const { return m_names; }
    // Deletes every file of the folder; whether it had any entry.
    static bool DeleteAllInFolder(const wchar_t* folder);

private:
    std::wstring m_folder;
    std::vector<std::wstring> m_names;
};

class MFCButtonPanelView : public CDialog, public ButtonPanelView, public MenuPanel {
public:
    MFCButtonPanelView();
    ~MFCButtonPanelView() override;

    // The window from template 129 (with this module's resources).
    BOOL Create(CWnd* parent);

    // ButtonPanelView
    void SaveMenu() override;
    void ClearButtons() override;
    // Writes the menu in the own format to the path (SaveMenu after its
    // dialog); false (and a warning box) when the file cannot be written.
    bool SaveMenuTo(const std::wstring& path);

    // MenuPanel
    void SetMenuFile(const wchar_t* path) override { m_menuFile = path ? path : L""; }
    ButtonView* AddOwnButton(ButtonComp* comp, const wchar_t* menuFile, int x, int y,
                             int bitmapNumber) override;
    ButtonView* AddTarvixButton(ButtonComp* comp, const wchar_t* text, const RECT& rect,
                                const std::vector<unsigned short>& image, const TvxButtonType& type) override;
    void SetModified(bool modified) override { SetModifiedFlag(modified ? 1 : 0); }
    void SetFormat(MenuFormat format) override { m_format = format; }
    void UpdateTitle() override;
    void UpdatePanelView() override { ButtonPanelView::Update(); }
    void ShowPanel() override { ShowWindow(SW_SHOW); }

    virtual int ContainsButton(MFCButtonView* button) const;
    virtual int RemoveButton(MFCButtonView* button);
    virtual int SelectForEditing();
    virtual void PasteButton();

    // A negative request only asks; 0 clears, above 0 sets; a change rebuilds the title.
    int SetModifiedFlag(int request);
    int IsModified() const { return m_modified; }
    MenuFormat GetFormat() const { return m_format; }
    const std::wstring& GetMenuFile() const { return m_menuFile; }
    void RefreshButtons();
    void FlushPendingDeletions();
    FileDeleteList& PendingDeletions() { return m_pendingDeletions; }
    std::vector<MFCButtonView*> Buttons() const;
    POINT ClickPoint() const { return m_clickPoint; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnNcMouseMove(UINT hitTest, CPoint p) override;
    void OnRButtonDown(UINT flags, CPoint p) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnCancel() override;
    void OnOK() override {}
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    // The base's Create is not offered beside this class's own; named so
    // that hiding it is plainly meant.
    using CDialog::Create;
    UINT NextButtonId();

    int m_keepFocus = 0;
    FileDeleteList m_pendingDeletions;
    std::wstring m_menuFile;
    MenuFormat m_format = NoMenu;
    int m_modified = 0;
    POINT m_clickPoint{0, 0};
    UINT m_nextId = 1001;
    bool m_deleting = false;
    // The framed pictures of this menu's buttons, shared by the buttons that
    // show the same file.
    ButtonImageStore m_images;
};

// What the menu editor does with the panels; empty until an editor exists.
// Without an editor a button selected in edit mode is taken as it is.
struct MenuEditorHooks {
    int (*selectButton)(MFCButtonView* button) = nullptr;
    void (*open)(MFCButtonPanelView* panel) = nullptr;
    void (*applyPasted)(MFCButtonView* button) = nullptr;
    void (*close)() = nullptr;
    // A button window that goes: the editor lets go of it when it is its
    // current button.
    void (*forgetButton)(MFCButtonView* button) = nullptr;
};
MenuEditorHooks& TheMenuEditor();
