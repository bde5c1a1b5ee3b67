// The panel windows are made with this module's resources current (its
// dialog templates and bitmaps), whichever module calls.
#pragma once

#include "ui/Resources.h"

HINSTANCE PanelResourceModule();

class PanelResourceScope {
public:
    PanelResourceScope() : m_override(PanelResourceModule()) {}

private:
    CAcModuleResourceOverride m_override;
};
