// The installation's folder "bin": the suite's programs as the modules start
// them ("<Location>bin\tvx2dwgconfig.exe"), linked to the built programs.
#include "install/CorvaneInstall.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testsupport/TempRoot.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kConfigurator = L"C:\\Program Files\\Wexmoor\\Corvane 2024\\bin\\tvx2dwgconfig.exe";

using ProgramLinks = cvtest::RootTest;

// Starts a command line as the modules do and gives the program's exit code
// (-1 when it cannot be started).
long Start(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<long>(code);
}

TEST_F(ProgramLinks, TheConfiguratorStartsFromTheInstallationsBinFolder) {
    ASSERT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    EXPECT_NE(GetFileAttributesW(kConfigurator), INVALID_FILE_ATTRIBUTES);
    // The command line of the neighbours: the path in double quotes (here
    // with --help, so that the program does not wait for its user).
    EXPECT_EQ(Start(L"\"" + std::wstring(kConfigurator) + L"\" --help"), 0);
    for (const wchar_t* other : {L"C:\\Program Files\\Wexmoor\\Corvane 2024\\bin\\CreateCorvaneProfile.exe",
                                 L"C:\\Program Files\\Wexmoor\\Corvane 2024\\bin\\CorvaneAppMgr.exe"})
        EXPECT_NE(GetFileAttributesW(other), INVALID_FILE_ATTRIBUTES) << fs::path(other);
}

// A link that leads to the program stays as it is (no write on a laid-out
// machine); one that leads nowhere, or a missing one, is made again.
TEST_F(ProgramLinks, LinksAreKeptOrMadeAgain) {
    ASSERT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    const fs::path link = win::MapPath(kConfigurator);
    struct stat before {};
    ASSERT_EQ(::lstat(link.c_str(), &before), 0);
    EXPECT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::AlreadyInstalled);
    struct stat after {};
    ASSERT_EQ(::lstat(link.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    fs::remove(link);
    fs::create_symlink(m_root / "gone", link);
    EXPECT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::AlreadyInstalled);
    EXPECT_NE(GetFileAttributesW(kConfigurator), INVALID_FILE_ATTRIBUTES);

    fs::remove_all(link.parent_path());
    EXPECT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(Start(L"\"" + std::wstring(kConfigurator) + L"\" --help"), 0);
}

} // namespace
