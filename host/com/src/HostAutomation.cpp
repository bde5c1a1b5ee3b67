// The host's automation objects: application, documents collection, document
// and application state, backed by the document manager and the command line.
#include "com/HostAutomation.h"

#include "AcadDuals.h"

#include <cstdio>
#include <string>
#include <vector>

#include "com/AcadAutomation.h"
#include "com/ComRuntime.h"
#include "com/DispatchTable.h"
#include "com/RegScript.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "ed/DocFiles.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/aced.h"
#include "ed/InputSource.h"
#include "win/GuidText.h"
#include "win/TextCodec.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

const IID IID_IAcadApplication = {
    0x52EE1CD2, 0xA793, 0x4DEC, {0x9D, 0xF9, 0x71, 0xCE, 0x75, 0x88, 0x1F, 0x05}};
const IID IID_IAcadDocument = {0x52EE1CD3, 0xA793, 0x4DEC, {0x9D, 0xF9, 0x71, 0xCE, 0x75, 0x88, 0x1F, 0x05}};
const IID IID_IAcadDocuments = {0x52EE1CD4, 0xA793, 0x4DEC, {0x9D, 0xF9, 0x71, 0xCE, 0x75, 0x88, 0x1F, 0x05}};
const IID IID_IAcadState = {0x52EE1CD5, 0xA793, 0x4DEC, {0x9D, 0xF9, 0x71, 0xCE, 0x75, 0x88, 0x1F, 0x05}};
const CLSID CLSID_AcadApplication = {
    0x52EE1CD1, 0xA793, 0x4DEC, {0x9D, 0xF9, 0x71, 0xCE, 0x75, 0x88, 0x1F, 0x05}};

namespace com {
namespace {

// Handed to each automation object below as its source name.
constexpr const wchar_t* kSource = L"CvHost.Application";

// Owns one reference to the single application object. acedGetIDispatch creates it on first use
// and DropHostApplication releases it.
IDispatch* g_application = nullptr;
// Zero means not registered; RegisterHostAutomation tests both cookies, so a repeated call
// registers nothing twice.
DWORD g_classCookie = 0;
DWORD g_activeCookie = 0;

// A document's file in the Windows form modules expect ("" for a new
// drawing never saved).
std::wstring FullNameOf(AcApDocument* doc) {
    if (!ed::DocAccess::titled(*doc)) return {};
    return win::ToWindowsPath(win::MapPath(doc->fileName()));
}

// Compares without regard to case, since callers may type a drawing's title or path in any case.
bool SameText(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Runs text as typed at the command line now, when no command runs; else it
// waits in the document's queue for the running command to end. A text
// beyond the bounds of a text sent to the command line (alone or with what
// waits of such texts, however they came) is refused whole, with the one
// line every way of sending names it with: false with the reason.
bool RunCommandText(AcApDocument* doc, const std::wstring& text, std::string& error) {
    std::size_t inputs = 0;
    // The check comes before queueing and counts the texts already waiting, so a refused text
    // leaves the queue as it was.
    error = ed::sentTextRefusal(text, ed::session().sentTextWaiting(), inputs);
    if (!error.empty()) {
        ed::reportRefusedSentText(error);
        return false;
    }
    acDocManager->sendStringToExecute(doc, text.c_str(), false);
    ed::Session& session = ed::session();
    // A call served while such a text runs (between its answers) only queues.
    static bool running = false;
    // The text stays queued in three cases: a call nested inside a running text, a command in
    // progress, or a document that is not current. True then means accepted, not yet executed.
    if (running || session.cmdActive() != 0 || acDocManager->curDocument() != doc) {
        return true;
    }
    running = true;
    ed::QueueInput none;
    // The session is given the address of a local, so the input must be popped before this
    // function returns.
    session.pushInput(&none);
    session.runCommandLoop();
    session.popInput(&none);
    running = false;
    return true;
}

// The automation view of one drawing. A client can hold this object longer than the drawing stays
// open, so each member first asks Live and answers with Gone once the drawing is closed.
class DocumentTable : public DualDispatchObject<IAcadDocument> {
public:
    explicit DocumentTable(AcApDocument* doc) : DualDispatchObject(IID_IAcadDocument, kSource), m_doc(doc) {
        Get(L"Name", 1, [](AcApDocument* d) { return std::wstring(d->docTitle()); });
        Get(L"FullName", 2, [](AcApDocument* d) { return FullNameOf(d); });
        // Cuts at the last separator of either kind: C:\dwg\a.dwg gives C:\dwg. A drawing never
        // saved has an empty full name, and so an empty path.
        Get(L"Path", 3, [](AcApDocument* d) {
            const std::wstring full = FullNameOf(d);
            const std::size_t slash = full.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
        });
        m_table.Add(L"ReadOnly", 4, DISPATCH_PROPERTYGET, {}, [this](DispCall& call) {
            return Live(call) ? call.ReturnBool(m_doc->isReadOnly()) : Gone(call);
        });
        m_table.Add(L"Saved", 5, DISPATCH_PROPERTYGET, {}, [this](DispCall& call) {
            if (!Live(call)) {
                return Gone(call);
            }
            resbuf value{};
            const bool modified = acedGetVar(L"DBMOD", &value) == RTNORM && value.resval.rint != 0;
            // DBMOD is consulted for the current document; any other open document reports True.
            return call.ReturnBool(!modified || acDocManager->curDocument() != m_doc);
        });
        m_table.Add(L"Active", 6, DISPATCH_PROPERTYGET, {}, [this](DispCall& call) {
            return Live(call) ? call.ReturnBool(acDocManager->curDocument() == m_doc) : Gone(call);
        });
        m_table.Add(L"Activate", 7, DISPATCH_METHOD, {}, [this](DispCall& call) {
            if (!Live(call)) {
                return Gone(call);
            }
            return acDocManager->activateDocument(m_doc) == Acad::eOk ? S_OK
                                                                      : call.Fail(E_FAIL, L"Cannot activate");
        });
        // A drawing never saved has no path, so this fails in SaveTo with "No file name"; SaveAs
        // must give it one first.
        m_table.Add(L"Save", 8, DISPATCH_METHOD, {}, [this](DispCall& call) {
            if (!Live(call)) {
                return Gone(call);
            }
            return SaveTo(call, FullNameOf(m_doc));
        });
        // Three parameter names let callers pass up to three arguments; only the file name is
        // read.
        m_table.Add(L"SaveAs", 9, DISPATCH_METHOD, {L"FullFileName", L"SaveAsType", L"vSecurityParams"},
                    [this](DispCall& call) {
                        if (!Live(call)) {
                            return Gone(call);
                        }
                        std::wstring path;
                        const HRESULT hr = call.String(0, path);
                        return FAILED(hr) ? hr : SaveTo(call, path);
                    });
        // Without arguments the drawing closes unsaved. Close(True) saves to its own file first,
        // and Close(True, "C:\b.dwg") saves to that path.
        m_table.Add(L"Close", 10, DISPATCH_METHOD, {L"SaveChanges", L"FileName"}, [this](DispCall& call) {
            if (!Live(call)) {
                return Gone(call);
            }
            bool save = false;
            std::wstring path;
            HRESULT hr = call.Bool(0, false, save);
            if (SUCCEEDED(hr)) {
                hr = call.String(1, FullNameOf(m_doc), path);
            }
            if (FAILED(hr)) {
                return hr;
            }
            if (save) {
                hr = SaveTo(call, path);
                // A failed save returns before closeDocument, so the drawing and its changes stay
                // open.
                if (FAILED(hr)) {
                    return hr;
                }
            }
            return acDocManager->closeDocument(m_doc) == Acad::eOk ? S_OK
                                                                   : call.Fail(E_FAIL, L"Cannot close");
        });
        m_table.Add(L"SendCommand", 11, DISPATCH_METHOD, {L"Command"}, [this](DispCall& call) {
            if (!Live(call)) {
                return Gone(call);
            }
            std::wstring text;
            const HRESULT hr = call.String(0, text);
            if (FAILED(hr)) {
                return hr;
            }
            std::string error;
            // A refusal reaches the caller as an exception carrying the same text that was
            // reported on the command line.
            if (!RunCommandText(m_doc, text, error)) return call.Fail(E_INVALIDARG, win::Utf8ToWide(error));
            return S_OK;
        });
    }

private:
    // Adds a read-only text property. `text` maps the document to a string and runs only after the
    // Live check, so it may use the pointer freely.
    template <class F> void Get(const wchar_t* name, DISPID id, F text) {
        m_table.Add(name, id, DISPATCH_PROPERTYGET, {}, [this, text](DispCall& call) {
            return Live(call) ? call.ReturnString(text(m_doc)) : Gone(call);
        });
    }
    // Asks the manager instead of touching the document, since m_doc may point to a drawing
    // already gone.
    bool Live(DispCall&) const { return acDocManager->isOpen(m_doc); }
    static HRESULT Gone(DispCall& call) { return call.Fail(E_FAIL, L"The drawing is closed"); }
    // Shared by Save, SaveAs and Close. Each failure becomes an exception with a text; S_OK means
    // saveDocument succeeded.
    HRESULT SaveTo(DispCall& call, const std::wstring& path) {
        if (path.empty()) {
            return call.Fail(E_INVALIDARG, L"No file name");
        }
        // Only overwriting the drawing's own file is refused; a read-only drawing can be saved
        // under another name. Both paths go through MapPath, so they are compared in the same
        // form.
        if (m_doc->isReadOnly() && ed::DocAccess::titled(*m_doc) &&
            win::MapPath(path) == win::MapPath(m_doc->fileName())) {
            return call.Fail(E_ACCESSDENIED, L"The drawing is read-only");
        }
        std::wstring error;
        if (!ed::saveDocument(m_doc, path, error)) {
            return call.Fail(E_FAIL, error);
        }
        return S_OK;
    }

    // Not owned; the document manager decides its lifetime.
    AcApDocument* m_doc;
};

using Document = AcadDocumentCalls<DocumentTable>;

// Makes a new automation object at each call, so two requests for one drawing give two objects
// over the same document. A null document is returned as no object.
HRESULT ReturnDocument(DispCall& call, AcApDocument* doc) {
    if (!doc) {
        return call.ReturnObject(nullptr);
    }
    IDispatch* object = new Document(doc);
    const HRESULT hr = call.ReturnObject(object);
    // Creation gives one reference and ReturnObject adds a second; dropping the first leaves the
    // result as sole owner.
    object->Release();
    return hr;
}

// Holds no state of its own: each member asks the document manager, so separate Documents objects
// agree with one another.
class DocumentsTable : public DualDispatchObject<IAcadDocuments> {
public:
    DocumentsTable() : DualDispatchObject(IID_IAcadDocuments, kSource) {
        m_table.Add(L"Count", 1, DISPATCH_PROPERTYGET, {},
                    [](DispCall& call) { return call.ReturnLong(acDocManager->documentCount()); });
        // DISPID_VALUE makes this the default member, so a script can write Documents(0). Both
        // kinds are allowed because callers ask for it as a method or as a property.
        m_table.Add(L"Item", DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {L"Index"},
                    [](DispCall& call) {
                        const VARIANT* index = call.Arg(0);
                        if (!index) {
                            return DISP_E_PARAMNOTFOUND;
                        }
                        const std::vector<AcApDocument*> docs = acDocManager->documents();
                        // A string is taken as a name, never as a number: "0" looks for a drawing
                        // titled 0. Anything else is converted to a long index.
                        if (index->vt == VT_BSTR) {
                            const std::wstring name(index->bstrVal ? index->bstrVal : L"");
                            for (AcApDocument* d : docs) {
                                // Either the title or the full Windows path identifies a drawing;
                                // the first match in the manager's order wins.
                                if (SameText(name, d->docTitle()) || SameText(name, FullNameOf(d))) {
                                    return ReturnDocument(call, d);
                                }
                            }
                            return call.Fail(E_INVALIDARG, L"No drawing of that name");
                        }
                        LONG i = 0;
                        const HRESULT hr = call.Long(0, i);
                        if (FAILED(hr)) {
                            return hr;
                        }
                        // Indexes start at zero: with three drawings open, 0 to 2 are valid and 3
                        // or -1 raise the exception.
                        if (i < 0 || static_cast<std::size_t>(i) >= docs.size()) {
                            return call.Fail(E_INVALIDARG, L"Index out of range");
                        }
                        return ReturnDocument(call, docs[static_cast<std::size_t>(i)]);
                    });
        // Without a template name an empty one goes to newDocument. A null document turns the
        // manager's last error into the exception's text.
        m_table.Add(L"Add", 2, DISPATCH_METHOD, {L"TemplateName"}, [](DispCall& call) {
            std::wstring templateName;
            const HRESULT hr = call.String(0, L"", templateName);
            if (FAILED(hr)) {
                return hr;
            }
            AcApDocument* doc = acDocManager->newDocument(templateName);
            return doc ? ReturnDocument(call, doc) : call.Fail(E_FAIL, acDocManager->lastError());
        });
        // Only the name is required; ReadOnly falls back to false.
        m_table.Add(L"Open", 3, DISPATCH_METHOD, {L"Name", L"ReadOnly", L"Password"}, [](DispCall& call) {
            std::wstring name;
            bool readOnly = false;
            HRESULT hr = call.String(0, name);
            if (SUCCEEDED(hr)) {
                hr = call.Bool(1, false, readOnly);
            }
            if (FAILED(hr)) {
                return hr;
            }
            AcApDocument* doc = acDocManager->openDocument(name, readOnly);
            return doc ? ReturnDocument(call, doc) : call.Fail(E_FAIL, acDocManager->lastError());
        });
        m_table.Add(L"Close", 4, DISPATCH_METHOD, {}, [](DispCall&) {
            acDocManager->closeAll();
            return S_OK;
        });
    }
};

using Documents = AcadDocumentsCalls<DocumentsTable>;

class StateTable : public DualDispatchObject<IAcadState> {
public:
    StateTable() : DualDispatchObject(IID_IAcadState, kSource) {
        m_table.Add(L"IsQuiescent", 1, DISPATCH_PROPERTYGET, {}, [](DispCall& call) {
            AcApDocument* doc = acDocManager->curDocument();
            // Quiet needs both: no active command in the session, and a current document, if there
            // is one, that is itself quiescent. With no document open the session alone decides.
            return call.ReturnBool(ed::session().cmdActive() == 0 && (!doc || doc->isQuiescent()));
        });
    }
};

using State = AcadStateCalls<StateTable>;

// The root of the object model: clients reach drawings, state and loaded modules from here. The
// ids are part of the contract, since early-bound clients compile them in; keep existing numbers
// when adding members.
class ApplicationTable : public DualDispatchObject<IAcadApplication> {
public:
    ApplicationTable() : DualDispatchObject(IID_IAcadApplication, kSource) {
        m_table.Add(L"ActiveDocument", 1, DISPATCH_PROPERTYGET, {},
                    [](DispCall& call) { return ReturnDocument(call, acDocManager->curDocument()); });
        m_table.Add(L"Documents", 4, DISPATCH_PROPERTYGET, {},
                    [](DispCall& call) { return Give(call, new Documents); });
        m_table.Add(L"FullName", 5, DISPATCH_PROPERTYGET, {}, [](DispCall& call) {
            wchar_t path[MAX_PATH] = {};
            // A null module means the running executable, so this is the path of the host program.
            GetModuleFileNameW(nullptr, path, MAX_PATH);
            return call.ReturnString(path);
        });
        m_table.Add(L"Name", 9, DISPATCH_PROPERTYGET, {},
                    [](DispCall& call) { return call.ReturnString(L"cvhost"); });
        m_table.Add(L"Version", 16, DISPATCH_PROPERTYGET, {},
                    [](DispCall& call) { return call.ReturnString(L"24.0"); });
        // One handler serves both directions and tells them apart by call.kind. The flag is only
        // remembered and read back; no window is shown or hidden here.
        m_table.Add(L"Visible", 17, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {}, [this](DispCall& call) {
            if (call.kind == DISPATCH_PROPERTYGET) {
                return call.ReturnBool(m_visible);
            }
            VARIANT v;
            VariantInit(&v);
            // The value of a put is not a numbered argument, so it is converted here and not
            // through call.Bool. A VT_BOOL owns no memory, so `v` needs no clearing.
            if (FAILED(VariantChangeType(&v, call.PutValue(), 0, VT_BOOL))) {
                return DISP_E_TYPEMISMATCH;
            }
            m_visible = v.boolVal != VARIANT_FALSE;
            return S_OK;
        });
        m_table.Add(L"ListArx", 18, DISPATCH_METHOD, {}, [](DispCall& call) {
            const std::vector<std::wstring> names = acrxDynamicLinker->loadedAppNames();
            // Zero-based; with nothing loaded the caller receives an empty array, not an error.
            SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
            if (!psa) {
                return E_OUTOFMEMORY;
            }
            for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
                BSTR name = SysAllocString(names[static_cast<std::size_t>(i)].c_str());
                // SafeArrayPutElement stores its own copy of the string, so the local BSTR is
                // freed right after.
                SafeArrayPutElement(psa, &i, name);
                SysFreeString(name);
            }
            VariantClear(&call.result);
            call.result.vt = VT_ARRAY | VT_BSTR;
            // The result now owns the array, and whoever clears the result destroys it.
            call.result.parray = psa;
            return S_OK;
        });
        m_table.Add(L"LoadArx", 19, DISPATCH_METHOD, {L"Name"}, [](DispCall& call) {
            std::wstring name;
            const HRESULT hr = call.String(0, name);
            if (FAILED(hr)) {
                return hr;
            }
            return acrxDynamicLinker->loadModule(name, false)
                       ? S_OK
                       : call.Fail(E_FAIL, L"Error loading application");
        });
        // Looks up the class by ProgID and creates it inside this process. A failure of either
        // step raises the same text, with the step's own code as scode.
        m_table.Add(L"GetInterfaceObject", 20, DISPATCH_METHOD, {L"ProgID"}, [](DispCall& call) {
            std::wstring progId;
            HRESULT hr = call.String(0, progId);
            if (FAILED(hr)) {
                return hr;
            }
            CLSID clsid{};
            hr = CLSIDFromProgID(progId.c_str(), &clsid);
            IDispatch* object = nullptr;
            if (SUCCEEDED(hr)) {
                hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                      reinterpret_cast<void**>(&object));
            }
            if (FAILED(hr)) {
                return call.Fail(hr, L"Problem in loading application");
            }
            // The reference from CoCreateInstance is the one that Give drops.
            return Give(call, object);
        });
        m_table.Add(L"UnloadArx", 21, DISPATCH_METHOD, {L"Name"}, [](DispCall& call) {
            std::wstring name;
            const HRESULT hr = call.String(0, name);
            if (FAILED(hr)) {
                return hr;
            }
            return acrxDynamicLinker->unloadModule(name) ? S_OK
                                                         : call.Fail(E_FAIL, L"Error unloading application");
        });
        // Only files the request with the session; the call itself returns normally to the client.
        m_table.Add(L"Quit", 23, DISPATCH_METHOD, {}, [](DispCall&) {
            ed::session().requestQuit();
            return S_OK;
        });
        m_table.Add(L"GetAcadState", 36, DISPATCH_METHOD, {},
                    [](DispCall& call) { return Give(call, new State); });
    }

private:
    // Returns a new object (made with one reference) and drops that reference.
    static HRESULT Give(DispCall& call, IDispatch* object) {
        const HRESULT hr = call.ReturnObject(object);
        // Without this the object would never be freed, as the result holds a separate reference.
        // `object` must not be null.
        object->Release();
        return hr;
    }

    bool m_visible = true;
};

using Application = AcadApplicationCalls<ApplicationTable>;

// Hands out the one application object.
class ApplicationFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (pUnkOuter) {
            return CLASS_E_NOAGGREGATION;
        }
        // The pointer is borrowed, and QueryInterface adds the client's reference. Every client
        // thus shares one application object; once COM is uninitialised there is none to give.
        IDispatch* app = acedGetIDispatch(false);
        return app ? app->QueryInterface(riid, ppv) : CO_E_NOTINITIALIZED;
    }
    // Accepts the request but keeps no lock count, so it has no influence on how long the host
    // runs.
    HRESULT LockServer(BOOL) override { return S_OK; }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : ComObject::FindInterface(riid);
    }
};

// Registry script whose %CLSID% and %MODULE% are filled in by RegisterHostAutomation. The two
// ProgIDs lead to the class id, and LocalServer32 leads from there to the executable. NoRemove
// protects the shared CLSID key.
const wchar_t* kProgIds = LR"(HKCR
{
    CvHost.Application.24 = s 'CvHost Application'
    {
        CLSID = s '%CLSID%'
    }
    CvHost.Application = s 'CvHost Application'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'CvHost.Application.24'
    }
    NoRemove CLSID
    {
        %CLSID% = s 'CvHost Application'
        {
            ProgID = s 'CvHost.Application.24'
            VersionIndependentProgID = s 'CvHost.Application'
            LocalServer32 = s '%MODULE%'
        }
    }
}
)";

} // namespace

void DropHostApplication() {
    if (g_application) {
        IDispatch* app = g_application;
        // Cleared before the release, so code run by the object's destruction does not see the old
        // pointer.
        g_application = nullptr;
        app->Release();
    }
    // With the cookies at zero, a later RegisterHostAutomation registers again.
    g_classCookie = 0;
    g_activeCookie = 0;
}

// Makes the host reachable in three steps: registry entries, then the class object for clients
// that create it, then the active object for clients that attach to a running host. It stops at
// the first failure; a repeated call rewrites the registry but skips the steps whose cookie is
// set.
HRESULT RegisterHostAutomation() {
    if (InitCount() == 0) {
        return CO_E_NOTINITIALIZED;
    }
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::vector<RegScriptRoot> script;
    std::wstring error;
    if (!ParseRegScript(kProgIds, {{L"CLSID", win::GuidText(CLSID_AcadApplication)}, {L"MODULE", module}},
                        script, error)) {
        return E_UNEXPECTED;
    }
    HRESULT hr = ApplyRegScript(script, true);
    if (FAILED(hr)) {
        return hr;
    }
    if (!g_classCookie) {
        auto* factory = new ApplicationFactory;
        hr = CoRegisterClassObject(CLSID_AcadApplication, factory->Identity(), CLSCTX_LOCAL_SERVER,
                                   REGCLS_MULTIPLEUSE, &g_classCookie);
        // The class registration holds its own reference. If it failed, this release frees the
        // factory.
        factory->Release();
        if (FAILED(hr)) {
            return hr;
        }
    }
    if (!g_activeCookie) {
        // The InitCount check above ensures there is an application object here.
        // ACTIVEOBJECT_STRONG makes the registration hold a reference to it.
        hr = RegisterActiveObject(acedGetIDispatch(false), CLSID_AcadApplication, ACTIVEOBJECT_STRONG,
                                  &g_activeCookie);
    }
    return hr;
}

} // namespace com

// Returns the one application object, created on first use, or null while COM is not initialised.
// With bAddRef false the pointer is borrowed and must not be released; with true the caller owes a
// Release.
IDispatch* acedGetIDispatch(bool bAddRef) {
    if (com::InitCount() == 0) {
        return nullptr;
    }
    if (!com::g_application) {
        // The reference from creation stays with g_application until DropHostApplication.
        com::g_application = new com::Application;
    }
    if (bAddRef) {
        com::g_application->AddRef();
    }
    return com::g_application;
}
