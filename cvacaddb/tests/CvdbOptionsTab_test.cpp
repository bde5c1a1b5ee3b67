// The product's tab of the host's Options dialog and the dialogs it opens,
// driven as a user drives them through CVOPTIONS and OPTIONS: what each
// shows, what OK stores in the registry and what Cancel leaves.
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

#include "cvacaddb/CRVNInputPointFilter.h"
#include "cvacaddb/CvAcadDbApp.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvTab.h"
#include "CvdbFixture.h"
#include "cvacaddb/EditorReactor.h"
#include "ed/AcEdCommandStack.h"
#include "testsupport/ResetHooks.h"
#include "ui/MessageBoxLog.h"
#include "ui/ResourceTable.h"
#include "ui/Resources.h"
#include "ui/UiHostCommands.h"
#include "win/Registry.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace optionstab {

// CVOPTIONS changes the tab that later dialogs start on. Without this reset
// StartTabFollowsCvOptions could find the product's tab first, because another test ran before it.
const cvtest::Reset kOptionsFlag([] { CvResetOptionsTabForTests(); });

constexpr const wchar_t* kUserKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
// Used below HKEY_LOCAL_MACHINE for the installation's Location, while kUserKey is used below
// HKEY_CURRENT_USER for what the dialogs store.
constexpr const wchar_t* kProductKey = L"SOFTWARE\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";

// A null subkey means the user key itself; L"Keys" gives the path ending in 5.30\Keys.
std::wstring Key(const wchar_t* subkey) {
    return subkey ? std::wstring(kUserKey) + L"\\" + subkey : std::wstring(kUserKey);
}

// Gives nullopt for a missing key, a missing value and a value of another type alike, so a stored
// 0 stays distinct from nothing stored.
std::optional<DWORD> ReadDword(const wchar_t* subkey, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

std::optional<std::wstring> ReadText(HKEY hive, const std::wstring& keyPath, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer the query returns only the type and the size in bytes, which the second query
    // below needs for its buffer.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) {
        RegCloseKey(key);
        return std::nullopt;
    }
    // One character more than stored, all zero, so that wcslen finds an end even when the stored
    // text has no terminator. "TA" with its terminator is 3 characters, the buffer gets 4, and the
    // resize brings it back to 2.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
    RegCloseKey(key);
    text.resize(std::wcslen(text.c_str()));
    return text;
}

void WriteDword(const wchar_t* subkey, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    // A fatal assertion leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key(subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void WriteText(HKEY hive, const std::wstring& keyPath, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // REG_SZ sizes are in bytes and include the terminator, hence the + 1 before the
    // multiplication.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

class CvdbOptionsTab : public CvdbTest {
protected:
    // The module stays unloaded in SetUp, so that a test can put registry values and files in
    // place before it calls LoadModule().
    CvdbOptionsTab() { m_loadOnSetUp = false; }
    void SetUp() override {
        CvdbTest::SetUp();
        ui::RegisterHostCommands();
        ui::ClearMessageBoxLog();
    }
    // The lines of one command and the dialogs it opens.
    void Run(std::initializer_list<const wchar_t*> lines) {
        // Everything is queued before the loop starts, because the dialogs are answered from the
        // same input as the command line. Lines a test pushed into m_input itself beforehand come
        // first.
        for (const wchar_t* l : lines)
            m_input.push(l);
        ed::session().runCommandLoop();
    }
    // Gives an empty text when no box was shown, so it can be used in a failure message without a
    // check.
    static std::wstring LastBoxText() {
        return ui::MessageBoxLog().empty() ? std::wstring() : ui::MessageBoxLog().back().text;
    }
};

TEST_F(CvdbOptionsTab, CommandsFollowCvLwConvertInOrder) {
    ASSERT_TRUE(LoadModule());
    const std::vector<AcEdCommand*> commands = acedRegCmds->commands(L"CRVNACADDB");
    // Further commands may follow these three; the assertion keeps the indexing below within
    // bounds.
    ASSERT_GE(commands.size(), 3u);
    const wchar_t* names[] = {L"CVLWCONVERT", L"CVOPTIONS", L"CVPROPSETTINGS"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::wstring(commands[i]->globalName()), names[i]);
        EXPECT_EQ(std::wstring(commands[i]->localName()), std::wstring(L"_") + names[i]);
        EXPECT_EQ(commands[i]->commandFlags(), 3);
    }
}

// The templates are kept under the instance the module was attached with.
TEST_F(CvdbOptionsTab, TemplatesLiveUnderTheModulesInstance) {
    ASSERT_TRUE(LoadModule());
    ASSERT_NE(CvModuleInstance(), nullptr);
    // FindDialog takes only an id, so the override decides whose templates are searched; it has to
    // stay in scope for all the lookups in this test.
    CAcModuleResourceOverride use(CvModuleInstance());
    struct Expected {
        UINT id;
        int cx, cy;
        bool child;
        std::size_t controls;
    };
    // Each entry gives the id, width, height, child flag and number of controls. Only 2003 is a
    // child, being the page inside the host's dialog; the other four are dialogs of their own.
    for (const Expected& e : {Expected{2003, 401, 232, true, 24}, Expected{2004, 177, 111, false, 8},
                              Expected{2009, 287, 183, false, 8}, Expected{2010, 240, 141, false, 27},
                              Expected{2011, 212, 135, false, 11}}) {
        const ui::DialogTemplate* t = ui::FindDialog(e.id);
        ASSERT_NE(t, nullptr) << e.id;
        EXPECT_EQ(t->cx, e.cx) << e.id;
        EXPECT_EQ(t->cy, e.cy) << e.id;
        EXPECT_EQ(t->child, e.child) << e.id;
        EXPECT_EQ(t->font, L"MS Sans Serif");
        EXPECT_EQ(t->controls.size(), e.controls) << e.id;
    }
    // The tab's hidden box and its Tarvix path box.
    for (const ui::ControlTemplate& c : ui::FindDialog(2003)->controls) {
        if (c.id == 1038) {
            EXPECT_EQ(c.kind, ui::ControlKind::CheckBox);
            EXPECT_TRUE(c.hidden);
            EXPECT_EQ(c.text, L"!DWG-Datei erzeugen");
        }
        if (c.id == 1037) {
            EXPECT_EQ(c.kind, ui::ControlKind::Edit);
            EXPECT_EQ(std::vector<int>({c.x, c.y, c.cx, c.cy}), std::vector<int>({15, 132, 170, 14}));
        }
    }
}

// The Options dialog starts on the host's first tab until a CVOPTIONS ran;
// from then on on the product's tab.
TEST_F(CvdbOptionsTab, StartTabFollowsCvOptions) {
    ASSERT_TRUE(LoadModule());
    // "show" writes the tabs to the transcript with a star behind the active one's index, so 0*
    // means the host's first tab and 1* the product's.
    Run({L"OPTIONS", L"show", L"cancel"});
    EXPECT_NE(Transcript().find(L"0* \"Files\" 1 \"Corvane 2024\""), std::wstring::npos) << Transcript();
    // Cleared so that the searches below cannot match the output of the previous dialog.
    ed::session().clearTranscript();
    Run({L"CVOPTIONS", L"show", L"cancel"});
    EXPECT_NE(Transcript().find(L"0 \"Files\" 1* \"Corvane 2024\""), std::wstring::npos) << Transcript();
    // The page shows the catalogue's texts, not the placeholders.
    for (const wchar_t* text : {L"Anzahl Linientypmuster:", L"Tarvix-Konvertierung", L"Gruppen-Attribute",
                                L"Corvane 2024 automatisch laden", L"Inventor"})
        EXPECT_NE(Transcript().find(text), std::wstring::npos) << text;
    // Texts in the template can start with an exclamation mark, as "!DWG-Datei erzeugen" does. A
    // quote followed by that mark would be such a text shown without its replacement.
    EXPECT_EQ(Transcript().find(L"\"!"), std::wstring::npos) << Transcript();
    ed::session().clearTranscript();
    // Plain OPTIONS again: the start tab now differs from the first run although both dialogs were
    // cancelled.
    Run({L"OPTIONS", L"show", L"cancel"});
    EXPECT_NE(Transcript().find(L"1* \"Corvane 2024\""), std::wstring::npos) << Transcript();
    EXPECT_EQ(ed::session().errorCount(), 0);
}

TEST_F(CvdbOptionsTab, OkStoresTheValuesCancelNothing) {
    // Seeded with a value other than the 4 typed below, so that Cancel can be seen to keep an
    // existing value; CenterAxisPct has none and must stay missing.
    WriteDword(nullptr, L"LTScalePatterns", 3);
    ASSERT_TRUE(LoadModule());
    const std::initializer_list<const wchar_t*> edits = {L"CVOPTIONS",    L"set 1043 4", L"set 1045 20",
                                                         L"set 1047 100", L"check 1048", L"check 1050"};
    // Run() adds its closing line behind these, so both rounds type the same edits and differ only
    // in "cancel" or "ok".
    for (const wchar_t* l : edits)
        m_input.push(l);
    Run({L"cancel"});
    EXPECT_EQ(ReadDword(nullptr, L"LTScalePatterns"), 3u);
    EXPECT_EQ(ReadDword(nullptr, L"CenterAxisPct"), std::nullopt);
    // Cancel must leave the running objects alone as well as the registry: neither the input
    // filter nor the editor reactor may have taken the checked boxes.
    EXPECT_FALSE(TheCRVNInputPointFilter()->GetShowGroupNames());
    EXPECT_EQ(EditorReactor::TheEditorReactor()->GetUseCorvaneScale(), 0);

    for (const wchar_t* l : edits)
        m_input.push(l);
    Run({L"ok"});
    EXPECT_EQ(ReadDword(nullptr, L"LTScalePatterns"), 4u);
    EXPECT_EQ(ReadDword(nullptr, L"CenterAxisPct"), 20u);
    EXPECT_EQ(ReadDword(nullptr, L"MaxEchoEntities"), 100u);
    EXPECT_EQ(ReadDword(nullptr, L"UseCorvaneScaleForACAD"), 1u);
    EXPECT_EQ(EditorReactor::TheEditorReactor()->GetUseCorvaneScale(), 1);
    // None of the edits is meant for this value: OK also writes boxes left unchecked, as 0.
    EXPECT_EQ(ReadDword(nullptr, L"AutoDwgSave"), 0u);
    // The cursor aid's flags change at once and are not written.
    EXPECT_TRUE(TheCRVNInputPointFilter()->GetShowGroupNames());
    EXPECT_FALSE(TheCRVNInputPointFilter()->GetShowCoordinates());
    EXPECT_EQ(ReadDword(nullptr, L"ShowCorvaneGroupnames"), std::nullopt);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

// A number out of range at the host's OK is reported and not stored; the
// other values are, and the dialog closes.
TEST_F(CvdbOptionsTab, OutOfRangeAtOkIsReportedAndNotStored) {
    ASSERT_TRUE(LoadModule());
    // 9 lies above the limit of 5, 20 is valid and x is no number. The two empty lines after "ok"
    // answer the two message boxes.
    Run({L"CVOPTIONS", L"set 1043 9", L"set 1045 20", L"set 1047 x", L"ok", L"", L""});
    // Each number out of range is reported.
    ASSERT_EQ(ui::MessageBoxLog().size(), 2u);
    // The boxes come in the order of the entries: first the 9, then the x, which the last box text
    // below belongs to.
    EXPECT_NE(ui::MessageBoxLog()[0].text.find(L"0 und 5"), std::wstring::npos)
        << ui::MessageBoxLog()[0].text;
    // Not a number: the message names the range the box takes, 0 among it.
    EXPECT_EQ(LastBoxText(), L"Bitte eine ganze Zahl zwischen 0 und 500 eingeben.");
    // The rejected 9 is dropped, not cut down to 5, and the default is not written in its place.
    EXPECT_EQ(ReadDword(nullptr, L"LTScalePatterns"), std::nullopt);
    EXPECT_EQ(ReadDword(nullptr, L"CenterAxisPct"), 20u);
    EXPECT_EQ(ReadDword(nullptr, L"MaxEchoEntities"), std::nullopt);
    EXPECT_EQ(ReadDword(nullptr, L"UseCorvaneScaleForACAD"), 0u);
}

// A stored Tarvix folder longer than the box takes survives OK; an edited
// one is stored; the folder browser fills the box.
TEST_F(CvdbOptionsTab, TarvixPathIsWrittenOnlyWhenEdited) {
    // 603 characters with the drive. Writing the box's own content back at OK would leave a
    // shortened path in the registry.
    const std::wstring longPath = L"C:\\" + std::wstring(600, L'x');
    WriteText(HKEY_CURRENT_USER, kUserKey, L"TarvixPath", longPath);
    ASSERT_TRUE(LoadModule());
    Run({L"CVOPTIONS", L"ok"});
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kUserKey, L"TarvixPath"), longPath);
    EXPECT_TRUE(ui::MessageBoxLog().empty());

    Run({L"CVOPTIONS", L"set 1037 C:\\tvx", L"ok"});
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kUserKey, L"TarvixPath"), L"C:\\tvx");

    ASSERT_TRUE(CreateDirectoryW(L"C:\\work", nullptr));
    // "press 1040" opens the folder browser, which takes the next line as its answer; "ok" then
    // goes to the Options dialog.
    Run({L"CVOPTIONS", L"press 1040", L"C:\\work", L"ok"});
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kUserKey, L"TarvixPath"), L"C:\\work");
    // A cancelled browser leaves the box as it was.
    Run({L"CVOPTIONS", L"press 1040", L"^C", L"ok"});
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kUserKey, L"TarvixPath"), L"C:\\work");
}

// The configurator starts with its path as the program and the quoted path
// as its command line, also below a Location without its backslash; a
// missing one is reported with the command line.
TEST_F(CvdbOptionsTab, ConfiguratorStartsBelowTheInstallation) {
    WriteText(HKEY_LOCAL_MACHINE, kProductKey, L"Location", L"C:\\Tools\\Corvane");
    // CreateDirectoryW makes only the last part of a path, so each level is created in turn,
    // parents first.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Tools", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Tools\\Corvane", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Tools\\Corvane\\bin", nullptr));
    // The module uses the Windows path, while fopen, chmod and the shell need the real file behind
    // it, which MapPath gives.
    const std::string program = win::MapPath(L"C:\\Tools\\Corvane\\bin\\tvx2dwgconfig.exe").string();
    const std::string marker = win::MapPath(L"C:\\Tools\\ran.txt").string();
    FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A shell script takes the program's place and writes the command line it was started with
    // into the marker file. The doubled percent sign leaves a plain %s for the shell's printf.
    std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$CORVANE_COMMAND_LINE\" > '%s'\n", marker.c_str());
    std::fclose(f);
    ::chmod(program.c_str(), 0755);
    ASSERT_TRUE(LoadModule());
    // The stored Location ends in "Corvane" without a backslash, so the one before "bin" must have
    // been added.
    EXPECT_EQ(CCvTab::ConfiguratorPath(TheConfigMgr()->ProductInstPath()),
              L"C:\\Tools\\Corvane\\bin\\tvx2dwgconfig.exe");

    Run({L"CVOPTIONS", L"press 1039", L"cancel"});
    EXPECT_TRUE(ui::MessageBoxLog().empty()) << LastBoxText();
    f = std::fopen(marker.c_str(), "r");
    ASSERT_NE(f, nullptr) << "the configurator did not run";
    char line[512] = {};
    std::fgets(line, sizeof line, f);
    std::fclose(f);
    // The quotes belong to the command line; the newline at the end comes from the script's
    // printf.
    EXPECT_EQ(std::string(line), "\"C:\\Tools\\Corvane\\bin\\tvx2dwgconfig.exe\"\n");

    ::unlink(program.c_str());
    // The program file is gone now, so the same button fails; the empty line answers the error box
    // before "cancel" closes the dialog.
    Run({L"CVOPTIONS", L"press 1039", L"", L"cancel"});
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog().back().text,
              L"Startet nicht:\n\"C:\\Tools\\Corvane\\bin\\tvx2dwgconfig.exe\"");
    EXPECT_EQ(ui::MessageBoxLog().back().caption, L"Tarvix-DWG-Konfigurator");
    EXPECT_TRUE(ui::MessageBoxLog().back().type & MB_ICONERROR);
}

TEST_F(CvdbOptionsTab, KeysDialogKeepsAndLimitsTheLetters) {
    WriteText(HKEY_CURRENT_USER, Key(L"Keys"), L"TrimAbsolute", L"TA");
    WriteText(HKEY_CURRENT_USER, Key(L"Keys"), L"TrimRelative", L"TR");
    WriteText(HKEY_CURRENT_USER, Key(L"Keys"), L"Length", L"LEN"); // longer than the box takes
    ASSERT_TRUE(LoadModule());
    // "ok" closes the keys dialog and "cancel" the Options dialog around it, so what is found
    // below was not stored by the outer OK.
    Run({L"CVOPTIONS", L"press 1057", L"ok", L"cancel"});
    EXPECT_TRUE(ui::MessageBoxLog().empty()) << LastBoxText();
    // The three letters do not fit the box, yet an OK without an edit keeps them whole and reports
    // nothing.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, Key(L"Keys"), L"Length"), L"LEN");
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, Key(L"Keys"), L"TrimAbsolute"), L"TA");
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, Key(L"Keys"), L"TrimRelative"), L"TR");
    // No value was seeded for Angle, so W is a default that has been written to the registry.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, Key(L"Keys"), L"Angle"), L"W");

    // Three characters cannot be typed; Cancel in the dialog stores nothing.
    Run({L"CVOPTIONS", L"press 1057", L"set 1056 ABC", L"ok", L"press 1057", L"set 1084 Q", L"cancel",
         L"ok"});
    // The box takes two characters: ABC arrives as AB.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, Key(L"Keys"), L"RelativeX"), L"AB");
    // The Q typed in the second keys dialog was cancelled there, and the final "ok" of the Options
    // dialog does not bring it back.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, Key(L"Keys"), L"Radius"), L"R");
}

TEST_F(CvdbOptionsTab, CoordTableChecksItsRanges) {
    ASSERT_TRUE(LoadModule());
    // 0 lines: the range message, nothing stored, the dialog stays open.
    Run({L"CVOPTIONS", L"press 1055", L"set 1059 0", L"set 1065 7", L"ok", L"", L"cancel", L"cancel"});
    // One box only, for the 0. The empty line answered it, the first "cancel" closed the table's
    // dialog, still open, and the second the Options dialog.
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_NE(LastBoxText().find(L"1 und 500"), std::wstring::npos) << LastBoxText();
    EXPECT_EQ(ReadDword(L"CoordTable", L"Lines"), std::nullopt);
    // The 7 was valid but is not stored either: here one number out of range holds back the whole
    // dialog, unlike OK on the Options tab, which stores the others.
    EXPECT_EQ(ReadDword(L"CoordTable", L"HeightFac"), std::nullopt);

    Run({L"CVOPTIONS", L"press 1055", L"set 1059 20", L"set 1065 7", L"ok", L"cancel"});
    // Stored by the table dialog's own OK, although the Options dialog is cancelled afterwards.
    EXPECT_EQ(ReadDword(L"CoordTable", L"Lines"), 20u);
    EXPECT_EQ(ReadDword(L"CoordTable", L"HeightFac"), 7u);
}

TEST_F(CvdbOptionsTab, LoadDialogSetsOnlyTheProxyBit) {
    // 9 is binary 1001. Button 1001 clears the lowest bit and leaves 8, button 1000 sets it again
    // and gives 9; the bit worth 8 must survive both.
    WriteDword(nullptr, L"LOADCTRLS", 9);
    ASSERT_TRUE(LoadModule());
    Run({L"CVOPTIONS", L"press 1053", L"press 1001", L"ok", L"cancel"});
    EXPECT_EQ(ReadDword(nullptr, L"LOADCTRLS"), 8u);
    Run({L"CVOPTIONS", L"press 1053", L"press 1000", L"cancel", L"cancel"});
    // Button 1000 was pressed but the dialog cancelled, so the 8 from the step before stays.
    EXPECT_EQ(ReadDword(nullptr, L"LOADCTRLS"), 8u);
    Run({L"CVOPTIONS", L"press 1053", L"press 1000", L"ok", L"cancel"});
    EXPECT_EQ(ReadDword(nullptr, L"LOADCTRLS"), 9u);
}

} // namespace optionstab
