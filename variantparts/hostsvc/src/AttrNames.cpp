/*
 * Keeps a table of attribute-name pairs in one shared state, reads it from a Windows-1252 text
 * file and lets the user edit it in a dialog of five rows. Lookups go through AttrNamesMap, which
 * loads the file on first use and returns the replacement or the name itself. The dialog callbacks
 * change the same table at once through AttrNamesSetPair and redraw the rows from it, but the
 * dialog writes the file only after OK. In the file a pair takes two consecutive lines, the source
 * name first.
 */
#include "kmdhost/AttrNames.h"

#include "Cp1252Text.h"

#include <cstdio>
#include <cwchar>

#include "kmdhost/DclGen.h"
#include "ui/adsdlg.h"
#include "win/CodePage.h"
#include "win/WinFile.h"

namespace {

constexpr std::size_t kAttrLineChars = 499;
constexpr std::size_t kAttrFolderChars = 500;
constexpr int kAttrRows = 5;
constexpr int kAttrTopMax = 99;

struct AttrPair {
    std::wstring from;
    std::wstring to;
};

struct AttrState {
    std::wstring path = L"KELMONDA.ATR";
    std::vector<AttrPair> pairs;
    // True until the first AttrNamesLoad, whether or not that found a file, so a missing file is
    // not looked for again at each lookup.
    bool loadPending = true;
    int top = 0;
};

AttrState& Attr() {
    static AttrState state;
    return state;
}

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

wchar_t Upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

// The null entry ends the list. Row keys consist of edb, one digit and _from or _to; RowKey builds
// them and OnAttrEdit takes them apart, so all three must change together.
const wchar_t* const kAttrDialog[] = {
    L"normattr : dialog {",
    L"  label = '@000';",
    L"  : row {",
    L"    : column {",
    L"      : row { : edit_box { key = 'edb1_from'; edit_width = 30; edit_limit = 250; }",
    L"              : text { label = '-->'; }",
    L"              : edit_box { key = 'edb1_to'; edit_width = 30; edit_limit = 250; } }",
    L"      : row { : edit_box { key = 'edb2_from'; edit_width = 30; edit_limit = 250; }",
    L"              : text { label = '-->'; }",
    L"              : edit_box { key = 'edb2_to'; edit_width = 30; edit_limit = 250; } }",
    L"      : row { : edit_box { key = 'edb3_from'; edit_width = 30; edit_limit = 250; }",
    L"              : text { label = '-->'; }",
    L"              : edit_box { key = 'edb3_to'; edit_width = 30; edit_limit = 250; } }",
    L"      : row { : edit_box { key = 'edb4_from'; edit_width = 30; edit_limit = 250; }",
    L"              : text { label = '-->'; }",
    L"              : edit_box { key = 'edb4_to'; edit_width = 30; edit_limit = 250; } }",
    L"      : row { : edit_box { key = 'edb5_from'; edit_width = 30; edit_limit = 150; }",
    L"              : text { label = '-->'; }",
    L"              : edit_box { key = 'edb5_to'; edit_width = 30; edit_limit = 150; } }",
    L"    }",
    L"    : slider { key = 'sld1'; layout = vertical; min_value = 0; max_value = 99;",
    L"               small_increment = 1; big_increment = 10; }",
    L"  }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'default'; label = '@001'; }",
    L"    : button { key = 'ok'; label = '@002'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@003'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// The order matches the marks @000 to @003 in the dialog text, and AttrNamesDialog passes the
// count as a literal 4.
constexpr KmdTextRef kAttrLabels[] = {
    KmdTextRef{59, L"Attributnamen"},
    KmdTextRef{60, L"Vorgabe"},
    KmdTextRef{25, L"OK"},
    KmdTextRef{22, L"Abbruch"},
};

std::wstring RowKey(int row, const wchar_t* side) {
    return L"edb" + std::to_wstring(row) + side;
}

void AttrRefresh(ads_hdlg dialog) {
    const AttrState& s = Attr();
    for (int row = 1; row <= kAttrRows; ++row) {
        // With top at 10, rows 1 to 5 show positions 10 to 14; rows past the end of the table are
        // shown empty.
        const int position = s.top + row - 1;
        const bool inTable = position < static_cast<int>(s.pairs.size());
        const std::size_t at = static_cast<std::size_t>(position);
        ads_set_tile(dialog, RowKey(row, L"_from").c_str(), inTable ? s.pairs[at].from.c_str() : L"");
        ads_set_tile(dialog, RowKey(row, L"_to").c_str(), inTable ? s.pairs[at].to.c_str() : L"");
    }
    // A vertical slider has its largest value at the upper end, so the value is turned round: top
    // 0 gives 99, top 10 gives 89.
    ads_set_tile(dialog, L"sld1", std::to_wstring(kAttrTopMax - s.top).c_str());
}

// Stores the text of all five rows, so that input whose callback has not run is not lost on
// scrolling or OK. Blank rows are stored too and can lengthen the table by empty pairs, which
// AttrNamesWrite leaves out.
void AttrStoreRows(ads_hdlg dialog) {
    const AttrState& s = Attr();
    for (int row = 1; row <= kAttrRows; ++row) {
        wchar_t from[331] = {};
        wchar_t to[331] = {};
        ads_get_tile(dialog, RowKey(row, L"_from").c_str(), from, 331);
        ads_get_tile(dialog, RowKey(row, L"_to").c_str(), to, 331);
        AttrNamesSetPair(s.top + row - 1, from, to);
    }
}

// The row (1..5) and side of an edit box, from its key.
void OnAttrEdit(ads_callback_packet* p) {
    if (p->reason != CBR_SELECT && p->reason != CBR_LOST_FOCUS) return;
    wchar_t key[32] = {};
    ads_get_attr_string(p->tile, L"key", key, 32);
    const int row = key[3] - L'0';
    const bool from = std::wcsstr(key, L"_from") != nullptr;
    const int position = Attr().top + row - 1;
    // A null side tells AttrNamesSetPair to keep the text already stored there.
    AttrNamesSetPair(position, from ? p->value : nullptr, from ? nullptr : p->value);
    AttrRefresh(p->dialog);
}

void OnAttrSlider(ads_callback_packet* p) {
    if (p->reason != CBR_SELECT) return;
    // Must run before top changes, since the rows are stored at positions counted from the old
    // top.
    AttrStoreRows(p->dialog);
    long value = std::wcstol(p->value ? p->value : L"0", nullptr, 10);
    if (value < 0) value = 0;
    if (value > kAttrTopMax) value = kAttrTopMax;
    Attr().top = kAttrTopMax - static_cast<int>(value);
    AttrRefresh(p->dialog);
}

// Overwrites the first three positions whatever top is. Their targets are empty, so AttrNamesMap
// returns such names unchanged and AttrNamesWrite skips them until a target is entered.
void OnAttrDefault(ads_callback_packet* p) {
    AttrNamesSetPair(0, L"BEZEICHNUNG", L"");
    AttrNamesSetPair(1, L"GRÖßE", L"");
    AttrNamesSetPair(2, L"NORM", L"");
    AttrRefresh(p->dialog);
}

void OnAttrOk(ads_callback_packet* p) {
    AttrStoreRows(p->dialog);
    ads_done_dialog(p->dialog, 1);
}

void OnAttrCancel(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}

} // namespace

std::vector<std::pair<std::wstring, std::wstring>> AttrNamesParse(std::span<const std::uint8_t> bytes) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    std::size_t i = 0;
    // One read of at most 499 characters, stopping after a line feed, which is dropped.
    auto next = [&](std::wstring& line) {
        if (i >= bytes.size()) return false;
        std::string raw;
        while (i < bytes.size() && raw.size() < kAttrLineChars) {
            const char c = static_cast<char>(bytes[i++]);
            if (c == '\n') break;
            raw += c;
        }
        line = WideOfCp1252(raw);
        return true;
    };
    std::wstring from;
    std::wstring to;
    // The size test comes first, so nothing more is read once the table is full. A last source
    // line with no line after it fails the second read and is dropped.
    while (out.size() < static_cast<std::size_t>(kAttrNamePairs) && next(from) && next(to))
        out.emplace_back(from, to);
    return out;
}

// Only the path changes; pairs already in memory stay until the next AttrNamesLoad or
// AttrNamesRead. A null or empty folder leaves the bare file name.
void AttrNamesSetDir(const wchar_t* folder) {
    std::wstring path = std::wstring(folder ? folder : L"").substr(0, kAttrFolderChars);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    Attr().path = path + L"KELMONDA.ATR";
}

const wchar_t* AttrNamesPath() {
    return Attr().path.c_str();
}

void AttrNamesClear() {
    Attr().pairs.clear();
}

int AttrNamesLoad() {
    Attr().loadPending = false;
    return AttrNamesRead();
}

int AttrNamesRead() {
    AttrState& s = Attr();
    // Cleared before the open, so a missing file leaves an empty table and not the previous one.
    s.pairs.clear();
    FILE* f = _wfopen(s.path.c_str(), L"rt");
    if (!f) return 0;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    for (auto& [from, to] : AttrNamesParse(bytes))
        s.pairs.push_back({std::move(from), std::move(to)});
    return 1;
}

// Text mode writes each line feed as CR LF, which the rt mode of AttrNamesRead turns back. The
// close counts towards success because buffered data may reach the disk only there.
int AttrNamesWrite() {
    std::string text;
    for (const AttrPair& pair : Attr().pairs)
        if (!pair.from.empty() && !pair.to.empty())
            text += Cp1252OfWide(pair.from) + "\n" + Cp1252OfWide(pair.to) + "\n";
    FILE* f = _wfopen(Attr().path.c_str(), L"wt");
    if (!f) return 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written ? 1 : 0;
}

int AttrNamesSetPair(int position, const wchar_t* from, const wchar_t* to) {
    if (position < 0 || position >= kAttrNamePairs) return 0;
    AttrState& s = Attr();
    // Positions skipped over become empty pairs: setting position 7 in a table of 3 makes it 8
    // long.
    if (position >= static_cast<int>(s.pairs.size())) s.pairs.resize(static_cast<std::size_t>(position) + 1);
    AttrPair& pair = s.pairs[static_cast<std::size_t>(position)];
    if (from) pair.from = from;
    if (to) pair.to = to;
    return 1;
}

// A position outside the table gives empty strings and the result 0. Longer text is cut to length
// - 1 characters to leave room for the end mark.
int AttrNamesGetPair(int position, wchar_t* from, wchar_t* to, std::size_t length) {
    const AttrState& s = Attr();
    const bool inTable = position >= 0 && position < static_cast<int>(s.pairs.size());
    auto copy = [&](wchar_t* out, const std::wstring& text) {
        if (!out || length == 0) return;
        const std::size_t n = text.size() < length - 1 ? text.size() : length - 1;
        std::wmemcpy(out, text.data(), n);
        out[n] = L'\0';
    };
    copy(from, inTable ? s.pairs[static_cast<std::size_t>(position)].from : std::wstring());
    copy(to, inTable ? s.pairs[static_cast<std::size_t>(position)].to : std::wstring());
    return inTable ? 1 : 0;
}

int AttrNamesCount() {
    return static_cast<int>(Attr().pairs.size());
}

int AttrNameEqual(const wchar_t* name, const wchar_t* from) {
    // Equal lengths let the loop below index both texts up to the end of name.
    if (!name || !from || std::wcslen(name) != std::wcslen(from)) return 0;
    for (std::size_t i = 0; name[i]; ++i)
        if (IsAsciiLetter(name[i]) && Upper(name[i]) != Upper(from[i])) return 0;
    return 1;
}

// The first matching pair wins. Without a match, or with an empty target, the caller's own pointer
// comes back; otherwise the result points into the table and holds only until the table changes.
const wchar_t* AttrNamesMap(const wchar_t* name) {
    if (!name) return nullptr;
    if (Attr().loadPending) AttrNamesLoad();
    for (const AttrPair& pair : Attr().pairs)
        if (AttrNameEqual(name, pair.from.c_str())) return pair.to.empty() ? name : pair.to.c_str();
    return name;
}

int AttrNamesDialog() {
    AttrNamesLoad();
    int dcl = -1;
    if (!DclPrepareLabelled(kAttrLabels, 4, kAttrDialog, &dcl)) return 0;
    ads_hdlg dialog = nullptr;
    int status = 0;
    if (ads_new_dialog(L"normattr", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        Attr().top = 0;
        AttrRefresh(dialog);
        for (int row = 1; row <= kAttrRows; ++row) {
            ads_action_tile(dialog, RowKey(row, L"_from").c_str(), OnAttrEdit);
            ads_action_tile(dialog, RowKey(row, L"_to").c_str(), OnAttrEdit);
        }
        ads_action_tile(dialog, L"sld1", OnAttrSlider);
        ads_action_tile(dialog, L"default", OnAttrDefault);
        ads_action_tile(dialog, L"ok", OnAttrOk);
        ads_action_tile(dialog, L"cancel", OnAttrCancel);
        ads_start_dialog(dialog, &status);
    }
    // status stays 0 when the dialog did not open or was cancelled, so the file is written only
    // after OnAttrOk has closed it with 1.
    const int result = status == 1 ? AttrNamesWrite() : 0;
    ads_unload_dialog(dcl);
    return result;
}

void AttrNamesResetForTests() {
    Attr() = AttrState();
}
