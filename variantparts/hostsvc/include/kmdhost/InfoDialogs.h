// The information dialog normkmd15 and the properties dialog normprops of a
// placed part (its elevation as a region number, or its attributes).
#pragma once

#include "db/resbuf.h"

// 1 when closed, 0 when the definition cannot be loaded, -1 when it cannot be shown.
int InfoDialog();
// The whole properties change of one part.
int PropertiesRun(const ads_name entity);
// While on, a choice of the attribute editor is only noted, for the caller
// to open it on the part afterwards; AttributesAsked tells whether it was.
void DeferAttributeEditor(bool on);
bool AttributesAsked();
// 1 OK, 2 attributes, -1 cancel or not shown; the definition must be loaded.
int PropertiesDialogRun(const ads_point point);
int ApplyProperties(const ads_name entity, const ads_point point);
// The region (-99..99) the dialog starts from for an elevation.
int RegionOfElevation(double z);
// The region of a typed text: the previous region unless the text is a
// number, which is clamped to -99..99.
int RegionOfText(const wchar_t* text, int previous);
