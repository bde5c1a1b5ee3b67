// The 3D modeller as the drawing transfer drives it: its version, the sketch
// in edit, documents opened from drawings and drawings inserted into the
// sketch; paths are checked, never run.
#include <cstring>
#include <fstream>

#include "OfficeTestFixture.h"
#include "db/AcDbCore.h"
#include "db/AcDbLine.h"
#include "office/InventorInterfaces.h"
#include "win/Registry.h"

namespace modeller_tests {

// Drives the modeller through late-bound calls by dispatch id and compares its answers, its call
// log and its list of sketch insertions with what is expected. Each test installs a version first,
// then either creates the program as a client or attaches to a copy already started by the user.
// Drawings are real files built with the drawing database on the test machine's drive C. Objects
// taken from the program are released before a test ends, since the base fixture counts those left
// over.
constexpr DISPID kVisible = 0x0300010C, kSoftwareVersion = 0x03000134, kMajor = 0x03003701,
                 kMinor = 0x03003702, kDocuments = 0x03000103, kActiveDocument = 0x03000101,
                 kInEdit = 0x03000230, kMainFrame = 0x0300012A, kOpen = 0x03000302,
                 kCommandManager = 0x0300012D, kPostPrivateEvent = 0x03003307, kStartCommand = 0x03003301,
                 kControlDefinitions = 0x0300311D, kExecute = 0x03009A11;

class Modeller : public OfficeTest {
protected:
    // A drawing with one line at c:\temp\<name>.
    std::wstring Drawing(const char* name) {
        std::filesystem::create_directories(Drive('c') / "temp");
        AcDbDatabase db(true, true);
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db.getBlockTable(table, AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecord* model = nullptr;
        EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite), Acad::eOk);
        // The table can be closed once the model space record is open; the record stays open for
        // writing until the line has been added.
        table->close();
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 5, 0));
        EXPECT_EQ(model->appendAcDbEntity(line), Acad::eOk);
        // After appending, the database owns the line, so it is closed and not deleted. Line and
        // record are both closed before the drawing is saved.
        line->close();
        model->close();
        const std::wstring path = L"C:\\temp\\" + std::wstring(name, name + std::strlen(name));
        EXPECT_EQ(db.saveAs(path.c_str()), Acad::eOk);
        return path;
    }
    // Attaches to a copy that is already running and does not start one; null when there is none.
    // The caller releases the result.
    static IDispatch* Running() {
        IUnknown* running = nullptr;
        if (FAILED(GetActiveObject(office::CLSID_ModellerApplication, nullptr, &running)) || !running)
            return nullptr;
        IDispatch* app = nullptr;
        running->QueryInterface(IID_InventorApplication, reinterpret_cast<void**>(&app));
        // Drops the reference from GetActiveObject; app holds its own from QueryInterface.
        running->Release();
        return app;
    }
    // Compares whole lines, so leading blanks in the expected text count.
    static bool Logged(const std::wstring& line) {
        const std::vector<std::wstring> log = office::CallLog(office::Program::Modeller);
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(Modeller, ReportsTheInstalledVersion) {
    struct Case {
        long major;
        long minor;
    };
    // 24.0 has to stay last: the registry check after the loop expects the version of the final
    // round.
    for (Case c : {Case{5, 3}, Case{23, 0}, Case{24, 0}}) {
        office::ResetForTests();
        ASSERT_EQ(office::InstallModeller(c.major, c.minor), S_OK);
        IDispatch* app = Create(L"Inventor.Application");
        ASSERT_NE(app, nullptr);
        IDispatch* version = Object(app, kSoftwareVersion);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(Long(version, kMajor), c.major);
        EXPECT_EQ(Long(version, kMinor), c.minor);
        version->Release();
        app->Release();
        // Both interfaces are released before this. The CoInitialize that follows restores the
        // balance for the next round and for the fixture's own CoUninitialize.
        CoUninitialize(); // the running copy ends with the client's COM
        CoInitialize(nullptr);
    }
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Autodesk\\Inventor\\Current Version", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    wchar_t text[64] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(
        RegQueryValueExW(key, L"RegistryVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    // The value joins the word and the version as major.minor, so 24 and 0 give
    // "RegistryVersion24.0".
    EXPECT_STREQ(text, L"RegistryVersion24.0");
    RegCloseKey(key);
}

TEST_F(Modeller, OpensADrawingAsDocumentAndRefusesWhatIsNone) {
    ASSERT_EQ(office::InstallModeller(9, 0), S_OK);
    const std::wstring dwg = Drawing("inv.dwg");
    // Plain text under a drawing's extension: the open must fail because of the content, whatever
    // the name says.
    std::ofstream(Drive('c') / "temp" / "evil.dwg") << "calc.exe";
    IDispatch* app = Create(L"Inventor.Application");
    ASSERT_NE(app, nullptr);
    IDispatch* inventorApp = nullptr;
    EXPECT_EQ(app->QueryInterface(IID_InventorApplication, reinterpret_cast<void**>(&inventorApp)), S_OK);
    // Only the support for the interface is of interest, so the added reference is given back at
    // once.
    inventorApp->Release();
    EXPECT_EQ(Invoke(app, kVisible, DISPATCH_PROPERTYPUT, {Bool(true)}), S_OK);
    EXPECT_NE(Long(app, kMainFrame), 0);
    EXPECT_EQ(Object(app, kActiveDocument), nullptr); // no document yet

    IDispatch* docs = Object(app, kDocuments);
    ASSERT_NE(docs, nullptr);
    // A missing file, a file that is no drawing, a folder and an empty path must each raise an
    // exception. The good drawing is opened after them, which shows that the failures leave the
    // program usable.
    for (const wchar_t* bad : {L"C:\\temp\\missing.dwg", L"C:\\temp\\evil.dwg", L"C:\\temp", L""}) {
        HRESULT scode = S_OK;
        EXPECT_EQ(Invoke(docs, kOpen, DISPATCH_METHOD, {Str(bad), Bool(true)}, nullptr, &scode),
                  DISP_E_EXCEPTION)
            << bad;
    }
    IDispatch* doc = Object(docs, kOpen, {Str(dwg), Bool(true)}, DISPATCH_METHOD);
    ASSERT_NE(doc, nullptr);
    // Without a sketch in edit the object in edit is no sketch.
    IDispatch* inEdit = Object(doc, kInEdit);
    ASSERT_NE(inEdit, nullptr);
    IUnknown* sketch = nullptr;
    // The object itself exists but refuses the sketch interface, so there is no sketch pointer to
    // release.
    EXPECT_EQ(inEdit->QueryInterface(IID_InventorSketch, reinterpret_cast<void**>(&sketch)), E_NOINTERFACE);
    inEdit->Release();
    doc->Release();
    docs->Release();
    app->Release();
    // The count of 1 is the single line that Drawing() puts into model space.
    EXPECT_TRUE(Logged(L"document opened \"C:\\temp\\inv.dwg\" (1 entities)"));
    EXPECT_TRUE(Logged(L"  error: The file is no drawing: C:\\temp\\evil.dwg"));
}

TEST_F(Modeller, InsertsADrawingIntoTheSketchInEditBothWays) {
    ASSERT_EQ(office::InstallModeller(9, 0), S_OK);
    // What the transfer writes for the translator before it hands the drawing over.
    HKEY key = nullptr;
    // Creates the missing keys on the way as well. The 9.0 in the path has to match the version
    // installed above.
    ASSERT_EQ(
        RegCreateKeyExW(
            HKEY_CURRENT_USER,
            L"Software\\Autodesk\\Inventor\\RegistryVersion9.0\\Translators\\DWG\\Inserting Into Sketch", 0,
            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const wchar_t yes[] = L"TRUE";
    // sizeof counts bytes including the terminating null, as REG_SZ data should.
    RegSetValueExW(key, L"Inserting Into Sketch", 0, REG_SZ, reinterpret_cast<const BYTE*>(yes), sizeof yes);
    RegCloseKey(key);
    // The argument asks for a sketch in edit; the first line of the log confirms it at the end.
    ASSERT_EQ(office::StartModeller(true), S_OK);
    const std::wstring dwg = Drawing("tmp.dwg");
    // Attaches to the copy started above; a new one need not have the sketch in edit.
    IDispatch* app = Running();
    ASSERT_NE(app, nullptr);
    IDispatch* doc = Object(app, kActiveDocument);
    ASSERT_NE(doc, nullptr);
    IDispatch* inEdit = Object(doc, kInEdit);
    ASSERT_NE(inEdit, nullptr);
    IUnknown* sketch = nullptr;
    ASSERT_EQ(inEdit->QueryInterface(IID_InventorSketch, reinterpret_cast<void**>(&sketch)), S_OK);
    sketch->Release();
    inEdit->Release();
    doc->Release();

    IDispatch* commands = Object(app, kCommandManager);
    ASSERT_NE(commands, nullptr);
    // Version 8 and later: the event, then the control definition.
    EXPECT_EQ(Invoke(commands, kPostPrivateEvent, DISPATCH_METHOD, {I4(0x1A01), Str(dwg)}), S_OK);
    IDispatch* defs = Object(commands, kControlDefinitions);
    ASSERT_NE(defs, nullptr);
    // An unknown command name gives no object.
    EXPECT_EQ(Object(defs, DISPID_VALUE, {Str(L"NoSuchCmd")}), nullptr);
    IDispatch* insert = Object(defs, DISPID_VALUE, {Str(L"SketchInsertAutoCADFileCmd")});
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(Invoke(insert, kExecute, DISPATCH_METHOD, {}), S_OK);
    insert->Release();
    defs->Release();
    // Older versions: the event, then the insert command.
    EXPECT_EQ(Invoke(commands, kPostPrivateEvent, DISPATCH_METHOD, {I4(0x1A01), Str(L"c:/TEMP/tmp.dwg")}),
              S_OK);
    EXPECT_EQ(Invoke(commands, kStartCommand, DISPATCH_METHOD, {I4(0x81A)}), S_OK);
    EXPECT_EQ(Invoke(commands, kStartCommand, DISPATCH_METHOD, {I4(0x928)}), S_OK);
    // The insert command without a file given first fails.
    EXPECT_EQ(Invoke(commands, kStartCommand, DISPATCH_METHOD, {I4(0x81A)}), DISP_E_EXCEPTION);
    commands->Release();
    app->Release();

    // Two entries, one for each way of inserting. The failed command and 0x928 add none.
    EXPECT_EQ(office::SketchInsertions(),
              (std::vector<std::wstring>{L"C:\\temp\\tmp.dwg", L"C:\\temp\\tmp.dwg"}));
    // The log writes command numbers in decimal: 0x928 is 9 * 256 + 2 * 16 + 8 = 2344.
    EXPECT_TRUE(Logged(L"CommandManager.StartCommand 2344"));
    // Shows that the registry value written at the start reached the translator.
    EXPECT_TRUE(Logged(L"  translator: ini \"-\" inserting into sketch TRUE"));
    std::ifstream file(std::filesystem::path(office::CallLogPath(office::Program::Modeller)));
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "started by the user, a sketch in edit");
}

} // namespace modeller_tests
