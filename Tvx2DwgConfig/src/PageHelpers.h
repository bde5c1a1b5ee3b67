// Small helpers the configurator's pages share: the record's texts in code
// page 1252, the list columns and rows, and the colour picker's selection.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "AcadColor.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/ListCtrl.h"

// Texts of the record are code page 1252 bytes.
CString FromCodePage(const std::string& text);
std::string ToCodePage(const CString& text);

namespace pages {

CString Decimal(long long n);
void AddColumns(CListCtrl& list, std::initializer_list<std::pair<const wchar_t*, int>> columns);
int LeadingIntOf(const CString& text);
int SelectedRow(const CListCtrl& list);
// Selects a colour in the picker, adding it to the picker's list when the
// picker does not know it.
void SelectColour(CAcadColor& picker, SHORT colour);
// A field check's message box; the exchange then fails.
[[noreturn]] void FailField(CDataExchange* dx, int id, const wchar_t* text);

} // namespace pages
