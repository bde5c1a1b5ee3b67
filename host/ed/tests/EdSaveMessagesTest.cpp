// What a failed save says: a full disk, a read-only file and a process
// without a free descriptor in words, the drawing left as it was.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "EdFixture.h"
#include "ed/DocFiles.h"
#include "win/FileBytes.h"

namespace {

// Forces atomic writes to fail and checks that the message names the cause in words and that
// nothing on disk has changed. The first test saves once, keeps the bytes as a reference, then
// fails three times on the same file; the second runs saving and DXF export through one table. A
// failure is either injected for the next write or made real through permissions, descriptor
// limits or a folder. Each real condition has to be undone before the next step, or it would hide
// the cause under test.
TEST_F(EdTest, FailedSavesSayWhy) {
    const std::filesystem::path file = m_root / "part.dwg";
    std::wstring error;
    ASSERT_TRUE(ed::saveDocument(m_doc, file.wstring(), error)) << error;
    auto content = [&] {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string saved = content();

    win::FailNextAtomicWriteForTests(20);
    EXPECT_FALSE(ed::saveDocument(m_doc, file.wstring(), error));
    EXPECT_NE(error.find(L"the disk is full"), std::wstring::npos) << error;
    EXPECT_NE(error.find(file.wstring()), std::wstring::npos) << error;

    // Without the owner's write bit the save must be refused although the file exists, and the
    // bytes must still equal the first save.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(ed::saveDocument(m_doc, file.wstring(), error));
    EXPECT_NE(error.find(L"access denied, the file is read-only"), std::wstring::npos) << error;
    EXPECT_EQ(content(), saved);

    // Every descriptor the process may have is taken.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // POSIX hands out the lowest free number, so opening and closing once shows where the free
    // descriptors start.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowest);
    rlimit low = before;
    // The limit is one above the highest usable number. With lowest at 5 it becomes 9, which
    // leaves at most 5 to 8 to take.
    low.rlim_cur = static_cast<rlim_t>(lowest + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    // The result is only stored here. Checking it waits until the descriptors are closed and the
    // limit is restored, because content() has to open the file itself.
    const bool savedWithout = ed::saveDocument(m_doc, file.wstring(), error);
    for (int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_FALSE(savedWithout);
    EXPECT_NE(error.find(L"too many open files"), std::wstring::npos) << error;
    EXPECT_EQ(content(), saved);
}

// Saving and the DXF export name the cause of a failed write alike: a full
// disk, a folder in the way.
TEST_F(EdTest, FailedWritesNameTheirCause) {
    const struct {
        const char* what;
        bool (*write)(AcApDocument*, const std::wstring&, std::wstring&);
    } writers[] = {{"save", &ed::saveDocument}, {"dxf", &ed::exportDxf}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const std::filesystem::path file = m_root / (std::string("out-") + w.what);
        std::wstring error;
        // Armed in every pass, since one call covers only the next write. The target does not
        // exist yet, so a failed write must not leave one behind.
        win::FailNextAtomicWriteForTests(20);
        EXPECT_FALSE(w.write(m_doc, file.wstring(), error));
        EXPECT_NE(error.find(L"the disk is full"), std::wstring::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(file));

        // This failure is real, not injected: the target path is now a directory, which must
        // survive as one.
        std::filesystem::create_directory(file);
        EXPECT_FALSE(w.write(m_doc, file.wstring(), error));
        EXPECT_NE(error.find(L"a folder of that name is in the way"), std::wstring::npos) << error;
        EXPECT_TRUE(std::filesystem::is_directory(file));
    }
}

} // namespace
