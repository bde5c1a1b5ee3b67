/*
 * Shows two modal button dialogs, one to choose a command and one to choose an option, and returns
 * the choice as a small number. Static tables pair each button key with a closing status, and the
 * dialog text is held as DCL lines. Both entry points pass their tables to one shared runner,
 * which prepares the DCL, hooks the buttons up, waits for the user and unloads the DCL again.
 */
#include "kmdhost/ManageDialogs.h"

#include <cwchar>

#include "kmdhost/BrvBridge.h"
#include "kmdhost/DclGen.h"
#include "ui/adsdlg.h"

namespace {

struct StatusKey {
    const wchar_t* key;
    int status;
};

// Statuses start at 3 because the runner subtracts 2: "make" gives 1 and "hide" gives 4, the cases
// ManageCommand switches on. Renumbering here changes which command runs.
constexpr StatusKey kManageKeys[] = {{L"make", 3}, {L"edit", 4}, {L"prop", 5}, {L"hide", 6}, {L"cancel", 0}};
constexpr StatusKey kOptionKeys[] = {{L"ltypes", 3}, {L"attribs", 4}, {L"language", 5}, {L"cancel", 0}};

// Listed in the order of the marks @000 to @005 in kManageDialog, so index 0 is the title and
// index 4 belongs to the "hide" button.
constexpr KmdTextRef kManageLabels[] = {
    KmdTextRef{0, L"Kelmonda"}, KmdTextRef{36, L"Erzeugen"},  KmdTextRef{37, L"Editieren"},
    KmdTextRef{5, L"Ebene"},    KmdTextRef{38, L"Verdecken"}, KmdTextRef{22, L"Abbruch"},
};

constexpr KmdTextRef kOptionLabels[] = {
    KmdTextRef{84, L"Optionen"}, KmdTextRef{85, L"Linientypen"}, KmdTextRef{86, L"Attribute"},
    KmdTextRef{87, L"Sprache"},  KmdTextRef{22, L"Abbruch"},
};

const wchar_t* const kManageDialog[] = {
    L"normmanage : dialog {",
    L"  label = '@000';",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'make'; label = '@001'; width = 14; fixed_width = true; is_default = true; }",
    L"    : button { key = 'edit'; label = '@002'; width = 14; fixed_width = true; }",
    L"    : button { key = 'prop'; label = '@003'; width = 14; fixed_width = true; }",
    L"    : button { key = 'hide'; label = '@004'; width = 14; fixed_width = true; }",
    L"    : button { key = 'cancel'; label = '@005'; width = 14; fixed_width = true; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

const wchar_t* const kOptionsDialog[] = {
    L"normselopts : dialog {",
    L"  label = '@000';",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'ltypes'; label = '@001'; width = 14; fixed_width = true; }",
    L"    : button { key = 'attribs'; label = '@002'; width = 14; fixed_width = true; }",
    L"    : button { key = 'language'; label = '@003'; width = 14; fixed_width = true; }",
    L"    : button { key = 'cancel'; label = '@004'; width = 14; fixed_width = true;",
    L"               is_default = true; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// Every button closes the dialog with the status of its key.
template <const StatusKey* Keys, int Count> void OnStatusButton(ads_callback_packet* p) {
    wchar_t key[32] = {};
    ads_get_attr_string(p->tile, L"key", key, 32);
    for (int i = 0; i < Count; ++i)
        if (std::wcscmp(key, Keys[i].key) == 0) ads_done_dialog(p->dialog, Keys[i].status);
}

// Returns 1 or more for a chosen button, -1 for cancel or a dialog that could not be shown, and 0
// when the DCL could not be prepared.
int RunButtonDialog(const KmdTextRef* labels, int labelCount, const wchar_t* const* lines,
                    const wchar_t* name, const StatusKey* keys, int keyCount, CLIENTFUNC action,
                    bool baseModulePresent) {
    int dcl = -1;
    if (!DclPrepareLabelled(labels, labelCount, lines, &dcl)) return 0;
    ads_hdlg dialog = nullptr;
    int status = -1;
    if (ads_new_dialog(name, dcl, NULLCB, &dialog) == RTNORM && dialog) {
        for (int i = 0; i < keyCount; ++i)
            ads_action_tile(dialog, keys[i].key, action);
        // With the companion base module the line types and the language are its business.
        if (baseModulePresent) {
            ads_mode_tile(dialog, L"ltypes", MODE_DISABLE);
            ads_mode_tile(dialog, L"language", MODE_DISABLE);
        }
        if (ads_start_dialog(dialog, &status) != RTNORM) status = -1;
    }
    ads_unload_dialog(dcl);
    // "prop" closes with 5 and yields 3; cancel's 0 and the failure value -1 both yield -1.
    return status > 2 ? status - 2 : -1;
}

} // namespace

int ManageDialog() {
    return RunButtonDialog(kManageLabels, 6, kManageDialog, L"normmanage", kManageKeys, 5,
                           OnStatusButton<kManageKeys, 5>, false);
}

int OptionsDialog() {
    // The last argument is true when the base module is present, which greys out "ltypes" and
    // "language".
    return RunButtonDialog(kOptionLabels, 5, kOptionsDialog, L"normselopts", kOptionKeys, 4,
                           OnStatusButton<kOptionKeys, 4>, BaseModuleMissing() == 0);
}
