// The main dialog normkmd01, the placing flow around it and the lookup of an
// edited part's names in the register.
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/AttrNames.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/FaceTrace.h"
#include "kmdhost/InfoDialogs.h"
#include "kmdhost/LangText.h"
#include "kmdhost/LineDefs.h"
#include "kmdhost/ManageDialogs.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/Placement.h"
#include "kmdhost/XData.h"
#include "ui/adsdlg.h"
#include "win/WinFile.h"

namespace {

// The names mirror what the three lists show, by the same index, because the dialog reports only
// positions. loaded and dcl change together in MainDialogPrepare.
struct DialogState {
    int dcl = -1;
    bool loaded = false;
    std::vector<std::wstring> names[3]; // libraries, variants, values
    std::wstring regionBuffer;
};

DialogState& Dlg() {
    static DialogState state;
    return state;
}

// The position in this table is the number behind '@' in the dialog text, while id selects the
// language text. The entry with id -1 only holds position 2 open, and position 18 takes text 128,
// so inserting or removing a line would shift the labels after it.
constexpr KmdTextRef kMainLabels[] = {
    {0, L"Kelmonda"},
    {1, L"Bibliothek/Variante"},
    {-1, L""},
    {3, L"Selektion"},
    {4, L"Regionen"},
    {5, L"Ebene"},
    {6, L"Verdeckt"},
    {7, L"Vorschau"},
    {8, L"Einstellungen"},
    {9, L"dicke VL"},
    {10, L"d/uenne VL"},
    {11, L"Unsichtbare"},
    {12, L"Mittellinien"},
    {13, L"dicke SL"},
    {14, L"dicke SPL"},
    {15, L"d/uenne SPL"},
    {16, L"Gruppieren"},
    {17, L"Optionen"},
    {128, L"Help"},
    {19, L"Data"},
    {20, L"Datei"},
    {21, L"Info"},
    {22, L"Abbruch"},
};

// The null at the end closes the list of lines. The keys are the link to the code:
// ads_action_tile, ads_set_tile and kLockTiles use the same spelling, and OnView and OnSwitch read
// digits out of them.
const wchar_t* const kMainDialog[] = {
    L"normkmd01 : dialog {",
    L"  label = '@000'; alignment = centered;",
    L"  : boxed_column { label = '@001';",
    L"    : popup_list { key = 'libralist'; }",
    L"    : list_box { key = 'varialist'; height = 4; multiple_select = false; allow_accept = false; }",
    L"  }",
    L"  : row {",
    L"    : boxed_row { label = '@003';",
    L"      : column {",
    L"        : list_box { key = 'valuelist'; width = 15; multiple_select = false; allow_accept = false; }",
    L"        : toggle { key = 'regiontog'; label = '@004'; }",
    L"        : slider { key = 'regionsld'; min_value = -99; max_value = 99; width = 9;",
    L"                   small_increment = 1; big_increment = 10; }",
    L"        : edit_box { key = 'regionedb'; label = '@005'; edit_width = 4; edit_limit = 3; }",
    L"      }",
    L"      : column {",
    L"        : image_button { key = 'icon1'; color = 0; width = 22; aspect_ratio = 1.0; allow_accept = "
    L"true; }",
    L"        : row { : toggle { key = 'vdtog1'; label = '@006'; } : toggle { key = 'tog1'; label = '@007'; "
    L"} }",
    L"      }",
    L"      : radio_column {",
    L"        : radio_button { key = 'butt1'; label = '1'; }",
    L"        : radio_button { key = 'butt2'; label = '2'; }",
    L"        : radio_button { key = 'butt3'; label = '3'; }",
    L"        : radio_button { key = 'butt4'; label = '4'; }",
    L"        : radio_button { key = 'butt5'; label = '5'; }",
    L"      }",
    L"    }",
    L"    spacer;",
    L"    : boxed_column { label = '@008';",
    L"      : toggle { key = 'lttog1'; label = '@009'; }",
    L"      : toggle { key = 'lttog2'; label = '@010'; }",
    L"      : toggle { key = 'lttog3'; label = '@011'; }",
    L"      : toggle { key = 'lttog4'; label = '@012'; }",
    L"      : toggle { key = 'lttog5'; label = '@013'; }",
    L"      : toggle { key = 'lttog6'; label = '@014'; }",
    L"      : toggle { key = 'lttog7'; label = '@015'; }",
    L"      spacer;",
    L"      : toggle { key = 'tog2'; label = '@016'; }",
    L"      : toggle { key = 'exorbtog'; label = '@044'; }",
    L"      : button { key = 'options'; label = '@017'; }",
    L"    }",
    L"  }",
    L"  : text { key = 'messages'; width = 60; }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'ok'; label = '@043'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@022'; is_cancel = true; }",
    L"    : button { key = 'editdata'; label = '@019'; }",
    L"    : button { key = 'file'; label = '@020'; }",
    L"    : button { key = 'info'; label = '@021'; }",
    L"    : button { key = 'help'; label = '@018'; }",
    L"  }",
    L"}",
    nullptr,
};

// Tiles disabled while the lists are rebuilt. The view buttons, file, info, ok and cancel are not
// among them and keep their mode.
const wchar_t* const kLockTiles[] = {L"libralist", L"varialist", L"valuelist", L"lttog1",    L"lttog2",
                                     L"lttog3",    L"lttog4",    L"lttog5",    L"lttog6",    L"lttog7",
                                     L"tog1",      L"tog2",      L"vdtog1",    L"exorbtog",  L"options",
                                     L"editdata",  L"regiontog", L"regionedb", L"regionsld", L"help"};

std::wstring Int(int v) {
    return std::to_wstring(v);
}

int TileInt(const wchar_t* value) {
    return value ? static_cast<int>(std::wcstol(value, nullptr, 10)) : 0;
}

// The first token of a list value.
int FirstToken(const wchar_t* value) {
    if (!value) return 0;
    while (*value == L' ' || *value == L'\t' || *value == L'\n')
        ++value;
    return TileInt(value);
}

void SetRegionTiles(ads_hdlg d) {
    const std::wstring v = Int(KmdSettings().region);
    ads_set_tile(d, L"regionedb", v.c_str());
    ads_set_tile(d, L"regionsld", v.c_str());
}

void Mode(ads_hdlg d, const wchar_t* key, bool on) {
    ads_mode_tile(d, key, on ? MODE_ENABLE : MODE_DISABLE);
}

// Regions apply to grouped parts only. With group 1 and regionsOff 1 the toggle stays usable while
// the edit box and slider are disabled; with group 0 all three are.
void ApplyRegionTilesMode(ads_hdlg d) {
    const PartSettings& s = KmdSettings();
    Mode(d, L"regiontog", s.group != 0);
    Mode(d, L"regionedb", s.group && !s.regionsOff);
    Mode(d, L"regionsld", s.group && !s.regionsOff);
}

// Unlocking is no plain reversal of locking: editdata depends on the edit mode, the region tiles
// on their settings and help on the data file. Callers therefore unlock after the new settings and
// lists are in place.
void Lock(ads_hdlg d, bool lock) {
    if (lock) {
        for (const wchar_t* key : kLockTiles)
            Mode(d, key, false);
        return;
    }
    Mode(d, L"editdata", KmdCommand().editMode != 0);
    Mode(d, L"options", true);
    ApplyRegionTilesMode(d);
    for (const wchar_t* key :
         {L"libralist", L"varialist", L"valuelist", L"lttog1", L"lttog2", L"lttog3", L"lttog4", L"lttog5",
          L"lttog6", L"lttog7", L"tog1", L"tog2", L"vdtog1", L"exorbtog"})
        Mode(d, key, true);
    const DialogState& st = Dlg();
    // The variant's name comes from the mirrored list, so the index is checked against it first;
    // an empty list leaves help disabled.
    const int v = KmdSettings().variant;
    bool help = false;
    if (v >= 0 && v < static_cast<int>(st.names[1].size()))
        help =
            DataFileFindVariant(LibGetPath(), st.names[1][static_cast<std::size_t>(v)].c_str(), 1) != nullptr;
    Mode(d, L"help", help);
}

// Runs through an enumeration, first() and then next() until null, filling the dialog list and its
// mirror in the same order. The adding calls must stand between ads_start_list and ads_end_list.
// The index is selected last, once the lines exist.
template <typename First, typename Next>
void FillList(ads_hdlg d, const wchar_t* key, int list, First first, Next next, int index) {
    std::vector<std::wstring>& names = Dlg().names[list];
    names.clear();
    ads_start_list(d, key, LIST_NEW, 0);
    for (const wchar_t* n = first(); n; n = next()) {
        names.emplace_back(n);
        ads_add_list(n);
    }
    ads_end_list();
    const std::wstring v = Int(index);
    ads_set_tile(d, key, v.c_str());
}

// Brings the engine, the view buttons, the preview and the region tiles in line with the settings.
// It runs after a change of variant, view or switch, and replaces the region in the settings each
// time.
void ApplySwitches(ads_hdlg d) {
    PartSettings& s = KmdSettings();
    SetHiddenMode(s.hidden);
    int (*skip[7])(int) = {LineClassSkip1, LineClassSkip2, LineClassSkip3, LineClassSkip4,
                           LineClassSkip5, LineClassSkip6, LineClassSkip7};
    for (int i = 0; i < 7; ++i)
        skip[i](s.lineClass[i] ? 0 : 1);
    const std::wstring radio = L"butt" + Int(s.view + 1);
    ads_set_tile(d, radio.c_str(), L"1");
    if (s.preview)
        PreviewDraw(d, L"icon1", s.view);
    else
        PreviewClear(d, L"icon1");
    const PartCommandState& c = KmdCommand();
    if (c.editMode) {
        // The region the edited part has, whatever UCS the edit runs in.
        s.region = c.region;
    } else {
        s.region = VariantGetRegion();
    }
    SetRegionTiles(d);
}

// The variant must be selected in the library before the switches are applied and the values
// listed, because both work on the selected variant.
int SelectVariant(ads_hdlg d, int variant, int view, int selection) {
    PartSettings& s = KmdSettings();
    s.variant = variant;
    s.view = view;
    s.selection = selection;
    LibSelectVariant(variant);
    ApplySwitches(d);
    FillList(d, L"valuelist", 2, ValueFirstName, ValueNextName, selection);
    return ShowEngineError(d);
}

// Opening the library comes before listing its variants, and SelectVariant then fills the values,
// so a change at the top renews the lists below it.
int SelectLibrary(ads_hdlg d, int library, int variant, int view, int selection) {
    KmdSettings().library = library;
    RegOpenLibrary(library);
    FillList(d, L"varialist", 1, VariantFirstName, VariantNextName, variant);
    SelectVariant(d, variant, view, selection);
    return ShowEngineError(d);
}

// Closes with status 0, which MainDialogRun reports as -1 like a cancel; jointFlag is what tells
// the two apart.
void JointChosen(ads_hdlg d) {
    KmdCommand().jointFlag = 1;
    ClearElementLists();
    ads_done_dialog(d, 0);
}

// Reason 1 is a selection and 4 a double click; other reasons are ignored. A new library starts
// with its first variant, view and value, since the old positions mean nothing in it. In edit mode
// a joint library is handled like any other.
void OnLibrary(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    const int index = FirstToken(p->value);
    if (!KmdCommand().editMode && RegIsJointLibrary(index)) {
        // The joint flow starts with the library chosen here.
        KmdSettings().library = index;
        JointChosen(p->dialog);
        return;
    }
    Lock(p->dialog, true);
    SelectLibrary(p->dialog, index, 0, 0, 0);
    Lock(p->dialog, false);
}

void OnVariant(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    Lock(p->dialog, true);
    SelectVariant(p->dialog, FirstToken(p->value), 0, 0);
    Lock(p->dialog, false);
}

// A double click closes the dialog with status 1, the same as the ok button, so the selection has
// to be stored before.
void OnValue(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 4) return;
    KmdSettings().selection = FirstToken(p->value);
    if (p->reason == 4) ads_done_dialog(p->dialog, 1);
}

void OnView(ads_callback_packet* p) {
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    // The fifth character of the key is the number of the button: "butt3" gives '3' - '1', which
    // is view 2.
    KmdSettings().view = key[4] - L'1';
    Lock(p->dialog, true);
    ApplySwitches(p->dialog);
    Lock(p->dialog, false);
}

void OnSwitch(ads_callback_packet* p) {
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    PartSettings& s = KmdSettings();
    const int on = TileInt(p->value) ? 1 : 0;
    const std::wstring k = key;
    // The line class toggles count from 1 and the array from 0, so "lttog4" sets lineClass[3]. The
    // length and digit tests keep the index within 0 to 6.
    if (k.rfind(L"lttog", 0) == 0 && k.size() == 6 && k[5] >= L'1' && k[5] <= L'7')
        s.lineClass[k[5] - L'1'] = on;
    else if (k == L"tog1")
        s.preview = on;
    else if (k == L"vdtog1")
        s.hidden = on;
    Lock(p->dialog, true);
    ApplySwitches(p->dialog);
    Lock(p->dialog, false);
}

void OnGroup(ads_callback_packet* p) {
    KmdSettings().group = TileInt(p->value) ? 1 : 0;
    ApplyRegionTilesMode(p->dialog);
}

void OnRegionToggle(ads_callback_packet* p) {
    // The toggle shows regions as on while the setting stores them as off, hence the reversed
    // value.
    KmdSettings().regionsOff = TileInt(p->value) ? 0 : 1;
    ApplyRegionTilesMode(p->dialog);
}

// Reason 2 is the loss of focus, so a number is also taken over when the user moves on without
// Enter. Setting both tiles afterwards moves the slider along and replaces a refused text with the
// region kept.
void OnMainRegionEdit(ads_callback_packet* p) {
    if (p->reason != 1 && p->reason != 2) return;
    // A text that is no number is refused and keeps the region; numbers are clamped.
    if (!AlertNotANumber(p->value, true)) KmdSettings().region = RegionOfText(p->value, KmdSettings().region);
    SetRegionTiles(p->dialog);
}

// There is no test of the reason here, so the region also follows while the slider is being
// dragged.
void OnMainRegionSlider(ads_callback_packet* p) {
    KmdSettings().region = RegionOfText(p->value, KmdSettings().region);
    SetRegionTiles(p->dialog);
}

void OnExaggerated(ads_callback_packet* p) {
    KmdSettings().exaggerated = TileInt(p->value) ? 1 : 0;
}

void OnOptions(ads_callback_packet* p) {
    if (!BaseModuleMissing()) {
        AttrNamesDialog();
        return;
    }
    switch (OptionsDialog()) {
    case 1:
        // The line definitions are followed by ApplySwitches, which draws the preview again when
        // it is switched on; the other choices need no redrawing here.
        Lock(p->dialog, true);
        LineDefinitionsDialog();
        ApplySwitches(p->dialog);
        Lock(p->dialog, false);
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

// A cancelled file choice changes nothing. After loading, the old library position no longer
// applies, so the first library is taken; if that is a joint library outside edit mode, the dialog
// closes for the joint flow.
void OnFile(ads_callback_packet* p) {
    if (!PickRegisterFile()) return;
    Lock(p->dialog, true);
    RegLoad(KmdSettings().registerPath.c_str());
    KmdSettings().library = 0;
    FillList(p->dialog, L"libralist", 0, RegFirstName, RegNextName, 0);
    if (KmdCommand().editMode || !RegIsJointLibrary(0))
        SelectLibrary(p->dialog, 0, 0, 0, 0);
    else
        JointChosen(p->dialog);
    Lock(p->dialog, false);
}

// The dialog closes with status 0 only if the data file knows the variant and its flag is
// positive. Otherwise the click has no effect.
void OnHelp(ads_callback_packet* p) {
    const DialogState& st = Dlg();
    const int v = KmdSettings().variant;
    if (v < 0 || v >= static_cast<int>(st.names[1].size())) return;
    if (DataFileFindVariant(LibGetPath(), st.names[1][static_cast<std::size_t>(v)].c_str(), 0) &&
        DataFileGetFlag() > 0)
        ads_done_dialog(p->dialog, 0);
}

void OnInfo(ads_callback_packet*) {
    InfoDialog();
}

void OnMainEditData(ads_callback_packet*) {
    DataListDialog();
}

void OnMainOk(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 1);
}

void OnMainCancel(ads_callback_packet* p) {
    ClearElementLists();
    ads_done_dialog(p->dialog, 0);
}

// Gives null for an index outside the list. The pointer leads into the mirrored names and ends
// with the next FillList of that list or MainDialogFreeLists.
const wchar_t* NameAt(int list, int index) {
    const auto& names = Dlg().names[list];
    if (index < 0 || index >= static_cast<int>(names.size())) return nullptr;
    return names[static_cast<std::size_t>(index)].c_str();
}

bool CanOpen(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

} // namespace

// Works as a switch: a loaded dialog is unloaded, otherwise it is built and loaded. MainDialogLoad
// and MainDialogUnload both call it, so their calls must alternate; a second load in a row would
// unload.
int MainDialogPrepare() {
    DialogState& s = Dlg();
    if (s.loaded) {
        ads_unload_dialog(s.dcl);
        s.loaded = false;
        s.dcl = -1;
        return 1;
    }
    DclLabelTable labels = {};
    for (int i = 0; i < static_cast<int>(std::size(kMainLabels)); ++i)
        if (kMainLabels[i].id >= 0) DclSetLabel(labels, kDclLabelCount, i, KmdText(kMainLabels[i]));
    const std::wstring library = std::wstring(KmdText({1, L"Bibliothek/Variante"})) + L": ";
    // Label 1 is set a second time, now with a colon and a blank behind the text.
    DclSetLabel(labels, kDclLabelCount, 1, library.c_str());
    DclSetLabel(labels, kDclLabelCount, 43, KmdText({25, L"OK"}));
    // Labels 43 and 44 lie beyond the table, which ends at 22. The loop below closes the gap from
    // 23 to 42 and position 2.
    DclSetLabel(labels, kDclLabelCount, 44, KmdText({141, L"\u00fcberh\u00f6hte Mittellinie"}));
    // A label is found only when every one before it is set: the unused ones are empty.
    for (int i = 0; i < 44; ++i)
        if (!labels[i]) DclSetLabel(labels, kDclLabelCount, i, L"");
    const int ok = DclPrepareDialog(labels, kMainDialog, &s.dcl);
    DclFreeLabels(labels, kDclLabelCount);
    s.loaded = ok != 0;
    return ok;
}

int MainDialogLoad() {
    return MainDialogPrepare();
}

int MainDialogUnload() {
    return MainDialogPrepare();
}

const wchar_t* MainDialogName(int list, int index) {
    return list >= 0 && list < 3 ? NameAt(list, index) : nullptr;
}

void MainDialogFreeLists() {
    for (auto& names : Dlg().names)
        names.clear();
}

int RegionOfEditedZ(double z) {
    // Truncated as the properties dialog does, with its tolerance: 0.29 is 29.
    return RegionOfElevation(z);
}

// The path in the settings changes only when a file was chosen, so callers can test the old path
// again after a cancel.
int PickRegisterFile() {
    wchar_t chosen[1024] = {};
    PartSettings& s = KmdSettings();
    const wchar_t* title = LangGetText(39, nullptr, L"Kelmonda-Registerdatei", nullptr);
    if (CadSysFileDialog(title, s.registerPath.c_str(), L"reg", false, chosen, 1024) != 1 || !*chosen)
        return 0;
    s.registerPath = chosen;
    return 1;
}

// Returns 1 when the dialog ended with ok or a double click on a value, and -1 for a cancel, a
// joint library or a dialog that could not be shown. The register must be loaded and
// MainDialogPrepare must have run before.
int MainDialogRun() {
    PartSettings& s = KmdSettings();
    DialogState& st = Dlg();
    // Line classes, region and hidden lines start afresh on each run, while library, variant, view
    // and selection stay, so a repeated dialog opens on the last choice.
    for (int& c : s.lineClass)
        c = 1;
    s.region = 0;
    s.hidden = 0;
    DataListReset();
    // A joint library still set from before goes straight to the joint flow without showing the
    // dialog, unless a part is being edited.
    if (!KmdCommand().editMode && RegIsJointLibrary(s.library)) {
        KmdCommand().jointFlag = 1;
        ClearElementLists();
        return -1;
    }
    ads_hdlg d = nullptr;
    if (!st.loaded || ads_new_dialog(L"normkmd01", st.dcl, NULLCB, &d) != RTNORM || !d) return -1;
    ads_action_tile(d, L"libralist", OnLibrary);
    ads_action_tile(d, L"varialist", OnVariant);
    ads_action_tile(d, L"valuelist", OnValue);
    for (const wchar_t* key : {L"butt1", L"butt2", L"butt3", L"butt4", L"butt5"})
        ads_action_tile(d, key, OnView);
    for (const wchar_t* key :
         {L"lttog1", L"lttog2", L"lttog3", L"lttog4", L"lttog5", L"lttog6", L"lttog7", L"tog1", L"vdtog1"})
        ads_action_tile(d, key, OnSwitch);
    ads_action_tile(d, L"tog2", OnGroup);
    ads_action_tile(d, L"regiontog", OnRegionToggle);
    ads_action_tile(d, L"regionedb", OnMainRegionEdit);
    ads_action_tile(d, L"regionsld", OnMainRegionSlider);
    ads_client_data_tile(d, L"regionedb", &st.regionBuffer);
    ads_client_data_tile(d, L"regionsld", &st.regionBuffer);
    ads_action_tile(d, L"exorbtog", OnExaggerated);
    ads_action_tile(d, L"options", OnOptions);
    ads_action_tile(d, L"file", OnFile);
    ads_action_tile(d, L"help", OnHelp);
    ads_action_tile(d, L"info", OnInfo);
    ads_action_tile(d, L"editdata", OnMainEditData);
    ads_action_tile(d, L"ok", OnMainOk);
    ads_action_tile(d, L"cancel", OnMainCancel);

    ads_set_tile(d, L"tog1", s.preview ? L"1" : L"0");
    ads_set_tile(d, L"tog2", s.group ? L"1" : L"0");
    ads_set_tile(d, L"vdtog1", s.hidden ? L"1" : L"0");
    ads_set_tile(d, L"exorbtog", s.exaggerated ? L"1" : L"0");
    for (int i = 0; i < 7; ++i) {
        const std::wstring key = L"lttog" + Int(i + 1);
        ads_set_tile(d, key.c_str(), s.lineClass[i] ? L"1" : L"0");
    }
    ads_set_tile(d, L"regiontog", s.regionsOff ? L"0" : L"1");
    SetRegionTiles(d);
    // Only a first setting: ApplySwitches, reached through SelectLibrary below, marks the button
    // of the stored view.
    ads_set_tile(d, L"butt1", L"1");
    ApplyRegionTilesMode(d);
    Mode(d, L"editdata", KmdCommand().editMode != 0);
    Mode(d, L"options", true);

    Lock(d, true);
    FillList(d, L"libralist", 0, RegFirstName, RegNextName, s.library);
    SelectLibrary(d, s.library, s.variant, s.view, s.selection);
    // Unlocking has to follow SelectLibrary, because the help button is decided from the variant
    // names filled there.
    Lock(d, false);

    int status = 0;
    if (ads_start_dialog(d, &status) != RTNORM) return -1;
    return status == 1 ? 1 : -1;
}

// Returns 0 only when the register file cannot be opened, even after the user was asked once for
// another. A cancelled dialog counts as done and returns 1.
int PlaceVariant() {
    PartSettings& s = KmdSettings();
    if (!CanOpen(s.registerPath)) {
        AlertNotFound(LangGetText(44, nullptr, L"Registerdatei", nullptr), s.registerPath.c_str());
        PickRegisterFile();
        if (!CanOpen(s.registerPath)) {
            AlertNotFound(LangGetText(44, nullptr, L"Registerdatei", nullptr), s.registerPath.c_str());
            return 0;
        }
    }
    RegLoad(s.registerPath.c_str());
    AttrNamesSetDir(GetBasePath());
    AttrNamesRead();
    PartCommandState& c = KmdCommand();
    bool evaluated = false;
    // The dialog returns as long as the chosen variant cannot be evaluated, and the loop ends with
    // a success or when the dialog is left. The names are looked up anew each time, since every
    // run that fills the lists replaces them.
    while (MainDialogRun() == 1) {
        const wchar_t* lib = MainDialogName(0, s.library);
        const wchar_t* var = MainDialogName(1, s.variant);
        const wchar_t* val = MainDialogName(2, s.selection);
        if (EvaluateVariant(lib, var, val, s.view, s.group, s.regionsOff, s.selection, c.editMode, nullptr)) {
            evaluated = true;
            break;
        }
    }
    if (evaluated) {
        InsertRequest r;
        r.library = s.library;
        r.variant = s.variant;
        r.view = s.view;
        r.value = s.selection;
        r.regionsOff = s.regionsOff;
        r.region = s.region;
        r.hidden = s.hidden;
        for (int i = 0; i < 7; ++i)
            r.lineClass[i] = s.lineClass[i];
        r.group = s.group;
        r.editMode = c.editMode;
        if (c.editMode) {
            for (int i = 0; i < 3; ++i)
                r.point[i] = c.point[i];
            r.edited[0] = c.entity[0];
            r.edited[1] = c.entity[1];
            r.rotation = c.rotation;
        }
        // The assembly question is asked before LibReleaseAll gives up the library it refers to.
        r.assembly = VariantIsAssembly(s.variant, s.view);
        LibReleaseAll();
        // The edited part's place is set back on the new reference, which
        // lies on the current layer: a locked one stays unlocked until then.
        CurrentLayerUnlock unlocked;
        // The new reference is expected as the last entity of the drawing. If that is not an
        // insert, nothing is moved.
        ads_name last = {0, 0};
        if (InsertElements(r) && c.editMode && acdbEntLast(last) == RTNORM &&
            CadSysEntity(last).Kind() == kCadSysInsert) {
            // The edited part's place, plane and turn come back; a changed
            // region lifts it along its own normal from where it stood.
            const bool elevated = !r.assembly && r.group;
            // Only the difference of the two lifts counts, because the stored point already
            // contains the old one: lifts of 0.10 before and 0.29 now move the part by 0.19.
            // Assemblies and ungrouped parts move by 0.
            const double by =
                elevated ? PartLift(r.region, r.regionsOff) - PartLift(c.region, c.regionsOff) : 0;
            // The normal need not have length 1. Dividing by its length keeps the shift at the
            // wanted amount: (0, 0, 2) with a lift of 0.19 adds 0.19 to z, not 0.38. A zero normal
            // skips the shift and so the division by zero.
            const double length =
                std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2]);
            ads_point point = {c.point[0], c.point[1], c.point[2]};
            if (length > 0)
                for (int i = 0; i < 3; ++i)
                    point[i] += c.normal[i] / length * by;
            CadSysSetInsertData(CadSysEntity(last), point, c.normal, &c.rotation);
        }
    } else {
        LibReleaseAll();
    }
    ClearElementLists();
    AttrNamesClear();
    return 1;
}

void AlertNotFound(const wchar_t* text, const wchar_t* name) {
    std::wstring message = std::wstring(text ? text : L"") + L" " + (name ? name : L"");
    message += LangGetText(41, L" ", L"nicht gefunden", L"!");
    LangAlert(message.c_str());
}

// Returns 0 only when the entity's data cannot be read. A tag with fewer numbers still returns 1
// and leaves the remaining settings as they were.
int ReadPartTag(const ads_name entity) {
    if (!XDataReadElem(entity)) return 0;
    PartSettings& s = KmdSettings();
    // The order of this list is the order of the numbers in the tag, so it must not be rearranged.
    // The group setting is not among them.
    int* fields[] = {&s.library,      &s.variant,      &s.view,         &s.selection,    &s.regionsOff,
                     &s.region,       &s.hidden,       &s.lineClass[0], &s.lineClass[1], &s.lineClass[2],
                     &s.lineClass[3], &s.lineClass[4], &s.lineClass[5], &s.lineClass[6], &s.exaggerated};
    short v = 0;
    // A restart of 1 begins at the first number; 0 then continues from the last one read.
    int restart = 1;
    for (int* field : fields) {
        if (!XDataNextInt(&v, restart)) break;
        restart = 0;
        *field = v;
    }
    return 1;
}

namespace {

// The value of a tag text "key : value", without the blanks after the colon.
std::wstring AfterColon(const wchar_t* text) {
    const wchar_t* colon = std::wcschr(text, L':');
    const wchar_t* value = colon ? colon + 1 : text;
    while (*value == L' ')
        ++value;
    return value;
}

// Returns the position from 0 of the first name that NamesEqual accepts, or -1. It matches the
// list index because FillList walks the same enumerations.
template <typename First, typename Next> int FindByName(const std::wstring& name, First first, Next next) {
    int i = 0;
    for (const wchar_t* n = first(); n; n = next(), ++i)
        if (NamesEqual(name.c_str(), n)) return i;
    return -1;
}

} // namespace

// Finds the part again by its names, so that the stored positions are corrected if the register's
// order has changed. The texts come from the data last read, therefore ReadPartTag goes first.
int FindPartInRegister() {
    const wchar_t* t0 = XDataGetText(0);
    const wchar_t* t1 = XDataGetText(1);
    const wchar_t* t3 = XDataGetText(3);
    if (!t0 || !t1 || !t3) {
        LangAlert(L"Error: <incomplete data to search for>!");
        return 0;
    }
    const std::wstring lib = AfterColon(t0), var = AfterColon(t1), val = AfterColon(t3);
    PartSettings& s = KmdSettings();
    if (!CanOpen(s.registerPath)) {
        AlertNotFound(LangGetText(44, nullptr, L"Registerdatei", nullptr), s.registerPath.c_str());
        return 0;
    }
    RegLoad(s.registerPath.c_str());
    int found = 0;
    int li = FindByName(lib, RegFirstName, RegNextName);
    // A tag may name the library by its path instead of its name, so the paths are searched
    // second.
    if (li < 0) li = FindByName(lib, RegFirstPath, RegNextPath);
    if (li < 0) {
        AlertNotFound(LangGetText(2, nullptr, L"Bibliothek", nullptr), lib.c_str());
    } else {
        s.library = li;
        ++found;
        // Each search needs the level above it opened: the library before its variants, the
        // variant before its values.
        RegOpenLibrary(li);
        const int vi = FindByName(var, VariantFirstName, VariantNextName);
        if (vi < 0) {
            AlertNotFound(LangGetText(42, nullptr, L"Variante", nullptr), var.c_str());
        } else {
            s.variant = vi;
            ++found;
            LibSelectVariant(vi);
            const int si = FindByName(val, ValueFirstName, ValueNextName);
            if (si < 0) {
                AlertNotFound(LangGetText(43, nullptr, L"Selektor", nullptr), val.c_str());
            } else {
                s.selection = si;
                ++found;
            }
        }
    }
    LibReleaseAll();
    // Only three hits give 1. Earlier hits remain in the settings: with library and variant found
    // but no value, found is 2 and the result 0, yet both positions are already changed.
    return found == 3 ? 1 : 0;
}

// ReadPartTag comes first because the region copied into the command state is the one it puts in
// the settings. PlaceVariant later uses this state to set the part back. The result tells only
// whether the insert data were read; names missing from the register are reported to the user but
// do not change it.
int LocatePartEntry(const long long entity[2]) {
    ads_name name = {entity[0], entity[1]};
    if (!ReadPartTag(name)) return 0;
    PartCommandState& c = KmdCommand();
    std::wstring block;
    ads_point p = {0, 0, 0}, n = {0, 0, 1};
    double r = 0;
    const int ok = CadSysGetInsertData(CadSysEntity(name), &block, p, n, &r);
    if (ok) {
        c.region = KmdSettings().region;
        c.regionsOff = KmdSettings().regionsOff;
        for (int i = 0; i < 3; ++i) {
            c.point[i] = p[i];
            c.normal[i] = n[i];
        }
        c.rotation = r;
        FindPartInRegister();
    }
    return ok;
}

// Puts loaded back to false, so the next MainDialogPrepare builds the dialog instead of unloading
// it.
void MainDialogResetForTests() {
    Dlg() = DialogState{};
}
