// The connection to the spreadsheet program against its stand-in: starting
// or attaching, finding, opening or making the workbook, writing cells.
#include "ExcelConnection.h"
#include "SheetlinkFixture.h"
#include "testsupport/ResetHooks.h"

namespace connection_tests {

// The tests drive CExcelConnection through its life: InitCom, Start, OpenWorkbook, WriteCell and
// Release, in that order. Results are observed in three places: the program's call log, the cells
// of workbooks saved to drive C, and the transcript with the messages to the user. The program and
// its open workbooks outlive a single connection, which lets a second connection find what a first
// one left. kOffice hands the office reset to the test support, as that state is shared.
const cvtest::Reset kOffice([] { office::ResetForTests(); });

class SheetlinkConnection : public SheetlinkTest {
protected:
    // A workbook file with the given sheets (each empty).
    void Workbook(const std::string& relative, std::initializer_list<const wchar_t*> names) {
        std::vector<office::Sheet> sheets;
        for (const wchar_t* name : names)
            sheets.push_back(office::Sheet{name, {}});
        // Saving needs the folder to exist. For a bare file name the parent is the drive folder
        // itself, and the call changes nothing.
        std::filesystem::create_directories((Drive('c') / relative).parent_path());
        std::wstring why;
        // A fatal assertion in a helper ends the helper, not the test that called it; that test is
        // marked failed but runs on.
        ASSERT_TRUE(office::SaveWorkbook(Drive('c') / relative, sheets, why));
    }
};

TEST_F(SheetlinkConnection, OpenWorkbookReusedUnderAnotherSpelling) {
    Workbook("parts/Welle.xls", {L"Positionsliste", L"Stückliste"});
    // The program is started outside any connection, as if the user had it open already. Start
    // then attaches to it, which is why no Application.Visible line may appear in the log.
    ASSERT_EQ(office::StartSpreadsheet(), S_OK);
    {
        // This connection ends without Release and without a save. The workbook stays open in the
        // program with the text in B3, for the second connection to find.
        CExcelConnection first;
        first.InitCom();
        ASSERT_NE(first.Start(true), 0);
        ASSERT_TRUE(first.OpenWorkbook(L"C:\\Parts\\Welle.xls"));
        first.WriteCell(L"Stückliste", L"B", 3, L"Welle");
    }
    CExcelConnection second;
    second.InitCom();
    ASSERT_NE(second.Start(true), 0);
    // Slashes, folder and file name all differ in spelling from the first call. The single
    // Workbooks.Open line below shows that the open workbook was recognised and not opened again.
    ASSERT_TRUE(second.OpenWorkbook(L"c:/PARTS/welle.XLS"));
    second.WriteCell(L"stückliste", L"C", 3, L"DIN 1");
    second.WriteCell(L"", L"A", 1, L"aktiv"); // the active sheet: the workbook's first
    second.Release();

    EXPECT_EQ(LogLines(L"Workbooks.Open").size(), 1u);
    EXPECT_TRUE(LogLines(L"Application.Visible").empty()) << "a running program keeps its visibility";
    // Written cells live in the program until it saves; Cells reads the file, so without this step
    // the texts would not be there.
    SaveWorkbooks();
    EXPECT_EQ(Cells("parts/Welle.xls"),
              (std::vector<std::wstring>{L"Positionsliste!A1=aktiv", L"Stückliste!B3=Welle",
                                         L"Stückliste!C3=DIN 1"}));
}

TEST_F(SheetlinkConnection, NewWorkbookMadeFromTheTemplateAndSavedBeforeTheFirstCell) {
    Workbook("vorlagen/Teile.xltx", {L"Positionsliste"});
    std::filesystem::create_directories(Drive('c') / "proj");
    CExcelConnection connection;
    // The template is given without its extension and in another case than the folder on disk, and
    // Teile.xltx is still found.
    connection.SetTemplate(L"C:\\Vorlagen\\Teile");
    connection.InitCom();
    ASSERT_NE(connection.Start(true), 0);
    ASSERT_TRUE(connection.OpenWorkbook(L"C:\\proj\\Welle.xls"));
    // The file exists as soon as OpenWorkbook returns, before a cell is written.
    EXPECT_TRUE(std::filesystem::exists(Drive('c') / "proj/Welle.xls"));
    // Rows 0 and -1 are skipped without ending the writing, unlike a cell the program refuses: row
    // 2 still goes in. The empty column name below is skipped too.
    for (int row : {0, -1, 2})
        connection.WriteCell(L"Positionsliste", L"A", row, L"Zeile");
    connection.WriteCell(L"Positionsliste", L"", 3, L"ohne Spalte");
    connection.Release();

    EXPECT_EQ(LogLines(L"Application.Visible"), std::vector<std::wstring>{L"Application.Visible = TRUE"});
    EXPECT_EQ(LogLines(L"Workbook.SaveAs"),
              std::vector<std::wstring>{
                  L"Workbook.SaveAs \"C:\\proj\\Welle.xls\" AccessMode=0 ConflictResolution=1 AddToMru=1"});
    // LogIndex returns the log's size when nothing matches. A missing Add or SaveAs therefore
    // fails one of these two comparisons, while a missing Range.Item would pass them; the exact
    // list below covers that.
    EXPECT_LT(LogIndex(L"Workbooks.Add"), LogIndex(L"Workbook.SaveAs"));
    EXPECT_LT(LogIndex(L"Workbook.SaveAs"), LogIndex(L"Range.Item"));
    EXPECT_EQ(LogLines(L"Range.Item"),
              std::vector<std::wstring>{L"Range.Item(2,A) = \"Zeile\" [Positionsliste]"});
}

TEST_F(SheetlinkConnection, MissingTemplateShowsTheBoxAndMakesNoFile) {
    CExcelConnection connection;
    // A template that is set but cannot be found makes OpenWorkbook fail. The tests that set none
    // get a plain workbook with the sheet Tabelle1 instead.
    connection.SetTemplate(L"Arbeitsmappe");
    connection.InitCom();
    ASSERT_NE(connection.Start(true), 0);
    EXPECT_FALSE(connection.OpenWorkbook(L"C:\\Welle.xls"));
    EXPECT_NE(Transcript().find(L"Die Excel-Vorlage Arbeitsmappe existiert nicht.\nBitte die "
                                L"Konfigurationsdatei überprüfen."),
              std::wstring::npos)
        << Transcript();
    EXPECT_FALSE(std::filesystem::exists(Drive('c') / "Welle.xls"));
    // After a failed open the connection has no workbook, and writing does nothing rather than
    // reach some other open one.
    connection.WriteCell(L"", L"A", 1, L"x");
    EXPECT_TRUE(LogLines(L"Range.Item").empty());
}

TEST_F(SheetlinkConnection, FailedSaveIsReportedAndTheCellsStillGoIn) {
    CExcelConnection connection;
    connection.InitCom();
    ASSERT_NE(connection.Start(true), 0);
    // OpenWorkbook still returns true: the workbook is open in the program, just without a file,
    // so the user can save it elsewhere.
    ASSERT_TRUE(connection.OpenWorkbook(L"C:\\fehlt\\Welle.xls")); // no such folder
    EXPECT_NE(Transcript().find(L"Die Excel-Datei C:\\fehlt\\Welle.xls kann nicht gespeichert werden."),
              std::wstring::npos)
        << Transcript();
    connection.WriteCell(L"", L"A", 1, L"trotzdem");
    EXPECT_EQ(LogLines(L"Range.Item"),
              std::vector<std::wstring>{L"Range.Item(1,A) = \"trotzdem\" [Tabelle1]"});
}

TEST_F(SheetlinkConnection, TextsThatLookLikeFormulasArriveAsLiteralTexts) {
    std::filesystem::create_directories(Drive('c') / "proj");
    CExcelConnection connection;
    connection.InitCom();
    ASSERT_NE(connection.Start(true), 0);
    ASSERT_TRUE(connection.OpenWorkbook(L"C:\\proj\\Formeln.xls"));
    // An apostrophe goes in front of texts starting with "=", "+", "@" or an apostrophe. A leading
    // "-" gets one only if something other than a number follows: "-A1" does, while "-", "-12" and
    // "-.5" do not. The same signs further in, as in "M8=DIN", change nothing.
    const wchar_t* texts[] = {L"=HYPERLINK(\"http://x\")",
                              L"+1+2",
                              L"@SUM(A1)",
                              L"-A1",
                              L"-",
                              L"-12",
                              L"-.5",
                              L"'quote",
                              L"M8=DIN",
                              L"12",
                              L"a+b"};
    int row = 1;
    for (const wchar_t* text : texts)
        connection.WriteCell(L"", L"A", row++, text);
    connection.Release();
    EXPECT_EQ(LogLines(L"Range.Item"), (std::vector<std::wstring>{
                                           L"Range.Item(1,A) = \"'=HYPERLINK(\"http://x\")\" [Tabelle1]",
                                           L"Range.Item(2,A) = \"'+1+2\" [Tabelle1]",
                                           L"Range.Item(3,A) = \"'@SUM(A1)\" [Tabelle1]",
                                           L"Range.Item(4,A) = \"'-A1\" [Tabelle1]",
                                           L"Range.Item(5,A) = \"-\" [Tabelle1]",
                                           L"Range.Item(6,A) = \"-12\" [Tabelle1]",
                                           L"Range.Item(7,A) = \"-.5\" [Tabelle1]",
                                           L"Range.Item(8,A) = \"''quote\" [Tabelle1]",
                                           L"Range.Item(9,A) = \"M8=DIN\" [Tabelle1]",
                                           L"Range.Item(10,A) = \"12\" [Tabelle1]",
                                           L"Range.Item(11,A) = \"a+b\" [Tabelle1]",
                                       }));
    SaveWorkbooks();
    const std::vector<std::wstring> cells = Cells("proj/Formeln.xls");
    ASSERT_EQ(cells.size(), 11u);
    // The log shows the text as sent, the file shows it as stored, with the added apostrophe
    // consumed. The first "=" here is the separator Cells puts in, the second belongs to the text.
    // In row 8 two apostrophes were sent and one remains.
    EXPECT_EQ(cells[0], L"Tabelle1!A1==HYPERLINK(\"http://x\")");
    EXPECT_EQ(cells[7], L"Tabelle1!A8='quote");
}

TEST_F(SheetlinkConnection, UnknownWorksheetIsReportedOnceAndEndsTheWriting) {
    std::filesystem::create_directories(Drive('c') / "proj");
    CExcelConnection connection;
    connection.InitCom();
    ASSERT_NE(connection.Start(true), 0);
    ASSERT_TRUE(connection.OpenWorkbook(L"C:\\proj\\W.xls"));
    connection.WriteCell(L"Gibt es nicht", L"A", 1, L"x");
    connection.WriteCell(L"Gibt es nicht", L"A", 2, L"y");
    // Tabelle1 exists, but the failure above has ended the writing for this connection, so a valid
    // cell is dropped as well.
    connection.WriteCell(L"Tabelle1", L"A", 3, L"z");
    connection.WriteCell(L"Tabelle1", L"XFE", 4, L"z");
    EXPECT_TRUE(LogLines(L"Range.Item").empty());
    const std::wstring report = L"Die Tabelle Gibt es nicht kann nicht beschrieben werden";
    const std::size_t at = Transcript().find(report);
    ASSERT_NE(at, std::wstring::npos) << Transcript();
    // The second search starts one character after the first hit; finding nothing proves a single
    // report for both failed writes.
    EXPECT_EQ(Transcript().find(report, at + 1), std::wstring::npos);

    CExcelConnection other; // a refused cell ends the writing too
    other.InitCom();
    ASSERT_NE(other.Start(true), 0);
    ASSERT_TRUE(other.OpenWorkbook(L"C:\\proj\\W.xls"));
    // XFD is the last column of a worksheet in current Excel formats, so XFE is one past the edge.
    // The new connection starts without the failure of the first, although both use the same open
    // workbook.
    other.WriteCell(L"Tabelle1", L"XFE", 4, L"z");
    other.WriteCell(L"Tabelle1", L"A", 5, L"z");
    EXPECT_NE(Transcript().find(L"Die Zelle XFE4 der Tabelle Tabelle1 kann nicht beschrieben werden"),
              std::wstring::npos);
    EXPECT_TRUE(LogLines(L"Range.Item(5").empty());
}

TEST_F(SheetlinkConnection, NotInstalledGivesZeroAndComIsUndone) {
    // Takes back the installation that SetUp made, so that Start finds no program to run.
    office::ResetForTests();
    cvtest::TempRoot fresh; // a machine without the program
    CExcelConnection connection;
    connection.InitCom();
    EXPECT_EQ(connection.Start(true), 0);
    EXPECT_NE(Transcript().find(L"Excel ist auf diesem Rechner nicht installiert."), std::wstring::npos);
    // COM counts initialisations per thread. The fixture holds one of its own, and a second
    // uninitialise without a matching InitCom would take that one away.
    connection.UninitCom();
    connection.UninitCom(); // twice undoes nothing more
}

} // namespace connection_tests
