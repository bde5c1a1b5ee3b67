// The button components of the panels and their views: what a button does
// (an engine request: ExeId, SubId, Args) and, for toggle and radio buttons,
// its state. One panel component holds every button of all four panels, so
// equal buttons on different panels share one component and one state.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>

#include "common/ISComponent.h"
#include "common/ISList.h"

class RadioButtonFamComp;

// A touch button. State 1 is released, 0 pressed.
class ButtonComp : public ISComponent {
public:
    ButtonComp(int exeId, int subId, const wchar_t* args, const wchar_t* comment = nullptr);
    ~ButtonComp() override = default;

    int TypeCode() const override { return 0x10000001; }
    // The component's part of a menu line: the shape, ExeId, SubId, quoted
    // Args and comment, each after a TAB except the shape.
    virtual void WriteMenuLine(FILE* file) const;
    virtual int GetExeId() const { return m_exeId; }
    virtual int GetSubId() const { return m_subId; }
    virtual const wchar_t* GetArgs() const { return m_args.c_str(); }
    // The press road: a Forth override word, else a request text typed into
    // the host's command line.
    virtual void Press();

    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    void SetComment(const wchar_t* comment);
    const wchar_t* GetComment() const { return m_comment.c_str(); }
    bool Matches(const ButtonComp& other) const;

protected:
    virtual void WriteShape(FILE* file) const;
    void SetArgs(const std::wstring& args) { m_args = args; }

private:
    int m_state = 1;
    int m_exeId;
    int m_subId;
    std::wstring m_args;
    std::wstring m_comment;
};

class ToggleButtonComp : public ButtonComp {
public:
    using ButtonComp::ButtonComp;
    int TypeCode() const override { return 0x10000003; }
    void Press() override;

protected:
    void WriteShape(FILE* file) const override;
};

class RadioButtonComp : public ButtonComp {
public:
    RadioButtonComp(RadioButtonFamComp* family, int exeId, int subId, const wchar_t* args,
                    const wchar_t* comment = nullptr);
    int TypeCode() const override { return 0x10000004; }
    void Press() override;
    virtual int GetFamilyId() const;
    RadioButtonFamComp* GetFamily() const { return m_family; }

protected:
    void WriteShape(FILE* file) const override;

private:
    RadioButtonFamComp* m_family;
};

// The members of one radio family (not owned).
class RadioButtonFamComp {
public:
    explicit RadioButtonFamComp(int familyId) : m_familyId(familyId) {}
    virtual ~RadioButtonFamComp() = default;
    virtual void NotifyAll();
    // The first member with these ids whose Args is "arg" or the argument.
    virtual RadioButtonComp* FindButton(int exeId, int subId, const wchar_t* argument);

    int GetFamilyId() const { return m_familyId; }
    ISList& Members() { return m_members; }
    void ReleaseAll();

private:
    ISList m_members;
    int m_familyId;
};

// The one panel component of the process.
class ButtonPanelComp : public ISComponent {
public:
    ButtonPanelComp() = default;
    ~ButtonPanelComp() override;
    int TypeCode() const override { return 0x10000002; }
    // Sets the state of a radio family member (family id not 0) or a toggle
    // from outside and notifies its views.
    virtual void UpdateButtons(int exeId, int subId, int familyId, const wchar_t* argument);

    // Each returns the existing equal component when there is one.
    ButtonComp* AddTouchButton(int exeId, int subId, const wchar_t* args);
    ToggleButtonComp* AddToggleButton(int exeId, int subId, const wchar_t* args);
    RadioButtonComp* AddRadioButton(int familyId, int exeId, int subId, const wchar_t* args);

    RadioButtonFamComp* FindFamily(int familyId) const;
    ToggleButtonComp* FindToggle(int exeId, int subId) const;

private:
    ISList m_touchButtons;
    ISList m_toggleButtons;
    ISList m_families;
    // Look-ups by the sameness rules, so that reading a large menu stays linear.
    std::unordered_map<std::wstring, ButtonComp*> m_touchIndex;
    std::unordered_map<std::wstring, ToggleButtonComp*> m_toggleIndex;
    std::unordered_map<int, RadioButtonFamComp*> m_familyIndex;
    std::unordered_map<std::wstring, RadioButtonComp*> m_radioIndex;
};

// The process's panel component, made on first use.
ButtonPanelComp& GetButtonPanelComp();
void ResetButtonPanelCompForTests();

// The view of one button: keeps a copy of the state and shows the matching look.
class ButtonView : public ISComponentView {
public:
    void Update() override;
    virtual void ShowState();
    virtual void ShowUpLook() = 0;
    virtual void ShowDownLook() = 0;
    int GetViewState() const { return m_state; }

private:
    int m_state = 1;
};

// The view of a panel: its button views (owned).
class ButtonPanelView : public ISComponentView {
public:
    ~ButtonPanelView() override;
    void Update() override;
    virtual void SaveMenu() {}
    virtual void ClearButtons();
    void AddButtonView(ButtonView* view) { m_buttonViews.Append(view); }
    ISList& ButtonViews() { return m_buttonViews; }

private:
    ISList m_buttonViews;
};
