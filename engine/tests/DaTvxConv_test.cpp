// The foreign drawing service: its codes, the names it derives, opening into
// the current drawing with the automatic save, and symbol insertion.
#include <filesystem>
#include <fstream>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/direct/DaTvxConv.h"
#include "EngineFixture.h"
#include "TvxFixture.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "ed/SupportPath.h"
#include "install/CorvaneInstall.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

// Feeds the foreign drawing service in slot 1 with small files and checks what reaches model
// space, the disk and the transcript. WriteSquare builds a file and WriteDrawing stores it; then
// code 3 opens it into the current drawing or code 1 inserts it as a symbol. File names are
// Windows paths, which have to go through win::MapPath before std::filesystem can use them. The
// automatic save is controlled by registry values that SetUserInt writes, and these must be set
// before Execute.
class TvxService : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ed::supportPath().push_back(cvinstall::SupportFolder());
    }
    void TearDown() override {
        // Removes the last entry, which is the one from SetUp only if a test leaves the path as
        // long as it found it.
        ed::supportPath().pop_back();
        EngineTest::TearDown();
    }
    // The checked cast gives null if slot 1 holds another type, and the first test looks for that.
    DaTvxConv* Service() { return dynamic_cast<DaTvxConv*>(Dispatcher()->GetService(1)); }
    // The name needs a folder part, which is created if it is missing. Binary mode keeps bytes
    // that look like line ends unchanged. The stream is a temporary, so the file is closed and
    // complete when the function returns.
    static void WriteDrawing(const std::wstring& name, tvxtest::Writer& w,
                             const tvxtest::Header& header = tvxtest::Header{}) {
        const std::filesystem::path path = win::MapPath(name);
        std::filesystem::create_directories(path.parent_path());
        const std::vector<std::uint8_t> bytes = w.File(header);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Writes only two sides, (0,0) to (10,0) and (10,0) to (10,10); the count of 2 in the open
    // test depends on this. The list is ended before WriteDrawing turns the writer into bytes.
    static void WriteSquare(const std::wstring& name) {
        tvxtest::Writer w = tvxtest::ElementWriter(607);
        w.Line({.id = 1}, 0, 0, 10, 0);
        w.Line({.id = 2}, 10, 0, 10, 10);
        w.EndList();
        WriteDrawing(name, w);
    }
    static void SetUserInt(const wchar_t* name, DWORD value) {
        HKEY key = nullptr;
        // Opens the key if it exists and creates it otherwise, so no test has to prepare it.
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }
};

TEST_F(TvxService, SlotOneHoldsTheServiceAndUnknownCodesAreRefused) {
    ASSERT_NE(Service(), nullptr);
    EXPECT_EQ(Service()->Execute(4, L""), DirectAction::kNoSuchCode);
    EXPECT_EQ(Service()->Execute(-1, L"x"), DirectAction::kNoSuchCode);
}

TEST_F(TvxService, DerivedNames) {
    struct Case {
        const wchar_t* in;
        const wchar_t* drawing;
    };
    // Only a final .tvx or .trv in lower case is replaced. Any other ending is kept and .dwg is
    // added, so welle.TVX becomes welle.TVX.dwg. Earlier dots do not matter: a.b.tvx gives
    // a.b.dwg.
    const Case drawings[] = {
        {L"c:\\z\\welle.tvx", L"c:\\z\\welle.dwg"},     {L"c:\\z\\welle.trv", L"c:\\z\\welle.dwg"},
        {L"c:\\z\\welle.TVX", L"c:\\z\\welle.TVX.dwg"}, {L"c:\\z\\welle.tvx2", L"c:\\z\\welle.tvx2.dwg"},
        {L"c:\\z\\welle", L"c:\\z\\welle.dwg"},         {L"a.b.tvx", L"a.b.dwg"},
    };
    for (const Case& c : drawings)
        EXPECT_EQ(DaTvxConv::DrawingFileName(c.in), c.drawing) << c.in;
    // A leading $ or ! is replaced by a folder. The same sign further along, as in c:\\a$b, is an
    // ordinary character and the name stays as it is.
    EXPECT_EQ(DaTvxConv::SymbolFileName(L"$schraube"), L"/usr/Tarvix/schraube");
    EXPECT_EQ(DaTvxConv::SymbolFileName(L"!mutter"), L"/usr/cadmin/Tarvix/mutter");
    EXPECT_EQ(DaTvxConv::SymbolFileName(L"c:\\a$b"), L"c:\\a$b");
    // With the third argument at 1 the scale is 50 / 10 = 5. A zero in either of the first two
    // gives 1, which avoids both a division by zero and a symbol shrunk to nothing.
    EXPECT_DOUBLE_EQ(DaTvxConv::SymbolScale(50, 10, 1), 5);
    EXPECT_DOUBLE_EQ(DaTvxConv::SymbolScale(50, 0, 1), 1) << "no infinite scale";
    EXPECT_DOUBLE_EQ(DaTvxConv::SymbolScale(0, 10, 1), 1);
}

TEST_F(TvxService, OnlyTheExactPlaceholderAsksForAFile) {
    // "arg" opens the dialog (cancelled here); "ARG" and "arg " are names.
    EXPECT_EQ(Service()->Execute(3, L"arg"), 0);
    EXPECT_EQ(Count(L"errno"), 0);
    // The answer 1 also comes back after a successful open, so only the message shows that the
    // file was not found. The cancelled dialog above answers 0.
    EXPECT_EQ(Service()->Execute(3, L"ARG"), 1);
    EXPECT_EQ(Count(L"ARG\nDie Datei wurde nicht gefunden."), 1);
}

TEST_F(TvxService, OpenIntoTheCurrentDrawingSetsItUp) {
    WriteSquare(L"c:\\zeichnungen\\probe.tvx");
    EXPECT_EQ(Service()->Execute(3, L"c:\\zeichnungen\\probe.tvx"), 1);
    int lines = 0;
    // Counts entities of any type, so anything the opening added to model space beyond the two
    // lines would be noticed.
    ForEachModelEntity([&](AcDbEntity*) { ++lines; });
    EXPECT_EQ(lines, 2);
    EXPECT_FALSE(std::filesystem::exists(win::MapPath(L"c:\\zeichnungen\\probe.dwg"))) << "no automatic save";
}

TEST_F(TvxService, AutomaticSaveWithAndWithoutProgramData) {
    for (DWORD saveData : {1u, 0u}) {
        SetUserInt(L"AutoDwgSave", 1);
        SetUserInt(L"SaveCvData", saveData);
        // Each pass has its own file name; with a shared one the second save would meet the first
        // drawing and ask whether to replace it.
        const std::wstring name = saveData ? L"c:\\zeichnungen\\mit.tvx" : L"c:\\zeichnungen\\ohne.tvx";
        const std::wstring dwg = DaTvxConv::DrawingFileName(name);
        WriteSquare(name);
        ASSERT_EQ(Service()->Execute(3, name.c_str()), 1);
        ASSERT_TRUE(std::filesystem::exists(win::MapPath(dwg))) << Transcript();
        // The objects left out of the save are not asked for during it.
        EXPECT_EQ(Count(L"can't access TheCorvaneVars"), 0) << "save data " << saveData;
        // The saved drawing carries the program's objects only when asked.
        AcDbDatabase saved(false, true);
        // The database was made without default contents, as readDwgFile requires, and without a
        // document. The host call takes the Windows path as it is, unlike the file checks above.
        ASSERT_EQ(saved.readDwgFile(dwg.c_str()), Acad::eOk);
        AcDbDictionary* nod = nullptr;
        ASSERT_EQ(saved.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
        // The root group dictionary serves as the mark for the program's data: present after the
        // pass with 1, absent after the pass with 0.
        const bool hasData = nod->has(L"CV_ROOTGROUP_DICT");
        nod->close();
        EXPECT_EQ(hasData, saveData == 1) << "save data " << saveData;
        // The open drawing keeps them whatever was saved.
        EXPECT_FALSE(TheCorvaneVarsId().isNull());
        EXPECT_FALSE(TheGroupMgr()->GetRootGroupDictId().isNull());
        AcDbObject* root = nullptr;
        // An id stays non-null even when its object has been erased, so the object is opened as
        // well to show that it is still there.
        ASSERT_EQ(acdbOpenObject(root, TheGroupMgr()->GetRootGroupDictId(), AcDb::kForRead), Acad::eOk);
        EXPECT_FALSE(root->isErased());
        root->close();
    }
    // A drawing of that name exists: the answer no keeps it as it was.
    const auto stamp = std::filesystem::last_write_time(win::MapPath(L"c:\\zeichnungen\\mit.dwg"));
    // Queued before the call because the question comes up while Execute runs. AutoDwgSave is
    // still 1 from the loop, otherwise there would be no save to ask about.
    QueueAnswers({L"Nein"}, false);
    ASSERT_EQ(Service()->Execute(3, L"c:\\zeichnungen\\mit.tvx"), 1);
    EXPECT_EQ(Count(L"existiert bereits."), 1);
    // An unchanged time stamp shows that the file was not written again, not even with the same
    // contents.
    EXPECT_EQ(std::filesystem::last_write_time(win::MapPath(L"c:\\zeichnungen\\mit.dwg")), stamp);
}

TEST_F(TvxService, SymbolCancelledBeforeItsFirstDropGoesAgain) {
    WriteSquare(L"c:\\symbole\\winkel.tvx");
    // The cancel is queued first, so it meets the first prompt for a position.
    QueueAnswers({L"^C"}, false);
    EXPECT_EQ(Service()->Execute(1, L"c:\\symbole\\winkel.tvx"), 1);
    // The dispatcher keeps the chart, with its record, until it lets it go.
    Dispatcher()->DropRepeatChart();
    int lines = 0;
    ForEachModelEntity([&](AcDbEntity* ent) {
        if (AcDbLine::cast(ent)) ++lines;
    });
    // The file holds two lines, so zero shows that nothing of the loaded symbol stays behind once
    // the chart has been dropped.
    EXPECT_EQ(lines, 0) << Transcript();
    EXPECT_EQ(Service()->Execute(1, L"c:\\symbole\\fehlt.tvx"), 1);
    EXPECT_EQ(Count(L"c:\\symbole\\fehlt.tvx\nDie Datei wurde nicht gefunden."), 1);
}

} // namespace
