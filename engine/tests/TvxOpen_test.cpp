// TVXOPEN opens a Tarvix drawing as a new drawing made from the conversion
// template, with the header check's alerts and the report in the current
// folder; the engine's unload leaves the default conversion settings behind.
#include <filesystem>
#include <fstream>

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "engine/core/CommandDispatcher.h"
#include "EngineFixture.h"
#include "TvxFixture.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"
#include "ed/SupportPath.h"
#include "install/CorvaneInstall.h"
#include "win/Registry.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

const std::wstring kTreeRoot = L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG";

class TvxOpen : public EngineTest {
protected:
    // The conversion template lies in the installation's support folder.
    void SetUp() override {
        EngineTest::SetUp();
        ed::supportPath().push_back(cvinstall::SupportFolder());
    }
    void TearDown() override {
        ed::supportPath().pop_back();
        EngineTest::TearDown();
    }
    // Writes a Tarvix file (Windows name) from a header and element records.
    static void WriteDrawing(const std::wstring& name, const tvxtest::Header& header, tvxtest::Writer& w) {
        const std::filesystem::path path = win::MapPath(name);
        std::filesystem::create_directories(path.parent_path());
        const std::vector<std::uint8_t> bytes = w.File(header);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    int ModelSpaceCount() const {
        AcDbBlockTable* table = nullptr;
        Db()->getBlockTable(table, AcDb::kForRead);
        AcDbBlockTableRecord* space = nullptr;
        table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
        table->close();
        int n = 0;
        AcDbBlockTableRecordIterator* it = nullptr;
        space->newIterator(it);
        for (; !it->done(); it->step())
            ++n;
        delete it;
        space->close();
        return n;
    }
    static std::string Report() {
        std::string bytes;
        if (FILE* f = _wfopen(L"tvxconv.txt", L"rb")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            std::fclose(f);
        }
        return bytes;
    }
};

TEST_F(TvxOpen, OpensANewDrawingWithReport) {
    tvxtest::Writer w = tvxtest::ElementWriter(607);
    w.Line({.id = 1}, 0, 0, 10, 0, 11, {.pen = 1});
    w.Line({.id = 2}, 0, 0, 0, 10, 31, {.pen = 2});
    w.Group({.id = 3}, 0, 0, 5, 5);
    w.Arc({.id = 4}, 1, 1, 2, 0, 1);
    w.EndList();
    w.EndList();
    WriteDrawing(L"c:\\zeichnungen\\welle.tvx", tvxtest::Header{}, w);
    AcApDocument* before = acDocManager->curDocument();
    Run(L"TVXOPEN", {L"c:\\zeichnungen\\welle.tvx"});
    // The host makes the new drawing once the command has ended.
    acDocManager->runApplicationContextQueue();
    ASSERT_NE(acDocManager->curDocument(), before) << Transcript();
    // Two lines and the arc, and the origin mark of the group the Tarvix
    // group became.
    EXPECT_EQ(ModelSpaceCount(), 4);
    const std::string report = Report();
    EXPECT_EQ(report.rfind("Tarvix-Zeichnung: c:\\zeichnungen\\welle.tvx\r\n", 0), 0u) << report;
    EXPECT_NE(report.find("Linien\t\t2\t0\tTangenten: 1\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Gruppen\t\t1\t0\tLeer: 0\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Einlesen der Tarvix Zeichnung:"), std::string::npos) << report;
}

TEST_F(TvxOpen, BadFilesAlertAndLeaveTheDrawingAlone) {
    tvxtest::Header notTarvix;
    notTarvix.title = "Something else";
    tvxtest::Writer w = tvxtest::ElementWriter(607);
    w.Line({.id = 1}, 0, 0, 10, 0);
    WriteDrawing(L"c:\\zeichnungen\\fremd.tvx", notTarvix, w);
    Run(L"TVXOPEN", {L"c:\\zeichnungen\\fremd.tvx"});
    EXPECT_EQ(Count(L"Huhu Die Datei ist keine Tarvix Zeichnung:\nc:\\zeichnungen\\fremd.tvx\nerrno = -3"),
              1);

    Run(L"TVXOPEN", {L"c:\\zeichnungen\\fehlt.tvx"});
    EXPECT_EQ(Count(L"Die Tarvix Zeichnung kann nicht ge\u00f6ffnet werden:\nc:\\zeichnungen\\fehlt.tvx\nDie "
                    L"Datei wurde "
                    L"nicht gefunden."),
              1);

    tvxtest::Header badOrigin;
    badOrigin.origin = "x";
    WriteDrawing(L"c:\\zeichnungen\\kaputt.tvx", badOrigin, w);
    Run(L"TVXOPEN", {L"c:\\zeichnungen\\kaputt.tvx"});
    acDocManager->runApplicationContextQueue();
    EXPECT_EQ(Count(L"TVX-Model c:\\zeichnungen\\kaputt.tvx\nkann nicht ge\u00f6ffnet werden.\nerrno = -6"),
              1);

    // A cancelled prompt ends quietly.
    Run(L"TVXOPEN", {L"^C"});
    EXPECT_EQ(ModelSpaceCount(), 0);
    EXPECT_TRUE(Report().empty());
}

TEST_F(TvxOpen, TheDefaultsAreWrittenWhenTheModuleLoadsOnAFreshRoot) {
    // The first session converts as every later one: the tree is there as
    // soon as the module is loaded, and stays after it is unloaded.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kTreeRoot + L"\\Linestyle").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"drafter24"));
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kTreeRoot + L"\\Linestyle").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
