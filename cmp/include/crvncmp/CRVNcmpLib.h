// The type library CRVNCMPLib of the PDM link's host plug-in: its automation
// class CRVNApplication17 (ProgID "CRVNCmp.CRVNApplication17.1"), which the
// integration module in the PDM's process creates in the host through the
// application's GetInterfaceObject, and the class's dual interface.
#pragma once

#include "com/OleAuto.h"

// {F3F23621-EFCE-4ab4-B7FB-FA187A7165D3}
inline const GUID LIBID_CRVNCMPLib = {
    0xF3F23621, 0xEFCE, 0x4AB4, {0xB7, 0xFB, 0xFA, 0x18, 0x7A, 0x71, 0x65, 0xD3}};
// {F3F2362F-EFCE-4ab4-B7FB-FA187A7165D3}
inline const CLSID CLSID_CRVNApplication17 = {
    0xF3F2362F, 0xEFCE, 0x4AB4, {0xB7, 0xFB, 0xFA, 0x18, 0x7A, 0x71, 0x65, 0xD3}};
// {F3F23630-EFCE-4ab4-B7FB-FA187A7165D3}
inline const IID IID_ICRVNApplication17 = {
    0xF3F23630, 0xEFCE, 0x4AB4, {0xB7, 0xFB, 0xFA, 0x18, 0x7A, 0x71, 0x65, 0xD3}};

// Dispatch ids of ICRVNApplication17.
inline constexpr DISPID DISPID_CRVN_SETCAICALLBACK = 1;
inline constexpr DISPID DISPID_CRVN_SETSYMBOL = 2;
inline constexpr DISPID DISPID_CRVN_INSERTDRAWING = 3;
inline constexpr DISPID DISPID_CRVN_SETOPENDOCFROMCAI = 4;

// The methods follow IDispatch's in this order (slots 7 to 10).
struct ICRVNApplication17 : public IDispatch {
    // Hands over the PDM's callback object for the current drawing.
    STDMETHOD(SetCAICallback)(IDispatch* callback) = 0;
    // Sets a named value of the current drawing's link.
    STDMETHOD(SetSymbol)(BSTR name, BSTR value) = 0;
    // Inserts a drawing file into the current drawing after asking how.
    STDMETHOD(InsertDrawing)(BSTR fileName) = 0;
    // The next drawing the host creates comes from the PDM.
    STDMETHOD(SetOpenDocFromCAI)() = 0;
};
