// CVINVIMPSETTINGS driven as a user drives it: both paths read on open (the
// defaults written first on a new user), written on OK only, at any length;
// the file chooser; and the edit button, which opens nothing but an
// existing INI file.
#include <cstdio>
#include <string>
#include <vector>

#include "CvdbFixture.h"
#include "cvacaddb/InventorImportDlg.h"
#include "ui/MessageBoxLog.h"
#include "win/Registry.h"
#include "win/ShellState.h"
#include "win/WinFile.h"

namespace invimpdlg {
namespace {

// The tests seed two values under one per-user registry key, play scripted input through the
// command loop and compare what is stored afterwards. Command name, dialog actions, file chooser
// paths and message box answers share a single input queue, so their order in a test must match
// the order in which the program asks. Shell requests and message boxes go to global logs, which
// the fixture empties before each test.
const std::wstring kUser = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
constexpr const wchar_t* kIni = L"InventorImportIniFile";
constexpr const wchar_t* kTmp = L"InventorImportTmpDWGFile";

// Creates the key when it is missing, so a test can store values before the dialog has ever run.
// Type and bytes are passed raw to allow values that are not texts. A failed assertion leaves only
// this helper; the calling test goes on.
void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUser.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
}

void SetText(const wchar_t* name, const std::wstring& text) {
    // The registry counts bytes and the terminator belongs to the text: C:\alt.ini has 10
    // characters, so 11 times sizeof(wchar_t) is written.
    SetValue(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The stored text; "<none>" when missing, "<type N>" when not a text.
std::wstring Stored(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUser.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<none>";
    DWORD type = 0, size = 0;
    std::wstring out = L"<none>";
    // Asks without a buffer first, to learn type and size. An existing empty text comes back as an
    // empty string, which keeps it distinct from a missing value.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        if (type != REG_SZ) {
            out = L"<type " + std::to_wstring(type) + L">";
        } else {
            // One zeroed element more than the stored size, because a registry text need not carry
            // its terminator; the assignment below stops at the first zero.
            std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
            out = data.data();
        }
    }
    RegCloseKey(key);
    return out;
}

// The tests depend on the name and existence of the file; the section line is just filler.
void WriteFile(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"w");
    ASSERT_NE(f, nullptr);
    std::fputs("[Import]\n", f);
    std::fclose(f);
}

class CvdbInventorImport : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        win::ClearShellRequests();
        ui::ClearMessageBoxLog();
    }
    void Run(const std::vector<std::wstring>& actions) {
        m_input.push(L"CVINVIMPSETTINGS");
        for (const std::wstring& a : actions)
            m_input.push(a);
        ed::session().runCommandLoop();
        // A leftover entry means the dialog asked for less than the test scripted, for example
        // because an expected message box never appeared.
        EXPECT_EQ(m_input.remaining(), 0u);
    }
};

TEST_F(CvdbInventorImport, FirstOpenWritesTheDefaultsBeforeShowingThem) {
    ASSERT_EQ(Stored(kTmp), L"<none>");
    // Leaves with cancel, which stores nothing, so values found afterwards must have been written
    // while the dialog opened.
    Run({L"show", L"cancel"});
    const std::wstring tmp = Stored(kTmp);
    EXPECT_NE(tmp.find(L"inv.dwg"), std::wstring::npos) << tmp;
    EXPECT_EQ(Stored(kIni), L""); // the installation has no invimport.ini
    const std::size_t form = Transcript().find(L"[Inventor Import Einstellungen]");
    ASSERT_NE(form, std::wstring::npos) << Transcript();
    // Searches from the form's title onwards, so that an exclamation mark printed earlier cannot
    // fail the placeholder check.
    const std::wstring t = Transcript().substr(form);
    EXPECT_EQ(t.find(L"!"), std::wstring::npos) << "every placeholder replaced:\n" << t;
    EXPECT_NE(t.find(L"\"Temporäre Import DWG-Datei\""), std::wstring::npos) << t;
    EXPECT_NE(t.find(L"<Suchen...>"), std::wstring::npos) << t;
    // The box has to show exactly the path that was stored, not a second default worked out
    // separately.
    EXPECT_NE(t.find(L"= \"" + tmp + L"\""), std::wstring::npos) << t;
}

TEST_F(CvdbInventorImport, OkStoresBothPathsCancelNone) {
    SetText(kIni, L"C:\\alt.ini");
    SetText(kTmp, L"C:\\alt.dwg");
    Run({L"set 1069 C:\\neu.ini", L"set 1067 C:\\neu.dwg", L"cancel"});
    EXPECT_EQ(Stored(kIni), L"C:\\alt.ini");
    EXPECT_EQ(Stored(kTmp), L"C:\\alt.dwg");
    // Starts from the old paths, which the cancelled run left in place. Nothing follows the space
    // after 1067, so that box is set to an empty text.
    Run({L"set 1069 C:\\neu.ini", L"set 1067 ", L"ok"});
    EXPECT_EQ(Stored(kIni), L"C:\\neu.ini");
    EXPECT_EQ(Stored(kTmp), L""); // not validated: an empty path is stored too
}

TEST_F(CvdbInventorImport, ChosenFileFillsTheBoxAndCancelKeepsTheStoredPath) {
    WriteFile(L"C:\\gewaehlt.ini");
    SetText(kIni, L"C:\\alt.ini");
    // The second entry answers the chooser and the third closes the dialog: the chosen path
    // reaches the box but not the registry.
    Run({L"press 1075", L"C:\\gewaehlt.ini", L"cancel"});
    EXPECT_EQ(Stored(kIni), L"C:\\alt.ini");
    // A missing file is refused by the chooser, which asks again.
    Run({L"press 1075", L"C:\\fehlt.ini", L"OK", L"C:\\gewaehlt", L"ok"});
    // The script typed the name without an extension, so the stored path also shows that .ini was
    // added. The OK before it answered the message about the missing file.
    EXPECT_EQ(Stored(kIni), L"C:\\gewaehlt.ini");
}

TEST_F(CvdbInventorImport, PathsRoundTripAtAnyLength) {
    // 3 + 3000 + 4 = 3007 characters, far above MAX_PATH (260), so a fixed path buffer on the way
    // in or out would cut the text and fail the comparison.
    const std::wstring stored = L"C:\\" + std::wstring(3000, L'a') + L".ini";
    SetText(kIni, stored);
    Run({L"ok"});
    EXPECT_EQ(Stored(kIni), stored);
    const std::wstring typed = L"C:\\" + std::wstring(5000, L'b') + L".dwg";
    Run({L"set 1067 " + typed, L"ok"});
    EXPECT_EQ(Stored(kTmp), typed);
    // The INI box was not edited in this run, yet its long path must survive an OK that stores the
    // other one.
    EXPECT_EQ(Stored(kIni), stored);
}

TEST_F(CvdbInventorImport, NoDefaultIsWrittenOverAStoredValue) {
    // A value the getter cannot show as a text: the default is shown in its
    // place, and OK without an edit leaves the stored value alone.
    const DWORD number = 7;
    SetValue(kIni, REG_DWORD, &number, sizeof number);
    SetValue(kTmp, REG_EXPAND_SZ, L"%TEMP%\\x.dwg", static_cast<DWORD>(sizeof(L"%TEMP%\\x.dwg")));
    Run({L"ok"});
    // REG_DWORD is type 4 and REG_EXPAND_SZ type 2. Had OK written the displayed defaults, both
    // would now be REG_SZ and Stored would return their text.
    EXPECT_EQ(Stored(kIni), L"<type 4>");
    EXPECT_EQ(Stored(kTmp), L"<type 2>");
    // An edit is stored.
    Run({L"set 1069 C:\\eigen.ini", L"ok"});
    EXPECT_EQ(Stored(kIni), L"C:\\eigen.ini");
}

TEST_F(CvdbInventorImport, EditOpensOnlyAnExistingIniFile) {
    WriteFile(L"C:\\imp.ini");
    WriteFile(L"C:\\IMP2.INI");
    WriteFile(L"C:\\tool.exe");
    WriteFile(L"C:\\run.bat");
    // A folder with a matching extension: the name alone would pass, so this case needs the check
    // for a real file.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\ordner.ini", nullptr));
    struct Case {
        const wchar_t* path;
        bool opens;
    } cases[] = {{L"C:\\imp.ini", true},      {L"C:\\IMP2.INI", true}, {L"C:\\fehlt.ini", false},
                 {L"C:\\tool.exe", false},    {L"C:\\run.bat", false}, {L"C:\\ordner.ini", false},
                 {L"C:\\imp.ini.exe", false}, {L"notepad.exe", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Run is called once per case within one test, so the clearing in SetUp covers only the
        // first; without this the counts of 1 below would add up.
        win::ClearShellRequests();
        ui::ClearMessageBoxLog();
        std::vector<std::wstring> actions = {std::wstring(L"set 1069 ") + c.path, L"press 1081"};
        // The warning takes its answer from the same queue. Without this entry it would swallow
        // the cancel meant for the dialog.
        if (!c.opens) actions.push_back(L"OK"); // the warning
        actions.push_back(L"cancel");
        Run(actions);
        if (c.opens) {
            ASSERT_EQ(win::ShellRequests().size(), 1u);
            EXPECT_EQ(win::ShellRequests()[0].verb, L"open");
            EXPECT_EQ(win::ShellRequests()[0].file, c.path);
            EXPECT_TRUE(ui::MessageBoxLog().empty());
        } else {
            EXPECT_TRUE(win::ShellRequests().empty());
            ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
            EXPECT_EQ(ui::MessageBoxLog()[0].caption, L"Inventor Import Einstellungen");
        }
        // Asks the check directly as well, so that it and the button cannot drift apart.
        EXPECT_TRUE(CInventorImportDlg::IsEditableIniFile(c.path) == c.opens);
    }
}

} // namespace
} // namespace invimpdlg
