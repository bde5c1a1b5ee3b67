/*
 * Turns a dialog template and its labels into a temporary DCL file, has the host load it and hands
 * back the dialog id. DclPrepareLabelled fetches the texts into a label table, DclDefinitionText
 * puts them into the template, and DclLoadDefinition writes, loads and deletes the file. A label
 * table owns malloc'd copies: it must be cleared before its first DclSetLabel and freed with
 * DclFreeLabels at the end. A file that cannot be written or loaded brings an alert and a result
 * of 0.
 */
#include "kmdhost/DclGen.h"

#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>

#include "ed/aced.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/LangText.h"
#include "ui/adsdlg.h"
#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

// A label goes between double quotes of the definition: its own quotes and
// backslashes are escaped and line breaks written as "\n", so that no text
// can end the string early or add tiles.
void AppendLabel(std::wstring& out, const wchar_t* label) {
    for (const wchar_t* p = label; *p; ++p) {
        switch (*p) {
        case L'"':
            out += L"\\\"";
            break;
        case L'\\':
            out += L"\\\\";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\t':
            out += L"\\t";
            break;
        default:
            // Other control characters become blanks, as a raw one such as a carriage return would
            // otherwise land inside the quoted string.
            out += *p < L' ' ? L' ' : *p;
        }
    }
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The label N when entries 0..N are all set, else null.
const wchar_t* LabelAt(wchar_t* const* labels, int n) {
    // A mark has three digits and can ask for up to 999, so the bound comes before the table is
    // read.
    if (n >= kDclLabelCount) return nullptr;
    for (int i = 0; i <= n; ++i)
        if (!labels[i]) return nullptr;
    return labels[n];
}

void AlertFormatted(const wchar_t* format, const std::wstring& value) {
    wchar_t text[1200];
    std::swprintf(text, sizeof text / sizeof text[0], format, value.c_str());
    acedAlert(text);
}

// Creates the dialog file anew, never opening what is there already (a file
// or a link someone else put in its place): the environment's name first,
// then numbered names in the same folder.
HANDLE CreateDialogFile(AppEnv& env, std::wstring& path) {
    const std::wstring& first = env.DialogFile();
    const std::size_t slash = first.find_last_of(L"\\/");
    // The folder keeps its closing slash; a name without one leaves it empty, and the numbered
    // names are then relative too.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : first.substr(0, slash + 1);
    const std::wstring stem = L"kmd-tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int n = 0; n < 100; ++n) {
        path = n == 0 ? first : folder + stem + std::to_wstring(n) + L".dcl";
        HANDLE h =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        const DWORD error = GetLastError();
        // A name already taken is worth another try; for other errors, such as a missing folder,
        // the loop ends at once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    // The alert of a failure names the first choice, not the last name tried.
    path = first;
    return INVALID_HANDLE_VALUE;
}

bool WriteDefinition(HANDLE h, const std::wstring& text) {
    if (text.empty()) return true;
    const int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return false;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                        nullptr);
    DWORD written = 0;
    // A short write counts as a failure, so a definition cut off in the middle is not loaded.
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace

void DclClearLabels(wchar_t** table, int n) {
    if (!table) return;
    for (int i = 0; i < n; ++i)
        table[i] = nullptr;
}

int DclSetLabel(wchar_t** table, int n, int i, const wchar_t* text) {
    if (!table || i < 0 || i >= n) return 0;
    // The slot's old copy is freed here, so an uninitialised table has to go through
    // DclClearLabels first. A null text just empties the slot and counts as success.
    std::free(table[i]);
    table[i] = nullptr;
    if (!text) return 1;
    const std::size_t length = std::wcslen(text);
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (!copy) return 0;
    std::wmemcpy(copy, text, length + 1);
    table[i] = copy;
    return 1;
}

void DclFreeLabels(wchar_t** table, int n) {
    if (!table) return;
    for (int i = 0; i < n; ++i) {
        std::free(table[i]);
        table[i] = nullptr;
    }
}

std::wstring DclDefinitionText(wchar_t* const* labels, const wchar_t* const* lines) {
    std::wstring out = L"\n";
    for (const wchar_t* const* line = lines; line && *line; ++line) {
        out += L'\n';
        for (const wchar_t* p = *line; *p; ++p) {
            // Templates write single quotes for DCL's double ones, which spares escapes in the C++
            // literals: label = '@001'; with Eingabe as label 1 becomes label = "Eingabe";.
            if (*p == L'\'') {
                out += L'"';
                continue;
            }
            // The digit tests stop at the first mismatch, the closing zero included, so a short
            // mark at a line's end is not read past. Without a table the marks stay as they are.
            if (labels && *p == L'@' && IsDigit(p[1]) && IsDigit(p[2]) && IsDigit(p[3])) {
                const int n = (p[1] - L'0') * 100 + (p[2] - L'0') * 10 + (p[3] - L'0');
                const wchar_t* label = LabelAt(labels, n);
                if (label) {
                    AppendLabel(out, label);
                } else {
                    wchar_t text[80];
                    std::swprintf(text, 80, L"fatal error: \n<failed to insert dcl-string %d>!", n);
                    acedAlert(text);
                    out += L"<invalid>";
                }
                // Moves to the last digit; the loop's own step then passes it.
                p += 3;
                continue;
            }
            out += *p;
        }
    }
    out += L'\n';
    return out;
}

int DclLoadDefinition(wchar_t* const* labels, const wchar_t* const* lines, int* dclId) {
    if (!lines || !dclId) return 0;
    AppEnv* env = TheAppEnv();
    if (!env) return 0;
    std::wstring path;
    HANDLE h = CreateDialogFile(*env, path);
    if (h == INVALID_HANDLE_VALUE) {
        AlertFormatted(L"fatal error: \n<failed to write %s>!", path);
        return 0;
    }
    const bool written = WriteDefinition(h, DclDefinitionText(labels, lines));
    // The file was opened without sharing, so it must be closed before the host can read it.
    CloseHandle(h);
    if (!written) {
        DeleteFileW(path.c_str());
        AlertFormatted(L"fatal error: \n<failed to write %s>!", path);
        return 0;
    }
    if (ads_load_dialog(path.c_str(), dclId) != RTNORM) {
        // Left for a look at what was written; the environment removes it at the end.
        env->KeepDialogFile(path);
        AlertFormatted(L"fatal error: \n<failed to load %s>!", path);
        return 0;
    }
    DeleteFileW(path.c_str());
    return 1;
}

int DclPrepareDialog(wchar_t** labels, const wchar_t* const* lines, int* dclId) {
    if (!labels || !lines || !dclId) return 0;
    return DclLoadDefinition(labels, lines, dclId);
}

const wchar_t* KmdText(const KmdTextRef& ref) {
    return LangGetText(ref.id, nullptr, ref.text, nullptr);
}

int DclPrepareLabelled(const KmdTextRef* refs, int count, const wchar_t* const* lines, int* dclId) {
    DclLabelTable labels;
    DclClearLabels(labels, kDclLabelCount);
    // A text's place in refs is its mark number, whatever its id: refs[1] fills @001. DclSetLabel
    // copies it.
    for (int i = 0; i < count && i < kDclLabelCount; ++i)
        DclSetLabel(labels, kDclLabelCount, i, KmdText(refs[i]));
    const int result = DclPrepareDialog(labels, lines, dclId);
    DclFreeLabels(labels, kDclLabelCount);
    return result;
}
