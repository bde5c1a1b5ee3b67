// What the host's own set-up leaves on a machine and the suite's set-up
// programs read: the host's release and product keys, and the program at
// its folder ("acad.exe") that starts it; and the support path of the
// host's profile, which those set-up programs extend.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hostreg {

// The host's release, its product key below "Software\Autodesk\AutoCAD\<release>"
// and its folder.
inline constexpr const wchar_t* kRelease = L"R24.0";
inline constexpr const wchar_t* kCurVer = L"ACAD-7101:407";
inline constexpr const wchar_t* kLocation = L"C:\\Program Files\\Autodesk\\AutoCAD 2024";
inline constexpr const wchar_t* kProductName = L"AutoCAD 2024";

// On the first start on a root: HKCU "Software\Autodesk\AutoCAD\<release>"
// `CurVer`, HKLM "...\<release>\<CurVer>" `Location` and `ProductName`.
// At every start: "<Location>\acad.exe" starts `host` (empty: this program),
// and the folder "<Location>\UserDataCache" exists. False with the reason.
// The set-up of a new machine (cvinstall) does the same for the cvhost
// beside it, so that the suite's set-up programs find the host at once.
bool EnsureHostRegistration(std::wstring& error, const std::filesystem::path& host = {});

// The profile the host starts with when none is current.
inline constexpr const wchar_t* kDefaultProfile = L"<<Unnamed Profile>>";

// The folders of the current profile's support path: the value "ACAD" of
// HKCU "...\<release>\<CurVer>\Profiles\<profile>\General", separated by ";"
// (the profile named by the default value of "...\Profiles", else
// kDefaultProfile). Empty when there is none.
std::vector<std::wstring> ProfileSupportFolders();

// The start option /p, as the host takes it: a profile file (the registry
// export form, ".arg") or the name of a profile. The profile of a file is
// imported when the host has no profile of its name yet (so a user's later
// changes to it stay); then the profile becomes the current one. False with
// the reason, the current profile unchanged.
bool UseProfile(const std::wstring& profile, std::wstring& error);

// The key (below HKEY_CURRENT_USER) of the current profile's "General" values.
std::wstring CurrentProfileGeneralKey();

// The current profile's start-up applications, as the host loads them at its
// start: "Dialogs\Appload", value "Startup" the count, "1Startup" ... the files.
std::vector<std::wstring> ProfileStartupModules();

} // namespace hostreg
