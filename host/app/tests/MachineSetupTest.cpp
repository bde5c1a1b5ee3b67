// The set-up of a new machine: the list beside cvhost, the programs run on a
// root that lacks their key, and the support path of the host's profile.
#include "MachineSetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostRegistration.h"
#include "testsupport/RegText.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"

namespace {

namespace fs = std::filesystem;

TEST(MachineSetupList, LinesAreProgramsWithTheirKeys) {
    std::vector<machine::SetupStep> steps;
    std::string error;
    // The first blank ends the program name and the rest of the line is the key, so "A B" keeps
    // its blank. The carriage return before a line feed is not part of the key, and comment and
    // empty lines give no step.
    ASSERT_TRUE(machine::ParseSetupList("# comment\n\nsetup HKEY_LOCAL_MACHINE\\SOFTWARE\\A B\\1.0\r\n"
                                        "user HKEY_CURRENT_USER\\Software\\X\n",
                                        steps, error))
        << error;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].program, L"setup");
    EXPECT_EQ(steps[0].key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\A B\\1.0");
    EXPECT_EQ(steps[1].program, L"user");

    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"setup\n", "line 1: no registry key after the program"},
        {"# x\nsetup \n", "line 2: no registry key after the program"},
        {"../setup HKEY_LOCAL_MACHINE\\SOFTWARE\\A\n", "line 1: the program is not a file name"},
        {"setup HKEY_CLASSES_ROOT\\A\n",
         "line 1: the key is not below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER"},
        {"setup HKEY_LOCAL_MACHINE\\\n",
         "line 1: the key is not below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        std::vector<machine::SetupStep> none;
        std::string why;
        EXPECT_FALSE(machine::ParseSetupList(c.text, none, why));
        EXPECT_EQ(why, c.error);
    }
}

// Gives each test a bin folder below the temporary root that holds both the list and its programs,
// because a step's program is looked up beside the list.
class MachineSetup : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        m_bin = m_root / "bin";
        fs::create_directories(m_bin);
    }
    // A program of the list: a shell script that notes each start in "ran"
    // and ends with `exitCode`.
    void Program(const std::string& name, int exitCode) {
        // The temporary stream is closed at the end of its statement, so the script is complete
        // before it is made executable and started. It appends to "ran", which therefore shows the
        // order of the starts and any repeats.
        const fs::path file = m_bin / name;
        std::ofstream(file) << "#!/bin/sh\necho " << name << " >> '" << (m_bin / "ran").string() << "'\nexit "
                            << exitCode << "\n";
        ::chmod(file.c_str(), 0755);
    }
    // Opening the stream truncates the file, so a second call replaces the earlier list under the
    // same path.
    fs::path List(const std::string& text) {
        std::ofstream(m_bin / "machine-setup.txt") << text;
        return m_bin / "machine-setup.txt";
    }
    // Yields an empty string when no program has run yet, as the file is then missing.
    std::string Ran() const {
        std::ifstream in(m_bin / "ran");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_bin;
};

TEST_F(MachineSetup, ProgramsRunWhereTheirKeyIsMissing) {
    Program("first", 0);
    Program("second", 0);
    const fs::path list =
        List("first HKEY_LOCAL_MACHINE\\SOFTWARE\\First\nsecond HKEY_CURRENT_USER\\Software\\Second\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Second", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // "second" is skipped only because its key exists and its note names the copy in this folder;
    // with a different note it would run, as the later half shows.
    machine::NoteRunFrom(L"second", machine::RunNoteOf(m_bin / "second"));
    std::vector<std::string> errors;
    machine::RunMachineSetup(list, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Ran(), "first\n");
    // The script ends with 0 but creates no key. That is no error, the set-up does not create the
    // key itself, and the run is still noted.
    EXPECT_FALSE(machine::HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\First"));
    EXPECT_TRUE(machine::HasKey(L"HKEY_CURRENT_USER\\Software\\Second"));
    EXPECT_EQ(machine::LastRunFrom(L"first"), machine::RunNoteOf(m_bin / "first"));

    // A program that another folder's host ran (another build set the root
    // up) runs once more, then not again.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\First", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // With its key now present and its note already matching, "first" is no longer due. Otherwise
    // it would run in both passes below and add lines to "ran".
    RegCloseKey(key);
    // Only the note differs now. The first pass runs "second" and replaces the note, so the next
    // pass finds it matching and "ran" gains a single line.
    machine::NoteRunFrom(L"second", L"/elsewhere/bin");
    machine::RunMachineSetup(list, errors);
    machine::RunMachineSetup(list, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Ran(), "first\nsecond\n");
}

TEST_F(MachineSetup, FailuresAreReportedAndTheOtherStepsRun) {
    Program("fails", 3);
    Program("works", 0);
    const fs::path list =
        List("fails HKEY_LOCAL_MACHINE\\SOFTWARE\\A\nmissing HKEY_LOCAL_MACHINE\\SOFTWARE\\B\n"
             "works HKEY_LOCAL_MACHINE\\SOFTWARE\\C\n");
    std::vector<std::string> errors;
    machine::RunMachineSetup(list, errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "machine set-up: fails ended with exit code 3");
    // A search from the end limited to position 0 tests for a prefix, which leaves the system's
    // reason after the path open.
    EXPECT_EQ(errors[1].rfind("machine set-up: cannot start " + (m_bin / "missing").string(), 0), 0u)
        << errors[1];
    EXPECT_EQ(Ran(), "fails\nworks\n");

    // No list: nothing to do. A list with a bad line: nothing runs.
    errors.clear();
    machine::RunMachineSetup(m_bin / "none.txt", errors);
    EXPECT_TRUE(errors.empty());
    // The first line is valid and its key is still missing, since the script creates none, so
    // "works" would run again if steps were started while the list is being read. The unchanged
    // "ran" shows that the whole list is parsed first.
    machine::RunMachineSetup(List("works HKEY_LOCAL_MACHINE\\SOFTWARE\\C\nbad\n"), errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "machine set-up: " + (m_bin / "machine-setup.txt").string() +
                             ": line 2: no registry key after the program");
    EXPECT_EQ(Ran(), "fails\nworks\n");
}

TEST_F(MachineSetup, SupportPathOfTheCurrentProfile) {
    EXPECT_TRUE(hostreg::ProfileSupportFolders().empty());
    const std::wstring profiles = L"Software\\Autodesk\\AutoCAD\\R24.0\\ACAD-7101:407\\Profiles";
    // 303 characters in all, more than the classic MAX_PATH of 260, so a reader with a fixed
    // buffer of that size would fail here.
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'x');
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CURRENT_USER, profiles + L"\\<<Unnamed Profile>>\\General", L"ACAD",
                                   L"C:\\One;;" + longFolder + L";"));
    // No current profile is named yet, so "<<Unnamed Profile>>" is read. The empty entries from
    // ";;" and from the last ";" are dropped.
    EXPECT_EQ(hostreg::ProfileSupportFolders(), (std::vector<std::wstring>{L"C:\\One", longFolder}));
    // The current profile is the one the profiles' default value names.
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CURRENT_USER, profiles + L"\\Mine\\General", L"ACAD", L"D:\\Two"));
    // A null value name sets the key's default value. The result then comes from "Mine" alone; the
    // folders of the unnamed profile are not added to it.
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CURRENT_USER, profiles, nullptr, L"Mine"));
    EXPECT_EQ(hostreg::ProfileSupportFolders(), std::vector<std::wstring>{L"D:\\Two"});
}

} // namespace
