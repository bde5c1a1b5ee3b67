// Commands of the test module for the drawing's named records:
//   CVDBARROWS  pushes the arrow and text settings into the dimension
//               variables (UpdateDimArrow, then UpdateDimPrefixSuffix);
//   CVDBLAYER   makes a layer by name (CreateLayer);
//   CVDBSTYLE   makes a text style by name and font (CreateTextStyle; an
//               empty font takes the default);
//   CVDBLTYPE   loads a linetype from "acad.lin" (CreateLinetype);
//   CVDBVPORTS  makes a four-viewport configuration (CreateViewportConfiguration).
// Each prints "<member>: <status>".
#pragma once

#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "ed/aced.h"

namespace cvdbtables {

inline bool GetName(const wchar_t* prompt, std::wstring& text) {
    ACHAR buf[512] = {};
    if (acedGetString(1, prompt, buf) != RTNORM) return false;
    text = buf;
    return true;
}

inline void Report(const wchar_t* member, Acad::ErrorStatus es) {
    acutPrintf(L"\n%s: %d\n", member, static_cast<int>(es));
}

inline void CmdArrows() {
    AcadDb* adb = TheAcadDb(nullptr);
    Report(L"UpdateDimArrow", adb->UpdateDimArrow());
    Report(L"UpdateDimPrefixSuffix", adb->UpdateDimPrefixSuffix());
}

inline void CmdLayer() {
    std::wstring name;
    if (!GetName(L"\nLayer name: ", name)) return;
    AcDbObjectId id;
    Report(L"CreateLayer", TheAcadDb(nullptr)->CreateLayer(name.c_str(), id));
}

inline void CmdStyle() {
    std::wstring name, font;
    if (!GetName(L"\nStyle name: ", name) || !GetName(L"\nFont file: ", font)) return;
    AcDbObjectId id;
    Report(L"CreateTextStyle",
           TheAcadDb(nullptr)->CreateTextStyle(name.c_str(), font.empty() ? nullptr : font.c_str(), id));
}

inline void CmdLinetype() {
    std::wstring name;
    if (!GetName(L"\nLinetype name: ", name)) return;
    AcDbObjectId id;
    Report(L"CreateLinetype", TheAcadDb(nullptr)->CreateLinetype(name.c_str(), L"acad.lin", id));
}

inline void CmdViewports() {
    std::wstring name;
    if (!GetName(L"\nConfiguration name: ", name)) return;
    Report(L"CreateViewportConfiguration", TheAcadDb(nullptr)->CreateViewportConfiguration(name.c_str()));
}

} // namespace cvdbtables
