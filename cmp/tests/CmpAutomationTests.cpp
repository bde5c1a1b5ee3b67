// The automation class the PDM calls in the host, and the insertion of a
// drawing from the PDM with its dialog and FILEDIA around the attachment.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CmpEditorReactor.h"
#include "CmpFixture.h"
#include "CmpModule.h"
#include "DocData.h"
#include "db/AcDbDatabase.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/EdSession.h"
#include "ed/aced.h"
#include "win/WinFile.h"

namespace {

using Lines = std::vector<std::wstring>;

int FileDia() {
    resbuf rb{};
    acedGetVar(L"FILEDIA", &rb);
    return rb.resval.rint;
}

void SetFileDia(int value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(value);
    acedSetVar(L"FILEDIA", &rb);
}

// The variant owns the new string; CallByName frees it when it clears its arguments.
VARIANT Bstr(const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Calls a member by name through IDispatch, as calls from the PDM's process arrive.
HRESULT CallByName(IDispatch* object, const wchar_t* member, std::vector<VARIANT> args) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    if (SUCCEEDED(hr)) {
        // Invoke expects the last argument first, so {AIMKEY, 4711} travels as {4711, AIMKEY}. The
        // copies share their strings and objects with args, which is why the clearing below covers
        // args and leaves this vector alone.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
    }
    // Clearing happens on the failure path too, so a caller hands its arguments over whatever the
    // result is.
    for (VARIANT& v : args)
        VariantClear(&v);
    return hr;
}

} // namespace

TEST_F(CmpTest, DispatchAnswersTheMembersByNameAndId) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    ICRVNApplication17* app = Application();
    const std::pair<const wchar_t*, DISPID> members[] = {
        {L"SetCAICallback", 1}, {L"setsymbol", 2}, {L"InsertDrawing", 3}, {L"SetOpenDocFromCAI", 4}};
    // The lower-case "setsymbol" is in the list on purpose: names are matched without regard to
    // case and still give id 2.
    for (const auto& [name, expected] : members) {
        DISPID id = 0;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        EXPECT_EQ(app->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK) << name;
        EXPECT_EQ(id, expected) << name;
    }
    DISPID id = 0;
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Quit");
    EXPECT_EQ(app->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);

    EXPECT_EQ(CallByName(app, L"SetSymbol", {Bstr(L"AIMKEY"), Bstr(L"4711")}), S_OK);
    EXPECT_EQ(std::wstring(Handler()->GetEnv(L"AIMKEY")), L"4711");
    // One argument for a member that takes two must be reported as a wrong count, not run with a
    // gap.
    EXPECT_EQ(CallByName(app, L"SetSymbol", {Bstr(L"AIMKEY")}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(CallByName(app, L"SetOpenDocFromCAI", {}), S_OK);
    // The flag set here is what AsdkDataManager::documentCreated reads to leave a new drawing
    // unconnected. The hand-over further down has to bring it back to 0.
    EXPECT_EQ(CmpDocVars()->m_openDocFromCAI, 1);
    VARIANT callback;
    VariantInit(&callback);
    callback.vt = VT_DISPATCH;
    callback.pdispVal = &m_callback;
    // CallByName releases the object when it clears the variant. This extra reference pays for
    // that, so the fixture's own count is left as it was.
    m_callback.AddRef();
    EXPECT_EQ(CallByName(app, L"SetCAICallback", {callback}), S_OK);
    EXPECT_TRUE(Handler()->HasCallback());
    EXPECT_EQ(CmpDocVars()->m_openDocFromCAI, 0);
    // A string where an object is expected is a type error, told apart from the wrong count above.
    EXPECT_EQ(CallByName(app, L"SetCAICallback", {Bstr(L"x")}), DISP_E_TYPEMISMATCH);
}

TEST_F(CmpTest, CallbackHandOverCases) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    ICRVNApplication17* app = Application();
    // Null: refused before anything else; the announcement stays.
    app->SetOpenDocFromCAI();
    EXPECT_EQ(app->SetCAICallback(nullptr), E_INVALIDARG);
    EXPECT_EQ(CmpDocVars()->m_openDocFromCAI, 1);
    // An object without the PDM's interface: its answer; the announcement ends.
    FakeCallback plain;
    // With dispOnly set the fake still answers IUnknown and IDispatch but refuses ICAI_Callback,
    // which is the refusal SetCAICallback passes on.
    plain.dispOnly = true;
    EXPECT_EQ(app->SetCAICallback(&plain), E_NOINTERFACE);
    EXPECT_FALSE(Handler()->HasCallback());
    EXPECT_EQ(CmpDocVars()->m_openDocFromCAI, 0);
    // An ordinary hand-over shows nothing.
    EXPECT_EQ(app->SetCAICallback(&m_callback), S_OK);
    EXPECT_TRUE(TakeMessages().empty());
    // The host busy with another OLE client: refused, nothing done.
    ASSERT_TRUE(acedSetOLELock(5));
    BSTR name = SysAllocString(L"A");
    // The lock is held under 5 at this point, so the three methods below must each stop at the
    // door, whatever their arguments are.
    EXPECT_EQ(app->SetSymbol(name, nullptr), E_ACCESSDENIED);
    SysFreeString(name);
    EXPECT_EQ(app->SetCAICallback(&plain), E_ACCESSDENIED);
    EXPECT_EQ(app->InsertDrawing(nullptr), E_ACCESSDENIED);
    // No value under the name shows that the refused SetSymbol stored nothing.
    EXPECT_EQ(Handler()->GetEnv(L"A"), nullptr);
    ASSERT_TRUE(acedClearOLELock(5));
    // Each method gave the lock back.
    EXPECT_TRUE(acedSetOLELock(0));
    acedClearOLELock(0);
}

// A drawing file at the path, for the insert to find.
void PutDrawing(const std::wstring& path) {
    // The folder is the part before the last backslash: "C:\pdm\my part.dwg" gives "C:\pdm". The
    // result is ignored because the folder may exist from an earlier call.
    CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
    AcDbDatabase db;
    EXPECT_EQ(db.saveAs(path.c_str()), Acad::eOk) << std::filesystem::path(path);
}

TEST_F(CmpTest, InsertDrawingSendsTheChosenRequest) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    PutDrawing(L"C:\\pdm\\my part.dwg");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    m_callback.texts = {{L"CRVN107", L"Zeichnung einfügen"}, {L"CRVN110", L"Als Referenz"}};
    struct Case {
        const wchar_t* press; // nullptr: the default choice
        bool ok;
        std::wstring sent;
    };
    // The default sends the symbol request, button 201 the block insert, and button 202 followed
    // by cancel sends nothing. The blank in the file name shows that the name goes out in quotes,
    // since a blank would otherwise end the input.
    const Case cases[] = {
        {nullptr, true,
         L"\x1B\x1B"
         L"cv 1003 6 \"C:\\pdm\\my part.dwg\"\n"},
        {L"press 201", true, L"\x1B\x1B._-insert \"C:\\pdm\\my part.dwg\"\n"},
        {L"press 202", false, L""},
    };
    for (const Case& c : cases) {
        // The dialog reads these scripted answers in order: show, the optional press, then ok or
        // cancel. The check for 0 remaining proves that it took them all.
        m_input.push(L"show");
        if (c.press) m_input.push(c.press);
        m_input.push(c.ok ? L"ok" : L"cancel");
        ed::session().clearTranscript();
        BSTR file = SysAllocString(L"C:\\pdm\\my part.dwg");
        EXPECT_EQ(Application()->InsertDrawing(file), S_OK);
        SysFreeString(file);
        EXPECT_EQ(TakeSent(), c.sent);
        EXPECT_EQ(m_input.remaining(), 0u);
        const std::wstring& form = ed::session().transcript();
        // Texts from the PDM.
        EXPECT_NE(form.find(L"[Zeichnung einfügen]"), std::wstring::npos) << form;
        // The button is unchecked even in the case that presses 202, because the form is shown
        // before the press is read.
        EXPECT_NE(form.find(L"202    radio button   ( ) Als Referenz"), std::wstring::npos) << form;
    }
    // The one reference case was cancelled, so no attachment began and FILEDIA kept its value.
    EXPECT_EQ(FileDia(), 1);
    EXPECT_FALSE(CmpEditorReactor()->Pending());
}

// A file that the host would refuse to insert fails the call before the
// dialog: the PDM learns of it, and nothing is sent.
TEST_F(CmpTest, AFileTheHostCannotInsertFailsTheCall) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    FILE* text = _wfopen(L"C:\\notes.dwg", L"w");
    ASSERT_NE(text, nullptr);
    std::fputs("no drawing\n", text);
    std::fclose(text);
    // The two failures are told apart: the first path does not exist, the second exists but holds
    // plain text instead of a drawing.
    for (const auto& [file, result] : {std::pair{L"C:\\none.dwg", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                                       std::pair{L"C:\\notes.dwg", HRESULT_FROM_WIN32(ERROR_FILE_INVALID)}}) {
        ed::session().clearTranscript();
        BSTR name = SysAllocString(file);
        EXPECT_EQ(Application()->InsertDrawing(name), result) << file;
        SysFreeString(name);
        EXPECT_EQ(TakeSent(), L"") << file;
        EXPECT_EQ(ed::session().transcript().find(L"radio button"), std::wstring::npos) << file;
    }
}

TEST_F(CmpTest, FileNamesThatWouldTypeCommandsAreRefused) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    const std::wstring tooLong = L"C:\\" + std::wstring(125, L'a') + L".dwg"; // 132 characters
    // This one has 3 + 124 + 4 = 131 characters, one fewer than the path above. The pair marks the
    // edge of what a symbol request accepts.
    const std::wstring longest = L"C:\\" + std::wstring(124, L'a') + L".dwg";
    PutDrawing(tooLong);
    PutDrawing(longest);
    struct Case {
        std::wstring file;
        const wchar_t* press;
        HRESULT result;
    };
    // A quote in the name would close the quoted argument, and the newline after it would let
    // "._erase" run as a command of its own. An ESC would cancel the command being typed. Each of
    // the three choices gets one such name.
    const Case cases[] = {
        {L"C:\\a.dwg\"\n._erase", nullptr, E_INVALIDARG},
        {L"C:\\a\".dwg", L"press 201", E_INVALIDARG},
        {L"C:\\a\x1B.dwg", L"press 202", E_INVALIDARG},
        {tooLong, nullptr, E_INVALIDARG},
        {longest, nullptr, S_OK},
        // Only the symbol request has the engine's bound.
        {tooLong, L"press 201", S_OK},
    };
    for (const Case& c : cases) {
        if (c.press) m_input.push(c.press);
        m_input.push(L"ok");
        BSTR file = SysAllocStringLen(c.file.data(), static_cast<UINT>(c.file.size()));
        EXPECT_EQ(Application()->InsertDrawing(file), c.result);
        SysFreeString(file);
        const std::wstring sent = TakeSent();
        if (c.result == S_OK) {
            EXPECT_NE(sent.find(c.file), std::wstring::npos);
        } else {
            EXPECT_EQ(sent, L"");
        }
        // Holds for refused and accepted names alike, as none of the accepted cases attaches a
        // reference.
        EXPECT_EQ(FileDia(), 1);
        // A call refused before the dialog leaves its scripted answers unread. They are drained
        // here, or the next case would consume them as its own.
        while (m_input.remaining() > 0)
            m_input.next(L"");
    }
}

namespace {

// Set for the run of the waiting command, which is a plain function without access to the fixture;
// it only checks that this is not null.
CmpTest* g_test = nullptr;
// FILEDIA as the waiting command saw it after its prompt was cancelled, one entry per run.
std::vector<int> g_fileDiaSeen;

// A command that runs while the PDM asks for the attachment: the ESCs cancel it.
void WaitingCommand() {
    PutDrawing(L"C:\\pdm\\frame.dwg");
    BSTR file = SysAllocString(L"C:\\pdm\\frame.dwg");
    EXPECT_EQ(g_test ? S_OK : E_FAIL, S_OK);
    IDispatch* object = nullptr;
    // The command makes its own object as a client would, asking for IDispatch first and then for
    // the class's interface. Each reference is released as soon as it is no longer needed.
    CoCreateInstance(CLSID_CRVNApplication17, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                     reinterpret_cast<void**>(&object));
    ICRVNApplication17* app = nullptr;
    object->QueryInterface(IID_ICRVNApplication17, reinterpret_cast<void**>(&app));
    object->Release();
    // The call returns while this command is still running; what it sends stays queued as input
    // until something reads it.
    EXPECT_EQ(app->InsertDrawing(file), S_OK);
    app->Release();
    SysFreeString(file);
    wchar_t answer[64];
    // The queued text starts with two ESCs. This prompt reads the first one and is cancelled,
    // which leaves one ESC in front of the attachment.
    EXPECT_EQ(acedGetString(0, L"Warten: ", answer, 64), RTCAN);
    g_fileDiaSeen.push_back(FileDia());
}

} // namespace

TEST_F(CmpTest, FileDiaIsRestoredWhenTheAttachmentEnds) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    SetFileDia(1);
    g_test = this;
    g_fileDiaSeen.clear();
    acedRegCmds->addCommand(L"CMPTEST", L"WAITING", L"WAITING", 0, WaitingCommand);
    // The answers are queued before the command starts, since the dialog opens from inside it.
    m_input.push(L"press 202");
    m_input.push(L"ok");
    ed::session().runCommand(L"WAITING");
    acedRegCmds->removeGroup(L"CMPTEST");
    g_test = nullptr;
    // The first ESC cancelled the waiting command; FILEDIA stays off for the attachment.
    EXPECT_NE(ed::session().transcript().find(L"Dialog \"CRVN107\""), std::wstring::npos);
    // A single 0 means that the command ran once and that FILEDIA was already off when its prompt
    // returned.
    EXPECT_EQ(g_fileDiaSeen, std::vector<int>{0});
    EXPECT_EQ(FileDia(), 0);
    EXPECT_TRUE(CmpEditorReactor()->Pending());
    // One ESC is left of the two sent. TakeSent also discards the text, so the attachment does not
    // run here and its end is simulated by firing the notifications.
    EXPECT_EQ(TakeSent(), L"\x1B._-xref _a \"C:\\pdm\\frame.dwg\"\n");
    // Other commands end and leave it so; the external-reference command's end puts it back.
    acedEditor->fire([](AcEditorReactor* r) { r->commandEnded(L"LINE"); });
    EXPECT_EQ(FileDia(), 0);
    // A cancelled attachment counts as an end just as a completed one does, and the leading dash
    // is skipped when the name is compared.
    acedEditor->fire([](AcEditorReactor* r) { r->commandCancelled(L"-XREF"); });
    EXPECT_EQ(FileDia(), 1);
    EXPECT_FALSE(CmpEditorReactor()->Pending());

    m_input.push(L"press 202");
    m_input.push(L"ok");
    PutDrawing(L"C:\\pdm\\frame.dwg");
    BSTR file = SysAllocString(L"C:\\pdm\\frame.dwg");
    EXPECT_EQ(Application()->InsertDrawing(file), S_OK);
    SysFreeString(file);
    // A second attachment after a completed one saves and switches afresh, so the reactor can be
    // used again.
    EXPECT_EQ(FileDia(), 0);
    acedEditor->fire([](AcEditorReactor* r) { r->commandEnded(L"-XREF"); });
    EXPECT_EQ(FileDia(), 1);
    // Heard no longer.
    SetFileDia(0);
    acedEditor->fire([](AcEditorReactor* r) { r->commandEnded(L"-XREF"); });
    // The value was set to 0 by hand after the restore. A reactor still registered and pending
    // would have written 1 here.
    EXPECT_EQ(FileDia(), 0);

    // An unload while the attachment is pending puts FILEDIA back too.
    TakeSent();
    // The saved value has to differ from 0, or the check after the unload could not tell a restore
    // from no restore.
    SetFileDia(1);
    m_input.push(L"press 202");
    m_input.push(L"ok");
    file = SysAllocString(L"C:\\pdm\\frame.dwg");
    EXPECT_EQ(Application()->InsertDrawing(file), S_OK);
    SysFreeString(file);
    EXPECT_EQ(FileDia(), 0);
    // Unloading destroys the module's reactor, and its destructor restores FILEDIA because the
    // attachment is still pending.
    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"CRVNcmp24"));
    EXPECT_EQ(FileDia(), 1);
}

TEST_F(CmpTest, FileDiaIsRestoredWhenTheHostLacksTheCommand) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    SetFileDia(1);
    m_input.push(L"press 202");
    m_input.push(L"ok");
    PutDrawing(L"C:\\pdm\\frame.dwg");
    BSTR file = SysAllocString(L"C:\\pdm\\frame.dwg");
    EXPECT_EQ(Application()->InsertDrawing(file), S_OK);
    SysFreeString(file);
    EXPECT_EQ(FileDia(), 0);
    // Runs the queued input for real this time. The host knows no such command and reports it
    // through unknownCommand, which ends the attachment like the other three notifications.
    ed::session().runCommandLoop();
    EXPECT_EQ(FileDia(), 1);
    EXPECT_FALSE(CmpEditorReactor()->Pending());
}

TEST_F(CmpTest, InsertDrawingWithoutADrawingSendsNothing) {
    LoadModule();
    m_input.push(L"ok");
    PutDrawing(L"C:\\pdm\\frame.dwg");
    BSTR file = SysAllocString(L"C:\\pdm\\frame.dwg");
    // Having no drawing open is not an error for the caller: the result is still S_OK.
    EXPECT_EQ(Application()->InsertDrawing(file), S_OK);
    SysFreeString(file);
    // The ok was consumed, so the dialog did run although there was no drawing to send to.
    EXPECT_EQ(m_input.remaining(), 0u);
}

namespace {

// An object that aggregates the automation class: it answers for its own
// IUnknown and hands the class's interfaces out through the inner object.
class Outer : public IUnknown {
public:
    // IUnknown must be answered here and not by the inner object, because that pointer is the
    // identity of the whole aggregate.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    // Counts without deleting, as the object lives on the test's stack.
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    ULONG refs = 1;
    IUnknown* inner = nullptr;
};

} // namespace

TEST_F(CmpTest, ClassCanBeAggregated) {
    LoadModule();
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_CRVNApplication17, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    Outer outer;
    void* any = nullptr;
    // COM lets an aggregating caller ask for IUnknown alone at creation, since it needs the inner
    // object's own IUnknown to control its lifetime. A request for IDispatch is therefore refused.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &any), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    factory->Release();
    ICRVNApplication17* app = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_ICRVNApplication17, reinterpret_cast<void**>(&app)), S_OK);
    // References and the way back to IUnknown go to the controlling object.
    EXPECT_EQ(outer.refs, 2u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Asking the inner interface for IUnknown leads back to the outer object, so both are seen as
    // one COM object.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    app->Release();
    EXPECT_EQ(outer.refs, 1u);
    // The inner object's own IUnknown goes last: the reference from CreateInstance keeps it alive,
    // and releases on its other interfaces reach the outer count instead.
    outer.inner->Release();
}
