// The workbook reader on files that are no good workbooks: refused with a
// reason, never a crash; what can be read of a sheet is read.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "office/WorkbookFile.h"
#include "testsupport/TempRoot.h"

namespace workbook_tests {

const char* kRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Blatt" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* kWorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// A zip of the named parts, as bytes.
std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(src);
    zip_t* zip = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : parts) {
        zip_source_t* part = zip_source_buffer(zip, text.data(), text.size(), 0);
        zip_file_add(zip, name.c_str(), part, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);
    std::vector<std::uint8_t> bytes;
    zip_stat_t st;
    if (zip_source_stat(src, &st) == 0 && zip_source_open(src) == 0) {
        bytes.resize(st.size);
        zip_source_read(src, bytes.data(), st.size);
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&error);
    return bytes;
}

TEST(WorkbookFile, BrokenFilesAreRefused) {
    const std::string bytes = "PK\x03\x04 but nothing else";
    const std::vector<std::vector<std::uint8_t>> cases = {
        {bytes.begin(), bytes.end()},
        {},
        Zip({{"readme.txt", "no workbook"}}),
        Zip({{"_rels/.rels", kRels}, {"xl/workbook.xml", "<workbook><sheets>"}}),
        Zip({{"_rels/.rels", kRels}, {"xl/workbook.xml", kWorkbook}}), // the sheet's part is missing
        Zip({{"_rels/.rels", kRels},
             {"xl/workbook.xml", "<workbook><sheets/></workbook>"},
             {"xl/_rels/workbook.xml.rels", kWorkbookRels}}),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<office::Sheet> sheets;
        std::wstring error;
        EXPECT_FALSE(office::LoadWorkbookBytes(cases[i], sheets, error)) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
}

// A sheet whose texts are in shared strings that cannot be read (damaged, or
// more than the reader takes) is not read without them: a save would drop them.
TEST(WorkbookFile, UnreadableSharedStringsRefuseTheFile) {
    const std::string sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)";
    std::string many = "<sst>";
    for (std::size_t i = 0; i < office::kMaxPartTags; ++i)
        many += "<si/>";
    many += "</sst>";
    for (const std::string& strings : {std::string("<sst><si><t>erste</t></si>"), many}) {
        std::vector<office::Sheet> sheets;
        std::wstring error;
        EXPECT_FALSE(office::LoadWorkbookBytes(Zip({{"_rels/.rels", kRels},
                                                    {"xl/workbook.xml", kWorkbook},
                                                    {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                                                    {"xl/worksheets/sheet1.xml", sheet},
                                                    {"xl/sharedStrings.xml", strings}}),
                                               sheets, error));
        EXPECT_EQ(error, L"The texts of the file cannot be read");
        EXPECT_TRUE(sheets.empty());
    }
}

TEST(WorkbookFile, CellsOutsideTheSheetAndBadReferencesAreLeftOut) {
    const std::string sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>99</v></c><c r="ZZZZ1"><v>5</v></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a_x0001_b</t></is></c><c><v>7</v></c><c r="XFE2"><v>1</v></c></row>)"
        R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row></sheetData></worksheet>)";
    const std::string strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                R"(<si><t>erste</t></si><si><r><t>zwei</t></r><r><t>te</t></r></si></sst>)";
    std::vector<office::Sheet> sheets;
    std::wstring error;
    ASSERT_TRUE(office::LoadWorkbookBytes(Zip({{"_rels/.rels", kRels},
                                               {"xl/workbook.xml", kWorkbook},
                                               {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                                               {"xl/worksheets/sheet1.xml", sheet},
                                               {"xl/sharedStrings.xml", strings}}),
                                          sheets, error))
        << std::string(error.begin(), error.end());
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, L"Blatt");
    std::vector<std::wstring> cells;
    for (const auto& [at, cell] : sheets[0].cells)
        cells.push_back(office::ColumnLetters(at.second) + std::to_wstring(at.first) + L"=" +
                        cell.text.str());
    // B1 names a shared string that is not there: an empty cell.
    EXPECT_EQ(cells, (std::vector<std::wstring>{L"A1=zweite",
                                                L"A2=a\x01"
                                                L"b",
                                                L"B2=7"}));
}

// Files that would take far more memory than their size: cells that show one
// large shared string refer to it, and a sheet or a file beyond what the
// reader takes is refused.
TEST(WorkbookFile, FilesDoNotAmplifyIntoMemory) {
    const std::string large(18000, 'x');
    std::string sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1">)";
    for (int i = 0; i < 16; ++i)
        sheet += R"(<c t="s"><v>0</v></c>)";
    sheet += "</row></sheetData></worksheet>";
    const std::string strings =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" + large +
        "</t></si></sst>";
    auto book = [](const std::string& sheetXml, const std::string& sst) {
        return Zip({{"_rels/.rels", kRels},
                    {"xl/workbook.xml", kWorkbook},
                    {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                    {"xl/worksheets/sheet1.xml", sheetXml},
                    {"xl/sharedStrings.xml", sst}});
    };
    std::vector<office::Sheet> sheets;
    std::wstring error;
    ASSERT_TRUE(office::LoadWorkbookBytes(book(sheet, strings), sheets, error));
    ASSERT_EQ(sheets[0].cells.size(), 16u);
    const office::CellText& first = sheets[0].cells.begin()->second.text;
    EXPECT_EQ(first.size(), large.size());
    for (const auto& [at, cell] : sheets[0].cells)
        EXPECT_TRUE(cell.text.SharesWith(first)) << at.second;

    const std::string head =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1">)";
    const std::string tail = "</row></sheetData></worksheet>";
    std::string empties = head;
    for (std::size_t i = 0; i <= office::kMaxPartTags; ++i)
        empties += "<c/>";
    EXPECT_FALSE(office::LoadWorkbookBytes(book(empties + tail, strings), sheets, error));
    EXPECT_TRUE(sheets.empty());

    std::string many =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (std::size_t row = 1; row <= office::kMaxFileCells / 4 + 1; ++row) {
        many += "<row>";
        for (int c = 0; c < 4; ++c)
            many += R"(<c t="s"><v>0</v></c>)";
        many += "</row>";
    }
    many += "</sheetData></worksheet>";
    EXPECT_FALSE(office::LoadWorkbookBytes(book(many, strings), sheets, error));
    EXPECT_EQ(error, L"The file holds more cells than can be read");
}

TEST(WorkbookFile, ColumnLetters) {
    struct Case {
        const wchar_t* letters;
        long number;
        const wchar_t* back; // the letters written for the number
    } cases[] = {{L"A", 1, L"A"},  {L"z", 26, L"Z"}, {L"AA", 27, L"AA"}, {L"XFD", 16384, L"XFD"},
                 {L"XFE", 0, L""}, {L"", 0, L""},    {L"A1", 0, L""},    {L"ABCD", 0, L""}};
    for (const Case& c : cases) {
        EXPECT_EQ(office::ColumnNumber(c.letters), c.number) << c.letters;
        EXPECT_EQ(office::ColumnLetters(c.number), c.back) << c.letters;
    }
}

} // namespace workbook_tests
