// MFCButtonView: the window of one menu button, an owner-drawn push button
// that shows its "off" or "on" picture inside a one-pixel push-button frame
// (raised for off, pushed for on) and follows the state of its component.
// Pressing it runs the component's press, or in edit mode selects it. It
// writes its part of a menu line and its two bitmap files, shows the
// tooltip after a delay, and on Shift + Ctrl + right click an information box.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "q9z4ui/ButtonComp.h"
#include "ui/Controls.h"

class CDib;
class MFCButtonPanelView;

// Geometry of all panels and buttons.
inline constexpr int kButtonFrame = 1;
inline constexpr int kGridPitch = 26;

// The timer of the tooltip's show delay on a button.
inline constexpr UINT_PTR kTooltipDelayTimer = 144;

// Framed button images by the picture file they show, shared by the buttons
// of a panel: each file is read once per menu load and framed once however
// many buttons show it. The panel empties its store when it loads a menu, so
// a file changed between two loads is read anew.
class ButtonImageStore {
public:
    struct Image {
        std::shared_ptr<CBitmap> bitmap; // null until the file is read
        int width = 0;                   // of the picture, without the frame
        int height = 0;
        bool keptFile = false; // shows its file or (not read) stands in for it, see PictureFile
    };
    // The image kept under the key; a new, empty one the first time.
    Image& Find(const std::wstring& key) { return m_images[key]; }
    void Clear() { m_images.clear(); }

private:
    std::unordered_map<std::wstring, Image> m_images;
};

class MFCButtonView : public CBitmapButton, public ButtonView {
public:
    explicit MFCButtonView(int bitmapNumber = 0);
    // A copy for pasting: both framed images, the picture size; no number,
    // no component, no window.
    explicit MFCButtonView(const MFCButtonView& other);
    MFCButtonView& operator=(const MFCButtonView&) = delete;
    ~MFCButtonView() override;

    void ShowUpLook() override;
    void ShowDownLook() override;

    // The two bitmap files (into the bitmap folder of menuFile) and the
    // button's part of the line; keptMenuFile as for SaveImages.
    virtual void WriteMenuLine(FILE* file, const wchar_t* menuFile, const wchar_t* keptMenuFile = nullptr);
    virtual void Press();

    // Creates the owner-drawn button child of the panel.
    BOOL CreateButton(const wchar_t* text, const RECT& rect, CWnd* panel, UINT id);
    BOOL DestroyWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // Pictures of the bitmap folder of menuFile; the default pictures where these fail.
    void LoadImages(const wchar_t* menuFile, CDib& off, CDib& on);
    // Shows the framed pictures of the bitmap folder of menuFile (the default
    // pictures where these fail) that the store keeps for the buttons showing
    // the same files, reading and framing the files it does not have yet.
    void LoadSharedImages(const wchar_t* menuFile, ButtonImageStore& store);
    // Pictures of base + "_off.bmp" and "_on.bmp"; read[i] tells which were
    // read (the default picture stands in for the others).
    void LoadImagesFromBase(const wchar_t* base, CDib& off, CDib& on, bool read[2] = nullptr);
    void BuildFramedImages(CDib& off, CDib& on, CWnd* window = nullptr);
    // Both framed images of a Tarvix button: W x H one-bit rows of 16-bit
    // words, bit 0 the leftmost pixel, coloured by four colour-table indices.
    void PaintOneBitImage(const RECT& geometry, const std::vector<unsigned short>& bits,
                          const int colours[4]);
    void ReloadImages(const wchar_t* base = nullptr);
    // Writes the bitmap files when the button has a new number or force is
    // set. A button without number draws a free one first; when none is
    // free it keeps 0, writes nothing and warns. The file of a picture that
    // nothing changed since it was read, or that could not be read, is never
    // written over: it stays (or is copied into another menu's folder).
    // Those files lie beside keptMenuFile (by default the menu file of the
    // panel that holds the button).
    void SaveImages(const wchar_t* menuFile, int force, const wchar_t* keptMenuFile = nullptr);
    void SaveImagesToBase(const wchar_t* base);
    void MakeScaledImage(CBitmap& source, CBitmap& target, int width, int height);
    void MakeScaledOffImage(CBitmap& target, int width = 0, int height = 0) {
        MakeScaledImage(m_bitmap, target, width, height);
    }
    void MakeScaledOnImage(CBitmap& target, int width = 0, int height = 0) {
        MakeScaledImage(m_bitmapSel, target, width, height);
    }

    std::wstring ImageFileName(bool on) const;
    const wchar_t* GetOffName();
    const wchar_t* GetOnName();
    void SetBitmapNumber(int number);
    int GetBitmapNumber() const { return m_bitmapNumber; }
    int GetImageWidth() const { return m_imageWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    int ReleaseBitmapNumber();
    // The picture file (off or on) whose picture the button shows unchanged,
    // or shows the default for because the file is there but could not be
    // read: a save keeps that file as it is. Empty when the button shows a
    // picture of no file (new, edited, default, Tarvix).
    std::wstring PictureFile(bool on) const;
    bool KeepsPictureFile(bool on) const { return m_keepFile[on ? 1 : 0]; }
    void KeepPictureFile(bool on, bool keep) { m_keepFile[on ? 1 : 0] = keep; }
    POINT GridCell() const;
    void MoveToCell(int column, int row);
    bool IsCursorInside() const;
    bool IsHeld() const { return m_held != 0; }
    ButtonComp* Comp() const { return static_cast<ButtonComp*>(GetComponent()); }
    // The framed image drawn normally and while held (the looks).
    CBitmap* NormalImage() const { return m_normalImage; }
    CBitmap* HeldImage() const { return m_heldImage; }

    // The text of the tooltip: the comment, else the kind's text and the argument.
    std::wstring TooltipText() const;

    // The unframed picture of a framed image as a 24-bit bitmap file.
    static std::string BitmapFileBytes(CBitmap& framed, int width, int height);

    void OnRButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnKillFocus(CWnd* next) override;

    MFCButtonPanelView* Panel() const;

private:
    void InvalidateLook();
    // Lets go of the framed images shared with other buttons before this
    // button replaces them; with copy, it keeps copies of its own to draw on.
    void OwnFramedImages(bool copy);

    int m_imageWidth = 0;
    int m_imageHeight = 0;
    CBitmap* m_normalImage = &m_bitmap;
    CBitmap* m_heldImage = &m_bitmapSel;
    int m_bitmapNumber = 0;
    std::wstring m_offName;
    std::wstring m_onName;
    int m_held = 0;
    // The shared images that m_bitmap and m_bitmapSel show (their handles
    // borrowed), or null for images of the button's own.
    std::shared_ptr<CBitmap> m_shared[2];
    // Per picture (off, on): the file of its number beside the panel's menu
    // file is kept, see PictureFile.
    bool m_keepFile[2] = {false, false};
};

// Buttons whose window went while they were being pressed: deleted at the next press.
void DeleteButtonLater(MFCButtonView* button);
void DeleteLaterButtons();
// True (and forgotten) when the button's press is running.
bool TakePressingButton(MFCButtonView* button);
