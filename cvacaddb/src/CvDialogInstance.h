// The instance handle of cvacaddb24 for its dialogs: the loader's handle of
// the module that holds this code, which names the module whose resource
// script registered the dialog templates.
#pragma once

#include "win/WinTypes.h"

HINSTANCE CvDialogInstance();
