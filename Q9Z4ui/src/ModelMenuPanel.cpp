/*
 * Keeps a menu panel's buttons in memory: each added button gets a view that draws nothing, and
 * the caller receives a pointer to that view while the panel goes on owning it. Clearing unhooks
 * the views from their components before it destroys them, and the destructor does the same. The
 * free functions at the end form bitmap names and read single pixels of packed images.
 */
#include "q9z4ui/ModelMenuPanel.h"

#include <cwchar>
#include <utility>

namespace {

class ModelButtonView : public ButtonView {
public:
    void ShowUpLook() override {}
    void ShowDownLook() override {}
};

} // namespace

ModelMenuPanel::ModelMenuPanel(std::wstring appName) : m_appName(std::move(appName)) {}

ModelMenuPanel::~ModelMenuPanel() {
    Clear();
}

void ModelMenuPanel::SetModified(bool modified) {
    const bool changed = modified != m_modified;
    m_modified = modified;
    if (changed) UpdateTitle();
}

void ModelMenuPanel::UpdateTitle() {
    m_title = MenuPanelTitle(m_appName, m_menuFile, m_format, m_modified);
}

void ModelMenuPanel::Clear() {
    // Views are detached while they still exist, because the clear below destroys them and would
    // leave a component with a dangling pointer.
    for (auto& button : m_buttons)
        if (button->view && button->view->GetComponent())
            button->view->GetComponent()->DetachView(button->view.get());
    m_buttons.clear();
}

ButtonView* ModelMenuPanel::AddOwnButton(ButtonComp* comp, const wchar_t* menuFile, int x, int y,
                                         int bitmapNumber) {
    auto button = std::make_unique<Button>();
    button->comp = comp;
    button->menuFile = menuFile ? menuFile : L"";
    button->x = x;
    button->y = y;
    button->bitmapNumber = bitmapNumber;
    button->view = std::make_unique<ModelButtonView>();
    m_buttons.push_back(std::move(button));
    // The view has its own heap block, so this pointer survives growth of the vector and ends with
    // Clear.
    return m_buttons.back()->view.get();
}

ButtonView* ModelMenuPanel::AddTarvixButton(ButtonComp* comp, const wchar_t* text, const RECT& rect,
                                            const std::vector<unsigned short>& image,
                                            const TvxButtonType& type) {
    auto button = std::make_unique<Button>();
    button->comp = comp;
    button->tarvix = true;
    button->text = text ? text : L"";
    button->rect = rect;
    button->image = image;
    button->type = type;
    button->view = std::make_unique<ModelButtonView>();
    m_buttons.push_back(std::move(button));
    return m_buttons.back()->view.get();
}

std::wstring MenuBitmapFolder(const std::wstring& menuFile) {
    return menuFile + L"_bitmaps";
}

std::wstring ButtonBitmapName(int number, bool pressed) {
    wchar_t name[32];
    // Number 7 gives "0007_on.bmp" when pressed and "0007_off.bmp" otherwise.
    std::swprintf(name, 32, pressed ? L"%04d_on.bmp" : L"%04d_off.bmp", number);
    return name;
}

bool TvxImagePixel(const std::vector<unsigned short>& image, int width, int x, int y) {
    if (width < 1 || x < 0 || x >= width || y < 0) return false;
    // Rows are padded to whole 16-bit words: at width 20 a row takes 2 words, so x=17, y=1 is bit
    // 1 of word 3.
    const std::size_t words = static_cast<std::size_t>((width + 15) / 16);
    const std::size_t at = static_cast<std::size_t>(y) * words + static_cast<std::size_t>(x / 16);
    return at < image.size() && ((image[at] >> (x % 16)) & 1) != 0;
}
