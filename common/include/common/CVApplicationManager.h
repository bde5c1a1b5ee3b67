// CVApplicationManager: the named application profiles of the panels, kept
// per Windows user under HKEY_CURRENT_USER\...\Q9Z4\5.30\AppMgr. The value
// "CurrentAppName" names the current application; one subkey per
// application holds the position and size of the main and the sub panels and
// the height of the panel title bar.
//
// Every operation opens and closes its own key; values are read at each call.
#pragma once

#include <string>
#include <vector>

#include "win/WinTypes.h"

class CVApplicationManager {
public:
    // Which panels GetMenuGeometry and SetMenuGeometry mean.
    enum { kMainMenu = 0, kSubMenu = 1 };

    // Takes the current application from the registry; when there is none,
    // the default name is stored as the current one.
    CVApplicationManager();
    // Makes the named application the current one (its subkey is not made).
    explicit CVApplicationManager(const std::wstring& name);
    explicit CVApplicationManager(const wchar_t* name);
    virtual ~CVApplicationManager() = default;

    const std::wstring& GetAppName() const { return m_appName; }
    void SetAppName(const std::wstring& name);
    void WriteCurrentAppName();
    // Replaces the name by the stored current one, when the key holds one.
    const std::wstring& ReadCurrentAppName();

    // Every application's name in enumeration order; the code of the last
    // registry call (0 when all went well).
    LONG GetApplications(std::vector<std::wstring>& names);
    LONG DeleteApplication(const std::wstring& name);

    // Position and size of the panels of the current (or the named)
    // application; the height includes the title bar. Missing values are
    // filled in with their defaults.
    void GetMenuGeometry(int& x, int& y, int& width, int& height, int which);
    void GetMenuGeometry(const std::wstring& name, int& x, int& y, int& width, int& height, int which);
    void SetMenuGeometry(const std::wstring& name, int x, int y, int width, int height, int which);
    bool HasMenuBar();
    // The named application's title-bar height (MenuBarHeight, 0 when missing,
    // then written), which GetMenuGeometry adds to the heights.
    int GetMenuBarHeight(const std::wstring& name);

    // The same services under the names the set-up programs and the PDM
    // modules use.
    const std::wstring& GetName() const { return m_appName; }
    const std::wstring& GetCurrentApplication() { return ReadCurrentAppName(); }
    void SetCurrentApplication(const std::wstring& name) {
        SetAppName(name);
        WriteCurrentAppName();
    }
    void WriteCurrentApplication() { WriteCurrentAppName(); }
    void GetMenuPosition(const std::wstring& name, int& x, int& y, int& width, int& height, bool sub) {
        GetMenuGeometry(name, x, y, width, height, sub ? kSubMenu : kMainMenu);
    }
    void SetMenuPosition(const std::wstring& name, int x, int y, int width, int height, bool sub) {
        SetMenuGeometry(name, x, y, width, height, sub ? kSubMenu : kMainMenu);
    }

    static const wchar_t* const kDefaultAppName;
    static const wchar_t* const kAppMgrKey;

private:
    std::wstring m_appName;
};

// Reads a DWORD value into `value`; when it is missing, writes `value`. A
// value that is there but no DWORD stays as it is and `value` unchanged.
void ReadOrWriteDword(HKEY key, const wchar_t* name, DWORD& value);
