/*
 * Keeps a list of log lines per program in memory and appends the same lines to a file under the
 * root. The programs' objects write through LogCall or FailCall and hand results back through
 * GiveObject. ResetLogs empties the lists but leaves the files, so a file can hold more than
 * CallLog returns.
 */
#include "CallLog.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace office {
namespace {

std::vector<std::wstring>& Lines(Program program) {
    static std::vector<std::wstring> spreadsheet;
    static std::vector<std::wstring> modeller;
    static std::vector<std::wstring> mechanical;
    return program == Program::Spreadsheet ? spreadsheet
           : program == Program::Modeller  ? modeller
                                           : mechanical;
}

const char* FileName(Program program) {
    return program == Program::Spreadsheet ? "spreadsheet.log"
           : program == Program::Modeller  ? "modeller.log"
                                           : "mechanical.log";
}

} // namespace

void LogCall(Program program, const std::wstring& line) {
    Lines(program).push_back(line);
    std::error_code ec;
    const std::filesystem::path folder = win::Root() / "office";
    std::filesystem::create_directories(folder, ec);
    // Opened and closed for each line, so other processes can read it at once. If the file cannot
    // be opened, the line stays in memory alone.
    if (FILE* f = std::fopen((folder / FileName(program)).c_str(), "ab")) {
        const std::string bytes = win::WideToUtf8(line) + "\n";
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::vector<std::wstring> CallLog(Program program) {
    return Lines(program);
}

std::wstring CallLogPath(Program program) {
    return (win::Root() / "office" / FileName(program)).wstring();
}

std::wstring VariantText(const VARIANT* v) {
    if (!v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND)) return L"-";
    if (v->vt == VT_BSTR) return L"\"" + std::wstring(v->bstrVal ? v->bstrVal : L"") + L"\"";
    VARIANT text;
    VariantInit(&text);
    // Stays "?" when the value has no text form. A number 5 is logged bare, a text 5 in quotes.
    std::wstring out = L"?";
    if (SUCCEEDED(VariantChangeType(&text, v, 0, VT_BSTR))) out = text.bstrVal ? text.bstrVal : L"";
    VariantClear(&text);
    return out;
}

void ResetLogs() {
    Lines(Program::Spreadsheet).clear();
    Lines(Program::Modeller).clear();
    Lines(Program::Mechanical).clear();
}

// object must not be null and must come with a reference of the caller's, which is dropped even
// when ReturnObject fails.
HRESULT GiveObject(com::DispCall& call, IDispatch* object) {
    const HRESULT hr = call.ReturnObject(object);
    object->Release();
    return hr;
}

HRESULT FailCall(com::DispCall& call, Program program, HRESULT code, const std::wstring& text) {
    LogCall(program, L"  error: " + text);
    return call.Fail(code, text);
}

} // namespace office
