// The dialog that asks how a drawing from the PDM goes into the current
// drawing: as a symbol, as a block or as an external reference. Its texts
// come from the PDM's catalogue.
#pragma once

#include "ui/Dialog.h"

class CAICallbackHandler;

class CInsertDialog : public CDialog {
public:
    enum Choice { InsertAsSymbol = 0, InsertAsBlock = 1, InsertAsXref = 2 };

    // handler: the link whose PDM gives the texts; null shows the keys.
    explicit CInsertDialog(CAICallbackHandler* handler, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    int m_choice = InsertAsSymbol;

private:
    CAICallbackHandler* m_handler;
};
