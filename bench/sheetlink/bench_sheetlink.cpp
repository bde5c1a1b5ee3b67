// The spreadsheet export over 10k block references with four attributes in
// 1k groups of alike references: the part list's grouping alone (a hash from
// key to row, so it grows with the references, not references x rows), and
// both lists written cell by cell into the stand-in spreadsheet program.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ExcelConnection.h"
#include "ExcelData.h"
#include "ListExport.h"
#include "SheetlinkConfig.h"
#include "com/ObjBase.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "office/OfficePrograms.h"
#include "win/WinPath.h"

namespace {

// Reference i gets group i % kGroups, so every group holds kReferences / kGroups = 10 alike
// references: 7, 1007, 2007 and so on up to 9007 share group 7.
constexpr int kReferences = 10000;
constexpr int kGroups = 1000;

// The names here must agree with what Machine draws: TEIL* has to match the block name TEIL_A, and
// POS, BEZ, NORM and ANZ are the attribute tags put on each reference. Configuration0_PosList and
// Configuration0_PartList name the sections [Pos] and [Part] further down.
const char* kIni =
    "[Difference]\n"
    "Name0=Teile\nAttribute0=BlockName\nValue0=TEIL*\n"
    "Configuration0_PosList=Pos\nConfiguration0_PartList=Part\n"
    "[Pos]\nRowOffset=2\nA=POS\nB=BEZ\nC=NORM\nD=ANZ\n"
    "[Part]\nRowOffset=2\nA=BEZ\nB=NORM\nSumAttribute=ANZ\nSumRow=C\nDifferenceFields=BEZ,NORM\n";

// The shared fixture: a temporary folder, the spreadsheet program, the parsed configuration and
// the filled drawing. The constructor returns early when the folder or the spreadsheet program
// can't be had, so callers must check m_ready before touching m_config or m_ids.
class Machine {
public:
    Machine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
        if (!::mkdtemp(pattern.data())) return;
        m_folder = pattern;
        win::ResetForTests(pattern);
        std::error_code ec;
        // BM_Export opens its workbook in this folder.
        std::filesystem::create_directories(win::MapPath(L"C:\\bench"), ec);
        CoInitialize(nullptr);
        office::RegisterOfficePrograms();
        if (FAILED(office::InstallSpreadsheet())) return;
        m_config = CSheetlinkConfig::FromText(kIni);
        acDocManager->newDocument();
        AcDbDatabase* db = acDocManager->curDocument()->database();
        // Off before the drawing is filled, so that the setup does not pile up undo records for
        // 10000 references.
        db->disableUndoRecording(true);
        AcDbBlockTable* table = nullptr;
        db->getBlockTable(table, AcDb::kForWrite);
        auto* part = new AcDbBlockTableRecord;
        part->setName(L"TEIL_A");
        AcDbObjectId block;
        table->add(block, part);
        part->close();
        table->close();
        AcDbBlockTableRecord* ms = nullptr;
        acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
        for (int i = 0; i < kReferences; ++i) {
            auto* ref = new AcDbBlockReference(AcGePoint3d(i, 0, 0), block);
            AcDbObjectId id;
            ms->appendAcDbEntity(id, ref);
            // For i = 1234 the group is "234": BEZ is "Teil 234" and NORM "DIN 234", shared with
            // nine others, while POS is "1235" and unique.
            const std::wstring group = std::to_wstring(i % kGroups);
            const std::pair<const wchar_t*, std::wstring> attributes[] = {{L"POS", std::to_wstring(i + 1)},
                                                                          {L"BEZ", L"Teil " + group},
                                                                          {L"NORM", L"DIN " + group},
                                                                          {L"ANZ", L"2"}};
            for (const auto& [tag, text] : attributes) {
                auto* attribute = new AcDbAttribute(AcGePoint3d(), text.c_str(), tag);
                ref->appendAttribute(attribute);
                // Appending leaves the attribute open; it is closed here, and its reference after
                // the last attribute.
                attribute->close();
            }
            ref->close();
            m_ids.append(id);
        }
        ms->close();
        // Set last, so it is true only when every step above was reached.
        m_ready = true;
    }
    ~Machine() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }

    bool m_ready = false;
    std::unique_ptr<CSheetlinkConfig> m_config;
    AcDbObjectIdArray m_ids;

private:
    std::string m_folder;
};

// Built on the first call and shared by all benchmarks here. They call it ahead of their timing
// loop, so the setup is not measured.
Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_PartListGrouping(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.m_ready) return state.SkipWithError("no stand-in machine");
    const BlockConfigPartlist& config = *m.m_config->GetPartListConfigs()[0];
    for (auto _ : state) {
        // Fresh in each iteration, so that every pass groups from nothing instead of adding to the
        // previous rows. Opening and closing the references is part of the measured time.
        CExcelData data;
        for (int i = 0; i < m.m_ids.length(); ++i) {
            AcDbBlockReference* ref = nullptr;
            if (acdbOpenObject(ref, m.m_ids[i], AcDb::kForRead) != Acad::eOk) continue;
            data.AddBlockReference(config.GetWorksheet(), *ref, config);
            ref->close();
        }
        // Uses the result, so the compiler cannot drop the grouping as dead work.
        benchmark::DoNotOptimize(data.GetWorksheets().size());
    }
    state.SetItemsProcessed(state.iterations() * m.m_ids.length());
}
BENCHMARK(BM_PartListGrouping)->Unit(benchmark::kMillisecond);

// One export into the workbook beside a drawing, as a command runs it.
template <bool (*Export)(const CSheetlinkConfig&, const AcDbObjectIdArray&, CExcelConnection&)>
void BM_Export(benchmark::State& state) {
    Machine& m = TheMachine();
    if (!m.m_ready) return state.SkipWithError("no stand-in machine");
    for (auto _ : state) {
        // Starting the program, opening the workbook and releasing the connection are timed along
        // with the export.
        CExcelConnection connection;
        connection.InitCom();
        if (!connection.Start(true) || !connection.OpenWorkbook(L"C:\\bench\\Teile.xls"))
            return state.SkipWithError("the workbook cannot be opened");
        Export(*m.m_config, m.m_ids, connection);
        connection.Release();
    }
    // Counts references, not cells or rows, so the rates of both lists and of the grouping alone
    // can be compared.
    state.SetItemsProcessed(state.iterations() * m.m_ids.length());
}
// The export function is a template argument; Name replaces the template spelling in reports and
// filters.
BENCHMARK(BM_Export<ExportPositionList>)->Name("BM_PositionList")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<ExportPartList>)->Name("BM_PartList")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
