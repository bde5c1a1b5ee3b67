#include "install/CorvaneInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "testsupport/RegText.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

class CvdbInstall : public cvtest::RootTest {
protected:
    static std::wstring ProductText(const wchar_t* name) {
        HKEY key = nullptr;
        const std::wstring path(cvinstall::kProductKey);
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return L"<no key>";
        wchar_t buffer[512] = {};
        DWORD type = 0;
        DWORD size = sizeof buffer;
        const LONG status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS || type != REG_SZ) return L"<no text>";
        return buffer;
    }
};

TEST_F(CvdbInstall, FreshRootGetsProductValuesAndFiles) {
    const cvinstall::InstallResult result = cvinstall::EnsureDefaultInstallation();
    ASSERT_EQ(result.outcome, cvinstall::InstallOutcome::LaidOut) << fs::path(result.message).string();

    EXPECT_EQ(ProductText(L"Location"), L"C:\\Program Files\\Wexmoor\\Corvane 2024\\");
    EXPECT_EQ(ProductText(L"ProductName"), L"Corvane 2024");
    EXPECT_EQ(ProductText(L"AcadVer"), L"R24.0");
    EXPECT_EQ(ProductText(L"AcadProfileTemplate"),
              L"C:\\Program Files\\Wexmoor\\Corvane 2024\\acad\\corvane2024.arg");

    const fs::path catalogue =
        win::MapPath(L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\cvacaddb.txt");
    EXPECT_EQ(catalogue, m_root / "drives" / "c" / "Program Files" / "Wexmoor" / "Corvane 2024" / "lib" /
                             "Q9Z4" / "cvacaddb.txt");
    EXPECT_TRUE(fs::is_regular_file(catalogue));
    EXPECT_EQ(fs::file_size(catalogue),
              fs::file_size(cvinstall::InstallationSource() / "lib" / "Q9Z4" / "cvacaddb.txt"));
    // The folder the default file names of the settings use.
    EXPECT_TRUE(fs::is_directory(win::MapPath(L"C:\\temp")));
    // The instance moniker's server, registered where COM finds it.
    HKEY server = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT,
                            L"CLSID\\{C4779BF0-1C54-11D3-A3EE-000000000000}\\InprocServer32", 0, KEY_READ,
                            &server),
              ERROR_SUCCESS);
    RegCloseKey(server);
    // The proxy-stubs of interfaces that cross into the host's process.
    for (const wchar_t* iid :
         {L"{5D44F090-D3C1-11D3-8314-00A0C98B5456}", L"{5D44F092-D3C1-11D3-8314-00A0C98B5456}",
          L"{F3F23630-EFCE-4AB4-B7FB-FA187A7165D3}"}) {
        HKEY stub = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT,
                                (std::wstring(L"Interface\\") + iid + L"\\ProxyStubClsid32").c_str(), 0,
                                KEY_READ, &stub),
                  ERROR_SUCCESS)
            << fs::path(iid).string();
        if (stub) RegCloseKey(stub);
    }
    // The PDM's integration module, which the PDM creates by its ProgID.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CrvnCAI18.CAI_Call\\CurVer", 0, KEY_READ, &server),
              ERROR_SUCCESS);
    RegCloseKey(server);
}

// The catalogue is German throughout, in code page 1252.
TEST(CvdbCatalogue, TextsAreGerman) {
    std::ifstream in(cvinstall::InstallationSource() / "lib" / "Q9Z4" / "cvacaddb.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) texts[line.substr(0, space)] = line.substr(space + 1);
    }
    const std::pair<const char*, const char*> expected[] = {
        {"100", "\"Einf\xFCgepunkt\""},
        {"101", "\"Verschraubung\""},
        {"102", "\"Startpunkt der Verschraubung\""},
    };
    for (const auto& [number, text] : expected)
        EXPECT_EQ(texts[number], text) << number;
}

TEST_F(CvdbInstall, ExistingInstallationIsLeftAlone) {
    ASSERT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    const fs::path catalogue =
        win::MapPath(L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\cvacaddb.txt");
    std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << "1 \"mine\"";

    fs::remove(win::MapPath(L"C:\\temp"));
    const cvinstall::InstallResult again = cvinstall::EnsureDefaultInstallation();
    EXPECT_EQ(again.outcome, cvinstall::InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(fs::file_size(catalogue), 8u);
    // The changed file is named, as the only one.
    ASSERT_EQ(again.notes.size(), 1u);
    EXPECT_EQ(again.notes[0],
              L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\cvacaddb.txt was changed on "
              L"this machine: kept, this build's file is not installed.");
    EXPECT_TRUE(fs::is_directory(win::MapPath(L"C:\\temp"))) << "made again";

    // A machine whose product key was removed gets the values again; files the
    // user changed are kept.
    const std::wstring key(cvinstall::kProductKey);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    EXPECT_EQ(fs::file_size(catalogue), 8u);
    EXPECT_EQ(ProductText(L"Location"), L"C:\\Program Files\\Wexmoor\\Corvane 2024\\");
}

// The host's support files lie in the support folder that the set-up puts
// on the support path of the host's profile, with the names the modules load by.
TEST_F(CvdbInstall, SupportFolderHoldsLinetypeAndPatternFiles) {
    EXPECT_EQ(cvinstall::SupportFolder(), L"");
    ASSERT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    const std::wstring folder = cvinstall::SupportFolder();
    EXPECT_EQ(folder, L"C:\\Program Files\\Wexmoor\\Corvane 2024\\acad");
    struct Case {
        const wchar_t* file;
        const char* entry;
    };
    for (const Case& c :
         {Case{L"acad.lin", "*ACAD_ISO04W100,"}, Case{L"acad.lin", "*ACAD_ISO15W100,"},
          Case{L"acad.lin", "*DOT,"}, Case{L"acad.pat", "*ANSI31,"}, Case{L"acad.pat", "*SOLID,"}}) {
        std::ifstream in(win::MapPath(folder + L"\\" + c.file), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(std::string("\r\n") + c.entry), std::string::npos) << c.entry;
    }
}

// The support folder goes into the support path of the host's current
// profile, once, where the host is registered; elsewhere there is no profile.
TEST_F(CvdbInstall, SupportFolderJoinsTheHostProfile) {
    const std::wstring profiles = L"Software\\Autodesk\\AutoCAD\\R24.0\\ACAD-7101:407\\Profiles";
    auto profileText = [&](const std::wstring& profile) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (profiles + L"\\" + profile + L"\\General").c_str(), 0, KEY_READ,
                          &key) != ERROR_SUCCESS)
            return std::wstring(L"<no key>");
        wchar_t buffer[512] = {};
        DWORD type = 0, size = sizeof buffer - sizeof(wchar_t);
        RegQueryValueExW(key, L"ACAD", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        return std::wstring(buffer);
    };
    const std::wstring folder = L"C:\\Program Files\\Wexmoor\\Corvane 2024\\acad";

    // No host on the machine: the installation is made without a profile.
    ASSERT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    EXPECT_EQ(profileText(L"<<Unnamed Profile>>"), L"<no key>");

    // The host registered, with a current profile of its own that has a
    // support path: the folder is added once, at the end.
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CURRENT_USER, L"Software\\Autodesk\\AutoCAD\\R24.0", L"CurVer",
                                   L"ACAD-7101:407"));
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CURRENT_USER, profiles, nullptr, L"Mine"));
    ASSERT_TRUE(cvtest::SetRegText(HKEY_CURRENT_USER, profiles + L"\\Mine\\General", L"ACAD", L"D:\\Own"));
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(cvinstall::EnsureDefaultInstallation().outcome,
                  cvinstall::InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(profileText(L"Mine"), L"D:\\Own;" + folder);
    EXPECT_EQ(profileText(L"<<Unnamed Profile>>"), L"<no key>");
}

} // namespace
