// The transfer to the modeller double: what is written to the temporary
// drawing (and what stays in the user's), the start and its refusals, the
// translator's registry values, and the two ways the drawing is taken in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "com/ComRuntime.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "dwg2inv/InvDwgImport.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "office/OfficePrograms.h"
#include "testsupport/TempRoot.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

// Both codes repeat constants from the unnamed namespace of InvDwgImport.cpp, which can't be
// reached from here, so a change there has to be made here as well.
constexpr HRESULT kNotRegistered = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT kWrongVersion = static_cast<HRESULT>(0x80040167u);
// A path as the importer sees it. Tests that touch the file directly turn it into a real one with
// win::MapPath, and SetUp makes its folder.
const wchar_t* const kTmp = L"C:\\temp\\inv.dwg";
// No test creates this file: DoIt only writes its path to the registry and doesn't open it.
const wchar_t* const kIni = L"C:\\temp\\inv.ini";
// Precedes the text of a message box in the transcript. Searching for it alone therefore tells
// whether any box of the importer was shown.
const std::wstring kCaption = L"[Dwg2Inv] ";

// Lines are held as start and end point, circles as centre and radius. They are plain values, so
// they stay usable after the database they were read from is gone.
struct Geometry {
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> lines;
    std::vector<std::pair<AcGePoint3d, double>> circles;
};

// Gives each test a new document, a scripted input queue, the loaded module and the doubles of the
// office programs. Tests act through Transfer and then check four traces: the written drawing, the
// registry, the modeller's call log and the session's transcript.
class InvDwgImportTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Balanced by the CoUninitialize in TearDown. A test that ends COM in between has to
        // initialise it again, or that last call has no partner.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        office::RegisterOfficePrograms();
        acDocManager->closeAll();
        m_doc = acDocManager->newDocument();
        ASSERT_NE(m_doc, nullptr);
        ed::session().clearTranscript();
        ed::session().pushInput(&m_input);
        ASSERT_TRUE(acrxDynamicLinker->loadModule(L"CRVNDwg2Inv24", false)) << acrxDynamicLinker->lastError();
        std::filesystem::create_directories(Drive('c') / "temp");
    }
    // Runs even when an ASSERT in SetUp failed. The session was given the address of m_input, so
    // it is popped before the fixture is destroyed, and COM ends before the doubles are reset.
    void TearDown() override {
        ed::session().popInput(&m_input);
        acDocManager->closeAll();
        acrxDynamicLinker->unloadAll();
        CoUninitialize();
        office::ResetForTests();
        com::ResetForTests();
        RootTest::TearDown();
    }

    // Appending hands the entity over to the database, so it is closed here and not deleted, and
    // callers go on with the id alone. The block table can be closed early because the model space
    // record is open in its own right.
    AcDbObjectId Append(AcDbEntity* ent) {
        AcDbBlockTable* table = nullptr;
        AcDbBlockTableRecord* model = nullptr;
        AcDbObjectId id;
        EXPECT_EQ(m_doc->database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite), Acad::eOk);
        table->close();
        EXPECT_EQ(model->appendAcDbEntity(id, ent), Acad::eOk);
        ent->close();
        model->close();
        return id;
    }
    // A line (0,0)-(10,0) and a circle about (10,10) with radius 5.
    AcDbObjectIdArray LineAndCircle() {
        // Each call adds another pair to the user's drawing. Tests that count the entities there,
        // or transfer in a loop, fetch the ids once beforehand.
        AcDbObjectIdArray ids;
        ids.append(Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0))));
        ids.append(Append(new AcDbCircle(AcGePoint3d(10, 10, 0), AcGeVector3d::kZAxis, 5.0)));
        return ids;
    }
    // The ids come by value because DoIt takes a non-const reference; this way constant arrays and
    // temporaries can be passed too. Each call uses a new InvDwgImport, so no version read in an
    // earlier transfer is carried over.
    HRESULT Transfer(AcDbObjectIdArray ids, AcGePoint3d base = AcGePoint3d::kOrigin, double k = 1.0,
                     const wchar_t* tmp = kTmp) {
        InvDwgImport transfer;
        transfer.SetImportIniFile(kIni);
        transfer.SetTmpDwgFile(tmp);
        return transfer.DoIt(ids, base, k);
    }
    // The model-space lines and circles of a drawing (of a file when a path is given).
    static Geometry Read(AcDbDatabase* db) {
        Geometry g;
        AcDbBlockTable* table = nullptr;
        AcDbBlockTableRecord* model = nullptr;
        if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return g;
        table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead);
        table->close();
        AcDbBlockTableRecordIterator* it = nullptr;
        model->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            // An entity that can't be opened is left out, and there is then nothing to close.
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            // The cast gives null for another class, so an entity lands in at most one list and
            // other kinds are ignored.
            if (auto* l = AcDbLine::cast(ent)) g.lines.emplace_back(l->startPoint(), l->endPoint());
            if (auto* c = AcDbCircle::cast(ent)) g.circles.emplace_back(c->center(), c->radius());
            ent->close();
        }
        delete it;
        model->close();
        return g;
    }
    static Geometry ReadFile(const wchar_t* path) {
        // Made without the default contents, as readDwgFile needs an empty database, and without a
        // tie to the current document.
        AcDbDatabase db(false, true);
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        // After a failed read the caller's size checks stop the test.
        EXPECT_EQ(db.readDwgFile(path), Acad::eOk);
        return Read(&db);
    }
    static std::vector<std::wstring> Log() { return office::CallLog(office::Program::Modeller); }
    // Compares whole log lines, so the expected text must match in full, including leading blanks.
    static bool Logged(const std::wstring& line) {
        const std::vector<std::wstring> log = Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // Gives "-" both for a missing key and for a missing value.
    static std::wstring RegText(const std::wstring& key, const wchar_t* name) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return L"-";
        wchar_t text[512] = {};
        // Keeps the last of the 512 characters out of reach of the query. It stays zero and ends
        // the text even if the stored data has no terminator.
        DWORD size = sizeof text - sizeof(wchar_t);
        const LONG rc = RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? text : L"-";
    }
    // Searches all that was printed since the last clearTranscript, so a test that checks several
    // transfers clears the transcript between them.
    bool Shown(const std::wstring& text) const {
        return ed::session().transcript().find(text) != std::wstring::npos;
    }
    // A new modeller: installed with a version, optionally started with a sketch in edit.
    void Modeller(long major, long minor, bool running = false, bool sketch = false) {
        CoUninitialize(); // a running copy ends with the client's COM
        office::ResetForTests();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(office::InstallModeller(major, minor), S_OK);
        if (running) {
            // With a copy running, StartInventor gets it through GetActiveObject; otherwise it
            // creates one with CoCreateInstance.
            ASSERT_EQ(office::StartModeller(sketch), S_OK);
        }
    }

    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
};

// The tolerance absorbs the rounding of the scaling and the move.
bool Near(const AcGePoint3d& a, const AcGePoint3d& b) {
    return a.distanceTo(b) < 1e-9;
}

TEST_F(InvDwgImportTest, WritesTransformedCopiesAndLeavesTheDrawingAsItWas) {
    ASSERT_EQ(office::InstallModeller(9, 0), S_OK);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        AcGePoint3d base;
        double k;
        AcGePoint3d lineStart, lineEnd, centre;
        double radius;
    };
    // First row worked out: scaling by 2 about (10,10) takes the line's start (0,0) to (-10,-10),
    // and moving the base point to the origin takes it on to (-20,-20). The circle's centre is the
    // base point itself, so it ends at (0,0), while the radius grows from 5 to 10.
    const Row rows[] = {
        {"base 10,10 factor 2", AcGePoint3d(10, 10, 0), 2.0, AcGePoint3d(-20, -20, 0), AcGePoint3d(0, -20, 0),
         AcGePoint3d(0, 0, 0), 10.0},
        {"identity", AcGePoint3d(0, 0, 0), 1.0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
         AcGePoint3d(10, 10, 0), 5.0},
        // A factor of 0 or not finite counts as 1: the base point is still moved.
        {"factor 0", AcGePoint3d(10, 10, 0), 0.0, AcGePoint3d(-10, -10, 0), AcGePoint3d(0, -10, 0),
         AcGePoint3d(0, 0, 0), 5.0},
        {"factor not a number", AcGePoint3d(0, 0, 0), nan, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
         AcGePoint3d(10, 10, 0), 5.0},
    };
    const AcDbObjectIdArray ids = LineAndCircle();
    // The same ids serve every row. This works only because DoIt transforms the copies: a change
    // to the originals would spoil the rows after it.
    for (const Row& r : rows) {
        EXPECT_EQ(Transfer(ids, r.base, r.k), S_OK) << r.what;
        const Geometry written = ReadFile(kTmp);
        ASSERT_EQ(written.lines.size(), 1u) << r.what;
        ASSERT_EQ(written.circles.size(), 1u) << r.what;
        EXPECT_TRUE(Near(written.lines[0].first, r.lineStart)) << r.what;
        EXPECT_TRUE(Near(written.lines[0].second, r.lineEnd)) << r.what;
        EXPECT_TRUE(Near(written.circles[0].first, r.centre)) << r.what;
        EXPECT_NEAR(written.circles[0].second, r.radius, 1e-9) << r.what;
        // The user's drawing keeps its entities where they were.
        const Geometry kept = Read(m_doc->database());
        ASSERT_EQ(kept.lines.size(), 1u);
        EXPECT_TRUE(Near(kept.lines[0].second, AcGePoint3d(10, 0, 0))) << r.what;
        EXPECT_TRUE(Near(kept.circles[0].first, AcGePoint3d(10, 10, 0))) << r.what;
        // Compared almost exactly, because no arithmetic may have touched the original.
        EXPECT_DOUBLE_EQ(kept.circles[0].second, 5.0) << r.what;
    }
}

TEST_F(InvDwgImportTest, StartsTheModellerOrSaysWhyNot) {
    struct Row {
        const char* what;
        bool installed;
        long major, minor;
        HRESULT expected;
        const wchar_t* text; // the message shown, null for none
    };
    // The versions sit on the edges of the accepted set: 5.3 alone from major 5, then 6 to 23. 5.2
    // and 24 lie just outside.
    const Row rows[] = {
        {"not installed", false, 0, 0, kNotRegistered, L"Autodesk Inventor (tm) ist nicht installiert."},
        {"5.2", true, 5, 2, kWrongVersion,
         L"Falsche Autodesk Inventor (tm) Version (Version 5.3, 6, 7, 8 oder 9 ist erforderlich)."},
        {"5.3", true, 5, 3, S_OK, nullptr},
        {"6", true, 6, 0, S_OK, nullptr},
        {"23", true, 23, 0, S_OK, nullptr},
        {"24", true, 24, 0, kWrongVersion,
         L"Falsche Autodesk Inventor (tm) Version (Version 5.3, 6, 7, 8 oder 9 ist erforderlich)."},
    };
    const AcDbObjectIdArray ids = LineAndCircle();
    for (const Row& r : rows) {
        // The Modeller helper can't be used here because it always installs one, and the first row
        // needs none. The order is the same: COM ends first, then the doubles are reset.
        CoUninitialize();
        office::ResetForTests();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        if (r.installed) {
            ASSERT_EQ(office::InstallModeller(r.major, r.minor), S_OK);
        }
        ed::session().clearTranscript();
        EXPECT_EQ(Transfer(ids), r.expected) << r.what;
        if (r.text) {
            EXPECT_TRUE(Shown(kCaption + r.text)) << r.what << "\n" << ed::session().transcript();
        } else {
            EXPECT_FALSE(Shown(kCaption)) << r.what << "\n" << ed::session().transcript();
            // StartInventor sets Visible before it reads the version, so this entry also shows
            // that the modeller was really reached.
            EXPECT_TRUE(Logged(L"Application.Visible = TRUE")) << r.what;
        }
    }
}

TEST_F(InvDwgImportTest, NothingSelectedIsRefusedWithoutTheModeller) {
    // Installed on purpose: the empty log below then shows that DoIt returned before the start,
    // not that there was nothing to start.
    ASSERT_EQ(office::InstallModeller(9, 0), S_OK);
    EXPECT_EQ(Transfer(AcDbObjectIdArray()), E_FAIL);
    EXPECT_TRUE(Shown(kCaption +
                      L"Es wurden keine Elemente selektiert, die an Autodesk Inventor (tm) übergeben "
                      L"werden sollen."));
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(std::filesystem::exists(win::MapPath(kTmp)));
}

TEST_F(InvDwgImportTest, OpensADocumentOrInsertsIntoTheSketch) {
    struct Row {
        const char* what;
        long major;
        bool sketch;
        const wchar_t* answer; // to the question, null when none is expected
        const wchar_t* inserting;
        std::vector<std::wstring> calls; // in this order in the log
    };
    const std::wstring open = L"Documents.Open \"C:\\temp\\inv.dwg\" visible=TRUE";
    // The log prints in decimal what the importer holds in hexadecimal: 6657 is kInsertEvent
    // (0x1A01), 2074 is kInsertCommand (0x81A) and 2344 is kFinishCommand (0x928). Both ways end
    // with 2344.
    const Row rows[] = {
        {"no sketch", 9, false, nullptr, L"FALSE", {open, L"CommandManager.StartCommand 2344"}},
        {"sketch, No", 9, true, L"No", L"FALSE", {open, L"CommandManager.StartCommand 2344"}},
        {"sketch, Yes, major 8",
         8,
         true,
         L"Yes",
         L"TRUE",
         {L"CommandManager.PostPrivateEvent 6657 \"C:\\temp\\inv.dwg\"",
          L"ControlDefinitions.Item \"SketchInsertAutoCADFileCmd\"",
          L"ControlDefinition.Execute SketchInsertAutoCADFileCmd", L"CommandManager.StartCommand 2344"}},
        {"sketch, Yes, major 7",
         7,
         true,
         L"Yes",
         L"TRUE",
         {L"CommandManager.PostPrivateEvent 6657 \"C:\\temp\\inv.dwg\"", L"CommandManager.StartCommand 2074",
          L"CommandManager.StartCommand 2344"}},
    };
    const AcDbObjectIdArray ids = LineAndCircle();
    for (const Row& r : rows) {
        Modeller(r.major, 0, true, r.sketch);
        ed::session().clearTranscript();
        // Queued before the transfer, since the question is asked and answered inside DoIt.
        if (r.answer) m_input.push(r.answer);
        EXPECT_EQ(Transfer(ids), S_OK) << r.what;
        const bool asked =
            Shown(kCaption + L"Soll die Kontur in die aktuelle Inventor Skizze eingefügt werden?");
        EXPECT_EQ(asked, r.answer != nullptr) << r.what;
        // An answer left over would mean that the question was not asked, and would be taken by
        // the next row.
        EXPECT_EQ(m_input.remaining(), 0u) << r.what;
        const std::wstring version = L"Software\\Autodesk\\Inventor\\RegistryVersion" +
                                     std::to_wstring(r.major) + L".0\\Translators\\DWG\\";
        EXPECT_EQ(RegText(version + L"Inserting Into Sketch", L"Inserting Into Sketch"), r.inserting)
            << r.what;
        const std::vector<std::wstring> log = Log();
        auto at = log.begin();
        for (const std::wstring& call : r.calls) {
            // Each search starts at the previous hit, so the calls must appear in the given order,
            // though others may lie between them. Once one is missing, the search stays at the end
            // and the later ones fail too.
            at = std::find(at, log.end(), call);
            EXPECT_NE(at, log.end()) << r.what << ": " << std::string(call.begin(), call.end());
        }
        const bool inserted = !office::SketchInsertions().empty();
        EXPECT_EQ(inserted, std::wstring(r.inserting) == L"TRUE") << r.what;
        // The drawing is either opened as a document or inserted into the sketch, not both.
        EXPECT_EQ(Logged(open), !inserted) << r.what;
        // The older insert command only below major 8.
        EXPECT_EQ(Logged(L"CommandManager.StartCommand 2074"), inserted && r.major < 8) << r.what;
    }
}

TEST_F(InvDwgImportTest, WritesTheTranslatorSettings) {
    Modeller(9, 0);
    EXPECT_EQ(Transfer(LineAndCircle()), S_OK);
    const std::wstring ini =
        L"Software\\Autodesk\\Inventor\\RegistryVersion9.0\\Translators\\DWG\\Last INI file";
    EXPECT_EQ(RegText(ini, L"Last Import AutoCAD INI file"), kIni);
    EXPECT_EQ(RegText(ini, L"Last Import AcadM INI file"), kIni);
    // This line comes from the modeller's log and shows the settings on its side, beyond what the
    // registry checks above prove.
    EXPECT_TRUE(Logged(L"  translator: ini \"C:\\temp\\inv.ini\" inserting into sketch FALSE"));

    // Without a recorded registry version the modeller's 6.0 is meant.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Autodesk\\Inventor\\Current Version"),
              ERROR_SUCCESS);
    // With the key gone, RegistryVersion keeps its default, and the values go below
    // RegistryVersion6.0 although version 9 is installed.
    EXPECT_EQ(Transfer(LineAndCircle()), S_OK);
    EXPECT_EQ(RegText(L"Software\\Autodesk\\Inventor\\RegistryVersion6.0\\Translators\\DWG\\Last INI file",
                      L"Last Import AcadM INI file"),
              kIni);
}

TEST_F(InvDwgImportTest, AFailedRegistryWriteIsAFailure) {
    Modeller(9, 0);
    // A registry version that makes no key name.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Autodesk\\Inventor\\Current Version", 0,
                            KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // RegistryVersion passes this text on as it is, so it becomes part of the key path, and
    // creating that key fails.
    const wchar_t bad[] = L"Registry\tVersion";
    ASSERT_EQ(
        RegSetValueExW(key, L"RegistryVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(bad), sizeof bad),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // The INI values are written before the sketch question and before Documents.Open, so the
    // transfer stops with the modeller started but no drawing handed over.
    EXPECT_EQ(Transfer(LineAndCircle()), E_FAIL);
    EXPECT_TRUE(Shown(kCaption + L"Achtung! Inventor kann nicht für den Import konfiguriert werden."));
    EXPECT_FALSE(Logged(L"Documents.Open \"C:\\temp\\inv.dwg\" visible=TRUE"));
}

TEST_F(InvDwgImportTest, TheTemporaryDrawingKeepsABackupOrCannotBeMade) {
    Modeller(9, 0);
    const std::filesystem::path tmp = win::MapPath(kTmp);
    // The unnamed stream is closed at the end of the statement, so the file is complete and no
    // longer held open when the transfer saves over it.
    std::ofstream(tmp) << "the user's older file";
    EXPECT_EQ(Transfer(LineAndCircle()), S_OK);
    std::filesystem::path bak = tmp;
    bak.replace_extension(".bak");
    std::ifstream kept(bak);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's older file");
    EXPECT_EQ(ReadFile(kTmp).lines.size(), 1u);

    // A folder that does not exist.
    ed::session().clearTranscript();
    // The drawing is saved before the modeller is started, so this failure comes from saveAs, and
    // the message names the path that was tried.
    EXPECT_EQ(Transfer(LineAndCircle(), AcGePoint3d::kOrigin, 1.0, L"C:\\nowhere\\inv.dwg"), E_FAIL);
    EXPECT_TRUE(Shown(kCaption + L"Temporäre AutoCAD Datei C:\\nowhere\\inv.dwg kann nicht erzeugt werden."));
}

TEST_F(InvDwgImportTest, TheModuleCommandSaysItIsNotImplemented) {
    ed::session().runCommand(L"CRVNDWG2INV");
    EXPECT_TRUE(Shown(L"\nCRVNDwg2Inv() not implemented."));
    // Unloading must take the command away with the module. The transcript is cleared afterwards,
    // so the text of the first run can't be mistaken for a second one.
    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"CRVNDwg2Inv24"));
    ed::session().clearTranscript();
    ed::session().runCommand(L"CRVNDWG2INV");
    EXPECT_FALSE(Shown(L"not implemented"));
}

} // namespace
