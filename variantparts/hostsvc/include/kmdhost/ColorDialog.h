// The palette dialog selcolor of the 256 host colour numbers.
#pragma once

#include "ui/adsdlg.h"

// Replaces each label text that is given (at most 150 characters); they stay
// for the process.
void ColorDialogSetTexts(const wchar_t* title, const wchar_t* ok, const wchar_t* cancel);
// Starts at *colour (0 without one); 1 with the chosen number stored there, 0 on
// cancel or when the definition cannot be loaded, -1 when the dialog cannot be shown.
int ColorDialog(int* colour);
void ColorDialogSelect(ads_hdlg dialog, int i);

void ColorDialogResetForTests();
