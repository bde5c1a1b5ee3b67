/*
 * Shows errors and warnings as alert boxes, with a title line, a dashed rule and the text, and
 * prints messages and traces on the command line. A null text counts as empty in all four.
 */
#include "common/ACADErrorHandler.h"

#include <string>

#include "ed/aced.h"

namespace {

std::wstring Titled(const wchar_t* title, int dashes, const wchar_t* text) {
    std::wstring alert = title;
    alert += L"\n";
    alert.append(static_cast<std::size_t>(dashes), L'-');
    alert += L"\n\n";
    if (text != nullptr) alert += text;
    return alert;
}

} // namespace

void ACADErrorHandler::Error(const wchar_t* text) {
    acedAlert(Titled(L"Q9Z4 Error:", 74, text).c_str());
}

void ACADErrorHandler::Warning(const wchar_t* text) {
    acedAlert(Titled(L"Q9Z4 Warning:", 73, text).c_str());
}

// The text goes in as an argument of "%ls", so a percent sign inside it is printed, not
// interpreted.
void ACADErrorHandler::Message(const wchar_t* text) {
    acutPrintf(L"%ls", text ? text : L"");
}

void ACADErrorHandler::Trace(const wchar_t* text) {
    acutPrintf(L"%ls", text ? text : L"");
}
