// The part list's groups and quantities, and the workbook beside a drawing.
#include <gtest/gtest.h>

#include "ExcelData.h"
#include "SheetlinkTestKit.h"
#include "SheetlinkApp.h"

namespace partlist_tests {

// Block references, given as attribute maps, are folded into part list rows with quantities, and a
// drawing's path is turned into that of its workbook. Config supplies the settings the grouping
// tests share; the fields passed to it decide which references belong together. AddBlock adds a
// reference to a matching row or starts a new one, and the tests then read the rows back. The
// order of the calls matters: rows stand in order of first appearance, while their cells follow
// the latest reference.
BlockConfigPartlist Config(const wchar_t* fields, const wchar_t* sum = L"ANZ") {
    BlockConfigPartlist config(L"Teile", L"BlockName", L"*");
    config.SetDifferenceFields(fields);
    config.SetSumAttribute(sum);
    config.SetSumRow(L"D");
    config.SetRowOffset(2);
    config.SetColumn(L"BEZ", L"A");
    config.SetColumn(L"NORM", L"B");
    config.SetColumn(L"ANZ", L"C");
    config.SetColumn(L"NAME", L"A"); // two tags in one column
    return config;
}

// The search for a comma starts at the second character of what is left. "A,,B" is cut after A,
// and the rest ",B" begins with a comma that is therefore kept. A comma at the end leaves an empty
// last field.
TEST(SheetlinkPartList, DifferenceFieldsSplitAtCommas) {
    struct Case {
        const wchar_t* fields;
        std::vector<CString> split;
    } cases[] = {
        {L"BEZ,NORM", {L"BEZ", L"NORM"}},
        {L"BEZ", {L"BEZ"}},
        {L"BEZ,", {L"BEZ", L""}},
        {L",BEZ", {L",BEZ"}}, // a comma in front is no separator
        {L"A,,B", {L"A", L",B"}},
        {L"BEZ, NORM", {L"BEZ", L" NORM"}}, // not trimmed
        {L"", {L""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRowData::SplitFields(c.fields), c.split) << c.fields;

    // The entry with the empty tag makes that empty last field visible: "BEZ," looks up BEZ and
    // then the empty tag, giving "Welle,leer".
    const AttributeMap attributes{{L"BEZ", L"Welle"}, {L"NORM", L"DIN 1"}, {L"", L"leer"}};
    EXPECT_EQ(CRowData::BuildKey(L"BEZ,NORM", attributes), CString(L"Welle,DIN 1"));
    EXPECT_EQ(CRowData::BuildKey(L"NORM,X,BEZ", attributes), CString(L"DIN 1,Welle")); // no placeholder
    EXPECT_EQ(CRowData::BuildKey(L"X,Y", attributes), CString());
    EXPECT_EQ(CRowData::BuildKey(L"BEZ,", attributes), CString(L"Welle,leer"));
}

// A reference without the sum attribute counts as 1, one with it adds its leading number: 3 + 4 +
// 1 = 8, and 1 + 5 = 6 for "5 Stück". A text without a number adds 0, not 1. "X,Y" and an empty
// field list both lead to an empty key here, yet the first gives a row each and the second a
// single group.
TEST(SheetlinkPartList, GroupsAndQuantities) {
    struct Case {
        const char* what;
        const wchar_t* fields;
        std::vector<AttributeMap> references;
        std::vector<int> quantities;
    } cases[] = {
        {"two alike, no sum attribute", L"BEZ", {{{L"BEZ", L"Welle"}}, {{L"BEZ", L"Welle"}}}, {2}},
        {"3 + 4 + one without it",
         L"BEZ",
         {{{L"BEZ", L"Bolzen"}, {L"ANZ", L"3"}},
          {{L"BEZ", L"Bolzen"}, {L"ANZ", L"4"}},
          {{L"BEZ", L"Bolzen"}}},
         {8}},
        // A reference without the fields is no such part: it is not folded
        // into one row with every other (a title block, a balloon).
        {"no difference field present: a row each",
         L"X,Y",
         {{{L"BEZ", L"Welle"}}, {{L"BEZ", L"Mutter"}}, {}},
         {1, 1, 1}},
        {"no difference fields configured: one group",
         L"",
         {{{L"BEZ", L"Welle"}}, {{L"BEZ", L"Mutter"}}},
         {2}},
        {"groups in order of first appearance",
         L"BEZ,NORM",
         {{{L"BEZ", L"B"}, {L"NORM", L"1"}},
          {{L"BEZ", L"A"}, {L"NORM", L"1"}},
          {{L"BEZ", L"B"}, {L"NORM", L"2"}},
          {{L"BEZ", L"A"}, {L"NORM", L"1"}, {L"ANZ", L"5 Stück"}}},
         {1, 6, 1}},
        {"a sum text without a number adds 0", L"BEZ", {{{L"BEZ", L"S"}, {L"ANZ", L"viele"}}}, {0}},
    };
    for (const Case& c : cases) {
        const BlockConfigPartlist config = Config(c.fields);
        // Rows collect in the sheet, so each case needs a fresh one.
        CWorksheetData sheet;
        for (const AttributeMap& attributes : c.references)
            sheet.AddBlock(config, attributes);
        std::vector<int> quantities;
        for (const CRowData& row : sheet.GetRows())
            quantities.push_back(row.GetQuantity());
        EXPECT_EQ(quantities, c.quantities) << c.what;
    }
}

TEST(SheetlinkPartList, RowCellsFollowTheLatestReferenceOfTheGroup) {
    const BlockConfigPartlist config = Config(L"NORM");
    CWorksheetData sheet;
    sheet.AddBlock(config, {{L"BEZ", L"Welle"}, {L"NORM", L"DIN 1"}, {L"ANZ", L"2"}});
    sheet.AddBlock(config, {{L"BEZ", L"Achse"}, {L"NORM", L"DIN 1"}});
    sheet.AddBlock(config, {{L"BEZ", L"Welle"}, {L"NAME", L"Name"}, {L"NORM", L"DIN 1"}});
    ASSERT_EQ(sheet.GetRows().size(), 1u);
    // Read before the next AddBlock, which can add rows; the later checks fetch the rows again
    // instead of keeping this reference.
    const CRowData& row = sheet.GetRows()[0];
    // The sum attribute gets no cell of its own; NAME comes after BEZ in tag
    // order and takes the column they share.
    const std::map<CString, CString> cells{{L"A", L"Name"}, {L"B", L"DIN 1"}};
    // Comparing the whole map also proves that nothing was put in C, the column set for ANZ, or in
    // D, where the quantity goes. The quantity is 2 + 1 + 1 = 4.
    EXPECT_EQ(row.GetCells(), cells);
    EXPECT_EQ(row.GetQuantity(), 4);
    EXPECT_EQ(row.GetQuantityColumn(), CString(L"D"));
    EXPECT_EQ(row.GetRowOffset(), 2);

    // Two configurations on one worksheet: each row keeps its own fields.
    BlockConfigPartlist byName = Config(L"BEZ");
    // The key text "DIN 1" equals that of the first row, but that row compares NORM, which this
    // reference lacks. It starts a second row, keyed by BEZ.
    sheet.AddBlock(byName, {{L"BEZ", L"DIN 1"}});
    sheet.AddBlock(byName, {{L"BEZ", L"Mutter"}, {L"NORM", L"DIN 1"}}); // joins the row of NORM "DIN 1"
    ASSERT_EQ(sheet.GetRows().size(), 2u);
    // The first row tests a reference with its own field NORM, whatever the configuration passed
    // in says, so Mutter joins it and 4 becomes 5.
    EXPECT_EQ(sheet.GetRows()[0].GetQuantity(), 5);
    EXPECT_EQ(sheet.GetRows()[1].GetKey(), CString(L"DIN 1"));
}

// Each addend fits an int, but the second already brings the sum to 4000000000. The quantity stops
// at the highest int and stays there on the third instead of wrapping to a negative number.
TEST(SheetlinkPartList, QuantityHeldWithinRange) {
    const BlockConfigPartlist config = Config(L"BEZ");
    CWorksheetData sheet;
    for (int i = 0; i < 3; ++i)
        sheet.AddBlock(config, {{L"BEZ", L"x"}, {L"ANZ", L"2000000000"}});
    EXPECT_EQ(sheet.GetRows()[0].GetQuantity(), 2147483647);
}

// The extension is what follows the last dot of the file name, whatever its length. A dot in a
// folder name does not count, so "Teile.v2\Welle" keeps its folder and just gains ".xls", and
// "Welle.1.dwg" loses no more than ".dwg". Forward slashes separate folders too and stay as they
// are.
TEST(SheetlinkFrame, WorkbookBesideTheDrawing) {
    struct Case {
        const wchar_t* drawing;
        const wchar_t* workbook;
    } cases[] = {
        {L"C:\\Parts\\Shaft.dwg", L"C:\\Parts\\Shaft.xls"},
        {L"C:\\Parts\\Shaft", L"C:\\Parts\\Shaft.xls"},
        {L"C:\\Parts\\Shaft.DWG", L"C:\\Parts\\Shaft.xls"},
        {L"C:\\Parts\\Shaft.drawing", L"C:\\Parts\\Shaft.xls"},
        {L"C:\\Teile.v2\\Welle", L"C:\\Teile.v2\\Welle.xls"},
        {L"C:\\Teile\\Welle.1.dwg", L"C:\\Teile\\Welle.1.xls"},
        {L"C:/proj/Welle.dwg", L"C:/proj/Welle.xls"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWorkbookPath(c.drawing), CString(c.workbook)) << c.drawing;
}

} // namespace partlist_tests
