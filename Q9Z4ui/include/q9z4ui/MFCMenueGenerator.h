// MFCMenueGenerator: the menu editor, a modeless dialog (template 101) that
// Ctrl + right click on a panel opens and that stays while the application is
// in edit mode. It edits the selected button's kind of command, parameter,
// description, pictures (with an outside bitmap editor) and grid cell,
// deletes buttons, loads menus into the four panels and saves them.
#pragma once

#include <memory>
#include <string>

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/UiGdi.h"

class MFCButtonPanelView;
class MFCButtonView;

// The parameter text of the editor and a request's argument: a caret and a
// letter stand for a control character.
std::wstring CaretDecode(const std::wstring& parameter);
std::wstring CaretEncode(const std::wstring& argument);

// The preview size of a w x h picture in a W x H frame.
void PreviewSize(int w, int h, int frameWidth, int frameHeight, int& width, int& height);

class MFCMenueGenerator : public CDialog {
public:
    explicit MFCMenueGenerator(CWnd* parent = nullptr);
    ~MFCMenueGenerator() override;

    // The modeless window from template 101.
    BOOL Create();

    // 1 when the editor now edits the button (or none), 0 when the user cancelled.
    int SelectButton(MFCButtonView* button);
    void ApplyChanges(MFCButtonView* button);
    void UpdateSaveButton();
    virtual void RepaintPreview();

    // The editor of the process (null when none is open).
    static MFCMenueGenerator* Current();
    // The hooks through which the panels reach the editor.
    static void InstallHooks();

    // What the editor holds (tests look).
    MFCButtonView* CurrentButton() const { return m_currentButton; }
    int PicturesPending() const { return m_picturesPending; }
    const std::wstring& WorkBase() const { return m_workBase; }
    SIZE PreviewSizeShown() const { return m_previewSize; }
    RECT NormalFrame() const { return m_normalFrame; }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnClose() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnActivateApp(BOOL active, DWORD threadId) override;
    void PostNcDestroy() override;

private:
    // The base's Create is not offered beside this class's own; named so
    // that hiding it is plainly meant.
    using CDialog::Create;
    void UpdateApplyButton();
    void UpdateBrowseButton();
    void FillFromButton();
    void FillGridCell();
    int ChosenKind() const;
    static int KindOfButton(MFCButtonView* button);
    void UpdatePreview(MFCButtonView* source = nullptr);
    void EditPicture(bool on);
    void CopyPicture(bool onToOff);
    void PreviewFromWorkFiles();
    void AskSaveBeforeLoad(MFCButtonPanelView* panel);
    void OnKind(int id);
    void OnBrowse();
    void OnDelete();
    void OnMoveButton();
    void OnSaveMenus();
    void OnLoad(int which);
    void OnHelpPage();
    // "Schließen" and the close message: save question, edit mode off.
    void CloseEditor();
    void Enable(int id, bool on);
    std::wstring ItemText(int id) const;
    void ClearPreviews();
    void FillFramesGrey();
    // No current button any more (deleted, or gone with its panel's buttons):
    // empty previews and fields, the button's actions disabled.
    void DropCurrentButton();

    unsigned m_column = 0;
    unsigned m_row = 0;
    std::wstring m_parameter;
    std::wstring m_workBase;
    CBitmapButton m_right;
    CBitmapButton m_left;
    MFCButtonView* m_currentButton = nullptr;
    int m_picturesPending = 0;
    // Which pending pictures the user made (1 off, 2 on), by editing or copying.
    int m_chosenPictures = 0;
    std::unique_ptr<CBitmap> m_offPreview;
    std::unique_ptr<CBitmap> m_onPreview;
    SIZE m_previewSize{0, 0};
    RECT m_normalFrame{0, 0, 0, 0};
    RECT m_activeFrame{0, 0, 0, 0};
    bool m_closing = false;
};
