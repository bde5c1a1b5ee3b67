/*
 * Drives the spreadsheet program through late-bound calls: the cell methods build VARIANT
 * arguments, and Call hands them to IDispatch::Invoke and clears them. Start has to come first, as
 * it sets up COM and obtains the application object; OpenWorkbook then finds, opens or creates the
 * workbook and keeps just its worksheets collection. Reads and writes fetch the cells object anew
 * through GetCells and release it straight after. The first problem passed to Fail is printed and
 * sets m_failed, which stays set for the life of the object and turns later cell access into a
 * no-op.
 */
#include "ExcelConnection.h"

#include <vector>

#include "ed/aced.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"

namespace {

// The spreadsheet program's members by dispatch id.
constexpr DISPID kDispVisible = 0x22E;
constexpr DISPID kDispWorkbooks = 0x23C;
constexpr DISPID kDispWorksheets = 0x1EE;
constexpr DISPID kDispActiveSheet = 0x133;
constexpr DISPID kDispCount = 0x76;
constexpr DISPID kDispItem = 0xAA;
constexpr DISPID kDispOpen = 0x2AA;
constexpr DISPID kDispAdd = 0xB5;
constexpr DISPID kDispPath = 0x123;
constexpr DISPID kDispName = 0x6E;
constexpr DISPID kDispSaveAs = 0x11C;
constexpr DISPID kDispCells = 0xEE;
constexpr DISPID kDispValue = 6;

// The string is a fresh allocation that the returned VARIANT owns; handing it to Call passes that
// ownership on.
VARIANT TextArg(const CString& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text, static_cast<UINT>(text.GetLength()));
    return v;
}

VARIANT LongArg(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// An optional argument left out.
VARIANT MissingArg() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// One automation call; the arguments in declaration order (a put's value
// last), all cleared afterwards. The program's description of a failure
// goes to *description.
HRESULT Call(IDispatch* object, DISPID id, WORD kind, std::vector<VARIANT> args, VARIANT* result,
             CString* description = nullptr) {
    // Invoke wants its arguments last to first, so {row, column, value} goes out as {value,
    // column, row}. The copy is shallow and shares its strings with args, so just one of the two
    // vectors may be cleared.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A property put must pass its new value as the named argument DISPID_PROPERTYPUT; after the
    // reversal that value sits at index 0, where the single name applies to it.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = kind == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()),
                      put ? 1u : 0u};
    // Zeroed so that the strings freed below are null when the call fills nothing in;
    // SysFreeString accepts null.
    EXCEPINFO info{};
    VARIANT ignored;
    VariantInit(&ignored);
    // A null object yields this error instead of a crash, and the arguments are still cleared, so
    // callers may pass on an object they failed to get.
    HRESULT hr = E_POINTER;
    if (object)
        hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result ? result : &ignored,
                            &info, nullptr);
    // Catches a return value the caller did not ask for, which would otherwise leak.
    VariantClear(&ignored);
    for (VARIANT& v : args)
        VariantClear(&v);
    if (description) *description = info.bstrDescription ? CString(info.bstrDescription) : CString();
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return hr;
}

// A property or method that gives an object: the object (one reference) or null.
IDispatch* GetObject(IDispatch* object, DISPID id, std::vector<VARIANT> args = {},
                     WORD kind = DISPATCH_PROPERTYGET, HRESULT* status = nullptr,
                     CString* description = nullptr) {
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Call(object, id, kind, std::move(args), &result, description);
    if (status) *status = hr;
    // A call that succeeds but gives no object also counts as null here, while *status still holds
    // its success code.
    if (FAILED(hr) || result.vt != VT_DISPATCH || !result.pdispVal) {
        VariantClear(&result);
        return nullptr;
    }
    // The VARIANT is deliberately not cleared: its reference passes to the caller, who must
    // release it.
    return result.pdispVal;
}

// Converts whatever numeric type comes back to a LONG. On failure the value is left untouched, so
// callers set a default beforehand.
bool GetLong(IDispatch* object, DISPID id, LONG& value) {
    VARIANT result;
    VariantInit(&result);
    VARIANT number;
    VariantInit(&number);
    const bool ok = SUCCEEDED(Call(object, id, DISPATCH_PROPERTYGET, {}, &result)) &&
                    SUCCEEDED(VariantChangeType(&number, &result, 0, VT_I4));
    if (ok) value = number.lVal;
    VariantClear(&result);
    return ok;
}

// Failure, a non-text result and an empty text all come back as an empty string.
CString GetText(IDispatch* object, DISPID id) {
    VARIANT result;
    VariantInit(&result);
    CString text;
    if (SUCCEEDED(Call(object, id, DISPATCH_PROPERTYGET, {}, &result)) && result.vt == VT_BSTR &&
        result.bstrVal)
        text = CString(result.bstrVal, static_cast<int>(SysStringLen(result.bstrVal)));
    VariantClear(&result);
    return text;
}

// Taking the pointer by reference lets it be nulled, so a second release does nothing.
void ReleaseAndClear(IDispatch*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Paths compared as the program names its workbooks: either slash, any case.
CString ComparablePath(CString path) {
    // For example, "c:/Jobs/a.xlsx" becomes "C:\JOBS\A.XLSX".
    path.Replace(L'/', L'\\');
    path.MakeUpper();
    return path;
}

bool FileExists(const CString& path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Attribute texts come from any drawing: one the program would take as a
// formula (or whose own leading apostrophe it would swallow) is marked as a
// literal text. Numbers such as "-12" or "-.5" stay numbers.
CString LiteralText(const CString& text) {
    if (text.IsEmpty()) return text;
    const wchar_t first = text[0];
    // So "=A1" becomes "'=A1" and "-A" becomes "'-A", while "-12", "-.5" and a lone "-" pass
    // unchanged.
    bool literal = first == L'=' || first == L'+' || first == L'@' || first == L'\'';
    if (first == L'-' && text.GetLength() > 1) {
        const wchar_t next = text[1];
        const bool digit = next >= L'0' && next <= L'9';
        const bool decimal = next == L'.' && text.GetLength() > 2 && text[2] >= L'0' && text[2] <= L'9';
        literal = !digit && !decimal;
    }
    return literal ? L"'" + text : text;
}

} // namespace

CExcelConnection::~CExcelConnection() {
    // The interface pointers must go before COM is shut down, so this order matters.
    Release();
    UninitCom();
}

void CExcelConnection::InitCom() {
    // Each flag records its own successful call, so repeated calls add no further initialization.
    // S_FALSE (already initialized) counts as success too, because it also needs a matching
    // uninitialize.
    if (!m_oleInitialized) m_oleInitialized = SUCCEEDED(OleInitialize(nullptr));
    if (!m_comInitialized) m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
}

void CExcelConnection::UninitCom() {
    if (m_oleInitialized) OleUninitialize();
    if (m_comInitialized) CoUninitialize();
    m_oleInitialized = false;
    m_comInitialized = false;
    // Forgetting the class id makes the next Start look it up again.
    m_haveClsid = false;
    m_clsid = CLSID{};
}

void CExcelConnection::Release() {
    ReleaseAndClear(m_worksheets);
    ReleaseAndClear(m_app);
}

void CExcelConnection::Fail(const CString& what, const CString& description) {
    if (m_failed) return;
    m_failed = true;
    acutPrintf(L"\n%s%s%s\n", what.GetString(), description.IsEmpty() ? L"" : L": ", description.GetString());
}

int CExcelConnection::Start(bool visible) {
    InitCom();
    if (!m_haveClsid) {
        if (FAILED(CLSIDFromProgID(L"Excel.Application", &m_clsid))) {
            acutPrintf(L"\nExcel ist auf diesem Rechner nicht installiert.\n");
            return 0;
        }
        m_haveClsid = true;
    }
    // The old reference is dropped first because the query below overwrites m_app. A failed query
    // leaves it null, which leads on to starting a new instance.
    ReleaseAndClear(m_app);
    IUnknown* running = nullptr;
    if (SUCCEEDED(GetActiveObject(m_clsid, nullptr, &running)) && running) {
        running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_app));
        running->Release();
    }
    if (!m_app) {
        if (FAILED(CoCreateInstance(m_clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                    reinterpret_cast<void**>(&m_app))) ||
            !m_app) {
            m_app = nullptr;
            acutPrintf(L"\nExcel kann nicht gestartet werden.\n");
            return 0;
        }
        // Applies just to an instance started here; one that was already running keeps its
        // visibility.
        if (visible) {
            VARIANT on;
            VariantInit(&on);
            on.vt = VT_BOOL;
            on.boolVal = VARIANT_TRUE;
            Call(m_app, kDispVisible, DISPATCH_PROPERTYPUT, {on}, nullptr);
        }
    }
    IDispatch* books = GetObject(m_app, kDispWorkbooks);
    if (!books) return 0;
    LONG count = 0;
    // With a workbook already open, the application's own worksheets serve until OpenWorkbook
    // replaces them.
    if (GetLong(books, kDispCount, count) && count > 0) {
        ReleaseAndClear(m_worksheets);
        m_worksheets = GetObject(m_app, kDispWorksheets);
    }
    books->Release();
    return 1;
}

bool CExcelConnection::OpenWorkbook(const CString& path) {
    // Dropped up front, so after a failure no worksheets of an earlier workbook remain to be
    // written to.
    ReleaseAndClear(m_worksheets);
    IDispatch* books = GetObject(m_app, kDispWorkbooks);
    if (!books) return false;

    IDispatch* book = nullptr;
    if (FileExists(path)) {
        const CString wanted = ComparablePath(path);
        LONG count = 0;
        GetLong(books, kDispCount, count);
        // The collection counts from 1. The loop ends at the first match and keeps that reference;
        // the others are released. If the count could not be read it is 0, and the file is opened
        // by path.
        for (LONG i = 1; i <= count && !book; ++i) {
            IDispatch* open = GetObject(books, kDispItem, {LongArg(i)});
            if (!open) continue;
            if (ComparablePath(GetText(open, kDispPath) + L"\\" + GetText(open, kDispName)) == wanted)
                book = open;
            else
                open->Release();
        }
        if (!book) {
            // The path is followed by twelve placeholders for optional arguments left at their
            // defaults.
            std::vector<VARIANT> args{TextArg(path)};
            for (int i = 0; i < 12; ++i)
                args.push_back(MissingArg());
            CString why;
            book = GetObject(books, kDispOpen, std::move(args), DISPATCH_METHOD, nullptr, &why);
            if (!book) Fail(L"Excel kann die Datei " + path + L" nicht öffnen", why);
        }
    } else {
        HRESULT status = S_OK;
        book = GetObject(books, kDispAdd, {TextArg(m_template)}, DISPATCH_METHOD, &status);
        // This code means the program itself raised the error; other failures end in a false
        // return without a message.
        if (status == DISP_E_EXCEPTION) {
            CString text;
            text.Format(L"Die Excel-Vorlage %s existiert nicht.\nBitte die Konfigurationsdatei überprüfen.",
                        m_template.GetString());
            AfxMessageBox(text, MB_OK);
        }
        if (book) {
            // Arguments go by position: the path and five placeholders put the values 0, 1 and 1
            // at places seven to nine, so the number of placeholders must not change.
            std::vector<VARIANT> args{TextArg(path)};
            for (int i = 0; i < 5; ++i)
                args.push_back(MissingArg());
            args.push_back(LongArg(0)); // access mode
            args.push_back(LongArg(1)); // conflict resolution
            args.push_back(LongArg(1)); // add to the recently used files
            args.push_back(MissingArg());
            args.push_back(MissingArg());
            // The workbook stays open either way; the user is told that no
            // file lies beside the drawing yet.
            if (FAILED(Call(book, kDispSaveAs, DISPATCH_METHOD, std::move(args), nullptr))) {
                CString text;
                text.Format(L"Die Excel-Datei %s kann nicht gespeichert werden.", path.GetString());
                AfxMessageBox(text, MB_OK);
            }
        }
    }
    books->Release();
    if (!book) return false;
    // The collection holds its own reference, so the workbook object can be released at once.
    m_worksheets = GetObject(book, kDispWorksheets);
    book->Release();
    return m_worksheets != nullptr;
}

bool CExcelConnection::GetCells(const CString& worksheet, IDispatch*& cells) {
    cells = nullptr;
    IDispatch* sheet = nullptr;
    CString why;
    // A named sheet is looked up in the opened workbook, an empty name takes whichever sheet is
    // active in the application. A missing sheet goes through Fail and so stops later cell access,
    // even when a read asked for it.
    if (!worksheet.IsEmpty())
        sheet = GetObject(m_worksheets, kDispItem, {TextArg(worksheet)}, DISPATCH_PROPERTYGET, nullptr, &why);
    else
        sheet = GetObject(m_app, kDispActiveSheet, {}, DISPATCH_PROPERTYGET, nullptr, &why);
    if (!sheet) {
        Fail(L"Die Tabelle " + worksheet + L" kann nicht beschrieben werden", why);
        return false;
    }
    cells = GetObject(sheet, kDispCells);
    sheet->Release();
    return cells != nullptr;
}

void CExcelConnection::WriteCell(const CString& worksheet, const CString& column, int row,
                                 const CString& text) {
    if (m_failed || column.IsEmpty() || row <= 0) return;
    PutCell(worksheet, column, row, TextArg(LiteralText(text)));
}

void CExcelConnection::WriteNumber(const CString& worksheet, const CString& column, int row, LONG number) {
    if (m_failed || column.IsEmpty() || row <= 0) return;
    PutCell(worksheet, column, row, LongArg(number));
}

bool CExcelConnection::CellHasValue(const CString& worksheet, const CString& column, int row) {
    if (m_failed || column.IsEmpty() || row <= 0) return false;
    IDispatch* cells = nullptr;
    if (!GetCells(worksheet, cells)) return false;
    IDispatch* cell = GetObject(cells, kDispItem, {LongArg(row), TextArg(column)});
    cells->Release();
    if (!cell) return false;
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = Call(cell, kDispValue, DISPATCH_PROPERTYGET, {}, &value);
    cell->Release();
    // A cell holding 0 or FALSE counts as filled; just empty, null and zero-length text do not.
    const bool any = SUCCEEDED(hr) && value.vt != VT_EMPTY && value.vt != VT_NULL &&
                     !(value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0);
    VariantClear(&value);
    return any;
}

void CExcelConnection::ClearCell(const CString& worksheet, const CString& column, int row) {
    if (m_failed || column.IsEmpty() || row <= 0) return;
    // An initialized VARIANT is VT_EMPTY, and putting that leaves the cell without a value rather
    // than with an empty text.
    VARIANT empty;
    VariantInit(&empty);
    PutCell(worksheet, column, row, empty);
}

void CExcelConnection::PutCell(const CString& worksheet, const CString& column, int row, VARIANT value) {
    IDispatch* cells = nullptr;
    if (!GetCells(worksheet, cells)) {
        // PutCell owns the value, and on this path Call never receives it. Past this point Call
        // clears it, so it must not be cleared again.
        VariantClear(&value);
        return;
    }
    CString why;
    const HRESULT hr =
        Call(cells, kDispItem, DISPATCH_PROPERTYPUT, {LongArg(row), TextArg(column), value}, nullptr, &why);
    cells->Release();
    if (FAILED(hr)) {
        CString cell;
        cell.Format(L"Die Zelle %s%d der Tabelle %s kann nicht beschrieben werden", column.GetString(), row,
                    worksheet.GetString());
        Fail(cell, why);
    }
}
