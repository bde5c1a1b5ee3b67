// What the stand-in keeps of message boxes: every box shown, with its
// answer, for tests to look at, and the caption of AfxMessageBox.
#pragma once

#include <string>
#include <vector>

#include "ui/MessageBox.h"

namespace ui {

struct MessageBoxRecord {
    std::wstring caption;
    std::wstring text;
    UINT type = 0;
    int answer = 0;
};

const std::vector<MessageBoxRecord>& MessageBoxLog();
void ClearMessageBoxLog();
void SetAppTitle(std::wstring title);
const std::wstring& AppTitle();

} // namespace ui
