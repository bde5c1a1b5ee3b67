/*
 * Shows an information box and a properties dialog in which the region of a placed part, from -99
 * to 99, can be changed. The dialog definitions are text tables whose labels are filled in before
 * loading. PropertiesRun loads the definition and reads the entity, ApplyProperties prepares the
 * shared state, runs the dialog and carries out the choice. The tile callbacks work on that same
 * state, so it must be set before the dialog starts.
 */
#include "kmdhost/InfoDialogs.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "ed/aced.h"
#include "kmdhost/CadSys.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/LangText.h"
#include "kmdhost/Placement.h"
#include "ui/adsdlg.h"

namespace {

// The callbacks receive nothing but their packet, so what the dialog edits is kept here.
struct PropsState {
    int region = 0;
    // Negative while no definition is loaded; PropertiesDialogRun then refuses to start.
    int dcl = -1;
    bool attributes = true; // the part has attributes to edit
    // While set, a wish for the attribute editor is recorded in attributesAsked instead of being
    // carried out.
    bool deferAttributes = false;
    bool attributesAsked = false;
};

// Whether a block reference carries attributes (group 66).
bool HasAttributes(const ads_name entity) {
    resbuf* data = acdbEntGet(entity);
    bool has = false;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 66 && rb->resval.rint == 1) has = true;
    acutRelRb(data);
    return has;
}

PropsState& Props() {
    static PropsState state;
    return state;
}

// The numbers after @ are the label indices that InfoDialog fills, so both have to be changed
// together.
const wchar_t* const kInfoDialog[] = {
    L"normkmd15 : dialog {",
    L"  label = '@000';",
    L"  : column {",
    L"    : text { label = '@001'; alignment = left; }",
    L"    : text { label = ''; }",
    L"    : text { label = '@002'; alignment = left; }",
    L"    : text { label = '@003'; alignment = centered; }",
    L"    : text { label = '@004'; alignment = centered; }",
    L"    : text { label = '@005'; alignment = centered; }",
    L"    : text { label = ''; }",
    L"    : text { label = '@006'; alignment = left; }",
    L"    : text { label = '@007'; alignment = left; }",
    L"    : text { label = ''; }",
    L"    : text { label = '@008'; alignment = centered; }",
    L"    : text { label = '@009'; alignment = centered; }",
    L"    : text { label = ''; }",
    L"  }",
    L"  : button { key = 'cancel'; label = '@010'; is_default = true; is_cancel = true;",
    L"             fixed_width = true; alignment = centered; }",
    L"}",
    nullptr,
};

const wchar_t* const kPropsDialog[] = {
    L"normprops : dialog {",
    L"  label = '@000';",
    L"  : row {",
    L"    : edit_box { key = 'regionedb'; label = '@001'; edit_width = 4; edit_limit = 3; }",
    L"    : slider { key = 'regionsld'; min_value = -99; max_value = 99; width = 9;",
    L"               small_increment = 1; big_increment = 10; }",
    L"  }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'attribs'; label = '@002'; }",
    L"    : button { key = 'ok'; label = '@003'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@004'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// The position in this array matches @000 to @004 of the dialog above; the number inside each
// entry selects the language text.
constexpr KmdTextRef kPropsLabels[] = {
    KmdTextRef{0, L"Kelmonda"}, KmdTextRef{5, L"Ebene"},    KmdTextRef{18, L"Attribute"},
    KmdTextRef{25, L"OK"},      KmdTextRef{22, L"Abbruch"},
};

// Writes the region to both tiles, so that the edit box and the slider agree whichever was used.
void ShowRegion(ads_hdlg dialog) {
    const std::wstring text = std::to_wstring(Props().region);
    ads_set_tile(dialog, L"regionedb", text.c_str());
    ads_set_tile(dialog, L"regionsld", text.c_str());
}

void OnRegionEdit(ads_callback_packet* p) {
    // Other reasons are ignored, so the text is judged when the entry is finished.
    if (p->reason != CBR_SELECT && p->reason != CBR_LOST_FOCUS) return;
    // A text that is no number is refused and keeps the region.
    if (!AlertNotANumber(p->value, true)) Props().region = RegionOfText(p->value, Props().region);
    // Also puts back the valid value after a refused text, and shows the limit after a larger one:
    // 150 turns into 99.
    ShowRegion(p->dialog);
}

void OnRegionSlider(ads_callback_packet* p) {
    Props().region = RegionOfText(p->value, Props().region);
    ShowRegion(p->dialog);
}

void OnPropsButton(ads_callback_packet* p) {
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    // ok ends with 1, attribs with 3 and any other button with 0; PropertiesDialogRun turns these
    // into 1, 2 and -1.
    const int status = std::wcscmp(key, L"ok") == 0 ? 1 : std::wcscmp(key, L"attribs") == 0 ? 3 : 0;
    ads_done_dialog(p->dialog, status);
}

void OnInfoClose(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}

} // namespace

int RegionOfElevation(double z) {
    if (!std::isfinite(z)) return 0;
    // Heights beyond the range take the nearest limit, so 5.0 gives 99. This also keeps the cast
    // below within range.
    if (z < -0.99) return -99;
    if (z > 0.99) return 99;
    // Truncated toward zero, past the rounding of the stored elevation: a region
    // written as region x 0.01 reads back as the same region.
    const double r = z / 0.01;
    // 0.29 / 0.01 comes out just below 29 and would be cut to 28 without the small addition. It
    // points away from zero, so negative regions are treated alike.
    return static_cast<int>(r + (r < 0 ? -1e-9 : 1e-9));
}

// Reads a whole decimal number and limits it to -99 to 99. Null, an empty text or trailing
// characters other than blanks give back the previous region, so "12a" changes nothing.
int RegionOfText(const wchar_t* text, int previous) {
    if (!text) return previous;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text) return previous;
    while (*end == L' ')
        ++end;
    if (*end) return previous;
    return value < -99 ? -99 : value > 99 ? 99 : static_cast<int>(value);
}

// Returns 1 after the box was shown, 0 if its definition could not be prepared and -1 if it could
// not be opened or run.
int InfoDialog() {
    // Particulars of the distributor and maker; the language file has the real texts.
    const KmdTextRef plain[] = {
        KmdTextRef{0, L"Kelmonda"},
        KmdTextRef{26, L"Plattform/uebergreifendes Variantensystem."},
        KmdTextRef{-1, nullptr},
        KmdTextRef{28, L"Wexmoor Software Vertrieb"},
        KmdTextRef{29, L"Lindenau"},
        KmdTextRef{30, L"Deutschland"},
        KmdTextRef{31, L"Aktuell vorhandene Bibliotheken"},
        KmdTextRef{32, L"Normteile und Verschraubungen f/uer Corvane 2024"},
        KmdTextRef{33, L"Kelmonda ist ein Produkt der"},
        KmdTextRef{34, L"Wexmoor Software Entwicklungs GmbH"},
        KmdTextRef{25, L"OK"},
    };
    DclLabelTable labels;
    DclClearLabels(labels, kDclLabelCount);
    for (int i = 0; i < 11; ++i) {
        // Entry 2 of the table is a placeholder, because this label is put together with a
        // trailing colon.
        const wchar_t* text = i == 2 ? LangGetText(27, nullptr, L"Vertrieb", L": ") : KmdText(plain[i]);
        DclSetLabel(labels, kDclLabelCount, i, text);
    }
    int dcl = -1;
    const int prepared = DclPrepareDialog(labels, kInfoDialog, &dcl);
    DclFreeLabels(labels, kDclLabelCount);
    if (!prepared) return 0;
    ads_hdlg dialog = nullptr;
    int result = -1;
    if (ads_new_dialog(L"normkmd15", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        ads_action_tile(dialog, L"cancel", OnInfoClose);
        int status = 0;
        if (ads_start_dialog(dialog, &status) == RTNORM) result = 1;
    }
    ads_unload_dialog(dcl);
    return result;
}

// Returns 1 for ok, 2 for the attribute button and -1 for cancel or failure. PropertiesRun must
// have loaded the definition; the region may have been edited even if the result is -1.
int PropertiesDialogRun(const ads_point) {
    ads_hdlg dialog = nullptr;
    if (Props().dcl < 0 || ads_new_dialog(L"normprops", Props().dcl, NULLCB, &dialog) != RTNORM || !dialog)
        return -1;
    ShowRegion(dialog);
    ads_action_tile(dialog, L"regionedb", OnRegionEdit);
    ads_action_tile(dialog, L"regionsld", OnRegionSlider);
    for (const wchar_t* key : {L"attribs", L"ok", L"cancel"})
        ads_action_tile(dialog, key, OnPropsButton);
    // A part without attributes has nothing for the attribute editor.
    if (!Props().attributes) ads_mode_tile(dialog, L"attribs", MODE_DISABLE);
    int status = 0;
    if (ads_start_dialog(dialog, &status) != RTNORM) return -1;
    return status == 1 ? 1 : status == 3 ? 2 : -1;
}

int ApplyProperties(const ads_name entity, const ads_point point) {
    // A part shows the region its tag records, whatever UCS is current;
    // anything else its height in the UCS.
    int tagged = 0, off = 0;
    const bool isPart = ReadPartRegion(entity, &tagged, &off) == 1;
    // The conversion works in place, so it gets a copy and the caller's point stays a world point.
    ads_point at = {point[0], point[1], point[2]};
    CadSysWcsToUcs(at);
    // A part whose regions are switched off shows 0, whatever its tag says.
    const int shown = isPart ? (off ? 0 : tagged) : RegionOfElevation(at[2]);
    Props().region = shown;
    Props().attributes = HasAttributes(entity);
    const int result = PropertiesDialogRun(point);
    // A part's new region lifts it along its own normal from where it stood;
    // anything else takes the region as a height in the current UCS, as the
    // host's change of elevation sets it: only what is no block reference
    // goes to the host's command.
    if (result == 1 && isPart) {
        // An unchanged region leaves the part untouched. The comparison is with the value shown,
        // not with the tag.
        if (Props().region != shown) ChangePartRegion(entity, Props().region);
    } else if (result == 1) {
        if (!SetPartElevation(entity, Props().region * 0.01))
            CadSysCommand(L"STENSTSTSTREST", L"._change", entity, L"", L"_prop", L"_elev",
                          Props().region * 0.01, L"");
    } else if (result == 2 && Props().attributes) {
        if (Props().deferAttributes)
            Props().attributesAsked = true;
        else
            CadSysCommand(L"STEN", L"._ddatte", entity);
    }
    // Back to the default, so that one entity's lack of attributes does not disable the button for
    // the next.
    Props().attributes = true;
    return result;
}

// Switching either way also forgets an earlier request, so AttributesAsked has to be read before
// this is called again.
void DeferAttributeEditor(bool on) {
    Props().deferAttributes = on;
    Props().attributesAsked = false;
}

bool AttributesAsked() {
    return Props().attributesAsked;
}

// Loads the dialog, applies it to the entity and puts the command echo back. An entity without
// insert data is passed over silently, and the result is 1 in any case.
int PropertiesRun(const ads_name entity) {
    short echo = 0;
    const bool hasEcho = CadSysGetVarShort(L"CMDECHO", &echo) == 1;
    if (hasEcho && echo != 0) CadSysSetVarShort(L"CMDECHO", 0);
    PropsState& s = Props();
    if (DclPrepareLabelled(kPropsLabels, 5, kPropsDialog, &s.dcl)) {
        CadSysEntity part;
        part.Set(entity);
        ads_point point = {0, 0, 0};
        ads_point normal = {0, 0, 1};
        double rotation = 0;
        if (CadSysGetInsertData(part, nullptr, point, normal, &rotation)) ApplyProperties(entity, point);
        ads_unload_dialog(s.dcl);
    }
    // The handle is invalid once unloaded, and resetting it stops a later dialog from using it.
    s.dcl = -1;
    if (hasEcho) CadSysSetVarShort(L"CMDECHO", echo);
    // A call without arguments cancels a command that is still active; repeating it also ends
    // nested ones.
    for (int i = 0; i < 3; ++i)
        acedCommandS(RTNONE);
    return 1;
}
