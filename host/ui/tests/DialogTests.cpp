// A sample dialog with every control kind, driven from a queue of user actions.
#include "UiFixture.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "ui/Controls.h"
#include "ui/ListBox.h"
#include "ui/TreeCtrl.h"
#include "ui/Dialog.h"
#include "ui/DialogDriver.h"
#include "ui/MessageMap.h"
#include "ui/ResourceTable.h"
#include "ui/WindowImage.h"
#include "win/WinFile.h"
#include "win/CodePage.h"
#include "win/WinGdi.h"
#include "win/TextCodec.h"
#include "win/FileBytes.h"
#include "win/WinPath.h"
#include "win/Dib.h"
#include "win/GdiSurface.h"
#include "win/WindowRecords.h"

namespace {

constexpr UINT kTemplate = 7001;

// A control at x 5 of the template.
ui::ControlTemplate& AddControl(ui::DialogTemplate& t, int id, ui::ControlKind kind, const wchar_t* text,
                                int y, int cx, int cy, DWORD style = 0) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.x = 5;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.style = style;
    t.controls.push_back(c);
    // The reference points into the vector and may dangle after the next AddControl, which can
    // move the elements.
    return t.controls.back();
}

// Builds the form that most dialog tests share. The group flag on 1004 starts the radio group and
// the one on 1006 ends it, so the exchange counts 1004 as 0 and 1005 as 1. List 1009 sorts its
// rows, so their final numbers differ from the order of insertion.
ui::DialogTemplate SampleTemplate() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = L"Sample";
    t.cx = 300;
    t.cy = 200;
    auto add = [&t](int id, K kind, const wchar_t* text, int y, DWORD style = 0, bool group = false) {
        ui::ControlTemplate& c = AddControl(t, id, kind, text, y, 100, 12, style);
        c.group = group;
        return &c;
    };
    add(1000, K::Static, L"!Name:", 5);
    add(1001, K::Edit, L"", 5);
    add(1002, K::Edit, L"", 20);
    add(1003, K::CheckBox, L"&Bold", 35);
    add(1004, K::RadioButton, L"Left", 50, 0, true);
    add(1005, K::RadioButton, L"Right", 65);
    add(1006, K::GroupBox, L"Options", 80, 0, true);
    auto* combo = add(1007, K::ComboBox, L"", 95, CBS_DROPDOWNLIST);
    // The items are filled in before the next add, since a later push_back may move the control
    // this pointer refers to.
    combo->items = {L"a", L"b", L"c"};
    add(1008, K::ListBox, L"", 110);
    add(1009, K::ListView, L"", 125, LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING);
    add(1010, K::TreeView, L"", 140, TVS_EDITLABELS);
    add(1011, K::Slider, L"", 155);
    add(1012, K::Spin, L"", 170);
    add(1013, K::BitmapButton, L"", 185);
    add(1014, K::Button, L"Count", 185);
    add(1015, K::Edit, L"locked", 185, ES_READONLY);
    add(IDOK, K::Button, L"OK", 190, BS_DEFPUSHBUTTON);
    add(IDCANCEL, K::Button, L"Cancel", 190);
    return t;
}

// The shared test dialog. Some members travel through DoDataExchange, some count notifications,
// and the final ones keep control states taken in OnOK, because the windows are gone once DoModal
// returns.
class SampleDialog : public CDialog {
public:
    SampleDialog() : CDialog(kTemplate) {}

    CString name = L"Ann";
    double width = 10;
    int bold = 0;
    int side = 0;
    int combo = 0;
    int slider = 0;
    int counted = 0;
    int treeRenames = 0;
    std::vector<int> listChanges;
    CListCtrl list;
    CTreeCtrl tree;
    CListBox box;
    CSpinButtonCtrl spin;
    CBitmapButton bitmapButton;
    int bitmapClicks = 0;
    int finalListRow = -1;
    int finalBoxRow = -1;
    int finalSpin = 0;
    CString finalTreeText;

    // Runs in both directions: CDialog::OnInitDialog fills the controls from the members,
    // CDialog::OnOK reads them back. Each DDV check directly follows the exchange of its own
    // field, as it concerns the control exchanged last. The DDX_Control lines attach the wrapper
    // objects on the first pass.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1001, name);
        DDV_MaxChars(dx, name, 8);
        DDX_Text(dx, 1002, width);
        DDV_MinMaxDouble(dx, width, 1.0, 100.0);
        DDX_Check(dx, 1003, bold);
        DDX_Radio(dx, 1004, side);
        DDX_CBIndex(dx, 1007, combo);
        DDX_Slider(dx, 1011, slider);
        DDX_Control(dx, 1009, list);
        DDX_Control(dx, 1010, tree);
        DDX_Control(dx, 1008, box);
        DDX_Control(dx, 1012, spin);
        DDX_Control(dx, 1013, bitmapButton);
    }
    BOOL OnInitDialog() override {
        // Must come first: it runs the exchange that attaches list, tree, box and spin to their
        // windows, and the code below uses them.
        CDialog::OnInitDialog();
        list.InsertColumn(0, L"Name");
        list.InsertColumn(1, L"Value");
        list.InsertColumn(2, L"Unit");
        for (const wchar_t* n : {L"gamma", L"alpha", L"beta"}) {
            // The list sorts, so a row need not land at 0: after gamma and alpha, beta goes to row
            // 1. The value is therefore written to the row InsertItem returns.
            const int row = list.InsertItem(0, n);
            list.SetItemText(row, 1, L"1");
        }
        box.AddString(L"first");
        box.AddString(L"second");
        HTREEITEM root = tree.InsertItem(L"Root");
        tree.InsertItem(L"Child A", root);
        tree.InsertItem(L"Child B", root);
        tree.SetItemState(root, TVIS_BOLD, TVIS_BOLD);
        tree.Expand(root, TVE_EXPAND);
        spin.SetRange32(0, 10);
        CSliderCtrl* s = static_cast<CSliderCtrl*>(GetDlgItem(1011));
        // The range is packed as minimum in the low word and maximum in the high word, here 0 to
        // 50.
        SendDlgItemMessage(1011, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
        (void)s;
        return TRUE;
    }
    // The low word holds the control's id and the high word the notification code. Returning TRUE
    // ends the routing, so a message map would not see these two clicks; MappedDialog goes around
    // this method for that reason.
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (LOWORD(wp) == 1014 && HIWORD(wp) == BN_CLICKED) {
            ++counted;
            return TRUE;
        }
        if (LOWORD(wp) == 1013 && HIWORD(wp) == BN_CLICKED) {
            ++bitmapClicks;
            return TRUE;
        }
        return CDialog::OnCommand(wp, lp);
    }
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->idFrom == 1009 && hdr->code == LVN_ITEMCHANGED) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
            // A change of selection reports both the row that loses it and the row that gains it.
            // Only the gain is recorded, so one choice gives one entry.
            if (nm->uNewState & LVIS_SELECTED) {
                listChanges.push_back(nm->iItem);
            }
            return TRUE;
        }
        if (hdr->idFrom == 1010 && hdr->code == TVN_ENDLABELEDIT) {
            ++treeRenames;
            *result = TRUE; // accept the new label
            return TRUE;
        }
        return CDialog::OnNotify(wp, lp, result);
    }
    std::function<void()> onOk;
    // The test's hook and the final values come before CDialog::OnOK, while the controls still
    // exist. If validation then fails, the dialog stays open, and the next OK runs all of this
    // again and overwrites the values.
    void OnOK() override {
        if (onOk) {
            onOk();
        }
        finalListRow = list.GetNextItem(-1, LVNI_SELECTED);
        finalBoxRow = box.GetCurSel();
        finalSpin = spin.GetPos();
        finalTreeText = tree.GetItemText(tree.GetSelectedItem());
        CDialog::OnOK();
    }
};

class UiDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::RegisterDialog(ui::HostInstance(), kTemplate, SampleTemplate());
    }
};

} // namespace

TEST_F(UiDialogTest, EveryControlKindAndOk) {
    // Controls are named by id or by caption, with or without quotes: "Count" and 1014 are the
    // same button, hence two counted clicks. A tree path counts from 0 at each level, so 0/1 is
    // the second child of the first root, Child B, which is then renamed.
    for (const wchar_t* line :
         {L"set 1001 Bob", L"set 1002 12.5", L"check 1003", L"press Right", L"set 1007 c", L"select 1008 1",
          L"select 1009 2", L"select 1010 0/1", L"rename 1010 0/1 Renamed", L"set 1011 30", L"set 1012 4",
          L"press 1013", L"press \"Count\"", L"press 1014", L"set 1015 nope", L"ok"}) {
        m_input.push(line);
    }
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, L"Bob");
    EXPECT_DOUBLE_EQ(dlg.width, 12.5);
    EXPECT_EQ(dlg.bold, 1);
    EXPECT_EQ(dlg.side, 1);
    EXPECT_EQ(dlg.combo, 2);
    EXPECT_EQ(dlg.slider, 30);
    EXPECT_EQ(dlg.counted, 2);
    EXPECT_EQ(dlg.bitmapClicks, 1);
    // Sorted ascending: alpha, beta, gamma; row 2 is gamma.
    EXPECT_EQ(dlg.listChanges, std::vector<int>{2});
    EXPECT_EQ(dlg.finalListRow, 2);
    EXPECT_EQ(dlg.finalBoxRow, 1);
    EXPECT_EQ(dlg.finalSpin, 4);
    EXPECT_EQ(dlg.treeRenames, 1);
    EXPECT_EQ(dlg.finalTreeText, L"Renamed");
    // The read-only edit refused the text, as it would refuse typing.
    EXPECT_EQ(inputErrors(), 1);
    EXPECT_NE(transcript().find(L"1015 is read-only"), std::wstring::npos);
    // The dialog consumed each queued line, and closing it left no window record behind.
    EXPECT_EQ(m_input.remaining(), 0u);
    EXPECT_EQ(win::AllWindows().size(), 0u);
}

// Item texts of a list box and the sibling walk of a tree, read while the dialog is up.
TEST_F(UiDialogTest, ListBoxTextAndTreeSiblings) {
    m_input.push(L"ok");
    SampleDialog dlg;
    // The start values are wrong on purpose: "stale" must become empty for row 7, which does not
    // exist, and the two TVI_ROOT handles must become null at the ends of the sibling row.
    CString second, missing = L"stale", next, prev;
    HTREEITEM pastLast = TVI_ROOT, beforeFirst = TVI_ROOT;
    // The hook runs inside DoModal, while the windows still exist; afterwards the list box and the
    // tree could not be asked.
    dlg.onOk = [&] {
        dlg.box.GetText(1, second);
        dlg.box.GetText(7, missing);
        const HTREEITEM a = dlg.tree.GetChildItem(dlg.tree.GetRootItem());
        const HTREEITEM b = dlg.tree.GetNextSiblingItem(a);
        next = dlg.tree.GetItemText(b);
        prev = dlg.tree.GetItemText(dlg.tree.GetPrevSiblingItem(b));
        pastLast = dlg.tree.GetNextSiblingItem(b);
        beforeFirst = dlg.tree.GetPrevSiblingItem(a);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(second, L"second");
    EXPECT_EQ(missing, L"");
    EXPECT_EQ(next, L"Child B");
    EXPECT_EQ(prev, L"Child A");
    EXPECT_EQ(pastLast, nullptr);
    EXPECT_EQ(beforeFirst, nullptr);
}

TEST_F(UiDialogTest, CancelEscapeAndEndOfInputLeaveTheMembers) {
    // The text reaches the edit control only. Cancelling skips the exchange back, so the member
    // keeps "Ann".
    m_input.push(L"set 1001 Zed");
    m_input.cancel();
    SampleDialog a;
    EXPECT_EQ(a.DoModal(), IDCANCEL);
    EXPECT_EQ(a.name, L"Ann");

    m_input.push(L"cancel");
    SampleDialog b;
    EXPECT_EQ(b.DoModal(), IDCANCEL);

    // No more input: the dialog cancels instead of waiting.
    SampleDialog c;
    EXPECT_EQ(c.DoModal(), IDCANCEL);

    // Enter presses the default button.
    m_input.enter();
    SampleDialog d;
    EXPECT_EQ(d.DoModal(), IDOK);
}

TEST_F(UiDialogTest, QuestionMarkListsControlsAndActionsAndCancelIsShown) {
    m_input.push(L"?");
    // Listing the controls leaves the dialog open, so it still needs an action that ends it.
    m_input.cancel();
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const std::wstring& t = transcript();
    EXPECT_NE(t.find(L"[Sample]"), std::wstring::npos) << "the form";
    EXPECT_NE(t.find(L"Actions: press <ctl>, ok, cancel"), std::wstring::npos);
    EXPECT_NE(t.find(L"*Cancel*"), std::wstring::npos);
    EXPECT_EQ(inputErrors(), 0) << "? is no unknown action";
}

TEST_F(UiDialogTest, ValidationMessagesKeepTheDialogOpen) {
    // Message boxes read from the same queue as the dialog. "abc" fails as a number and "answer
    // OK" closes that box; 500 fails the range and the empty line presses the default button. Only
    // the third ok finds valid input, so two boxes are logged.
    for (const wchar_t* line : {L"set 1002 abc", L"ok", L"answer OK", L"set 1002 500", L"ok", L"",
                                L"set 1001 Bartholomew", L"set 1002 5", L"ok"}) {
        m_input.push(line);
    }
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.width, 5.0);
    // DDV_MaxChars limits the edit, so the typing stops at 8 characters.
    EXPECT_EQ(dlg.name, L"Bartholo");
    const auto& log = ui::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, L"Bitte eine Zahl eingeben.");
    EXPECT_EQ(log[1].text, L"Bitte eine Zahl zwischen 1 und 100 eingeben.");
    // The type also carries the button set, so only the icon bits are compared.
    EXPECT_EQ(log[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(UiDialogTest, DisabledControlsRefuseAndTheFormShowsState) {
    // Adds two states to the sample dialog after its normal set-up: a disabled check box and a
    // tool tip, which the printed form shows next to the button's caption.
    class Locked : public SampleDialog {
        BOOL OnInitDialog() override {
            SampleDialog::OnInitDialog();
            GetDlgItem(1003)->EnableWindow(FALSE);
            tips.Create(this);
            tips.AddTool(GetDlgItem(1014), L"Zählt die Klicks");
            return TRUE;
        }
        CToolTipCtrl tips;
    };
    // Two of these lines are errors: the check on the disabled box and the unknown action. The
    // others succeed, and the box stays unchecked in the member.
    m_input.push(L"check 1003");
    m_input.push(L"show");
    m_input.push(L"bogus 1");
    m_input.push(L"ok");
    Locked dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.bold, 0);
    const std::wstring& t = transcript();
    EXPECT_NE(t.find(L"Control 1003 is disabled"), std::wstring::npos);
    EXPECT_NE(t.find(L"[Sample]"), std::wstring::npos);
    EXPECT_NE(t.find(L"check box"), std::wstring::npos);
    EXPECT_NE(t.find(L"[ ] Bold (disabled)"), std::wstring::npos);
    EXPECT_NE(t.find(L"(o) Left"), std::wstring::npos);
    EXPECT_NE(t.find(L"<Count> (tip: Zählt die Klicks)"), std::wstring::npos);
    EXPECT_NE(t.find(L"Unknown dialog action"), std::wstring::npos);
    EXPECT_EQ(inputErrors(), 2);
}

// Each refused action names its reason; an unknown action names itself
// before any control is looked for, and the tree's verbs are unknown to other
// controls.
TEST_F(UiDialogTest, RefusedActionsSayWhy) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"bogus 9999", L"Unknown dialog action \"bogus\""},
        {L"frobnicate", L"Unknown dialog action \"frobnicate\""},
        {L"press", L"The action press needs a control"},
        {L"check 9999", L"No control 9999"},
        {L"expand 1008 0", L"Unknown dialog action \"expand\""},
        {L"drag 1009 0", L"Unknown dialog action \"drag\""},
        {L"expand 1010 5", L"No tree item 5"},
        {L"timer 77", L"No timer 77"},
        {L"press 1001", L"Control 1001 is not a button"},
        {L"uncheck 1004", L"A radio button is cleared by choosing another one"},
        {L"set 1003 x", L"Control 1003 takes no text"},
        {L"set 1011 many", L"Not a number: many"},
        {L"select 1001 -1", L"Control 1001 has no rows"},
        {L"select 1008 9", L"No row 9 in 1008"},
        {L"key 1008 nokey", L"Unknown key"},
        {L"mouse 1001 hover 1 2", L"Unknown mouse action hover"},
    };
    // The refusals are queued for one dialog, so each must leave it open for the next line; the
    // final ok still ends it with IDOK. The error count then shows one error for each case.
    for (const auto& c : cases) {
        m_input.push(c.first);
    }
    m_input.push(L"ok");
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    for (const auto& c : cases) {
        // The asterisks on both sides make the search match the whole message and not just its
        // beginning.
        EXPECT_NE(transcript().find(L"** " + c.second + L" **"), std::wstring::npos) << c.first;
    }
    EXPECT_EQ(inputErrors(), static_cast<int>(cases.size()));
}

TEST_F(UiDialogTest, MessageBoxAnswers) {
    struct Case {
        std::vector<std::wstring> lines;
        UINT type;
        int expected;
    };
    // An answer can be a button's caption, the word answer with a caption, or a first letter in
    // either case. An empty line takes the default button, which MB_DEFBUTTON2 moves to No.
    // "maybe" fits no button, so the box reads the next line.
    const std::vector<Case> cases = {
        {{L"Yes"}, MB_YESNO, IDYES},
        {{L"answer no"}, MB_YESNOCANCEL | MB_ICONWARNING, IDNO},
        {{L"c"}, MB_YESNOCANCEL, IDCANCEL},
        {{L""}, MB_YESNO | MB_DEFBUTTON2, IDNO},
        {{L"^C", L"y"}, MB_YESNO, IDYES}, // no Cancel: Esc does nothing
        {{L"maybe", L"No"}, MB_YESNO, IDNO},
        {{}, MB_YESNOCANCEL, IDCANCEL}, // end of input
        {{}, MB_YESNO, IDNO},           // end of input, no Cancel: the answer that changes nothing
        {{}, MB_ABORTRETRYIGNORE, IDABORT},
        {{}, MB_OK, IDOK},
    };
    for (const Case& c : cases) {
        for (const auto& l : c.lines) {
            // ^C is only this table's sign for a cancel key press; it is not sent as text.
            if (l == L"^C") {
                m_input.cancel();
            } else {
                m_input.push(l);
            }
        }
        EXPECT_EQ(MessageBoxW(nullptr, L"Save changes?", L"Piktogramm Info", c.type), c.expected);
    }
    // One entry is logged for each box, even where two lines were needed to answer it.
    EXPECT_EQ(ui::MessageBoxLog().size(), cases.size());
    EXPECT_EQ(ui::MessageBoxLog()[0].caption, L"Piktogramm Info");
    EXPECT_NE(transcript().find(L"[Piktogramm Info] Save changes?"), std::wstring::npos);
}

namespace {

// The tree normally reports to its parent window. The reflect entry in its map hands the
// notification back to the control, so the class can handle its own expanding without help from
// the dialog.
class ReflectingTree : public CTreeCtrl {
public:
    int expanding = 0;
    // A result of 0 lets the change go on; a nonzero one would stop it.
    void OnItemExpanding(NMHDR*, LRESULT* result) {
        ++expanding;
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingTree, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, &ReflectingTree::OnItemExpanding)
END_MESSAGE_MAP()

class MappedDialog : public SampleDialog {
public:
    ReflectingTree mappedTree;
    int searches = 0;
    int rangeClicks = 0;
    int dblClicks = 0;
    void DoDataExchange(CDataExchange* dx) override {
        SampleDialog::DoDataExchange(dx);
        // The exchange runs again on OK, when mappedTree already has its window. The test on the
        // handle makes the takeover happen only once.
        if (!mappedTree.m_hWnd) {
            // The tree is this class's own control class: it takes over the window.
            tree.Detach();
            DDX_Control(dx, 1010, mappedTree);
        }
    }
    BOOL OnInitDialog() override {
        SampleDialog::OnInitDialog();
        HTREEITEM root = mappedTree.InsertItem(L"Groups");
        mappedTree.InsertItem(L"G1", root);
        mappedTree.Expand(root, TVE_EXPAND);
        return TRUE;
    }
    void OnSearch() { ++searches; }
    void OnRadio(UINT) { ++rangeClicks; }
    void OnListDbl(NMHDR*, LRESULT*) { ++dblClicks; }
    LRESULT OnKeepFocus(WPARAM, LPARAM) { return 0; }
    // No OnCommand override: the map routes the button.
    BOOL OnCommand(WPARAM wp, LPARAM lp) override { return CDialog::OnCommand(wp, lp); }
    DECLARE_MESSAGE_MAP()
};

// Entries not found here are looked up in the map of the named base class. The range entry sends
// both radio buttons to one method, which receives the id of the button clicked.
BEGIN_MESSAGE_MAP(MappedDialog, SampleDialog)
ON_BN_CLICKED(1014, &MappedDialog::OnSearch)
ON_CONTROL_RANGE(BN_CLICKED, 1004, 1005, &MappedDialog::OnRadio)
ON_NOTIFY(NM_DBLCLK, 1009, &MappedDialog::OnListDbl)
ON_MESSAGE(0x7101, &MappedDialog::OnKeepFocus)
ON_WM_TIMER()
END_MESSAGE_MAP()

} // namespace

TEST_F(UiDialogTest, MessageMapsRouteCommandsNotificationsAndReflection) {
    for (const wchar_t* line : {L"press Count", L"press Left", L"press Right", L"dblclick 1009 1",
                                L"collapse 1010 0", L"expand 1010 0", L"ok"}) {
        m_input.push(line);
    }
    MappedDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.searches, 1);
    // The map took the click on 1014, so the counter in SampleDialog::OnCommand stays at 0.
    EXPECT_EQ(dlg.counted, 0);
    // Left is already chosen at the start, yet pressing it still counts as a click.
    EXPECT_EQ(dlg.rangeClicks, 2);
    EXPECT_EQ(dlg.dblClicks, 1);
    // One notification comes from collapsing and one from expanding; the Expand call during set-up
    // adds none.
    EXPECT_EQ(dlg.mappedTree.expanding, 2);
}

TEST_F(UiDialogTest, BitmapButtonDrawsItsImages) {
    // Makes a picture of a single colour, so one pixel tells which of the button's pictures was
    // drawn.
    auto solid = [](COLORREF c) {
        auto d = std::make_shared<win::Dib>(20, 20, 24);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                d->setPixel(x, y, c);
            }
        }
        return d;
    };
    ui::RegisterBitmap(ui::HostInstance(), L"RARROWU", solid(RGB(255, 0, 0)));
    ui::RegisterBitmap(ui::HostInstance(), L"RARROWD", solid(RGB(0, 0, 255)));
    class ArrowDialog : public SampleDialog {
        BOOL OnInitDialog() override {
            SampleDialog::OnInitDialog();
            // The first name is the raised picture and the second the pushed one. Sizing the
            // button to its content makes it as large as the picture, so the pixel read later lies
            // inside it.
            bitmapButton.LoadBitmaps(L"RARROWU", L"RARROWD");
            bitmapButton.SizeToContent();
            return TRUE;
        }
    };
    m_input.push(L"press 1013");
    m_input.push(L"ok");
    ArrowDialog dlg;
    COLORREF seen = 0;
    // Read in the hook, after the press but before the window and its surface are gone. A button
    // stuck in its pushed state would give blue here.
    dlg.onOk = [&] { seen = win::WindowSurface(dlg.bitmapButton.m_hWnd)->pixel(5, 5); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.bitmapClicks, 1);
    // Drawn pushed (blue), then raised again (red).
    EXPECT_EQ(seen, RGB(255, 0, 0));
}

TEST_F(UiDialogTest, TerminalShowsTheFormFirst) {
    // The same queue, but it calls itself interactive, which makes the dialog print its form
    // before it asks for the first action.
    class Terminal : public ed::QueueInput {
    public:
        bool interactive() const override { return true; }
    } terminal;
    terminal.push(L"set 1001 Eve");
    terminal.push(L"ok");
    // Laid over the fixture's own queue. It has to be popped before the test ends, because the
    // session was given a pointer to a local object.
    ed::session().pushInput(&terminal);
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ed::session().popInput(&terminal);
    EXPECT_EQ(dlg.name, L"Eve");
    const std::wstring& t = transcript();
    const auto form = t.find(L"[Sample]");
    const auto action = t.find(L"set 1001 Eve");
    ASSERT_NE(form, std::wstring::npos);
    EXPECT_LT(form, action);
    EXPECT_NE(t.find(L"  1001   edit           = \"Ann\""), std::wstring::npos) << win::WideToUtf8(t);
}

TEST_F(UiDialogTest, WindowPictureShowsControlsAndSavesAsPng) {
    ui::DialogTemplate t = SampleTemplate();
    // A modeless dialog is not shown by Create alone; without this style, and with no ShowWindow
    // call, it would stay hidden.
    t.style = WS_VISIBLE;
    ui::RegisterDialog(ui::HostInstance(), kTemplate + 1, t);
    CDialog panel;
    ASSERT_TRUE(panel.Create(kTemplate + 1));
    panel.CheckDlgButton(1003, BST_CHECKED);
    const win::Dib img = ui::WindowImage(panel.m_hWnd);
    ASSERT_FALSE(img.empty());
    RECT r{};
    ::GetWindowRect(::GetDlgItem(panel.m_hWnd, 1003), &r);
    // GetWindowRect gives screen coordinates while the picture is measured from the panel's client
    // area, so the rectangle is converted before pixels are read.
    panel.ScreenToClient(&r);
    EXPECT_EQ(img.pixel(r.left + 6, r.top + 6), GetSysColor(COLOR_WINDOWTEXT)); // the check mark
    ::GetWindowRect(::GetDlgItem(panel.m_hWnd, 1001), &r);
    panel.ScreenToClient(&r);
    EXPECT_EQ(img.pixel(r.left + 5, r.top + 5), GetSysColor(COLOR_WINDOW)); // an edit is white
    EXPECT_TRUE(ui::SaveWindowPng(panel.m_hWnd, L"C:\\panel.png"));
    std::string bytes;
    // The returned value is false when the read succeeded, as the check of the bytes below needs.
    EXPECT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\panel.png"), bytes));
    // A PNG file starts with one non-text byte, followed by these three letters.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST_F(UiDialogTest, WindowPictureShowsTheTextsOfItsControls) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = L"Texts";
    t.style = WS_VISIBLE;
    t.cx = 200;
    t.cy = 190;
    auto add = [&t](int id, K kind, const wchar_t* text, int y, int cy = 12) {
        AddControl(t, id, kind, text, y, 120, cy);
    };
    add(2001, K::Static, L"Name:", 5);
    add(2002, K::Edit, L"Wm", 20);
    add(2003, K::Edit, L"", 35);
    add(2004, K::CheckBox, L"&Fett", 50);
    add(2005, K::Button, L"Z\u00e4hlen", 65, 14);
    add(2006, K::ListBox, L"", 85, 30);
    add(2007, K::TreeView, L"", 120, 30);
    add(2008, K::Tab, L"", 155, 20);
    ui::RegisterDialog(ui::HostInstance(), kTemplate + 2, t);
    CDialog panel;
    ASSERT_TRUE(panel.Create(kTemplate + 2));
    // The wrapper objects only borrow the panel's child windows in order to fill them. The picture
    // is taken while they are attached, and Detach gives the windows back before the wrappers are
    // destroyed.
    CListBox box;
    box.Attach(::GetDlgItem(panel.m_hWnd, 2006));
    box.AddString(L"erste");
    CTreeCtrl tree;
    tree.Attach(::GetDlgItem(panel.m_hWnd, 2007));
    tree.InsertItem(L"Teil");
    CTabCtrl tabs;
    tabs.Attach(::GetDlgItem(panel.m_hWnd, 2008));
    tabs.InsertItem(0, L"Seite");
    const win::Dib img = ui::WindowImage(panel.m_hWnd);
    box.Detach();
    tree.Detach();
    tabs.Detach();
    // Letters: dark pixels inside the control, away from its frame.
    auto letters = [&](int id) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(panel.m_hWnd, id), &r);
        panel.ScreenToClient(&r);
        int dark = 0;
        // Three pixels on each side are left out to keep the frame from counting. A pixel is dark
        // if its red, green and blue add up to less than 200: black text gives 0, a light grey of
        // 192 gives 576.
        for (LONG y = r.top + 3; y < r.bottom - 3; ++y)
            for (LONG x = r.left + 3; x < r.right - 3; ++x) {
                const COLORREF c = img.pixel(static_cast<int>(x), static_cast<int>(y));
                dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
            }
        return dark;
    };
    // 2003 is missing on purpose, as the empty edit is the counter-check. Asking for more than 10
    // dark pixels keeps a few stray ones from passing as text.
    for (int id : {2001, 2002, 2004, 2005, 2006, 2007, 2008})
        EXPECT_GT(letters(id), 10) << id;
    EXPECT_EQ(letters(2003), 0); // an empty edit shows no text
}

// A multiline button shows its caption on as many lines as it breaks into
// (at a line feed or at the button's width), a low radio button its whole
// label: rows of dark pixels in bands, one band a line.
TEST_F(UiDialogTest, WindowPictureBreaksMultilineCaptionsAndKeepsLowLabelsWhole) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = L"Captions";
    t.style = WS_VISIBLE;
    t.cx = 200;
    t.cy = 120;
    // The first caption holds a line feed; the second has none and must break because it is wider
    // than 40 units. The two radio buttons share one label and differ in height, 5 units against
    // 12.
    AddControl(t, 2101, K::Button, L"    Grafik\nbearbeiten", 5, 40, 29, BS_MULTILINE);
    AddControl(t, 2102, K::Button, L"    Grafik bearbeiten", 40, 40, 29, BS_MULTILINE);
    AddControl(t, 2103, K::RadioButton, L"Gefunden", 80, 80, 5, 0);
    AddControl(t, 2104, K::RadioButton, L"Gefunden", 100, 80, 12, 0);
    ui::RegisterDialog(ui::HostInstance(), kTemplate + 3, t);
    CDialog panel;
    ASSERT_TRUE(panel.Create(kTemplate + 3));
    const win::Dib img = ui::WindowImage(panel.m_hWnd);
    // The bands of rows with dark pixels from `skip` pixels right of the
    // control's left edge to its right edge, from `margin` pixels below its
    // top (a negative margin: above it) to as far above its bottom; and the
    // number of those rows.
    auto bands = [&](int id, int skip, int margin) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(panel.m_hWnd, id), &r);
        panel.ScreenToClient(&r);
        int count = 0, rows = 0;
        bool before = false;
        // A negative margin can reach beyond the picture, so both ends are limited to its rows.
        for (LONG y = std::max<LONG>(0, r.top + margin); y < std::min<LONG>(img.height(), r.bottom - margin);
             ++y) {
            bool dark = false;
            for (LONG x = r.left + skip; x < r.right - 3; ++x) {
                const COLORREF c = img.pixel(static_cast<int>(x), static_cast<int>(y));
                dark = dark || GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
            }
            // A band starts at a dark row that follows a light one. Rows of light, dark, dark,
            // light, dark give 2 bands and 3 dark rows.
            count += dark && !before;
            rows += dark;
            before = dark;
        }
        return std::make_pair(count, rows);
    };
    // Inside the buttons' frames: two lines each.
    EXPECT_EQ(bands(2101, 3, 3).first, 2);
    // This caption has no line feed, so its second band can only come from breaking at the width.
    EXPECT_EQ(bands(2102, 3, 3).first, 2);
    // The low radio button's label is as high as the one of a normal radio button.
    EXPECT_GT(bands(2104, 20, -8).second, 5);
    EXPECT_EQ(bands(2103, 20, -8).second, bands(2104, 20, -8).second);
}

// A static text higher than a line wraps between words; a drop-down combo
// box shows its face only, not the height of the list it drops, so that it
// covers nothing below it.
TEST_F(UiDialogTest, WindowPictureWrapsHighTextsAndShowsACombosFaceOnly) {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = L"Wrapped";
    t.style = WS_VISIBLE;
    t.cx = 200;
    t.cy = 150;
    // The text at 30 to 38 lies within the combo box's template area of 5 to 105. If the combo box
    // were painted at its full height, it would cover this text. The long text starts at 110,
    // below that area.
    AddControl(t, 2201, K::Static, L"Unter der Auswahl", 30, 120, 8);
    AddControl(t, 2202, K::ComboBox, L"", 5, 120, 100, CBS_DROPDOWNLIST);
    AddControl(t, 2203, K::Static, L"Die Datei wird automatisch nachgeladen, wenn eine Zeichnung es braucht.",
               110, 100, 30);
    ui::RegisterDialog(ui::HostInstance(), kTemplate + 4, t);
    CDialog panel;
    ASSERT_TRUE(panel.Create(kTemplate + 4));
    const win::Dib img = ui::WindowImage(panel.m_hWnd);
    // The rows of the control's box with dark pixels.
    auto darkRows = [&](int id) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(panel.m_hWnd, id), &r);
        panel.ScreenToClient(&r);
        int rows = 0;
        // The whole box is scanned without a margin, since these static texts have no frame that
        // could be counted.
        for (LONG y = r.top; y < std::min<LONG>(img.height(), r.bottom); ++y) {
            bool dark = false;
            for (LONG x = r.left; x < r.right; ++x) {
                const COLORREF c = img.pixel(static_cast<int>(x), static_cast<int>(y));
                dark = dark || GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
            }
            rows += dark;
        }
        return rows;
    };
    EXPECT_GT(darkRows(2201), 5);  // not covered by the combo box
    EXPECT_GT(darkRows(2203), 16); // more than one line of letters
}

// A template in the platform's binary layout: caption, font, controls by
// class atom, ids, styles and skipped creation data.
TEST_F(UiDialogTest, BinaryTemplate) {
    std::vector<WORD> words;
    // Appends a structure as 16-bit words. Both template structures take 18 bytes, so each adds
    // exactly 9 words and the division leaves no remainder.
    auto put = [&](const auto& t) {
        const std::size_t at = words.size();
        words.resize(at + sizeof t / sizeof(WORD));
        std::memcpy(words.data() + at, &t, sizeof t);
    };
    // Writes each character as one 16-bit word, whatever the width of wchar_t, and closes the text
    // with a zero word.
    auto text = [&](const wchar_t* s) {
        for (; *s; ++s)
            words.push_back(static_cast<WORD>(*s));
        words.push_back(0);
    };
    auto control = [&](WORD atom, DWORD style, WORD id, const wchar_t* title, WORD extra) {
        // Each control must start on a four-byte boundary, so an odd number of words gets one word
        // of padding.
        if (words.size() % 2) words.push_back(0);
        put(DLGITEMTEMPLATE{style | WS_CHILD | WS_VISIBLE, 0, 5, 5, 50, 14, id});
        // 0xFFFF announces that the class is given as a number: 0x0080 is a button, 0x0081 an edit
        // and 0x0082 a static text.
        words.push_back(0xFFFF);
        words.push_back(atom);
        text(title);
        // The size of the creation data in bytes, counting this word itself. With 4, one filler
        // word follows; with 0, none does. A reader that skips the wrong amount would misread the
        // controls after it.
        words.push_back(extra);
        for (WORD b = 2; b < extra; b += 2)
            words.push_back(0x4242);
    };
    // The 4 is the number of controls and must match the calls below. DS_SETFONT announces that a
    // point size and a font name follow the caption.
    put(DLGTEMPLATE{DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 4, 0, 0, 120, 80});
    // The two zero words mean no menu and the standard dialog class.
    words.push_back(0);
    words.push_back(0);
    text(L"Binary");
    words.push_back(8);
    text(L"MS Shell Dlg");
    control(0x0081, ES_READONLY, 300, L"", 0);
    control(0x0080, BS_GROUPBOX, 0xFFFF, L"Box", 4); // four bytes of creation data
    control(0x0082, 0, 0xFFFF, L"Label:", 0);
    control(0x0080, BS_DEFPUSHBUTTON, IDOK, L"OK", 0);

    // Reads its texts in OnOK, while the controls still exist, so the test can compare them after
    // DoModal.
    class Shown : public CDialog {
    public:
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            // The edit is read-only for the user, but the program may still set its text. "filled"
            // therefore remains when the typed text is refused.
            SetDlgItemText(300, L"filled");
            return TRUE;
        }
        void OnOK() override {
            GetDlgItemText(300, edit);
            GetWindowText(caption);
            if (CWnd* ok = GetDlgItem(IDOK)) ok->GetWindowText(okText);
            CDialog::OnOK();
        }
        CString edit, caption, okText;
    } dlg;
    ASSERT_TRUE(dlg.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(words.data())));
    m_input.push(L"set 300 typed"); // read-only: refused
    m_input.push(L"ok");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(inputErrors(), 1);
    EXPECT_EQ(std::wstring(dlg.edit), L"filled");
    EXPECT_EQ(std::wstring(dlg.caption), L"Binary");
    EXPECT_EQ(std::wstring(dlg.okText), L"OK");
    EXPECT_EQ(m_input.remaining(), 0u);
}

namespace {

constexpr UINT kChoiceTemplate = 7002;

// A stored text shown in a combo box (with an edit field) and in a list box.
class ChoiceDialog : public CDialog {
public:
    ChoiceDialog() : CDialog(kChoiceTemplate) {}
    CString combo, box;
    // On opening, the stored texts select the items; on OK, the current texts come back into the
    // same members.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_CBString(dx, 1001, combo);
        DDX_LBString(dx, 1002, box);
    }
};

} // namespace

TEST_F(UiDialogTest, AStoredTextPreselectsTheItemOfExactlyThatText) {
    ui::DialogTemplate t;
    t.caption = L"Choice";
    // The order is chosen so that a longer item stands before the one it begins with. A search by
    // beginning would stop at "Geschlossen/gefüllt" for "Geschlossen", and at "Offen 30" for
    // "Offen".
    const std::vector<std::wstring> items = {L"Geschlossen/gefüllt", L"Geschlossen", L"Offen 30", L"Offen"};
    // The combo box and the list box get the same items, so a difference in the results comes from
    // the control and not from the data.
    for (auto [id, kind, style] : {std::tuple{1001, ui::ControlKind::ComboBox, DWORD(CBS_DROPDOWN)},
                                   std::tuple{1002, ui::ControlKind::ListBox, DWORD(0)}}) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.style = style;
        c.items = items;
        t.controls.push_back(c);
    }
    ui::ControlTemplate ok;
    ok.id = IDOK;
    ok.kind = ui::ControlKind::Button;
    ok.text = L"OK";
    t.controls.push_back(ok);
    ui::RegisterDialog(ui::HostInstance(), kChoiceTemplate, t);
    // (stored text, what the combo box and the list box give back on OK unchanged)
    const std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> cases = {
        {L"Geschlossen", L"Geschlossen", L"Geschlossen"},
        {L"Geschlossen/gefüllt", L"Geschlossen/gefüllt", L"Geschlossen/gefüllt"},
        {L"Offen", L"Offen", L"Offen"},
        {L"Offen 30", L"Offen 30", L"Offen 30"},
        // No item of that text: the combo box keeps the text, the list box selects nothing.
        {L"Gesch", L"Gesch", L""},
    };
    for (const auto& [stored, combo, box] : cases) {
        // The trace label cuts each character down to one byte, so an umlaut may look wrong in a
        // failure report; the comparisons use the wide texts.
        SCOPED_TRACE(std::string(stored.begin(), stored.end()));
        m_input.push(L"ok");
        ChoiceDialog dlg;
        dlg.combo = dlg.box = stored.c_str();
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(std::wstring(dlg.combo.GetString()), combo);
        EXPECT_EQ(std::wstring(dlg.box.GetString()), box);
    }
}
