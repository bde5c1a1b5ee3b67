/*
 * Sets up the panel application for each window test and makes the menu and picture bytes that the
 * tests feed to it. SetUp puts the input queue in place before it creates the application, and
 * TearDown deletes the application before it takes the queue away. Load then fills the main panel
 * straight from memory, so a menu file need not exist on disk.
 */
#include "WindowFixture.h"

#include "ed/EdSession.h"
#include "q9z4ui/CVToolTip.h"
#include "q9z4ui/MenuFile.h"
#include "testsupport/ResetHooks.h"
#include "ui/MessageBoxLog.h"
#include "win/WinWindow.h"

namespace {

// An application left by a failed test goes before the panel component does.
const cvtest::Reset kWindowReset([] {
    delete CV_App();
    ResetTooltipForTests();
    TheMenuEditor() = MenuEditorHooks{};
});

// Writes the lowest byte first, as bitmap headers need: 54 in four bytes becomes 36 00 00 00 in
// hex.
void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

namespace paneltest {

std::string Bmp24(int width, int height, COLORREF colour) {
    // Bitmap rows are padded to a multiple of four bytes: 24 pixels take 72 bytes, and 5 pixels
    // take 16 instead of 15.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::string s(54 + row * height, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put(s, 2, static_cast<std::uint32_t>(s.size()), 4);
    Put(s, 10, 54, 4);
    Put(s, 14, 40, 4);
    Put(s, 18, static_cast<std::uint32_t>(width), 4);
    Put(s, 22, static_cast<std::uint32_t>(height), 4);
    Put(s, 26, 1, 2);
    Put(s, 28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A positive height means the bottom row comes first, which makes no difference with a
            // single colour.
            const std::size_t at = 54 + row * y + x * 3;
            s[at] = static_cast<char>(GetBValue(colour));
            s[at + 1] = static_cast<char>(GetGValue(colour));
            s[at + 2] = static_cast<char>(GetRValue(colour));
        }
    return s;
}

std::string OwnMenuFile(const std::string& lines) {
    return "Corvane Q9Z4 Menu\n5.30.0\n1\n0 0 200 100\n\n\n" + lines;
}

std::string TvxMenuFile(const std::string& lines) {
    return "Tarvix Menu\n4.4 A\n-\n-\n-\n" + lines;
}

COLORREF PixelOf(CBitmap& bitmap, int x, int y) {
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap* old = dc.SelectObject(&bitmap);
    const COLORREF c = dc.GetPixel(x, y);
    // The caller's bitmap must be released here, or it could not be selected into another context.
    dc.SelectObject(old);
    return c;
}

RECT ClientRectOf(MFCButtonView* button) {
    RECT r{};
    button->GetWindowRect(&r);
    button->GetParent()->ScreenToClient(&r);
    return r;
}

void WindowTest::SetUp() {
    PanelTest::SetUp();
    win::ResetWindowsForTests();
    ui::ClearMessageBoxLog();
    ed::session().pushInput(&m_input);
    m_app = new CV_Application;
}

void WindowTest::TearDown() {
    delete CV_App();
    ResetTooltipForTests();
    ed::session().popInput(&m_input);
    PanelTest::TearDown();
}

MFCButtonPanelView* WindowTest::Load(const std::wstring& path, const std::string& bytes) {
    MFCButtonPanelView* panel = m_app->GetMainPanel();
    if (!panel) return nullptr;
    // Without this a second load would add to the buttons of the first. Button pointers from an
    // earlier load end here.
    panel->ClearButtons();
    CV_Application::LoadMenuBytes(panel, path.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size());
    return panel;
}

const std::wstring& WindowTest::Transcript() const {
    return ed::session().transcript();
}

std::wstring WindowTest::LastBoxText() const {
    // An empty log gives an empty text, because back() needs at least one entry.
    return ui::MessageBoxLog().empty() ? std::wstring() : ui::MessageBoxLog().back().text;
}

} // namespace paneltest
