// What the host's own set-up leaves on a machine and the suite's set-up
// programs read: the host's release and product keys, and the program at
// its folder ("acad.exe") that starts it.
#pragma once

#include <string>

namespace hostreg {

// The host's product key below "Software\Autodesk\AutoCAD\<release>" and its folder.
inline constexpr const wchar_t* kCurVer = L"ACAD-7101:407";
inline constexpr const wchar_t* kLocation = L"C:\\Program Files\\Autodesk\\AutoCAD 2024";
inline constexpr const wchar_t* kProductName = L"AutoCAD 2024";

// On the first start on a root: HKCU "Software\Autodesk\AutoCAD\<release>"
// `CurVer`, HKLM "...\<release>\<CurVer>" `Location` and `ProductName`,
// the release being the one the suite was installed for (its `AcadVer`).
// At every start: "<Location>\acad.exe" starts this program, and the
// folder "<Location>\UserDataCache" exists. False with the reason.
bool EnsureHostRegistration(std::wstring& error);

} // namespace hostreg
