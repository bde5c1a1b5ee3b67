// The host's colour dialog: the colour picker control with OK and Cancel,
// behind acedSetColorDialog and the LISP acad_colordlg.
#include "com/AcadPickers.h"
#include "ui/AdUi.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/OleControl.h"
#include "ui/ResourceTable.h"

namespace {

// Shared by ColourTemplate, which creates the picker under this id, and Picker(), which looks it
// up; the two must agree.
constexpr int kPicker = 1000;

class ColourDialog : public CDialog {
public:
    ColourDialog(int colour, bool allowMeta) : m_colour(colour), m_allowMeta(allowMeta) {}
    int Colour() const { return m_colour; }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        Select(m_colour);
        // Select reports nothing back, so the choice is read again: a different value means the
        // picker did not take the colour.
        if (Current() != m_colour) {
            // A colour the list lacks is added first.
            static const BYTE parms[] = VTS_I2;
            BOOL added = FALSE;
            Picker()->InvokeHelper(8, DISPATCH_METHOD, VT_BOOL, &added, parms, static_cast<SHORT>(m_colour));
            Select(m_colour);
        }
        return TRUE;
    }
    void OnOK() override {
        const int colour = Current();
        // A negative colour means that nothing is chosen. 0 and 256 are ByBlock and ByLayer,
        // refused unless the caller allowed them. Returning without CDialog::OnOK keeps the dialog
        // open for another choice.
        if (colour < 0 || (!m_allowMeta && (colour == 0 || colour == 256))) {
            MessageBox(colour < 0 ? L"Select a color." : L"ByLayer and ByBlock are not allowed here.",
                       L"Select Color", MB_OK | MB_ICONWARNING);
            return;
        }
        m_colour = colour;
        CDialog::OnOK();
    }

private:
    CWnd* Picker() { return GetDlgItem(kPicker); }
    void Select(int colour) {
        static const BYTE parms[] = VTS_I2;
        Picker()->InvokeHelper(7, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, static_cast<SHORT>(colour));
    }
    int Current() {
        // Starts at -1, the value OnOK treats as no choice.
        SHORT colour = -1;
        Picker()->InvokeHelper(6, DISPATCH_METHOD, VT_I2, &colour, nullptr);
        return colour;
    }

    // Holds the starting colour until OnOK replaces it with an accepted one, so Colour() is the
    // user's choice only after DoModal has returned IDOK.
    int m_colour;
    bool m_allowMeta;
};

ui::DialogTemplate ColourTemplate() {
    ui::DialogTemplate t;
    t.caption = L"Select Color";
    t.cx = 220;
    t.cy = 90;
    ui::ControlTemplate picker;
    picker.id = kPicker;
    picker.kind = ui::ControlKind::ActiveX;
    picker.classId = L"{90EC9093-E3E2-11D0-8E1B-0020AF426078}";
    picker.x = 7;
    picker.y = 7;
    picker.cx = 120;
    picker.cy = 14;
    ui::ControlTemplate ok;
    ok.id = IDOK;
    ok.kind = ui::ControlKind::Button;
    ok.text = L"OK";
    ok.style = BS_DEFPUSHBUTTON;
    ui::ControlTemplate cancel;
    cancel.id = IDCANCEL;
    cancel.kind = ui::ControlKind::Button;
    cancel.text = L"Cancel";
    t.controls = {picker, ok, cancel};
    return t;
}

} // namespace

Adesk::Boolean acedSetColorDialog(int& nColor, Adesk::Boolean bAllowMetaColor, int) {
    ColourDialog dlg(nColor, bAllowMetaColor);
    if (!dlg.InitModalIndirect(ColourTemplate(), nullptr)) return Adesk::kFalse;
    // InvokeHelper reports a failed call by throwing an MFC exception; it is caught here so that
    // it does not reach the caller.
    try {
        if (dlg.DoModal() != IDOK) return Adesk::kFalse;
    } catch (CException* e) {
        // The picker could not be driven: as if cancelled.
        e->Delete();
        return Adesk::kFalse;
    }
    // Reached only after IDOK: on cancel or failure nColor keeps the value the caller passed in.
    nColor = dlg.Colour();
    return Adesk::kTrue;
}
