// CVPROPSETTINGS driven as a user drives it: the five boxes show the bits of
// ACTPROPSMASK, OK stores them, Cancel stores nothing.
#include <optional>

#include "CvdbFixture.h"
#include "ui/MessageBoxLog.h"
#include "ui/UiHostCommands.h"
#include "win/Registry.h"

namespace propsettings {

constexpr const wchar_t* kUserKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";

// Gives nullopt when the key or the value is missing or the value is no REG_DWORD, so that
// "nothing stored" stays distinct from a stored 0.
std::optional<DWORD> StoredMask() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG rc =
        RegQueryValueExW(key, L"ACTPROPSMASK", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

// Creates the key if it is missing. ASSERT_EQ needs a function returning void, and on failure it
// leaves only this helper, not the calling test.
void StoreMask(DWORD mask) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(key, L"ACTPROPSMASK", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mask), sizeof mask);
    RegCloseKey(key);
}

class CvdbPropSettings : public CvdbTest {
protected:
    // The command and all dialog actions are queued first, because the loop then runs the command
    // and the dialog on the same input.
    void Run(std::initializer_list<const wchar_t*> actions) {
        m_input.push(L"CVPROPSETTINGS");
        for (const wchar_t* a : actions)
            m_input.push(a);
        ed::session().runCommandLoop();
    }
};

TEST_F(CvdbPropSettings, OkStoresTheBoxesCancelStoresNothing) {
    struct Case {
        std::optional<DWORD> stored;
        std::initializer_list<const wchar_t*> actions;
        std::optional<DWORD> after;
    };
    // The expected masks follow from the bits: box 1010 is worth 2, so 31 without it is 29. Box
    // 1013 is worth 16, so 5 with both ticked gives 5+2+16 = 23.
    const Case cases[] = {
        {std::nullopt, {L"uncheck 1010", L"ok"}, 29u}, // missing: all five ticked
        {0xFFu, {L"ok"}, 31u},                         // unknown high bits go
        {31u,
         {L"uncheck 1009", L"uncheck 1010", L"uncheck 1011", L"uncheck 1012", L"uncheck 1013", L"ok"},
         0u},
        {5u, {L"check 1010", L"check 1013", L"ok"}, 23u},
        {5u, {L"check 1010", L"cancel"}, 5u},
        {std::nullopt, {L"uncheck 1009", L"cancel"}, std::nullopt},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        // The value of the previous case is removed first; a case with nullopt relies on its
        // absence.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"ACTPROPSMASK");
            RegCloseKey(key);
        }
        if (c.stored) StoreMask(*c.stored);
        Run(c.actions);
        // On failure the starting mask is printed, with 99 standing for no stored value.
        EXPECT_EQ(StoredMask(), c.after) << (c.stored ? *c.stored : 99u);
    }
    EXPECT_EQ(ed::session().errorCount(), 0);
}

TEST_F(CvdbPropSettings, TheDialogShowsTheCatalogueTexts) {
    Run({L"show", L"cancel"});
    const std::wstring& out = Transcript();
    for (const wchar_t* text : {L"Corvane 2024 Eigenschaften", L"Eigenschaften anpassen", L"Stift", L"Layer",
                                L"Linientyp", L"Linienstärke", L"Maßstab", L"Abbrechen"})
        EXPECT_NE(out.find(text), std::wstring::npos) << text;
    // One exclamation mark anywhere in the transcript fails the test, and the whole transcript is
    // then printed.
    EXPECT_EQ(out.find(L"!"), std::wstring::npos) << out;
}

} // namespace propsettings
