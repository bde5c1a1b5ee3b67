// What tests look at of the DCL dialogs (ui/adsdlg.h).
#pragma once

#include <string>
#include <vector>

#include "ui/adsdlg.h"
#include "win/Dib.h"
#include "win/WinBitmap.h"

namespace ui::dcl {

// What a test looks at after the dialog: the last picture of an image tile
// (pixels, the slides drawn into it) of the dialog shown most recently.
// One drawing call on an image tile, as given: a fill (x, y, width, height)
// or a vector (x1, y1, x2, y2).
struct ImageStroke {
    short a = 0, b = 0, c = 0, d = 0;
    short colour = 0;
};

struct ImageRecord {
    win::Dib pixels;
    std::vector<std::wstring> slides;
    std::vector<ImageStroke> fills;   // in the order drawn
    std::vector<ImageStroke> vectors; // in the order drawn
};
const ImageRecord* LastImage(const std::wstring& key);
// The text form of an open dialog.
std::wstring DescribeDialog(ads_hdlg hdlg);
// The next ads_start_dialog fails, as one that cannot be shown.
void FailNextStart();

} // namespace ui::dcl
