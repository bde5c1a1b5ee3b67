/*
 * Converts between the record's code page 1252 bytes and the pages' wide strings, and wraps the
 * list, colour picker and field check steps that pages have in common. The functions keep no state
 * of their own: those in pages act on the control or data exchange handed to them.
 */
#include "PageHelpers.h"

#include "common/ConversionTree.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "win/CodePage.h"

CString FromCodePage(const std::string& text) {
    if (text.empty()) return CString();
    // Code page 1252 has one byte per character, so the text needs no more wide characters than it
    // has bytes.
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    // A failed conversion returns 0 and so gives an empty string.
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return CString(wide);
}

std::string ToCodePage(const CString& text) {
    if (text.IsEmpty()) return {};
    std::string bytes(static_cast<std::size_t>(text.GetLength()) * 2, '\0');
    const int n = WideCharToMultiByte(1252, 0, text.GetString(), text.GetLength(), bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

namespace pages {

CString Decimal(long long n) {
    return CString(std::to_wstring(n));
}

void AddColumns(CListCtrl& list, std::initializer_list<std::pair<const wchar_t*, int>> columns) {
    // Deletes column 0 until none is left, so a second call replaces the headings instead of
    // appending to them.
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(0);
    int i = 0;
    for (const auto& [heading, width] : columns)
        list.InsertColumn(i++, heading, LVCFMT_LEFT, width);
}

int LeadingIntOf(const CString& text) {
    return convtree::LeadingInt(std::wstring_view(text.str()));
}

int SelectedRow(const CListCtrl& list) {
    return list.GetNextItem(-1, LVNI_SELECTED);
}

void SelectColour(CAcadColor& picker, SHORT colour) {
    picker.SetCurrentColor(colour);
    // A current colour of -1 is taken as "not in the list"; asking for -1 itself adds nothing.
    if (picker.GetCurrentColor() == -1 && colour != -1) {
        picker.AddColor(colour);
        picker.SetCurrentColor(colour);
    }
}

[[noreturn]] void FailField(CDataExchange* dx, int id, const wchar_t* text) {
    dx->PrepareEditCtrl(id);
    AfxMessageBox(text, MB_OK);
    dx->Fail();
}

} // namespace pages
