/*
 * Turns presses on panel buttons into command text and keeps the state that the drawn buttons
 * show. A press looks for a Forth word named after the button and lets it build the text; without
 * such a word, fixed rules build it, and the shared sender sends it. Toggle and radio buttons set
 * their state, 0 for down and 1 for up, before the common press and notify views after it. The
 * panel component owns the buttons and finds them by key, so adding the same one twice gives one
 * object. State reported from elsewhere enters through UpdateButtons.
 */
#include "q9z4ui/ButtonComp.h"

#include <cwchar>
#include <memory>
#include <string>

#include "q9z4ui/CommandSender.h"
#include "q9z4ui/MenuFile.h"
#include "f83/F83.h"
#include "common/ISErrorHandler.h"
#include "q9z4ui/UIConfiguration.h"
#include "ed/AcApDocManager.h"
#include "ed/aced.h"

namespace {

// One interpreter serves all presses, so its stack carries over from one press to the next; that
// is why Press measures the stack and restores it.
F83& Forth() {
    static F83 forth;
    return forth;
}

std::unique_ptr<ButtonPanelComp>& ThePanelComp() {
    static std::unique_ptr<ButtonPanelComp> comp;
    return comp;
}

// Two ints of at most 11 characters each plus the short formats used below stay well under 64
// characters.
std::wstring Format(const wchar_t* format, int a, int b) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, format, a, b);
    return buffer;
}

bool HasDocument() {
    return acDocManager && acDocManager->documentCount() > 0;
}

// A variable that cannot be read counts as no running command.
int CmdActive() {
    resbuf rb;
    if (acedGetVar(L"CMDACTIVE", &rb) != RTNORM) return 0;
    return rb.resval.rint;
}

const std::wstring kEscapes(2, L'\x1B');

// The sameness key of a button: ExeId, SubId and (where it counts) Args.
std::wstring Key(int exeId, int subId, const wchar_t* args) {
    // The bar keeps the numbers apart: 1 and 23 give 1|23, while 12 and 3 give 12|3. Null args
    // drop the last bar too, so they differ from empty args, which give 1|23|.
    std::wstring key = std::to_wstring(exeId) + L'|' + std::to_wstring(subId);
    if (args) {
        key += L'|';
        key += args;
    }
    return key;
}

} // namespace

ButtonComp::ButtonComp(int exeId, int subId, const wchar_t* args, const wchar_t* comment)
    : m_exeId(exeId), m_subId(subId), m_args(args ? args : L""), m_comment(comment ? comment : L"") {}

void ButtonComp::SetComment(const wchar_t* comment) {
    m_comment = comment ? comment : L"";
}

bool ButtonComp::Matches(const ButtonComp& other) const {
    return m_exeId == other.m_exeId && m_subId == other.m_subId && m_args == other.m_args;
}

void ButtonComp::WriteShape(FILE* file) const {
    fwprintf(file, L"T");
}

// Writes no line end. A touch button 13, 5 with empty args and the comment Open gives the
// tab-separated fields T, 13, 5, "arg" and "Open".
void ButtonComp::WriteMenuLine(FILE* file) const {
    WriteShape(file);
    // Args in its escaped form: a line end typed as ^M in the editor must not end the line.
    fwprintf(file, L"\t%d\t%d\t\"%ls\"\t\"%ls\"", m_exeId, m_subId,
             m_args.empty() ? L"arg" : EscapeMenuArgs(m_args).c_str(), m_comment.c_str());
}

void ButtonComp::Press() {
    ReportTrace(1, L"button activated: %d %d %ls\n", m_exeId, m_subId, m_args.c_str());
    F83& forth = Forth();
    const F83::Cell* before = forth.GetStackPointer();
    // The text last built or popped: what the stack-check alert names.
    std::wstring text = Format(L"%d_%d", m_exeId, m_subId);
    AD_Sender* sender = GetCommandSender();
    // Cells the word owed and that were therefore not popped: they count in
    // the alert's difference as if they had been taken from below.
    int missing = 0;
    // The word goes before the fixed rules below: button 13, 5 runs 13_5 if it exists, and a zero
    // flag from it means that nothing is sent.
    if (forth.FindWordW(text.c_str())) {
        // The entry found is lifted off the stack so that the args can go beneath it; Execute
        // needs the entry on top.
        const F83::Cell entry = forth.PopCell();
        forth.PushString(m_args.c_str());
        forth.PushCell(entry);
        forth.Execute();
        // A word that leaves not even its flag, or a flag without its text,
        // sends nothing: popping would reach below the press's own stack. The
        // check below reports and repairs the stack.
        if (forth.GetStackPointer() <= before) {
            missing = 1;
        } else if (forth.PopInt() != 0) {
            if (forth.GetStackPointer() <= before) {
                missing = 1;
            } else {
                text = forth.PopString();
                sender->Send(text.c_str());
                sender->Send(L" ");
            }
        }
    } else if (m_exeId == 0) {
        text = m_args + L"\n";
        sender->Send(text.c_str());
    } else if (m_exeId == 18 && m_subId == 0) {
        text = kEscapes + Format(L"cv %d %d \"", m_exeId, m_subId) + m_args + L"\" ";
        sender->Send(text.c_str());
    } else if ((m_exeId == 1003 && m_subId == 6) || (m_exeId == 13 && (m_subId == 17 || m_subId == 2))) {
        // The second argument is 1 for ExeId 13 and 0 for 1003. If the result is empty, the args
        // are sent as they stand.
        const std::wstring resolved =
            UIConfiguration::Instance().ResolveSymbolFile(m_args.c_str(), m_exeId == 13 ? 1 : 0);
        text =
            kEscapes + Format(L"cv %d %d ", m_exeId, m_subId) + (resolved.empty() ? m_args : resolved) + L" ";
        ReportTrace(1, L">%ls<\n", text.c_str());
        sender->Send(text.c_str());
    } else {
        text = Format(L"cv %d %d ", m_exeId, m_subId) + m_args + L" ";
        // The escapes cancel a running command first. Just the exact value 1 adds them; a combined
        // value such as 3 does not.
        if (HasDocument() && CmdActive() == 1) text = kEscapes + text;
        ReportTrace(1, L">%ls<\n", text.c_str());
        sender->Send(text.c_str());
    }
    // Whatever the word left or took is put right, so that the next press
    // starts on the same stack.
    const F83::Cell* after = forth.GetStackPointer();
    // The pointers can be equal while a cell is missing: a word that uses up its args and leaves
    // nothing is reported as 0 - 1 = -1, and neither loop runs. Two surplus cells are reported as
    // 2 and popped.
    if (after != before || missing) {
        ReportError(L"Forth word %ls not stack clean (diff = %d)", text.c_str(),
                    static_cast<int>(after - before) - missing);
        while (forth.GetStackPointer() > before)
            forth.PopInt();
        // A failed push must end the loop, since the pointer would then never reach its old place.
        while (forth.GetStackPointer() < before)
            if (forth.PushInt(0) != F83::kOk) break;
    }
}

void ToggleButtonComp::WriteShape(FILE* file) const {
    fwprintf(file, L"G");
}

void ToggleButtonComp::Press() {
    // The new state is written into Args before the request is built; Args
    // without a first character becomes that one character.
    std::wstring args = GetArgs();
    // Taken from the old state, the mark describes the new one: an up button (1) with args 0,A
    // goes to state 0 and passes on 1,A. UpdateButtons reads arguments the same way, with a value
    // above zero meaning down.
    const wchar_t mark = GetState() == 1 ? L'1' : L'0';
    SetState(GetState() == 1 ? 0 : 1);
    if (args.empty())
        args.assign(1, mark);
    else
        args[0] = mark;
    // Changing Args does not upset the panel's index, because the keys of toggles leave Args out.
    SetArgs(args);
    ButtonComp::Press();
    NotifyViews();
}

RadioButtonComp::RadioButtonComp(RadioButtonFamComp* family, int exeId, int subId, const wchar_t* args,
                                 const wchar_t* comment)
    : ButtonComp(exeId, subId, args, comment), m_family(family) {}

int RadioButtonComp::GetFamilyId() const {
    return m_family ? m_family->GetFamilyId() : -1;
}

void RadioButtonComp::WriteShape(FILE* file) const {
    fwprintf(file, L"R%d", GetFamilyId());
}

// The whole family goes up before this button goes down, so one member at most stays down. The
// views are told after the request has gone out.
void RadioButtonComp::Press() {
    if (m_family) m_family->ReleaseAll();
    SetState(0);
    ButtonComp::Press();
    if (m_family)
        m_family->NotifyAll();
    else
        NotifyViews();
}

void RadioButtonFamComp::ReleaseAll() {
    ISListIter it(m_members);
    while (void* member = it.Next())
        static_cast<RadioButtonComp*>(member)->SetState(1);
}

void RadioButtonFamComp::NotifyAll() {
    ISListIter it(m_members);
    while (void* member = it.Next())
        static_cast<RadioButtonComp*>(member)->NotifyViews();
}

// The first match in list order wins. A member whose args are the literal text arg accepts any
// argument, even null; the others need an equal text.
RadioButtonComp* RadioButtonFamComp::FindButton(int exeId, int subId, const wchar_t* argument) {
    ISListIter it(m_members);
    while (void* member = it.Next()) {
        auto* button = static_cast<RadioButtonComp*>(member);
        if (button->GetExeId() != exeId || button->GetSubId() != subId) continue;
        if (std::wcscmp(button->GetArgs(), L"arg") == 0 ||
            (argument && std::wcscmp(button->GetArgs(), argument) == 0))
            return button;
    }
    return nullptr;
}

ButtonPanelComp::~ButtonPanelComp() {
    // The components live as long as their panel component.
    while (void* b = m_touchButtons.PopFront())
        delete static_cast<ButtonComp*>(b);
    while (void* b = m_toggleButtons.PopFront())
        delete static_cast<ButtonComp*>(b);
    while (void* f = m_families.PopFront()) {
        auto* family = static_cast<RadioButtonFamComp*>(f);
        // The member list lies inside the family, so it has to be emptied before the family is
        // deleted.
        while (void* b = family->Members().PopFront())
            delete static_cast<ButtonComp*>(b);
        delete family;
    }
}

ButtonComp* ButtonPanelComp::AddTouchButton(int exeId, int subId, const wchar_t* args) {
    // A new key gives a null slot, and the reference lets the new button be stored straight into
    // it. The list owns the button; the index just points to it.
    ButtonComp*& slot = m_touchIndex[Key(exeId, subId, args ? args : L"")];
    if (!slot) {
        slot = new ButtonComp(exeId, subId, args);
        m_touchButtons.Append(slot);
    }
    return slot;
}

ToggleButtonComp* ButtonPanelComp::FindToggle(int exeId, int subId) const {
    const auto it = m_toggleIndex.find(Key(exeId, subId, nullptr));
    return it == m_toggleIndex.end() ? nullptr : it->second;
}

// The args count only when the toggle is created; a later call gets the existing object with
// whatever args it holds by then.
ToggleButtonComp* ButtonPanelComp::AddToggleButton(int exeId, int subId, const wchar_t* args) {
    ToggleButtonComp*& slot = m_toggleIndex[Key(exeId, subId, nullptr)];
    if (!slot) {
        slot = new ToggleButtonComp(exeId, subId, args);
        m_toggleButtons.Append(slot);
    }
    return slot;
}

RadioButtonFamComp* ButtonPanelComp::FindFamily(int familyId) const {
    const auto it = m_familyIndex.find(familyId);
    return it == m_familyIndex.end() ? nullptr : it->second;
}

RadioButtonComp* ButtonPanelComp::AddRadioButton(int familyId, int exeId, int subId, const wchar_t* args) {
    RadioButtonFamComp*& family = m_familyIndex[familyId];
    if (!family) {
        family = new RadioButtonFamComp(familyId);
        m_families.Append(family);
    }
    // The family number leads the key, so one request can sit in two families: 2|5|3|A and 4|5|3|A
    // are separate buttons.
    RadioButtonComp*& slot =
        m_radioIndex[std::to_wstring(familyId) + L'|' + Key(exeId, subId, args ? args : L"")];
    if (!slot) {
        slot = new RadioButtonComp(family, exeId, subId, args);
        family->Members().Append(slot);
    }
    return slot;
}

// Family 0 selects the toggle path. In a family, an argument that matches no member leaves all
// members up. For a toggle, "1" means down, while "0" or null means up.
void ButtonPanelComp::UpdateButtons(int exeId, int subId, int familyId, const wchar_t* argument) {
    if (familyId != 0) {
        RadioButtonFamComp* family = FindFamily(familyId);
        if (!family) return;
        RadioButtonComp* found = family->FindButton(exeId, subId, argument);
        family->ReleaseAll();
        if (found) found->SetState(0);
        family->NotifyAll();
        return;
    }
    ToggleButtonComp* toggle = FindToggle(exeId, subId);
    if (!toggle) return;
    const long value = argument ? std::wcstol(argument, nullptr, 10) : 0;
    toggle->SetState(value > 0 ? 0 : 1);
    toggle->NotifyViews();
}

// Created on first use. A reset destroys the object, so a reference obtained earlier must not be
// used after it.
ButtonPanelComp& GetButtonPanelComp() {
    auto& comp = ThePanelComp();
    if (!comp) comp = std::make_unique<ButtonPanelComp>();
    return *comp;
}

void ResetButtonPanelCompForTests() {
    ThePanelComp().reset();
}

// A view without a component keeps its last state and is still redrawn.
void ButtonView::Update() {
    if (auto* button = static_cast<ButtonComp*>(GetComponent())) m_state = button->GetState();
    ShowState();
}

void ButtonView::ShowState() {
    if (m_state == 0)
        ShowDownLook();
    else
        ShowUpLook();
}

ButtonPanelView::~ButtonPanelView() {
    if (ISComponent* comp = GetComponent()) comp->DetachView(this);
}

void ButtonPanelView::Update() {
    ISListIter it(m_buttonViews);
    while (void* view = it.Next())
        static_cast<ButtonView*>(view)->Update();
}

// The buttons themselves stay with the panel component, so each view must be detached before it is
// deleted; a later notification would otherwise reach freed memory.
void ButtonPanelView::ClearButtons() {
    while (void* v = m_buttonViews.PopFront()) {
        auto* view = static_cast<ButtonView*>(v);
        if (ISComponent* comp = view->GetComponent()) comp->DetachView(view);
        delete view;
    }
}
