/*
 * Runs the dialog in which a joint is put together from one variant per component, a common size,
 * a view and a region, for a new joint or one already drawn. JointPlace and JointEdit fill the
 * shared state and enter JointFlow, which opens the library, loads the joint table, shows the
 * dialog and, on OK, saves the choices and hands a request to JointBuild. The tile callbacks take
 * no context of their own, so they work through two static objects, JointDialog() and JointRun().
 * Component choices live in the joint table, and the size list is derived from them, so it has to
 * be rebuilt after they change.
 */
#include "kmdhost/JointDialog.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "Cp1252Text.h"
#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/AttrNames.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/FaceTrace.h"
#include "kmdhost/InfoDialogs.h"
#include "kmdhost/JointBuild.h"
#include "kmdhost/JointMacros.h"
#include "kmdhost/JointTable.h"
#include "kmdhost/LangText.h"
#include "kmdhost/LineDefs.h"
#include "kmdhost/ManageDialogs.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/Placement.h"
#include "kmdhost/XData.h"
#include "ui/adsdlg.h"
#include "win/WinFile.h"

namespace {

constexpr const char* kJointConfigHeader = "KMDJOINTCONFIGFILE";
// Longest piece of the config file taken as one line, newline included; what goes beyond it is
// read as the next line.
constexpr std::size_t kJointConfigLineChars = 255;
// Caps both the size names collected per component and the common list made from them.
constexpr int kJointNameMax = 196;
// The region slider in the dialog text has the same -88 to 88 written out, and its edit box takes
// three characters, just enough for "-88". Change them together.
constexpr int kJointRegionLimit = 88;

// Working data of one dialog run, kept apart from the state that other code can reach through
// JointDialog(). A dcl of -1 means that no dialog file is loaded.
struct JointDialogRun {
    int dcl = -1;
    std::vector<std::wstring> sizes;
    std::wstring lastVariant; // the variant selected last, for help
};

JointDialogRun& JointRun() {
    static JointDialogRun run;
    return run;
}

// Tile values arrive as text. Null and text without a leading number both give 0, so callers
// cannot tell them from a real 0.
int JointTileInt(const wchar_t* value) {
    if (!value) return 0;
    while (*value == L' ')
        ++value;
    return static_cast<int>(std::wcstol(value, nullptr, 10));
}

} // namespace

// One state for the whole process, handed out by reference. What a run does not reset, such as the
// region or the hide flag in JointPlace, carries over from the run before.
JointDialogState& JointDialog() {
    static JointDialogState state;
    return state;
}

// Region, hide flag and library are left alone. The table selections are written as well, so the
// joint table should be loaded before this runs, as JointFlow does.
void JointSelectionsReset() {
    JointDialogState& s = JointDialog();
    s.preview = 1;
    s.sizePosition = 0;
    s.view = 0;
    for (int k = 0; k < kJointComponents; ++k)
        JointTableSelect(k, 0);
}

std::wstring JointConfigPath() {
    return std::wstring(GetJointPath()) + L"KMDJOINT.CFG";
}

// Starts from the defaults, so a key that is absent, or a file with a foreign header, leaves the
// default selection standing. Lines are taken in file order and unknown keys are passed over.
void JointConfigParse(std::string_view bytes) {
    JointSelectionsReset();
    JointDialogState& s = JointDialog();
    std::size_t pos = 0;
    // Hands out the next piece up to and including its newline, or 255 bytes if none comes sooner.
    // Returns false only at the end of the bytes, so an empty line does not end the reading.
    auto readLine = [&](std::string& out) {
        if (pos >= bytes.size()) return false;
        std::size_t end = pos;
        while (end < bytes.size() && end - pos < kJointConfigLineChars)
            if (bytes[end++] == '\n') break;
        out.assign(bytes.substr(pos, end - pos));
        pos = end;
        return true;
    };
    std::string line;
    const std::string_view header(kJointConfigHeader);
    // The comparison covers the header without its last letter, and whatever follows on that line
    // is ignored.
    if (!readLine(line) || line.compare(0, header.size() - 1, header.substr(0, header.size() - 1)) != 0)
        return;
    // Carries the last position read from one component line to the next.
    int lastPosition = 0;
    while (readLine(line)) {
        // Four key digits, a separator and at least one more character are needed before index 5
        // may be looked at.
        if (line.size() < 6) continue;
        int key = 0;
        // Stops at the first character that is no digit, so a damaged key comes out shorter and
        // matches none of the keys below.
        for (char c : line.substr(0, 4)) {
            if (c < '0' || c > '9') break;
            key = key * 10 + (c - '0');
        }
        // Gathers up to five digits from index 5 on and skips other characters, which keeps the
        // value at 99999 or less and clear of overflow. "1050 12" gives key 1050 and value 12, so
        // component 0 gets position 12.
        int value = 0, digits = 0;
        for (std::size_t i = 5; i < line.size() && digits < 5; ++i) {
            if (line[i] >= '0' && line[i] <= '9') {
                value = value * 10 + (line[i] - '0');
                ++digits;
            }
        }
        const bool has = digits > 0;
        if (key == 1000 && has && value <= 4) s.view = value;
        if (key == 1001 && has) s.sizePosition = value;
        if (key == 1002 && has) s.preview = value ? 1 : 0;
        // A component line without digits takes the position of the component line before it, or 0
        // if there was none. After "1050 3", the line "1051 x" sets component 1 to 3 as well.
        if (key >= 1050 && key < 1050 + kJointComponents) {
            if (has) lastPosition = value;
            JointTableSelect(key - 1050, lastPosition);
        }
    }
}

// Writes the form that JointConfigParse reads: a four-digit key, one space, the number. The value
// must start at index 5, so the keys have to stay four digits long. With view 4 the first line
// after the header is "1000 4".
std::string JointConfigText() {
    const JointDialogState& s = JointDialog();
    std::string text = std::string(kJointConfigHeader) + "\n";
    text += "1000 " + std::to_string(s.view) + "\n";
    text += "1001 " + std::to_string(s.sizePosition) + "\n";
    text += "1002 " + std::to_string(s.preview) + "\n";
    for (int k = 0; k < kJointComponents; ++k)
        text += std::to_string(1050 + k) + " " + std::to_string(JointTableSelectedPosition(k)) + "\n";
    return text;
}

// Returns 1 in each case. A file that cannot be opened is no error: the defaults set at the start
// remain, as on a first run.
int JointConfigRead() {
    JointSelectionsReset();
    FILE* f = _wfopen(JointConfigPath().c_str(), L"rb");
    if (!f) return 1;
    std::string bytes;
    char buffer[1024];
    std::size_t n = 0;
    // Stops reading once 65536 bytes are held, so a huge file cannot fill the memory; the rest is
    // ignored.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < 65536)
        bytes.append(buffer, n);
    std::fclose(f);
    JointConfigParse(bytes);
    return 1;
}

// Opened in binary mode, like the reader, so a newline stays a single byte. Failure is printed and
// returned as 0, but JointFlow does not look at the result and builds the joint anyway.
int JointConfigWrite() {
    const std::wstring path = JointConfigPath();
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) {
        acutPrintf(L"\nError: <failed to write configfile %ls>!", path.c_str());
        return 0;
    }
    const std::string text = JointConfigText();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return 1;
}

// One region step is 0.01 drawing units. An elevation of 0.25 gives 25, -0.034 rounds to -3, and
// 1.0 would be 100 and is held at 88. Clamping happens on the double, before the cast, because a
// value too large for an int must not be converted.
int JointRegionOfElevation(double z) {
    if (!std::isfinite(z)) return 0;
    const double r = std::round(z / 0.01);
    if (r < -kJointRegionLimit) return -kJointRegionLimit;
    if (r > kJointRegionLimit) return kJointRegionLimit;
    return static_cast<int>(r);
}

// Reads the leading number and clamps it: "12" gives 12 and "200" gives 88. With null or no number
// at all the previous region comes back, so a bad entry never turns into region 0.
int JointRegionOfText(const wchar_t* text, int previous) {
    if (!text) return previous;
    while (*text == L' ')
        ++text;
    wchar_t* end = nullptr;
    const long v = std::wcstol(text, &end, 10);
    // wcstol leaves end at the start when it has read no digits, which tells "no number" from a
    // typed 0.
    if (end == text) return previous;
    if (v < -kJointRegionLimit) return -kJointRegionLimit;
    if (v > kJointRegionLimit) return kJointRegionLimit;
    return static_cast<int>(v);
}

// Position 0 is selected first and remains if the name is null or not in the list, so the
// component always ends with a defined selection. Otherwise the first matching entry wins.
void JointSelectByName(int component, const wchar_t* name) {
    JointTableSelect(component, 0);
    if (!name) return;
    const wchar_t* first = JointTableNameAt(component, 0);
    if (first && NamesEqual(name, first)) return;
    const int count = JointTableAvailableCount(component);
    for (int n = 1; n < count; ++n) {
        const wchar_t* entry = JointTableNameAt(component, n);
        if (entry && NamesEqual(name, entry)) {
            JointTableSelect(component, n);
            return;
        }
    }
}

// Derives the sizes that the selected variants have in common. It makes library variants current
// while it collects, so the caller must not count on the variant that was selected before.
void JointBuildSizeList() {
    JointDialogState& s = JointDialog();
    std::vector<std::wstring>& sizes = JointRun().sizes;
    sizes.clear();
    std::vector<std::wstring> names[kJointComponents];
    for (int k = 0; k < kJointComponents; ++k) {
        const wchar_t* variant = JointTableVariantAt(k, JointTableSelectedPosition(k));
        if (!variant) continue;
        // The position found by name counts from 1, with 0 or less for no match, while
        // LibSelectVariant is given an index from 0.
        const int n = VariantPositionByName(variant);
        if (n <= 0 || LibSelectVariant(n - 1) <= 0) continue;
        // Walks the value names of the variant just selected, so this loop must follow
        // LibSelectVariant directly.
        for (const wchar_t* v = ValueFirstName(); v && names[k].size() < kJointNameMax; v = ValueNextName())
            names[k].emplace_back(v);
    }
    // Keeps the order of component 0 and drops a size that another component lacks. With M8, M10,
    // M12 in component 0, M10, M12 in component 1 and no names elsewhere, the list is M10, M12. If
    // component 0 has no names, the list stays empty.
    for (const std::wstring& size : names[0]) {
        bool everywhere = true;
        for (int k = 1; k < kJointComponents && everywhere; ++k) {
            // A component with no variant or no names sets no limit; without this line it would
            // empty the list.
            if (names[k].empty()) continue;
            bool found = false;
            for (const std::wstring& other : names[k])
                found = found || other == size;
            everywhere = found;
        }
        if (everywhere && sizes.size() < kJointNameMax) sizes.push_back(size);
    }
    // An old position means nothing in a rebuilt list, so it starts at 0 again. While a joint is
    // edited, the size from its record is looked up anew, so it stays chosen as long as the new
    // list contains it.
    s.sizePosition = 0;
    if (s.hasSizeText)
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (NamesEqual(s.sizeText.c_str(), sizes[i].c_str())) s.sizePosition = static_cast<int>(i);
}

// The pointer belongs to the run's vector and holds only until the list is rebuilt or cleared.
// With a count of 0 it must not be read.
const std::wstring* JointSizeList(int* count) {
    if (count) *count = static_cast<int>(JointRun().sizes.size());
    return JointRun().sizes.data();
}

// --- the dialog ---------------------------------------------------------------------------------

namespace {

// The order is fixed by the dialog text: entry i becomes label @00i or @0ii. A new entry in the
// middle would shift the captions after it, and there is room for 20 before the component labels
// begin.
constexpr KmdTextRef kJointLabels[] = {
    {89, L"Verschraubung"}, {92, L"Voransicht"},    {91, L"Gr/oe/sse"},  {7, L"Vorschau"},
    {93, L"Ansicht"},       {95, L"Vorderansicht"}, {96, L"von links"},  {97, L"von rechts"},
    {4, L"Regionen"},       {5, L"Ebene"},          {120, L"Verdecken"}, {121, L"sofort ausl/oesen"},
    {94, L"Komponenten"},   {136, L"Macro"},        {25, L"OK"},         {22, L"Abbruch"},
    {90, L"Optionen"},      {19, L"Data"},          {21, L"Info"},       {128, L"Help"},
};

// The component labels follow the table above as @020 to @028.
std::vector<std::wstring> JointDialogLines() {
    std::vector<std::wstring> lines = {
        L"normjoint : dialog {",
        L"  label = '@000';",
        L"  : popup_list { key = 'libralist'; }",
        L"  : row {",
        L"    : boxed_row { label = '@001';",
    };
    // The icon tiles are made from the component table, so their keys are the same ones
    // DrawComponent draws into.
    for (int k = 0; k < kJointComponents; ++k)
        lines.push_back(L"      : image_button { key = '" + std::wstring(JointComponentIconTile(k)) +
                        L"'; width = 8; aspect_ratio = 1.0; color = 0; }");
    lines.insert(lines.end(), {
                                  L"    }",
                                  L"  }",
                                  L"  : row {",
                                  L"    : boxed_column { label = '@002';",
                                  L"      : list_box { key = 'sizelist'; width = 8; }",
                                  L"      : toggle { key = 'prvtog'; label = '@003'; }",
                                  L"    }",
                                  L"    : boxed_radio_column { label = '@004';",
                                  L"      : radio_button { key = 'butt1'; label = '@005'; width = 15; }",
                                  L"      : radio_button { key = 'butt2'; label = '@006'; width = 15; }",
                                  L"      : radio_button { key = 'butt3'; label = '@007'; width = 15; }",
                                  L"      : radio_button { key = 'butt5'; label = '3d'; width = 15; }",
                                  L"    }",
                                  L"    : boxed_column { label = '@008';",
                                  L"      : slider { key = 'regionsld'; min_value = -88; max_value = 88;",
                                  L"                 small_increment = 1; big_increment = 10; width = 9; }",
                                  L"      : edit_box { key = 'regionedb'; label = '@009'; edit_width = 4; "
                                  L"edit_limit = 3; }",
                                  L"    }",
                                  L"    : boxed_column { label = '@010';",
                                  L"      : toggle { key = 'hidetog'; label = '@011'; }",
                                  L"    }",
                                  L"  }",
                                  L"  : boxed_column { label = '@012';",
                              });
    for (int k = 0; k < kJointComponents; ++k) {
        wchar_t label[8];
        // Component 0 gets "@020", the slot that JointDialogPrepare fills with its label.
        std::swprintf(label, 8, L"@%03d", 20 + k);
        lines.push_back(L"    : row { : text { label = '" + std::wstring(label) +
                        L"'; width = 12; } : popup_list { key = '" + JointComponentListTile(k) +
                        L"'; width = 30; } }");
    }
    lines.insert(lines.end(), {
                                  L"  }",
                                  L"  : row {",
                                  L"    : popup_list { key = 'macrolist'; width = 30; }",
                                  L"    : button { key = 'macro'; label = '@013'; }",
                                  L"  }",
                                  L"  : row {",
                                  L"    : button { key = 'ok'; label = '@014'; is_default = true; }",
                                  L"    : button { key = 'cancel'; label = '@015'; is_cancel = true; }",
                                  L"    : button { key = 'options'; label = '@016'; }",
                                  L"    : button { key = 'editdata'; label = '@017'; }",
                                  L"    : button { key = 'info'; label = '@018'; }",
                                  L"    : button { key = 'help'; label = '@019'; }",
                                  L"  }",
                                  L"}",
                              });
    return lines;
}

// Fills the label table, then has the dialog text prepared, which puts the dialog handle into the
// run. Must succeed before JointDialogShow, which opens the dialog from that handle.
int JointDialogPrepare() {
    DclLabelTable labels = {};
    for (int i = 0; i < static_cast<int>(std::size(kJointLabels)); ++i)
        DclSetLabel(labels, kDclLabelCount, i, KmdText(kJointLabels[i]));
    // Slots between the end of the caption table and 20 get empty labels, so the component labels
    // start at 20 even if captions are removed.
    for (int i = static_cast<int>(std::size(kJointLabels)); i < 20; ++i)
        DclSetLabel(labels, kDclLabelCount, i, L"");
    for (int k = 0; k < kJointComponents; ++k)
        DclSetLabel(labels, kDclLabelCount, 20 + k, JointComponentLabel(k));
    const std::vector<std::wstring> text = JointDialogLines();
    // These are pointers into the strings of text, which therefore has to stay alive and unchanged
    // until the dialog is prepared. The null entry marks the end.
    std::vector<const wchar_t*> lines;
    for (const std::wstring& l : text)
        lines.push_back(l.c_str());
    lines.push_back(nullptr);
    const int ok = DclPrepareDialog(labels, lines.data(), &JointRun().dcl);
    DclFreeLabels(labels, kDclLabelCount);
    return ok;
}

// Tiles that are disabled while the library is read and icons are drawn. The region tiles and the
// info button are not among them and keep their mode.
const wchar_t* const kJointLockTiles[] = {
    L"libralist",  L"sizelist",  L"prvtog",    L"butt1",     L"butt2",     L"butt3",
    L"butt5",      L"hidetog",   L"screwlist", L"disklist1", L"disklist2", L"shaftlist1",
    L"shaftlist2", L"disklist3", L"disklist4", L"nutlist1",  L"nutlist2",  L"macrolist",
    L"macro",      L"ok",        L"cancel",    L"options",   L"editdata",  L"help",
};

// Callbacks that redraw call this in pairs, true before and false after. Unlocking enables the
// whole list first and then sets editdata and help again, since those two depend on the mode and
// on the variant.
void JointLock(ads_hdlg d, bool lock) {
    for (const wchar_t* key : kJointLockTiles)
        ads_mode_tile(d, key, lock ? MODE_DISABLE : MODE_ENABLE);
    if (lock) return;
    ads_mode_tile(d, L"editdata", JointDialog().editMode ? MODE_ENABLE : MODE_DISABLE);
    // Help is offered only if the data file has an entry for the variant that DrawComponent opened
    // last.
    const std::wstring& variant = JointRun().lastVariant;
    const bool help = !variant.empty() && DataFileFindVariant(LibGetPath(), variant.c_str(), 1) != nullptr;
    ads_mode_tile(d, L"help", help ? MODE_ENABLE : MODE_DISABLE);
}

// Slider and edit box show the same number, so both are written whenever the region changes or an
// entry is refused.
void SetJointRegionTiles(ads_hdlg d) {
    const std::wstring v = std::to_wstring(JointDialog().region);
    ads_set_tile(d, L"regionedb", v.c_str());
    ads_set_tile(d, L"regionsld", v.c_str());
}

// Opens the component's selected variant and draws it into its icon. The variant is opened even
// with the preview off, because lastVariant, and with it the help button, depends on that.
void DrawComponent(ads_hdlg d, int k) {
    const JointDialogState& s = JointDialog();
    const wchar_t* icon = JointComponentIconTile(k);
    const wchar_t* variant = JointTableVariantAt(k, JointTableSelectedPosition(k));
    bool selected = false;
    if (variant) {
        const int n = VariantPositionByName(variant);
        selected = n > 0 && LibSelectVariant(n - 1) > 0;
        if (!selected)
            acutPrintf(L"\nFailed to open variant!");
        else
            JointRun().lastVariant = variant;
    }
    // Clearing the icon keeps the picture of an earlier choice from standing there when nothing is
    // drawn.
    if (!s.preview || !variant || !selected) {
        PreviewClear(d, icon);
        return;
    }
    SetHiddenMode(0);
    for (int (*skip)(int) : {LineClassSkip1, LineClassSkip2, LineClassSkip3, LineClassSkip4, LineClassSkip5,
                             LineClassSkip6, LineClassSkip7})
        skip(0);
    // The fourth button is called butt5, so view 4 needs its own case; views 0 to 2 map to butt1
    // to butt3, for example view 1 to butt2.
    ads_set_tile(d, s.view == 4 ? L"butt5" : (L"butt" + std::to_wstring(s.view + 1)).c_str(), L"1");
    PreviewDraw(d, icon, s.view);
}

// Runs in component order, so lastVariant ends as the variant of the last component that could be
// opened.
void DrawAllComponents(ads_hdlg d) {
    for (int k = 0; k < kJointComponents; ++k)
        DrawComponent(d, k);
}

void FillSizeList(ads_hdlg d) {
    JointBuildSizeList();
    ads_start_list(d, L"sizelist", LIST_NEW, 0);
    for (const std::wstring& size : JointRun().sizes)
        ads_add_list(size.c_str());
    ads_end_list();
    // With an empty list there is no entry to select, so the tile is left alone.
    if (!JointRun().sizes.empty())
        ads_set_tile(d, L"sizelist", std::to_wstring(JointDialog().sizePosition).c_str());
}

// Brings the dialog in line with the table after a selection. Refilled lists get their position
// set again and their icon redrawn, and the common sizes are worked out once at the end, when all
// components have been handled.
void RefreshLists(ads_hdlg d) {
    bool any = false;
    for (int k = 0; k < kJointComponents; ++k) {
        // A nonzero answer means that this list is skipped; only an answer of 0 leads to a refill.
        if (JointTableListChanged(k)) continue;
        any = true;
        const wchar_t* tile = JointComponentListTile(k);
        ads_start_list(d, tile, LIST_NEW, 0);
        for (const wchar_t* name = JointTableEntryName(k, 1); name; name = JointTableEntryName(k, 0))
            ads_add_list(name);
        ads_end_list();
        if (JointTableAvailableCount(k) > 0)
            ads_set_tile(d, tile, std::to_wstring(JointTableSelectedPosition(k)).c_str());
        DrawComponent(d, k);
    }
    if (any) FillSizeList(d);
    SetJointRegionTiles(d);
}

// Entry 0 stands for the current selection, so macro n - 1 sits at list position n.
// OnJointMacroChoice and OnJointMacro rely on that offset.
void FillMacroChoices(ads_hdlg d) {
    ads_start_list(d, L"macrolist", LIST_NEW, 0);
    ads_add_list(LangGetText(137, nullptr, L"<current>", nullptr));
    const wchar_t* name = nullptr;
    for (int ok = MacroFirst(&name, nullptr); ok; ok = MacroNext(&name, nullptr))
        ads_add_list(name);
    ads_end_list();
    ads_set_tile(d, L"macrolist", L"0");
}

// Reasons 1 and 4 are a selection and a double click. A joint library is opened in place and the
// icons and sizes follow. Any other library cannot be shown here: when placing, the dialog closes
// and its number is kept for the caller; when editing, the choice is undone.
void OnJointLibrary(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    JointDialogState& s = JointDialog();
    const int chosen = JointTileInt(p->value);
    if (!RegIsJointLibrary(chosen)) {
        if (!s.editMode) {
            s.library = chosen;
            // Tells JointPlace to pass the chosen number back to its caller.
            s.stay = 0;
            ads_done_dialog(p->dialog, 0);
            return;
        }
        // The joint being edited stays with its library, so that one is opened again and the popup
        // is set back to it.
        RegOpenLibrary(s.library);
        ads_set_tile(p->dialog, L"libralist", std::to_wstring(s.library).c_str());
        return;
    }
    JointLock(p->dialog, true);
    s.library = chosen;
    RegOpenLibrary(chosen);
    DrawAllComponents(p->dialog);
    FillSizeList(p->dialog);
    JointLock(p->dialog, false);
}

void OnJointSize(ads_callback_packet* p) {
    if (p->reason == 1 || p->reason == 4) JointDialog().sizePosition = JointTileInt(p->value);
}

void OnJointPreview(ads_callback_packet* p) {
    JointDialog().preview = JointTileInt(p->value) ? 1 : 0;
    JointLock(p->dialog, true);
    DrawAllComponents(p->dialog);
    JointLock(p->dialog, false);
}

// One callback serves the four buttons and takes the view from the fifth character of the key:
// "butt3" gives 2 and "butt5" gives 4. The keys must keep this form.
void OnJointView(ads_callback_packet* p) {
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    const int view = key[4] - L'1';
    JointDialog().view = view == 4 ? 4 : view;
    JointLock(p->dialog, true);
    DrawAllComponents(p->dialog);
    JointLock(p->dialog, false);
}

// The stored region is written back to both tiles, so a typed 95 is seen to become 88 at once.
void OnJointRegion(ads_callback_packet* p) {
    JointDialogState& s = JointDialog();
    // A text that is no number keeps the region; numbers are clamped.
    s.region = JointRegionOfText(p->value, s.region);
    SetJointRegionTiles(p->dialog);
}

// Acts on Enter (1) and on loss of focus (2), the two reasons an edit box reports.
void OnJointRegionEdit(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 2) return;
    // A typed text that is no number is refused; the region stays.
    if (AlertNotANumber(p->value, true))
        SetJointRegionTiles(p->dialog);
    else
        OnJointRegion(p);
}

void OnJointHide(ads_callback_packet* p) {
    JointDialog().hide = JointTileInt(p->value) ? 1 : 0;
}

// One callback for the component lists; the tile key tells which component is meant. All lists are
// then checked, not just this one, and the sizes are rebuilt if one was refilled.
void OnJointComponent(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    for (int k = 0; k < kJointComponents; ++k) {
        if (std::wcscmp(key, JointComponentListTile(k)) != 0) continue;
        JointLock(p->dialog, true);
        JointTableSelect(k, JointTileInt(p->value));
        RefreshLists(p->dialog);
        JointLock(p->dialog, false);
    }
}

// Position 0 is the current selection and changes nothing. Otherwise each component is set by the
// name stored in the macro, and a name that is not in its list falls back to position 0.
void OnJointMacroChoice(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    const int n = JointTileInt(p->value);
    const wchar_t* texts[kMacroTexts] = {};
    if (n <= 0 || !MacroGet(n - 1, nullptr, texts)) return;
    // Copies: selecting does not touch the macros, but keep the names apart from the list.
    std::wstring names[kMacroTexts];
    for (int k = 0; k < kMacroTexts; ++k)
        names[k] = texts[k];
    JointLock(p->dialog, true);
    for (int k = 0; k < kJointComponents; ++k)
        JointSelectByName(k, names[k].c_str());
    RefreshLists(p->dialog);
    JointLock(p->dialog, false);
}

// Stores the current selection as a new macro, but only while entry 0 is chosen in the macro list;
// with a stored macro chosen the button does nothing.
void OnJointMacro(ads_callback_packet* p) {
    wchar_t shown[16] = {};
    ads_get_tile(p->dialog, L"macrolist", shown, 16);
    if (JointTileInt(shown) != 0) return;
    // The strings own the text that texts points to and must outlive MacroCreate. Components
    // without a name are stored as empty text, and entries past the components stay null.
    std::wstring names[kJointComponents];
    const wchar_t* texts[kMacroTexts] = {};
    for (int k = 0; k < kJointComponents; ++k) {
        const wchar_t* n = JointTableNameAt(k, JointTableSelectedPosition(k));
        names[k] = n ? n : L"";
        texts[k] = names[k].c_str();
    }
    if (MacroCreate(nullptr, texts)) {
        const wchar_t* first = nullptr;
        if (MacroGet(0, &first, nullptr) && !*first) MacroRename(0, L"<NoName>");
        MacroDialog();
    }
    // Macros may have been added or renamed in the macro dialog, so the list is filled again,
    // which also returns it to entry 0.
    FillMacroChoices(p->dialog);
}

void OnJointOptions(ads_callback_packet* p) {
    if (!BaseModuleMissing()) {
        AttrNamesDialog();
        return;
    }
    // Only the line definitions affect the icons, so only that choice is followed by a redraw.
    switch (OptionsDialog()) {
    case 1:
        LineDefinitionsDialog();
        JointLock(p->dialog, true);
        DrawAllComponents(p->dialog);
        JointLock(p->dialog, false);
        break;
    case 2:
        AttrNamesDialog();
        break;
    case 3:
        LangSelectDialog();
        break;
    default:
        break;
    }
}

void OnJointData(ads_callback_packet*) {
    DataListDialog();
}

void OnJointInfo(ads_callback_packet*) {
    InfoDialog();
}

// Looks up the entry of the last opened variant and starts the data program if it is not running.
// With a flag above 0 the dialog then closes with status 0, which counts as a cancel, so no joint
// is built.
void OnJointHelp(ads_callback_packet* p) {
    const std::wstring& variant = JointRun().lastVariant;
    if (variant.empty() || !DataFileFindVariant(LibGetPath(), variant.c_str(), 0)) return;
    if (!DataProgramRunning()) DataProgramStart();
    if (DataFileGetFlag() > 0) ads_done_dialog(p->dialog, 0);
}

// Shared by OK and Cancel; the key decides between status 1 and 0.
void OnJointClose(ads_callback_packet* p) {
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    ads_done_dialog(p->dialog, std::wcscmp(key, L"ok") == 0 ? 1 : 0);
}

// 1 on OK, -1 otherwise.
int JointDialogShow() {
    JointDialogState& s = JointDialog();
    ads_hdlg d = nullptr;
    if (ads_new_dialog(L"normjoint", JointRun().dcl, NULLCB, &d) != RTNORM || !d) return -1;
    ads_start_list(d, L"libralist", LIST_NEW, 0);
    for (const wchar_t* name = RegFirstName(); name; name = RegNextName())
        ads_add_list(name);
    ads_end_list();
    ads_set_tile(d, L"libralist", std::to_wstring(s.library).c_str());
    FillMacroChoices(d);
    ads_set_tile(d, L"butt1", L"1");
    ads_set_tile(d, L"prvtog", s.preview ? L"1" : L"0");
    ads_set_tile(d, L"hidetog", s.hide ? L"1" : L"0");
    // Callbacks are attached after the starting values are set and before the lists are filled,
    // and all of them must be in place before ads_start_dialog takes over.
    ads_action_tile(d, L"libralist", OnJointLibrary);
    ads_action_tile(d, L"sizelist", OnJointSize);
    ads_action_tile(d, L"prvtog", OnJointPreview);
    for (const wchar_t* key : {L"butt1", L"butt2", L"butt3", L"butt5"})
        ads_action_tile(d, key, OnJointView);
    ads_action_tile(d, L"regionsld", OnJointRegion);
    ads_action_tile(d, L"regionedb", OnJointRegionEdit);
    ads_action_tile(d, L"hidetog", OnJointHide);
    for (int k = 0; k < kJointComponents; ++k)
        ads_action_tile(d, JointComponentListTile(k), OnJointComponent);
    ads_action_tile(d, L"macrolist", OnJointMacroChoice);
    ads_action_tile(d, L"macro", OnJointMacro);
    ads_action_tile(d, L"ok", OnJointClose);
    ads_action_tile(d, L"cancel", OnJointClose);
    ads_action_tile(d, L"options", OnJointOptions);
    ads_action_tile(d, L"editdata", OnJointData);
    ads_action_tile(d, L"info", OnJointInfo);
    ads_action_tile(d, L"help", OnJointHelp);
    if (s.editMode || RegIsJointLibrary(s.library)) {
        // A fresh table has seen nothing yet: every list is filled.
        JointLock(d, true);
        RefreshLists(d);
        JointLock(d, false);
    } else {
        s.stay = 0;
        ads_done_dialog(d, 0);
    }
    // Status 1 comes only from OK; a failed start and any other close give -1, so the caller has
    // one value to test.
    int status = 0;
    if (ads_start_dialog(d, &status) != RTNORM) return -1;
    return status == 1 ? 1 : -1;
}

bool JointCanOpen(const wchar_t* path) {
    FILE* f = path && *path ? _wfopen(path, L"r") : nullptr;
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Takes the pair of functions that walk the register, so names and paths can be searched alike.
// The result is the position in that walk, used as the library number, or -1; the first match
// wins.
template <typename First, typename Next>
int FindJointLibrary(const std::wstring& name, First first, Next next) {
    int i = 0;
    for (const wchar_t* n = first(); n; n = next(), ++i)
        if (NamesEqual(name.c_str(), n)) return i;
    return -1;
}

// The flow shared by placing and editing; `texts` holds an edited joint's record.
int JointFlow(const wchar_t* registerPath, const std::wstring* texts, int recordView) {
    JointDialogState& s = JointDialog();
    RegLoad(registerPath);
    acutPrintf(L"\nReading variants on library ...");
    const int opened = RegOpenLibrary(s.library);
    acutPrintf(L".... done.");
    // The library could not be opened, so the library error and the formula error are printed if
    // there is a text for them, and the flow ends with 0.
    if (opened <= 0) {
        if (const wchar_t* t = LibErrorText(LibGetError())) acutPrintf(L"\n%ls", t);
        if (const wchar_t* t = FormulaErrorText(FormulaGetError())) acutPrintf(L"\n%ls", t);
        return 0;
    }
    // A copy, because the path is needed after further library calls and a missing path has to
    // become an empty string.
    const std::wstring libraryPath = LibGetPath() ? LibGetPath() : L"";
    MacrosAttach(libraryPath.c_str());
    std::wstring tablePath = libraryPath;
    // The joint table lies beside the library under the same name with the last character replaced
    // by L, so "ab.xyz" leads to "ab.xyL". The test above is needed because back() on an empty
    // string is undefined.
    if (!tablePath.empty()) tablePath.back() = L'L';
    int result = 0;
    if (JointTableLoad(tablePath.c_str())) {
        JointSelectionsReset();
        // A new joint starts from the choices saved last time; an edited one starts from its own
        // record, whose component names begin at text 6.
        if (!texts) {
            JointConfigRead();
        } else {
            s.view = recordView;
            for (int k = 0; k < kJointComponents; ++k)
                JointSelectByName(k, texts[6 + k].c_str());
        }
        if (JointDialogPrepare()) {
            if (JointDialogShow() == 1) {
                int count = 0;
                const std::wstring* sizes = JointSizeList(&count);
                // A position outside the list, as with no common size at all, gives an empty size
                // instead of a read past the end.
                const std::wstring size =
                    s.sizePosition >= 0 && s.sizePosition < count ? sizes[s.sizePosition] : L"";
                // Written on OK only, and for edited joints too, so the choices of an edit become
                // the starting point of the next new joint.
                JointConfigWrite();
                JointBuildRequest q;
                // The request holds only a pointer, so size must stay alive until JointBuild
                // returns.
                q.size = size.c_str();
                q.view = s.view;
                q.region = s.region;
                q.hide = s.hide;
                q.editMode = s.editMode;
                q.entity[0] = s.entity[0];
                q.entity[1] = s.entity[1];
                for (int i = 0; i < 3; ++i) {
                    q.point[i] = s.point[i];
                    q.normal[i] = s.normal[i];
                }
                q.placedRegion = s.placedRegion;
                q.angle = s.rotation;
                q.setLength = s.lengths[0];
                q.shank1 = s.lengths[1];
                q.shank2 = s.lengths[2];
                result = JointBuild(q);
            }
            // Done whether or not the dialog was confirmed or could be shown, since the file was
            // loaded by JointDialogPrepare.
            ads_unload_dialog(JointRun().dcl);
            JointRun().dcl = -1;
        }
    }
    // Runs also when the table could not be loaded or the dialog was cancelled, so the next run
    // starts without table, macros, library or sizes from this one.
    JointTableFree();
    MacrosDetach();
    LibReleaseAll();
    JointRun().sizes.clear();
    JointRun().lastVariant.clear();
    return result;
}

} // namespace

// Clears what an earlier edit may have left, above all the size text, which would otherwise steer
// the size list. The caller's library number changes only if a library of another kind was picked;
// a null pointer stands for library 0.
int JointPlace(const wchar_t* registerPath, int* library) {
    JointDialogState& s = JointDialog();
    s.library = library ? *library : 0;
    s.editMode = 0;
    s.entity[0] = s.entity[1] = 0;
    s.hasSizeText = false;
    s.sizeText.clear();
    s.stay = 1;
    const int result = JointFlow(registerPath, nullptr, 0);
    if (!s.stay && library) *library = s.library;
    return result;
}

// Rebuilds the state from a drawn joint and runs the same flow in edit mode. Returns 0 if the
// element has no joint record, the register file cannot be opened or the library is not found.
// Edit mode is switched off again on each way out, so that a later placing does not inherit it.
int JointEdit(const wchar_t* registerPath, const ads_name entity, const double point[3], double rotation) {
    acutPrintf(L"\nJoint-Editor");
    JointDialogState& s = JointDialog();
    s.editMode = 1;
    s.stay = 1;
    s.entity[0] = entity[0];
    s.entity[1] = entity[1];
    ads_point normal = {0, 0, 1};
    CadSysGetInsertData(CadSysEntity(entity), nullptr, nullptr, normal, nullptr);
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (int i = 0; i < 3; ++i) {
        s.point[i] = point[i];
        // The elevation below is a dot product and needs a unit normal: (0, 0, 2) becomes (0, 0,
        // 1). A normal of length 0 is replaced by the Z axis, which also avoids dividing by zero.
        s.normal[i] = length > 0 ? normal[i] / length : (i == 2 ? 1 : 0);
    }
    s.rotation = rotation;
    // The region the record names, whatever UCS the edit runs in; a joint
    // recorded without it has its region as its elevation along its normal.
    int recorded = 0;
    if (JointRecordRegion(entity, &recorded)) {
        s.placedRegion = recorded;
        s.region = recorded;
    } else {
        // Lies outside -88 to 88, so it cannot be taken for a recorded region. The region itself
        // comes from the height along the normal: point (5, 5, 0.25) with normal (0, 0, 1) gives
        // 0.25 and so region 25.
        s.placedRegion = -1000;
        s.region =
            JointRegionOfElevation(point[0] * s.normal[0] + point[1] * s.normal[1] + point[2] * s.normal[2]);
    }
    std::wstring texts[15];
    int view = 0;
    if (!JointRecordRead(entity, &view, texts)) {
        // Neither a part nor a joint: said, rather than nothing happening.
        LangPrint(LangGetText(53, L"\n", L"unzul/aessiges Element", L"!"));
        s.editMode = 0;
        return 0;
    }
    // Texts 2 to 4 of the record are the set length and the two shank lengths, passed on to
    // JointBuild in that order. Text that is no number gives 0.
    for (int i = 0; i < 3; ++i)
        s.lengths[i] = std::wcstod(texts[2 + i].c_str(), nullptr);
    int result = 0;
    if (texts[0].empty()) {
        LangAlert(L"Error: <no valid library name/path>!");
    } else if (!JointCanOpen(registerPath)) {
        AlertNotFound(LangGetText(44, nullptr, L"Registerdatei", nullptr), registerPath ? registerPath : L"");
    } else {
        RegLoad(registerPath);
        // The record may hold a library name or a path. Names are tried first and paths only if no
        // name matches.
        int library = FindJointLibrary(texts[0], RegFirstName, RegNextName);
        if (library < 0) library = FindJointLibrary(texts[0], RegFirstPath, RegNextPath);
        if (library < 0) {
            AlertNotFound(LangGetText(2, nullptr, L"Bibliothek", nullptr), texts[0].c_str());
        } else {
            s.library = library;
            // Lets JointBuildSizeList find the recorded size again; without the flag the list
            // would start at its first entry.
            s.sizeText = texts[1];
            s.hasSizeText = true;
            result = JointFlow(registerPath, texts, view);
        }
    }
    s.editMode = 0;
    s.hasSizeText = false;
    return result;
}

// Both states are static and outlive a single test, so they are put back to their starting values
// here. A loaded dialog is not unloaded, only its handle is forgotten.
void JointDialogResetForTests() {
    JointDialog() = JointDialogState{};
    JointRun().sizes.clear();
    JointRun().lastVariant.clear();
    JointRun().dcl = -1;
}
