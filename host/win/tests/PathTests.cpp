#include <unistd.h>

#include "WinTestRoot.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace fs = std::filesystem;

namespace {

class WinPath : public WinTestRoot {};

TEST_F(WinPath, MapsWindowsPathsOntoTheRoot) {
    const fs::path c = Drive('c');
    fs::create_directories(c / "Program Files" / "Corvane" / "Bin");
    fs::create_directories(c / "temp");
    fs::current_path(c / "Program Files");

    struct Case {
        const wchar_t* in;
        fs::path out;
    };
    const Case cases[] = {
        {L"C:\\temp\\x.txt", c / "temp" / "x.txt"},
        {L"c:/TEMP/x.txt", c / "temp" / "x.txt"},
        {L"C:\\temp\\\\x.txt", c / "temp" / "x.txt"},
        {L"C:\\PROGRAM FILES\\corvane\\bin\\cv.dll", c / "Program Files" / "Corvane" / "Bin" / "cv.dll"},
        {L"C:\\program files\\missing\\BIN\\x", c / "Program Files" / "missing" / "BIN" / "x"},
        {L"C:\\Program Files\\..\\temp\\.\\x", c / "temp" / "x"},
        {L"C:\\..\\..\\x", c / "x"},
        {L"C:", c},
        {L"C:\\", c},
        {L"D:\\Data\\a.dwg", Drive('d') / "Data" / "a.dwg"},
        {L"\\\\?\\C:\\temp\\x", c / "temp" / "x"},
        {L"\\\\server\\share\\dir\\f.txt", win::Root() / "unc" / "server" / "share" / "dir" / "f.txt"},
        {L"\\temp\\x", c / "temp" / "x"},
        {L"corvane\\BIN\\a.txt", c / "Program Files" / "Corvane" / "Bin" / "a.txt"},
        {L"..\\TEMP", c / "temp"},
        {L"/usr/share/x\\y", fs::path("/usr/share/x/y")},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(win::MapPath(k.in), k.out) << win::WideToUtf8(k.in);
    }
}

TEST_F(WinPath, NoPathLeavesTheRootOrReachesItsOwnFiles) {
    const fs::path c = Drive('c');
    const fs::path unc = win::Root() / "unc";
    fs::create_directories(c / "temp");
    const std::wstring root = win::Utf8ToWide(win::Root().string());
    const struct {
        std::wstring in;
        fs::path out;
    } cases[] = {
        {L"\\\\..\\..\\x", unc / "x"},
        {L"\\\\?\\UNC\\..\\..\\x", unc / "x"},
        {L"\\\\srv\\share\\..\\..\\..\\x", unc / "srv" / "share" / "x"},
        {L"//srv/./share/x", unc / "srv" / "share" / "x"},
        {L"\\\\.\\..\\registry\\HKCU.reg", win::Root() / "devices" / "registry" / "HKCU.reg"},
        {L"\\\\?\\..\\..\\x", win::Root() / "devices" / "x"},
        {L"\\\\.\\C:\\temp\\x", c / "temp" / "x"},
        {L"\\\\?\\c:\\..\\temp", c / "temp"},
        {L"\\\\?\\unc\\srv\\share", unc / "srv" / "share"},
        {std::wstring(L"\\\\srv\\..\0\\..\\registry", 20), unc / "srv"},
        {root + L"/registry/HKCU.reg", win::Root() / "refused" / "registry" / "HKCU.reg"},
        {root + L"/drives/c/../../registry", win::Root() / "refused" / "registry"},
        {root + L"/drives/c/temp", c / "temp"},
        {root + L"/office/../x.dwg", win::Root() / "x.dwg"},
        {L"/dev/shm/corvane-registry-0", win::Root() / "refused" / "dev" / "shm" / "corvane-registry-0"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(win::MapPath(k.in), k.out) << win::WideToUtf8(k.in);
    }
    // From a current directory in the root but outside a drive, a relative
    // path does not climb to the hives either.
    fs::create_directories(unc);
    fs::current_path(unc);
    EXPECT_EQ(win::MapPath(L"..\\registry\\HKCU.reg"), unc / "registry" / "HKCU.reg");
    fs::current_path(win::Root());
    EXPECT_EQ(win::MapPath(L"registry\\HKCU.reg"), win::Root() / "refused" / "registry" / "HKCU.reg");
}

TEST_F(WinPath, WindowsFormOfMappedPaths) {
    EXPECT_EQ(win::ToWindowsPath(Drive('c')), L"C:\\");
    EXPECT_EQ(win::ToWindowsPath(Drive('c') / "Users" / "x.txt"), L"C:\\Users\\x.txt");
    EXPECT_EQ(win::ToWindowsPath(Drive('e') / "a"), L"E:\\a");
    EXPECT_EQ(win::ToWindowsPath(win::Root() / "unc" / "srv" / "share"), L"\\\\srv\\share");
    EXPECT_EQ(win::ToWindowsPath("/usr/lib"), L"/usr/lib");
    EXPECT_EQ(win::MapPath(win::ToWindowsPath(Drive('c') / "Users")), Drive('c') / "Users");
}

TEST_F(WinPath, RootFromArgumentThenEnvironmentThenHome) {
    const fs::path base = m_root / "elsewhere";
    EXPECT_EQ(win::ResolveRoot((base / "given").string()), base / "given");
    EXPECT_TRUE(fs::is_directory(base / "given" / "drives" / "c"));
    EXPECT_STREQ(std::getenv("CORVANE_ROOT"), (base / "given").c_str());

    ::setenv("CORVANE_ROOT", (base / "env").c_str(), 1);
    EXPECT_EQ(win::ResolveRoot(""), base / "env");

    ::unsetenv("CORVANE_ROOT");
    ::setenv("HOME", (base / "home").c_str(), 1);
    EXPECT_EQ(win::ResolveRoot(""), base / "home" / ".local" / "share" / "corvane");
}

TEST_F(WinPath, ExecutableAndModuleFolders) {
    EXPECT_TRUE(fs::is_directory(win::ExecutableFolder()));
    // A function of host_win lies in libhost_win.so.
    const fs::path lib = win::ModuleFolderOf(reinterpret_cast<const void*>(&win::MapPath));
    EXPECT_TRUE(fs::exists(lib / "libhost_win.so")) << lib;
}

} // namespace
