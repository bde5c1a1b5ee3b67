/*
 * Checks the environment variables a program sees: the defaults, which are platform paths that map
 * into the test root, and the functions that read, set, expand and remove variables. Names are
 * matched without regard to case in all of them, so the tests change the spelling between setting
 * and reading.
 */
#include "WinTestRoot.h"
#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/EnvVars.h"
#include "win/WinPath.h"

namespace fs = std::filesystem;

namespace {

class WinEnvironment : public WinTestRoot {};

TEST_F(WinEnvironment, DefaultsLieInsideTheRoot) {
    const fs::path profile = Drive('c') / "Users" / "corvane";
    EXPECT_EQ(win::GetEnv(L"HOMEDRIVE"), L"C:");
    // HOMEPATH carries no drive, so only the two texts joined make a full path.
    EXPECT_EQ(win::MapPath(*win::GetEnv(L"HOMEDRIVE") + *win::GetEnv(L"HOMEPATH")), profile);
    EXPECT_EQ(win::MapPath(*win::GetEnv(L"HOME")), profile);
    EXPECT_EQ(win::MapPath(*win::GetEnv(L"USERPROFILE")), profile);
    EXPECT_TRUE(fs::is_directory(win::MapPath(*win::GetEnv(L"TEMP"))));
    EXPECT_TRUE(fs::is_directory(win::MapPath(*win::GetEnv(L"tmp"))));
    EXPECT_TRUE(fs::is_directory(win::MapPath(*win::GetEnv(L"WINDIR"))));

    // Linux code of the process keeps a Linux temporary folder outside the root
    // (tests remove their root; the next test must still find one).
    const fs::path linuxTemp = fs::temp_directory_path();
    EXPECT_TRUE(fs::is_directory(linuxTemp));
    // A search limited to position 0 finds the root only as a prefix; any other result means the
    // folder lies outside.
    EXPECT_NE(linuxTemp.string().rfind(win::Root().string(), 0), 0u);

    // A program started from here inherits the set-up, changes included.
    ASSERT_TRUE(SetEnvironmentVariableW(L"TEMP", L"C:\\temp2"));
    // With false a value that is already set stays; with true the default replaces it.
    win::ApplyEnvironmentDefaults(win::Root(), false);
    EXPECT_EQ(win::GetEnv(L"TEMP"), L"C:\\temp2");
    win::ApplyEnvironmentDefaults(win::Root(), true);
    EXPECT_NE(win::GetEnv(L"TEMP"), L"C:\\temp2");
}

TEST_F(WinEnvironment, PlatformFunctions) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"Corvane_Test", L"wert ä"));
    wchar_t buf[16];
    // A buffer that is too small gives the size needed with the terminator, 6 + 1 = 7; a fitting
    // one gives the length without it, 6.
    EXPECT_EQ(GetEnvironmentVariableW(L"CORVANE_TEST", buf, 3), 7u);
    EXPECT_EQ(GetEnvironmentVariableW(L"corvane_test", buf, 16), 6u);
    EXPECT_STREQ(buf, L"wert ä");
    ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANE_TEST", L"neu")); // same variable
    EXPECT_STREQ(_wgetenv(L"Corvane_Test"), L"neu");
    // Both spellings must give the same pointer while the value is unchanged, not just equal
    // texts.
    const wchar_t* stable = _wgetenv(L"Corvane_Test");
    EXPECT_EQ(_wgetenv(L"CORVANE_TEST"), stable);

    // An unknown name and a single percent sign stay as written. The result has 21 characters, so
    // 22 with the terminator is returned although the buffer holds 16.
    EXPECT_EQ(ExpandEnvironmentStringsW(L"%Corvane_Test%\\x %NOPE_XYZ% 100%", buf, 16), 22u);
    EXPECT_EQ(win::ExpandEnvironment(L"%Corvane_Test%\\x %NOPE_XYZ% 100%"), L"neu\\x %NOPE_XYZ% 100%");

    ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANE_TEST", nullptr));
    EXPECT_EQ(GetEnvironmentVariableW(L"CORVANE_TEST", buf, 16), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_EQ(_wgetenv(L"CORVANE_TEST"), nullptr);
    EXPECT_EQ(_wputenv(L"CORVANE_TEST=1"), 0);
    EXPECT_STREQ(_wgetenv(L"CORVANE_TEST"), L"1");
    // Nothing after the equals sign removes the variable instead of leaving it empty.
    EXPECT_EQ(_wputenv(L"CORVANE_TEST="), 0);
    EXPECT_EQ(_wgetenv(L"CORVANE_TEST"), nullptr);
}

} // namespace
