/*
 * Presses panel buttons and checks the command text they send and the states they take. A press
 * builds a text from exe, sub and arguments, lets a Forth word named exe_sub change or suppress
 * it, and hands it to the installed sender. The fixture installs a sender that appends to m_sent,
 * so tests read the result there; the last test swaps in the Windows sender. State 0 means pressed
 * and 1 released.
 */
#include "q9z4ui/ButtonComp.h"

#include "q9z4ui/CommandSender.h"
#include "PanelFixture.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"

namespace {

using paneltest::PanelTest;

class RecordingSender : public AD_Sender {
public:
    // Keeps the address and not a copy, so the vector must outlive any Send.
    explicit RecordingSender(std::vector<std::wstring>* out) : m_out(out) {}
    void Send(const wchar_t* text) override { m_out->push_back(text); }
    void Flush() override {}

private:
    std::vector<std::wstring>* m_out;
};

// Writes one letter per redraw, so the string shows both the number and the order of look changes.
class CountingView : public ButtonView {
public:
    void ShowUpLook() override { m_looks += L"U"; }
    void ShowDownLook() override { m_looks += L"D"; }
    std::wstring m_looks;
};

class ButtonTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Runs after the base setup, so the recording sender is the one in force when a test
        // starts.
        SetCommandSender(new RecordingSender(&m_sent));
    }
    std::vector<std::wstring> m_sent;
};

const std::wstring kEsc2(2, L'\x1B');

TEST_F(ButtonTest, RequestTexts) {
    Forth(": SYMBOL_PATH \"C:\\\\sym\\\\\" ;");
    WriteFile(L"C:\\sym\\bolt.sym", "x");
    struct Row {
        int exe, sub;
        std::wstring args;
        // Exe 0 sends its argument bare with a line end. A blank in the argument brings quotes, a
        // symbol found on the path becomes a full path, and one not found keeps its name. The 2000
        // characters show that long arguments are not cut.
        std::wstring expected;
    } rows[] = {
        {0, 0, L"_line", L"_line\n"},
        {18, 0, L"a b", kEsc2 + L"cv 18 0 \"a b\" "},
        {1003, 6, L"bolt.sym", kEsc2 + L"cv 1003 6 C:\\sym\\bolt.sym "},
        {1003, 6, L"none.sym", kEsc2 + L"cv 1003 6 none.sym "},
        {20, 2, L"arg", L"cv 20 2 arg "},
        {20, 3, std::wstring(2000, L'x'), L"cv 20 3 " + std::wstring(2000, L'x') + L" "},
    };
    for (const Row& r : rows) {
        m_sent.clear();
        ButtonComp button(r.exe, r.sub, r.args.c_str());
        button.Press();
        ASSERT_EQ(m_sent.size(), 1u) << r.exe;
        EXPECT_EQ(m_sent[0], r.expected) << r.exe << " " << r.sub;
    }
}

TEST_F(ButtonTest, EscapesOnlyWhenACommandIsActive) {
    AcApDocument* doc = acDocManager->newDocument();
    ASSERT_NE(doc, nullptr);
    ButtonComp button(20, 2, L"arg");
    button.Press();
    // A non-empty command stack stands for a running command, which the two escapes must cancel
    // before the new text is typed.
    ed::docState(doc).commandStack.push_back(L"LINE");
    button.Press();
    ed::docState(doc).commandStack.clear();
    EXPECT_EQ(m_sent, (std::vector<std::wstring>{L"cv 20 2 arg ", kEsc2 + L"cv 20 2 arg "}));
}

TEST_F(ButtonTest, SamenessAcrossPanelsAndToggleStates) {
    ButtonPanelComp& panel = GetButtonPanelComp();
    ToggleButtonComp* a = panel.AddToggleButton(20, 5, L"0");
    // Toggles are the same button when exe and sub match, whatever the argument, and the first
    // argument stays. Touch buttons below must match in the argument too.
    ToggleButtonComp* b = panel.AddToggleButton(20, 5, L"1xyz");
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->GetArgs(), L"0");
    EXPECT_EQ(panel.AddTouchButton(1, 2, L"x"), panel.AddTouchButton(1, 2, L"x"));
    EXPECT_NE(panel.AddTouchButton(1, 2, L"x"), panel.AddTouchButton(1, 2, L"y"));

    CountingView mainView, subView;
    a->AttachView(&mainView);
    b->AttachView(&subView);
    // The button starts released. The first press gives state 0, sends 1 and draws down; the
    // second gives state 1, sends 0 and draws up. Both views follow because a and b are one
    // object.
    a->Press();
    EXPECT_EQ(a->GetState(), 0);
    a->Press();
    EXPECT_EQ(m_sent, (std::vector<std::wstring>{L"cv 20 5 1 ", L"cv 20 5 0 "}));
    EXPECT_EQ(mainView.m_looks, L"DU");
    EXPECT_EQ(subView.m_looks, L"DU");

    // An argument other than 0 means pressed, so 3 leaves state 0 in place and 0 releases the
    // button.
    panel.UpdateButtons(20, 5, 0, L"3");
    EXPECT_EQ(a->GetState(), 0);
    panel.UpdateButtons(20, 5, 0, L"0");
    EXPECT_EQ(a->GetState(), 1);
    // The views are locals while the panel keeps the button, so they are detached before they go
    // out of scope.
    a->DetachView(&mainView);
    a->DetachView(&subView);

    // A toggle without Args gets the state as its only character.
    ToggleButtonComp* empty = panel.AddToggleButton(20, 6, L"");
    m_sent.clear();
    empty->Press();
    EXPECT_EQ(m_sent, (std::vector<std::wstring>{L"cv 20 6 1 "}));
}

TEST_F(ButtonTest, RadioFamilies) {
    ButtonPanelComp& panel = GetButtonPanelComp();
    RadioButtonComp* r1 = panel.AddRadioButton(3, 1006, 6, L"1");
    RadioButtonComp* r2 = panel.AddRadioButton(3, 1006, 6, L"2");
    // The argument arg is a wildcard: the search with whatever below finds this button.
    RadioButtonComp* any = panel.AddRadioButton(4, 1006, 7, L"arg");
    EXPECT_EQ(r1->GetFamilyId(), 3);
    EXPECT_EQ(panel.AddRadioButton(3, 1006, 6, L"2"), r2);

    r2->Press();
    EXPECT_EQ((std::vector<int>{r1->GetState(), r2->GetState()}), (std::vector<int>{1, 0}));
    // UpdateButtons takes exe, sub, family, whereas AddRadioButton takes the family first.
    panel.UpdateButtons(1006, 6, 3, L"1");
    EXPECT_EQ((std::vector<int>{r1->GetState(), r2->GetState()}), (std::vector<int>{0, 1}));
    // No member has argument 9, so the whole family ends up released.
    panel.UpdateButtons(1006, 6, 3, L"9");
    EXPECT_EQ((std::vector<int>{r1->GetState(), r2->GetState()}), (std::vector<int>{1, 1}));
    EXPECT_EQ(panel.FindFamily(4)->FindButton(1006, 7, L"whatever"), any);
    panel.UpdateButtons(1, 1, 99, L"1"); // no such family: nothing happens
}

TEST_F(ButtonTest, OverrideWords) {
    // An override finds the text on the stack and leaves a flag on top; 0 means that nothing is
    // sent.
    Forth(": 20_2 DROP 0 ;\n: 20_3 \" extra\" STRCAT 1 ;");
    ButtonComp silent(20, 2, L"arg");
    silent.Press();
    EXPECT_TRUE(m_sent.empty());

    // An override that leaves too little or too much (no flag, a flag 0 over
    // an extra cell, a flag 1 without its text): nothing is sent, the stack
    // is repaired without touching what lay below, and the alert shows.
    Forth(": 20_4 DROP ;\n: 20_5 DUP 0 ;\n: 20_6 DROP 1 ;");
    // A marker below the press. If the repair took one cell too many, the final PopInt would not
    // return 77.
    ASSERT_EQ(m_forth.PushInt(77), F83::kOk);
    F83::Cell* before = m_forth.GetStackPointer();
    for (int sub : {4, 5, 6}) {
        // Cleared per case, so an alert from an earlier word cannot satisfy the check.
        m_reports.clear();
        ButtonComp button(20, sub, L"arg");
        button.Press();
        EXPECT_EQ(m_forth.GetStackPointer(), before) << sub;
        bool alerted = false;
        for (const std::wstring& r : m_reports)
            alerted |= r.find(L"not stack clean") != std::wstring::npos;
        EXPECT_TRUE(alerted) << sub;
    }
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_forth.PopInt(), 77);
}

TEST_F(ButtonTest, WindowsSenderTypesIntoTheDrawingOrAlerts) {
    SetCommandSender(new WIN_Sender());
    GetCommandSender()->Send(L"cv 20 2 arg ");
    // Without a drawing there is nowhere to type, so the alert lands in the session transcript.
    EXPECT_NE(ed::session().transcript().find(L"**"), std::wstring::npos);
    AcApDocument* doc = acDocManager->newDocument();
    ASSERT_NE(doc, nullptr);
    GetCommandSender()->Send(L"cv 20 2 arg ");
    ASSERT_FALSE(ed::docState(doc).queued.empty());
    EXPECT_EQ(ed::docState(doc).queued.back().text, L"cv 20 2 arg ");
    EXPECT_TRUE(ed::docState(doc).queued.back().activate);
}

} // namespace
