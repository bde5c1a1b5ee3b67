/*
 * Tests CVApplicationManager against the registry under HKEY_CURRENT_USER. The static helpers of
 * the fixture use plain registry calls, so that a test can compare what the manager returns with
 * what is really stored. The manager keeps the current name in CurrentAppName and the menu
 * geometry in a subkey for each application. The listing test depends on geometry being read
 * first, because that read creates the subkey.
 */
#include "common/CVApplicationManager.h"

#include <gtest/gtest.h>

#include "testsupport/TempRoot.h"
#include "win/Registry.h"

namespace {

class AppManagerTest : public cvtest::RootTest {
protected:
    // An empty app gives the manager's own key, any other the application's subkey.
    static std::wstring Key(const std::wstring& app = L"") {
        std::wstring k = CVApplicationManager::kAppMgrKey;
        return app.empty() ? k : k + L"\\" + app;
    }
    // False for a missing key, a missing value and a value of another type, so a true result also
    // proves REG_DWORD.
    static bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD& out) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
        DWORD size = sizeof(out), type = 0;
        LONG rc = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size);
        RegCloseKey(h);
        return rc == ERROR_SUCCESS && type == REG_DWORD;
    }
    // The two markers let a failed comparison show whether the key or the value was missing.
    static std::wstring ReadCurrent() {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return L"<no key>";
        wchar_t buf[256] = {};
        DWORD size = sizeof(buf), type = 0;
        LONG rc = RegQueryValueExW(h, L"CurrentAppName", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(h);
        return rc == ERROR_SUCCESS ? std::wstring(buf) : L"<none>";
    }
    static void WriteDword(const std::wstring& key, const wchar_t* name, DWORD v) {
        HKEY h = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
        RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
        RegCloseKey(h);
    }
};

TEST_F(AppManagerTest, FirstStartCreatesCurrentNameAndCompleteProfile) {
    CVApplicationManager mgr;
    EXPECT_EQ(mgr.GetAppName(), L"Corvane 2024");
    EXPECT_EQ(ReadCurrent(), L"Corvane 2024");

    int x, y, w, h;
    mgr.GetMenuGeometry(x, y, w, h, CVApplicationManager::kMainMenu);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 656, 137}));
    mgr.GetMenuGeometry(x, y, w, h, CVApplicationManager::kSubMenu);
    // The sub menu starts at x 656, where the 656 wide main menu ends.
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{656, 0, 396, 137}));

    const wchar_t* names[] = {L"MainMenuX", L"MainMenuY",    L"MainMenuWidth", L"MainMenuHeight", L"SubMenuX",
                              L"SubMenuY",  L"SubMenuWidth", L"SubMenuHeight", L"MenuBarHeight"};
    // Only the presence and the type of the nine values are checked here, not their contents.
    for (const wchar_t* n : names) {
        DWORD v = 1234;
        EXPECT_TRUE(ReadDword(Key(L"Corvane 2024"), n, v)) << n;
    }
}

// Reading adds the bar to the stored height, and writing does not take it off again: 137 + 20 =
// 157 is stored as it is, and the next read gives 157 + 20 = 177. Get followed by Set is therefore
// not neutral while there is a bar.
TEST_F(AppManagerTest, HeightIncludesBarAndWritingItBackStoresTheSum) {
    CVApplicationManager mgr(L"Konstruktion");
    WriteDword(Key(L"Konstruktion"), L"MenuBarHeight", 20);
    int x, y, w, h;
    mgr.GetMenuGeometry(x, y, w, h, CVApplicationManager::kMainMenu);
    EXPECT_EQ(h, 157);
    EXPECT_TRUE(mgr.HasMenuBar());
    mgr.SetMenuGeometry(mgr.GetAppName(), x, y, w, h, CVApplicationManager::kMainMenu);
    DWORD stored = 0;
    ASSERT_TRUE(ReadDword(Key(L"Konstruktion"), L"MainMenuHeight", stored));
    EXPECT_EQ(stored, 157u);
    mgr.GetMenuGeometry(x, y, w, h, CVApplicationManager::kMainMenu);
    EXPECT_EQ(h, 177);
}

TEST_F(AppManagerTest, EmptyNameGivesDefaultsAndBarLivesInAppMgrKey) {
    CVApplicationManager mgr(L"");
    int x = -1, y = -1, w = -1, h = -1;
    mgr.GetMenuGeometry(x, y, w, h, CVApplicationManager::kSubMenu);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{656, 0, 396, 137}));
    std::vector<std::wstring> apps;
    EXPECT_EQ(mgr.GetApplications(apps), ERROR_SUCCESS);
    // Reading geometry with an empty name must not create an application entry.
    EXPECT_TRUE(apps.empty());

    EXPECT_FALSE(mgr.HasMenuBar());
    DWORD bar = 99;
    EXPECT_TRUE(ReadDword(Key(), L"MenuBarHeight", bar));
    EXPECT_EQ(bar, 0u);
}

TEST_F(AppManagerTest, ListAndDelete) {
    std::vector<std::wstring> apps{L"stale"};
    // Built before the key is deleted, because building a manager afterwards could create the key
    // again, and the listing would then succeed.
    CVApplicationManager probe(L"x");
    RegDeleteKeyW(HKEY_CURRENT_USER, Key().c_str());
    EXPECT_NE(probe.GetApplications(apps), ERROR_SUCCESS);
    EXPECT_TRUE(apps.empty());

    CVApplicationManager mgr(L"B-App");
    int x, y, w, h;
    mgr.GetMenuGeometry(x, y, w, h, 0);
    // Asking for the geometry of a name is enough to create its subkey.
    mgr.GetMenuGeometry(L"A-App", x, y, w, h, 1);
    EXPECT_EQ(mgr.GetApplications(apps), ERROR_SUCCESS);
    EXPECT_EQ(apps, (std::vector<std::wstring>{L"A-App", L"B-App"}));

    EXPECT_EQ(mgr.DeleteApplication(L""), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(mgr.DeleteApplication(L"B-App"), ERROR_SUCCESS);
    // Deleting the current application leaves its name in CurrentAppName.
    EXPECT_EQ(ReadCurrent(), L"B-App");
    mgr.GetApplications(apps);
    EXPECT_EQ(apps, (std::vector<std::wstring>{L"A-App"}));
}

TEST_F(AppManagerTest, LongCurrentNameIsReadAndNeverOverwritten) {
    const std::wstring longName(40, L'L');
    CVApplicationManager(longName.c_str());
    CVApplicationManager mgr;
    EXPECT_EQ(mgr.GetAppName(), longName);
    EXPECT_EQ(ReadCurrent(), longName);

    // A value that is there but no text is left as it is.
    HKEY h = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, KEY_WRITE, &h);
    DWORD v = 5;
    RegSetValueExW(h, L"CurrentAppName", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(h);
    CVApplicationManager other;
    // The DWORD is no usable name, so the default is returned but not stored.
    EXPECT_EQ(other.GetAppName(), L"Corvane 2024");
    DWORD stored = 0;
    EXPECT_TRUE(ReadDword(Key(), L"CurrentAppName", stored));
    EXPECT_EQ(other.ReadCurrentAppName(), L"Corvane 2024");
}

} // namespace
