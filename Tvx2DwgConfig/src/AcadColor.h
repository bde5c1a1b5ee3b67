// The wrapper of the host's colour picker control.
#pragma once

#include "ui/OleControl.h"
#include "ui/Wnd.h"

// The colour picker: 16-bit colour indexes, -1 for no selection.
class CAcadColor : public CWnd {
public:
    SHORT GetCurrentColor();
    void SetCurrentColor(SHORT colour);
    BOOL AddColor(SHORT colour);
};
