/*
 * Windows-style names go through win::MapPath, which yields a Linux path: a place under
 * win::Root() for drives and shares, or a Linux path outside it kept as such. A name that must not
 * be used maps to a path under "refused" in the root, and win::RefusalOf turns that path into the
 * reason, or into empty text when there is none. Many rows depend on state the whole process
 * shares: the current folder, the root set by win::SetRoot, and the environment. A test therefore
 * sets the current folder before its relative names, and puts back or removes what it changes
 * outside the root.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <vector>

#include "WinTestRoot.h"
#include "win/CodePage.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"
#include "win/WinFile.h"

namespace fs = std::filesystem;

namespace {

class WinPath : public WinTestRoot {};

TEST_F(WinPath, MapsWindowsPathsOntoTheRoot) {
    const fs::path c = Drive('c');
    fs::create_directories(c / "Program Files" / "Corvane" / "Bin");
    fs::create_directories(c / "temp");
    // The relative rows start here: ..\TEMP climbs to the top of C: and finds temp, and \temp\x
    // takes only the drive from the current folder.
    fs::current_path(c / "Program Files");

    struct Case {
        const wchar_t* in;
        fs::path out;
    };
    // Parts that exist take their spelling from the disk, whatever the case typed. In C:\program
    // files\missing\BIN\x the first part becomes "Program Files"; missing is not there, so it and
    // the parts after it stay as typed. A ".." at the top of a drive is dropped, so C:\..\..\x is
    // still x on C:.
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
    // For a share, ".." climbs no higher than server and share: \\srv\share\..\..\..\x stays in
    // unc/srv/share. The row with an explicit length carries a null character inside the string,
    // and its result is what the text before the null gives. Linux paths into the root are
    // resolved first and judged by where they land, so root/office/../x.dwg passes while
    // root/drives/c/../../registry is refused.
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
        // A leading blank name goes with its separator; what follows stays relative.
        {L" //tmp/x", c / "tmp" / "x"},
        {L" //", c},
        {L". \\x", c / "x"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(win::MapPath(k.in), k.out) << win::WideToUtf8(k.in);
    }
}

// The stand-in's own folders are refused whatever name reaches them: through
// /proc, a link on a drive, the real path of a root given through a link.
TEST_F(WinPath, OwnFoldersAreRefusedUnderEveryName) {
    // A copy, since win::Root() gives the link's path once SetRoot(link) has run below.
    const fs::path root = win::Root();
    const std::wstring wroot = win::Utf8ToWide(root.string());
    for (const char* folder : {"registry", "office", "pdm", "ipc"})
        fs::create_directories(root / folder);
    fs::create_directories(win::ipc::SocketFolder(root));
    // The link gives a plain drive name, C:\hives, that ends in the registry folder; only
    // following links can show this.
    fs::create_directory_symlink(root / "registry", Drive('c') / "hives");
    // /proc/self/root is the system's link to the process's root directory, so this prefix names
    // the same files by a text that does not begin with the root.
    const std::wstring proc = L"/proc/self/root" + wroot;
    const std::wstring sockets = win::Utf8ToWide(win::ipc::SocketFolder(root).string());
    // Some of these files do not exist, new.reg among them: being inside an own folder is enough
    // to be refused. C:\HIVES shows that the link on the drive is found without regard to case.
    const std::wstring names[] = {
        proc + L"/registry/HKCR.reg", proc + L"/drives/c/../../registry/HKCU.reg",
        L"C:\\hives\\HKLM.reg",       L"C:\\HIVES\\new.reg",
        wroot + L"/pdm/pdm.log",      wroot + L"/ipc/123",
        proc + L"/ipc/dde/123",       wroot + L"/office/spreadsheet.log",
        sockets + L"/1.sock",         L"/proc/self/root" + sockets + L"/1.sock",
    };
    for (const std::wstring& name : names) {
        const fs::path mapped = win::MapPath(name);
        EXPECT_EQ(win::RefusalOf(mapped), L"the name reaches the machine's own files")
            << win::WideToUtf8(name) << " -> " << mapped;
    }
    // The same /proc prefix leading to a drive is accepted, so it is the target that decides and
    // not the prefix.
    EXPECT_TRUE(win::RefusalOf(win::MapPath(proc + L"/drives/c/x.dwg")).empty());

    // A root given through a link: its real folders are its own too.
    const fs::path link = root.parent_path() / (root.filename().string() + "-link");
    fs::create_directory_symlink(root, link);
    // The root is now known by the link's path, while the names below use the real one; both must
    // be seen as the same folders.
    win::SetRoot(link);
    for (const fs::path& real : {root / "registry" / "HKCU.reg", root / "pdm" / "pdm.log"}) {
        EXPECT_EQ(win::RefusalOf(win::MapPath(win::Utf8ToWide(real.string()))),
                  L"the name reaches the machine's own files")
            << real;
    }
    // A drive reached by the real path stays usable, so the refusal covers the own folders and not
    // the whole real root.
    EXPECT_TRUE(
        win::RefusalOf(win::MapPath(win::Utf8ToWide((root / "drives" / "c" / "x").string()))).empty());
    // The real root comes back before the link goes, so win::Root() does not name a removed path.
    // The link lies beside the root and has to be removed by itself; fs::remove takes the link and
    // leaves its target.
    win::SetRoot(root);
    fs::remove(link);
}

// An own folder that was missing when a path was first looked at, made later
// (as a folder, or as a link that leads out of the root), is refused under
// its names from then on: what a missing folder resolved to is kept only
// while it is missing.
TEST_F(WinPath, OwnFoldersMadeAfterTheFirstLookAreRefused) {
    const fs::path root = win::Root();
    const std::wstring wroot = win::Utf8ToWide(root.string());
    const std::wstring sockets = win::Utf8ToWide(win::ipc::SocketFolder(root).string());
    const std::wstring reached = L"the name reaches the machine's own files";
    // The folders have to be missing before the first MapPath call below, or the case of a folder
    // made later would not be tested.
    fs::remove_all(win::ipc::SocketFolder(root));
    for (const char* folder : {"office", "pdm"})
        fs::remove_all(root / folder);
    // These two looks happen while office is missing. The name under the root is refused already,
    // and C:\elsewhere is still an ordinary folder; the same two names are asked again once the
    // link exists.
    EXPECT_EQ(win::RefusalOf(win::MapPath(wroot + L"/office/x.log")), reached);
    EXPECT_TRUE(win::RefusalOf(win::MapPath(L"C:\\elsewhere\\x.log")).empty());

    // office made as a link to a folder on a drive: that folder is its now.
    fs::create_directories(Drive('c') / "elsewhere");
    // From here on office resolves to C:\elsewhere, so a drive name that was accepted a moment ago
    // has to be refused. An answer kept from the first look would fail the next check.
    fs::create_directory_symlink(Drive('c') / "elsewhere", root / "office");
    EXPECT_EQ(win::RefusalOf(win::MapPath(L"C:\\elsewhere\\x.log")), reached);
    EXPECT_EQ(win::RefusalOf(win::MapPath(wroot + L"/office/x.log")), reached);
    // pdm and the socket folder made as folders, after a look while missing.
    EXPECT_EQ(win::RefusalOf(win::MapPath(sockets + L"/1.sock")), reached);
    fs::create_directories(root / "pdm");
    fs::create_directories(win::ipc::SocketFolder(root));
    // Made only after pdm exists, so C:\pdmlink\pdm.log is refused only if pdm was resolved again
    // since it was missing.
    fs::create_directory_symlink(root / "pdm", Drive('c') / "pdmlink");
    EXPECT_EQ(win::RefusalOf(win::MapPath(L"C:\\pdmlink\\pdm.log")), reached);
    EXPECT_EQ(win::RefusalOf(win::MapPath(L"/proc/self/root" + sockets + L"/1.sock")), reached);
    EXPECT_TRUE(win::RefusalOf(win::MapPath(L"C:\\x.dwg")).empty());
    // Removes the link alone; the folder on the drive stays.
    fs::remove(root / "office");
    fs::remove_all(win::ipc::SocketFolder(root));
}

TEST_F(WinPath, RelativeNamesFromTheRootsOwnFoldersAreRefused) {
    // A current folder of the root that lies on no drive (the root folder
    // itself, the folder of the shares): relative names reach nothing, and
    // the refusal says why; such a folder cannot be made current either.
    const fs::path unc = win::Root() / "unc";
    fs::create_directories(unc);
    for (const fs::path& cwd : {win::Root(), unc, win::Root() / "registry"}) {
        fs::create_directories(cwd);
        fs::current_path(cwd);
        for (const wchar_t* name :
             {L"..\\..\\x", L"registry\\HKCU.reg", L"..\\registry\\HKCU.reg", L"x.dwg"}) {
            const fs::path mapped = win::MapPath(name);
            // Only the first part below "refused" is compared, which is the kind of refusal. A
            // path outside "refused" would give ".." here and fail.
            EXPECT_EQ(mapped.lexically_relative(win::Root() / "refused").begin()->string(), "outside")
                << cwd << " " << win::WideToUtf8(name) << " -> " << mapped;
            EXPECT_EQ(win::RefusalOf(mapped),
                      L"the current folder is no folder of a drive, so a relative name names no file");
        }
        // Back on a drive first, so that the failed SetCurrentDirectoryW can be seen to leave the
        // current folder as it was.
        fs::current_path(Drive('c'));
        EXPECT_FALSE(SetCurrentDirectoryW(win::Utf8ToWide(cwd.string()).c_str())) << cwd;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(fs::current_path(), Drive('c'));
    }
    // An absolute name into the registry folder gets the other reason: the one about the current
    // folder is for relative names.
    EXPECT_TRUE(win::RefusalOf(win::MapPath(win::Utf8ToWide((win::Root() / "registry" / "x").string()))) ==
                L"the name reaches the machine's own files");
    EXPECT_TRUE(win::RefusalOf(Drive('c') / "x").empty());
}

// Names the platform's file systems cannot hold are refused with its words
// and never become files; trailing dots and blanks leave a name.
TEST_F(WinPath, NamesThePlatformRefusesAndTrailingDots) {
    const fs::path c = Drive('c');
    fs::current_path(c);
    const std::wstring root = win::Utf8ToWide(win::Root().string());
    // Lists everything below drive C:, so that a file or folder made by a refused name shows up as
    // a difference at the end.
    auto entries = [&c] {
        std::vector<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(c))
            out.push_back(e.path());
        return out;
    };
    const std::vector<fs::path> before = entries();
    const std::wstring refused[] = {
        L"CON:.dxf",
        L"q*?.dxf",
        L"a<b>",
        L"p|q",
        L"say\"x\".dxf",
        std::wstring(L"x\x01y.dxf"),
        L"x.dxf:stream",
        L"C:\\te:mp\\x.dxf",
        L"\\\\?\\C:\\a?b",
        L"\\\\srv\\share\\a*b",
        root + L"/drives/c/a<b",
    };
    for (const std::wstring& name : refused) {
        const fs::path mapped = win::MapPath(name);
        EXPECT_TRUE(win::IsRefusedName(mapped)) << win::WideToUtf8(name) << " -> " << mapped;
        EXPECT_EQ(win::RefusalOf(mapped),
                  L"The filename, directory name, or volume label syntax is incorrect.");
        // Each name is tried through three calls that could make something on disk. CREATE_ALWAYS
        // and "wb" would create the file if the name got through.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
        // _wfopen reports through errno, not the last error; clearing it shows that EINVAL comes
        // from this call.
        errno = 0;
        EXPECT_EQ(_wfopen(name.c_str(), L"wb"), nullptr);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_FALSE(CreateDirectoryW(name.c_str(), nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    }
    EXPECT_EQ(entries(), before) << "names became files";
    // "refused" exists only in mapped paths, as a mark for RefusalOf, and is never a folder on
    // disk.
    EXPECT_FALSE(fs::exists(win::Root() / "refused"));

    fs::create_directories(c / "dir");
    const struct {
        std::wstring in;
        fs::path out;
    } kept[] = {
        {L"x.dxf.", c / "x.dxf"},
        {L"x.dxf . .", c / "x.dxf"},
        {L"C:\\dir. \\y ", c / "dir" / "y"},
        {L"dir\\...\\y", c / "dir" / "y"},
        {L"dir\\..", c},
        {L"\\\\?\\C:\\x.", c / "x."},
        {L"/tmp/a:b", fs::path("/tmp/a:b")},
    };
    for (const auto& k : kept) {
        EXPECT_EQ(win::MapPath(k.in), k.out) << win::WideToUtf8(k.in);
    }
}

TEST_F(WinPath, DeviceNames) {
    const fs::path c = Drive('c');
    const fs::path devices = win::Root() / "refused" / "devices";
    struct Case {
        const wchar_t* in;
        fs::path out;
    };
    // The last part is compared without regard to case, up to its first dot and without blanks
    // before it: "Nul .txt" is NUL. COM and LPT take the digits 1 to 9 and the superscripts one to
    // three, so COM0 and COM with a superscript four are ordinary files. A device name used as a
    // folder, nul\x.txt, is ordinary as well. NUL maps to /dev/null; the others map to a refused
    // path with the name in upper case and no extension.
    const Case cases[] = {
        {L"NUL", "/dev/null"},
        {L"nul.dxf", "/dev/null"},
        {L"C:\\temp\\Nul .txt", "/dev/null"},
        {L"CON", devices / "CON"},
        {L"con.dxf", devices / "CON"},
        {L"D:\\x\\aux", devices / "AUX"},
        {L"PRN.txt", devices / "PRN"},
        {L"COM1", devices / "COM1"},
        {L"lpt9.log", devices / "LPT9"},
        {L"C:\\t5\\COM\u00B9.dxf", devices / "COM\u00B9"},
        {L"lpt\u00B3", devices / "LPT\u00B3"},
        {L"COM0", c / "COM0"},
        {L"COM\u00B4", c / "COM\u00B4"},
        {L"CONSOLE.txt", c / "CONSOLE.txt"},
        {L"nul\\x.txt", c / "nul" / "x.txt"},
        {L"/tmp/con", "/tmp/con"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(win::MapPath(k.in), k.out) << win::WideToUtf8(k.in);
    }
    EXPECT_EQ(win::RefusalOf(win::MapPath(L"COM1.dxf")), L"COM1 is a device, not a file");
    // A Linux path into the root is checked where it lands, whatever names it;
    // ".." after a link is the link's target's parent, as the system has it.
    fs::current_path(c);
    // Has to exist before a link to it can be followed: ".." after the link is then the parent of
    // Users, which is drive C:.
    fs::create_directories(c / "Users");
    // Beside the root (outside it), named after it: the folder above is shared.
    const std::string stem = win::Root().filename().string();
    const fs::path clink = win::Root().parent_path() / (stem + "-clink");
    const fs::path ulink = win::Root().parent_path() / (stem + "-ulink");
    fs::create_directory_symlink(c, clink);
    fs::create_directory_symlink(c / "Users", ulink);
    const std::wstring root = win::Utf8ToWide(win::Root().string());
    // The /proc/self/cwd rows rely on the current folder being drive C:. Through the second link,
    // /../x.dxf gives x.dxf on C:; striking out ".." as text would give the folder that holds the
    // root instead.
    const struct {
        std::wstring in;
        fs::path out;
    } linux[] = {
        {root + L"/drives/c/aux", devices / "AUX"},
        {L"/proc/self/cwd/CON.dxf", devices / "CON"},
        {L"/proc/self/cwd/lpt1.dxf", devices / "LPT1"},
        {win::Utf8ToWide(clink.string()) + L"/NUL.dxf", "/dev/null"},
        {win::Utf8ToWide(ulink.string()) + L"/../x.dxf", c / "x.dxf"},
        {L"/proc/self/cwd/Users/../y.dxf", c / "y.dxf"},
        {win::Utf8ToWide(clink.string()) + L"/Com\u00B2.dxf", devices / "COM\u00B2"},
        // Names no drive holds, which a Windows-style path loses its trailing dots and blanks for.
        {root + L"/drives/c/dotted.dxf.", win::Root() / "refused" / "names"},
        {root + L"/drives/c/blank.dxf ", win::Root() / "refused" / "names"},
        {win::Utf8ToWide(clink.string()) + L"/dir./x.dxf", win::Root() / "refused" / "names"},
        {root, win::Root()},
        // A Linux path, though it reads as a literal one after its "/".
        {L"/\\?/C:C\"\\r\"s", win::Root() / "refused" / "names"},
        {L"//?/C:/x.", win::Root() / "refused" / "names"},
    };
    for (const auto& k : linux) {
        EXPECT_EQ(win::MapPath(k.in), k.out) << win::WideToUtf8(k.in);
    }
    // NUL takes what is written; nothing is made.
    FILE* f = _wfopen(L"NUL", L"w");
    ASSERT_NE(f, nullptr);
    // fputs promises only a non-negative value on success, and zero would do.
    EXPECT_GT(std::fputs("discarded", f), -1);
    EXPECT_EQ(std::fclose(f), 0);
    // The result tests true on an error, so EXPECT_FALSE here means the write succeeded and
    // EXPECT_TRUE on the next line means it was refused.
    EXPECT_FALSE(win::WriteFileAtomic(win::MapPath(L"nul.dxf"), "discarded"));
    EXPECT_TRUE(win::WriteFileAtomic(win::MapPath(L"CON.dxf"), "x")) << "an error";
    EXPECT_EQ(_wfopen(L"CON", L"w"), nullptr);
    // The current folder is still drive C:, so a relative device name taken for a file would have
    // appeared there.
    for (const char* made : {"NUL", "nul.dxf", "CON", "CON.dxf"})
        EXPECT_FALSE(fs::exists(c / made)) << made;
    // Both links lie beside the root, not in it, so they are removed one by one.
    fs::remove(clink);
    fs::remove(ulink);
}

// ToWindowsPath goes the other way from MapPath: a drive folder becomes its letter in upper case,
// unc becomes a leading \\, and a path outside the root stays as it is. The last check goes there
// and back.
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
    // ResolveRoot also puts the chosen root into the environment, and an empty argument reads it
    // from there. The steps below therefore set or unset the variable before each call.
    EXPECT_STREQ(std::getenv("CORVANE_ROOT"), (base / "given").c_str());

    ::setenv("CORVANE_ROOT", (base / "env").c_str(), 1);
    EXPECT_EQ(win::ResolveRoot(""), base / "env");

    ::unsetenv("CORVANE_ROOT");
    ::setenv("HOME", (base / "home").c_str(), 1);
    // With no argument and no CORVANE_ROOT the root falls back to a folder below HOME.
    EXPECT_EQ(win::ResolveRoot(""), base / "home" / ".local" / "share" / "corvane");
}

TEST_F(WinPath, ANewRootIsPrivateToItsUser) {
    // A root made here is the user's alone, whatever the umask; a root that
    // exists keeps its permissions.
    const mode_t mask = ::umask(022);
    const fs::path made = m_root / "made";
    const fs::path existing = m_root / "existing";
    fs::create_directories(existing);
    // Set outright, so the starting value does not depend on how create_directories applies the
    // mask.
    fs::permissions(existing, fs::perms(0755));
    win::SetRoot(made);
    win::SetRoot(existing);
    ::umask(mask);
    // The mask keeps the nine read, write and execute bits and leaves out special ones such as
    // set-group-ID, which a folder can inherit.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(fs::is_directory(made / "drives" / "c"));
}

TEST_F(WinPath, ExecutableAndModuleFolders) {
    EXPECT_TRUE(fs::is_directory(win::ExecutableFolder()));
    // A function of host_win lies in libhost_win.so.
    const fs::path lib = win::ModuleFolderOf(reinterpret_cast<const void*>(&win::MapPath));
    EXPECT_TRUE(fs::exists(lib / "libhost_win.so")) << lib;
}

} // namespace
