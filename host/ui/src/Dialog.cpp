/*
 * Moves values between dialog controls and variables, checks them, and runs dialogs from their
 * creation to their result. A dialog is built hidden from a template, gets WM_INITDIALOG so that
 * its variables fill the controls, and is shown afterwards. OK takes the opposite path: the
 * controls are read back, and the dialog ends only if that succeeds. The exchange functions share
 * a CDataExchange, which holds the direction and the control prepared last. A refused input shows
 * a message, returns the focus to that control and throws, so a range check must follow the
 * exchange of its own control.
 */
#include "ui/Dialog.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>

#include "UiInternal.h"
#include "ui/DialogDriver.h"
#include "ui/MessageBox.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"
#include "win/WindowRecords.h"

namespace {

// Replaces %1 and %2 as the framework's message formatting does.
std::wstring Message(std::wstring text, const std::wstring& a1, const std::wstring& a2 = {}) {
    // Searching goes on behind the inserted value, so a value that itself contains the mark cannot
    // cause an endless loop.
    auto put = [&](const wchar_t* mark, const std::wstring& v) {
        for (auto p = text.find(mark); p != std::wstring::npos; p = text.find(mark, p + v.size())) {
            text.replace(p, 2, v);
        }
    };
    put(L"%1", a1);
    put(L"%2", a2);
    return text;
}

// Lets number fields accept blanks around the number; the parsers below refuse at least trailing
// ones.
std::wstring Trimmed(const CString& s) {
    CString t = s;
    t.Trim();
    return t.str();
}

// The framework's number formats: integers in decimal, doubles with 15
// significant digits, floats with 6 (shortest form of that precision).
std::wstring FormatReal(double v, int digits) {
    // 64 characters hold sign, digits, point and exponent at the precisions used here, 15 and 6,
    // so the error code needs no test. With 6 digits 1234567 becomes 1.23457e+06, and with 15
    // digits 0.1 stays 0.1. The decimal separator is a point in every locale.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, digits);
    return win::Utf8ToWide(std::string(buf, r.ptr));
}

bool ParseLong(const std::wstring& t, long long& out) {
    if (t.empty()) {
        return false;
    }
    // wcstoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    wchar_t* end = nullptr;
    out = std::wcstoll(t.c_str(), &end, 10);
    // The whole text must be used up: for 12a the end pointer stops at the a and the text is
    // refused.
    return errno == 0 && end && *end == L'\0';
}

bool ParseDouble(const std::wstring& t, double& out) {
    if (t.empty()) {
        return false;
    }
    const std::string narrow = win::WideToUtf8(t);
    const char* first = narrow.c_str();
    // from_chars does not accept a leading plus sign, so it is passed over here.
    if (*first == '+') {
        ++first;
    }
    auto r = std::from_chars(first, narrow.c_str() + narrow.size(), out);
    // A decimal comma is refused, as parsing stops there: 1,5 leaves two characters over. isfinite
    // is needed because from_chars also reads the words inf and nan.
    return r.ec == std::errc() && r.ptr == narrow.c_str() + narrow.size() && std::isfinite(out);
}

// Does not return, because Fail throws; callers rely on that and go on as if the value were good.
// The message comes first, so the focus is set after the box has closed.
void ShowAndFail(CDataExchange* dx, const std::wstring& text) {
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    dx->Fail();
}

template <typename T> void TextInteger(CDataExchange* dx, int id, T& value, bool isUnsigned) {
    HWND ctl = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        CString s;
        dx->m_pDlgWnd->GetDlgItemText(id, s);
        long long v = 0;
        const std::wstring t = Trimmed(s);
        // ParseLong comes first and refuses an empty text, so t[0] exists. The test for the minus
        // sign also catches -0, which v < 0 would let through. The limits are compared as long
        // long before the cast: 40000 for a short is above 32767 and is refused instead of
        // wrapping.
        const bool ok = ParseLong(t, v) && !(isUnsigned && (t[0] == L'-' || v < 0)) &&
                        v >= static_cast<long long>(std::numeric_limits<T>::min()) &&
                        v <= static_cast<long long>(std::numeric_limits<T>::max());
        if (!ok) {
            ShowAndFail(dx, isUnsigned ? L"Bitte eine positive ganze Zahl eingeben."
                                       : L"Bitte eine ganze Zahl eingeben.");
        }
        // Reached only with a valid number, so a refused input leaves the variable as it was.
        value = static_cast<T>(v);
    } else {
        SetWindowTextW(ctl, std::to_wstring(value).c_str());
    }
}

template <typename T> void TextReal(CDataExchange* dx, int id, T& value, int digits) {
    HWND ctl = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        CString s;
        dx->m_pDlgWnd->GetDlgItemText(id, s);
        double v = 0;
        // The limit matters for float: 1e39 is a finite double but lies beyond the largest float,
        // and the cast below would be undefined.
        if (!ParseDouble(Trimmed(s), v) ||
            (sizeof(T) == sizeof(float) &&
             std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))) {
            ShowAndFail(dx, L"Bitte eine Zahl eingeben.");
        }
        value = static_cast<T>(v);
    } else {
        SetWindowTextW(ctl, FormatReal(static_cast<double>(value), digits).c_str());
    }
}

// Both bounds belong to the range. The check runs only when saving, and by then the exchange has
// already stored the value, so a refused one stays in the variable.
template <typename T> void IntRange(CDataExchange* dx, T value, T lo, T hi) {
    if (dx->m_bSaveAndValidate && (value < lo || value > hi)) {
        ShowAndFail(dx, Message(L"Bitte eine ganze Zahl zwischen %1 und %2 eingeben.", std::to_wstring(lo),
                                std::to_wstring(hi)));
    }
}

// The digits match those of the exchange for the same type, so the bounds in the message look like
// the numbers in the field.
template <typename T> void RealRange(CDataExchange* dx, T value, T lo, T hi, int digits) {
    if (dx->m_bSaveAndValidate && (value < lo || value > hi)) {
        ShowAndFail(dx, Message(L"Bitte eine Zahl zwischen %1 und %2 eingeben.", FormatReal(lo, digits),
                                FormatReal(hi, digits)));
    }
}

// The selected index of a combo or list box, read with getSel and set with setSel.
void ExchangeSelection(CDataExchange* dx, int id, int& index, UINT getSel, UINT setSel) {
    HWND ctl = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // Without a selection the control answers -1, which is stored as it is; sent back below,
        // -1 clears the selection.
        index = static_cast<int>(SendMessageW(ctl, getSel, 0, 0));
    } else {
        SendMessageW(ctl, setSel, static_cast<WPARAM>(index), 0);
    }
}

} // namespace

HWND CDataExchange::PrepareCtrl(int id) {
    // Remembered for Fail and DDV_MaxChars, which act on the control prepared last. The handle is
    // null if the dialog has no such control.
    m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    m_bEditLastControl = false;
    return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    // PrepareCtrl clears the edit flag, so it has to run before the flag is set.
    PrepareCtrl(id);
    m_bEditLastControl = true;
    return m_hWndLastControl;
}

// Leaves by exception, which also skips the remaining exchanges of the dialog. Without a control
// the focus stays where it is.
void CDataExchange::Fail() {
    if (m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) {
            // The refused text is selected, ready to be typed over.
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    throw CUserException();
}

// Text is taken over as typed, without trimming, unlike the number versions.
void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND ctl = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->GetDlgItemText(id, value);
    } else {
        SetWindowTextW(ctl, value);
    }
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    TextInteger(dx, id, value, false);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    TextInteger(dx, id, value, true);
}
void DDX_Text(CDataExchange* dx, int id, long& value) {
    TextInteger(dx, id, value, false);
}
void DDX_Text(CDataExchange* dx, int id, short& value) {
    TextInteger(dx, id, value, false);
}
void DDX_Text(CDataExchange* dx, int id, double& value) {
    TextReal(dx, id, value, 15);
}
void DDX_Text(CDataExchange* dx, int id, float& value) {
    TextReal(dx, id, value, 6);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND ctl = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageW(ctl, BM_GETCHECK, 0, 0));
    } else {
        // Known states are 0, 1 and 2 for unchecked, checked and undetermined. Another value, such
        // as -1 or 3, is shown as unchecked.
        SendMessageW(ctl, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
    }
}

// The id names the first button of a group, and value is the position of the checked button within
// it. With three buttons and the second one checked, value is 1; with none checked it is -1. If
// the first button is not found, value stays untouched.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    HWND parent = dx->m_pDlgWnd->m_hWnd;
    std::vector<HWND> kids = win::ChildWindows(parent);
    auto it = std::find(kids.begin(), kids.end(), first);
    if (it == kids.end()) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        value = -1;
    }
    int index = 0;
    for (auto k = it; k != kids.end(); ++k) {
        // The next control with WS_GROUP begins another group. The first button normally carries
        // the style itself and is therefore exempt.
        if (k != it && (GetWindowLongW(*k, GWL_STYLE) & WS_GROUP)) {
            break;
        }
        ui::ControlState* s = ui::StateOf(*k);
        // Other controls between the buttons are passed over and do not use up an index.
        if (!s || s->kind != ui::ControlKind::RadioButton) {
            continue;
        }
        if (dx->m_bSaveAndValidate) {
            if (s->check) {
                value = index;
            }
        } else {
            // Each button of the group is written, so the old mark goes away; a value of -1 clears
            // them all.
            s->check = index == value ? 1 : 0;
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    ExchangeSelection(dx, id, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND ctl = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->GetDlgItemText(id, value);
    } else {
        // The stored text selects the item of exactly that text, never the
        // first one it begins ("Geschlossen" is not "Geschlossen/gefüllt");
        // without one the combo shows the text itself.
        const LRESULT i = SendMessageW(ctl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(value.GetString()));
        // The search answers a negative number when no item has exactly this text.
        if (i >= 0)
            SendMessageW(ctl, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        else
            SetWindowTextW(ctl, value);
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    ExchangeSelection(dx, id, index, LB_GETCURSEL, LB_SETCURSEL);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    HWND ctl = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        const int i = static_cast<int>(SendMessageW(ctl, LB_GETCURSEL, 0, 0));
        // Emptied first, so a list without a selection gives an empty text and not the old one.
        value.Empty();
        if (i >= 0) {
            const int n = static_cast<int>(SendMessageW(ctl, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
            // LB_GETTEXTLEN does not count the closing zero that LB_GETTEXT writes, hence one
            // character more here, cut off again by the resize.
            std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
            SendMessageW(ctl, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
            buf.resize(static_cast<std::size_t>(n));
            value = CString(buf);
        }
    } else {
        // The item of exactly the stored text, as for a combo box.
        const int i = static_cast<int>(SendMessageW(ctl, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(value.GetString())));
        // Without a matching item i is -1, which removes the selection.
        SendMessageW(ctl, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
    HWND ctl = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(SendMessageW(ctl, TBM_GETPOS, 0, 0));
    } else {
        SendMessageW(ctl, TBM_SETPOS, TRUE, value);
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // The exchange runs many times in the life of a dialog, but a control may be attached only
    // once. The direction does not matter here.
    if (!control.m_hWnd) {
        control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int lo, int hi) {
    IntRange(dx, value, lo, hi);
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT lo, UINT hi) {
    IntRange(dx, value, lo, hi);
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long lo, long hi) {
    IntRange(dx, value, lo, hi);
}
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD lo, DWORD hi) {
    IntRange(dx, value, lo, hi);
}
void DDV_MinMaxShort(CDataExchange* dx, short value, short lo, short hi) {
    IntRange(dx, value, lo, hi);
}

void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double lo, double hi) {
    RealRange(dx, value, lo, hi, 15);
}

void DDV_MinMaxFloat(CDataExchange* dx, const float& value, float lo, float hi) {
    RealRange(dx, value, lo, hi, 6);
}

// Works in both directions: when filling the dialog it limits what can be typed, when saving it
// checks the length. The check is still needed because EM_LIMITTEXT does not shorten text set by
// the program. Exactly maxChars characters are allowed.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (dx->m_bSaveAndValidate) {
        if (value.GetLength() > maxChars) {
            ShowAndFail(dx, Message(L"Bitte nicht mehr als %1 Zeichen eingeben.", std::to_wstring(maxChars)));
        }
    } else if (dx->m_hWndLastControl && dx->m_bEditLastControl) {
        // Relies on the control prepared last, so this call must directly follow the exchange of
        // its edit field.
        SendMessageW(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    }
}

// --- CDialog -------------------------------------------------------------------

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCTSTR templateName, CWnd* parent)
    : m_pParentWnd(parent), m_templateName(templateName ? templateName : L"") {
    // A numeric name ("#2003" or the MAKEINTRESOURCE form) selects the id.
    const std::wstring& n = m_templateName;
    if (!n.empty() && n[0] == L'#') {
        m_nIDTemplate = static_cast<UINT>(std::wcstoul(n.c_str() + 1, nullptr, 10));
    }
}

CDialog::~CDialog() = default;

// A template held in memory takes precedence over the id. The pointer stays owned by the dialog or
// by the template lookup, and callers test it for null.
const ui::DialogTemplate* CDialog::ResolveTemplate() const {
    if (m_inMemory) {
        return m_inMemory.get();
    }
    return ui::FindDialog(m_nIDTemplate);
}

// Builds window and controls but sends no WM_INITDIALOG; the callers do that. Fails if the dialog
// already has a window, so one object cannot be open twice.
BOOL CDialog::CreateFromTemplate(const ui::DialogTemplate& tmpl, CWnd* parent, bool child) {
    if (m_hWnd) {
        return FALSE;
    }
    RECT r = ui::DialogUnitsToPixels(0, 0, tmpl.cx, tmpl.cy);
    DWORD style = tmpl.style;
    if (child || tmpl.child) {
        style |= WS_CHILD;
    } else {
        style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        // Frame and caption around the client area; centred on the screen.
        r.right += 2;
        r.bottom += 24;
        const int w = r.right;
        const int h = r.bottom;
        // A client area of 200 by 100 becomes 202 by 124. On a screen of 1024 by 768 that gives
        // left 411 and top 322.
        r.left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        r.top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
    // WS_VISIBLE is withheld so that the window does not appear before WM_INITDIALOG has filled
    // it; the callers show it later.
    CreateWindowRecord(ui::ControlKind::Custom, L"#32770", tmpl.caption.c_str(), style & ~WS_VISIBLE, 0, r,
                       parentHwnd, 0);
    for (const ui::ControlTemplate& ct : tmpl.controls) {
        // An ActiveX control that cannot be made fails the whole dialog, as on the platform.
        if (!ui::CreateControl(m_hWnd, ct, ui::DialogUnitsToPixels(ct.x, ct.y, ct.cx, ct.cy))) {
            ::DestroyWindow(m_hWnd);
            return FALSE;
        }
    }
    // Reset here, before WM_INITDIALOG, because OnInitDialog may already call EndDialog. It also
    // lets the same object run again.
    m_ended = false;
    m_result = 0;
    return TRUE;
}

// Returns the value given to EndDialog, or -1 if the template is not found or the window cannot be
// made.
INT_PTR CDialog::DoModal() {
    const ui::DialogTemplate* tmpl = ResolveTemplate();
    if (!tmpl) {
        return -1;
    }
    CWnd* parent = m_pParentWnd;
    if (!CreateFromTemplate(*tmpl, parent, false)) {
        return -1;
    }
    HWND owner = parent ? parent->m_hWnd : nullptr;
    // Remembered so that an owner that was already disabled, for example by another modal dialog,
    // is not enabled at the end.
    const BOOL ownerWasEnabled = owner ? ::IsWindowEnabled(owner) : FALSE;
    if (owner) {
        ::EnableWindow(owner, FALSE);
    }
    // Kept apart from m_hWnd, as a handler may destroy the window while the dialog runs.
    const HWND self = m_hWnd;
    if (SendMessage(WM_INITDIALOG, 0, 0)) {
        // TRUE: the framework puts the focus on the first control.
        auto kids = win::ChildWindows(self);
        if (!kids.empty()) {
            ::SetFocus(kids.front());
        }
    }
    // A dialog ended or destroyed during WM_INITDIALOG is not shown and does not enter the loop.
    if (IsWindow(self) && !m_ended) {
        ShowWindow(SW_SHOW);
        ui::DialogTarget target(this);
        ui::RunModalLoop(target);
    }
    // The owner must be enabled before the dialog is destroyed; a disabled window cannot be
    // activated, and the activation would pass to some other window.
    if (owner && IsWindow(owner) && ownerWasEnabled) {
        ::EnableWindow(owner, TRUE);
    }
    if (IsWindow(self)) {
        ::DestroyWindow(self);
    }
    return m_result;
}

// Makes a dialog without a modal loop: the owner stays enabled and the call returns at once.
// Unlike DoModal it shows the window only if the template has WS_VISIBLE.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    const ui::DialogTemplate* tmpl = ResolveTemplate();
    if (!tmpl || !CreateFromTemplate(*tmpl, parent, false)) {
        return FALSE;
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    if (tmpl->style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CDialog::CreateIndirect(const ui::DialogTemplate& tmpl, CWnd* parent) {
    // Keeps its own copy, so the template of the caller need not outlive the call.
    m_inMemory = std::make_unique<ui::DialogTemplate>(tmpl);
    if (!CreateFromTemplate(tmpl, parent, false)) {
        return FALSE;
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    if (tmpl.style & WS_VISIBLE) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

namespace {

// Reads a binary template item by item; the texts are WORD arrays.
class TemplateReader {
public:
    explicit TemplateReader(const void* start) : m_start(static_cast<const unsigned char*>(start)) {}
    WORD Word() {
        WORD w = 0;
        // Copied byte by byte because a struct or word may lie at an address its type is not
        // aligned for.
        std::memcpy(&w, m_start + m_pos, sizeof w);
        m_pos += sizeof w;
        return w;
    }
    template <class T> T Struct() {
        T t{};
        std::memcpy(&t, m_start + m_pos, sizeof t);
        m_pos += sizeof t;
        return t;
    }
    // A text, or an ordinal (0xFFFF and a WORD) given back as -1 - ordinal.
    std::wstring Text(int* ordinal = nullptr) {
        // -1 tells the caller that a text was read, and KindOf then goes by the class name.
        if (ordinal) *ordinal = -1;
        WORD first = Word();
        if (first == 0xFFFF) {
            const WORD value = Word();
            if (ordinal) *ordinal = value;
            return {};
        }
        std::wstring text;
        // Texts of a template are short; a missing end is a malformed template.
        for (int n = 0; first != 0; ++n, first = Word()) {
            if (n > 4096) {
                m_bad = true;
                return text;
            }
            text.push_back(static_cast<wchar_t>(first));
        }
        return text;
    }
    // Rounds up to the next multiple of 4, counted from the start of the template: 18 becomes 20,
    // and 20 stays 20.
    void AlignDword() { m_pos = (m_pos + 3) & ~std::size_t{3}; }
    bool Bad() const { return m_bad; }

private:
    const unsigned char* m_start;
    std::size_t m_pos = 0;
    bool m_bad = false;
};

// Goes by the class atom first and by the class name if the atom has no case here. What matches
// neither becomes Custom.
ui::ControlKind KindOf(int atom, const std::wstring& className, DWORD style) {
    switch (atom) {
    case 0x0080:
        // The button type is a number in the low bits and not a set of flags, so it is masked out
        // and compared as a whole.
        switch (style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            return ui::ControlKind::GroupBox;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return ui::ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return ui::ControlKind::RadioButton;
        default:
            return ui::ControlKind::Button;
        }
    case 0x0081:
        return ui::ControlKind::Edit;
    case 0x0082:
        return ui::ControlKind::Static;
    case 0x0083:
        return ui::ControlKind::ListBox;
    case 0x0085:
        return ui::ControlKind::ComboBox;
    default:
        break;
    }
    if (className == L"SysListView32") return ui::ControlKind::ListView;
    if (className == L"SysTreeView32") return ui::ControlKind::TreeView;
    // A class name that starts with a brace is a class id, which the caller keeps in classId.
    if (!className.empty() && className.front() == L'{') return ui::ControlKind::ActiveX;
    return ui::ControlKind::Custom;
}

} // namespace

// Translates the binary form into a ui::DialogTemplate and passes that on; the window is made
// later by DoModal. A null or malformed template gives FALSE and leaves a template set earlier in
// place.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent) {
    if (!tmpl) return FALSE;
    TemplateReader in(tmpl);
    const auto head = in.Struct<DLGTEMPLATE>();
    ui::DialogTemplate result;
    result.style = head.style;
    result.cx = head.cx;
    result.cy = head.cy;
    // Menu and class are not used, but they vary in length and must be read to reach the caption.
    in.Text(); // menu
    in.Text(); // window class
    result.caption = in.Text();
    // Size and font name are present only with this style. Reading them without it would shift
    // everything that follows.
    if (head.style & DS_SETFONT) {
        result.fontSize = in.Word();
        result.font = in.Text();
    }
    for (WORD i = 0; i < head.cdit && !in.Bad(); ++i) {
        // Each item starts on a DWORD boundary, while the texts and data before it may end on any
        // word.
        in.AlignDword();
        const auto item = in.Struct<DLGITEMTEMPLATE>();
        int atom = -1;
        const std::wstring className = in.Text(&atom);
        ui::ControlTemplate ctl;
        // The id field is an unsigned word, so the -1 usual for static texts arrives as 0xFFFF and
        // is turned back.
        ctl.id = item.id == 0xFFFF ? -1 : item.id;
        ctl.kind = KindOf(atom, className, item.style);
        if (ctl.kind == ui::ControlKind::ActiveX) ctl.classId = className;
        ctl.text = in.Text();
        ctl.x = item.x;
        ctl.y = item.y;
        ctl.cx = item.cx;
        ctl.cy = item.cy;
        ctl.style = item.style;
        ctl.hidden = !(item.style & WS_VISIBLE);
        ctl.disabled = (item.style & WS_DISABLED) != 0;
        ctl.group = (item.style & WS_GROUP) != 0;
        // Creation data: its size in bytes, the size word included.
        const WORD extra = in.Word();
        // With a size of 6 two words follow and are passed over; with 0 or 2 there are none.
        for (WORD b = 2; b < extra; b += 2)
            in.Word();
        result.controls.push_back(std::move(ctl));
    }
    if (in.Bad()) return FALSE;
    return InitModalIndirect(result, parent);
}

BOOL CDialog::InitModalIndirect(const ui::DialogTemplate& tmpl, CWnd* parent) {
    m_inMemory = std::make_unique<ui::DialogTemplate>(tmpl);
    m_pParentWnd = parent;
    return TRUE;
}

// Only marks the end and hides the window. DoModal destroys it after its loop, whereas a dialog
// made by Create continues to exist until it is destroyed elsewhere.
void CDialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog() {
    // Fills the controls from the variables. An override that needs its controls filled or
    // attached should call this version first.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A refused input has already been reported, so the dialog just stays open for correction.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

// Ends without reading the controls, so the variables keep their values and invalid input does not
// hold the dialog open.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::GotoDlgCtrl(CWnd* ctl) {
    if (ctl) {
        ::SetFocus(ctl->m_hWnd);
    }
}

void CDialog::SetDefID(UINT id) {
    for (HWND h : win::ChildWindows(m_hWnd)) {
        if (ui::ControlState* s = ui::StateOf(h)) {
            // Written for each control, which takes the mark from the former default button. An id
            // that belongs to no button leaves the dialog without a default.
            s->isDefault = s->kind == ui::ControlKind::Button && ::GetDlgCtrlID(h) == static_cast<int>(id);
        }
    }
}

DWORD CDialog::GetDefID() const {
    for (HWND h : win::ChildWindows(m_hWnd)) {
        ui::ControlState* s = ui::StateOf(h);
        if (s && s->isDefault) {
            return static_cast<DWORD>(::GetDlgCtrlID(h));
        }
    }
    // Without a marked button IDOK is assumed, so Enter can still stand for OK.
    return IDOK;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        // The result goes back to DoModal, which sets the focus itself when it is not zero. An
        // override that has set the focus returns FALSE.
        return OnInitDialog();
    case WM_CLOSE:
        // The dialog manager turns a close into the Cancel command.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // The default handling is not called, so closing by itself does not destroy the window;
        // what happens is left to the handler of Cancel.
        return 0;
    default:
        return CWnd::WindowProc(msg, wp, lp);
    }
}

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
    // Asked first, so a handler in the message map for IDOK or IDCANCEL takes the place of OnOK or
    // OnCancel.
    if (CWnd::OnCommand(wp, lp)) {
        return TRUE; // the message map has a handler
    }
    const WORD code = HIWORD(wp);
    // Other notifications can come from a control with the same id and must not end the dialog.
    if (code != BN_CLICKED) {
        return FALSE;
    }
    switch (LOWORD(wp)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    case IDHELP:
        OnHelp();
        return TRUE;
    default:
        return FALSE;
    }
}
