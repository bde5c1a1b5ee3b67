// The stored settings: defaults, what a read refuses, the full write, and
// the symbol folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FilePage.h"
#include "GedBar.h"
#include "GedConfiguration.h"
#include "GedFixture.h"
#include "ui/DialogDriver.h"
#include "win/Registry.h"
#include "win/WinFile.h"

namespace {

// Checks the settings from both ends: raw values are planted in the registry and read through
// CCrvnGedConfiguration, and what a save leaves there is read back with plain registry calls.
// PutRaw can store a type and size that do not match, which is how the refusals are provoked. The
// last test goes through the settings dialog instead, feeding it lines from the fixture's input
// queue. Each test inherits a loaded palette from GedTest, whose bar has its own configuration
// object beside the local ones made here.
const wchar_t* const kGroupsKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\GED\\Groups";
const wchar_t* const kFilesKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\GED\\Files";
const wchar_t* const kProductKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";

// The size is in bytes and is stored as given, along with any type, so a caller can plant a value
// that is cut short or too wide. The key is created when it does not exist yet.
void PutRaw(const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutText(const wchar_t* path, const wchar_t* name, DWORD type, const std::wstring& text,
             bool terminator) {
    // c_str() has a terminator behind the text in any case; the flag only decides whether the
    // stored size includes it.
    PutRaw(path, name, type, text.c_str(),
           static_cast<DWORD>((text.size() + (terminator ? 1 : 0)) * sizeof(wchar_t)));
}

using SettingsTest = GedTest;

TEST_F(SettingsTest, AFirstStartUsesTheDefaultsAndTheBarWritesAllValuesWhenItCloses) {
    CCrvnGedConfiguration c;
    c.Load();
    EXPECT_EQ(c.m_visibleAtStart, 1u);
    EXPECT_EQ(c.m_dblclickActual, 1u);
    EXPECT_EQ(c.m_dblclickHighlight, 0u);
    EXPECT_EQ(c.m_dblclickZoom, 0u);
    EXPECT_EQ(c.m_autoSelect, 1u);
    EXPECT_EQ(c.m_zoomFrame, 10u);
    EXPECT_EQ(c.m_zoomFramePosNr, 50u);
    EXPECT_EQ(c.m_zoomFramePartRef, 50u);
    EXPECT_EQ(c.m_middleMouseAction, L"Zoomen");
    EXPECT_EQ(c.m_baseFolder, L"C:\\");
    EXPECT_EQ(c.m_onlyFoldersWithFiles, 0u);
    EXPECT_EQ(c.m_checkTvxExtension, 1u);

    // Unloading destroys the bar, which saves every value of the three keys.
    acrxDynamicLinker->unloadModule(L"CRVNcvged18");
    struct Value {
        const wchar_t* key;
        const wchar_t* name;
    };
    const Value values[] = {
        {L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\GED", L"VisibleAtStart"},
        {kGroupsKey, L"DblclickActual"},
        {kGroupsKey, L"DblclickHighlight"},
        {kGroupsKey, L"DblclickZoom"},
        {kGroupsKey, L"AutoSelect"},
        {kGroupsKey, L"ZoomFrame"},
        {kGroupsKey, L"ZoomFramePosNr"},
        {kGroupsKey, L"ZoomFramePartRef"},
        {kGroupsKey, L"MiddleMouseAction"},
        {kFilesKey, L"BaseFolder"},
        {kFilesKey, L"OnlyFoldersWithFiles"},
        {kFilesKey, L"CheckTvxExtension"},
    };
    for (const Value& v : values) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, v.key, 0, KEY_READ, &key), ERROR_SUCCESS) << v.key;
        // With no buffers passed, the call only tells whether the value exists; its content is not
        // compared.
        EXPECT_EQ(RegQueryValueExW(key, v.name, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS) << v.name;
        RegCloseKey(key);
    }
}

TEST_F(SettingsTest, AStoredTextIsTakenOnlyWhenItIsSoundAndFitsItsBuffer) {
    struct Case {
        const char* what;
        DWORD type;
        std::wstring text;
        bool terminator;
        int oddBytes; // bytes cut from the end
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"plain text", REG_SZ, L"D:\\Symbole", true, 0, L"D:\\Symbole"},
        {"expandable, taken as stored", REG_EXPAND_SZ, L"%SYM%\\x", true, 0, L"%SYM%\\x"},
        {"empty value", REG_SZ, L"", true, 0, L""},
        {"a number", REG_DWORD, L"", false, 0, L"C:\\"},
        {"no terminator", REG_SZ, L"D:\\abc", false, 0, L"C:\\"},
        {"odd size", REG_SZ, L"D:\\abc", true, 1, L"C:\\"},
        {"longer than its buffer", REG_SZ, std::wstring(300, L'a'), true, 0, L"C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before stored, so that no case can pass on an older value.
        RegDeleteKeyW(HKEY_CURRENT_USER, kFilesKey);
        if (c.type == REG_DWORD) {
            const DWORD v = 7;
            PutRaw(kFilesKey, L"BaseFolder", REG_DWORD, &v, sizeof(v));
        } else {
            const DWORD size =
                static_cast<DWORD>((c.text.size() + (c.terminator ? 1 : 0)) * sizeof(wchar_t)) -
                static_cast<DWORD>(c.oddBytes);
            PutRaw(kFilesKey, L"BaseFolder", c.type, c.text.c_str(), size);
        }
        CCrvnGedConfiguration config;
        config.Load();
        EXPECT_EQ(config.m_baseFolder, c.expected);
    }
}

TEST_F(SettingsTest, ANumberIsTakenOnlyAsAFourByteDword) {
    const DWORD zoom = 25;
    PutRaw(kGroupsKey, L"ZoomFrame", REG_DWORD, &zoom, sizeof(zoom));
    // Eight bytes under the type REG_DWORD: the type fits but the size does not, so the default 50
    // stays, not 3.
    const unsigned long long wide = 3;
    PutRaw(kGroupsKey, L"ZoomFramePosNr", REG_DWORD, &wide, sizeof(wide));
    // The text 0 is not converted to a number; were it taken, AutoSelect would be 0 and not its
    // default 1.
    PutText(kGroupsKey, L"AutoSelect", REG_SZ, L"0", true);
    CCrvnGedConfiguration c;
    c.Load();
    EXPECT_EQ(c.m_zoomFrame, 25u);
    EXPECT_EQ(c.m_zoomFramePosNr, 50u);
    EXPECT_EQ(c.m_autoSelect, 1u);
}

// A stored value the read refuses stays as stored through the save, unless
// the user changed its setting since.
TEST_F(SettingsTest, ASaveKeepsARefusedValueThatTheUserDidNotChange) {
    const std::wstring folder = std::wstring(300, L'a');
    PutText(kFilesKey, L"BaseFolder", REG_SZ, folder, true);
    PutText(kGroupsKey, L"AutoSelect", REG_SZ, L"0", true);
    PutText(kGroupsKey, L"ZoomFrame", REG_SZ, L"25", true);
    CCrvnGedConfiguration c;
    c.Load();
    ASSERT_EQ(c.m_baseFolder, L"C:\\");
    // The refused text 25 left the default 10 in memory. Setting 30 makes the value differ from
    // what Load left, so the save replaces the text with a number, while AutoSelect, still at its
    // default, keeps its stored text.
    c.m_zoomFrame = 30; // changed in the settings dialog
    c.Save();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kFilesKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // 400 characters leave room for the 300 stored and their terminator.
    std::vector<wchar_t> text(400);
    DWORD type = 0, size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    ASSERT_EQ(
        RegQueryValueExW(key, L"BaseFolder", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::wstring(text.data()), folder);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kGroupsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // The query before overwrote size with the bytes it returned, so it must be set to the full
    // buffer again before each call.
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    ASSERT_EQ(
        RegQueryValueExW(key, L"AutoSelect", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(text.data()), L"0");
    DWORD zoom = 0;
    size = sizeof(zoom);
    ASSERT_EQ(RegQueryValueExW(key, L"ZoomFrame", nullptr, &type, reinterpret_cast<BYTE*>(&zoom), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << "a changed setting is written";
    EXPECT_EQ(zoom, 30u);
}

TEST_F(SettingsTest, StoringASymbolRemembersItsFolderWithTheFinalBackslash) {
    EXPECT_EQ(GetSymbolPath(), L"");
    SetSymbolPath(L"C:\\Symbole\\Motor.dwg");
    EXPECT_EQ(GetSymbolPath(), L"C:\\Symbole\\");
    // A name without a folder leaves the remembered folder as it was.
    SetSymbolPath(L"ohne-ordner.dwg");
    EXPECT_EQ(GetSymbolPath(), L"C:\\Symbole\\");
    // The missing terminator makes the stored text unusable, and the answer is empty, not the
    // folder remembered before.
    PutText(kProductKey, L"SymbolPath", REG_SZ, L"D:\\x\\", false);
    EXPECT_EQ(GetSymbolPath(), L"");
}

} // namespace

namespace {

TEST_F(SettingsTest, TheSettingsDialogChangesTheBarAndRebuildsTheFileTreeOnlyForItsFileSettings) {
    CreateDirectoryW(L"C:\\Sym", nullptr);
    CGedBar* bar = Ged()->Bar();
    CFilePage* files = Ged()->FilePage();
    // Asks for the root item anew on each call, because a rebuilt tree may no longer have the old
    // handle.
    const auto root = [&] { return files->Tree().GetItemText(files->Tree().GetRootItem()); };
    EXPECT_EQ(root(), CString(L"C:\\"));
    // The dialog takes its lines from m_input while the button press is still running, so they
    // must be pushed before this is called, and the last one has to close the dialog.
    const auto press = [&] {
        std::wstring error;
        EXPECT_TRUE(ui::Perform(bar->m_hWnd, L"press 204", &error)) << error;
    };
    // Control 211 is the zoom on double click and 208 the zoom margin. Neither concerns the files,
    // so the root stays C:\.
    m_input.push(L"check 211");
    m_input.push(L"set 208 25");
    m_input.push(L"ok");
    press();
    EXPECT_EQ(bar->Settings().m_dblclickZoom, 1u);
    EXPECT_EQ(bar->Settings().m_zoomFrame, 25u);
    EXPECT_EQ(root(), CString(L"C:\\"));
    // A margin out of range keeps the dialog open; cancelled, nothing changes.
    m_input.push(L"set 208 5000");
    // The first ok is refused because of the margin, OK answers the message, and cancel then
    // closes the dialog with the margin still at 25.
    m_input.push(L"ok");
    m_input.push(L"OK");
    m_input.push(L"cancel");
    press();
    EXPECT_EQ(bar->Settings().m_zoomFrame, 25u);
    // A new base folder rebuilds the file tree.
    m_input.push(L"tab 1");
    // Control 205 is on the dialog's second page, so tab 1 has to come before it.
    m_input.push(L"set 205 C:\\Sym");
    m_input.push(L"ok");
    press();
    EXPECT_EQ(bar->Settings().m_baseFolder, L"C:\\Sym");
    EXPECT_EQ(root(), CString(L"C:\\Sym"));
}

} // namespace
