// The element tag: five value lists written to and read from an entity's
// extended data under one application name.
#include "kmdhost/XData.h"

#include <cstdint>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "ed/aced.h"
#include "kmdhost/Transliterate.h"

namespace {

// A text entry: as stored (transliterated) and as handed to callers. A deque keeps
// every entry in place while the list grows, so a returned text stays valid until
// the list is emptied by the next write, read or clear.
struct TextEntry {
    std::wstring stored;
    std::wstring shown;

    explicit TextEntry(const std::wstring& text)
        : stored(text), shown(Transliterate(text.c_str(), kTranslitIn)) {}
};

// One value list with its read cursor.
template <typename T, typename Store = std::vector<T>> struct ValueList {
    Store items;
    std::size_t cursor = 0;

    // A start greater than 0 empties the list first. Once kXDataListMax entries are held, a
    // further value is dropped and 0 returned.
    int add(const T& value, int start) {
        if (start > 0) items.clear();
        if (items.size() >= kXDataListMax) return 0;
        items.push_back(value);
        return 1;
    }
    // Hands out the entry at the cursor and moves on. At the end it gives null and the cursor
    // stays, so further calls give null until restart is greater than 0 or entries are added.
    const T* next(int restart) {
        if (restart > 0) cursor = 0;
        if (cursor >= items.size()) return nullptr;
        return &items[cursor++];
    }
    void clear() {
        items.clear();
        cursor = 0;
    }
};

struct Lists {
    ValueList<short> ints;
    ValueList<TextEntry, std::deque<TextEntry>> texts;
    ValueList<TextEntry, std::deque<TextEntry>> handles;
    ValueList<double> reals;
    ValueList<std::int32_t> longs;
    std::wstring app = L"NoName" + std::wstring(kXDataAppSuffix);

    // The application name is kept: XDataReadApp sets it before clearing and relies on it
    // afterwards.
    void clear() {
        ints.clear();
        texts.clear();
        handles.clear();
        reals.clear();
        longs.clear();
    }
};

// One set of lists serves writing and reading alike, so a read or a presence check discards values
// gathered for a write.
Lists& AllLists() {
    static Lists lists;
    return lists;
}

const wchar_t* Shown(const TextEntry* entry) {
    return entry ? entry->shown.c_str() : nullptr;
}

// Each row holds the stem used in the application name, then the short name looked up. They differ
// in two rows: "Joint" leads to "KelmondaJoint" and "Elem" to "KelmondaElem", each followed by
// kXDataAppSuffix.
constexpr const wchar_t* kStems[][2] = {
    {L"CenterLine", L"CenterLine"}, {L"Detail", L"Detail"},         {L"DimStich", L"DimStich"},
    {L"Drilling", L"Drilling"},     {L"EdgeSymb", L"EdgeSymb"},     {L"Format", L"Format"},
    {L"FreeLine", L"FreeLine"},     {L"Ordinate", L"Ordinate"},     {L"Polygon", L"Polygon"},
    {L"Position", L"Position"},     {L"Rectangle", L"Rectangle"},   {L"KelmondaJoint", L"Joint"},
    {L"SectSymb", L"SectSymb"},     {L"KelmondaElem", L"Elem"},     {L"Stuli", L"Stuli"},
    {L"SurfSymb", L"SurfSymb"},     {L"TintBleach", L"TintBleach"}, {L"TolSymb", L"TolSymb"},
    {L"ViewSymb", L"ViewSymb"},     {L"WeldSymb", L"WeldSymb"}};

// Registers the application in the drawing's APPID table when it is missing.
bool EnsureRegistered(const wchar_t* app) {
    if (resbuf* rec = acdbTblSearch(L"APPID", app, 0)) {
        acutRelRb(rec);
        return true;
    }
    if (acdbRegApp(app) == RTNORM) return true;
    acutPrintf(L"\n... failed to register application %s.", app);
    return false;
}

resbuf* NewNode(int code) {
    resbuf* rb = acutNewRb(code);
    if (!rb) acutPrintf(L"\n... low memory error!");
    return rb;
}

resbuf* NewText(int code, const wchar_t* text) {
    resbuf* rb = acutBuildList(code, text, 0);
    if (!rb) acutPrintf(L"\n... low memory error!");
    return rb;
}

// The tag chain: -3, 1001 and the five braced groups.
resbuf* BuildTag(const Lists& l) {
    resbuf* head = NewNode(-3);
    if (!head) return nullptr;
    resbuf* tail = head;
    bool ok = true;
    // A failed allocation only clears ok, so the nodes linked so far stay reachable from head and
    // are released together at the end.
    auto add = [&](resbuf* rb) {
        if (!rb) {
            ok = false;
            return;
        }
        tail->rbnext = rb;
        tail = rb;
    };
    add(NewText(1001, l.app.c_str()));
    auto open = [&] { add(NewText(1002, L"{")); };
    auto close = [&] { add(NewText(1002, L"}")); };
    // The braces are written even around an empty list, because the reader tells the five groups
    // by their order: shorts, texts, handles, reals, longs.
    open();
    for (short v : l.ints.items)
        if (resbuf* rb = NewNode(1070); (add(rb), rb)) rb->resval.rint = v;
    close();
    open();
    for (const TextEntry& t : l.texts.items)
        add(NewText(1000, t.stored.c_str()));
    close();
    open();
    for (const TextEntry& t : l.handles.items)
        add(NewText(1005, t.stored.c_str()));
    close();
    open();
    for (double v : l.reals.items)
        if (resbuf* rb = NewNode(1040); (add(rb), rb)) rb->resval.rreal = v;
    close();
    open();
    for (std::int32_t v : l.longs.items)
        if (resbuf* rb = NewNode(1071); (add(rb), rb)) rb->resval.rlong = v;
    close();
    if (!ok) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

// A null node counts as no match, so the reader needs no separate test for a chain that ends
// early.
bool StartsWith(const resbuf* rb, wchar_t c) {
    return rb && rb->restype == 1002 && rb->resval.rstring && rb->resval.rstring[0] == c;
}

} // namespace

void XDataSetApp(const wchar_t* app) {
    // A null name, or one of five characters or fewer, leaves the current name in force. Longer
    // names are cut at 250 characters.
    if (!app || std::wcslen(app) <= 5) return;
    std::wstring a(app);
    if (a.size() > 250) a.resize(250);
    AllLists().app = a;
}

const wchar_t* XDataGetApp() {
    return AllLists().app.c_str();
}

// Returns a static string that the next call overwrites. An unknown short name gives an empty
// text, which XDataSetApp ignores, so a write would go under the name set before.
const wchar_t* XDataAppOf(const wchar_t* shortName) {
    static std::wstring name;
    name.clear();
    if (!shortName) return name.c_str();
    for (const auto& stem : kStems)
        if (std::wcscmp(stem[1], shortName) == 0) name = std::wstring(stem[0]) + kXDataAppSuffix;
    return name.c_str();
}

// The value has to fit a short, as group 1070 stores 16 bits; larger numbers belong in
// XDataAddLong.
int XDataAddInt(int value, int start) {
    return AllLists().ints.add(static_cast<short>(value), start);
}

int XDataAddLong(long value, int start) {
    return AllLists().longs.add(static_cast<std::int32_t>(value), start);
}

int XDataAddReal(double value, int start) {
    return AllLists().reals.add(value, start);
}

int XDataAddText(const wchar_t* key, const wchar_t* value, int start) {
    if (!key && !value) return 1;
    std::wstring text = key ? key : L"";
    // Limits how far transliteration may lengthen the text: 100 characters beyond a bare key, 200
    // beyond key and value. Each umlaut adds two.
    std::size_t room = text.size() + 100;
    if (value) {
        text += L" : ";
        text += value;
        room = text.size() + 200;
    }
    // With key "Maß" and value "5" the text is "Maß : 5", 7 characters, and room is 207. It is
    // stored as "Ma/SS : 5", 9 characters, and shown to callers as "Maß : 5" again.
    std::wstring stored = Transliterate(text.c_str(), kTranslitOut);
    if (stored.size() > room) stored.resize(room);
    // The host keeps no longer text in one group.
    if (stored.size() > kXDataTextLimit) stored.resize(kXDataTextLimit);
    return AllLists().texts.add(TextEntry(stored), start);
}

// Handles are stored without transliteration, though the shown form still passes through the
// inward one.
int XDataAddHandle(const wchar_t* text, int start) {
    if (!text) return 1;
    std::wstring h(text);
    if (h.size() > kXDataTextLimit) h.resize(kXDataTextLimit);
    return AllLists().handles.add(TextEntry(h), start);
}

void XDataClear() {
    AllLists().clear();
}

int XDataNextInt(short* out, int restart) {
    const short* v = AllLists().ints.next(restart);
    if (!v) return 0;
    if (out) *out = *v;
    return 1;
}

int XDataNextLong(long* out, int restart) {
    const std::int32_t* v = AllLists().longs.next(restart);
    if (!v) return 0;
    if (out) *out = *v;
    return 1;
}

int XDataNextReal(double* out, int restart) {
    const double* v = AllLists().reals.next(restart);
    if (!v) return 0;
    if (out) *out = *v;
    return 1;
}

const wchar_t* XDataNextText(int restart) {
    return Shown(AllLists().texts.next(restart));
}

const wchar_t* XDataNextHandle(int restart) {
    return Shown(AllLists().handles.next(restart));
}

// Reads by index without moving the cursor. Out of range gives an empty text, whereas
// XDataNextText gives null at its end.
const wchar_t* XDataGetText(int i) {
    const auto& items = AllLists().texts.items;
    if (i < 0 || static_cast<std::size_t>(i) >= items.size()) return L"";
    return Shown(&items[static_cast<std::size_t>(i)]);
}

const wchar_t* XDataGetHandle(int i) {
    const auto& items = AllLists().handles.items;
    if (i < 0 || static_cast<std::size_t>(i) >= items.size()) return L"";
    return Shown(&items[static_cast<std::size_t>(i)]);
}

// Returns 1 only when the entity was modified. Unless keepLists is set, the lists are emptied on
// failure too, so a retry has to gather the values again.
int XDataWriteApp(const wchar_t* app, const ads_name entity, bool keepLists) {
    Lists& l = AllLists();
    XDataSetApp(app);
    int result = 0;
    if (EnsureRegistered(l.app.c_str())) {
        resbuf* tag = BuildTag(l);
        resbuf* data = tag && entity ? acdbEntGet(entity) : nullptr;
        if (data) {
            resbuf* last = data;
            while (last->rbnext)
                last = last->rbnext;
            // The tag goes behind the entity's own groups, as extended data comes last in the
            // chain.
            last->rbnext = tag;
            // A tag beyond the host's limits is refused: the entity keeps its former tag.
            result = acdbEntMod(data) == RTNORM ? 1 : 0;
            // Unlinks the tag so that the two chains are released separately; otherwise the tag
            // would be freed twice.
            last->rbnext = nullptr;
            acutRelRb(data);
        }
        acutRelRb(tag);
        if (!result) acutPrintf(L"\n... failed to store extended entity data!");
    }
    if (!keepLists) l.clear();
    return result;
}

// Writes five empty groups instead of removing the tag, so XDataHasApp still returns 1 for the
// entity afterwards.
int XDataResetApp(const wchar_t* app, const ads_name entity) {
    AllLists().clear();
    return XDataWriteApp(app, entity, false);
}

// Refills the lists from a chain that stays the caller's. Returns 0 when no tag is found; a
// damaged tag still returns 1, with the entries read up to the damage.
int XDataReadChain(const resbuf* data) {
    Lists& l = AllLists();
    l.clear();
    const resbuf* rb = data;
    while (rb && rb->restype != -3)
        rb = rb->rbnext;
    if (!rb || !rb->rbnext || rb->rbnext->restype != 1001) return 0;
    rb = rb->rbnext->rbnext;
    const int codes[5] = {1070, 1000, 1005, 1040, 1071};
    for (int group = 0; group < 5; ++group) {
        if (!StartsWith(rb, L'{')) {
            acutPrintf(L"\n... error: <no valid startsign>!");
            acutPrintf(L"\n... error: <no valid endsign>!");
            break;
        }
        rb = rb->rbnext;
        int start = 1;
        for (; rb && rb->restype == codes[group]; rb = rb->rbnext, start = 0) {
            switch (group) {
            case 0:
                l.ints.add(rb->resval.rint, start);
                break;
            case 1:
                l.texts.add(TextEntry(rb->resval.rstring ? rb->resval.rstring : L""), start);
                break;
            case 2:
                l.handles.add(TextEntry(rb->resval.rstring ? rb->resval.rstring : L""), start);
                break;
            case 3:
                l.reals.add(rb->resval.rreal, start);
                break;
            default:
                l.longs.add(rb->resval.rlong, start);
                break;
            }
        }
        // An entry of another code ends the loop above, and everything from there to the closing
        // brace is skipped, so the next group still starts in the right place.
        while (rb && !StartsWith(rb, L'}'))
            rb = rb->rbnext;
        if (!rb) {
            acutPrintf(L"\n... error: <no valid endsign>!");
            break;
        }
        rb = rb->rbnext;
    }
    return 1;
}

int XDataReadApp(const wchar_t* app, const ads_name entity) {
    XDataSetApp(app);
    AllLists().clear();
    if (!EnsureRegistered(AllLists().app.c_str()) || !entity) return 0;
    resbuf* apps = acutBuildList(RTSTR, AllLists().app.c_str(), 0);
    resbuf* data = acdbEntGetX(entity, apps);
    acutRelRb(apps);
    if (!data) return 0;
    const int result = XDataReadChain(data);
    acutRelRb(data);
    return result;
}

// Performs a full read and then empties the lists, so it must not come between gathering values
// and writing them.
int XDataHasApp(const wchar_t* app, const ads_name entity) {
    const int result = XDataReadApp(app, entity);
    AllLists().clear();
    return result;
}

// Generates the write, reset, read and presence functions of one family. Short forms both the
// function names and the lookup text, so it must match a short name in kStems; Keep decides only
// whether a write leaves the lists filled.
#define KMD_XDATA_FAMILY(Short, Keep)                                                                        \
    int XDataWrite##Short(const ads_name entity) {                                                           \
        return XDataWriteApp(XDataAppOf(L## #Short), entity, Keep);                                          \
    }                                                                                                        \
    int XDataReset##Short(const ads_name entity) {                                                           \
        return XDataResetApp(XDataAppOf(L## #Short), entity);                                                \
    }                                                                                                        \
    int XDataRead##Short(const ads_name entity) {                                                            \
        return XDataReadApp(XDataAppOf(L## #Short), entity);                                                 \
    }                                                                                                        \
    int XDataHas##Short(const ads_name entity) {                                                             \
        return XDataHasApp(XDataAppOf(L## #Short), entity);                                                  \
    }
// DimStich, Drilling and Ordinate keep their lists, so the same values can be written to several
// entities. Before new values are gathered, call XDataClear or begin each list with start greater
// than 0, or they join the old ones.
KMD_XDATA_FAMILY(CenterLine, false)
KMD_XDATA_FAMILY(Detail, false)
KMD_XDATA_FAMILY(DimStich, true)
KMD_XDATA_FAMILY(Drilling, true)
KMD_XDATA_FAMILY(EdgeSymb, false)
KMD_XDATA_FAMILY(Format, false)
KMD_XDATA_FAMILY(FreeLine, false)
KMD_XDATA_FAMILY(Ordinate, true)
KMD_XDATA_FAMILY(Polygon, false)
KMD_XDATA_FAMILY(Position, false)
KMD_XDATA_FAMILY(Rectangle, false)
KMD_XDATA_FAMILY(Joint, false)
KMD_XDATA_FAMILY(SectSymb, false)
KMD_XDATA_FAMILY(Elem, false)
KMD_XDATA_FAMILY(Stuli, false)
KMD_XDATA_FAMILY(SurfSymb, false)
KMD_XDATA_FAMILY(TintBleach, false)
KMD_XDATA_FAMILY(TolSymb, false)
KMD_XDATA_FAMILY(ViewSymb, false)
KMD_XDATA_FAMILY(WeldSymb, false)
