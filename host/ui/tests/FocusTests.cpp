// The focus in dialogs: edit fields and combo boxes tell their parent when it
// comes and goes, and keep a selection that the driver moves (typing, the
// Tab key, clicks into the text).
#include "UiFixture.h"

#include <utility>
#include <vector>

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/DialogDriver.h"
#include "ui/ResourceTable.h"

namespace {

constexpr UINT kFocusTemplate = 7101;

ui::DialogTemplate FocusTemplate() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = L"Focus";
    t.cx = 200;
    t.cy = 120;
    auto add = [&t](int id, K kind, const wchar_t* text, int y, DWORD style) {
        ui::ControlTemplate c;
        c.id = id;
        c.kind = kind;
        c.text = text;
        c.x = 5;
        c.y = y;
        c.cx = 100;
        c.cy = 12;
        c.style = style;
        t.controls.push_back(c);
        return &t.controls.back();
    };
    add(2000, K::Static, L"Name", 5, 0);
    add(2001, K::Edit, L"", 20, WS_TABSTOP);
    add(2002, K::Edit, L"", 35, WS_TABSTOP);
    add(2005, K::Edit, L"", 50, 0); // no tab stop
    add(2003, K::ComboBox, L"", 65, CBS_DROPDOWN | WS_TABSTOP)->items = {L"alpha", L"beta"};
    add(2006, K::ComboBox, L"", 80, CBS_DROPDOWNLIST)->items = {L"x"};
    add(2004, K::Button, L"Probe", 95, WS_TABSTOP);
    add(2007, K::Edit, L"", 100, 0); // a number from 0 to 9
    add(IDOK, K::Button, L"OK", 105, BS_DEFPUSHBUTTON);
    return t;
}

// The focus notifications the dialog receives, and what "Probe" saw.
class FocusDialog : public CDialog {
public:
    FocusDialog() : CDialog(kFocusTemplate) {}

    std::vector<std::pair<int, WORD>> notices;
    // Per probe: the selections of 2001, 2002 and 2003 (start, end).
    std::vector<std::vector<std::pair<int, int>>> probes;
    // Programmatic changes the probe makes after it looked, by probe number.
    std::function<void(FocusDialog&, int)> afterProbe;
    int number = 0;
    std::vector<std::pair<int, int>> numberSelections;

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 2007, number);
        DDV_MinMaxInt(dx, number, 0, 9);
    }

    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        const WORD code = HIWORD(wp);
        const int id = LOWORD(wp);
        if (code == EN_SETFOCUS || code == EN_KILLFOCUS ||
            ((id == 2003 || id == 2006) && (code == CBN_SETFOCUS || code == CBN_KILLFOCUS))) {
            notices.emplace_back(id, code);
        }
        if (id == 2004 && code == BN_CLICKED) {
            std::vector<std::pair<int, int>> seen;
            for (int edit : {2001, 2002}) {
                int start = -1;
                int end = -1;
                static_cast<CEdit*>(GetDlgItem(edit))->GetSel(start, end);
                seen.emplace_back(start, end);
            }
            const DWORD sel = static_cast<CComboBox*>(GetDlgItem(2003))->GetEditSel();
            seen.emplace_back(LOWORD(sel), HIWORD(sel));
            probes.push_back(seen);
            int start = -1;
            int end = -1;
            static_cast<CEdit*>(GetDlgItem(2007))->GetSel(start, end);
            numberSelections.emplace_back(start, end);
            if (afterProbe) afterProbe(*this, static_cast<int>(probes.size()));
            return TRUE;
        }
        return CDialog::OnCommand(wp, lp);
    }
};

class UiFocusTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::RegisterDialog(ui::HostInstance(), kFocusTemplate, FocusTemplate());
    }
    void Run(FocusDialog& dlg, const std::vector<const wchar_t*>& lines) {
        for (const wchar_t* l : lines)
            m_input.push(l);
        m_input.push(L"ok");
        dlg.DoModal();
    }
};

using Notices = std::vector<std::pair<int, WORD>>;

} // namespace

// Each way the user moves the focus gives the fields' notices in order:
// the field left first, then the one entered.
TEST_F(UiFocusTest, FieldsTellTheirParentWhenTheFocusComesAndGoes) {
    const struct {
        std::vector<const wchar_t*> lines;
        Notices notices;
    } cases[] = {
        {{L"set 2001 abc", L"set 2002 x"}, {{2001, EN_SETFOCUS}, {2001, EN_KILLFOCUS}, {2002, EN_SETFOCUS}}},
        {{L"set 2001 a", L"set 2001 b"}, {{2001, EN_SETFOCUS}}},
        // Tab goes to the next tab stop (past 2005), round the end; shift goes back.
        {{L"focus 2002", L"key 2002 Tab"}, {{2002, EN_SETFOCUS}, {2002, EN_KILLFOCUS}, {2003, CBN_SETFOCUS}}},
        {{L"key 2001 Tab shift"}, {{2001, EN_SETFOCUS}, {2001, EN_KILLFOCUS}}},
        {{L"focus 2005", L"key 2005 Tab"}, {{2005, EN_SETFOCUS}, {2005, EN_KILLFOCUS}, {2003, CBN_SETFOCUS}}},
        // Buttons and lists take the focus when they are used.
        {{L"set 2001 a", L"press 2004"}, {{2001, EN_SETFOCUS}, {2001, EN_KILLFOCUS}}},
        {{L"set 2003 gamma", L"select 2006 0"},
         {{2003, CBN_SETFOCUS}, {2003, CBN_KILLFOCUS}, {2006, CBN_SETFOCUS}}},
        {{L"caret 2002 0", L"select 2003 1"},
         {{2002, EN_SETFOCUS}, {2002, EN_KILLFOCUS}, {2003, CBN_SETFOCUS}}},
    };
    for (const auto& c : cases) {
        FocusDialog dlg;
        Run(dlg, c.lines);
        // The OK button takes the focus last.
        Notices expected = c.notices;
        if (!expected.empty() &&
            (expected.back().second == EN_SETFOCUS || expected.back().second == CBN_SETFOCUS))
            expected.emplace_back(expected.back().first,
                                  expected.back().second == EN_SETFOCUS ? EN_KILLFOCUS : CBN_KILLFOCUS);
        EXPECT_EQ(dlg.notices, expected) << c.lines.front();
        EXPECT_EQ(inputErrors(), 0) << c.lines.front();
    }
}

// The selection of a field: typing leaves the caret after the text, Tab
// selects it all, a click puts the caret (or a selection) where it is, a new
// text from the program puts the caret at the start.
TEST_F(UiFocusTest, FieldsKeepASelectionTheDriverMoves) {
    using Sel = std::vector<std::pair<int, int>>;
    const struct {
        std::vector<const wchar_t*> lines;
        Sel seen; // 2001, 2002, 2003 at the probe
    } cases[] = {
        {{L"set 2001 abcd", L"set 2003 xy", L"press 2004"}, {{4, 4}, {0, 0}, {2, 2}}},
        {{L"set 2001 abcd", L"caret 2001 1 3", L"caret 2003 end", L"press 2004"}, {{1, 3}, {0, 0}, {0, 0}}},
        {{L"set 2001 abcd", L"caret 2001 3 1", L"set 2003 xyz", L"caret 2003 1", L"press 2004"},
         {{1, 3}, {0, 0}, {1, 1}}},
        {{L"set 2002 abc", L"caret 2002 9", L"set 2001 ab", L"key 2001 Tab", L"press 2004"},
         {{2, 2}, {0, 3}, {0, 0}}},
        {{L"set 2003 beta", L"caret 2003 0", L"key 2003 Tab shift", L"press 2004"}, {{0, 0}, {0, 0}, {0, 0}}},
        {{L"set 2002 xyz", L"key 2002 Tab", L"press 2004"}, {{0, 0}, {3, 3}, {0, 0}}},
        // A choice from the list fills the field, all of it selected.
        {{L"select 2003 1", L"press 2004"}, {{0, 0}, {0, 0}, {0, 4}}},
    };
    for (const auto& c : cases) {
        FocusDialog dlg;
        Run(dlg, c.lines);
        ASSERT_EQ(dlg.probes.size(), 1u) << c.lines.front();
        EXPECT_EQ(dlg.probes[0], c.seen) << c.lines.front();
        EXPECT_EQ(inputErrors(), 0) << c.lines.front();
    }
}

TEST_F(UiFocusTest, ProgramSetsTheSelection) {
    FocusDialog dlg;
    LRESULT dropList = 0;
    dlg.afterProbe = [&dropList](FocusDialog& d, int probe) {
        auto* edit = static_cast<CEdit*>(d.GetDlgItem(2001));
        auto* combo = static_cast<CComboBox*>(d.GetDlgItem(2003));
        if (probe == 1) {
            edit->SetSel(2, -1); // to the end
            combo->SetEditSel(1, 2);
        } else if (probe == 2) {
            edit->SetSel(-1, 0); // no selection, the caret stays
            d.SetDlgItemText(2003, L"new");
        } else if (probe == 3) {
            edit->SetSel(static_cast<DWORD>(MAKELPARAM(0, 1)));
            combo->SetCurSel(0); // not focused: the caret at the start
        } else {
            // A drop-down list has no text field.
            dropList = d.SendDlgItemMessage(2006, CB_GETEDITSEL, 0, 0);
        }
    };
    Run(dlg,
        {L"set 2001 hello", L"set 2003 abc", L"press 2004", L"press 2004", L"press 2004", L"press 2004"});
    ASSERT_EQ(dlg.probes.size(), 4u);
    EXPECT_EQ(dlg.probes[1][0], std::make_pair(2, 5));
    EXPECT_EQ(dlg.probes[1][2], std::make_pair(1, 2));
    EXPECT_EQ(dlg.probes[2][0], std::make_pair(5, 5));
    EXPECT_EQ(dlg.probes[2][2], std::make_pair(0, 0));
    EXPECT_EQ(dlg.probes[3][0], std::make_pair(0, 1));
    EXPECT_EQ(dlg.probes[3][2], std::make_pair(0, 0));
    EXPECT_EQ(dropList, CB_ERR);
}

// A field the data exchange refuses gets the focus with its text selected.
TEST_F(UiFocusTest, RefusedFieldTakesTheFocusWithItsTextSelected) {
    FocusDialog dlg;
    Run(dlg, {L"set 2001 a", L"set 2007 42", L"ok", L"OK", L"press 2004", L"set 2007 4"});
    EXPECT_EQ(dlg.numberSelections, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(dlg.number, 4);
    const Notices expected = {{2001, EN_SETFOCUS},  {2001, EN_KILLFOCUS}, {2007, EN_SETFOCUS},
                              {2007, EN_KILLFOCUS}, {2007, EN_SETFOCUS},  {2007, EN_KILLFOCUS},
                              {2007, EN_SETFOCUS},  {2007, EN_KILLFOCUS}};
    EXPECT_EQ(dlg.notices, expected);
}

TEST_F(UiFocusTest, CaretNeedsATextFieldAndAPosition) {
    FocusDialog dlg;
    Run(dlg, {L"caret 2004 1", L"caret 2006 0", L"caret 2001", L"caret 2001 x", L"caret 2001 -1"});
    EXPECT_EQ(inputErrors(), 5);
    EXPECT_NE(transcript().find(L"Control 2004 has no text field"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"caret needs a position"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Bad position x"), std::wstring::npos);
}
