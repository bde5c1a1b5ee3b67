// A stand-in machine with the spreadsheet program installed, COM up, one new
// drawing and the user's answers queued; helpers build block references and
// read what the program logged and saved.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "OfficeTestFixture.h"
#include "SheetlinkTestKit.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "office/WorkbookFile.h"

class SheetlinkTest : public OfficeTest {
protected:
    using Attributes = std::vector<std::pair<const wchar_t*, const wchar_t*>>;

    void SetUp() override {
        OfficeTest::SetUp();
        ASSERT_EQ(office::InstallSpreadsheet(), S_OK);
        acDocManager->closeAll();
        ASSERT_NE(acDocManager->newDocument(), nullptr);
        ed::session().clearTranscript();
        ed::session().resetErrors();
        ed::session().pushInput(&m_input);
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        acDocManager->closeAll();
        OfficeTest::TearDown();
    }

    static AcDbDatabase* Db() { return acDocManager->curDocument()->database(); }
    static const std::wstring& Transcript() { return ed::session().transcript(); }
    static std::vector<std::wstring> Log() { return office::CallLog(office::Program::Spreadsheet); }
    // The log lines that start with `prefix`.
    static std::vector<std::wstring> LogLines(const std::wstring& prefix) {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : Log())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // The position of the first log line starting with `prefix` (the log's size when none).
    static std::size_t LogIndex(const std::wstring& prefix) {
        const std::vector<std::wstring> log = Log();
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return i;
        return log.size();
    }

    // A block definition of that name (made when missing).
    static AcDbObjectId Block(const wchar_t* name) {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        if (table->getAt(name, id) != Acad::eOk) {
            auto* record = new AcDbBlockTableRecord;
            record->setName(name);
            EXPECT_EQ(table->add(id, record), Acad::eOk);
            record->close();
        }
        table->close();
        return id;
    }
    // A reference to the named block with attributes, appended to `space`
    // (model space by default, else a block's name).
    static AcDbObjectId Insert(const wchar_t* block, const Attributes& attributes,
                               const wchar_t* space = ACDB_MODEL_SPACE,
                               AcDbBlockReference* reference = nullptr) {
        const AcDbObjectId blockId = Block(block);
        const AcDbObjectId owner = Block(space);
        AcDbBlockTableRecord* record = nullptr;
        EXPECT_EQ(acdbOpenObject(record, owner, AcDb::kForWrite), Acad::eOk);
        if (!reference) reference = new AcDbBlockReference;
        reference->setBlockTableRecord(blockId);
        AcDbObjectId id;
        EXPECT_EQ(record->appendAcDbEntity(id, reference), Acad::eOk);
        record->close();
        for (const auto& [tag, text] : attributes) {
            auto* attribute = new AcDbAttribute(AcGePoint3d(), text, tag);
            EXPECT_EQ(reference->appendAttribute(attribute), Acad::eOk);
            attribute->close();
        }
        reference->close();
        return id;
    }
    // Writes a file below the root's drive C ("proj/x.ini"); its Windows path.
    std::wstring WriteC(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path file = Drive('c') / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        std::string windows = "C:\\" + relative;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        return std::wstring(windows.begin(), windows.end());
    }
    // The cells of a saved workbook: "sheet!A1=text" each.
    std::vector<std::wstring> Cells(const std::string& relative) {
        std::vector<office::Sheet> sheets;
        std::wstring why;
        EXPECT_TRUE(office::LoadWorkbook(Drive('c') / relative, sheets, why)) << relative;
        std::vector<std::wstring> cells;
        for (const office::Sheet& sheet : sheets)
            for (const auto& [at, cell] : sheet.cells)
                cells.push_back(sheet.name + L"!" + office::ColumnLetters(at.second) +
                                std::to_wstring(at.first) + L"=" + cell.text.str());
        return cells;
    }

    // Runs typed entries (commands and answers) until the queue is empty.
    void Type(std::initializer_list<std::wstring> entries) {
        for (const std::wstring& e : entries)
            m_input.push(e);
        ed::session().runCommandLoop();
    }
    // Saves every open workbook, as the user does in the program.
    void SaveWorkbooks() {
        office::RegisterSpreadsheetCommands();
        Type({L"XLSAVE"});
    }

    ed::QueueInput m_input;
};
