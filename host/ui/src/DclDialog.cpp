// The DCL dialog functions: loaded files, open dialogs with their tile
// states, the list and image builders and the modal loop.
#include "ui/adsdlg.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "UiInternal.h"
#include "ed/SupportPath.h"
#include "ui/DclDialog.h"
#include "ui/DclParser.h"
#include "ui/DialogDriver.h"
#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/EnvVars.h"
#include "win/FileBytes.h"
#include "win/Dib.h"

namespace ui::dcl {

namespace {

// The live state of one tile, filled by Flatten from the parsed file and then changed by SetValue
// and the ads_ calls. Its address is the tile handle that callbacks get, so it must not move while
// its dialog exists.
struct TileState {
    std::wstring key;
    std::wstring type;
    std::wstring label;
    std::wstring value;
    bool enabled = true;
    std::vector<std::wstring> list;
    // Null means no callback of its own; Fire then looks at the radio cluster and after that at
    // the dialog's default callback.
    CLIENTFUNC action = nullptr;
    void* clientData = nullptr;
    // Set only on a radio_button, to the nearest radio cluster around it. It points into the same
    // dialog's tiles and owns nothing.
    TileState* radioCluster = nullptr;
    // The attributes as read from the dialog file. Later changes go to the fields above, so AttrOf
    // asks those first for key, label and value.
    Attrs attrs;
    ImageRecord image;
    bool isDefault = false;
    bool isCancel = false;
    // Nesting level, 0 for the dialog itself; Describe turns it into indentation.
    int depth = 0;
};

// One open dialog; its address is the ads_hdlg handed to the application. ads_new_dialog allocates
// it, and it is deleted either at the end of ads_start_dialog or by ads_unload_dialog if it never
// ran.
struct DialogState {
    std::wstring name;
    std::wstring label;
    // Tiles in file order, each parent before its children. They are held by pointer so that
    // growth of the vector leaves tile handles and radioCluster pointers valid.
    std::vector<std::unique_ptr<TileState>> tiles;
    CLIENTFUNC defaultCallback = nullptr;
    bool done = false;
    // What ads_start_dialog reports when nothing has set another status.
    int status = DLGCANCEL;
    // True from the moment ads_start_dialog takes the dialog. It blocks a second start and keeps
    // ads_unload_dialog from deleting a dialog whose loop is still on the stack.
    bool running = false;
    int fileId = 0;

    // Returns the first tile with this key in file order. A null or empty key finds nothing, so
    // tiles without a key cannot be reached by accident.
    TileState* Find(const wchar_t* key) {
        if (!key || !*key) {
            return nullptr;
        }
        for (auto& t : tiles) {
            if (t->key == key) {
                return t.get();
            }
        }
        return nullptr;
    }
};

// The state shared by all the ads_ calls. The list and image builders take no handle after their
// start call, so the tile being built is remembered here, and there is one of each at a time.
struct Registry {
    std::map<int, DclFile> files;
    // Only ever counts up, so the id of an unloaded file is not handed out again.
    int nextId = 1;
    // The dialogs that exist now. Handles are checked against this set, so a dialog must leave it
    // before it is deleted.
    std::set<DialogState*> dialogs;
    DialogState* listDialog = nullptr;
    // Points into listDialog's tiles; both have to be reset together when that dialog is deleted,
    // or the next ads_add_list would work from a dead pointer.
    TileState* listTile = nullptr;
    short listOp = 0;
    short listIndex = 0;
    std::vector<std::wstring> listItems;
    TileState* imageTile = nullptr;
    // Copies of the pictures of finished dialogs by tile key; a later dialog with the same key
    // replaces the entry.
    std::map<std::wstring, ImageRecord> lastImages;
};

Registry& R() {
    static Registry r;
    return r;
}

// Turns a handle into its dialog, or null. The pointer is only compared with the registered ones
// and not followed, so a null or unknown handle gives null and the caller returns RTERROR.
DialogState* Dialog(ads_hdlg h) {
    auto* d = static_cast<DialogState*>(h);
    return R().dialogs.count(d) ? d : nullptr;
}

// The tile `key` of dialog h, or null.
TileState* TileIn(ads_hdlg h, const ACHAR* key) {
    DialogState* d = Dialog(h);
    return d ? d->Find(key) : nullptr;
}

// Finds a tile by address through all registered dialogs. As in Dialog, the handle is compared
// before anything is read through it.
TileState* TileOf(ads_htile h) {
    for (DialogState* d : R().dialogs) {
        for (auto& t : d->tiles) {
            if (t.get() == h) {
                return t.get();
            }
        }
    }
    return nullptr;
}

// Converts a size in character units to pixels, rounded to the nearest: "10" at 6 per character
// gives 60, and "2.5" at 13 gives 32.5, so 33. Missing text, zero, negative numbers and values
// above 1000 give 0, which callers take as no size given.
int Pixels(const std::wstring& chars, int perChar) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(chars.c_str(), &end);
    // Written as !(v > 0) so that NaN, which wcstod accepts as text, is refused too.
    if (!end || end == chars.c_str() || !(v > 0) || v > 1000) {
        return 0;
    }
    return static_cast<int>(v * perChar + 0.5);
}

// Copies a parsed tile and its children into the dialog's flat tile list, parent first. `cluster`
// is the nearest radio cluster above, passed down through plain rows and columns so that a button
// nested in them still finds its group.
void Flatten(const Tile& t, DialogState& d, TileState* cluster, int depth) {
    auto s = std::make_unique<TileState>();
    s->key = t.Attr(L"key");
    s->type = t.type;
    s->label = t.Attr(L"label");
    s->value = t.Attr(L"value");
    s->attrs = t.attrs;
    s->depth = depth;
    // Only the exact text "false" disables a tile; a missing attribute counts as "true".
    s->enabled = t.Attr(L"is_enabled", L"true") != L"false";
    s->isDefault = t.Attr(L"is_default") == L"true";
    s->isCancel = t.Attr(L"is_cancel") == L"true";
    // Brings every other initial value, the empty one included, to "0", because the rest of the
    // code tests these tiles against "1".
    if (t.type == L"toggle" || t.type == L"radio_button") {
        s->value = s->value == L"1" ? L"1" : L"0";
    }
    if (t.type == L"list_box" || t.type == L"popup_list") {
        const std::wstring items = t.Attr(L"list");
        std::size_t start = 0;
        // Splits the list attribute at newlines: "a\nb" gives two rows, and "a\n" gives "a" and an
        // empty row, which is why start may equal the size. An empty attribute gives no rows at
        // all.
        while (!items.empty() && start <= items.size()) {
            const auto nl = items.find(L'\n', start);
            s->list.push_back(
                items.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start));
            if (nl == std::wstring::npos) {
                break;
            }
            start = nl + 1;
        }
    }
    if (t.type == L"image" || t.type == L"image_button") {
        int w = Pixels(t.Attr(L"width"), 6);
        int h = Pixels(t.Attr(L"height"), 13);
        wchar_t* end = nullptr;
        const std::wstring ar = t.Attr(L"aspect_ratio");
        const double aspect = ar.empty() ? 0 : std::wcstod(ar.c_str(), &end);
        // When just one side is given, the other follows from the aspect ratio, width over height:
        // a width of 10 is 60 pixels, and with a ratio of 1.5 the height becomes 40. The 0.01
        // limit keeps a zero or tiny ratio out of the division.
        if (w > 0 && h == 0 && aspect > 0.01) {
            h = static_cast<int>(w / aspect + 0.5);
        } else if (h > 0 && w == 0 && aspect > 0.01) {
            w = static_cast<int>(h * aspect + 0.5);
        }
        // A side that is still 0 becomes 1, so the bitmap is never asked for with an empty size.
        s->image.pixels = win::Dib(std::max(1, w), std::max(1, h), 32, true);
    }
    if (t.type == L"radio_button") {
        s->radioCluster = cluster;
    }
    // Taken before the move, since s is null afterwards. The tile itself stays where it is on the
    // heap, so self remains good while the children extend the vector.
    TileState* self = s.get();
    d.tiles.push_back(std::move(s));
    TileState* childCluster = IsRadioClusterType(t.type) ? self : cluster;
    for (const Tile& c : t.children) {
        Flatten(c, d, childCluster, depth + 1);
    }
    // This has to follow the recursion, because the buttons are in d.tiles only then. If several
    // buttons start as "1", the last one in file order names the cluster's value.
    if (IsRadioClusterType(t.type)) {
        // The cluster's value is the key of its chosen button.
        for (auto& other : d.tiles) {
            if (other->radioCluster == self && other->value == L"1") {
                self->value = other->key;
            }
        }
    }
}

// Stores a value in the form the tile type needs and keeps a radio cluster and its buttons in
// step. It runs no callback; Perform calls Fire separately, and ads_set_tile does not call it.
void SetValue(DialogState& d, TileState& t, const std::wstring& v) {
    if (IsRadioClusterType(t.type)) {
        t.value = v;
        for (auto& o : d.tiles) {
            // A cluster's value is a button key: the button with that key becomes "1" and the
            // others "0". An unknown key therefore clears them all.
            if (o->radioCluster == &t) {
                o->value = o->key == v ? L"1" : L"0";
            }
        }
        return;
    }
    if (t.type == L"radio_button") {
        t.value = v == L"1" ? L"1" : L"0";
        // Choosing a button goes through its cluster, which clears the siblings. The recursion
        // ends there, as the cluster branch sets the buttons directly.
        if (t.radioCluster && t.value == L"1") {
            SetValue(d, *t.radioCluster, t.key);
        }
        return;
    }
    if (t.type == L"toggle") {
        t.value = v == L"1" ? L"1" : L"0";
        return;
    }
    if (t.type == L"edit_box") {
        const std::wstring limit = AttrValue(t.attrs, L"edit_limit");
        // Without edit_limit the text is cut at 132 characters. With a limit of 5, "abcdefg"
        // becomes "abcde"; a limit of zero or less leaves the text whole.
        const long n = limit.empty() ? 132 : std::wcstol(limit.c_str(), nullptr, 10);
        t.value = n > 0 && static_cast<long>(v.size()) > n ? v.substr(0, static_cast<std::size_t>(n)) : v;
        return;
    }
    if (t.type == L"text" || t.type == L"errtile") {
        t.value = v;
        // These tiles show their label, so the new value has to be copied there for Describe to
        // print it.
        t.label = v;
        return;
    }
    t.value = v;
}

// Maps a colour number of the image calls to RGB. The named dialog colours are tested first, then
// the fixed colours 1 to 9, the greys and the hue wheel.
COLORREF AciColor(int c) {
    switch (c) {
    case BGLCOLOR:
        return RGB(0, 0, 0);
    case DBGLCOLOR:
        return GetSysColor(COLOR_BTNFACE);
    case DFGLCOLOR:
    case LINELCOLOR:
        return RGB(0, 0, 0);
    case 1:
        return RGB(255, 0, 0);
    case 2:
        return RGB(255, 255, 0);
    case 3:
        return RGB(0, 255, 0);
    case 4:
        return RGB(0, 255, 255);
    case 5:
        return RGB(0, 0, 255);
    case 6:
        return RGB(255, 0, 255);
    case 7:
        return RGB(255, 255, 255);
    case 8:
        return RGB(128, 128, 128);
    case 9:
        return RGB(192, 192, 192);
    default: {
        if (c >= 250 && c <= 255) {
            // Six even steps of grey: 250 gives 0, 252 gives 102 and 255 gives 255.
            const int g = 51 * (c - 250);
            return RGB(g, g, g);
        }
        // The hue wheel of indexes 10-249: 24 hues, 10 shades each.
        const int hue = ((c - 10) / 10) % 24;
        const int shade = (c - 10) % 10;
        // Shades come in pairs, each pair 40 darker than the one before: shades 0 and 1 have level
        // 255, shades 8 and 9 have level 95.
        const int level = 255 - (shade / 2) * 40;
        // Six sectors of four hues each; frac is how far the second channel has moved within the
        // sector. Index 30 has hue 2, sector 0 and frac 2 * 255 / 4 = 127, which gives RGB(255,
        // 127, 0).
        const int sector = hue / 4;
        const int frac = (hue % 4) * level / 4;
        int r = 0, g = 0, b = 0;
        switch (sector) {
        case 0:
            r = level;
            g = frac;
            break;
        case 1:
            r = level - frac;
            g = level;
            break;
        case 2:
            g = level;
            b = frac;
            break;
        case 3:
            g = level - frac;
            b = level;
            break;
        case 4:
            r = frac;
            b = level;
            break;
        default:
            r = level;
            b = level - frac;
            break;
        }
        return RGB(r, g, b);
    }
    }
}

// Reports a user action on a tile. The tile's own callback comes first, then that of its radio
// cluster, then the dialog's default. Callers set the new value beforehand, because the packet
// carries it.
void Fire(DialogState& d, TileState& t, int reason, long x = 0, long y = 0) {
    CLIENTFUNC f = t.action;
    TileState* target = &t;
    if (!f && t.radioCluster && t.radioCluster->action) {
        f = t.radioCluster->action;
        // The packet then describes the cluster, so the callback gets the key of the chosen button
        // as its value and the cluster's client data.
        target = t.radioCluster;
    }
    if (!f) {
        f = d.defaultCallback;
    }
    // Only with no callback at all does a tile close the dialog by itself. Once a callback is
    // found, the dialog stays open until something such as ads_done_dialog marks it done.
    if (!f) {
        if (t.key == L"accept" || t.isDefault) {
            d.done = true;
            d.status = DLGOK;
        } else if (t.isCancel) {
            d.done = true;
            d.status = DLGCANCEL;
        }
        return;
    }
    // The callback gets a copy, because it may call ads_set_tile on this very tile and so replace
    // the string. The copy lives only until the callback returns.
    std::vector<ACHAR> buf(target->value.begin(), target->value.end());
    buf.push_back(L'\0');
    ads_callback_packet p{&d, target, buf.data(), target->clientData, reason, x, y};
    f(&p);
}

// Writes the dialog as text: a header line, one line per visible tile and the numbered rows of
// lists below their tile. Form() gives this text to the modal loop, so it shows the state at the
// time of the call.
std::wstring Describe(DialogState& d) {
    std::wstring out = L"\n[" + (d.label.empty() ? d.name : d.label) + L"]\n";
    for (auto& t : d.tiles) {
        // Clusters without a label only arrange other tiles and are left out; radio clusters stay,
        // since they hold a value.
        if (IsClusterType(t->type) && !IsRadioClusterType(t->type) && t->label.empty()) {
            continue;
        }
        if (t->type == L"dialog" || t->type == L"spacer") {
            continue;
        }
        // Tiles directly in the dialog, at depth 1, are indented by 2 and each deeper level by 2
        // more, so depth 3 gives 6. The max keeps depth 0 from going negative before the cast.
        std::wstring line(static_cast<std::size_t>(std::max(0, t->depth - 1)) * 2 + 2, L' ');
        line += (t->key.empty() ? L"-" : t->key) + L"  " + t->type;
        if (!t->label.empty()) {
            line += L" \"" + t->label + L"\"";
        }
        if (t->type != L"button" && t->type != L"text" && !IsClusterType(t->type) && t->type != L"image") {
            line += L" = \"" + t->value + L"\"";
        } else if (IsRadioClusterType(t->type)) {
            line += L" = \"" + t->value + L"\"";
        }
        if (!t->enabled) {
            line += L" (disabled)";
        }
        if (t->isDefault) {
            line += L" (default)";
        }
        out += line + L"\n";
        for (std::size_t i = 0; i < t->list.size(); ++i) {
            // Rows start four columns right of the tile's key; their numbers count from 0, as the
            // row numbers in list values do.
            out += std::wstring(line.find_first_not_of(L' ') + 4, L' ') + std::to_wstring(i) + L"  " +
                   t->list[i] + L"\n";
        }
    }
    return out;
}

// Connects one DialogState to the modal loop. The loop asks for title, form and whether it has
// ended, and passes on what the user does; the changes land in the dialog through SetValue and
// Fire.
class DclTarget : public ModalTarget {
public:
    explicit DclTarget(DialogState& d) : m_d(d) {}
    std::wstring Title() const override { return m_d.label.empty() ? m_d.name : m_d.label; }
    std::wstring Form() const override { return Describe(m_d); }
    bool Ended() const override { return m_d.done; }
    // Acts as a press of the first enabled cancel tile, so that its callback runs. Without such a
    // tile the dialog ends directly with DLGCANCEL.
    void UserCancel() override {
        for (auto& t : m_d.tiles) {
            if (t->isCancel && t->enabled) {
                Fire(m_d, *t, CBR_SELECT);
                return;
            }
        }
        m_d.done = true;
        m_d.status = DLGCANCEL;
    }
    // Presses the first enabled default tile; when there is none, Enter does nothing.
    void UserEnter() override {
        for (auto& t : m_d.tiles) {
            if (t->isDefault && t->enabled) {
                Fire(m_d, *t, CBR_SELECT);
                return;
            }
        }
    }
    // Ends the dialog without running any callback, unlike UserCancel, so the application cannot
    // keep it open.
    void ForceEnd() override {
        m_d.done = true;
        m_d.status = DLGCANCEL;
    }

    // Carries out one typed action line. It returns false with `error` set when the action does
    // not fit the dialog; a line that ParseAction does not take as an action is passed over as
    // success.
    bool Perform(const std::wstring& line, std::wstring& error) override {
        Action a;
        if (!ParseAction(line, a)) {
            return true;
        }
        if (a.verb == L"ok" || a.verb == L"cancel") {
            for (auto& t : m_d.tiles) {
                // The first matching tile decides: if it is disabled the action fails, and no
                // later default or cancel tile is tried.
                if ((a.verb == L"ok" ? t->isDefault : t->isCancel)) {
                    if (!t->enabled) {
                        error = L"Tile " + t->key + L" is disabled";
                        return false;
                    }
                    Fire(m_d, *t, CBR_SELECT);
                    return true;
                }
            }
            error = L"The dialog has no " + a.verb + L" button";
            return false;
        }
        TileState* t = m_d.Find(Unquote(a.target).c_str());
        if (!t) {
            error = L"No tile " + a.target;
            return false;
        }
        // A radio button also counts as disabled when its cluster is, although its own flag may
        // still be true.
        if (!t->enabled || (t->radioCluster && !t->radioCluster->enabled)) {
            error = L"Tile " + t->key + L" is disabled";
            return false;
        }
        const std::wstring& ty = t->type;
        if (a.verb == L"press" || a.verb == L"click") {
            if (ty == L"button" || ty == L"image_button") {
                long x = 0;
                long y = 0;
                // The click position is optional: "12 34" gives x 12 and y 34, and whatever is
                // missing stays 0.
                swscanf(a.arg.c_str(), L"%ld %ld", &x, &y);
                Fire(m_d, *t, CBR_SELECT, x, y);
                return true;
            }
            if (ty == L"toggle") {
                // The value is flipped before Fire, so the callback already sees the new state.
                SetValue(m_d, *t, t->value == L"1" ? L"0" : L"1");
                Fire(m_d, *t, CBR_SELECT);
                return true;
            }
            if (ty == L"radio_button") {
                SetValue(m_d, *t, L"1");
                Fire(m_d, *t, CBR_SELECT);
                return true;
            }
            error = L"Tile " + t->key + L" is not a button";
            return false;
        }
        if (a.verb == L"check" || a.verb == L"uncheck") {
            if (ty != L"toggle" && ty != L"radio_button") {
                error = L"Tile " + t->key + L" is not a toggle";
                return false;
            }
            if (ty == L"radio_button" && a.verb == L"uncheck") {
                error = L"A radio button is cleared by choosing another one";
                return false;
            }
            SetValue(m_d, *t, a.verb == L"check" ? L"1" : L"0");
            Fire(m_d, *t, CBR_SELECT);
            return true;
        }
        if (a.verb == L"set") {
            if (ty == L"button" || ty == L"text" || ty == L"image" || ty == L"image_button" ||
                ty == L"spacer" || (IsClusterType(ty) && !IsRadioClusterType(ty))) {
                error = L"Tile " + t->key + L" takes no value";
                return false;
            }
            if ((ty == L"list_box" || ty == L"popup_list") && !ValidRows(*t, a.arg, error)) {
                return false;
            }
            if (IsRadioClusterType(ty)) {
                // A radio cluster is set by button key. The button must belong to this very
                // cluster; a key from another group is refused instead of changing that group.
                TileState* b = m_d.Find(a.arg.c_str());
                if (!b || b->radioCluster != t) {
                    error = L"No radio button " + a.arg + L" in " + t->key;
                    return false;
                }
                SetValue(m_d, *b, L"1");
                // Fired on the button rather than the cluster, so a callback on the button wins;
                // otherwise Fire falls back to the cluster's.
                Fire(m_d, *b, CBR_SELECT);
                return true;
            }
            if (ty == L"slider") {
                long v = std::wcstol(a.arg.c_str(), nullptr, 10);
                const long lo = std::wcstol(AttrValue(t->attrs, L"min_value", L"0").c_str(), nullptr, 10);
                const long hi = std::wcstol(AttrValue(t->attrs, L"max_value", L"10000").c_str(), nullptr, 10);
                // std::clamp needs its lower bound first, so the limits are ordered here in case
                // the file gives them the other way round. With the default limits, 15000 becomes
                // 10000.
                v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
                SetValue(m_d, *t, std::to_wstring(v));
            } else {
                SetValue(m_d, *t, a.arg);
            }
            Fire(m_d, *t, CBR_SELECT);
            return true;
        }
        if (a.verb == L"select" || a.verb == L"dblclick") {
            if (ty == L"image" || ty == L"image_button") {
                Fire(m_d, *t, a.verb == L"dblclick" ? CBR_DOUBLE_CLICK : CBR_SELECT);
                return true;
            }
            if (ty != L"list_box" && ty != L"popup_list") {
                error = L"Tile " + t->key + L" has no rows";
                return false;
            }
            if (!ValidRows(*t, a.arg, error)) {
                return false;
            }
            SetValue(m_d, *t, a.arg);
            Fire(m_d, *t, a.verb == L"dblclick" ? CBR_DOUBLE_CLICK : CBR_SELECT);
            return true;
        }
        error = L"Unknown dialog action \"" + a.verb + L"\"";
        return false;
    }

private:
    // Checks a list of row numbers separated by spaces. For a list of three rows "0 2" passes, "0
    // 3" fails with row 3, "1x" fails at the x, and empty text fails because at least one row is
    // needed.
    static bool ValidRows(const TileState& t, const std::wstring& rows, std::wstring& error) {
        std::size_t i = 0;
        bool any = false;
        while (i < rows.size()) {
            wchar_t* end = nullptr;
            const long r = std::wcstol(rows.c_str() + i, &end, 10);
            // wcstol leaves end at the start when it finds no digits. Without this test i would
            // not advance and the loop would not end.
            if (end == rows.c_str() + i) {
                error = L"Not a row number: " + rows;
                return false;
            }
            if (r < 0 || r >= static_cast<long>(t.list.size())) {
                error = L"No row " + std::to_wstring(r) + L" in " + t.key;
                return false;
            }
            any = true;
            i = static_cast<std::size_t>(end - rows.c_str());
            while (i < rows.size() && rows[i] == L' ') {
                ++i;
            }
        }
        if (!any) {
            error = L"A row is needed";
        }
        return any;
    }

    DialogState& m_d;
};

std::optional<std::wstring> FindDclFile(const std::wstring& name) {
    auto exists = [](const std::wstring& p) {
        const DWORD a = GetFileAttributesW(p.c_str());
        // A folder of the same name does not count as the file.
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    };
    std::vector<std::wstring> candidates{name};
    if (name.find(L'.') == std::wstring::npos) {
        candidates.push_back(name + L".dcl");
    }
    for (const std::wstring& c : candidates) {
        if (exists(c)) {
            return c;
        }
    }
    // A name that already has a folder or drive part is tried only as it stands and not joined to
    // the search folders.
    const bool hasFolder = name.find_first_of(L"\\/:") != std::wstring::npos;
    if (!hasFolder) {
        const std::wstring support = win::GetEnv(L"ACAD").value_or(L"");
        std::size_t start = 0;
        while (start <= support.size()) {
            const auto semi = support.find(L';', start);
            std::wstring dir =
                support.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start);
            if (!dir.empty()) {
                // Adds the separator only where the entry lacks one, so "C:\a" and "C:\a\" lead to
                // the same file. Empty entries between semicolons are skipped.
                if (dir.back() != L'\\' && dir.back() != L'/') {
                    dir += L'\\';
                }
                for (const std::wstring& c : candidates) {
                    if (exists(dir + c)) {
                        return dir + c;
                    }
                }
            }
            if (semi == std::wstring::npos) {
                break;
            }
            start = semi + 1;
        }
        // Then the host's support path, as for every other support file.
        for (const std::wstring& c : candidates) {
            std::wstring found;
            if (ed::findSupportFile(c, found)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

// The picture last kept under this key when a dialog ended, or null. The pointer leads into the
// registry, and the record behind it is overwritten when another dialog with that key ends.
const ImageRecord* LastImage(const std::wstring& key) {
    auto it = R().lastImages.find(key);
    return it == R().lastImages.end() ? nullptr : &it->second;
}

std::wstring DescribeDialog(ads_hdlg hdlg) {
    DialogState* d = Dialog(hdlg);
    return d ? Describe(*d) : std::wstring();
}

namespace {
bool gFailNextStart = false;
}

// Makes one later ads_start_dialog return RTERROR; that call resets the flag.
void FailNextStart() {
    gFailNextStart = true;
}

} // namespace ui::dcl

using namespace ui::dcl;

// Finds, reads and parses a dialog file and hands out an id for it. The id is set to -1 at the
// start, so it stays -1 on each later failure, and a file is registered only after it has parsed
// in full.
int ads_load_dialog(const ACHAR* dclfile, int* dcl_id) {
    if (!dclfile || !dcl_id) {
        return RTERROR;
    }
    *dcl_id = -1;
    const std::optional<std::wstring> path = FindDclFile(dclfile);
    if (!path) {
        ui::ShowText(L"\nDialog file \"" + std::wstring(dclfile) + L"\" not found.\n");
        return RTERROR;
    }
    // At most one byte more than a dialog file may have is read; a FIFO, a
    // device or a socket of that name is refused, never waited on.
    std::string bytes(kMaxDclBytes + 1, '\0');
    std::FILE* in = win::OpenStreamWithoutWaiting(win::MapPath(*path), "rb");
    const std::size_t got = in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0;
    // The error state has to be read before fclose, after which the stream may no longer be used.
    const bool failed = !in || std::ferror(in);
    if (in) std::fclose(in);
    if (failed) {
        ui::ShowText(L"\nCannot read dialog file \"" + *path + L"\".\n");
        return RTERROR;
    }
    bytes.resize(got);
    // The buffer is one byte larger than the limit, so a file of exactly kMaxDclBytes passes and a
    // longer one shows up here without being read to its end.
    if (bytes.size() > kMaxDclBytes) {
        ui::ShowText(L"\nError in dialog file \"" + *path + L"\": the file is too large (more than " +
                     std::to_wstring(kMaxDclBytes) + L" bytes).\n");
        return RTERROR;
    }
    DclFile file;
    const DclParseResult r = ParseDcl(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        file);
    if (!r.ok) {
        ui::ShowText(L"\nError in dialog file \"" + *path + L"\", line " + std::to_wstring(r.line) + L": " +
                     r.message + L"\n");
        return RTERROR;
    }
    const int id = R().nextId++;
    R().files[id] = std::move(file);
    *dcl_id = id;
    return RTNORM;
}

// Forgets a loaded file. A dialog of it that is running carries on, because Flatten copied all it
// needs, and is deleted by its own ads_start_dialog.
int ads_unload_dialog(int dcl_id) {
    if (!R().files.erase(dcl_id)) {
        return RTERROR;
    }
    // Dialogs of the file that were made but never started go with it.
    for (auto it = R().dialogs.begin(); it != R().dialogs.end();) {
        DialogState* d = *it;
        if (d->fileId == dcl_id && !d->running) {
            // The builders must not keep pointers into a dialog that is about to be deleted.
            if (R().listDialog == d) {
                R().listDialog = nullptr;
                R().listTile = nullptr;
            }
            for (auto& t : d->tiles) {
                if (R().imageTile == t.get()) {
                    R().imageTile = nullptr;
                }
            }
            // erase gives the next position, so the loop goes on correctly after the entry is
            // gone.
            it = R().dialogs.erase(it);
            delete d;
        } else {
            ++it;
        }
    }
    return RTNORM;
}

// Makes a dialog from a loaded definition without showing it. The application then sets tiles and
// callbacks through the handle and calls ads_start_dialog.
int ads_new_dialog(const ACHAR* dlgname, int dcl_id, CLIENTFUNC def_callback, ads_hdlg* hdlg) {
    if (!hdlg) {
        return RTERROR;
    }
    *hdlg = nullptr;
    auto f = R().files.find(dcl_id);
    if (!dlgname || f == R().files.end()) {
        return RTERROR;
    }
    auto d = f->second.dialogs.find(dlgname);
    if (d == f->second.dialogs.end()) {
        return RTERROR;
    }
    auto* state = new DialogState;
    state->name = dlgname;
    state->label = d->second.Attr(L"label");
    state->defaultCallback = def_callback;
    state->fileId = dcl_id;
    // The root has no radio cluster above it and depth 0.
    Flatten(d->second, *state, nullptr, 0);
    R().dialogs.insert(state);
    *hdlg = state;
    return RTNORM;
}

// The position is ignored; otherwise the same as ads_new_dialog.
int ads_new_positioned_dialog(const ACHAR* dlgname, int dcl_id, CLIENTFUNC def_callback, int, int,
                              ads_hdlg* hdlg) {
    return ads_new_dialog(dlgname, dcl_id, def_callback, hdlg);
}

// Runs the dialog until it is done, then reports its status and deletes it. The handle and the
// tile handles are dead after a successful return, so values have to be fetched in callbacks
// before that.
int ads_start_dialog(ads_hdlg hdlg, int* status) {
    DialogState* d = Dialog(hdlg);
    // The tests stop at the first that holds, so a call with a bad handle or a running dialog does
    // not use up the flag set by FailNextStart.
    if (!d || d->running || std::exchange(gFailNextStart, false)) {
        return RTERROR;
    }
    d->running = true;
    // ads_done_dialog or ads_term_dialog may have ended the dialog before its start; it is then
    // not shown, and its status is returned at once.
    if (!d->done) {
        DclTarget target(*d);
        ui::RunModalLoop(target);
    }
    if (status) {
        *status = d->status;
    }
    // Images stay available for a look after the dialog.
    for (auto& t : d->tiles) {
        if (!t->key.empty() && (t->type == L"image" || t->type == L"image_button")) {
            R().lastImages[t->key] = t->image;
        }
    }
    // An unfinished list or image of this dialog is dropped before its tiles go away.
    if (R().listDialog == d) {
        R().listDialog = nullptr;
        R().listTile = nullptr;
    }
    for (auto& t : d->tiles) {
        if (R().imageTile == t.get()) {
            R().imageTile = nullptr;
        }
    }
    R().dialogs.erase(d);
    delete d;
    return RTNORM;
}

// Only marks the dialog as done. The modal loop sees this through Ended(), and ads_start_dialog
// does the deleting, so a callback may still use its handle after this call.
int ads_done_dialog(ads_hdlg hdlg, int status) {
    DialogState* d = Dialog(hdlg);
    if (!d) {
        return RTERROR;
    }
    d->done = true;
    d->status = status;
    return RTNORM;
}

// No position is tracked, so both coordinates are reported as -1.
int ads_done_positioned_dialog(ads_hdlg hdlg, int status, int* x, int* y) {
    if (x) {
        *x = -1;
    }
    if (y) {
        *y = -1;
    }
    return ads_done_dialog(hdlg, status);
}

// Marks all registered dialogs, nested ones and those not yet started included, so that each
// ads_start_dialog in turn returns DLGALLDONE.
int ads_term_dialog() {
    for (DialogState* d : R().dialogs) {
        d->done = true;
        d->status = DLGALLDONE;
    }
    return RTNORM;
}

int ads_action_tile(ads_hdlg hdlg, const ACHAR* key, CLIENTFUNC action) {
    TileState* t = TileIn(hdlg, key);
    if (!t) {
        return RTERROR;
    }
    t->action = action;
    return RTNORM;
}

int ads_set_tile(ads_hdlg hdlg, const ACHAR* key, const ACHAR* value) {
    DialogState* d = Dialog(hdlg);
    TileState* t = d ? d->Find(key) : nullptr;
    if (!t) {
        return RTERROR;
    }
    // A null value counts as empty text. SetValue applies the rules of the tile type, and no
    // callback runs.
    SetValue(*d, *t, value ? value : L"");
    return RTNORM;
}

namespace {

int CopyOut(const std::wstring& s, ACHAR* out, int len) {
    // Also keeps a negative length from turning into a huge size in the cast below.
    if (!out || len <= 0) {
        return RTERROR;
    }
    ui::CopyTruncated(s, out, static_cast<std::size_t>(len));
    return RTNORM;
}

// Key, label and value come from the live tile, so changes made by SetValue show; other attributes
// read as in the dialog file.
std::wstring AttrOf(const TileState& t, const std::wstring& name) {
    if (name == L"key") return t.key;
    if (name == L"label") return t.label;
    if (name == L"value") return t.value;
    return AttrValue(t.attrs, name);
}

} // namespace

int ads_get_tile(ads_hdlg hdlg, const ACHAR* key, ACHAR* value, int maxlen) {
    TileState* t = TileIn(hdlg, key);
    if (!t) {
        return RTERROR;
    }
    return CopyOut(t->value, value, maxlen);
}

int ads_get_attr(ads_hdlg hdlg, const ACHAR* key, const ACHAR* attr, ACHAR* value, int len) {
    TileState* t = TileIn(hdlg, key);
    if (!t || !attr) {
        return RTERROR;
    }
    return CopyOut(AttrOf(*t, attr), value, len);
}

// Works from a tile handle, such as the one in a callback packet, and so needs neither dialog nor
// key.
int ads_get_attr_string(ads_htile tile, const ACHAR* attr, ACHAR* value, int len) {
    TileState* t = TileOf(tile);
    if (!t || !attr) {
        return RTERROR;
    }
    return CopyOut(AttrOf(*t, attr), value, len);
}

int ads_mode_tile(ads_hdlg hdlg, const ACHAR* key, int mode) {
    TileState* t = TileIn(hdlg, key);
    if (!t) {
        return RTERROR;
    }
    switch (mode) {
    case MODE_ENABLE:
        t->enabled = true;
        break;
    case MODE_DISABLE:
        t->enabled = false;
        break;
    // The focus, selection and flip modes are accepted but change nothing in the tile state.
    case MODE_SETFOCUS:
    case MODE_SETSEL:
    case MODE_FLIP:
        break;
    default:
        return RTERROR;
    }
    return RTNORM;
}

int ads_client_data_tile(ads_hdlg hdlg, const ACHAR* key, void* data) {
    TileState* t = TileIn(hdlg, key);
    if (!t) {
        return RTERROR;
    }
    t->clientData = data;
    return RTNORM;
}

// Begins a list build: ads_add_list then gathers items, and the tile changes only in ads_end_list.
// Starting again before that discards the items gathered so far. The index matters only for
// LIST_CHANGE.
int ads_start_list(ads_hdlg hdlg, const ACHAR* key, short operation, short index) {
    DialogState* d = Dialog(hdlg);
    TileState* t = d ? d->Find(key) : nullptr;
    if (!t || (t->type != L"list_box" && t->type != L"popup_list") ||
        (operation != LIST_CHANGE && operation != LIST_APPEND && operation != LIST_NEW)) {
        return RTERROR;
    }
    R().listDialog = d;
    R().listTile = t;
    R().listOp = operation;
    R().listIndex = index;
    R().listItems.clear();
    return RTNORM;
}

int ads_add_list(const ACHAR* item) {
    // The tile belongs to listDialog, so the dialog is checked to be still registered before the
    // build goes on.
    if (!R().listTile || !Dialog(R().listDialog)) {
        return RTERROR;
    }
    R().listItems.emplace_back(item ? item : L"");
    return RTNORM;
}

int ads_end_list() {
    TileState* t = R().listTile;
    if (!t || !Dialog(R().listDialog)) {
        return RTERROR;
    }
    auto& items = R().listItems;
    switch (R().listOp) {
    case LIST_NEW:
        t->list = items;
        // The old value would refer to rows that are gone. A popup_list starts on row 0, while a
        // list_box starts with nothing selected.
        t->value = t->list.empty() ? L"" : (t->type == L"popup_list" ? L"0" : L"");
        break;
    case LIST_APPEND:
        t->list.insert(t->list.end(), items.begin(), items.end());
        break;
    default: {
        // Replaces the row at the index with the first item.
        const int i = R().listIndex;
        // An index outside the list, or no items, leaves the list as it was, and the call still
        // returns RTNORM.
        if (!items.empty() && i >= 0 && i < static_cast<int>(t->list.size())) {
            t->list[static_cast<std::size_t>(i)] = items.front();
        }
        break;
    }
    }
    R().listTile = nullptr;
    R().listDialog = nullptr;
    items.clear();
    return RTNORM;
}

// Selects the tile that the following fill, vector and slide calls draw on, until ads_end_image or
// the end of the dialog.
int ads_start_image(ads_hdlg hdlg, const ACHAR* key) {
    TileState* t = TileIn(hdlg, key);
    if (!t || (t->type != L"image" && t->type != L"image_button")) {
        return RTERROR;
    }
    R().imageTile = t;
    return RTNORM;
}

int ads_fill_image(short x1, short y1, short w, short h, short color) {
    TileState* t = R().imageTile;
    if (!t || !TileOf(t)) {
        return RTERROR;
    }
    win::Dib& img = t->image.pixels;
    const COLORREF c = AciColor(color);
    // The rectangle is cut to the bitmap: y1 = -5 with h = 10 paints rows 0 to 4. The sums are
    // made in int, so large short values do not wrap.
    for (int y = std::max<int>(0, y1); y < std::min<int>(img.height(), y1 + h); ++y) {
        for (int x = std::max<int>(0, x1); x < std::min<int>(img.width(), x1 + w); ++x) {
            img.setPixel(x, y, c);
        }
    }
    // When the fill covers the whole bitmap, earlier drawing can no longer be seen and its records
    // go. This comes before the push_back, so the covering fill itself stays on record.
    if (x1 <= 0 && y1 <= 0 && x1 + w >= img.width() && y1 + h >= img.height()) {
        t->image.slides.clear(); // the whole picture is painted over
        t->image.fills.clear();
        t->image.vectors.clear();
    }
    t->image.fills.push_back({x1, y1, w, h, color});
    return RTNORM;
}

int ads_vector_image(short x1, short y1, short x2, short y2, short color) {
    TileState* t = R().imageTile;
    if (!t || !TileOf(t)) {
        return RTERROR;
    }
    win::Dib& img = t->image.pixels;
    const COLORREF c = AciColor(color);
    // One step per pixel along the longer axis, so the line has no gaps. From (0,0) to (4,2) n is
    // 4 and the points are (0,0), (1,0), (2,1), (3,1) and (4,2).
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= n; ++i) {
        // With equal end points n is 0; the test avoids a division by zero and draws the single
        // point.
        const int x = n ? x1 + (x2 - x1) * i / n : x1;
        const int y = n ? y1 + (y2 - y1) * i / n : y1;
        img.setPixel(x, y, c);
    }
    t->image.vectors.push_back({x1, y1, x2, y2, color});
    return RTNORM;
}

int ads_slide_image(short, short, short, short, const ACHAR* slnam) {
    TileState* t = R().imageTile;
    if (!t || !TileOf(t) || !slnam) {
        return RTERROR;
    }
    // Slides are not rendered; the name shows what the picture holds.
    t->image.slides.emplace_back(slnam);
    return RTNORM;
}

// Drawing has already gone straight into the tile, so ending only clears the selection.
int ads_end_image() {
    if (!R().imageTile) {
        return RTERROR;
    }
    R().imageTile = nullptr;
    return RTNORM;
}

// For image tiles this is the true bitmap size, which includes a side derived from the aspect
// ratio. For other tiles it is worked out from the width and height attributes and is 0 where one
// is missing.
int ads_dimensions_tile(ads_hdlg hdlg, const ACHAR* key, short* cx, short* cy) {
    TileState* t = TileIn(hdlg, key);
    if (!t || !cx || !cy) {
        return RTERROR;
    }
    if (t->type == L"image" || t->type == L"image_button") {
        *cx = static_cast<short>(t->image.pixels.width());
        *cy = static_cast<short>(t->image.pixels.height());
    } else {
        *cx = static_cast<short>(Pixels(AttrOf(*t, L"width"), 6));
        *cy = static_cast<short>(Pixels(AttrOf(*t, L"height"), 13));
    }
    return RTNORM;
}
