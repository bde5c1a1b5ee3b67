// The module loaded into the host: its commands on a drawing of block
// references, against the stand-in spreadsheet program.
#include "SheetlinkApp.h"
#include "SheetlinkConfig.h"
#include "SheetlinkFixture.h"
#include "ed/AcRxApp.h"
#include "testsupport/ResetHooks.h"

namespace command_tests {

// The configuration is process-wide, and Instance() would keep handing out an earlier test's
// settings. Dropping it makes the next load read the INI file of its own test.
const cvtest::Reset kConfig([] { CSheetlinkConfig::Destroy(); });

// Two configurations share each list's worksheet; a third compares what the
// module cannot compare yet. The worksheet name is in the ANSI code page.
const char* kIni =
    "; Spreadsheet export\n"
    "[Difference]\n"
    "ExcelTemplate=C:\\vorlagen\\Liste\n"
    "Name0=Wellen\nAttribute0=BlockName\nValue0=WELLE*\n"
    "Configuration0_PosList=PosListe\nConfiguration0_PartList=TeileListe\n"
    "Name1=Schrauben\nAttribute1=BlockName\nValue1=*SCHRAUBE*\n"
    "Configuration1_PosList=PosListe\nConfiguration1_PartList=TeileListe\n"
    "Name2=Notizen\nAttribute2=Layer\nValue2=NOTIZ\nConfiguration2_PosList=PosListe\n"
    "[PosListe]\nWorksheet=Positionsliste\nRowOffset=2\nA=POS\nB=BEZ\nC=NORM\n"
    "[TeileListe]\nWorksheet=St\xfc"
    "ckliste\nRowOffset=2\nA=BEZ\nB=NORM\nSumAttribute=ANZ\nSumRow=C\nDifferenceFields=BEZ,NORM\n";

// Sets up a template and a project folder on the simulated drive C, and offers Load() and
// Drawing() as the usual start of a test. A test types commands and then checks the transcript,
// the log of calls to the spreadsheet program, or the saved cells.
class SheetlinkCommands : public SheetlinkTest {
protected:
    void SetUp() override {
        SheetlinkTest::SetUp();
        office::Sheet positions{L"Positionsliste", {}};
        // The key is row, then column, so this heading is A1. With RowOffset=2 the lists start
        // below it, and it must survive an export.
        positions.cells[{1, 1}] = {L"Pos", false, L""};
        std::filesystem::create_directories(Drive('c') / "vorlagen");
        std::wstring why;
        // The INI text names the template as C:\vorlagen\Liste, without the extension that the
        // file has here.
        ASSERT_TRUE(office::SaveWorkbook(Drive('c') / "vorlagen/Liste.xltx",
                                         {positions, office::Sheet{L"Stückliste", {}}}, why));
        std::filesystem::create_directories(Drive('c') / "proj");
    }
    void TearDown() override {
        // Unloads before the base class takes down what it set up, the reverse of the order in
        // SetUp.
        acrxDynamicLinker->unloadAll();
        SheetlinkTest::TearDown();
    }
    // The INI file in the current folder, then the module.
    void Load(const char* ini = kIni) {
        // A null text writes no file, which gives the case of a missing INI. The file has to be
        // there before the module is loaded, because the init message already reads it.
        if (ini) WriteC("WexmoorSheetlink.ini", ini);
        // A failing ASSERT leaves this helper, not the test that called it; the test goes on
        // without the module.
        ASSERT_TRUE(acrxDynamicLinker->loadModule(L"WexmoorSheetlink24", false))
            << acrxDynamicLinker->lastError();
    }
    // The drawing of the examples, saved as C:\proj\Welle.dwg.
    void Drawing() {
        // Matches WELLE* and carries ANZ 2, the first share of the quantity 3 that the part list
        // shows for this shaft.
        Insert(L"WELLE_40", {{L"POS", L"1"}, {L"BEZ", L"Welle"}, {L"NORM", L"DIN 1"}, {L"ANZ", L"2"}});
        Insert(L"M_SCHRAUBE_M8",
               {{L"POS", L"2"}, {L"BEZ", L"Schraube"}, {L"NORM", L"ISO 4017"}, {L"ANZ", L"4"}});
        // A multiple insert must be taken like a plain reference. It has no ANZ and counts as 1,
        // and with BEZ and NORM equal to the first shaft's it joins that group: 2 + 1 = 3.
        Insert(L"WELLE_40", {{L"POS", L"3"}, {L"BEZ", L"Welle"}, {L"NORM", L"DIN 1"}}, ACDB_MODEL_SPACE,
               new AcDbMInsertBlock);
        Insert(L"SCHRAUBE_M8", {{L"POS", L"4"}, {L"BEZ", L"nur am Anfang"}}); // "*SCHRAUBE*" wants it later
        // The block name equals the value of configuration 2, but that one asks for the layer, so
        // this reference appears in no list.
        Insert(L"NOTIZ", {{L"POS", L"5"}});
        // Matches by name but lies in paper space, which CollectBlockReferences does not visit.
        Insert(L"WELLE_40", {{L"POS", L"9"}, {L"BEZ", L"Papier"}}, ACDB_PAPER_SPACE);
        // A sub-assembly that no configuration takes: its part is listed.
        Insert(L"WELLE_40", {{L"POS", L"8"}, {L"BEZ", L"verschachtelt"}}, L"BAUGRUPPE");
        // Model space holds just this outer reference; the shaft with POS 8 sits in its block
        // definition and is reached through it.
        Insert(L"BAUGRUPPE", {});
        // Saving gives the drawing the name from which the workbook path C:\proj\Welle.xls is
        // derived.
        Type({L"SAVEAS", L"C:\\proj\\Welle.dwg"});
        EXPECT_STREQ(acDocManager->curDocument()->fileName(), L"C:\\proj\\Welle.dwg");
    }
};

// Covers both places of the saved check: the list command stops in RunList, the open command in
// PrepareExcel.
TEST_F(SheetlinkCommands, UnsavedDrawingAlertsWithoutTouchingTheProgram) {
    Load();
    // A reference that matches the configuration, so that the refusal can come from the unsaved
    // drawing alone and not from an empty list.
    Insert(L"WELLE_40", {{L"POS", L"1"}});
    Type({L"CRVNPOSLIST", L"CRVNOPENSTLFILE"});
    const std::wstring alert = L"Zeichnung nicht gespeichert, bitte zuerst speichern!!";
    const std::size_t first = Transcript().find(alert);
    ASSERT_NE(first, std::wstring::npos) << Transcript();
    // Searching on from first + 1 finds the second alert, one for each command typed.
    EXPECT_NE(Transcript().find(alert, first + 1), std::wstring::npos);
    // The workbook named after the new drawing's name ("Drawing1.dwg").
    std::wstring book = acDocManager->curDocument()->docTitle();
    book.replace(book.rfind(L".dwg"), 4, L".xls");
    // A search backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(book.rfind(L"Drawing", 0), 0u);
    // This line comes from CRVNOPENSTLFILE, which reports the failure after the alert; the list
    // command returns without a further message.
    EXPECT_NE(Transcript().find(L"Die Excel-Datei " + book + L" kann nicht geöffnet werden!"),
              std::wstring::npos)
        << Transcript();
    // The saved check comes before Start(), so the spreadsheet program has received no call.
    EXPECT_TRUE(Log().empty());
}

TEST_F(SheetlinkCommands, PositionListRowsFollowEachOtherOnTheSharedWorksheet) {
    Load();
    Drawing();
    Type({L"CRVNPOSLIST"});
    // The message belongs to configuration 2, which selects by Layer. The export goes on with the
    // other two, and the expected cells hold no row for POS 5.
    EXPECT_NE(Transcript().find(L"Attributsdefinitionen gehen noch nicht!!!"), std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(Drive('c') / "proj/Welle.xls"));
    // The rows keep the order of the references, not of the configurations: shaft, screw and shaft
    // alternate. RowOffset=2 puts the first one in row 2, and the tags POS, BEZ and NORM go to A,
    // B and C. The reference with POS 8 has no NORM, so C5 is missing.
    const std::vector<std::wstring> expected{L"Positionsliste!A1=Pos", L"Positionsliste!A2=1",
                                             L"Positionsliste!B2=Welle", L"Positionsliste!C2=DIN 1",
                                             L"Positionsliste!A3=2", L"Positionsliste!B3=Schraube",
                                             L"Positionsliste!C3=ISO 4017", L"Positionsliste!A4=3",
                                             L"Positionsliste!B4=Welle", L"Positionsliste!C4=DIN 1",
                                             // the reference inside the inserted BAUGRUPPE
                                             L"Positionsliste!A5=8", L"Positionsliste!B5=verschachtelt"};
    // The cells are read from the file on disk, so the open workbook has to be saved first.
    SaveWorkbooks();
    EXPECT_EQ(Cells("proj/Welle.xls"), expected);

    // Again: the same cells over the first run's, the workbook found open.
    Type({L"CRVNPOSLIST"});
    SaveWorkbooks();
    // Equal cells show that a run starts at its RowOffset again and does not append to the earlier
    // rows.
    EXPECT_EQ(Cells("proj/Welle.xls"), expected);
    // One Add over two runs and no Open: the second run took the workbook that was still open.
    EXPECT_EQ(LogLines(L"Workbooks.Add").size(), 1u);
    EXPECT_TRUE(LogLines(L"Workbooks.Open").empty());
    for (auto& l : Log())
        std::wcerr << l << L"\n";
}

// DifferenceFields=BEZ,NORM decides which references are alike, and the sum of their ANZ goes to
// column C, as SumRow says. The screw keeps its 4, and the nested shaft without ANZ counts as 1.
// The heading in A1 of the other worksheet comes from the template.
TEST_F(SheetlinkCommands, PartListGroupsWithQuantities) {
    Load();
    Drawing();
    Type({L"CRVNPARTLIST"});
    SaveWorkbooks();
    EXPECT_EQ(
        Cells("proj/Welle.xls"),
        (std::vector<std::wstring>{L"Positionsliste!A1=Pos", L"Stückliste!A2=Welle", L"Stückliste!B2=DIN 1",
                                   L"Stückliste!C2=3", L"Stückliste!A3=Schraube", L"Stückliste!B3=ISO 4017",
                                   L"Stückliste!C3=4", L"Stückliste!A4=verschachtelt", L"Stückliste!C4=1"}));
    // The quantities are numbers, the texts stay texts.
    std::vector<office::Sheet> sheets;
    std::wstring why;
    ASSERT_TRUE(office::LoadWorkbook(Drive('c') / "proj/Welle.xls", sheets, why)) << why;
    // A cell may be a number exactly when it is in the third column of the part list; quantities
    // stored as text and texts turned into numbers both fail here.
    for (const office::Sheet& sheet : sheets)
        for (const auto& [at, cell] : sheet.cells)
            EXPECT_EQ(cell.number, sheet.name == L"Stückliste" && at.second == 3)
                << sheet.name << L" " << at.first << L"," << at.second;
    // CRVNOPENSTLFILE finds the workbook open and writes nothing.
    const std::size_t cells = LogLines(L"Range.Item").size();
    Type({L"CRVNOPENSTLFILE"});
    EXPECT_EQ(LogLines(L"Range.Item").size(), cells);
    EXPECT_EQ(Transcript().find(L"kann nicht geöffnet werden"), std::wstring::npos);
}

TEST_F(SheetlinkCommands, RowOffsetZeroIsReportedOncePerWorksheetAndRun) {
    std::string ini = kIni;
    // "RowOffset=2" is 11 characters long. The first replacement changes the section of the
    // position list, so the same search then finds the one of the part list.
    ini.replace(ini.find("RowOffset=2"), 11, "RowOffset=0");
    // Text without a leading number has to act like 0, and the same message is expected for both
    // worksheets.
    ini.replace(ini.find("RowOffset=2"), 11, "RowOffset=x");
    Load(ini.c_str());
    Drawing();
    Type({L"CRVNPOSLIST", L"CRVNPARTLIST"});
    for (const wchar_t* sheet : {L"Positionsliste", L"Stückliste"}) {
        const std::wstring message = L"\nZeile 0 der Tabelle " + std::wstring(sheet) +
                                     L" wird nicht beschrieben (RowOffset fehlt oder ist 0).\n";
        const std::size_t at = Transcript().find(message);
        ASSERT_NE(at, std::wstring::npos) << Transcript();
        // Two configurations write to each worksheet, yet the message may not come a second time.
        EXPECT_EQ(Transcript().find(message, at + 1), std::wstring::npos);
    }
    // With offset 0 the first row would be row 0, which does not exist. In the position list POS 1
    // is dropped, POS 2 lands in row 1 over the heading "Pos", and POS 3 and 8 follow in rows 2
    // and 3. In the part list the shaft is dropped and the screw takes row 1.
    SaveWorkbooks();
    // The first reference of each list is lost, the others keep their rows.
    EXPECT_EQ(Cells("proj/Welle.xls"),
              (std::vector<std::wstring>{
                  L"Positionsliste!A1=2", L"Positionsliste!B1=Schraube", L"Positionsliste!C1=ISO 4017",
                  L"Positionsliste!A2=3", L"Positionsliste!B2=Welle", L"Positionsliste!C2=DIN 1",
                  L"Positionsliste!A3=8", L"Positionsliste!B3=verschachtelt", L"Stückliste!A1=Schraube",
                  L"Stückliste!B1=ISO 4017", L"Stückliste!C1=4", L"Stückliste!A2=verschachtelt",
                  L"Stückliste!C2=1"}));
}

TEST_F(SheetlinkCommands, ListsThatMatchNothingSaySoInOneLine) {
    Load();
    // The name fits the value of configuration 2 but not its Layer condition. Together with RAHMEN
    // that makes the two references counted in the message.
    Insert(L"NOTIZ", {{L"POS", L"5"}});
    Insert(L"RAHMEN", {});
    Type({L"SAVEAS", L"C:\\proj\\Leer.dwg", L"CRVNPOSLIST", L"CRVNPARTLIST"});
    const std::wstring line = L"\n2 Blockreferenzen untersucht, keine passt zur Konfiguration in "
                              L"C:\\WexmoorSheetlink.ini: nichts exportiert.\n";
    const std::size_t first = Transcript().find(line);
    ASSERT_NE(first, std::wstring::npos) << Transcript();
    EXPECT_NE(Transcript().find(line, first + 1), std::wstring::npos) << "the part list says it too";
    // ListMatchesAny ends the command before a connection is made, so neither cells nor a workbook
    // are asked for.
    EXPECT_TRUE(LogLines(L"Range.Item").empty());
    // No workbook is made for nothing.
    EXPECT_TRUE(LogLines(L"Workbooks.Add").empty());
    // Saving first would bring a workbook that was open by mistake to disk, where the next check
    // finds it.
    SaveWorkbooks();
    EXPECT_FALSE(std::filesystem::exists(Drive('c') / "proj/Leer.xls"));
}

// The installed configuration lists the suite's own part blocks: the
// variant parts and the balloons.
TEST_F(SheetlinkCommands, InstalledConfigurationListsTheSuitesParts) {
    const std::filesystem::path acad = std::filesystem::path(SHEETLINK_INSTALL_DIR) / "acad";
    std::ifstream in(acad / "WexmoorSheetlink.ini", std::ios::binary);
    // Read as raw bytes in binary mode, so that the umlauts reach Load() in the file's own
    // encoding.
    const std::string ini{std::istreambuf_iterator<char>(in), {}};
    const std::filesystem::path installed = Drive('c') / "Program Files/Wexmoor/Corvane 2024/acad";
    std::filesystem::create_directories(installed);
    // The template is put in the installation folder on the simulated drive; the headings expected
    // in row 1 come from it.
    std::filesystem::copy_file(acad / "WexmoorSheetlink.xltx", installed / "WexmoorSheetlink.xltx");
    Load(ini.c_str());
    const Attributes m8 = {
        {L"BEZEICHNUNG", L"Sechskantschraube"}, {L"GRÖßE", L"M8x40"}, {L"NORM", L"ISO 4017"}};
    Insert(L"$KELMON000001", m8);
    // Two different block names with the same attributes: the part list must group them by their
    // texts and show the quantity 2.
    Insert(L"$KELMON000002", m8);
    // Differs from the others in GRÖßE alone, which is enough for a row of its own with quantity
    // 1.
    Insert(L"$KELMON000003",
           {{L"BEZEICHNUNG", L"Sechskantschraube"}, {L"GRÖßE", L"M10x40"}, {L"NORM", L"ISO 4017"}});
    // The balloon brings its own quantity: CV_POS_MENGE 2 appears in D5 of the position list and
    // in C4 of the part list, next to the article number.
    Insert(L"CV_POSNR1_0",
           {{L"CV_POS1", L"1"}, {L"CV_POS_ARTNR", L"$KELMON000001"}, {L"CV_POS_MENGE", L"2"}});
    Type({L"SAVEAS", L"C:\\proj\\Teile.dwg", L"CRVNPOSLIST", L"CRVNPARTLIST"});
    EXPECT_EQ(Transcript().find(L"keine passt"), std::wstring::npos) << Transcript();
    SaveWorkbooks();
    // The template's headings, then the rows: three parts and a balloon one
    // each in the position list; alike parts counted and the balloon by its
    // number in the part list.
    EXPECT_EQ(Cells("proj/Teile.xls"), (std::vector<std::wstring>{L"Positionsliste!A1=Pos.",
                                                                  L"Positionsliste!B1=Benennung",
                                                                  L"Positionsliste!C1=Norm",
                                                                  L"Positionsliste!D1=Menge",
                                                                  L"Positionsliste!E1=Größe",
                                                                  L"Positionsliste!F1=Artikelnummer",
                                                                  L"Positionsliste!G1=Werkstoff",
                                                                  L"Positionsliste!B2=Sechskantschraube",
                                                                  L"Positionsliste!C2=ISO 4017",
                                                                  L"Positionsliste!E2=M8x40",
                                                                  L"Positionsliste!B3=Sechskantschraube",
                                                                  L"Positionsliste!C3=ISO 4017",
                                                                  L"Positionsliste!E3=M8x40",
                                                                  L"Positionsliste!B4=Sechskantschraube",
                                                                  L"Positionsliste!C4=ISO 4017",
                                                                  L"Positionsliste!E4=M10x40",
                                                                  L"Positionsliste!A5=1",
                                                                  L"Positionsliste!D5=2",
                                                                  L"Positionsliste!F5=$KELMON000001",
                                                                  L"Stückliste!A1=Benennung",
                                                                  L"Stückliste!B1=Norm",
                                                                  L"Stückliste!C1=Menge",
                                                                  L"Stückliste!D1=Größe",
                                                                  L"Stückliste!E1=Artikelnummer",
                                                                  L"Stückliste!F1=Werkstoff",
                                                                  L"Stückliste!A2=Sechskantschraube",
                                                                  L"Stückliste!B2=ISO 4017",
                                                                  L"Stückliste!C2=2",
                                                                  L"Stückliste!D2=M8x40",
                                                                  L"Stückliste!A3=Sechskantschraube",
                                                                  L"Stückliste!B3=ISO 4017",
                                                                  L"Stückliste!C3=1",
                                                                  L"Stückliste!D3=M10x40",
                                                                  L"Stückliste!C4=2",
                                                                  L"Stückliste!E4=$KELMON000001"}));
}

TEST_F(SheetlinkCommands, MissingIniIsReportedAtLoadAndTheCommandsWriteNothing) {
    Load(nullptr);
    // Checked before a command is typed, so the message can stem only from loading.
    EXPECT_NE(Transcript().find(L"Kann die Konfigurationsdatei WexmoorSheetlink.ini! nicht finden"),
              std::wstring::npos);
    Drawing();
    Type({L"CRVNPOSLIST", L"CRVNPARTLIST"});
    // Without an INI file there are no configurations, so even the matching shafts and screws of
    // the drawing lead to no cell access.
    EXPECT_TRUE(LogLines(L"Range.Item").empty());
}

TEST_F(SheetlinkCommands, DefaultTemplateIsNoFileSoNoWorkbookIsMade) {
    // No ExcelTemplate key, so the name falls back to "Arbeitsmappe". The shafts match, which
    // takes the command past ListMatchesAny and on to the opening of the workbook; section P need
    // not exist for that.
    Load("[Difference]\nName0=Wellen\nAttribute0=BlockName\nValue0=WELLE*\nConfiguration0_PosList=P\n");
    Drawing();
    Type({L"CRVNPOSLIST"});
    EXPECT_NE(Transcript().find(L"Die Excel-Vorlage Arbeitsmappe existiert nicht."), std::wstring::npos);
    EXPECT_TRUE(LogLines(L"Range.Item").empty());
    EXPECT_FALSE(std::filesystem::exists(Drive('c') / "proj/Welle.xls"));
    // The open command does not look for matches. It fails at the same template and adds its own
    // line, now with the full path because the drawing is saved.
    Type({L"CRVNOPENSTLFILE"});
    EXPECT_NE(Transcript().find(L"Die Excel-Datei C:\\proj\\Welle.xls kann nicht geöffnet werden!"),
              std::wstring::npos);
}

TEST_F(SheetlinkCommands, FrameRegistersCommandsAndKeepsRecordsPerDocument) {
    Load();
    ASSERT_NE(SheetlinkDataManager(), nullptr);
    AcApDocument* doc = acDocManager->curDocument();
    // Asking for the record of a document creates it, hence the size of 1 on the next line.
    SheetlinkDataManager()->docData(doc);
    EXPECT_EQ(SheetlinkDataManager()->size(), 1u);
    // Closing the document has to drop its record without a call from the module's commands.
    acDocManager->closeDocument(doc);
    EXPECT_EQ(SheetlinkDataManager()->size(), 0u);
    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"WexmoorSheetlink24"));
    // The unload resets the manager, so the accessor returns null and not a pointer to a destroyed
    // object.
    EXPECT_EQ(SheetlinkDataManager(), nullptr);
    // The only document was closed above; the next command needs a new one to be typed into.
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    Type({L"CRVNPOSLIST"});
    // The unload removed the command group, so the host no longer knows the name.
    EXPECT_NE(Transcript().find(L"Unknown command"), std::wstring::npos) << Transcript();
}

} // namespace command_tests
