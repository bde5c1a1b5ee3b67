// ActiveX controls in a dialog: the host's colour and lineweight pickers made
// from the template, driven through wrapper classes as a class wizard writes
// them, their events reaching the dialog's sink map, picked by a script.
#include "UiFixture.h"

#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/ObjBase.h"
#include "ui/ControlState.h"
#include "ui/Dialog.h"
#include "ui/UiHostCommands.h"
#include "ui/AdUi.h"
#include "ed/Lisp.h"
#include "ui/OleControl.h"
#include "ui/ResourceTable.h"

namespace {

// The tests reach dialogs by these ids. SetUp registers both templates, and they differ only in
// the class id of the colour control.
constexpr UINT kPickerTemplate = 7301;
constexpr UINT kBadPickerTemplate = 7302;
constexpr int kColour = 1028;
constexpr int kLineweight = 1005;

// The wrappers of the two controls (members by DISPID).
class CAcadColor : public CWnd {
public:
    // InvokeHelper writes the answer through the pointer in the form named by the VT_ constant, so
    // the local must have the matching type. No parameter string means no arguments.
    SHORT GetCurrentColor() {
        SHORT result = 0;
        InvokeHelper(0x6, DISPATCH_METHOD, VT_I2, &result, nullptr);
        return result;
    }
    void SetCurrentColor(SHORT colour) {
        // The VTS_ string tells InvokeHelper how many variable arguments follow and how to read
        // them. It must agree with the call, since the compiler cannot check it.
        static const BYTE parms[] = VTS_I2;
        InvokeHelper(0x7, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, colour);
    }
    BOOL AddColor(SHORT colour) {
        BOOL result = FALSE;
        static const BYTE parms[] = VTS_I2;
        // With VT_BOOL InvokeHelper stores into a BOOL, not a VARIANT_BOOL, so the local is a
        // BOOL.
        InvokeHelper(0x8, DISPATCH_METHOD, VT_BOOL, &result, parms, colour);
        return result;
    }
};

// Member numbers hold only within one control: 0x8 reads the current lineweight here but adds a
// colour in CAcadColor.
class CAcadLineweight : public CWnd {
public:
    LONG GetCurrentLineweight() {
        LONG result = 0;
        InvokeHelper(0x8, DISPATCH_METHOD, VT_I4, &result, nullptr);
        return result;
    }
    CString GetItemText(LONG item) {
        CString result;
        static const BYTE parms[] = VTS_I4;
        InvokeHelper(0x9, DISPATCH_METHOD, VT_BSTR, &result, parms, item);
        return result;
    }
    LONG GetItemFromLineweight(LONG lineweight) {
        LONG result = 0;
        static const BYTE parms[] = VTS_I4;
        InvokeHelper(0x6, DISPATCH_METHOD, VT_I4, &result, parms, lineweight);
        return result;
    }
};

// Builds the same dialog for the good and the bad case. Only the colour control's class varies, so
// a failure to open comes from that control.
ui::DialogTemplate PickerTemplate(const wchar_t* colourClass) {
    ui::DialogTemplate t;
    t.caption = L"Farben";
    t.cx = 200;
    t.cy = 100;
    auto add = [&t](int id, ui::ControlKind kind, const wchar_t* text, const wchar_t* classId) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.cx = 80;
        c.cy = 12;
        c.classId = classId;
        t.controls.push_back(c);
    };
    add(kColour, ui::ControlKind::ActiveX, L"", colourClass);
    add(kLineweight, ui::ControlKind::ActiveX, L"", L"{C5937E8E-8602-11D2-8D31-0060B0CDE437}");
    add(IDOK, ui::ControlKind::Button, L"OK", L"");
    return t;
}

class PickerDialog : public CDialog {
public:
    explicit PickerDialog(UINT id = kPickerTemplate) : CDialog(id) {}
    CAcadColor colour;
    CAcadLineweight lineweight;
    std::vector<std::pair<LONG, LONG>> colourEvents;
    std::vector<CString> lineweightEvents;
    // Starts at a value that is neither -1, the answer for no listed colour, nor the 30 expected
    // at the end, so a dialog that never reached OnOK shows up.
    SHORT finalColour = -2;
    LONG finalLineweight = 0;
    CString itemText;
    LONG itemOfMissing = 0;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Ties each wrapper to the control window the dialog made from the template. Until then a
        // wrapper has no control for InvokeHelper to call.
        colour.SubclassDlgItem(kColour, this);
        lineweight.SubclassDlgItem(kLineweight, this);
        EXPECT_NE(colour.GetControlUnknown(), nullptr);
        // The first test expects a single colour event, the one from the script. Selections made
        // through the wrapper, here and in OnOK, must therefore raise none.
        colour.SetCurrentColor(1);
        return TRUE;
    }
    void OnColourChanged(LONG before, LONG after) { colourEvents.emplace_back(before, after); }
    void OnLineweightChanged(LPCTSTR text) { lineweightEvents.push_back(text); }
    // The controls are read before the base class ends the dialog, and the answers are kept in
    // members because the test looks at them after DoModal has returned.
    void OnOK() override {
        finalLineweight = lineweight.GetCurrentLineweight();
        // Goes from value to row to text: 25 gives the row of that lineweight, and the row gives
        // "0.25 mm".
        itemText = lineweight.GetItemText(lineweight.GetItemFromLineweight(finalLineweight));
        itemOfMissing = lineweight.GetItemFromLineweight(33);
        // A colour not in the list is added, then selected.
        colour.SetCurrentColor(30);
        // A current colour of -1 after the first attempt means the list has no 30. The selection
        // is made again once AddColor has succeeded.
        if (colour.GetCurrentColor() == -1 && colour.AddColor(30)) colour.SetCurrentColor(30);
        finalColour = colour.GetCurrentColor();
        CDialog::OnOK();
    }
    DECLARE_EVENTSINK_MAP()
};

// Both controls fire their event as number 1, so the control id decides which handler runs. The
// VTS_ lists must match the handlers' parameters: two LONGs for the colour, one text for the
// lineweight.
BEGIN_EVENTSINK_MAP(PickerDialog, CDialog)
ON_EVENT(PickerDialog, kColour, 1, PickerDialog::OnColourChanged, VTS_I4 VTS_I4)
ON_EVENT(PickerDialog, kLineweight, 1, PickerDialog::OnLineweightChanged, VTS_BSTR)
END_EVENTSINK_MAP()

class UiOleControls : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Taken before any control exists, so TearDown can compare against it and find a reference
        // still held.
        m_objects = com::LiveObjects();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // Each test starts without control support and must enable it itself. The last test
        // depends on this.
        ui::ResetControlContainerForTests();
        ui::RegisterDialog(ui::HostInstance(), kPickerTemplate,
                           PickerTemplate(L"{90EC9093-E3E2-11D0-8E1B-0020AF426078}"));
        ui::RegisterDialog(ui::HostInstance(), kBadPickerTemplate,
                           PickerTemplate(L"{00000000-1111-2222-3333-444444444444}"));
    }
    void TearDown() override {
        // The order matters: COM is closed first, then the objects are counted, and only then is
        // the runtime reset, so the reset cannot hide an object that was left over.
        CoUninitialize();
        EXPECT_EQ(com::LiveObjects(), m_objects) << "controls or sinks not released";
        com::ResetForTests();
        UiTest::TearDown();
    }
    std::size_t m_objects = 0;
};

TEST_F(UiOleControls, PickersAreMadeDrivenAndPickedByTheUser) {
    AfxEnableControlContainer();
    // The whole script is queued first because DoModal returns only when the dialog has ended. The
    // colour is picked by row, the lineweight by its text.
    for (const wchar_t* line : {L"select 1028 2", L"set 1005 \"0.25 mm\"", L"ok"})
        m_input.push(line);
    PickerDialog dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Row 2 of the colour list (ByBlock, red, yellow ...) is yellow; red was selected at the start.
    ASSERT_EQ(dlg.colourEvents.size(), 1u);
    EXPECT_EQ(dlg.colourEvents[0], std::make_pair(LONG{1}, LONG{2}));
    ASSERT_EQ(dlg.lineweightEvents.size(), 1u);
    EXPECT_EQ(dlg.lineweightEvents[0], L"0.25 mm");
    // The value is in hundredths of a millimetre, so "0.25 mm" reads as 25.
    EXPECT_EQ(dlg.finalLineweight, 25);
    EXPECT_EQ(dlg.itemText, L"0.25 mm");
    // No row holds lineweight 33, and the control answers -1 for it.
    EXPECT_EQ(dlg.itemOfMissing, -1);
    EXPECT_EQ(dlg.finalColour, 30);
}

TEST_F(UiOleControls, TheTextFormListsThePickersItems) {
    AfxEnableControlContainer();
    // The refused row 99 leaves the dialog open, so the script still needs "cancel" to end it.
    for (const wchar_t* line : {L"?", L"select 1005 99", L"cancel"})
        m_input.push(line);
    PickerDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(transcript().find(L"1028   control"), std::wstring::npos) << transcript();
    EXPECT_NE(transcript().find(L"ByLayer"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"No item 99 in 1005"), std::wstring::npos);
}

TEST_F(UiOleControls, TheHostsColourDialogBehindAcadColordlg) {
    ui::RegisterHostCommands(); // the host is a container and installs its colour dialog
    int colour = 1;
    m_input.push(L"select 1000 2").push(L"ok");
    // The colour is passed by reference and serves as both start value and answer: it goes in as 1
    // and comes back as 2.
    EXPECT_TRUE(acedSetColorDialog(colour, true, 256));
    EXPECT_EQ(colour, 2);
    m_input.push(L"cancel");
    EXPECT_FALSE(acedSetColorDialog(colour, true, 256));
    EXPECT_EQ(colour, 2) << "a cancelled dialog leaves the colour";
    // A colour the list lacks is added and stays picked.
    colour = 30;
    m_input.push(L"ok");
    EXPECT_TRUE(acedSetColorDialog(colour, true, 256));
    EXPECT_EQ(colour, 30);
    // LISP: (acad_colordlg 1) opens the dialog on colour 1 and answers the colour picked.
    m_input.push(L"select 1000 3").push(L"ok");
    ed::LispValue picked;
    ASSERT_TRUE(ed::lispCall(L"ACAD_COLORDLG", {ed::LispValue::integer(1)}, picked));
    EXPECT_EQ(picked.number(), 3);
    m_input.push(L"cancel");
    // The call itself still succeeds when the user cancels. The cancel shows only in the nil
    // result.
    ASSERT_TRUE(ed::lispCall(L"ACAD_COLORDLG", {ed::LispValue::integer(1)}, picked));
    EXPECT_TRUE(picked.isNil());
    // The installed colour dialog is global, so it is taken out again before other tests run.
    ed::colourDialog() = nullptr;
}

TEST_F(UiOleControls, WithoutContainerOrWithAnUnknownControlTheDialogFails) {
    // This must come before AfxEnableControlContainer, as nothing in the test switches support off
    // again.
    PickerDialog plain;
    EXPECT_EQ(plain.DoModal(), -1) << "the container was not enabled";
    AfxEnableControlContainer();
    PickerDialog unknown(kBadPickerTemplate);
    EXPECT_EQ(unknown.DoModal(), -1);

    // A window that is no control gives the platform's failure, as an exception.
    CAcadColor notAControl;
    // Starts at 0, so the check below fails if no exception arrives.
    int sc = 0;
    try {
        notAControl.GetCurrentColor();
    } catch (COleException* e) {
        sc = e->m_sc;
        // The exception is thrown as a pointer, and the handler that ends it must free it with
        // Delete.
        e->Delete();
    }
    EXPECT_EQ(sc, E_NOINTERFACE);
}

} // namespace
