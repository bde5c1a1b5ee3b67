// The spreadsheet program: its application, workbooks, worksheets and cell
// ranges by the dispatch ids of its object model. Workbooks are files in the
// Office Open XML form (WorkbookFile). Values put into cells are kept as they
// come: a text stays a text even when it starts with "=", nothing is ever
// evaluated, but a text that reads as a plain number becomes a number, as
// the program takes a typed value; a leading apostrophe marks a literal
// text, as in the program, and is not part of the cell. Failures are automation errors with the
// program's code 0x800A03EC and a description.
#include <memory>
#include <vector>

#include "CallLog.h"
#include "Programs.h"
#include "office/WorkbookFile.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/DispatchTable.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

// The spreadsheet program's class id, as the program registers it.
const CLSID office::CLSID_SpreadsheetApplication = {
    0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace office {
// File-local, and named too so that the file shares a batch with the other
// programs' files.
namespace spreadsheet {
namespace {

constexpr const wchar_t* kSource = L"Microsoft Excel";
// The top bit makes the value negative as an HRESULT, so FAILED holds for it; the low word 0x03EC
// is 1004, the error number that script clients know. The cast is needed because the literal is
// unsigned.
constexpr HRESULT kAutomationError = static_cast<HRESULT>(0x800A03EC);

// One open workbook, shared by the running state and by the automation objects handed out for it.
// Sheets are filled in while the workbook is opened or added and their number then stays fixed,
// which is why the objects can refer to a sheet by its index.
struct Workbook {
    std::wstring fullName; // Windows form; empty until saved
    std::wstring name;
    std::vector<Sheet> sheets;
    // Counts from 0, unlike the indexes that clients pass.
    std::size_t activeSheet = 0;
};
using WorkbookPtr = std::shared_ptr<Workbook>;

// What the one running program has open. The active workbook is one of books, or null when books
// is empty; code that changes one must keep the other in step.
struct State {
    bool visible = false;
    std::vector<WorkbookPtr> books;
    WorkbookPtr active;
    // Number given to the last new workbook. Closing workbooks or Quit does not set it back, so
    // names are not reused within a run.
    int untitled = 0;
};

// The state is built on the first call and shared by every Application and Workbooks object, so a
// second Application object sees the same workbooks.
State& Running() {
    static State state;
    return state;
}

void Log(const std::wstring& line) {
    LogCall(Program::Spreadsheet, line);
}

HRESULT Error(com::DispCall& call, const std::wstring& text) {
    return FailCall(call, Program::Spreadsheet, kAutomationError, text);
}

// "C:\Data\a.xlsx" gives "C:\Data", without the trailing separator. A text without a separator
// gives an empty folder, which is what Path returns for a workbook that has no file.
std::wstring FolderOf(const std::wstring& full) {
    const std::size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

// Splits at the same separator as FolderOf; a text without one is itself the file name.
std::wstring FileOf(const std::wstring& full) {
    const std::size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

// A path as given by a client, in the normal Windows form.
std::wstring FullPath(const std::wstring& path) {
    return win::ToWindowsPath(win::MapPath(path));
}

// The error_code overload keeps a bad or unreachable path from throwing through a COM call; it
// then counts as no file. Folders do not count either.
bool IsFile(const std::wstring& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(win::MapPath(path), ec);
}

// A cell's position: the row from 1, the column as a number or as letters.
bool CellAt(com::DispCall& call, UINT first, long& row, long& column, std::wstring& why) {
    // Reads the row from argument first and the column from the one after it. On false, why holds
    // the text for the client, and row and column must not be used.
    LONG r = 0;
    if (FAILED(call.Long(first, r))) {
        why = L"The row is not a number";
        return false;
    }
    const VARIANT* c = call.Arg(first + 1);
    // A text is taken as column letters, so "C" means 3; any other type goes through the number
    // conversion below.
    if (c && c->vt == VT_BSTR) {
        column = ColumnNumber(c->bstrVal ? c->bstrVal : L"");
    } else {
        LONG n = 0;
        if (FAILED(call.Long(first + 1, n))) {
            why = L"The column is not valid";
            return false;
        }
        column = n;
    }
    row = r;
    // One check covers both ways of giving the column, so callers can rely on positions from 1 up
    // to the sheet's limits.
    if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) {
        why = L"The cell is outside the sheet";
        return false;
    }
    return true;
}

// Whether a text put into a cell reads as a number, as the program takes a
// typed value: a sign, digits without a leading zero and a decimal part.
// Texts such as "0815" or "1e3" stay texts, so no character is lost.
bool ReadsAsNumber(const wchar_t* text, std::size_t length) {
    // Walks the text once. For "-12.5" the sign moves i to 1, the digits to 3, the point to 4 and
    // the fraction to 5, which is the length, so it reads as a number. Signs other than a leading
    // minus, spaces and exponents stop the walk early and leave a text.
    std::size_t i = 0;
    if (i < length && text[i] == L'-') ++i;
    const std::size_t digits = i;
    while (i < length && text[i] >= L'0' && text[i] <= L'9')
        ++i;
    // At least one digit must stand before the point, so ".5" stays a text. Fifteen digits are
    // what a double carries without loss; longer ones, such as long article numbers, stay texts. A
    // single zero is allowed, so "0.5" passes while "05" does not.
    if (i == digits || i - digits > 15 || (text[digits] == L'0' && i - digits > 1)) return false;
    if (i < length && text[i] == L'.') {
        const std::size_t fraction = ++i;
        while (i < length && text[i] >= L'0' && text[i] <= L'9')
            ++i;
        // A point without digits after it, as in "5.", leaves a text.
        if (i == fraction) return false;
    }
    // The whole text must be used up. "-0" is left out because as a number it would lose its sign
    // when shown.
    return i == length && !(length == 2 && text[0] == L'-' && text[1] == L'0');
}

// A value put into a cell: numbers stay numbers; a text becomes a number
// when it reads as one, unless the apostrophe marks it as a literal text.
bool PutValue(Sheet& sheet, long row, long column, const VARIANT* value) {
    // An empty cell is one that is missing from the map, so clearing a cell erases its entry and
    // does not store an empty one. Erasing a cell that was already empty does nothing.
    if (!value || value->vt == VT_EMPTY || value->vt == VT_NULL) {
        sheet.cells.erase({row, column});
        return true;
    }
    Cell cell;
    if (value->vt == VT_BSTR) {
        const wchar_t* text = value->bstrVal ? value->bstrVal : L"";
        // SysStringLen counts the characters stored in the string, including embedded nulls, and
        // gives 0 for a null BSTR, which matches the empty text chosen above.
        std::size_t length = SysStringLen(value->bstrVal);
        bool literal = false;
        // One apostrophe is taken off: "'0815" and "'42" are stored as the texts 0815 and 42, and
        // "''a" keeps its second apostrophe.
        if (length > 0 && text[0] == L'\'') { // the literal-text mark
            ++text;
            --length;
            literal = true;
        }
        cell.text.assign(text, length);
        cell.number = !literal && ReadsAsNumber(text, length);
        // Covers both an empty text and a lone apostrophe, so an empty string clears the cell just
        // as VT_EMPTY does.
        if (cell.text.empty()) {
            sheet.cells.erase({row, column});
            return true;
        }
    } else {
        VARIANT text;
        VariantInit(&text);
        // Values that have no text form, such as objects without a usable default value, fail here
        // before the map is touched; the cell keeps its old content and the callers report a type
        // mismatch.
        if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return false;
        cell.text = text.bstrVal ? text.bstrVal : L"";
        VariantClear(&text);
        // A boolean is kept as its text and comes back as a string; other converted types are
        // marked as numbers.
        cell.number = value->vt != VT_BOOL;
    }
    // Replaces an earlier cell as a whole, text and number mark together.
    sheet.cells[{row, column}] = std::move(cell);
    return true;
}

// Gives back what PutValue stored. Cells hold text, so a number is converted to a double at this
// point and the stored text stays as it was written.
HRESULT ReturnValue(com::DispCall& call, const Sheet& sheet, long row, long column) {
    auto it = sheet.cells.find({row, column});
    // Success with the result left unset is how a client sees an empty cell, as opposed to an
    // empty string.
    if (it == sheet.cells.end()) return S_OK; // empty
    if (it->second.number) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        // The variant owns this copy of the text until the VariantClear below, which must run
        // whether or not the conversion worked.
        text.bstrVal = SysAllocString(it->second.text.c_str());
        VARIANT number;
        VariantInit(&number);
        const bool ok = SUCCEEDED(VariantChangeType(&number, &text, 0, VT_R8));
        VariantClear(&text);
        // If the text cannot be converted after all, the cell still comes back as a string instead
        // of failing the read.
        if (ok) return call.ReturnDouble(number.dblVal);
    }
    return call.ReturnString(it->second.text);
}

// A range: every cell of a sheet (Cells), or one cell.
class Range final : public com::DispatchObject<> {
public:
    // Row 0 stands for the whole sheet, as Worksheet.Cells makes it; a real cell has both numbers
    // from 1. The members below test m_row to tell the two apart.
    Range(WorkbookPtr book, std::size_t sheet, long row = 0, long column = 0)
        : DispatchObject(kSource), m_book(std::move(book)), m_sheet(sheet), m_row(row), m_column(column) {
        // Serves both Item and the default member, so Cells(2, 3) and Cells.Item(2, 3) take the
        // same path. The lambda may hold this because the table it goes into belongs to the
        // object.
        auto item = [this](com::DispCall& call) {
            // A read without an index means the range's own value, so a client that uses a cell
            // object as a plain value gets its content.
            if (call.Count() == 0 || (call.Missing(0) && call.kind != DISPATCH_PROPERTYPUT))
                return Value(call);
            long row = 0;
            long column = 0;
            std::wstring why;
            if (!CellAt(call, 0, row, column, why)) return Error(call, why);
            // Indexes on a single cell are relative and start at 1 for the cell itself: from B2,
            // Item(2, 3) gives row 2 + 2 - 1 = 3 and column 3 + 2 - 1 = 4, which is D3. CellAt
            // checked the index but not this sum, so the upper limits are tested again.
            if (m_row) { // a cell counts from itself
                row += m_row - 1;
                column += m_column - 1;
                if (row > kMaxRow || column > kMaxColumn)
                    return Error(call, L"The cell is outside the sheet");
            }
            // A put writes straight into the cell addressed; a get hands out a new Range for it,
            // whose value is read in a later call.
            if (call.kind == DISPATCH_PROPERTYPUT) {
                Log(L"Range.Item(" + std::to_wstring(row) + L"," + ColumnLetters(column) + L") = " +
                    VariantText(call.PutValue()) + L" [" + SheetRef().name + L"]");
                return PutValue(SheetRef(), row, column, call.PutValue()) ? S_OK : DISP_E_TYPEMISMATCH;
            }
            return GiveObject(call, new Range(m_book, m_sheet, row, column));
        };
        m_table.Add(L"Item", 0xAA, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {L"RowIndex", L"ColumnIndex"},
                    item);
        m_table.Add(L"_Default", DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT,
                    {L"RowIndex", L"ColumnIndex"}, item);
        m_table.Add(L"Value", 6, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {},
                    [this](com::DispCall& call) { return Value(call); });
        // The whole sheet starts at its first cell, so it reports 1 here and not the internal 0;
        // Column does the same.
        m_table.Add(L"Row", 0x101, DISPATCH_PROPERTYGET, {},
                    [this](com::DispCall& call) { return call.ReturnLong(m_row ? m_row : 1); });
        m_table.Add(L"Column", 0xF0, DISPATCH_PROPERTYGET, {},
                    [this](com::DispCall& call) { return call.ReturnLong(m_column ? m_column : 1); });
    }

private:
    // Looks the sheet up anew on each use, so no reference into the vector is kept between calls.
    Sheet& SheetRef() { return m_book->sheets[m_sheet]; }
    HRESULT Value(com::DispCall& call) {
        // Reading or writing the value of a whole sheet is refused, since there is no single cell
        // to work on.
        if (!m_row) return Error(call, L"The range is not one cell");
        if (call.kind == DISPATCH_PROPERTYPUT) {
            Log(L"Range.Value(" + std::to_wstring(m_row) + L"," + ColumnLetters(m_column) + L") = " +
                VariantText(call.PutValue()) + L" [" + SheetRef().name + L"]");
            return PutValue(SheetRef(), m_row, m_column, call.PutValue()) ? S_OK : DISP_E_TYPEMISMATCH;
        }
        return ReturnValue(call, SheetRef(), m_row, m_column);
    }

    // Shared ownership keeps the cells alive for a client that still holds the range after the
    // workbook was closed.
    WorkbookPtr m_book;
    std::size_t m_sheet;
    long m_row;
    long m_column;
};

// Names a sheet by workbook and index and keeps no data of its own, so several objects for the
// same sheet see each other's changes.
class Worksheet final : public com::DispatchObject<> {
public:
    Worksheet(WorkbookPtr book, std::size_t sheet)
        : DispatchObject(kSource), m_book(std::move(book)), m_sheet(sheet) {
        m_table.Add(L"Name", 0x6E, DISPATCH_PROPERTYGET, {},
                    [this](com::DispCall& call) { return call.ReturnString(m_book->sheets[m_sheet].name); });
        m_table.Add(L"Cells", 0xEE, DISPATCH_PROPERTYGET, {}, [this](com::DispCall& call) {
            Log(L"Worksheet.Cells [" + m_book->sheets[m_sheet].name + L"]");
            return GiveObject(call, new Range(m_book, m_sheet));
        });
        m_table.Add(L"Range", 0xC5, DISPATCH_PROPERTYGET, {L"Cell1"}, [this](com::DispCall& call) {
            std::wstring ref;
            HRESULT hr = call.String(0, ref);
            if (FAILED(hr)) return hr;
            // Splits the reference into letters and the rest: for "B12" i stops at 1, which gives
            // column 2 and row 12.
            std::size_t i = 0;
            while (i < ref.size() && std::iswalpha(static_cast<wint_t>(ref[i])))
                ++i;
            const long column = ColumnNumber(ref.substr(0, i));
            // At most seven digits are converted, so wcstol cannot overflow a 32-bit long. Without
            // digits, or with more of them, the row becomes 0 and is refused below.
            const long row =
                i < ref.size() && i + 8 > ref.size() ? std::wcstol(ref.c_str() + i, nullptr, 10) : 0;
            // The last test is needed because wcstol stops at the first character it cannot use
            // and skips leading spaces: "B2:C3" would otherwise pass as B2. Areas and references
            // with dollar signs end up in the error.
            if (!column || row < 1 || row > kMaxRow ||
                ref.find_first_not_of(L"0123456789", i) != std::wstring::npos)
                return Error(call, L"The range \"" + ref + L"\" is not valid");
            return GiveObject(call, new Range(m_book, m_sheet, row, column));
        });
        // Changes the active sheet within this workbook; which workbook is active in the
        // application stays as it is.
        m_table.Add(L"Activate", 0x130, DISPATCH_METHOD, {}, [this](com::DispCall&) {
            m_book->activeSheet = m_sheet;
            return S_OK;
        });
    }

private:
    WorkbookPtr m_book;
    std::size_t m_sheet;
};

class Worksheets final : public com::DispatchObject<> {
public:
    explicit Worksheets(WorkbookPtr book) : DispatchObject(kSource), m_book(std::move(book)) {
        m_table.Add(L"Count", 0x76, DISPATCH_PROPERTYGET, {}, [this](com::DispCall& call) {
            return call.ReturnLong(static_cast<LONG>(m_book->sheets.size()));
        });
        // Used for Item and for the default member, so Worksheets(1) and Worksheets.Item(1) do the
        // same.
        auto item = [this](com::DispCall& call) {
            const VARIANT* index = call.Arg(0);
            if (!index) return DISP_E_PARAMNOTFOUND;
            // A string is looked up as a name, without regard to case, even if it consists of
            // digits: "2" finds a sheet called 2, not the second sheet.
            if (index->vt == VT_BSTR) {
                const std::wstring name = index->bstrVal ? index->bstrVal : L"";
                Log(L"Worksheets.Item \"" + name + L"\"");
                for (std::size_t i = 0; i < m_book->sheets.size(); ++i)
                    if (win::EqualNoCase(m_book->sheets[i].name, name))
                        return GiveObject(call, new Worksheet(m_book, i));
                return call.Fail(DISP_E_BADINDEX, L"The workbook has no sheet \"" + name + L"\"");
            }
            LONG i = 0;
            const HRESULT hr = call.Long(0, i);
            if (FAILED(hr)) return hr;
            Log(L"Worksheets.Item " + std::to_wstring(i));
            // Clients count from 1, so with three sheets 1 to 3 are valid and 3 becomes index 2
            // below. Testing for less than 1 first keeps a negative number away from the unsigned
            // cast.
            if (i < 1 || static_cast<std::size_t>(i) > m_book->sheets.size())
                return call.Fail(DISP_E_BADINDEX, L"Index out of range");
            return GiveObject(call, new Worksheet(m_book, static_cast<std::size_t>(i - 1)));
        };
        m_table.Add(L"Item", 0xAA, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {L"Index"}, item);
        m_table.Add(L"_Default", DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {L"Index"}, item);
    }

private:
    WorkbookPtr m_book;
};

// Writes the file first and takes over the new name after that, so a failed save leaves the
// workbook under its old name. The path may be book.fullName itself, as in Save; it must not be
// read again once fullName is assigned.
HRESULT SaveBook(com::DispCall& call, Workbook& book, const std::wstring& path) {
    std::wstring why;
    if (!SaveWorkbook(win::MapPath(path), book.sheets, why)) return Error(call, why + L": " + path);
    book.fullName = FullPath(path);
    book.name = FileOf(book.fullName);
    return S_OK;
}

// A handle on a workbook; each request makes a new one, so two handles for the same workbook are
// told apart from others by m_book and not by their own address.
class WorkbookObject final : public com::DispatchObject<> {
public:
    explicit WorkbookObject(WorkbookPtr book) : DispatchObject(kSource), m_book(std::move(book)) {
        m_table.Add(L"Name", 0x6E, DISPATCH_PROPERTYGET, {},
                    [this](com::DispCall& call) { return call.ReturnString(m_book->name); });
        m_table.Add(L"Path", 0x123, DISPATCH_PROPERTYGET, {},
                    [this](com::DispCall& call) { return call.ReturnString(FolderOf(m_book->fullName)); });
        // Falls back to the plain name while there is no file, so the result is not empty for a
        // new workbook, although Path is.
        m_table.Add(L"FullName", 0x121, DISPATCH_PROPERTYGET, {}, [this](com::DispCall& call) {
            return call.ReturnString(m_book->fullName.empty() ? m_book->name : m_book->fullName);
        });
        auto sheets = [this](com::DispCall& call) { return GiveObject(call, new Worksheets(m_book)); };
        m_table.Add(L"Worksheets", 0x1EE, DISPATCH_PROPERTYGET, {}, sheets);
        m_table.Add(L"Sheets", 0x1E5, DISPATCH_PROPERTYGET, {}, sheets);
        m_table.Add(L"ActiveSheet", 0x133, DISPATCH_PROPERTYGET, {}, [this](com::DispCall& call) {
            return GiveObject(call, new Worksheet(m_book, m_book->activeSheet));
        });
        m_table.Add(L"SaveAs", 0x11C, DISPATCH_METHOD,
                    {L"Filename", L"FileFormat", L"Password", L"WriteResPassword", L"ReadOnlyRecommended",
                     L"CreateBackup", L"AccessMode", L"ConflictResolution", L"AddToMru", L"TextCodepage",
                     L"TextVisualLayout", L"Local"},
                    [this](com::DispCall& call) {
                        // The file name alone steers the save. Arguments 6 to 8 are AccessMode,
                        // ConflictResolution and AddToMru by the order of the names above, and go
                        // into the log.
                        std::wstring path;
                        const HRESULT hr = call.String(0, path);
                        if (FAILED(hr)) return hr;
                        Log(L"Workbook.SaveAs \"" + path + L"\" AccessMode=" + VariantText(call.Arg(6)) +
                            L" ConflictResolution=" + VariantText(call.Arg(7)) + L" AddToMru=" +
                            VariantText(call.Arg(8)));
                        return path.empty() ? Error(call, L"No file name") : SaveBook(call, *m_book, path);
                    });
        m_table.Add(L"Save", 0x11B, DISPATCH_METHOD, {}, [this](com::DispCall& call) {
            Log(L"Workbook.Save " + m_book->name);
            // A new workbook, also one made from a template, has no file until SaveAs gives it
            // one.
            if (m_book->fullName.empty()) return Error(call, L"The workbook has no file yet");
            return SaveBook(call, *m_book, m_book->fullName);
        });
        m_table.Add(L"Close", 0x115, DISPATCH_METHOD, {L"SaveChanges", L"Filename", L"RouteWorkbook"},
                    [this](com::DispCall& call) {
                        bool save = false;
                        HRESULT hr = call.Bool(0, false, save);
                        if (FAILED(hr)) return hr;
                        Log(L"Workbook.Close " + m_book->name);
                        if (save) {
                            std::wstring path;
                            // A missing Filename means the workbook's current file.
                            hr = call.String(1, m_book->fullName, path);
                            if (SUCCEEDED(hr)) hr = SaveBook(call, *m_book, path);
                            // Leaves before the workbook is taken off the list, so it stays open
                            // with its content when saving on close fails.
                            if (FAILED(hr)) return hr;
                        }
                        State& s = Running();
                        // Compares the shared pointers, so exactly this workbook goes, and closing
                        // through a second handle later finds nothing to erase. The data lives on
                        // while a handle holds it.
                        std::erase(s.books, m_book);
                        // If the active workbook was closed, the one opened last among the rest
                        // takes over: with A, B and C open, closing an active C makes B active.
                        // Closing another one leaves the active workbook alone.
                        if (s.active == m_book) s.active = s.books.empty() ? nullptr : s.books.back();
                        return S_OK;
                    });
    }

private:
    WorkbookPtr m_book;
};

HRESULT ReturnBook(com::DispCall& call, const WorkbookPtr& book) {
    return GiveObject(call, new WorkbookObject(book));
}

// A template or file name as the program looks it up: as given, then with
// the workbook and template extensions.
std::wstring FindTemplate(const std::wstring& name) {
    if (IsFile(name)) return name;
    // The order decides when several files match: for "Report", Report.xltx is taken before
    // Report.xlsx. An empty result tells the caller that none exists.
    for (const wchar_t* ext : {L".xltx", L".xlt", L".xlsx", L".xls"})
        if (IsFile(name + ext)) return name + ext;
    return L"";
}

// Holds no members; its functions work on Running(), so an object kept by a client shows workbooks
// opened or closed since.
class WorkbooksObject final : public com::DispatchObject<> {
public:
    WorkbooksObject() : DispatchObject(kSource) {
        m_table.Add(L"Count", 0x76, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            Log(L"Workbooks.Count = " + std::to_wstring(Running().books.size()));
            return call.ReturnLong(static_cast<LONG>(Running().books.size()));
        });
        auto item = [](com::DispCall& call) {
            const VARIANT* index = call.Arg(0);
            if (!index) return DISP_E_PARAMNOTFOUND;
            const std::vector<WorkbookPtr>& books = Running().books;
            // As with sheets, a string is a name and other types are a position from 1 in the
            // order of opening.
            if (index->vt == VT_BSTR) {
                const std::wstring name = index->bstrVal ? index->bstrVal : L"";
                Log(L"Workbooks.Item \"" + name + L"\"");
                for (const WorkbookPtr& b : books)
                    if (win::EqualNoCase(b->name, name)) return ReturnBook(call, b);
                return call.Fail(DISP_E_BADINDEX, L"No workbook \"" + name + L"\" is open");
            }
            LONG i = 0;
            const HRESULT hr = call.Long(0, i);
            if (FAILED(hr)) return hr;
            Log(L"Workbooks.Item " + std::to_wstring(i));
            if (i < 1 || static_cast<std::size_t>(i) > books.size())
                return call.Fail(DISP_E_BADINDEX, L"Index out of range");
            return ReturnBook(call, books[static_cast<std::size_t>(i - 1)]);
        };
        m_table.Add(L"Item", 0xAA, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {L"Index"}, item);
        m_table.Add(L"_Default", DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {L"Index"}, item);
        m_table.Add(L"Open", 0x2AA, DISPATCH_METHOD,
                    {L"Filename", L"UpdateLinks", L"ReadOnly", L"Format", L"Password", L"WriteResPassword",
                     L"IgnoreReadOnlyRecommended", L"Origin", L"Delimiter", L"Editable", L"Notify",
                     L"Converter", L"AddToMru", L"Local", L"CorruptLoad"},
                    [](com::DispCall& call) {
                        std::wstring path;
                        const HRESULT hr = call.String(0, path);
                        if (FAILED(hr)) return hr;
                        Log(L"Workbooks.Open \"" + path + L"\"");
                        if (!IsFile(path)) return Error(call, L"The file cannot be found: " + path);
                        // The full form is what stored workbooks carry, so different spellings of
                        // a path can be compared with theirs.
                        const std::wstring full = FullPath(path);
                        State& s = Running();
                        // A file that is already open is not read again: the client gets the open
                        // workbook with its unsaved changes, and it becomes active. Workbooks
                        // without a file have an empty fullName and cannot match.
                        for (const WorkbookPtr& b : s.books) {
                            if (win::EqualNoCase(b->fullName, full)) {
                                s.active = b;
                                return ReturnBook(call, b);
                            }
                        }
                        // Loads into a workbook that is not on the list yet, so a file that cannot
                        // be read leaves the list and the active workbook unchanged.
                        auto book = std::make_shared<Workbook>();
                        std::wstring why;
                        if (!LoadWorkbook(win::MapPath(path), book->sheets, why))
                            return Error(call, why + L": " + path);
                        book->fullName = full;
                        book->name = FileOf(full);
                        s.books.push_back(book);
                        s.active = book;
                        return ReturnBook(call, book);
                    });
        m_table.Add(L"Add", 0xB5, DISPATCH_METHOD, {L"Template"}, [](com::DispCall& call) {
            const VARIANT* given = call.Arg(0);
            Log(L"Workbooks.Add " + VariantText(given));
            State& s = Running();
            auto book = std::make_shared<Workbook>();
            // A non-empty string names a template; anything else, including a number, gives a
            // workbook with one empty sheet.
            if (given && given->vt == VT_BSTR && SysStringLen(given->bstrVal) > 0) {
                const std::wstring name = given->bstrVal ? given->bstrVal : L"";
                const std::wstring file = FindTemplate(name);
                if (file.empty()) return Error(call, L"The template \"" + name + L"\" cannot be found");
                std::wstring why;
                if (!LoadWorkbook(win::MapPath(file), book->sheets, why))
                    return Error(call, why + L": " + file);
                // For "C:\T\Report.xltx" the base is "Report", and the first new workbook of a run
                // is then called Report1. fullName stays empty, so Save cannot write over the
                // template.
                std::wstring base = FileOf(FullPath(file));
                base = base.substr(0, base.rfind(L'.'));
                // Template and blank workbooks share one counter: after Report1 the next blank one
                // is Mappe2. It is raised after loading, so a failed Add uses up no number.
                book->name = base + std::to_wstring(++s.untitled);
            } else {
                book->sheets.push_back(Sheet{L"Tabelle1", {}});
                book->name = L"Mappe" + std::to_wstring(++s.untitled);
            }
            s.books.push_back(book);
            s.active = book;
            return ReturnBook(call, book);
        });
    }
};

// Stateless like WorkbooksObject: the functions capture nothing and reach the program through
// Running().
class Application final : public com::DispatchObject<> {
public:
    Application() : DispatchObject(kSource) {
        m_table.Add(
            L"Visible", 0x22E, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {}, [](com::DispCall& call) {
                if (call.kind == DISPATCH_PROPERTYGET) return call.ReturnBool(Running().visible);
                VARIANT v;
                VariantInit(&v);
                // Clients send booleans in several types, such as the number 1, so the value is
                // converted first; if that fails, the stored flag stays as it was.
                if (FAILED(VariantChangeType(&v, call.PutValue(), 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
                Running().visible = v.boolVal != VARIANT_FALSE;
                Log(std::wstring(L"Application.Visible = ") + (Running().visible ? L"TRUE" : L"FALSE"));
                return S_OK;
            });
        m_table.Add(L"Workbooks", 0x23C, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            Log(L"Application.Workbooks");
            return GiveObject(call, new WorkbooksObject);
        });
        m_table.Add(L"Worksheets", 0x1EE, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            Log(L"Application.Worksheets");
            // Without an active workbook this is an error, whereas ActiveWorkbook and ActiveSheet
            // answer with a null object that a client can test for.
            if (!Running().active) return Error(call, L"No workbook is open");
            return GiveObject(call, new Worksheets(Running().active));
        });
        m_table.Add(L"ActiveWorkbook", 0x134, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            return Running().active ? ReturnBook(call, Running().active) : call.ReturnObject(nullptr);
        });
        m_table.Add(L"ActiveSheet", 0x133, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            Log(L"Application.ActiveSheet");
            const WorkbookPtr& book = Running().active;
            return book ? GiveObject(call, new Worksheet(book, book->activeSheet))
                        : call.ReturnObject(nullptr);
        });
        m_table.Add(L"Quit", 0x12E, DISPATCH_METHOD, {}, [](com::DispCall&) {
            Log(L"Application.Quit");
            State& s = Running();
            // Open workbooks are dropped without being saved, and the active one is cleared along
            // with the list. The visible flag and the counter for new names stay.
            s.books.clear();
            s.active.reset();
            return S_OK;
        });
    }
};

} // namespace
} // namespace spreadsheet

// Works outside any automation call, so it uses SaveWorkbook directly and leaves workbook names
// alone. The lines follow the order of opening.
std::vector<std::wstring> SaveOpenWorkbooks(std::vector<std::wstring>& failed) {
    std::vector<std::wstring> lines;
    failed.clear();
    const spreadsheet::State& s = spreadsheet::Running();
    if (s.books.empty()) lines.push_back(L"No workbook is open.");
    for (const spreadsheet::WorkbookPtr& book : s.books) {
        // Reported in the returned lines but not in failed, so a workbook without a file does not
        // count as an error for the caller.
        if (book->fullName.empty()) {
            lines.push_back(book->name + L" has no file yet and is not saved.");
            continue;
        }
        std::wstring why;
        if (SaveWorkbook(win::MapPath(book->fullName), book->sheets, why))
            lines.push_back(L"Saved " + book->fullName);
        else
            failed.push_back(lines.emplace_back(book->fullName + L" is not saved: " + why));
    }
    for (const std::wstring& line : lines)
        spreadsheet::Log(L"XLSAVE: " + line);
    return lines;
}

IDispatch* NewSpreadsheetApplication() {
    return new spreadsheet::Application;
}

// Puts a fresh state in place, which also starts the numbering of new workbooks at 1 again.
// Objects that clients still hold keep their old workbooks.
void ResetSpreadsheet() {
    spreadsheet::Running() = spreadsheet::State();
}

} // namespace office
