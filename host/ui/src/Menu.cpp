/*
 * Holds menus as heap records, shows them as text and reads the user's choice as a typed line. A
 * handle is the address of a MenuData, and the set in Menus() records which are live, so functions
 * resolve handles through MenuDataOf before use. Submenus are separate records that are destroyed
 * with their parent. System menus are built per window when first requested. CMenu wraps the same
 * handles and adds ownership.
 */
#include "ui/Menu.h"

#include <algorithm>
#include <map>
#include <set>

#include "UiInternal.h"
#include "ui/ResourceTable.h"
#include "ui/Wnd.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

// Build and AppendMenuW push to both vectors together, so one index serves both.
struct MenuData {
    std::vector<ui::MenuItem> items;
    std::vector<HMENU> subs; // one per item; null for plain items
};

std::set<MenuData*>& Menus() {
    static std::set<MenuData*> menus;
    return menus;
}

MenuData* MenuDataOf(HMENU h) {
    auto* d = reinterpret_cast<MenuData*>(h);
    // The pointer is only looked up, not followed, so a null or destroyed handle yields null
    // without reading memory.
    return Menus().count(d) ? d : nullptr;
}

// Copies the template into a new record and builds a child record for each item with a popup. The
// result stays registered until DestroyMenu.
HMENU Build(const std::vector<ui::MenuItem>& items) {
    auto* d = new MenuData;
    Menus().insert(d);
    for (const ui::MenuItem& it : items) {
        d->items.push_back(it);
        d->subs.push_back(it.popup.empty() ? nullptr : Build(it.popup));
    }
    return reinterpret_cast<HMENU>(d);
}

// With MF_BYPOSITION, id is an index into this menu alone. Otherwise it is a command id, searched
// depth first through the submenus; popups and items without text cannot match. The pointer leads
// into the items vector, so it must not be kept across an append.
ui::MenuItem* ItemOf(MenuData* d, UINT id, UINT flags) {
    if (!d) {
        return nullptr;
    }
    if (flags & MF_BYPOSITION) {
        return id < d->items.size() ? &d->items[id] : nullptr;
    }
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        if (!d->subs[i] && d->items[i].id == id && !d->items[i].text.empty()) {
            return &d->items[i];
        }
        if (d->subs[i]) {
            if (ui::MenuItem* m = ItemOf(MenuDataOf(d->subs[i]), id, flags)) {
                return m;
            }
        }
    }
    return nullptr;
}

// Gives the label as the user would type it: "&Close\tAlt+F4" becomes "Close".
std::wstring Plain(const std::wstring& s) {
    std::wstring out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&') {
            continue;
        }
        if (s[i] == L'\t') {
            break;
        }
        out += s[i];
    }
    return out;
}

void Describe(const MenuData* d, int depth, std::wstring& out) {
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        const ui::MenuItem& it = d->items[i];
        // Each level adds two spaces: depth 0 is indented by 2 and depth 1 by 4.
        out += std::wstring(static_cast<std::size_t>(depth) * 2 + 2, L' ');
        // Empty text without a submenu is what marks a separator.
        if (it.text.empty() && !d->subs[i]) {
            out += L"--------\n";
            continue;
        }
        if (d->subs[i]) {
            out += Plain(it.text) + L" >\n";
            Describe(MenuDataOf(d->subs[i]), depth + 1, out);
            continue;
        }
        out += std::to_wstring(it.id) + L"  " + Plain(it.text) + (it.checked ? L" [x]" : L"") +
               (it.grayed ? L" (disabled)" : L"") + L"\n";
    }
}

// The enabled command whose id or text the answer names; 0 when none.
UINT Match(const MenuData* d, const std::wstring& answer) {
    for (std::size_t i = 0; i < d->items.size(); ++i) {
        const ui::MenuItem& it = d->items[i];
        if (d->subs[i]) {
            if (UINT id = Match(MenuDataOf(d->subs[i]), answer)) {
                return id;
            }
            // A popup is never an answer itself; only the commands in it are.
            continue;
        }
        if (it.text.empty() || it.grayed) {
            continue;
        }
        // Either form works, so the id shown in the list and the plain label in any case pick the
        // same item.
        if (answer == std::to_wstring(it.id) || win::EqualNoCase(answer, Plain(it.text))) {
            return it.id;
        }
    }
    return 0;
}

} // namespace

HMENU CreatePopupMenu() {
    return Build({});
}

namespace {

std::map<HWND, HMENU>& SystemMenus() {
    static std::map<HWND, HMENU> menus;
    return menus;
}

} // namespace

// Stale entries are cleared first, then the window's own entry is dropped if asked, and only then
// is a menu built. With bRevert the answer is null, and the next plain call makes a fresh menu.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    if (!hWnd || !IsWindow(hWnd)) return nullptr;
    auto& menus = SystemMenus();
    // The menus of windows that are gone go with them.
    for (auto gone = menus.begin(); gone != menus.end();) {
        if (IsWindow(gone->first)) {
            ++gone;
        } else {
            DestroyMenu(gone->second);
            // erase returns the next entry, so the loop steps forward itself only when it keeps
            // one.
            gone = menus.erase(gone);
        }
    }
    auto it = menus.find(hWnd);
    // The stored handle may have been destroyed through DestroyMenu, so it is checked again before
    // reuse.
    if (it != menus.end() && (bRevert || !MenuDataOf(it->second))) {
        DestroyMenu(it->second);
        menus.erase(it);
        it = menus.end();
    }
    if (bRevert) return nullptr;
    if (it == menus.end()) {
        ui::MenuItem move;
        move.id = static_cast<UINT>(SC_MOVE);
        move.text = L"&Move";
        ui::MenuItem close;
        close.id = static_cast<UINT>(SC_CLOSE);
        close.text = L"&Close\tAlt+F4";
        it = menus.emplace(hWnd, Build({move, close})).first;
    }
    return it->second;
}

namespace ui {

void DropSystemMenu(HWND window) {
    auto it = SystemMenus().find(window);
    if (it == SystemMenus().end()) return;
    DestroyMenu(it->second);
    SystemMenus().erase(it);
}

// Unlike GetSystemMenu, this never creates a menu.
HMENU ExistingSystemMenu(HWND window) {
    auto it = SystemMenus().find(window);
    if (it == SystemMenus().end() || !MenuDataOf(it->second) || !IsWindow(window)) return nullptr;
    return it->second;
}

// Lists this level only, with the label text as stored, including & and the shortcut. A bad handle
// gives an empty list.
std::vector<std::pair<UINT, std::wstring>> MenuEntries(HMENU menu) {
    std::vector<std::pair<UINT, std::wstring>> out;
    if (MenuData* d = MenuDataOf(menu)) {
        for (const MenuItem& item : d->items)
            if (!item.text.empty() && item.popup.empty()) out.emplace_back(item.id, item.text);
    }
    return out;
}

} // namespace ui

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    MenuData* d = MenuDataOf(menu);
    if (!d) {
        return FALSE;
    }
    ui::MenuItem it;
    it.grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    it.checked = (flags & MF_CHECKED) != 0;
    if (!(flags & MF_SEPARATOR)) {
        it.text = text ? text : L"";
    }
    HMENU sub = nullptr;
    if (flags & MF_POPUP) {
        sub = reinterpret_cast<HMENU>(idOrPopup);
        // The submenu is checked before anything is pushed, so a failed call leaves the menu
        // unchanged.
        if (!MenuDataOf(sub)) {
            return FALSE;
        }
    } else {
        it.id = static_cast<UINT>(idOrPopup);
    }
    d->items.push_back(it);
    // From here the submenu belongs to this menu: DestroyMenu on the parent destroys it too.
    d->subs.push_back(sub);
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    MenuData* d = MenuDataOf(menu);
    if (!d) {
        return FALSE;
    }
    // Children go first, while the list of them still exists. The null entries of plain items just
    // return FALSE.
    for (HMENU s : d->subs) {
        DestroyMenu(s);
    }
    // Once out of the set, the handle no longer resolves, so a second DestroyMenu returns FALSE.
    Menus().erase(d);
    delete d;
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int pos) {
    MenuData* d = MenuDataOf(menu);
    return d && pos >= 0 && static_cast<std::size_t>(pos) < d->subs.size()
               ? d->subs[static_cast<std::size_t>(pos)]
               : nullptr;
}

int GetMenuItemCount(HMENU menu) {
    MenuData* d = MenuDataOf(menu);
    return d ? static_cast<int>(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    MenuData* d = MenuDataOf(menu);
    if (!d || pos < 0 || static_cast<std::size_t>(pos) >= d->items.size()) {
        return 0;
    }
    // A popup has no command id and reports all bits set, while a bad position gives 0.
    return d->subs[static_cast<std::size_t>(pos)] ? static_cast<UINT>(-1)
                                                  : d->items[static_cast<std::size_t>(pos)].id;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags) {
    const ui::MenuItem* it = ItemOf(MenuDataOf(menu), item, flags);
    if (!it) {
        if (text && max > 0) {
            text[0] = L'\0';
        }
        return 0;
    }
    const int length = static_cast<int>(it->text.size());
    // Without a buffer the call reports the length, not counting the terminator.
    if (!text || max <= 0) {
        return length;
    }
    // One place is kept for the terminator: "Open" with max 3 copies "Op" and returns 2.
    const int copied = std::min(length, max - 1);
    it->text.copy(text, static_cast<std::size_t>(copied));
    text[copied] = L'\0';
    return copied;
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    // The enable argument carries MF_BYPOSITION as well as the new state, so it also decides how
    // id is read.
    ui::MenuItem* it = ItemOf(MenuDataOf(menu), id, enable);
    if (!it) {
        return static_cast<UINT>(-1);
    }
    const UINT old = it->grayed ? MF_GRAYED : MF_ENABLED;
    it->grayed = (enable & (MF_GRAYED | MF_DISABLED)) != 0;
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
    ui::MenuItem* it = ItemOf(MenuDataOf(menu), id, check);
    if (!it) {
        return static_cast<DWORD>(-1);
    }
    const DWORD old = it->checked ? MF_CHECKED : MF_UNCHECKED;
    it->checked = (check & MF_CHECKED) != 0;
    return old;
}

// Prints the menu and waits until a command is chosen or the reply is something other than text.
// Position and rectangle are ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
    MenuData* d = MenuDataOf(menu);
    if (!d) {
        return FALSE;
    }
    std::wstring form = L"\n[Menu]\n";
    Describe(d, 0, form);
    ui::ShowText(form);
    UINT chosen = 0;
    for (;;) {
        ui::UserLine l = ui::AskUser(L"Menu choice: ");
        if (l.kind != ui::UserLine::Kind::Text) {
            break;
        }
        std::wstring answer = l.text;
        // The prefix is optional: "choose 12" and "12" mean the same.
        if (answer.rfind(L"choose ", 0) == 0) {
            answer = answer.substr(7);
        }
        chosen = Match(d, answer);
        if (chosen) {
            break;
        }
        ui::ReportError(L"No menu item " + answer);
    }
    // The caller gets the id itself here, and no WM_COMMAND is sent.
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen && owner && !(flags & TPM_NONOTIFY)) {
        SendMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
    }
    return chosen ? TRUE : FALSE;
}

CMenu::~CMenu() {
    if (m_owns) {
        DestroyMenu();
    }
}

BOOL CMenu::LoadMenu(UINT id) {
    const std::vector<ui::MenuItem>* bar = ui::FindMenu(id);
    // A menu already held is not replaced, since its handle would be lost.
    if (!bar || m_hMenu) {
        return FALSE;
    }
    m_hMenu = Build(*bar);
    m_owns = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    if (m_hMenu) {
        return FALSE;
    }
    m_hMenu = ::CreatePopupMenu();
    m_owns = true;
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) {
        return FALSE;
    }
    const BOOL r = ::DestroyMenu(m_hMenu);
    // Both fields are cleared so that the destructor does not destroy the menu again.
    m_hMenu = nullptr;
    m_owns = false;
    return r;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    return ::AppendMenuW(m_hMenu, flags, id, text);
}

CMenu* CMenu::GetSubMenu(int pos) const {
    HMENU h = ::GetSubMenu(m_hMenu, pos);
    if (!h) {
        return nullptr;
    }
    auto w = std::make_unique<CMenu>();
    w->m_hMenu = h; // not owned: destroyed with this menu
    // The wrapper lives as long as this CMenu. Later calls may grow the vector, but the returned
    // pointer stays valid because the object itself does not move.
    m_subWrappers.push_back(std::move(w));
    return m_subWrappers.back().get();
}

int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int pos) const {
    return ::GetMenuItemID(m_hMenu, pos);
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable) {
    return ::EnableMenuItem(m_hMenu, id, enable);
}

UINT CMenu::CheckMenuItem(UINT id, UINT check) {
    return ::CheckMenuItem(m_hMenu, id, check);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    // The first call measures and the second copies. A missing item measures 0, so text becomes
    // empty and 0 is returned.
    const int length = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetMenuStringW(m_hMenu, item, buffer.data(), length + 1, flags);
    buffer.resize(static_cast<std::size_t>(got));
    text = buffer.c_str();
    return got;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

CMenu* CMenu::FromHandle(HMENU h) {
    static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
    auto& w = wrappers[h];
    if (!w) {
        w = std::make_unique<CMenu>();
    }
    // Wrappers stay in the map and are shared per handle. The handle is set again each time
    // because DestroyMenu on the wrapper clears it.
    w->m_hMenu = h;
    return w.get();
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    return menu ? CMenu::FromHandle(menu) : nullptr;
}
