// The framework's control classes. Each works on the state of the control
// window it is attached to (DDX_Control or SubclassDlgItem), so a control
// created from a dialog template and reached through GetDlgItem shows the
// same rows, checks and items. The list box, list view and tree view have
// headers of their own, included here.
#pragma once

#include "ui/ListBox.h"
#include "ui/ListCtrl.h"
#include "ui/TreeCtrl.h"
#include "ui/Wnd.h"

class CStatic : public CWnd {
public:
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CEdit : public CWnd {
public:
    void LimitText(int max = 0);
    void SetLimitText(UINT max) { LimitText(static_cast<int>(max)); }
    UINT GetLimitText() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    DWORD GetSel() const;
    void GetSel(int& start, int& end) const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
};

class CButton : public CWnd {
public:
    // A button child window (an owner-drawn one with BS_OWNERDRAW).
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Owner-drawn buttons draw themselves here (WM_DRAWITEM reflected to the button).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

// A push button drawn with bitmaps: up, down (selected), focused and disabled.
class CBitmapButton : public CButton {
public:
    BOOL LoadBitmaps(UINT up, UINT down = 0, UINT focus = 0, UINT disabled = 0);
    BOOL LoadBitmaps(LPCTSTR up, LPCTSTR down = nullptr, LPCTSTR focus = nullptr, LPCTSTR disabled = nullptr);
    void SizeToContent();
    // Attaches to control `id` and loads the bitmaps named after its text + "U" / "D" / "F" / "X".
    BOOL AutoLoad(UINT id, CWnd* parent);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
};

class CComboBox : public CWnd {
public:
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindString(int after, LPCTSTR text) const;
    int FindStringExact(int after, LPCTSTR text) const;
    int SelectString(int after, LPCTSTR text);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    BOOL LimitText(int max);
    // The selection in the text field: start in the low word, end in the high word.
    DWORD GetEditSel() const;
    BOOL SetEditSel(int start, int end);
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    void SetRangeMin(int minPos, BOOL redraw = FALSE);
    void SetRangeMax(int maxPos, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetTicFreq(int) {}
    int SetLineSize(int size);
    int SetPageSize(int size);
};

class CSpinButtonCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32() const { return GetPos(); }
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    int SetBase(int base) { return base; }
};

class CTabCtrl : public CWnd {
public:
    int InsertItem(int index, LPCTSTR text);
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    BOOL DeleteAllItems();
};

// Tooltips: the texts are kept per tool window and shown in the text form.
class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* tool, LPCTSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0);
    BOOL AddTool(CWnd* tool, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void UpdateTipText(LPCTSTR text, CWnd* tool, UINT_PTR id = 0);
    void DelTool(CWnd* tool, UINT_PTR id = 0);
    void Activate(BOOL active) { m_active = active != FALSE; }
    bool IsActive() const { return m_active; }
    void RelayEvent(void*) {}
    COLORREF SetTipBkColor(COLORREF c);
    int SetMaxTipWidth(int width);
    void SetDelayTime(UINT) {}
    // The text of a tool window (empty when none).
    static CString TextOf(HWND tool);

protected:
    // The window's own Create stays hidden from callers, as this class's
    // Create hides it on the platform; named here so that hiding it is
    // plainly meant (a derived window may still name it).
    using CWnd::Create;

private:
    bool m_active = true;
};
