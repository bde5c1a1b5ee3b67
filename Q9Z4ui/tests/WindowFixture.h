// Panel windows on a fresh machine: the application object, an input queue
// for dialogs and message boxes, and helpers that make menu files and
// pictures byte by byte.
#pragma once

#include <string>

#include "PanelFixture.h"
#include "ed/InputSource.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/MFCButtonView.h"
#include "ui/UiGdi.h"

namespace paneltest {

// A 24-bit bitmap file of one colour.
std::string Bmp24(int width, int height, COLORREF colour);
// An own menu file: the header and the given button lines.
std::string OwnMenuFile(const std::string& lines);
// A Tarvix menu file with the given button lines.
std::string TvxMenuFile(const std::string& lines);
COLORREF PixelOf(CBitmap& bitmap, int x, int y);
// The button's window rectangle in the client coordinates of its panel.
RECT ClientRectOf(MFCButtonView* button);

class WindowTest : public PanelTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads bytes as the named menu file into the main panel.
    MFCButtonPanelView* Load(const std::wstring& path, const std::string& bytes);
    const std::wstring& Transcript() const;
    std::wstring LastBoxText() const;

    ed::QueueInput m_input;
    CV_Application* m_app = nullptr;
};

} // namespace paneltest
