// The plug-in's frame (registration, running object table, commands,
// records) and each drawing's link to the PDM.
#include <string>
#include <vector>

#include "CmpFixture.h"
#include "CmpModule.h"
#include "DocData.h"
#include "com/AcadAutomation.h"
#include "com/ObjIdl.h"
#include "crvncmp/AimdExports.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "win/Registry.h"

namespace {

using Lines = std::vector<std::wstring>;

// The fixture reports a box as "caption|text", so the expected lines below start with this caption
// and a bar.
const wchar_t kCaption[] = L"Corvane 2007 Integration in COMPASS 2000";
// The shared end of each offer to connect. The sentence giving the reason is put in front of it,
// and the two line feeds leave a blank line between them.
const wchar_t kAskConnect[] =
    L"\n\nWollen Sie versuchen das Dokument mit dem aktuellen COMPASS zu verbinden?";

// The object registered under a display name, null when none.
IUnknown* Registered(const std::wstring& display) {
    // The pointers start as null, so when a step fails the later ones stay null and the clean-up
    // below skips them.
    IBindCtx* bc = nullptr;
    IMoniker* moniker = nullptr;
    IRunningObjectTable* rot = nullptr;
    IUnknown* object = nullptr;
    ULONG eaten = 0;
    // Each step needs the one before: the bind context parses the name into a moniker and also
    // gives access to the running object table. The && chain stops at the first failure, and the
    // function then returns null, just as for a name nobody registered.
    if (SUCCEEDED(CreateBindCtx(0, &bc)) &&
        SUCCEEDED(MkParseDisplayName(bc, display.c_str(), &eaten, &moniker)) &&
        SUCCEEDED(bc->GetRunningObjectTable(&rot)))
        rot->GetObject(moniker, &object);
    if (rot) rot->Release();
    if (moniker) moniker->Release();
    if (bc) bc->Release();
    // The table hands out a counted reference that now belongs to the caller. IsHost releases it.
    return object;
}

// Takes over the caller's reference to object and releases it, so the result of Registered can be
// passed straight in. The pointer must not be used afterwards.
bool IsHost(IUnknown* object) {
    if (!object) return false;
    IDispatch* app = acedGetIDispatch(true);
    IUnknown* identity = nullptr;
    // COM promises one fixed pointer per object only for IUnknown. The dispatch pointer may differ
    // from it for the same object, so the identity is asked for before comparing.
    app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    const bool same = identity == object;
    identity->Release();
    app->Release();
    object->Release();
    return same;
}

// Gives an empty string when the key or the value is missing, and also when the value does not fit
// into the buffer, because the query then reports an error.
std::wstring CurrentAppName() {
    HKEY key = nullptr;
    std::wstring value;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\AppMgr",
                      0, KEY_READ, &key) == ERROR_SUCCESS) {
        wchar_t data[64] = {};
        DWORD size = sizeof(data);
        if (RegQueryValueExW(key, L"CurrentAppName", nullptr, nullptr, reinterpret_cast<LPBYTE>(data),
                             &size) == ERROR_SUCCESS)
            value = data;
        RegCloseKey(key);
    }
    return value;
}

// The assertion needs a void function and leaves only this helper when it fails; the calling test
// goes on.
void SetCurrentAppName(const wchar_t* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30\\AppMgr", 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the closing NUL: "Werk B" has 6 characters, so (6 + 1) * 2
    // = 14 bytes with the platform's 2-byte wchar_t.
    RegSetValueExW(key, L"CurrentAppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

} // namespace

TEST_F(CmpTest, LoadingRegistersTheClassTheHostAndTheCommands) {
    // Must come before the load, since the plug-in takes the name for its registration at that
    // moment.
    SetCurrentAppName(L"Werk B");
    LoadModule();
    CLSID clsid{};
    // The ProgID with the version and the one without it must lead to the same class.
    ASSERT_EQ(CLSIDFromProgID(L"CRVNCmp.CRVNApplication17.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CRVNApplication17);
    ASSERT_EQ(CLSIDFromProgID(L"CRVNCmp.CRVNApplication17", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CRVNApplication17);

    // The profile as it stood at load names the host, whatever comes later.
    SetCurrentAppName(L"Werk C");
    EXPECT_TRUE(IsHost(Registered(L"Instance:Werk B")));
    // With a profile in the registry, the default name must not be registered as well.
    EXPECT_EQ(Registered(L"Instance:Corvane 2024"), nullptr);

    for (const wchar_t* name : {L"CRVNSWITCHTOCMP", L"CRVNNEWDOCUMENT", L"CRVNCMPINFO", L"CRVNCOPYDOCUMENT",
                                L"CRVNCONNECTDOCUMENT"}) {
        AcEdCommand* cmd = acedRegCmds->lookupGlobalCmd(name);
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_STREQ(cmd->localName(), name);
        EXPECT_EQ(cmd->commandFlags(), 0x80001);
    }

    // Unloading has to take back both the running object table entry and the commands, which would
    // otherwise lead into code that is no longer loaded.
    ASSERT_TRUE(acrxDynamicLinker->unloadModule(L"CRVNcmp24"));
    EXPECT_EQ(Registered(L"Instance:Werk B"), nullptr);
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"CRVNCMPINFO"), nullptr);
}

TEST_F(CmpTest, DefaultProfileIsWrittenAtLoad) {
    // No profile is set first, so the default name is stored as the current one and also forms the
    // registered display name.
    LoadModule();
    EXPECT_EQ(CurrentAppName(), L"Corvane 2024");
    EXPECT_TRUE(IsHost(Registered(L"Instance:Corvane 2024")));
}

TEST_F(CmpTest, DrawingBaseNames) {
    // Only the last dot after the last backslash starts the extension: "part.1.dwg" loses just
    // ".dwg", and the dot in the folder "docs.v2" does not count.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\docs\\part1.dwg", L"part1"},
        {L"C:\\docs.v2\\part1", L"part1"},
        {L"C:\\docs\\part.1.dwg", L"part.1"},
        {L"part1.dwg", L"part1"},
        {L"", L""},
    };
    for (const auto& [file, base] : cases)
        EXPECT_EQ(DrawingBaseName(file), base) << file;
}

TEST_F(CmpTest, CreatedDrawingAsksThePdmToConnectIt) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    // Requests are handed over without waiting, so they show up in executes only after this call.
    ServePdm();
    EXPECT_EQ(Pdm().executes,
              Lines{L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' m_EditDocFile)"});
    EXPECT_TRUE(TakeMessages().empty());

    // A drawing the PDM opens itself waits for its callback.
    Pdm().executes.clear();
    // Has to precede the opening, because a drawing otherwise sends its request when it is
    // created.
    ASSERT_EQ(Application()->SetOpenDocFromCAI(), S_OK);
    OpenDrawing(L"part2.dwg");
    ServePdm();
    EXPECT_TRUE(Pdm().executes.empty());
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    EXPECT_TRUE(Handler()->HasCallback());
    // The number comes from the callback's answer "600" to "$_CMPXVER". It selects the request's
    // wording: m_EditDocFile before it is known, EditDocFile in the request for part3.
    EXPECT_EQ(PdmVersion, 600);

    // The hand-over ends that: the next drawing is connected by DDE again,
    // with the request of a newer PDM.
    OpenDrawing(L"part3.dwg");
    ServePdm();
    EXPECT_EQ(Pdm().executes,
              Lines{L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part3' EditDocFile)"});
}

TEST_F(CmpTest, NewDrawingIsAskedForByItsName) {
    LoadModule();
    AcApDocument* doc = acDocManager->newDocument();
    ASSERT_NE(doc, nullptr);
    ServePdm();
    std::wstring base = doc->docTitle();
    // Relies on the title containing ".dwg"; without it rfind gives npos and resize throws.
    base.resize(base.rfind(L".dwg"));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(base.rfind(L"Drawing", 0), 0u);
    EXPECT_EQ(Pdm().executes,
              Lines{L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='" + base + L"' m_EditDocFile)"});
}

// The name stands between single quotes in the query, where a quote of its own would end the text
// early.
TEST_F(CmpTest, QuoteInTheDrawingNameSendsNoQuery) {
    LoadModule();
    OpenDrawing(L"o'brien.dwg");
    ServePdm();
    EXPECT_TRUE(Pdm().executes.empty());
    EXPECT_FALSE(Handler()->HasCallback());
    // Unlinked, as for a PDM that did not answer: the next call offers to connect.
    m_input.push(L"No");
    EXPECT_EQ(aimdCall(L"CAD_CopyFolder", nullptr, nullptr), 0);
    const Lines shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"nicht über COMPASS geöffnet"), std::wstring::npos);
}

TEST_F(CmpTest, ClosingADrawingDropsItsLinkAndCallback) {
    LoadModule();
    AcApDocument* doc = OpenDrawing(L"part1.dwg");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    // The test object starts with one reference; the link holds the second until the drawing
    // closes.
    EXPECT_EQ(m_callback.refs, 2u);
    EXPECT_TRUE(CmpDocVars()->hasRecord(doc));
    acDocManager->closeDocument(doc);
    EXPECT_FALSE(CmpDocVars()->hasRecord(doc));
    EXPECT_EQ(m_callback.refs, 1u);
}

TEST_F(CmpTest, FunctionsCallThePdmAndOfferToReconnect) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    // Another profile is made current so that the check below proves the call itself writes the
    // host's name back.
    SetCurrentAppName(L"Andere");
    // The 7 is the callback's functionResult passed through. A failed call gives 0 and a missing
    // function name gives -1.
    EXPECT_EQ(aimdCall(L"MyFunc", L"a", nullptr), 7);
    EXPECT_EQ(m_callback.calls.back(), L"CallFunction MyFunc a (null)");
    // The PDM looks for this host's profile.
    EXPECT_EQ(CurrentAppName(), L"Corvane 2024");
    EXPECT_EQ(aimdCall(nullptr, nullptr, nullptr), -1);

    // The PDM quits: the call fails, the callback goes, a reconnection is offered.
    m_callback.gone = true;
    // The answer must be queued beforehand, because the question is asked inside the call.
    m_input.push(L"No");
    EXPECT_EQ(aimdCall(L"MyFunc", nullptr, nullptr), 0);
    EXPECT_FALSE(Handler()->HasCallback());
    EXPECT_EQ(m_callback.refs, 1u);
    // Without a callback nothing is called; the offer says why.
    m_input.push(L"Yes");
    const size_t calls = m_callback.calls.size();
    EXPECT_EQ(aimdCall(L"MyFunc", nullptr, nullptr), 0);
    EXPECT_EQ(m_callback.calls.size(), calls);
    ServePdm();
    // After an attempt the "mehrfach" lines follow.
    m_input.push(L"No");
    Handler()->NewObject();
    // The boxes collected since the start, in order: the call that failed, the call without a
    // callback, and the offer after an attempt. The first hand-over adds none, as the user had not
    // asked for it.
    const Lines expected = {
        std::wstring(kCaption) +
            L"|Achtung! Dieses Dokument ist nicht mit COMPASS verbunden.\n"
            L"COMPASS ist nicht bereit oder wurde beendet." +
            kAskConnect,
        std::wstring(kCaption) +
            L"|Achtung! Dieses Dokument ist nicht mit COMPASS verbunden.\n"
            L"Dokument wurde vermutlich nicht über COMPASS geöffnet." +
            kAskConnect,
        std::wstring(kCaption) +
            L"|Es wurde mehrfach versucht das Dokument mit COMPASS zu verbinden.\n"
            L"COMPASS ist entweder nicht bereit oder das Dokument ist in COMPASS nicht erfasst." +
            kAskConnect,
    };
    EXPECT_EQ(TakeMessages(), expected);
    // "Yes" asked the PDM by DDE (the drawing's first request at its creation came before).
    ASSERT_EQ(Pdm().executes.size(), 2u);
    EXPECT_EQ(Pdm().executes[1], L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' EditDocFile)");
    // Only the "Yes" counts as an attempt; the two "No" answers do not.
    EXPECT_EQ(Handler()->Attempts(), 1);

    // A successful hand-over after the user's request confirms it.
    m_callback.gone = false;
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    EXPECT_EQ(TakeMessages(),
              Lines{std::wstring(kCaption) + L"|Dokument erfolgreich mit COMPASS verbunden."});
    EXPECT_EQ(Handler()->Attempts(), 0);
    EXPECT_FALSE(Handler()->ConnectRequested());
}

TEST_F(CmpTest, EnvironmentEvaluatesMacroValuesOnce) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    EXPECT_EQ(aimdSetEnv(nullptr, L"WSPATH", L"#(Appl:SearchPath)"), 0);
    EXPECT_EQ(aimdSetEnv(nullptr, L"AIMKEY", L"4711"), 0);
    EXPECT_EQ(aimdSetEnv(nullptr, nullptr, L"x"), -1);
    // Without a callback the stored text comes back as it is.
    EXPECT_EQ(std::wstring(aimdGetEnv(nullptr, L"WSPATH")), L"#(Appl:SearchPath)");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    m_callback.values[L"#(Appl:SearchPath)"] = L"C:\\pdm";
    // The hand-over itself evaluates "$_CMPXVER", so the record is emptied to leave only what the
    // reads below cause.
    m_callback.calls.clear();
    EXPECT_EQ(std::wstring(aimdGetEnv(nullptr, L"WSPATH")), L"C:\\pdm");
    EXPECT_EQ(std::wstring(aimdGetEnv(nullptr, L"WSPATH")), L"C:\\pdm");
    EXPECT_EQ(std::wstring(aimdGetEnv(nullptr, L"AIMKEY")), L"4711");
    EXPECT_EQ(std::wstring(aimdGetEnv(nullptr, L"MISSING")), L"");
    // Five reads cause one evaluation: the second read of WSPATH uses the kept result, "4711"
    // holds no macro, and MISSING has nothing to evaluate.
    EXPECT_EQ(m_callback.calls, Lines{L"Evaluate #(Appl:SearchPath)"});

    EXPECT_EQ(std::wstring(aimdPrep(L"$_CMPXVER")), L"600");
    // A failed evaluation keeps the callback.
    m_callback.gone = true;
    // Unlike a failed aimdCall, which drops the callback and offers to reconnect, a failed
    // evaluation just gives an empty text.
    EXPECT_EQ(std::wstring(aimdPrep(L"$_CMPXVER")), L"");
    EXPECT_TRUE(Handler()->HasCallback());
    EXPECT_EQ(wcmpDdeExec(L"a", L"b", L"c", 1), 0);
}

TEST_F(CmpTest, TextsAreBoundedByTheCallersBuffer) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    const std::wstring longKey(600, L'K');
    wchar_t small[8];
    // Without a link and a PDM that has no text: the key, cut to the buffer.
    EXPECT_EQ(Handler()->GetText(longKey.c_str(), small, 8), 0);
    EXPECT_EQ(std::wstring(small), L"KKKKKKK");
    EXPECT_EQ(std::wstring(aimdGetText(longKey.c_str())), longKey);
    // The DDE item carries the whole key (up to what a DDE name holds); the
    // answer is ANSI text.
    const std::wstring ddeKey(200, L'D');
    // The literal is split because a hex escape takes in every hex digit that follows, and "\xDFe"
    // would be read as one number. In code page 1252 the bytes F6 and DF are ö and ß.
    Pdm().answers[L"#Tx" + ddeKey] = "Gr\xF6\xDF"
                                     "e";
    EXPECT_EQ(std::wstring(aimdGetText(ddeKey.c_str())), L"Größe");
    ASSERT_FALSE(Pdm().requests.empty());
    EXPECT_EQ(Pdm().requests.back(), L"#Tx" + ddeKey);
    EXPECT_EQ(Handler()->GetText(ddeKey.c_str(), small, 3), 0);
    EXPECT_EQ(std::wstring(small), L"Gr");
    // The codes tell the two bad arguments apart: -2 for a missing key, -1 for a missing buffer.
    EXPECT_EQ(Handler()->GetText(nullptr, small, 8), -2);
    EXPECT_EQ(Handler()->GetText(L"k", nullptr, 8), -1);

    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    m_callback.texts[L"CRVN104"] = std::wstring(1000, L'T');
    EXPECT_EQ(Handler()->GetText(L"CRVN104", small, 8), 0);
    EXPECT_EQ(std::wstring(small), L"TTTTTTT");
    EXPECT_EQ(std::wstring(aimdGetText(L"CRVN104")).size(), 1000u);
}

TEST_F(CmpTest, NothingThrownReachesTheCaller) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    // Stored while there is no callback and holding a macro, so the later read has to evaluate it
    // and meets the exception.
    aimdSetEnv(nullptr, L"M", L"$(X)");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    // Switched on only after the hand-over, which calls the object itself and would fail.
    m_callback.throws = true;
    EXPECT_EQ(aimdCall(L"f", nullptr, nullptr), 0);
    // The fallbacks differ: a text falls back to its key, while a macro value becomes empty.
    EXPECT_EQ(std::wstring(aimdGetText(L"CRVN103")), L"CRVN103");
    EXPECT_EQ(std::wstring(aimdGetEnv(nullptr, L"M")), L"");
    EXPECT_EQ(std::wstring(aimdPrep(L"$(X)")), L"");
    Run(L"CRVNNEWDOCUMENT");
    Run(L"CRVNCOPYDOCUMENT");
    ICAI_Callback* other = &m_callback;
    // At the COM boundary the exception has to turn into an error code.
    EXPECT_EQ(Application()->SetCAICallback(other), E_OUTOFMEMORY);
}

TEST_F(CmpTest, CommandsWorkOnTheCurrentDrawingsLink) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    m_callback.texts = {{L"CRVN103", L"Info"}, {L"CRVN104", L"Integration"}, {L"CRVN105", L"Version"}};
    m_callback.calls.clear();
    Run(L"CRVNCMPINFO");
    // CRVN103 gives the caption, CRVN105 the word before the number and CRVN104 the second line.
    EXPECT_EQ(TakeMessages(), Lines{L"Info|Version: 3.1\nIntegration"});
    Run(L"CRVNNEWDOCUMENT");
    EXPECT_EQ(m_callback.calls.back(), L"CallFunction AssMgr2NewObject (null) (null)");

    // Serves the request from the drawing's creation first; otherwise it would turn up beside
    // "front" below.
    ServePdm();
    Pdm().executes.clear();
    SetCurrentAppName(L"Andere");
    Run(L"CRVNSWITCHTOCMP");
    EXPECT_EQ(Pdm().executes, Lines{L"front"});
    EXPECT_EQ(CurrentAppName(), L"Corvane 2024");

    // Connecting again drops the link and asks the PDM by DDE.
    Pdm().executes.clear();
    Run(L"CRVNCONNECTDOCUMENT");
    ServePdm();
    EXPECT_FALSE(Handler()->HasCallback());
    EXPECT_EQ(Pdm().executes,
              Lines{L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='part1' EditDocFile)"});
    // The request stays noted, so a later hand-over knows to confirm the connection to the user.
    EXPECT_TRUE(Handler()->ConnectRequested());
}

TEST_F(CmpTest, CopyDocumentSavesChangesWhenTheUserAgrees) {
    LoadModule();
    OpenDrawing(L"part1.dwg");
    ASSERT_EQ(Application()->SetCAICallback(&m_callback), S_OK);
    m_callback.texts[L"CRVN106"] = L"Zeichnung sichern?";
    // DBMOD is 0 while the drawing has no unsaved changes, which makes it the test for whether a
    // save took place.
    const auto dbmod = [] {
        resbuf rb{};
        acedGetVar(L"DBMOD", &rb);
        return rb.resval.rint;
    };
    const auto change = [] {
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(
            acdbOpenObject(ms, acDocManager->curDocument()->database()->modelSpaceId(), AcDb::kForWrite),
            Acad::eOk);
        AcDbObjectId id;
        // Once appended, the line belongs to the database, so it is closed and not deleted. The
        // model space record must be closed too, or the next case could not open it for writing.
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
        ms->appendAcDbEntity(id, line);
        line->close();
        ms->close();
    };
    struct Case {
        bool changed;
        const wchar_t* answer; // nullptr: not asked
        bool saved;
    };
    // An unchanged drawing brings no question, and an empty answer counts as yes. Only "Nein"
    // leaves the changes unsaved.
    const Case cases[] = {
        {false, nullptr, false}, {true, L"", true}, {true, L"Ja", true}, {true, L"Nein", false}};
    for (const Case& c : cases) {
        if (c.changed) change();
        ASSERT_EQ(dbmod() != 0, c.changed);
        if (c.answer) m_input.push(c.answer);
        m_callback.calls.clear();
        // The prompts pile up over the cases, so the difference shows whether this run asked.
        const size_t prompts = m_input.prompts().size();
        Run(L"CRVNCOPYDOCUMENT");
        EXPECT_EQ(m_input.prompts().size() - prompts, c.answer ? 1u : 0u) << c.answer;
        if (c.answer) {
            EXPECT_EQ(m_input.prompts().back(), L"Zeichnung sichern?");
        }
        EXPECT_EQ(dbmod() == 0, c.saved || !c.changed) << (c.answer ? c.answer : L"-");
        // The copy is requested whatever the answer was, even after "Nein".
        EXPECT_EQ(m_callback.calls.back(), L"CallFunction CAD_CopyFolder (null) (null)");
        // Clears the changes left by "Nein", so that a following case would start from an
        // unmodified drawing, as the check at the top of the loop expects.
        if (dbmod() != 0) acDocManager->curDocument()->database()->saveAs(L"C:\\part1.dwg");
    }
}
