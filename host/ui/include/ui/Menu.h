// Menus: popup menus built in code or loaded from the menu resources of the
// current resource module. TrackPopupMenu shows the items on the command
// line and takes the user's choice from the input source: a command id or
// an item's text ("choose 32771", "choose Löschen"); Enter, Esc or the end of
// the input dismiss the menu (no command).
#pragma once

#include <memory>
#include <vector>

#include "ui/Resources.h"
#include "ui/UiTypes.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreatePopupMenu();
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL DestroyMenu(HMENU menu);
// Returns the command with TPM_RETURNCMD, else TRUE / FALSE and WM_COMMAND to the owner.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
HMENU GetSubMenu(HMENU menu, int pos);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);
// The text of an item (by command, or by position with MF_BYPOSITION); its
// length, without a buffer the length it needs.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT id, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check);
// A window's system menu ("&Move", "&Close"), made on first use; bRevert
// puts it back to those entries and returns null. The dialog driver chooses
// an entry ("sysmenu 16", "sysmenu Info") by sending WM_SYSCOMMAND.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
// The window's system menu when it has one, else null (no menu is made).
namespace ui {
HMENU ExistingSystemMenu(HWND window);
// The entries of a menu: command id and text, separators left out.
std::vector<std::pair<UINT, std::wstring>> MenuEntries(HMENU menu);
} // namespace ui

class CWnd;

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    BOOL LoadMenu(UINT id);
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    CMenu* GetSubMenu(int pos) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int pos) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    UINT EnableMenuItem(UINT id, UINT enable);
    UINT CheckMenuItem(UINT id, UINT check);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
    static CMenu* FromHandle(HMENU h);

private:
    bool m_owns = false;
    mutable std::vector<std::unique_ptr<CMenu>> m_subWrappers;
};
