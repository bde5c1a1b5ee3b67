// CSheetPage: the base of every page of the configurator's property sheet.
#pragma once

#include "ui/PropertySheet.h"

// The profile menu on a right click, the commands the application handles,
// and the sheet's closing question.
class CSheetPage : public CPropertyPage {
public:
    explicit CSheetPage(UINT templateId) : CPropertyPage(templateId) {}

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnRButtonDown(UINT flags, CPoint p) override;
    BOOL OnQueryCancel() override;
};
