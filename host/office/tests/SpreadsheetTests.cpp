// The spreadsheet program as the spreadsheet export drives it: started or
// found running, workbooks opened, made from templates and saved, cells put
// by row and column letter; the files it writes are real workbooks.
#include <cstdio>
#include <fstream>

#include "office/WorkbookFile.h"
#include "OfficeTestFixture.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/ResetHooks.h"
#include "win/FileBytes.h"

namespace spreadsheet_tests {

const cvtest::Reset kOffice([] { office::ResetForTests(); });

constexpr HRESULT kAutomationError = static_cast<HRESULT>(0x800A03EC);

// Application, Workbook and Worksheet members by dispatch id.
constexpr DISPID kVisible = 0x22E, kWorkbooks = 0x23C, kWorksheets = 0x1EE, kActiveSheet = 0x133,
                 kCount = 0x76, kItem = 0xAA, kOpen = 0x2AA, kAdd = 0xB5, kPath = 0x123, kName = 0x6E,
                 kSaveAs = 0x11C, kCells = 0xEE, kSave = 0x11B;

class Spreadsheet : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        ASSERT_EQ(office::InstallSpreadsheet(), S_OK);
    }
    // Workbooks.Add(template) or Workbooks.Open(file); null with the scode.
    IDispatch* AddBook(IDispatch* app, const std::wstring& templ, HRESULT* scode = nullptr) {
        IDispatch* books = Object(app, kWorkbooks);
        VARIANT r;
        VariantInit(&r);
        const HRESULT hr = Invoke(books, kAdd, DISPATCH_METHOD, {Str(templ)}, &r, scode);
        books->Release();
        return SUCCEEDED(hr) ? r.pdispVal : nullptr;
    }
    HRESULT SaveAs(IDispatch* book, const std::wstring& path) {
        std::vector<VARIANT> args{Str(path)};
        for (int i = 0; i < 5; ++i)
            args.push_back(Missing());
        args.push_back(I4(0));
        args.push_back(I4(1));
        args.push_back(I4(1));
        for (int i = 0; i < 2; ++i)
            args.push_back(Missing());
        return Invoke(book, kSaveAs, DISPATCH_METHOD, std::move(args));
    }
    // Cells of the named sheet (empty: the active one), then Range.Item put.
    HRESULT WriteCell(IDispatch* app, const std::wstring& sheet, VARIANT row, VARIANT column,
                      const std::wstring& text, HRESULT* scode = nullptr) {
        IDispatch* ws = nullptr;
        if (sheet.empty()) {
            ws = Object(app, kActiveSheet);
        } else {
            IDispatch* sheets = Object(app, kWorksheets);
            ws = Object(sheets, kItem, {Str(sheet)});
            sheets->Release();
        }
        if (!ws) return E_FAIL;
        IDispatch* cells = Object(ws, kCells);
        ws->Release();
        const HRESULT hr =
            Invoke(cells, kItem, DISPATCH_PROPERTYPUT, {row, column, Str(text)}, nullptr, scode);
        cells->Release();
        return hr;
    }
    std::filesystem::path C(const char* rel) { return Drive('c') / rel; }
};

// openpyxl reads the workbook; the cells it prints as sheet!cell=type:value.
std::string ReadWithOpenpyxl(const std::filesystem::path& file) {
    const std::string script =
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(open(sys.argv[1],'rb'))\n"
        "for ws in wb.worksheets:\n"
        "  for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "      if c.value is not None: print(f'{ws.title}!{c.coordinate}={c.data_type}:{c.value}')\n";
    const std::filesystem::path py = file.parent_path() / "read.py";
    std::ofstream(py) << script;
    std::string out;
    if (FILE* p =
            popen(("/usr/bin/python3 '" + py.string() + "' '" + file.string() + "' 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

TEST_F(Spreadsheet, NotInstalledWithoutItsRegistration) {
    office::ResetForTests();
    cvtest::TempRoot fresh; // a machine without the program
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), CO_E_CLASSSTRING);
}

TEST_F(Spreadsheet, NewWorkbookSavedAndWrittenOpensInOpenpyxl) {
    IDispatch* app = Create(L"Excel.Application");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(Invoke(app, kVisible, DISPATCH_PROPERTYPUT, {Bool(true)}), S_OK);
    IDispatch* books = Object(app, kWorkbooks);
    EXPECT_EQ(Long(books, kCount), 0);
    books->Release();

    IDispatch* book = AddBook(app, L"");
    ASSERT_NE(book, nullptr);
    std::filesystem::create_directories(C("parts"));
    ASSERT_EQ(SaveAs(book, L"C:\\Parts\\Shaft.xls"), S_OK);
    EXPECT_TRUE(std::filesystem::exists(C("parts/Shaft.xls")));
    EXPECT_EQ(Text(book, kPath), L"C:\\parts");
    EXPECT_EQ(Text(book, kName), L"Shaft.xls");

    EXPECT_EQ(WriteCell(app, L"Tabelle1", I4(2), Str(L"B"), L"Welle"), S_OK);
    EXPECT_EQ(WriteCell(app, L"tabelle1", I4(3), Str(L"aa"), L"=1+2"), S_OK); // a text, never a formula
    EXPECT_EQ(WriteCell(app, L"", I4(4), Str(L"C"), L"12"), S_OK);            // the active sheet
    // A text that reads as a number becomes one, as typed; one that would
    // lose characters, or marked as a text, stays a text.
    EXPECT_EQ(WriteCell(app, L"", I4(5), Str(L"C"), L"-2.5"), S_OK);
    EXPECT_EQ(WriteCell(app, L"", I4(6), Str(L"C"), L"0815"), S_OK);
    EXPECT_EQ(WriteCell(app, L"", I4(7), Str(L"C"), L"'12"), S_OK);
    EXPECT_EQ(Invoke(book, kSave, DISPATCH_METHOD, {}), S_OK);
    book->Release();
    app->Release();

    EXPECT_EQ(ReadWithOpenpyxl(C("parts/Shaft.xls")),
              "Tabelle1!B2=s:Welle\nTabelle1!AA3=s:=1+2\nTabelle1!C4=n:12\n"
              "Tabelle1!C5=n:-2.5\nTabelle1!C6=s:0815\nTabelle1!C7=s:12\n");
    const std::vector<std::wstring> log = office::CallLog(office::Program::Spreadsheet);
    EXPECT_NE(std::find(log.begin(), log.end(), L"Range.Item(3,AA) = \"=1+2\" [Tabelle1]"), log.end());
}

TEST_F(Spreadsheet, CellsOutsideTheSheetAndUnknownSheetsAreAutomationErrors) {
    IDispatch* app = Create(L"Excel.Application");
    ASSERT_NE(app, nullptr);
    IDispatch* book = AddBook(app, L"");
    ASSERT_NE(book, nullptr);
    struct Case {
        VARIANT row;
        VARIANT column;
    };
    for (Case c : {Case{I4(0), Str(L"A")}, Case{I4(1048577), Str(L"A")}, Case{I4(1), Str(L"XFE")},
                   Case{I4(1), Str(L"A1")}, Case{I4(1), Str(L"")}, Case{I4(-5), I4(3)}}) {
        HRESULT scode = S_OK;
        EXPECT_EQ(WriteCell(app, L"Tabelle1", c.row, c.column, L"x", &scode), DISP_E_EXCEPTION);
        EXPECT_EQ(scode, kAutomationError);
    }
    EXPECT_EQ(WriteCell(app, L"Tabelle1", I4(1048576), Str(L"xfd"), L"corner"), S_OK);
    IDispatch* sheets = Object(app, kWorksheets);
    EXPECT_EQ(Object(sheets, kItem, {Str(L"Stückliste")}), nullptr);
    sheets->Release();
    book->Release();
    app->Release();
}

TEST_F(Spreadsheet, MissingTemplateFailsAndTemplateWorkbookIsFilled) {
    // A template with a sheet of headings and a formula.
    office::Sheet list{L"Stückliste", {}};
    list.cells[{1, 1}] = {L"Pos", false, L""};
    list.cells[{1, 2}] = {L"Benennung", false, L""};
    list.cells[{1, 4}] = {L"0", true, L"SUM(C2:C20)"};
    std::wstring why;
    std::filesystem::create_directories(C("vorlagen"));
    ASSERT_TRUE(
        office::SaveWorkbook(C("vorlagen/Liste.xltx"), {list, office::Sheet{L"Positionen", {}}}, why));

    IDispatch* app = Create(L"Excel.Application");
    ASSERT_NE(app, nullptr);
    HRESULT scode = S_OK;
    EXPECT_EQ(AddBook(app, L"C:\\Vorlagen\\Arbeitsmappe", &scode), nullptr);
    EXPECT_EQ(scode, kAutomationError);

    IDispatch* book = AddBook(app, L"C:\\Vorlagen\\Liste"); // the extension is found
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(Text(book, kName), L"Liste1");
    ASSERT_EQ(SaveAs(book, L"C:\\Zeichnung.xls"), S_OK);
    EXPECT_EQ(WriteCell(app, L"Stückliste", I4(2), Str(L"A"), L"1"), S_OK);
    EXPECT_EQ(WriteCell(app, L"Positionen", I4(5), I4(2), L"Mutter M8"), S_OK);
    EXPECT_EQ(Invoke(book, kSave, DISPATCH_METHOD, {}), S_OK);
    book->Release();
    app->Release();

    EXPECT_EQ(ReadWithOpenpyxl(C("Zeichnung.xls")), "Stückliste!A1=s:Pos\nStückliste!B1=s:Benennung\n"
                                                    "Stückliste!D1=f:=SUM(C2:C20)\nStückliste!A2=n:1\n"
                                                    "Positionen!B5=s:Mutter M8\n");
}

TEST_F(Spreadsheet, RunningProgramIsFoundAndItsOpenWorkbookReused) {
    ASSERT_EQ(office::StartSpreadsheet(), S_OK);
    std::vector<office::Sheet> sheets{office::Sheet{L"Tabelle1", {}}};
    std::wstring why;
    std::filesystem::create_directories(C("parts"));
    ASSERT_TRUE(office::SaveWorkbook(C("parts/Welle.xls"), sheets, why));

    IUnknown* running = nullptr;
    ASSERT_EQ(GetActiveObject(office::CLSID_SpreadsheetApplication, nullptr, &running), S_OK);
    IDispatch* app = nullptr;
    ASSERT_EQ(running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
    running->Release();

    IDispatch* books = Object(app, kWorkbooks);
    std::vector<VARIANT> open{Str(L"c:/PARTS/welle.xls")};
    for (int i = 0; i < 12; ++i)
        open.push_back(Missing());
    IDispatch* first = Object(books, kOpen, std::move(open), DISPATCH_METHOD);
    ASSERT_NE(first, nullptr);
    first->Release();
    IDispatch* again = Object(books, kOpen, {Str(L"C:\\Parts\\Welle.xls")}, DISPATCH_METHOD);
    ASSERT_NE(again, nullptr);
    again->Release();
    EXPECT_EQ(Long(books, kCount), 1);
    IDispatch* item = Object(books, kItem, {I4(1)});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text(item, kPath) + L"\\" + Text(item, kName), L"C:\\parts\\Welle.xls");
    item->Release();
    // A file that is no workbook is refused.
    std::ofstream(C("parts/text.xls")) << "no workbook";
    EXPECT_EQ(Object(books, kOpen, {Str(L"C:\\Parts\\text.xls")}, DISPATCH_METHOD), nullptr);
    books->Release();

    // A second client creating the program gets the running one.
    IDispatch* second = Create(L"Excel.Application");
    ASSERT_NE(second, nullptr);
    IDispatch* books2 = Object(second, kWorkbooks);
    EXPECT_EQ(Long(books2, kCount), 1);
    books2->Release();
    second->Release();
    app->Release();
    const std::vector<std::wstring> log = office::CallLog(office::Program::Spreadsheet);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), L"started by the user");
    EXPECT_TRUE(std::filesystem::exists(office::CallLogPath(office::Program::Spreadsheet)));
}

TEST_F(Spreadsheet, ApostropheMarksLiteralTextAndXlsaveSavesWhatHasAFile) {
    office::RegisterSpreadsheetCommands();
    IDispatch* app = Create(L"Excel.Application");
    ASSERT_NE(app, nullptr);
    IDispatch* saved = AddBook(app, L"");
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(SaveAs(saved, L"C:\\Liste.xls"), S_OK);
    for (auto [row, text] :
         {std::pair{1, L"'=A1+1"}, {2, L"'0815"}, {3, L"''doppelt"}, {4, L"'"}, {5, L"a'b"}})
        EXPECT_EQ(WriteCell(app, L"Tabelle1", I4(row), Str(L"A"), text), S_OK) << text;
    IDispatch* unnamed = AddBook(app, L"");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(WriteCell(app, L"", I4(1), Str(L"A"), L"nie gespeichert"), S_OK);

    ed::QueueInput input{L"XLSAVE"};
    ed::session().clearTranscript();
    ed::session().pushInput(&input);
    ed::session().runCommandLoop();
    ed::session().popInput(&input);
    const std::wstring& out = ed::session().transcript();
    EXPECT_NE(out.find(L"Saved C:\\Liste.xls"), std::wstring::npos) << out;
    EXPECT_NE(out.find(L"Mappe2 has no file yet and is not saved."), std::wstring::npos) << out;
    unnamed->Release();
    saved->Release();
    app->Release();

    // The cells hold the texts without their mark; an apostrophe alone leaves the cell empty.
    EXPECT_EQ(ReadWithOpenpyxl(C("Liste.xls")),
              "Tabelle1!A1=s:=A1+1\nTabelle1!A2=s:0815\nTabelle1!A3=s:'doppelt\nTabelle1!A5=s:a'b\n");
}

// A workbook whose file cannot be written is an input error (cvhost then
// ends with a failure status); one that has no file yet is not.
TEST_F(Spreadsheet, XlsaveThatCannotWriteAWorkbookIsAnError) {
    office::RegisterSpreadsheetCommands();
    IDispatch* app = Create(L"Excel.Application");
    ASSERT_NE(app, nullptr);
    IDispatch* book = AddBook(app, L"");
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(SaveAs(book, L"C:\\Liste.xls"), S_OK);
    IDispatch* unnamed = AddBook(app, L"");
    ASSERT_NE(unnamed, nullptr);
    auto xlsave = [] {
        ed::session().resetErrors();
        ed::session().clearTranscript();
        ed::QueueInput input{L"XLSAVE"};
        ed::session().pushInput(&input);
        ed::session().runCommandLoop();
        ed::session().popInput(&input);
        return ed::session().errorCount();
    };
    EXPECT_EQ(xlsave(), 0) << ed::session().transcript();
    std::filesystem::remove(C("Liste.xls"));
    std::filesystem::create_directory(C("Liste.xls"));
    EXPECT_EQ(xlsave(), 1);
    EXPECT_NE(
        ed::session().transcript().find(
            L"C:\\Liste.xls is not saved: The file cannot be written: a folder of that name is in the way"),
        std::wstring::npos)
        << ed::session().transcript();
    // A full disk is named as such, and the file stays as it was.
    std::filesystem::remove(C("Liste.xls"));
    ASSERT_EQ(xlsave(), 0) << ed::session().transcript();
    const auto size = std::filesystem::file_size(C("Liste.xls"));
    win::FailNextAtomicWriteForTests(100);
    EXPECT_EQ(xlsave(), 1);
    EXPECT_NE(ed::session().transcript().find(
                  L"C:\\Liste.xls is not saved: The file cannot be written: the disk is full"),
              std::wstring::npos)
        << ed::session().transcript();
    EXPECT_EQ(std::filesystem::file_size(C("Liste.xls")), size);
    ed::session().resetErrors();
    unnamed->Release();
    book->Release();
    app->Release();
}

} // namespace spreadsheet_tests
