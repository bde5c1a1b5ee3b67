// CBeginDlg: the sheet's "Info" page.
#pragma once

#include "SheetPage.h"

class CBeginDlg : public CSheetPage {
public:
    CBeginDlg();
};
