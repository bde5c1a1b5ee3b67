// The host's colour and lineweight picker controls, as dialogs contain them
// by class id and drive them through IDispatch. Their events reach a sink
// advised through IConnectionPointContainer (the event interface is given by
// the DIID below; IID_IDispatch is accepted too).
//
// Colour picker (CLSID_AcadColorPicker): dispid 6 get the selected colour
// index (VT_I2, -1 when none); 7 select a colour index (-1 clears; a colour
// not in the list leaves no selection); 8 add a colour index to the list
// (VT_BOOL: true when added or already there; 0 to 256 only). Its list starts
// with ByBlock (0), the seven standard colours and ByLayer (256). Event 1
// (two VT_I4: the old and the new colour) when the user selects.
// Lineweight picker (CLSID_AcadLineweightPicker): dispid 8 get the selected
// lineweight (VT_I4, hundredths of a millimetre; -1 ByLayer, -2 ByBlock, -3
// default); 6 lineweight -> item number (-1 when not in the list); 9 item
// number -> its text ("ByLayer", "ByBlock", "Default", "0.25 mm" ...);
// 10 select a lineweight. Event 1 (the new item's text) when the user
// selects.
#pragma once

#include "com/OCIdl.h"

extern const CLSID CLSID_AcadColorPicker;
extern const CLSID CLSID_AcadLineweightPicker;
extern const IID DIID_AcadColorPickerEvents;
extern const IID DIID_AcadLineweightPickerEvents;
