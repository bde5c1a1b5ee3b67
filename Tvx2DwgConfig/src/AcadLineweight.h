// The wrapper of the host's lineweight picker control.
#pragma once

#include "ui/OleControl.h"
#include "ui/Wnd.h"

// The lineweight picker: hundredths of a millimetre, -1 ByLayer, -2 ByBlock, -3 default.
class CAcadLineweight : public CWnd {
public:
    LONG GetCurrentLineweight();
    LONG GetItemFromLineweight(LONG lineweight);
    CString GetItemText(LONG item);
    void SetCurrentLineweight(LONG lineweight);
};
