/*
 * Shows a modal AutoCAD DCL dialog with 256 colour buttons and hands the chosen number back to the
 * caller. The dialog text is built once and passed with the three labels to DclPrepareDialog, then
 * the dialog is opened, seeded and wired to callbacks. Button callbacks record the current choice
 * in one shared static state, which ColorDialog reads after the dialog closes. Custom labels must
 * therefore be set before ColorDialog is called.
 */
#include "kmdhost/ColorDialog.h"

#include <cwchar>
#include <string>
#include <vector>

#include "kmdhost/DclGen.h"

namespace {

constexpr std::size_t kColorLabelChars = 150;

struct ColorState {
    std::wstring title = L"Farbe";
    std::wstring ok = L"OK";
    std::wstring cancel = L"Abbruch";
    int selected = 0;
};

ColorState& Color() {
    static ColorState state;
    return state;
}

// Eight rows of 32 image buttons, each filled with its colour number.
const std::vector<const wchar_t*>& ColorDefinition() {
    static const std::vector<std::wstring> text = [] {
        std::vector<std::wstring> lines = {
            L"scimagebutt : image_button { horizontal_margin = none; vertical_margin = none;",
            L"  fixed_width = true; fixed_height = true; width = 2; aspect_ratio = 1.0; }",
            L"selcolor : dialog {",
            L"  label = '@000';",
        };
        for (int row = 0; row < 8; ++row) {
            lines.emplace_back(L"  : row {");
            for (int column = 0; column < 32; ++column) {
                wchar_t line[80];
                const int n = row * 32 + column;
                // The number is row * 32 + column, so row 1, column 2 gives key icon034 with color
                // 34.
                std::swprintf(line, 80, L"    : scimagebutt { key = 'icon%03d'; color = %d; }", n, n);
                lines.emplace_back(line);
            }
            lines.emplace_back(L"  }");
        }
        lines.emplace_back(L"  : text { key = 'txt1'; width = 30; }");
        lines.emplace_back(L"  : row { alignment = centered; fixed_width = true;");
        lines.emplace_back(L"    : button { key = 'ok'; label = '@001'; is_default = true; }");
        lines.emplace_back(L"    : button { key = 'cancel'; label = '@002'; is_cancel = true; }");
        lines.emplace_back(L"  }");
        lines.emplace_back(L"}");
        return lines;
    }();
    // These pointers refer into the static strings above, which stay valid because that vector is
    // never changed once built. The null entry marks the end of the list.
    static const std::vector<const wchar_t*> pointers = [] {
        std::vector<const wchar_t*> out;
        for (const std::wstring& line : text)
            out.push_back(line.c_str());
        out.push_back(nullptr);
        return out;
    }();
    return pointers;
}

void OnColorButton(ads_callback_packet* p) {
    wchar_t key[16] = {};
    ads_get_attr_string(p->tile, L"key", key, 16);
    // Skips the four letters of "icon"; base 10 keeps leading zeros from meaning octal, so icon034
    // yields 34.
    ColorDialogSelect(p->dialog, static_cast<int>(std::wcstol(key + 4, nullptr, 10)));
}

void OnColorOk(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 1);
}

void OnColorCancel(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}

} // namespace

// A null argument keeps the current text; longer texts are cut to 150 characters.
void ColorDialogSetTexts(const wchar_t* title, const wchar_t* ok, const wchar_t* cancel) {
    ColorState& s = Color();
    if (title) s.title = std::wstring(title).substr(0, kColorLabelChars);
    if (ok) s.ok = std::wstring(ok).substr(0, kColorLabelChars);
    if (cancel) s.cancel = std::wstring(cancel).substr(0, kColorLabelChars);
}

void ColorDialogSelect(ads_hdlg dialog, int i) {
    Color().selected = i;
    wchar_t text[40];
    std::swprintf(text, 40, L"  <%03d>     ", i);
    ads_set_tile(dialog, L"txt1", text);
}

// Returns 1 on OK, 0 on cancel or failed preparation, and -1 if the dialog could not be opened or
// started. The caller's colour is written only on OK.
int ColorDialog(int* colour) {
    ColorState& s = Color();
    DclLabelTable labels;
    DclClearLabels(labels, kDclLabelCount);
    DclSetLabel(labels, kDclLabelCount, 0, s.title.c_str());
    DclSetLabel(labels, kDclLabelCount, 1, s.ok.c_str());
    DclSetLabel(labels, kDclLabelCount, 2, s.cancel.c_str());
    int dcl = -1;
    const int prepared = DclPrepareDialog(labels, ColorDefinition().data(), &dcl);
    DclFreeLabels(labels, kDclLabelCount);
    if (!prepared) return 0;
    ads_hdlg dialog = nullptr;
    int result = -1;
    if (ads_new_dialog(L"selcolor", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        // Seeding the state here means OK without a click returns the initial colour, not one left
        // from an earlier run.
        ColorDialogSelect(dialog, colour ? *colour : 0);
        ads_action_tile(dialog, L"ok", OnColorOk);
        ads_action_tile(dialog, L"cancel", OnColorCancel);
        for (int n = 0; n < 256; ++n) {
            wchar_t key[16];
            std::swprintf(key, 16, L"icon%03d", n);
            ads_action_tile(dialog, key, OnColorButton);
        }
        int status = 0;
        // A dialog that could not be shown stays at -1.
        if (ads_start_dialog(dialog, &status) == RTNORM) {
            result = status == 1 ? 1 : 0;
            if (result == 1 && colour) *colour = s.selected;
        }
    }
    // Also reached when opening or starting failed, so the loaded DCL is released on each path
    // after preparation succeeds.
    ads_unload_dialog(dcl);
    return result;
}

void ColorDialogResetForTests() {
    Color() = ColorState();
}
