// The default installation of the suite on a stand-in machine: the product
// values under HKEY_LOCAL_MACHINE that the modules read to find their files,
// and the installation folder with those files.
//
// The program cvinstall lays it out; the host starts it, as the set-up of a
// new machine, on a root without one. Tests do the same on a temporary root.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvinstall {

// The per-machine product key and the folder of the default installation
// (Windows form, ending with a backslash, as the modules expect `Location`).
inline constexpr std::wstring_view kProductKey = L"SOFTWARE\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
inline constexpr std::wstring_view kDefaultLocation = L"C:\\Program Files\\Wexmoor\\Corvane 2024\\";
inline constexpr std::wstring_view kProductName = L"Corvane 2024";
inline constexpr std::wstring_view kAcadVersion = L"R24.0";

enum class InstallOutcome {
    AlreadyInstalled, // the root has a product key: nothing was changed
    LaidOut,          // files copied and product values written
    Failed,           // no installation files found, or copying or writing failed
};

struct InstallResult {
    InstallResult(InstallOutcome result = InstallOutcome::Failed, std::wstring what = {},
                  std::vector<std::wstring> lines = {})
        : outcome(result), message(std::move(what)), notes(std::move(lines)) {}
    InstallOutcome outcome = InstallOutcome::Failed;
    std::wstring message; // what failed, for the user
    // Installation files changed on the machine that were kept, or renewed
    // with the file as it was kept beside them, a line each, for the user.
    std::vector<std::wstring> notes;
};

// On this machine: when HKEY_LOCAL_MACHINE has no product
// key, copies the installation files into the default folder (files already
// there are kept), links the suite's programs built beside the running one
// into its folder "bin" as the modules start them ("bin\tvx2dwgconfig.exe",
// "bin\CreateCorvaneProfile.exe", "bin\CorvaneAppMgr.exe") and the suite's
// plug-in modules as the host profile loads them ("bin\cvacaddb24.arx" ...),
// adds the support
// folder (SupportFolder) to the support path of the host's current profile
// (value "ACAD" of HKEY_CURRENT_USER
// "Software\Autodesk\AutoCAD\<AcadVer>\<CurVer>\Profiles\<profile>\General";
// only where the host is registered) and then
// writes the product values `Location`, `AcadVer`, `ProductName`,
// `AcadProfileTemplate`, `AcadDrawingTemplate` and `Revision`. The values are
// written last, so a failed step is tried again at the next start. An
// installed machine only gets the installation files, links and the
// profile's folder it lacks, and this build's installation files where those
// it laid out differ (a record of them, "corvane-install.lst" in the
// installation folder, tells them from files changed on the machine, which
// stay and are named in `notes`; a file of an installation without that
// record is renewed with the file as it was kept beside it as "<name>.old");
// values already there stay as they are.
InstallResult EnsureDefaultInstallation();

// The installation's support folder for the host ("acad" under `Location`,
// Windows form, no trailing backslash): the host's linetype file "acad.lin"
// and pattern file "acad.pat" lie there. Empty without an installation.
std::wstring SupportFolder();

// The folder the installation files are copied from: an installed copy beside
// the running program ("corvane-install"), else the source tree's
// install/files; empty when neither exists.
std::filesystem::path InstallationSource();

} // namespace cvinstall
