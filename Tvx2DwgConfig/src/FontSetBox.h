// CFontSetBox: the text page's font-set box.
#pragma once

#include "ui/Controls.h"

class CTextDlg;

// The font-set box: its context menu on a right click or the menu key.
class CFontSetBox : public CComboBox {
public:
    void OnRButtonDown(UINT flags, CPoint p) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    CTextDlg* m_page = nullptr;
};
