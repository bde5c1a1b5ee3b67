/*
 * Checks files opened by handle: mapping them into memory, reading and writing them, and the error
 * codes of refused calls. A file handle gives a mapping, and the mapping gives a view; access is
 * checked at each of these steps, and a view stays usable after both handles are closed. Results
 * are compared with the file on disk, read past the handle functions.
 */
#include <cstring>
#include <fstream>
#include <string>

#include "WinTestRoot.h"
#include "win/WinProcess.h"

namespace fs = std::filesystem;

namespace {

class FileMapping : public WinTestRoot {
protected:
    // The folder has to exist before the stream opens, since a stream creates none. The stream is
    // a temporary, so the eight bytes are in the file when the statement ends.
    void SetUp() override {
        WinTestRoot::SetUp();
        fs::create_directories(Drive('c') / "data");
        std::ofstream(Drive('c') / "data" / "in.bin", std::ios::binary) << "BMabcdef";
    }
};

TEST_F(FileMapping, ReadOnlyViewShowsTheFileAndOutlivesItsHandles) {
    // The path is in upper case while the file on disk is in lower case.
    HANDLE file = CreateFileW(L"C:\\DATA\\IN.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts as 1 so that the call has to write the upper half of the size.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(file, &high), 8u);
    EXPECT_EQ(high, 0u);
    // Maximum size 0, 0 means the current size of the file.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // A read-only mapping cannot be viewed for writing, nor a read-only file mapped so.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    // A view has to start at a multiple of the allocation granularity, 64 KB on the platform; 100
    // is none.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));

    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // Both handles are closed before the bytes are read: the view alone keeps the content
    // reachable until it is unmapped.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(std::string(view, 8), "BMabcdef");
    EXPECT_TRUE(UnmapViewOfFile(view));
    // A second unmap and a second close are reported as failures, not passed over.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_FALSE(CloseHandle(file));
}

TEST_F(FileMapping, WritableMappingGrowsANewFileAndWritesReachIt) {
    HANDLE file = CreateFileW(L"C:\\data\\out.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS sets the last error on success too: 0 for a new file, ERROR_ALREADY_EXISTS for
    // one it replaced.
    EXPECT_EQ(GetLastError(), 0u);
    // An empty file cannot be mapped at its own size.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    // A maximum size above the file's size extends the file at once, here from 0 to 6 bytes,
    // before any view exists.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 6, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 6u);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 6));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "Corvan", 6);
    // The range to flush may begin inside the view; it need not be the address that MapViewOfFile
    // gave.
    EXPECT_TRUE(FlushViewOfFile(view + 2, 2));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    // Only two bytes were flushed by hand, yet all six have to be in the file.
    EXPECT_EQ(Read(Drive('c') / "data" / "out.bin"), "Corvan");

    // Replacing it again reports that it existed and empties it.
    file = CreateFileW(L"C:\\data\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);
}

TEST_F(FileMapping, OpeningFailuresGiveThePlatformCodes) {
    // Disposition 0 is no valid value, as the platform's start with CREATE_NEW as 1; it is refused
    // although the file exists.
    struct Case {
        const wchar_t* path;
        DWORD disposition;
        LONG error;
    } cases[] = {
        {L"C:\\data\\missing.bin", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {L"C:\\nofolder\\x.bin", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {L"C:\\data\\in.bin", CREATE_NEW, ERROR_FILE_EXISTS},
        {L"C:\\data", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {L"C:\\data\\in.bin", 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << fs::path(c.path));
        EXPECT_EQ(CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    }
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    // With both size halves 0 the size would come from the file, and here there is none.
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
}

TEST_F(FileMapping, ReadAndWriteThroughHandles) {
    HANDLE out = CreateFileW(L"C:\\data\\new.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD n = 99;
    ASSERT_TRUE(WriteFile(out, "abc", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    // The second write goes on where the first ended, so the file holds 3 + 2 = 5 bytes.
    ASSERT_TRUE(WriteFile(out, "de", 2, &n, nullptr));
    char buffer[8] = {};
    EXPECT_FALSE(ReadFile(out, buffer, 8, &n, nullptr)) << "opened for writing only";
    CloseHandle(out);

    HANDLE in = CreateFileW(L"C:\\data\\new.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(ReadFile(in, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(buffer, n), "abcde");
    // Reading at the end succeeds with a count of 0, so a reading loop has to test the count and
    // not only the result.
    ASSERT_TRUE(ReadFile(in, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 0u) << "at the end";
    EXPECT_FALSE(WriteFile(in, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(in);
    EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
