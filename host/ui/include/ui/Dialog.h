// Dialogs: CDialog (modal and modeless, from a dialog template of the
// current resource module or from an in-memory template), data exchange
// with validation (DDX_ / DDV_ functions and the framework's own messages),
// and the modal loop that takes the user's actions from the input source.
//
// Validation messages are the framework's, in the German of the suite's
// dialogs (the framework of a German system speaks German):
//   "Bitte eine ganze Zahl eingeben."                       (int, long, short)
//   "Bitte eine positive ganze Zahl eingeben."              (UINT, DWORD)
//   "Bitte eine Zahl eingeben."                             (double, float)
//   "Bitte eine ganze Zahl zwischen %1 und %2 eingeben."    (DDV_MinMaxInt ...)
//   "Bitte eine Zahl zwischen %1 und %2 eingeben."          (DDV_MinMaxDouble ...)
//   "Bitte nicht mehr als %1 Zeichen eingeben."             (DDV_MaxChars)
// shown in a message box (MB_ICONEXCLAMATION) that the user answers; the
// exchange then fails, UpdateData returns FALSE and the focus goes to the
// control.
#pragma once

#include "ui/DlgTemplate.h"
#include "ui/Wnd.h"

class CUserException {};

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_pDlgWnd(dlg), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // The control the next DDV_ call checks.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Focus to the last prepared control, then throws CUserException.
    [[noreturn]] void Fail();
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at `id` (-1: none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxShort(CDataExchange* dx, short value, short minVal, short maxVal);
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* dx, const float& value, float minVal, float maxVal);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

namespace ui {
struct DialogTemplate;
}

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modal: builds the dialog, sends WM_INITDIALOG (OnInitDialog), then takes
    // the user's actions until EndDialog; returns the EndDialog value, -1 when
    // the template is missing.
    virtual INT_PTR DoModal();
    // Modeless: builds the dialog and returns; the window stays until DestroyWindow.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const ui::DialogTemplate& tmpl, CWnd* parent = nullptr);
    BOOL InitModalIndirect(const ui::DialogTemplate& tmpl, CWnd* parent = nullptr);
    // A template in the platform's binary layout (ui/DlgTemplate.h), read
    // at once; FALSE when it is malformed.
    BOOL InitModalIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent = nullptr);
    void EndDialog(int result);
    bool IsModalEnded() const { return m_ended; }
    int ModalResult() const { return m_result; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // The Help button (IDHELP) and F1.
    virtual void OnHelp() {}

    void NextDlgCtrl() const {}
    void GotoDlgCtrl(CWnd* ctl);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    // The window's own Create stays hidden from callers, as this class's
    // Create hides it on the platform; named here so that hiding it is
    // plainly meant (a derived window may still name it).
    using CWnd::Create;
    // Creates the window and its controls from the template.
    BOOL CreateFromTemplate(const ui::DialogTemplate& tmpl, CWnd* parent, bool child);
    const ui::DialogTemplate* ResolveTemplate() const;
    bool m_ended = false;
    int m_result = 0;
    std::unique_ptr<ui::DialogTemplate> m_inMemory;
    std::wstring m_templateName;
};
