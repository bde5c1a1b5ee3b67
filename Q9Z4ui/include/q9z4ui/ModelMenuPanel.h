// A panel without windows: it keeps what the menu readers give it (tools,
// tests and fuzzing use it; the panel window does the same with windows).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/CVApplicationManager.h"
#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/MenuFile.h"
#include "q9z4ui/MenuPanel.h"

class ModelMenuPanel : public MenuPanel {
public:
    struct Button {
        ButtonComp* comp = nullptr;
        bool tarvix = false;
        int x = 0, y = 0;
        int bitmapNumber = 0;
        std::wstring menuFile;
        std::wstring text;
        RECT rect{};
        std::vector<unsigned short> image;
        TvxButtonType type;
        std::unique_ptr<ButtonView> view;
    };

    // The application whose name the title shows: the default one when the
    // panels have no profile.
    explicit ModelMenuPanel(std::wstring appName = CVApplicationManager::kDefaultAppName);
    ~ModelMenuPanel() override;

    void SetMenuFile(const wchar_t* path) override { m_menuFile = path ? path : L""; }
    void ClearButtons() override { Clear(); }
    ButtonView* AddOwnButton(ButtonComp* comp, const wchar_t* menuFile, int x, int y,
                             int bitmapNumber) override;
    ButtonView* AddTarvixButton(ButtonComp* comp, const wchar_t* text, const RECT& rect,
                                const std::vector<unsigned short>& image, const TvxButtonType& type) override;
    // A change of the mark rebuilds the title, as the panel window does.
    void SetModified(bool modified) override;
    void SetFormat(MenuFormat format) override { m_format = format; }
    void UpdateTitle() override;
    void UpdatePanelView() override {}
    void ShowPanel() override { m_shown = true; }

    // Drops every button (views detached from their components).
    void Clear();

    const std::wstring& MenuFile() const { return m_menuFile; }
    MenuFormat Format() const { return m_format; }
    bool Modified() const { return m_modified; }
    bool Shown() const { return m_shown; }
    const std::wstring& Title() const { return m_title; }
    const std::vector<std::unique_ptr<Button>>& Buttons() const { return m_buttons; }

private:
    std::wstring m_appName;
    std::wstring m_title;
    std::wstring m_menuFile;
    MenuFormat m_format = NoMenu;
    bool m_modified = true;
    bool m_shown = false;
    std::vector<std::unique_ptr<Button>> m_buttons;
};

// The bitmap folder of an own menu file and the picture names of a button number.
std::wstring MenuBitmapFolder(const std::wstring& menuFile);
std::wstring ButtonBitmapName(int number, bool pressed);
// Pixel x, y of a Tarvix image (rows of (width + 15) / 16 words, bit 0 leftmost).
bool TvxImagePixel(const std::vector<unsigned short>& image, int width, int x, int y);
