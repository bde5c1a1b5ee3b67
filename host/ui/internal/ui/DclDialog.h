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
struct ImageRecord {
    win::Dib pixels;
    std::vector<std::wstring> slides;
};
const ImageRecord* LastImage(const std::wstring& key);
// The text form of an open dialog.
std::wstring DescribeDialog(ads_hdlg hdlg);

} // namespace ui::dcl
