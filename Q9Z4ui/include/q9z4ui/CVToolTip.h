// The tooltip of the panels' buttons and the splash window of the panel
// application.
#pragma once

#include <string>

#include "ui/Dialog.h"

class MFCButtonView;

// The timer with which the tooltip closes itself when the mouse has left its button.
inline constexpr UINT_PTR kTooltipCheckTimer = 145;

class CVToolTip : public CDialog {
public:
    CVToolTip();
    // Shows or hides the tip; whether the window was visible before.
    virtual BOOL Show(int command);
    BOOL Create();
    // The text and ten blanks into the label.
    void SetText(const wchar_t* text);
    void SetPosition(POINT point, MFCButtonView* owner);
    bool IsShown() const { return m_visible != 0; }
    MFCButtonView* Owner() const { return m_owner; }
    void ForgetOwner(MFCButtonView* button) {
        if (m_owner == button) m_owner = nullptr;
    }
    // The tip's place and size for a text extent (w, h) at the position.
    RECT Layout(SIZE extent) const;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // The base's Create is not offered beside this class's own; named so
    // that hiding it is plainly meant.
    using CDialog::Create;
    void LayOut(CDC* dc);

    int m_visible = 0;
    POINT m_position{0, 0};
    MFCButtonView* m_owner = nullptr;
};

// Tooltip state of the process.
CVToolTip* TheTooltip();
// Makes it on first use.
CVToolTip& EnsureTooltip();
int& PendingTooltipTimer();
MFCButtonView*& LastTooltipButton();
void HideTooltip();
// Destroys the tooltip window and drops its state (the module's unload).
void DestroyTooltip();
// Drops the tooltip and its state (tests).
void ResetTooltipForTests();

class CSplashWnd : public CWnd {
public:
    static void EnableSplash(BOOL enable);
    static void ShowSplash(CWnd* parent);
    static BOOL FilterInputForSplash(UINT message);
    static CSplashWnd* Current();
    void HideSplash();

    int OnCreate(void* createStruct) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void PostNcDestroy() override;

private:
    CSplashWnd() = default;
    BOOL CreateSplash(CWnd* parent);
    CBitmap m_picture;
};
