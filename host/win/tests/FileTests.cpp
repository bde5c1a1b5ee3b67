/*
 * Exercises files and folders of the test root through the platform's functions and the win
 * helpers, and compares the outcome with what std::filesystem and plain reads find on disk. The
 * runtime functions report failures through errno and the platform functions through the last
 * error; both are read before another call can change them. Text streams hold LF while their files
 * hold CR LF, so a file's bytes are compared after its stream is closed or its process has ended.
 * Paths are spelled in varying case on purpose: they have to reach the same entry.
 */
#include <algorithm>
#include <cwchar>
#include <fstream>
#include <functional>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "WinTestRoot.h"
#include "win/CodePage.h"
#include "win/FileBytes.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace fs = std::filesystem;

namespace {

// Whether a stream was opened (and closes it).
bool Opens(FILE* f) {
    // A failed open is passed straight in as null, which fclose must not get.
    if (!f) return false;
    std::fclose(f);
    return true;
}

class WinFile : public WinTestRoot {
protected:
    // The folder is created in lower case, and the tests also reach it as TEMP and Temp.
    void SetUp() override {
        WinTestRoot::SetUp();
        fs::create_directories(Drive('c') / "temp");
    }
};

TEST_F(WinFile, TextModeWritesCrLfAndReadsItBackAsLf) {
    FILE* f = _wfopen(L"C:\\TEMP\\cvlog.txt", L"w");
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb\n", f);
    std::fclose(f);
    // The first output fixes a stream as byte or wide, so fwprintf cannot follow fputs on the same
    // one; mode a continues the file instead.
    f = _wfopen(L"C:\\TEMP\\cvlog.txt", L"a"); // wide output on a stream of its own
    ASSERT_NE(f, nullptr);
    std::fwprintf(f, L"%d, %f\n", 7, 1.5);
    std::fclose(f);
    const fs::path file = Drive('c') / "temp" / "cvlog.txt";
    EXPECT_EQ(Read(file), "a\r\nb\r\n7, 1.500000\r\n");

    f = _wfopen(L"c:\\temp\\CVLOG.TXT", L"a");
    ASSERT_NE(f, nullptr);
    std::fputs("c\n", f);
    std::fclose(f);
    EXPECT_EQ(Read(file), "a\r\nb\r\n7, 1.500000\r\nc\r\n");

    f = _wfopen(L"c:\\temp\\cvlog.txt", L"rt");
    ASSERT_NE(f, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "a\n");
    std::fclose(f);
    // Opened anew for the same reason: the stream above became a byte stream with fgets.
    f = _wfopen(L"c:\\temp\\cvlog.txt", L"r");
    ASSERT_NE(f, nullptr);
    wchar_t wline[64];
    ASSERT_NE(std::fgetws(wline, 64, f), nullptr);
    EXPECT_STREQ(wline, L"a\n");
    std::fclose(f);

    // Binary mode shows the CR that the text streams above took away.
    f = _wfopen(L"c:\\temp\\cvlog.txt", L"rb");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "a\r\n");
    std::fclose(f);

    // Read and write on one text stream: the stream sees LF, the file CR LF.
    f = _wfopen(L"c:\\temp\\both.txt", L"w+");
    ASSERT_NE(f, nullptr);
    std::fputs("x\ny\n", f);
    // Between writing and reading on one stream C requires a flush or a repositioning; rewind does
    // this and goes back to the first line.
    std::rewind(f);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "x\n");
    std::fclose(f);
    EXPECT_EQ(Read(Drive('c') / "temp" / "both.txt"), "x\r\ny\r\n");
}

TEST_F(WinFile, TextStreamNeverClosedReachesItsFileAtExit) {
    // The block runs in a child process. std::exit runs the exit handling that has to bring the
    // buffered text to the file, and the parent then reads what the child left.
    EXPECT_EXIT(
        {
            FILE* f = _wfopen(L"c:\\temp\\open.txt", L"w");
            std::fputs("left open\n", f);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(Drive('c') / "temp" / "open.txt"), "left open\r\n");
}

TEST_F(WinFile, AnsiTextThroughWideStrings) {
    FILE* f = _wfopen(L"c:\\temp\\massprop.mpr", L"w");
    ASSERT_NE(f, nullptr);
    // The count is in characters before the line end is widened: 7 for the text, then the space,
    // the 3 and the LF make 10, while the file gets 11 bytes.
    EXPECT_EQ(win::FwprintfAnsi(f, L"%ls %d\n", L"Größe €", 3), 10);
    EXPECT_GE(win::FputwsAnsi(L"ß\n", f), 0);
    std::fclose(f);
    EXPECT_EQ(Read(Drive('c') / "temp" / "massprop.mpr"), "Gr\xF6\xDF"
                                                          "e \x80 3\r\n\xDF\r\n");

    f = _wfopen(L"c:\\temp\\massprop.mpr", L"r");
    ASSERT_NE(f, nullptr);
    wchar_t line[8];
    ASSERT_NE(win::FgetwsAnsi(line, 8, f), nullptr);
    EXPECT_STREQ(line, L"Größe €"); // 7 characters: the buffer is full
    // The rest of the same line comes with the next call, starting at the space, so nothing is
    // lost where the buffer ended.
    ASSERT_NE(win::FgetwsAnsi(line, 8, f), nullptr);
    EXPECT_STREQ(line, L" 3\n");
    ASSERT_NE(win::FgetwsAnsi(line, 8, f), nullptr);
    EXPECT_STREQ(line, L"ß\n");
    EXPECT_EQ(win::FgetwsAnsi(line, 8, f), nullptr);
    std::fclose(f);
}

TEST_F(WinFile, OpenFailuresSetErrno) {
    // A successful call need not clear errno, so it is set to 0 before the first failure.
    errno = 0;
    EXPECT_EQ(_wfopen(L"c:\\temp\\missing.txt", L"r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_wfopen(L"c:\\nofolder\\x.txt", L"w"), nullptr);
    // A folder gives EACCES as on the platform, not the EISDIR of Linux.
    EXPECT_EQ(_wfopen(L"c:\\temp", L"r"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(_wfopen(L"c:\\temp\\x.txt", L"q"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(WinFile, AtomicWriteKeepsTheOldFileWhenTheWriteFails) {
    const fs::path file = Drive('c') / "temp" / "drawing.dwg";
    // The result is an error, so false means that the file was written. The same holds for the
    // other calls of WriteFileAtomic in these tests.
    ASSERT_FALSE(win::WriteFileAtomic(file, "old content"));
    // The failure is armed for one write: the later one in this test succeeds without anything
    // being reset.
    win::FailNextAtomicWriteForTests(3);
    EXPECT_TRUE(win::WriteFileAtomic(file, "new content that does not fit"));
    EXPECT_EQ(Read(file), "old content");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u); // no temporary file left behind
    ASSERT_FALSE(win::WriteFileAtomic(file, "new"));
    EXPECT_EQ(Read(file), "new");
}

// A writer killed after keeping its backup and before replacing the target
// leaves backup and target as one file: the next write keeps the backup
// without a stray temporary link.
TEST_F(WinFile, AtomicWriteWithTheBackupLinkedToTheTargetLeavesNoTemporary) {
    const fs::path folder = Drive('c') / "temp";
    const fs::path file = folder / "drawing.dwg";
    const fs::path backup = folder / "drawing.bak";
    ASSERT_FALSE(win::WriteFileAtomic(file, "old content"));
    // Two names for one file bring about the state described above. On POSIX a rename between two
    // names of the same file does nothing and leaves both, which is how a temporary link could
    // remain.
    fs::create_hard_link(file, backup);
    // The new content must not go into the existing file itself, because the backup is the same
    // file and would change with it.
    ASSERT_FALSE(win::WriteFileAtomic(file, "new content", backup));
    EXPECT_EQ(Read(file), "new content");
    EXPECT_EQ(Read(backup), "old content");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A folder is listed in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"drawing.bak", "drawing.dwg"}));
}

// What is neither a file nor a folder (a pipe, a device reached through a
// link) reports itself as a device.
TEST_F(WinFile, SpecialFilesAreDevices) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\temp\\dev", nullptr));
    const fs::path folder = Drive('c') / "temp" / "dev";
    // A pipe can be created without special rights, and the link below reaches a real device in
    // the same way.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", folder / "null");
    // Only the device bit is compared, so other attributes may be set beside it.
    EXPECT_EQ(GetFileAttributesW(L"c:\\temp\\dev\\pipe") & FILE_ATTRIBUTE_DEVICE, FILE_ATTRIBUTE_DEVICE);
    EXPECT_EQ(GetFileAttributesW(L"c:\\temp\\dev\\null") & FILE_ATTRIBUTE_DEVICE, FILE_ATTRIBUTE_DEVICE);
    EXPECT_EQ(GetFileAttributesW(L"c:\\temp\\dev") & FILE_ATTRIBUTE_DEVICE, 0u);
}

// Every way a file is opened refuses what is no regular file at once: a FIFO
// that nobody writes (or reads), a socket, a device other than NUL, a folder.
// None of them is waited on, and none is left behind changed.
TEST_F(WinFile, OpeningWhatIsNoRegularFileFailsAtOnce) {
    const fs::path folder = Drive('c') / "temp" / "odd";
    fs::create_directories(folder / "folder");
    // Opening a FIFO normally waits for the other end, so a missing check would show here as a
    // test that hangs.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Reading /dev/zero never ends, so ReadFileBytes has to refuse it before it reads.
    fs::create_symlink("/dev/zero", folder / "zero");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "sock").string();
    // A socket address holds only a short path, and a deep root folder could exceed it. The strict
    // comparison leaves room for the terminator copied below.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // Each opener takes a platform path, says whether the open succeeded and closes what it
    // opened, so the loop can treat streams, handles and whole-file reads alike.
    const std::vector<std::pair<const char*, std::function<bool(const std::wstring&)>>> openers = {
        {"_wfopen r", [](const std::wstring& p) { return Opens(_wfopen(p.c_str(), L"r")); }},
        {"_wfopen rb", [](const std::wstring& p) { return Opens(_wfopen(p.c_str(), L"rb")); }},
        {"_wfopen r+b", [](const std::wstring& p) { return Opens(_wfopen(p.c_str(), L"r+b")); }},
        {"_wfopen a+", [](const std::wstring& p) { return Opens(_wfopen(p.c_str(), L"a+")); }},
        {"_wfopen wb", [](const std::wstring& p) { return Opens(_wfopen(p.c_str(), L"wb")); }},
        {"CreateFileW read",
         [](const std::wstring& p) {
             HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
             if (h == INVALID_HANDLE_VALUE) return false;
             CloseHandle(h);
             return true;
         }},
        {"CreateFileW write",
         [](const std::wstring& p) {
             // OPEN_ALWAYS would create a missing file, so a refusal here can only come from what
             // the entry is.
             HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
             if (h == INVALID_HANDLE_VALUE) return false;
             CloseHandle(h);
             return true;
         }},
        {"ReadFileBytes",
         [](const std::wstring& p) {
             // ReadFileBytes takes a host path, hence MapPath, and returns an error, hence the
             // negation.
             std::string bytes;
             return !win::ReadFileBytes(win::MapPath(p), bytes);
         }},
    };
    for (const auto& [how, opens] : openers) {
        for (const wchar_t* name : {L"fifo", L"zero", L"sock", L"folder"}) {
            SCOPED_TRACE(std::string(how) + " " + win::WideToUtf8(name));
            EXPECT_FALSE(opens(std::wstring(L"C:\\temp\\odd\\") + name));
        }
        // NUL stays the device that takes and gives nothing.
        EXPECT_TRUE(opens(L"NUL")) << how;
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    EXPECT_TRUE(fs::is_socket(folder / "sock"));
}

TEST_F(WinFile, FolderAndFileOperationsReportThePlatformsErrors) {
    EXPECT_TRUE(CreateDirectoryW(L"C:\\temp\\A", nullptr));
    // The name differs from the existing folder only in case, so it counts as the same one.
    EXPECT_FALSE(CreateDirectoryW(L"C:\\temp\\a", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created; here its parent x is missing.
    EXPECT_FALSE(CreateDirectoryW(L"C:\\temp\\x\\y", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Compared as a whole: a plain folder carries no other attribute.
    EXPECT_EQ(GetFileAttributesW(L"c:\\TEMP\\a"), FILE_ATTRIBUTE_DIRECTORY);

    ASSERT_FALSE(win::WriteFileAtomic(Drive('c') / "temp" / "A" / "one.txt", "1"));
    EXPECT_EQ(GetFileAttributesW(L"c:\\temp\\a\\ONE.TXT") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesW(L"c:\\temp\\a\\two.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The last argument TRUE forbids overwriting: the first copy creates two.txt, the second is
    // refused, and the third with FALSE replaces it.
    EXPECT_TRUE(CopyFileW(L"c:\\temp\\a\\one.txt", L"c:\\temp\\a\\two.txt", TRUE));
    EXPECT_FALSE(CopyFileW(L"c:\\temp\\a\\one.txt", L"c:\\temp\\a\\two.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFileW(L"c:\\temp\\a\\one.txt", L"c:\\temp\\a\\two.txt", FALSE));
    EXPECT_FALSE(CopyFileW(L"c:\\temp\\a\\none.txt", L"c:\\temp\\a\\three.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Moving never replaces an existing target, and neither does _wrename below, unlike rename on
    // POSIX.
    EXPECT_FALSE(MoveFileW(L"c:\\temp\\a\\one.txt", L"c:\\temp\\a\\two.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(MoveFileW(L"c:\\temp\\a\\none.txt", L"c:\\temp\\a\\four.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(MoveFileW(L"c:\\temp\\a\\one.txt", L"c:\\temp\\a\\four.txt"));
    EXPECT_EQ(_wrename(L"c:\\temp\\a\\four.txt", L"c:\\temp\\a\\two.txt"), -1);
    EXPECT_EQ(_wrename(L"c:\\temp\\a\\four.txt", L"c:\\temp\\a\\five.txt"), 0);

    // Mode 6 asks for reading (4) and writing (2), mode 0 only for existence; four.txt is gone
    // because it was just renamed.
    EXPECT_EQ(_waccess(L"c:\\temp\\a\\five.txt", 6), 0);
    EXPECT_EQ(_waccess(L"c:\\temp\\a\\four.txt", 0), -1);
    // The folder still holds two.txt and five.txt; it can be removed only at the end, after both
    // were deleted.
    EXPECT_FALSE(RemoveDirectoryW(L"c:\\temp\\a"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFileW(L"c:\\temp\\a"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileW(L"c:\\temp\\a\\five.txt"));
    EXPECT_FALSE(DeleteFileW(L"c:\\temp\\a\\five.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(_wremove(L"c:\\temp\\a\\two.txt"), 0);
    EXPECT_TRUE(RemoveDirectoryW(L"c:\\temp\\a"));
}

TEST_F(WinFile, FindEnumeratesInNameOrder) {
    const fs::path dir = Drive('c') / "temp" / "menu";
    fs::create_directories(dir / "Sub");
    // Created out of order and in mixed case, so that the listing cannot be right by accident.
    for (const char* name : {"b.mnu", "A.bmp", "c", "a.mnu"}) {
        ASSERT_FALSE(win::WriteFileAtomic(dir / name, "x"));
    }
    // Lists the names for a pattern and checks the end of the search on the way. It gives an empty
    // list when the search cannot start.
    auto list = [](const wchar_t* pattern) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(pattern, &data);
        if (h == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            names.emplace_back(data.cFileName);
            if (names.back() == L"Sub") {
                EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            }
        } while (FindNextFileW(h, &data));
        // FindNextFileW returns false both at the end and on an error; the last error tells them
        // apart and has to be read before FindClose.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        EXPECT_FALSE(FindClose(h));
        return names;
    };
    // The pattern *.* also matches names without a dot, such as c and Sub. The order ignores case:
    // by plain character codes Sub would come before a.mnu.
    EXPECT_EQ(list(L"c:\\temp\\MENU\\*.*"),
              (std::vector<std::wstring>{L".", L"..", L"A.bmp", L"a.mnu", L"b.mnu", L"c", L"Sub"}));
    EXPECT_EQ(list(L"c:\\temp\\menu\\*.MNU"), (std::vector<std::wstring>{L"a.mnu", L"b.mnu"}));
    EXPECT_EQ(list(L"c:\\temp\\menu\\A*"), (std::vector<std::wstring>{L"A.bmp", L"a.mnu"}));

    WIN32_FIND_DATAW data;
    // A folder without a match and a missing folder give different errors.
    EXPECT_EQ(FindFirstFileW(L"c:\\temp\\menu\\*.dwg", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(L"c:\\temp\\nomenu\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(WinFile, CurrentDirectoryAndTempPath) {
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\Temp"));
    wchar_t buf[MAX_PATH];
    // The folder was set as C:\Temp, but its name comes back as spelled on disk.
    EXPECT_EQ(GetCurrentDirectoryW(3, buf), 8u); // "C:\temp" and the terminator
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
    EXPECT_STREQ(buf, L"C:\\temp");
    FILE* f = _wfopen(L"KELMONDA.ATR", L"w"); // a bare name lands in the current folder
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    win::SyncTextFiles();
    EXPECT_TRUE(fs::exists(Drive('c') / "temp" / "KELMONDA.ATR"));
    EXPECT_FALSE(SetCurrentDirectoryW(L"C:\\nowhere"));

    const DWORD n = GetTempPathW(MAX_PATH, buf);
    // The check for 0 also guards the index n - 1 below, which is the last character because n
    // leaves out the terminator.
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buf[n - 1], L'\\');
    EXPECT_TRUE(fs::is_directory(win::MapPath(buf)));
    EXPECT_GT(GetModuleFileNameW(nullptr, buf, MAX_PATH), 0u);
}

} // namespace

namespace {

TEST_F(WinFile, StatusOfFilesAndFolders) {
    std::ofstream(Drive('c') / "temp" / "a.txt", std::ios::binary) << "hello";
    std::ofstream(Drive('c') / "temp" / "run.BAT", std::ios::binary) << "x";
    std::ofstream(Drive('c') / "temp" / "fixed.txt", std::ios::binary) << "ab";
    // Taking the write permission from owner, group and others makes the file read-only for the
    // platform functions.
    fs::permissions(Drive('c') / "temp" / "fixed.txt",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The mode names only the type and the user's bits; the loop derives the rest.
    struct Case {
        const wchar_t* path;
        unsigned short mode; // 0: no such file (ENOENT)
        std::int32_t size;
    };
    const unsigned short rw = _S_IREAD | _S_IWRITE;
    const Case cases[] = {
        {L"C:\\temp\\a.txt", _S_IFREG | rw, 5},
        {L"c:\\TEMP\\A.TXT", _S_IFREG | rw, 5},
        {L"c:/temp/a.txt", _S_IFREG | rw, 5},
        {L"C:\\temp\\run.bat", _S_IFREG | rw | _S_IEXEC, 1},
        {L"C:\\temp\\fixed.txt", _S_IFREG | _S_IREAD, 2},
        {L"C:\\temp", _S_IFDIR | rw | _S_IEXEC, 0},
        {L"C:\\", _S_IFDIR | rw | _S_IEXEC, 0},
        {L"C:\\temp\\", 0, 0}, // a separator at the end names nothing
        {L"C:\\temp\\missing.txt", 0, 0},
        {L"C:\\temp\\*.txt", 0, 0},
        {L"", 0, 0},
    };
    for (const Case& c : cases) {
        struct _stat st {};
        errno = 0;
        const int rc = _wstat(c.path, &st);
        if (c.mode == 0) {
            EXPECT_EQ(rc, -1) << c.path;
            EXPECT_EQ(errno, ENOENT) << c.path;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.path;
        // The user's bits are repeated for group and others.
        EXPECT_EQ(st.st_mode, c.mode | ((c.mode & 0700) >> 3) | ((c.mode & 0700) >> 6)) << c.path;
        EXPECT_EQ(st.st_size, c.size) << c.path;
        // Drives count from A as 0, so C is 2.
        EXPECT_EQ(st.st_dev, 2u) << c.path; // drive C
        EXPECT_EQ(st.st_nlink, 1) << c.path;
        EXPECT_GT(st.st_mtime, 0) << c.path;
    }
    EXPECT_EQ(_wstat(L"C:\\temp\\a.txt", nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(WinFile, DescriptorFunctionsOfStreams) {
    FILE* f = _wfopen(L"C:\\temp\\data.bin", L"wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("0123456789", 1, 10, f), 10u);
    // The length below comes from the file, so without the flush the ten bytes could still sit in
    // the stream's buffer.
    ASSERT_EQ(std::fflush(f), 0);
    const int fd = _fileno(f);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(_filelength(fd), 10);
    EXPECT_EQ(_commit(fd), 0);
    struct _stat st {};
    ASSERT_EQ(_fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
    EXPECT_EQ(st.st_size, 10);
    // The descriptor form reports device 0, where _wstat gives the drive's number.
    EXPECT_EQ(st.st_dev, 0u);
    std::fclose(f);

    // The functions return int or long; std::function<long()> lets one table hold them all.
    struct Bad {
        const char* what;
        std::function<long()> call;
        int err;
    };
    // The stream is closed by now, so the last case uses descriptor 0; it has to fail for its null
    // buffer with EINVAL.
    const Bad bad[] = {
        {"_fileno(null)", [] { return _fileno(nullptr); }, EINVAL},
        {"_filelength(-1)", [] { return _filelength(-1); }, EBADF},
        {"_commit(-1)", [] { return _commit(-1); }, EBADF},
        {"_fstat(-1)", [&] { return _fstat(-1, &st); }, EBADF},
        {"_fstat(fd, null)", [&] { return _fstat(0, nullptr); }, EINVAL},
    };
    for (const Bad& b : bad) {
        errno = 0;
        EXPECT_EQ(b.call(), -1) << b.what;
        EXPECT_EQ(errno, b.err) << b.what;
    }
}

} // namespace

namespace {

TEST_F(WinFile, SymbolicLinksLeadToTheirTarget) {
    { std::ofstream(Drive('c') / "temp" / "a.txt") << "A"; }
    // The full target is a platform path, but the link has to work for host code too, as the plain
    // read below shows.
    EXPECT_TRUE(CreateSymbolicLinkW(L"C:\\TEMP\\full.txt", L"c:\\temp\\a.txt", 0));
    EXPECT_TRUE(CreateSymbolicLinkW(L"C:\\TEMP\\relative.txt", L"a.txt",
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    EXPECT_EQ(Read(Drive('c') / "temp" / "full.txt"), "A");
    EXPECT_EQ(Read(Drive('c') / "temp" / "relative.txt"), "A");
    // A relative target is stored as given and resolved from the link's own folder.
    EXPECT_EQ(fs::read_symlink(Drive('c') / "temp" / "relative.txt"), fs::path("a.txt"));

    // The error concerns the link before its target: a.txt exists, so it is refused although b.txt
    // does not.
    const struct {
        const wchar_t* link;
        const wchar_t* target;
        DWORD error;
    } refused[] = {
        {L"C:\\temp\\full.txt", L"C:\\temp\\a.txt", ERROR_ALREADY_EXISTS},
        {L"C:\\temp\\a.txt", L"C:\\temp\\b.txt", ERROR_ALREADY_EXISTS},
        {L"C:\\missing\\l.txt", L"C:\\temp\\a.txt", ERROR_PATH_NOT_FOUND},
        {L"", L"C:\\temp\\a.txt", ERROR_INVALID_PARAMETER},
        {L"C:\\temp\\l.txt", L"", ERROR_INVALID_PARAMETER},
    };
    for (const auto& r : refused) {
        SetLastError(0);
        EXPECT_FALSE(CreateSymbolicLinkW(r.link, r.target, 0)) << fs::path(r.link);
        EXPECT_EQ(GetLastError(), r.error) << fs::path(r.link);
    }

    // A relative target climbs no higher than the link's drive.
    EXPECT_TRUE(CreateSymbolicLinkW(L"C:\\temp\\up", L"..\\..\\..\\registry", 0));
    // The link lies one folder below the drive, so one of the three steps up is kept; with all of
    // them it would leave the drive's folder on the host.
    EXPECT_EQ(fs::read_symlink(Drive('c') / "temp" / "up"), fs::path("../registry"));

    // A link whose target is gone leads nowhere, and can be deleted.
    EXPECT_TRUE(DeleteFileW(L"C:\\temp\\a.txt"));
    // Attributes are those of the target, so a link without one counts as missing, while
    // DeleteFileW removes the link itself.
    EXPECT_EQ(GetFileAttributesW(L"C:\\temp\\full.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileW(L"C:\\temp\\full.txt"));
    // fs::exists would follow the link and be false even if it were still there, so the link
    // itself is asked for.
    EXPECT_FALSE(fs::is_symlink(Drive('c') / "temp" / "full.txt"));
}

} // namespace
