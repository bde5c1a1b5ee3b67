// Saves that must not lose or damage anything: the backup replaced whole,
// killed saves, their temporaries, read-only files, a full disk and
// drawings with more handles than a file holds.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"
#include "testsupport/TempRoot.h"
#include "win/FileBytes.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DbSaveSafety : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        m_db = std::make_unique<AcDbDatabase>(true);
        acdbHostApplicationServices()->setWorkingDatabase(m_db.get());
        m_dir = m_root / "drawings";
        fs::create_directories(m_dir);
        m_path = (m_dir / "part.dwg").wstring();
    }
    void TearDown() override {
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_db.reset();
        RootTest::TearDown();
    }
    void addLines(int n, double y = 0) {
        AcDbBlockTableRecord* space = nullptr;
        ASSERT_EQ(acdbOpenObject(space, m_db->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
        for (int i = 0; i < n; ++i) {
            auto* line = new AcDbLine(AcGePoint3d(i, y, 0), AcGePoint3d(i + 1, y + 1, 0));
            space->appendAcDbEntity(line);
            line->close();
        }
        space->close();
    }
    bool readable(const fs::path& p) {
        AcDbDatabase other(false, true);
        return other.readDwgFile(p.wstring().c_str()) == Acad::eOk;
    }

    std::unique_ptr<AcDbDatabase> m_db;
    fs::path m_dir;
    std::wstring m_path;
};

// A save that fails (full disk, read-only file) changes neither the drawing
// nor its backup, and leaves no temporary.
TEST_F(DbSaveSafety, FailedSavesChangeNeitherTheDrawingNorTheBackup) {
    addLines(3);
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    addLines(3, 5);
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    const std::string drawing = readAll(m_dir / "part.dwg"), backup = readAll(m_dir / "part.bak");
    ASSERT_NE(drawing, backup);
    addLines(3, 10);

    win::FailNextAtomicWriteForTests(100);
    EXPECT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOutOfDisk);
    EXPECT_EQ(readAll(m_dir / "part.dwg"), drawing);
    EXPECT_EQ(readAll(m_dir / "part.bak"), backup);

    fs::permissions(m_dir / "part.dwg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(m_db->saveAs(m_path.c_str()), Acad::eFileAccessErr);
    EXPECT_EQ(readAll(m_dir / "part.dwg"), drawing);
    EXPECT_EQ(readAll(m_dir / "part.bak"), backup);
    EXPECT_EQ(fs::status(m_dir / "part.dwg").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(namesIn(m_dir), (std::vector<std::string>{"part.bak", "part.dwg"}));

    // Writable again: the save goes through and the backup is the previous drawing.
    fs::permissions(m_dir / "part.dwg", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    EXPECT_EQ(readAll(m_dir / "part.bak"), drawing);
    EXPECT_TRUE(readable(m_dir / "part.dwg"));
}

// Saves killed at any moment leave the old or the new drawing and a whole
// backup; the next save removes the temporaries of the killed processes.
TEST_F(DbSaveSafety, KilledSavesLeaveWholeFilesAndNoTemporaries) {
    addLines(5000);
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                m_db->saveAs(m_path.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 37 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(readable(m_dir / "part.dwg")) << round;
        EXPECT_TRUE(readable(m_dir / "part.bak")) << round;
    }
    // A temporary of a process that ended is removed; one of a process that
    // still runs (the test's parent) stays.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    std::ofstream(m_dir / (".part.dwg.tmp-" + std::to_string(gone) + "-3")) << "half a drawing";
    std::ofstream(m_dir / (".part.bak.tmp-" + std::to_string(gone) + "-4")) << "half a backup";
    const std::string live = ".part.dwg.tmp-" + std::to_string(::getppid()) + "-0";
    std::ofstream(m_dir / live) << "in progress";
    // An id given to a new process since the temporary was written: the
    // running process cannot be its writer.
    const pid_t reused = ::fork();
    ASSERT_GE(reused, 0);
    if (reused == 0) {
        ::pause();
        ::_exit(0);
    }
    const fs::path old = m_dir / (".part.dwg.tmp-" + std::to_string(reused) + "-5");
    std::ofstream(old) << "half a drawing of an earlier process";
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    ::kill(reused, SIGKILL);
    ::waitpid(reused, nullptr, 0);
    EXPECT_EQ(namesIn(m_dir), (std::vector<std::string>{live, "part.bak", "part.dwg"}));
}

// The reader takes handles up to 2^40: the writer refuses to go beyond,
// before anything is replaced.
TEST_F(DbSaveSafety, HandlesBeyondWhatTheReaderTakesAreNotSaved) {
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(m_db.get(), bytes), Acad::eOk);
    // The handle seed follows the magic, the format and the version; the CRC-32 closes the file.
    const unsigned long long seed = cvdb::kMaxHandle; // one handle left
    for (int i = 0; i < 8; ++i)
        bytes[16 + i] = static_cast<unsigned char>(seed >> (8 * i));
    bytes.resize(bytes.size() - 4);
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    ASSERT_EQ(cvdb::readDwgBytes(m_db.get(), bytes), Acad::eOk);

    addLines(1); // takes the last handle: still a drawing the reader opens
    ASSERT_EQ(m_db->saveAs(m_path.c_str()), Acad::eOk);
    EXPECT_TRUE(readable(m_dir / "part.dwg"));
    const std::string saved = readAll(m_dir / "part.dwg");
    addLines(1); // one beyond
    EXPECT_EQ(m_db->saveAs(m_path.c_str()), Acad::eHandleExists);
    EXPECT_EQ(readAll(m_dir / "part.dwg"), saved);
}

} // namespace
