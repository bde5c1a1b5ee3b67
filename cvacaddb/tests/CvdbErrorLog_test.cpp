/*
 * Checks the log behind LogCvError by reading back the real file it writes. The tests set a level
 * with InitCvErrorLog, log some texts and compare the whole file byte for byte, so order, line
 * ends and missing separators count. The level lives outside the fixture and outlasts a test,
 * which is why TearDown sets it back to 0. Paths go through win::MapPath, so the Windows names
 * land in the test's own root.
 */
#include "cvacaddb/CvErrorLog.h"

#include <filesystem>
#include <string>

#include "CvdbTestRoot.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/EnvVars.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

class CvdbErrorLog : public cvdbtest::ServicesRoot {
protected:
    void TearDown() override {
        // Switched off before the base class takes the root down, so the next test starts at level
        // 0 as its first lines expect.
        InitCvErrorLog(0);
        ServicesRoot::TearDown();
    }
    // The environment defaults put the home folder at C:\Users\corvane.
    fs::path LogFile() const { return win::MapPath(L"C:\\Users\\corvane\\cvlog.txt"); }
    static std::string Read(const fs::path& file) {
        std::string bytes;
        // A non-zero result means the file could not be read. The marker text keeps that case
        // apart from an empty file, which reads as "".
        if (win::ReadFileBytes(file, bytes)) return "<missing>";
        return bytes;
    }
};

TEST_F(CvdbErrorLog, TextsUpToTheLevelAreWritten) {
    LogCvError(1, L"off");
    EXPECT_EQ(GetCvErrorLogLevel(), 0);
    InitCvErrorLog(2);
    EXPECT_EQ(GetCvErrorLogLevel(), 2);
    LogCvError(3, L"three");
    LogCvError(2, L"two %d,", 2);
    LogCvError(1, L"one %ls Ma\u00DF", L"gr\u00FCn");
    // Level 3 is above 2 and leaves no trace. The other two are joined without a separator, and ü
    // and ß become the single bytes FC and DF.
    EXPECT_EQ(Read(LogFile()), "two 2,one gr\xFCn Ma\xDF");

    InitCvErrorLog(0);
    EXPECT_EQ(GetCvErrorLogLevel(), 0);
    LogCvError(1, L"after");
    EXPECT_EQ(Read(LogFile()), "two 2,one gr\xFCn Ma\xDF");
}

// Catalogue texts are written for the platform: %s takes a wide text.
TEST_F(CvdbErrorLog, CatalogueTextsTakeWideTextsForPercentS) {
    InitCvErrorLog(1);
    LogCvError(1, L"Datei %s nicht gefunden (%d)\n", L"c:\\Gr\u00F6\u00DFe.ini", 2);
    LogCvError(1, L"%-6s|%S|%c", L"ab", "narrow", L'\u00E4');
    // The literal is split after \xDF because the e that follows is a hex digit and would join the
    // escape.
    EXPECT_EQ(Read(LogFile()), "Datei c:\\Gr\xF6\xDF"
                               "e.ini nicht gefunden (2)\r\nab    |narrow|\xE4");
}

TEST_F(CvdbErrorLog, NegativeLevelDropsEveryOrdinaryText) {
    InitCvErrorLog(-1);
    EXPECT_EQ(GetCvErrorLogLevel(), -1);
    LogCvError(0, L"zero");
    LogCvError(1, L"one");
    EXPECT_EQ(Read(LogFile()), "<missing>");
    LogCvError(-1, L"minus");
    EXPECT_EQ(Read(LogFile()), "minus");
}

TEST_F(CvdbErrorLog, HeldFileClearedAndReopened) {
    InitCvErrorLog(1);
    LogCvError(1, L"old");
    OpenCvErrorLogFile();
    LogCvError(1, L"held");
    InitCvErrorLog(3); // keeps the held file
    LogCvError(3, L"more");
    ClearCvErrorLogFile();
    EXPECT_EQ(Read(LogFile()), "");
    LogCvError(1, L"new");
    LogCvError(1, L"\nline");
    EXPECT_EQ(Read(LogFile()), "new\r\nline");
    CloseCvErrorLogFile();
    ClearCvErrorLogFile();
    // Clearing works by name too, once the held file is closed.
    EXPECT_EQ(Read(LogFile()), "");
}

TEST_F(CvdbErrorLog, FileNameFallsBackWhenTheHomeVariablesAreUnset) {
    win::UnsetEnv(L"HOMEDRIVE");
    win::UnsetEnv(L"HOMEPATH");
    InitCvErrorLog(1);
    // No folder c:\temp yet: the text is lost, nothing is reported.
    LogCvError(1, L"lost");
    fs::create_directories(win::MapPath(L"c:\\temp"));
    LogCvError(1, L"kept");
    EXPECT_EQ(Read(win::MapPath(L"c:\\temp\\cvlog.txt")), "kept");

    // The name is fixed when the logger is made.
    InitCvErrorLog(0);
    // HOMEPATH stays unset, so the drive alone moves the fallback from c:\temp to D:\temp.
    win::SetEnv(L"HOMEDRIVE", L"D:");
    fs::create_directories(win::MapPath(L"D:\\temp"));
    InitCvErrorLog(1);
    LogCvError(1, L"d");
    EXPECT_EQ(Read(win::MapPath(L"D:\\temp\\cvlog.txt")), "d");
}

} // namespace
