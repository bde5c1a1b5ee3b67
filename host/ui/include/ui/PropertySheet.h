// Property sheets and pages. A modal sheet has OK, Cancel, Apply (disabled
// until a page calls SetModified) and Help; a modeless sheet (Create, for a
// sheet inside a bar or dialog) has only its tabs. A page's window is made
// when it is first shown; leaving a page asks OnKillActive (data exchange
// with validation), OK and Apply send OnApply (which calls OnOK) to every
// page made so far, Cancel asks OnQueryCancel and sends OnReset.
// Actions: "tab <n>" switches pages; control actions go to the shown page.
#pragma once

#include <vector>

#include "ui/Controls.h"
#include "ui/Dialog.h"

inline constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
inline constexpr DWORD PSH_HASHELP = 0x00000200;
inline constexpr int PSBTN_OK = 1;
inline constexpr int PSBTN_CANCEL = 2;
inline constexpr int PSBTN_APPLYNOW = 3;
inline constexpr int PSBTN_HELP = 6;

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    // A page destroyed before its sheet (a member of a derived sheet) leaves it.
    ~CPropertyPage() override;
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    void OnOK() override;
    void OnCancel() override;
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return m_modified; }
    // The tab text: the caption string, else the template's caption.
    CString TabText() const;
    CPropertySheet* Sheet() const { return m_sheet; }

private:
    friend class CPropertySheet;
    bool CreatePage(CWnd* sheet);
    CPropertySheet* m_sheet = nullptr;
    UINT m_captionId = 0;
    bool m_modified = false;
    bool m_firstActive = true;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCTSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    int GetPageIndex(CPropertyPage* page) const;
    // FALSE when the shown page refuses to be left.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCTSTR title, UINT style = 0);
    CTabCtrl* GetTabControl() const;
    BOOL PressButton(int button);
    void EndDialog(int result);

    virtual INT_PTR DoModal();
    // Modeless: a child (or popup) window holding the tabs and the pages.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

    struct Header {
        DWORD dwFlags = 0;
    } m_psh;

    // Modal loop state (for the driver).
    bool Ended() const { return m_ended; }
    int Result() const { return m_result; }
    // One action line, as the input source gives it.
    bool PerformAction(const std::wstring& line, std::wstring& error);
    std::wstring Form() const;

protected:
    // The window's own Create stays hidden from callers, as this class's
    // Create hides it on the platform; named here so that hiding it is
    // plainly meant (a derived window may still name it).
    using CWnd::Create;

private:
    friend class CPropertyPage;
    bool Build(CWnd* parent, bool modal, DWORD style, DWORD exStyle);
    bool ApplyAll();
    std::vector<CPropertyPage*> m_pages;
    CWnd* m_parent = nullptr;
    std::wstring m_caption;
    int m_active = -1;
    UINT m_initialPage = 0;
    bool m_ended = false;
    int m_result = 0;
    CTabCtrl m_tabs;
};
