// A picture of a window with its children, for looking at dialogs and
// panels: the window paints itself (WM_PAINT on its surface), owner-drawn
// buttons draw themselves, other controls are drawn as plain frames (push
// buttons raised or pushed, edits white, check boxes and radio buttons as a
// box with their state). Over them go the texts that `show` lists, in the
// font of the drawing pictures: captions, labels (a static text higher than
// a line wrapped between words), edit texts, the rows of lists, the tree's
// lines in view, tab headers and the texts the program drew.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/WinBitmap.h"
#include "win/WinWindow.h"
#include "win/Dib.h"

namespace ui {

win::Dib WindowImage(HWND window);
// Writes the window's picture as PNG; false with the reason in `why`.
bool SaveWindowPng(HWND window, std::wstring_view path, std::wstring* why = nullptr);

struct DialogTemplate;
// The labels of a dialog template's controls that its picture would cut
// off: each as "<id> "<text>": <width> px in <room>", measured in the
// picture's font at the place the picture gives it (push button captions
// line by line as wrapped, check box and radio button labels beside their
// box, group box titles, static texts; a label that wraps (a multiline
// button or check box, a static text two lines high or more) also when its
// lines are higher than the control). Hidden and owner-drawn controls are
// left out. A placeholder text ("!" and words, which the dialog replaces from a
// catalogue when it opens) is measured without its mark.
std::vector<std::wstring> ClippedLabels(const DialogTemplate& dialog);
// The same of a window's visible controls (and theirs) with the texts they
// show now: a dialog's labels as the user sees them.
std::vector<std::wstring> ClippedLabels(HWND window);

} // namespace ui
