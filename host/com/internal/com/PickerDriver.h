// What the dialog driver does with the host's pickers besides their
// published members: the dispatch ids of the stand-in's own methods.
#pragma once

#include "com/OleAuto.h"

namespace com {

// The user picks an item: VT_I4 row (from 0), or a text naming the item
// (its text or its number). Fires the control's event; DISP_E_BADINDEX when
// no item matches.
inline constexpr DISPID kDispPickerUserSelect = 0x7001;
// The items' texts, one a line, the selected one marked with "*".
inline constexpr DISPID kDispPickerItems = 0x7002;

} // namespace com
