/*
 * Checks folder creation, file name lookup and link opening through the shell calls, comparing
 * return values and, where an error is also reported, the last-error code. Two tests run tables of
 * cases and stream the path into each failure, so a failing row names itself. Tests that touch
 * files work under Drive('c'), the host folder behind C:, and confirm results there with
 * std::filesystem.
 */
#include <fstream>

#include "WinTestRoot.h"
#include "win/ShellState.h"
#include "win/TextCodec.h"
#include "win/WinShell.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest lets a suite use only one fixture class, so the plain TEST below needs a different
// suite name.
class WinShell : public WinTestRoot {};

TEST_F(WinShell, CreateDirectoryExMakesEveryMissingFolder) {
    // The temporary stream closes at the end of this statement, so the file exists before the rows
    // that collide with it or go below it.
    std::ofstream(Drive('c') / "file.txt") << "x";
    struct Case {
        const wchar_t* path;
        int result;
    };
    // Row order matters: the second row expects the folder made by the first, found again despite
    // different letter case.
    const Case cases[] = {
        {L"C:\\Program Files\\Maker\\Product 1", ERROR_SUCCESS},
        {L"c:\\program files\\maker\\PRODUCT 1", ERROR_ALREADY_EXISTS},
        {L"C:/a/b", ERROR_SUCCESS},
        {L"C:\\file.txt", ERROR_FILE_EXISTS},
        {L"C:\\file.txt\\below", ERROR_PATH_NOT_FOUND},
        {L"Q:\\no\\such\\drive", ERROR_PATH_NOT_FOUND},
        {L"relative\\folder", ERROR_BAD_PATHNAME},
        {L"\\rooted\\without\\drive", ERROR_BAD_PATHNAME},
        {L"", ERROR_BAD_PATHNAME},
        {L"C:\\a<b>\\c", ERROR_INVALID_NAME},
        {L"C:\\x:y", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        // Clears the code left by the previous row, so a stale value can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(SHCreateDirectoryExW(nullptr, c.path, nullptr), c.result) << c.path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.result)) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(Drive('c') / "Program Files" / "Maker" / "Product 1"));
    EXPECT_TRUE(fs::is_directory(Drive('c') / "a" / "b"));
    // Nor do the machine's own folders, nor the place refused names land in.
    const std::wstring hives = win::Utf8ToWide((win::Root() / "registry" / "sub").string());
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, hives.c_str(), nullptr), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(win::Root() / "refused"));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, nullptr, nullptr), ERROR_BAD_PATHNAME);
    // The prefix adds 3 characters to MAX_PATH, 260 + 3 = 263, so the path is over the limit.
    const std::wstring longPath = L"C:\\" + std::wstring(MAX_PATH, L'x');
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, longPath.c_str(), nullptr), ERROR_FILENAME_EXCED_RANGE);
}

TEST(WinShellPath, FindFileName) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\cvhost.exe", L"cvhost.exe"},
        {L"/usr/local/bin/cvhost", L"cvhost"},
        {L"C:\\dir\\", L"dir\\"},
        {L"C:name.txt", L"name.txt"},
        {L"C:\\", L"C:\\"},
        {L"name", L"name"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        const wchar_t* name = PathFindFileNameW(c.path);
        ASSERT_NE(name, nullptr) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        // The upper bound is inclusive because an empty path yields its own terminator.
        EXPECT_TRUE(name >= c.path && name <= c.path + std::wcslen(c.path)); // a pointer into the path
    }
    EXPECT_EQ(PathFindFileNameW(nullptr), nullptr);
}

TEST_F(WinShell, LinksThatLeadBackToThemselvesFail) {
    fs::create_directories(Drive('c') / "links");
    win::ShellLink self;
    self.path = L"C:\\links\\self.lnk";
    ASSERT_TRUE(win::SaveShellLink(self.path, self));
    win::ShellLink a;
    a.path = L"C:\\links\\b.lnk";
    win::ShellLink b;
    b.path = L"C:\\links\\a.lnk";
    // The paths are crossed: a targets b.lnk but is stored as a.lnk, and b the reverse, giving a
    // two-step loop beside the one-step self.lnk.
    ASSERT_TRUE(win::SaveShellLink(b.path, a));
    ASSERT_TRUE(win::SaveShellLink(a.path, b));
    for (const wchar_t* link : {L"C:\\links\\self.lnk", L"C:\\links\\a.lnk"}) {
        SetLastError(0);
        // ShellExecuteW returns its error as a small number in a handle type, hence the cast.
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, L"open", link, nullptr, nullptr, 1)),
                  SE_ERR_FNF)
            << fs::path(link);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    }
}

} // namespace
