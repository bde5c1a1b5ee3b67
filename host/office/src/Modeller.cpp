// The 3D modeller: its application, documents, the sketch in edit and the
// command manager by the dispatch ids of its object model. A drawing handed
// to it (opened as a document or inserted into the sketch) is only read: the
// path must name an existing file that opens as a drawing, else the call
// fails with the program's error and the log says why.
#include <memory>
#include <vector>

#include "CallLog.h"
#include "Programs.h"
#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "db/AcDbCore.h"
#include "office/InventorInterfaces.h"
#include "win/Registry.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"

const IID IID_InventorApplication = {
    0x7A1C5B20, 0x44D1, 0x4C6B, {0x9E, 0x3A, 0x51, 0x0B, 0x7D, 0x20, 0xC4, 0x11}};
const IID IID_InventorSketch = {0x2C16787F, 0x83FF, 0x11D4, {0x8D, 0xDB, 0x00, 0x10, 0xB5, 0x41, 0xCA, 0xA8}};
const CLSID office::CLSID_ModellerApplication = {
    0x7A1C5B21, 0x44D1, 0x4C6B, {0x9E, 0x3A, 0x51, 0x0B, 0x7D, 0x20, 0xC4, 0x11}};

namespace office {
// File-local, and named too so that the file shares a batch with the other
// programs' files.
namespace modeller {
namespace {

constexpr const wchar_t* kSource = L"Inventor";
constexpr HRESULT kModellerError = E_FAIL;
// Both this and the command id are logged in decimal, as 6657 and 2074.
constexpr LONG kInsertEvent = 0x1A01;
constexpr LONG kInsertCommand = 0x81A;

// Held by shared pointer from the document list, the active slot and the automation objects, so a
// client's DocumentObject stays usable after ResetModeller has emptied the state.
struct Document {
    std::wstring fullName;
    // Set by StartModeller alone; a document opened through Documents.Open keeps false and so
    // takes no insertions.
    bool sketchInEdit = false;
    std::vector<std::wstring> sketchFiles;
};
using DocumentPtr = std::shared_ptr<Document>;

// The automation objects hold no program state of their own, apart from a DocumentObject's
// document. They read this one, so a separately created Application shows the same documents,
// version and visibility.
struct State {
    bool visible = false;
    bool versionRead = false;
    long major = 9;
    long minor = 0;
    std::vector<DocumentPtr> docs;
    DocumentPtr active;
    HWND frame = nullptr;
    // Filled by PostPrivateEvent and used up by the next successful insertion.
    std::wstring postedFile; // the data of the last insert event
};

State& Running() {
    static State state;
    return state;
}

void Log(const std::wstring& line) {
    LogCall(Program::Modeller, line);
}

HRESULT Error(com::DispCall& call, const std::wstring& text) {
    return FailCall(call, Program::Modeller, kModellerError, text);
}

// The version the installation recorded (9.0 when it recorded none).
void ReadVersion(State& s) {
    if (s.versionRead) return;
    // Set before the key is opened, so a missing key is not looked up again. A version recorded
    // later is seen only after ResetModeller and a new Application.
    s.versionRead = true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Autodesk\\Inventor\\Current Version", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return;
    }
    // Each value is taken on its own, and one that is missing, too large or no DWORD leaves its
    // default. With nothing but Major = 11 recorded, the version is 11.0.
    for (auto [name, into] : {std::pair{L"Major", &s.major}, std::pair{L"Minor", &s.minor}}) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD) {
            *into = static_cast<long>(value);
        }
    }
    RegCloseKey(key);
}

// Checks a drawing handed over: a file that opens as a drawing. The count of
// its model-space entities, or -1 with the reason.
long CheckDrawing(const std::wstring& path, std::wstring& why) {
    std::error_code ec;
    const std::filesystem::path file = win::MapPath(path);
    // The error code overload turns a failed lookup into false instead of an exception. A folder
    // is refused as well, since it is no regular file.
    if (path.empty() || !std::filesystem::is_regular_file(file, ec)) {
        why = L"The file does not exist: " + path;
        return -1;
    }
    // As ObjectARX asks for before readDwgFile, the database is built without a default drawing;
    // the second argument keeps it apart from any document.
    AcDbDatabase db(false, true);
    if (db.readDwgFile(path.c_str()) != Acad::eOk) {
        why = L"The file is no drawing: " + path;
        return -1;
    }
    // Stays 0 when the block table or model space cannot be opened, so such a drawing passes as
    // empty. Callers treat a negative count alone as a refusal.
    long count = 0;
    AcDbBlockTable* table = nullptr;
    // What is opened here is closed again from the inside out, iterator first, before db is
    // destroyed on return.
    if (db.getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
        AcDbBlockTableRecord* model = nullptr;
        if (table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForRead) == Acad::eOk) {
            AcDbBlockTableRecordIterator* it = nullptr;
            if (model->newIterator(it) == Acad::eOk) {
                for (; !it->done(); it->step())
                    ++count;
                delete it;
            }
            model->close();
        }
        table->close();
    }
    return count;
}

// Gives "-" for a missing key, a missing value, one that is no REG_SZ and one too long for the
// buffer. A value whose text is "-" looks the same to the caller.
std::wstring StringValue(const std::wstring& key, const wchar_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return L"-";
    wchar_t text[1024] = {};
    // One character less than the buffer: a registry string may be stored without its terminator,
    // and the last zero of text then ends it. The longest value read is thus 1023 characters.
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : L"-";
}

// What the DWG translator reads when it takes a drawing: the INI file of the
// import and whether it inserts into the sketch, under the registry version.
void LogTranslatorSettings() {
    std::wstring version = StringValue(L"Software\\Autodesk\\Inventor\\Current Version", L"RegistryVersion");
    // The version is used as a key name in the path below, so the "-" of a missing value must not
    // get that far.
    if (version == L"-") version = L"RegistryVersion6.0";
    const std::wstring dwg = L"Software\\Autodesk\\Inventor\\" + version + L"\\Translators\\DWG\\";
    // The settings go into the log and have no effect on the insertion or the opening. In the
    // second lookup the key and the value inside it bear the same name.
    Log(L"  translator: ini \"" + StringValue(dwg + L"Last INI file", L"Last Import AcadM INI file") +
        L"\" inserting into sketch " + StringValue(dwg + L"Inserting Into Sketch", L"Inserting Into Sketch"));
}

// The common end of both ways to insert: StartCommand with kInsertCommand and
// ControlDefinition.Execute. A client must post the file with PostPrivateEvent first, and the
// active document must have its sketch in edit.
HRESULT InsertIntoSketch(com::DispCall& call) {
    State& s = Running();
    if (!s.active || !s.active->sketchInEdit) return Error(call, L"No sketch is in edit");
    if (s.postedFile.empty()) return Error(call, L"No file was given for the insertion");
    std::wstring why;
    const long count = CheckDrawing(s.postedFile, why);
    // A refused drawing leaves postedFile in place, so repeating the command without a new event
    // tries the same file again.
    if (count < 0) return Error(call, why);
    Log(L"sketch insert \"" + s.postedFile + L"\" (" + std::to_wstring(count) + L" entities)");
    LogTranslatorSettings();
    s.active->sketchFiles.push_back(win::ToWindowsPath(win::MapPath(s.postedFile)));
    // One event pays for one insertion: a second command without a new event ends in "No file was
    // given for the insertion".
    s.postedFile.clear();
    return S_OK;
}

class SoftwareVersion final : public com::DispatchObject<> {
public:
    SoftwareVersion() : DispatchObject(kSource) {
        m_table.Add(L"Major", 0x03003701, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return call.ReturnLong(Running().major); });
        m_table.Add(L"Minor", 0x03003702, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return call.ReturnLong(Running().minor); });
    }
};

class Sketch final : public com::DispatchObject<> {
public:
    Sketch() : DispatchObject(kSource) {}

protected:
    // The sketch adds no members to its table; what a client can do is recognise it by this
    // interface id. The cast matters because the pointer leaves as void*, and the client must
    // receive the IDispatch part of the object.
    void* FindInterface(REFIID riid) override {
        return riid == IID_InventorSketch ? static_cast<IDispatch*>(this)
                                          : DispatchObject::FindInterface(riid);
    }
};

class DocumentObject final : public com::DispatchObject<> {
public:
    explicit DocumentObject(DocumentPtr doc) : DispatchObject(kSource), m_doc(std::move(doc)) {
        m_table.Add(L"ActivatedObject", 0x03000230, DISPATCH_PROPERTYGET, {}, [this](com::DispCall& call) {
            Log(L"Document.ActivatedObject");
            // The type of the answer tells the client whether a sketch is in edit. Otherwise it
            // gets a new wrapper around the same Document, so two answers must not be compared by
            // pointer.
            if (m_doc->sketchInEdit) return GiveObject(call, new Sketch);
            return GiveObject(call, new DocumentObject(m_doc));
        });
        m_table.Add(L"FullFileName", 0x03000202, DISPATCH_PROPERTYGET, {},
                    [this](com::DispCall& call) { return call.ReturnString(m_doc->fullName); });
    }

private:
    DocumentPtr m_doc;
};

class Documents final : public com::DispatchObject<> {
public:
    Documents() : DispatchObject(kSource) {
        m_table.Add(L"Count", 0x03000301, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            return call.ReturnLong(static_cast<LONG>(Running().docs.size()));
        });
        m_table.Add(L"Open", 0x03000302, DISPATCH_METHOD, {L"FullDocumentName", L"OpenVisible"},
                    [](com::DispCall& call) {
                        std::wstring path;
                        bool visible = true;
                        // The path is required. The visible flag is logged and has no other effect
                        // on the document.
                        HRESULT hr = call.String(0, path);
                        if (SUCCEEDED(hr)) hr = call.Bool(1, true, visible);
                        if (FAILED(hr)) return hr;
                        Log(L"Documents.Open \"" + path + L"\" visible=" + (visible ? L"TRUE" : L"FALSE"));
                        std::wstring why;
                        const long count = CheckDrawing(path, why);
                        // Returns before the state is touched, so a failed Open leaves the
                        // document list and the active document as they were.
                        if (count < 0) return Error(call, why);
                        Log(L"document opened \"" + path + L"\" (" + std::to_wstring(count) + L" entities)");
                        LogTranslatorSettings();
                        auto doc = std::make_shared<Document>();
                        doc->fullName = win::ToWindowsPath(win::MapPath(path));
                        Running().docs.push_back(doc);
                        // The new document takes over as the active one even if the former had its
                        // sketch in edit; insertions then fail with "No sketch is in edit".
                        Running().active = doc;
                        return GiveObject(call, new DocumentObject(doc));
                    });
    }
};

class ControlDefinition final : public com::DispatchObject<> {
public:
    ControlDefinition() : DispatchObject(kSource) {
        m_table.Add(L"Execute", 0x03009A11, DISPATCH_METHOD, {}, [](com::DispCall& call) {
            // The name can be fixed because ControlDefinitions.Item hands out this object for no
            // other.
            Log(L"ControlDefinition.Execute SketchInsertAutoCADFileCmd");
            return InsertIntoSketch(call);
        });
    }
};

class ControlDefinitions final : public com::DispatchObject<> {
public:
    ControlDefinitions() : DispatchObject(kSource) {
        m_table.Add(L"Item", DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {L"Index"},
                    [](com::DispCall& call) {
                        std::wstring name;
                        const HRESULT hr = call.String(0, name);
                        if (FAILED(hr)) return hr;
                        Log(L"ControlDefinitions.Item \"" + name + L"\"");
                        // The comparison is exact, including case. Any other name fails the call
                        // and leaves an error line in the log.
                        if (name != L"SketchInsertAutoCADFileCmd")
                            return Error(call, L"No control definition \"" + name + L"\"");
                        return GiveObject(call, new ControlDefinition);
                    });
    }
};

class CommandManager final : public com::DispatchObject<> {
public:
    CommandManager() : DispatchObject(kSource) {
        m_table.Add(L"PostPrivateEvent", 0x03003307, DISPATCH_METHOD, {L"EventType", L"Data"},
                    [](com::DispCall& call) {
                        LONG type = 0;
                        const HRESULT hr = call.Long(0, type);
                        if (FAILED(hr)) return hr;
                        Log(L"CommandManager.PostPrivateEvent " + std::to_wstring(type) + L" " +
                            VariantText(call.Arg(1)));
                        std::wstring data;
                        // An event of another type, or one whose data is no text, is still logged
                        // and answered with S_OK, and a file posted earlier stays waiting. A
                        // second insert event replaces the first.
                        if (type == kInsertEvent && SUCCEEDED(call.String(1, data)))
                            Running().postedFile = data;
                        return S_OK;
                    });
        m_table.Add(L"StartCommand", 0x03003301, DISPATCH_METHOD, {L"CommandID"}, [](com::DispCall& call) {
            LONG id = 0;
            const HRESULT hr = call.Long(0, id);
            if (FAILED(hr)) return hr;
            Log(L"CommandManager.StartCommand " + std::to_wstring(id));
            // Unknown command ids succeed without doing anything; the log line is their one trace.
            return id == kInsertCommand ? InsertIntoSketch(call) : S_OK;
        });
        m_table.Add(L"ControlDefinitions", 0x0300311D, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return GiveObject(call, new ControlDefinitions); });
    }
};

class Application final : public com::DispatchObject<> {
public:
    Application() : DispatchObject(kSource) {
        // Read when an application object is made, so InstallModeller has to run before the first
        // one for its version to show.
        ReadVersion(Running());
        m_table.Add(
            L"Visible", 0x0300010C, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {}, [](com::DispCall& call) {
                // One table entry serves reading and writing, and call.kind tells them apart.
                if (call.kind == DISPATCH_PROPERTYGET) return call.ReturnBool(Running().visible);
                VARIANT v;
                VariantInit(&v);
                // Accepts whatever converts to a boolean: a number 1 becomes VARIANT_TRUE. The
                // converted value owns no memory, so v needs no VariantClear.
                if (FAILED(VariantChangeType(&v, call.PutValue(), 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
                Running().visible = v.boolVal != VARIANT_FALSE;
                Log(std::wstring(L"Application.Visible = ") + (Running().visible ? L"TRUE" : L"FALSE"));
                return S_OK;
            });
        m_table.Add(L"SoftwareVersion", 0x03000134, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            Log(L"Application.SoftwareVersion " + std::to_wstring(Running().major) + L"." +
                std::to_wstring(Running().minor));
            return GiveObject(call, new SoftwareVersion);
        });
        m_table.Add(L"Documents", 0x03000103, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return GiveObject(call, new Documents); });
        m_table.Add(L"ActiveDocument", 0x03000101, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            const DocumentPtr& doc = Running().active;
            // Having no active document is no error: the call succeeds with a null object.
            // GiveObject cannot be used for that, as it releases what it is given.
            return doc ? GiveObject(call, new DocumentObject(doc)) : call.ReturnObject(nullptr);
        });
        m_table.Add(L"MainFrameHWND", 0x0300012A, DISPATCH_PROPERTYGET, {}, [](com::DispCall& call) {
            State& s = Running();
            // The window is created on first request and again if it has been destroyed since;
            // otherwise the same handle is returned.
            if (!s.frame || !IsWindow(s.frame)) {
                s.frame = CreateWindowExW(0, L"STATIC", L"3D Modeller", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                          nullptr, nullptr, nullptr, nullptr);
            }
            return call.ReturnLong(static_cast<LONG>(reinterpret_cast<std::intptr_t>(s.frame)));
        });
        m_table.Add(L"CommandManager", 0x0300012D, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return GiveObject(call, new CommandManager); });
    }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_InventorApplication ? static_cast<IDispatch*>(this)
                                               : DispatchObject::FindInterface(riid);
    }
};

} // namespace
} // namespace modeller

// The caller owns the one reference the new object starts with and must release it.
IDispatch* NewModellerApplication() {
    return new modeller::Application;
}

HRESULT StartModeller(bool sketchInEdit) {
    modeller::State& s = modeller::Running();
    // Done before looking for a running program, so a modeller already started also gets the part
    // with its sketch. If a document is active it stays as it is, even without a sketch in edit.
    if (sketchInEdit && !s.active) {
        auto doc = std::make_shared<modeller::Document>();
        doc->fullName = L"C:\\Parts\\Part1.ipt";
        doc->sketchInEdit = true;
        s.docs.push_back(doc);
        s.active = doc;
    }
    IUnknown* running = nullptr;
    if (SUCCEEDED(GetActiveObject(CLSID_ModellerApplication, nullptr, &running)) && running) {
        // GetActiveObject hands over a reference that is not needed here. S_FALSE tells the caller
        // that the program was already running and no second one was made.
        running->Release();
        return S_FALSE;
    }
    LogCall(Program::Modeller,
            sketchInEdit ? L"started by the user, a sketch in edit" : L"started by the user");
    IDispatch* app = NewModellerApplication();
    DWORD cookie = 0;
    // The strong registration holds its own reference, which keeps the application alive after the
    // Release below.
    const HRESULT hr = RegisterActiveObject(app, CLSID_ModellerApplication, ACTIVEOBJECT_STRONG, &cookie);
    app->Release();
    return hr;
}

// Runs through all documents in the order they were added, not just the active one, so files
// inserted before another document was opened are still listed.
std::vector<std::wstring> SketchInsertions() {
    std::vector<std::wstring> all;
    for (const modeller::DocumentPtr& d : modeller::Running().docs)
        all.insert(all.end(), d->sketchFiles.begin(), d->sketchFiles.end());
    return all;
}

void ResetModeller() {
    modeller::State& s = modeller::Running();
    // Must come before the state is replaced, because the handle is lost with it.
    if (s.frame && IsWindow(s.frame)) DestroyWindow(s.frame);
    // Brings back version 9.0 with versionRead false, so the next Application reads the registry
    // again. The running object table is left alone here.
    s = modeller::State();
}

} // namespace office
