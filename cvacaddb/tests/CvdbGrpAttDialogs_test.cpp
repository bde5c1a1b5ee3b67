// CVGRPATTSETTINGS driven as a user drives it: the group attribute settings
// read on open, the default attribute list edited through its menu, its keys
// and the attribute dialog, and the registry written on OK only.
#include <string>
#include <vector>

#include "cvacaddb/AttDefDlg.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbFixture.h"
#include "cvacaddb/GrpAttSettings.h"
#include "ed/AcEdCommandStack.h"
#include "ui/MessageBoxLog.h"
#include "ui/UiHostCommands.h"
#include "win/Registry.h"

namespace grpattdlg {
namespace {

const std::wstring kUser = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
const std::wstring kAtts = kUser + L"\\DefaultGroupAttributes";

HKEY CreateKey(const std::wstring& path) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

void SetDword(const std::wstring& path, const wchar_t* name, DWORD value) {
    HKEY key = CreateKey(path);
    ASSERT_NE(key, nullptr);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void SetText(const std::wstring& path, const wchar_t* name, const std::wstring& text) {
    HKEY key = CreateKey(path);
    ASSERT_NE(key, nullptr);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// "<none>" when the value is missing or not a number.
std::wstring Dword(const std::wstring& path, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<none>";
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? std::to_wstring(value) : L"<none>";
}

std::wstring Text(const std::wstring& path, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<none>";
    DWORD type = 0, size = 0;
    std::wstring text = L"<none>";
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        text = data.data();
    }
    RegCloseKey(key);
    return text;
}

// The stored default attributes as "name=value/invisible", in subkey order.
std::vector<std::wstring> StoredAttributes() {
    std::vector<std::wstring> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAtts.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256] = {};
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring sub = kAtts + L"\\" + name;
        out.push_back(std::wstring(name) + L"=" + Text(sub, L"Value") + L"/" + Dword(sub, L"Invisible"));
    }
    RegCloseKey(key);
    return out;
}

class CvdbGrpAttDialogs : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        SetDword(kAtts, L"GrpCreateAttRecursive", 0);
        SetDword(kAtts, L"GrpCreateAttLeafs", 5); // any non-zero value ticks the box
        SetDword(kAtts, L"GrpRemoveAttRecursive", 1);
        SetText(kUser, L"KMDJointName", L"Verbindung %s");
        SetText(kAtts + L"\\ZETA", L"Value", L"z");
        SetDword(kAtts + L"\\ZETA", L"Invisible", 0);
        SetText(kAtts + L"\\ALPHA", L"Value", L"a");
        SetDword(kAtts + L"\\ALPHA", L"Invisible", 1);
    }

    // Runs CVGRPATTSETTINGS with these dialog actions.
    void Run(const std::vector<std::wstring>& actions) {
        m_input.push(L"CVGRPATTSETTINGS");
        for (const std::wstring& a : actions)
            m_input.push(a);
        ed::session().runCommandLoop();
        EXPECT_EQ(m_input.remaining(), 0u);
    }

    // Runs these lines (a command and its dialogs' actions).
    void Run0(const std::vector<std::wstring>& lines) {
        for (const std::wstring& l : lines)
            m_input.push(l);
        ed::session().runCommandLoop();
        EXPECT_EQ(m_input.remaining(), 0u);
    }

    std::wstring Flags() const {
        return Dword(kAtts, L"GrpCreateAttRecursive") + L" " + Dword(kAtts, L"GrpCreateAttLeafs") + L" " +
               Dword(kAtts, L"GrpRemoveAttRecursive");
    }
};

TEST_F(CvdbGrpAttDialogs, CommandsFollowTheConversionCommand) {
    // CVLWCONVERT first, the two group dialogs last (the Options commands between).
    const std::vector<AcEdCommand*> all = acedRegCmds->commands(L"CRVNACADDB");
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(std::wstring(all.front()->globalName()), L"CVLWCONVERT");
    EXPECT_EQ(std::wstring(all[all.size() - 2]->globalName()), L"CVGRPATTSETTINGS");
    EXPECT_EQ(std::wstring(all.back()->globalName()), L"CVINVIMPSETTINGS");
    const std::vector<std::wstring> names = {L"CVGRPATTSETTINGS", L"CVINVIMPSETTINGS"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(name);
        AcEdCommand* cmd = acedRegCmds->lookupGlobalCmd(name.c_str());
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(std::wstring(cmd->groupName()), L"CRVNACADDB");
        EXPECT_EQ(std::wstring(cmd->localName()), L"_" + name);
        EXPECT_EQ(cmd->commandFlags(), 3);
    }
}

TEST_F(CvdbGrpAttDialogs, OpensWithCatalogueTextsAndStoredValues) {
    Run({L"show", L"cancel"});
    const std::size_t form = Transcript().find(L"[Corvane-Gruppen Einstellungen]");
    ASSERT_NE(form, std::wstring::npos) << Transcript();
    const std::wstring t = Transcript().substr(form);
    EXPECT_EQ(t.find(L"!"), std::wstring::npos) << "every placeholder replaced:\n" << t;
    EXPECT_NE(t.find(L"[ ] Auch für Untergruppen"), std::wstring::npos) << t;
    EXPECT_NE(t.find(L"[x] Nur für Gruppen ohne Untergruppen"), std::wstring::npos) << t;
    EXPECT_NE(t.find(L"[x] Auch für Untergruppen"), std::wstring::npos) << t;
    EXPECT_NE(t.find(L"= \"Verbindung %s\""), std::wstring::npos) << t;
    EXPECT_NE(t.find(L"Bezeichnung | Wert | Unsichtbar"), std::wstring::npos) << t;
    // Rows in name order; the invisible column in catalogue words.
    const std::size_t alpha = t.find(L"ALPHA | a | Ja");
    const std::size_t zeta = t.find(L"ZETA | z | Nein");
    EXPECT_NE(alpha, std::wstring::npos) << t;
    EXPECT_NE(zeta, std::wstring::npos) << t;
    EXPECT_LT(alpha, zeta);
}

TEST_F(CvdbGrpAttDialogs, OkWritesWhatTheBoxesShow) {
    Run({L"check 1018", L"uncheck 1015", L"set 1024 Element %s", L"ok"});
    EXPECT_EQ(Flags(), L"1 1 0"); // the ticked leaf box stores 1, not the 5 it read
    EXPECT_EQ(Text(kUser, L"KMDJointName"), L"Verbindung %s");
    EXPECT_EQ(Text(kUser, L"KMDElementName"), L"Element %s");
    EXPECT_EQ(Text(kUser, L"KMDAttElementName"), CvMessageText(137)); // the default it showed
    EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"ALPHA=a/1", L"ZETA=z/0"}));
}

TEST_F(CvdbGrpAttDialogs, ListIsEditedThroughMenuKeysAndTheAttributeDialog) {
    Run({// new: the attribute dialog with empty fields
         L"rclick 1028", L"choose 1029", L"show", L"set 1032 MITTE", L"set 1033 m", L"check 1036", L"ok",
         // rows are now ALPHA, MITTE, ZETA; ZETA shows "Nein": its box opens clear, a press ticks it
         L"select 1028 2", L"rclick 1028", L"choose Bearbeiten", L"press 1036", L"set 1033 zz", L"ok",
         // the Delete key removes the selected row
         L"select 1028 0", L"key 1028 Delete", L"ok"});
    EXPECT_NE(Transcript().find(L"[Attributsdefinition]"), std::wstring::npos) << Transcript();
    EXPECT_NE(Transcript().find(L"[ ] Unsichtbar"), std::wstring::npos) << Transcript();
    EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"MITTE=m/1", L"ZETA=zz/1"}));
}

TEST_F(CvdbGrpAttDialogs, CancelWritesNothing) {
    Run({L"check 1018", L"set 1022 anders", L"rclick 1028", L"choose 1029", L"set 1032 NEU", L"ok",
         L"select 1028 0", L"key 1028 Delete", L"cancel"});
    EXPECT_EQ(Flags(), L"0 5 1");
    EXPECT_EQ(Text(kUser, L"KMDJointName"), L"Verbindung %s");
    EXPECT_EQ(Text(kUser, L"KMDElementName"), L"<none>");
    EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"ALPHA=a/1", L"ZETA=z/0"}));
}

TEST_F(CvdbGrpAttDialogs, MenuWithoutSelectionEditsAndDeletesNothing) {
    Run({L"select 1028 -1", L"rclick 1028", L"choose 1031", L"rclick 1028", L"choose 1030", L"ok"});
    EXPECT_EQ(Transcript().find(L"[Attributsdefinition]"), std::wstring::npos);
    EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"ALPHA=a/1", L"ZETA=z/0"}));
}

TEST_F(CvdbGrpAttDialogs, DeletingEveryRowLeavesNoAttributeKeys) {
    Run({L"select 1028 0", L"key 1028 Delete", L"select 1028 0", L"rclick 1028", L"choose 1030", L"ok"});
    EXPECT_TRUE(StoredAttributes().empty());
    EXPECT_EQ(Flags(), L"0 1 1"); // the key and its switches stay
}

// Each attribute is stored as a registry key of its name: a name that cannot
// be one, or that another row has in any case, is refused and the attribute
// dialog stays open.
TEST_F(CvdbGrpAttDialogs, NamesThatCannotBeStoredAreRefused) {
    for (const wchar_t* name : {L"", L"A\\B", L"alpha"}) {
        SCOPED_TRACE(name);
        ui::ClearMessageBoxLog();
        Run({L"rclick 1028", L"choose 1029", std::wstring(L"set 1032 ") + name, L"set 1033 x", L"ok", L"OK",
             L"cancel", L"ok"});
        ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
        EXPECT_EQ(ui::MessageBoxLog()[0].caption, L"Attributsdefinition");
        EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"ALPHA=a/1", L"ZETA=z/0"}));
    }
    // A row keeps its own name when it is edited; renaming onto another row is refused.
    ui::ClearMessageBoxLog();
    Run({L"select 1028 0", L"rclick 1028", L"choose 1031", L"set 1033 b", L"ok", L"select 1028 1",
         L"rclick 1028", L"choose 1031", L"set 1032 Alpha", L"ok", L"OK", L"set 1032 BETA", L"ok", L"ok"});
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"ALPHA=b/1", L"BETA=z/0"}));
}

// The Options tab's group attribute button opens the dialog that edits and
// stores the settings, its Inventor button the import settings.
TEST_F(CvdbGrpAttDialogs, OptionsTabButtonsOpenTheSettingsDialogs) {
    ui::RegisterHostCommands();
    Run0({L"CVOPTIONS", L"press 1054", L"check 1018", L"set 1026 Teil %s", L"ok", L"press 1060",
          L"set 1069 C:\\tab.ini", L"ok", L"cancel"});
    EXPECT_EQ(Flags(), L"1 1 1");
    EXPECT_EQ(Text(kUser, L"KMDAttElementName"), L"Teil %s");
    EXPECT_EQ(Text(kUser, L"InventorImportIniFile"), L"C:\\tab.ini");
    EXPECT_EQ(StoredAttributes(), (std::vector<std::wstring>{L"ALPHA=a/1", L"ZETA=z/0"}));
}

TEST_F(CvdbGrpAttDialogs, NamesStopAt128TypedCharactersAndLongerStoredOnesSurvive) {
    const std::wstring stored(300, L'S');
    SetText(kUser, L"KMDAttElementName", stored);
    const std::wstring typed(200, L'T');
    Run({L"set 1024 " + typed, L"rclick 1028", L"choose 1029", L"set 1032 " + typed, L"set 1033 " + typed,
         L"ok", L"ok"});
    EXPECT_EQ(Text(kUser, L"KMDElementName"), typed.substr(0, 128));
    EXPECT_EQ(Text(kUser, L"KMDAttElementName"), stored);
    const std::wstring t128 = typed.substr(0, 128);
    EXPECT_EQ(StoredAttributes(),
              (std::vector<std::wstring>{L"ALPHA=a/1", t128 + L"=" + t128 + L"/0", L"ZETA=z/0"}));
}

} // namespace
} // namespace grpattdlg
