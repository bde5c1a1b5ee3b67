/*
 * Drives CCAI_Call as the PDM does, with a command word, an argument and a callback, against a
 * fake host and a fake callback that log what reaches them. A test sets the callback's answers in
 * its macros, prepares the host with Host() if one is needed, runs commands and compares the
 * logged texts, in order, with the expected ones. Both logs grow over a whole test, so they are
 * cleared where a later step is judged alone. The last test goes another way: it loads the built
 * module, registers it and creates the object through COM.
 */
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "CAI_Call.h"
#include "CaiTestFixture.h"
#include "win/Registry.h"

namespace {

using caitest::CaiTest;
using Strings = std::vector<std::wstring>;

// A VARIANT holding an array of VARIANTs (each a text, or empty for null).
VARIANT Array(const std::vector<const wchar_t*>& items, LONG lower = 0) {
    // The lower bound is a parameter because a caller's array need not start at 0; one row of
    // ArgumentChecks starts at 1.
    SAFEARRAYBOUND bound{static_cast<ULONG>(items.size()), lower};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
    for (size_t i = 0; i < items.size(); ++i) {
        VARIANT v;
        VariantInit(&v);
        // A null item stays VT_EMPTY, which is how the tests pass a missing word or argument.
        if (items[i]) {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(items[i]);
        }
        // SafeArray indexes count from the lower bound: with lower 1, item 0 is put at index 1.
        LONG index = lower + static_cast<LONG>(i);
        // The array takes its own copy of the VARIANT, text included, so the local one must be
        // cleared on each round or its text leaks.
        SafeArrayPutElement(array, &index, &v);
        VariantClear(&v);
    }
    VARIANT out;
    VariantInit(&out);
    // The result owns the array; whoever receives it frees both with one VariantClear.
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
    return out;
}

// Fixture with a fresh call object for each test. Call runs one command and checks the callback's
// references, Work gives the host's log without the preparing calls.
class CaiCall : public CaiTest {
protected:
    void SetUp() override {
        CaiTest::SetUp();
        m_call = new CCAI_Call;
    }
    void TearDown() override {
        // Drops the reference the object was created with, before the base fixture takes down what
        // SetUp built first.
        m_call->Release();
        CaiTest::TearDown();
    }
    HRESULT Call(const wchar_t* word, const wchar_t* argument) {
        // The word is element 0 and its argument element 1, the order in which the command reads
        // them.
        VARIANT v = Array({word, argument});
        const HRESULT hr = m_call->Call(m_callback, v);
        VariantClear(&v);
        // The callback is held for the call only.
        EXPECT_EQ(m_callback->Refs(), 1u) << word;
        return hr;
    }
    // The host's calls without those of preparing a drawing for the PDM.
    Strings Work() const {
        Strings out;
        // A match at position 0 is a prefix test. SetCAICallback, SetOpenDocFromCAI and LoadArx
        // entries do not match and stay in the list.
        for (const auto& c : m_app->log.calls)
            if (c.rfind(L"GetInterfaceObject", 0) != 0 && c.rfind(L"SetSymbol", 0) != 0) out.push_back(c);
        return out;
    }
    // Holds the single reference from new; TearDown releases it.
    CCAI_Call* m_call = nullptr;
};

// Only a one-dimensional array of at least two VARIANTs is an argument; a
// missing string is an empty one. Whatever the argument, the callback is
// released again.
TEST_F(CaiCall, ArgumentChecks) {
    // Two dimensions of two elements each, both counted from 0: enough elements, but the wrong
    // shape.
    SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
    struct Row {
        const char* what;
        VARIANT argument;
        HRESULT expected;
    };
    VARIANT empty;
    VariantInit(&empty);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"AIMDQUIT");
    VARIANT texts;
    VariantInit(&texts);
    texts.vt = VT_ARRAY | VT_BSTR;
    texts.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    VARIANT square;
    VariantInit(&square);
    square.vt = VT_ARRAY | VT_VARIANT;
    square.parray = SafeArrayCreate(VT_VARIANT, 2, two);
    VARIANT noArray;
    VariantInit(&noArray);
    // The type promises an array although none was made, so the type alone must not be relied on.
    noArray.vt = VT_ARRAY | VT_VARIANT;
    VARIANT inner = Array({L"AIMDCHECKAPPLICATION", L""});
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
    // Refers to the pointer inside inner, which stays the owner; inner must therefore live until
    // the calls are done.
    byRef.pparray = &inner.parray;
    VARIANT variantRef;
    VariantInit(&variantRef);
    variantRef.vt = VT_VARIANT | VT_BYREF;
    variantRef.pvarVal = &inner;
    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
    // The rows hold plain copies of the VARIANTs above, sharing their texts and arrays. The
    // missing word passes the shape checks and fails only as an unknown command, hence E_FAIL and
    // not E_INVALIDARG.
    Row rows[] = {
        {"empty", empty, E_INVALIDARG},
        {"text", text, E_INVALIDARG},
        {"one element", Array({L"AIMDQUIT"}), E_INVALIDARG},
        {"array of texts", texts, E_INVALIDARG},
        {"two dimensions", square, E_INVALIDARG},
        {"no array", noArray, E_INVALIDARG},
        {"null reference", nullRef, E_INVALIDARG},
        {"array by reference", byRef, S_OK},
        {"variant by reference", variantRef, S_OK},
        {"bounds from 1, three elements", Array({L"AIMDCHECKAPPLICATION", L"x", L"y"}, 1), S_OK},
        {"missing argument", Array({L"AIMDCHECKAPPLICATION", nullptr}), S_OK},
        {"missing word", Array({nullptr, L"x"}), E_FAIL},
    };
    for (Row& r : rows) {
        EXPECT_EQ(m_call->Call(m_callback, r.argument), r.expected) << r.what;
        EXPECT_EQ(m_callback->Refs(), 1u) << r.what;
    }
    // Clearing a row frees the text or array it shares with the variable above, so those variables
    // must not be cleared as well. The reference rows own nothing and are left out.
    for (Row& r : rows)
        if (r.argument.vt != (VT_ARRAY | VT_VARIANT | VT_BYREF) && r.argument.vt != (VT_VARIANT | VT_BYREF))
            VariantClear(&r.argument);
    // The owner of the array behind both reference rows is cleared once, after the last use.
    VariantClear(&inner);
    // Four calls got through the checks, each set the profile.
    EXPECT_EQ(m_callback->Calls(L"FUNC").size(), 4u);

    // Without the PDM's callback interface nothing is done.
    VARIANT v = Array({L"AIMDCHECKAPPLICATION", L""});
    EXPECT_EQ(m_call->Call(nullptr, v), E_FAIL);
    // A COM object that is not the PDM's callback: it must be refused just like a null pointer.
    caitest::FakeState* other = new caitest::FakeState;
    EXPECT_EQ(m_call->Call(other, v), E_FAIL);
    other->Release();
    VariantClear(&v);
    // Still the four calls from the table, so neither refused callback got as far as setting the
    // profile.
    EXPECT_EQ(m_callback->Calls(L"FUNC").size(), 4u);
    EXPECT_EQ(m_call->Reserved8(), E_FAIL);
    EXPECT_EQ(m_call->Reserved9(), E_FAIL);
    EXPECT_EQ(m_call->Reserved10(), E_FAIL);
}

// An exception inside a call ends it with the matching result; the
// callback is released all the same.
TEST_F(CaiCall, NoExceptionLeavesTheCall) {
    // The hook throws while an expression is being evaluated, that is, while the callback is held;
    // the Call helper then checks that its count is back to 1.
    m_callback->onEvaluate = [] { throw std::bad_alloc(); };
    EXPECT_EQ(Call(L"AIMDCHECKAPPLICATION", L""), E_OUTOFMEMORY);
    // Any exception other than bad_alloc is stood for by this one and is expected as a plain
    // E_FAIL.
    m_callback->onEvaluate = [] { throw std::runtime_error("PDM"); };
    EXPECT_EQ(Call(L"AIMDOPEN", L"C:\\a.dwg"), E_FAIL);
}

TEST_F(CaiCall, LateBoundCall) {
    // The method is declared as Call; the upper-case name shows that the lookup ignores case, as
    // Automation names do.
    LPOLESTR name = const_cast<LPOLESTR>(L"CALL");
    DISPID id = 0;
    ASSERT_EQ(m_call->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, DISPID_CAI_CALL);
    // DISPPARAMS lists arguments from last to first, so args[0] is the argument array and args[1]
    // the callback.
    VARIANT args[2];
    args[0] = Array({L"AIMDCHECKAPPLICATION", L""});
    VariantInit(&args[1]);
    args[1].vt = VT_DISPATCH;
    // The callback is lent without AddRef. For that reason args[1] is not cleared at the end:
    // VariantClear would release a reference the test never took.
    args[1].pdispVal = m_callback;
    DISPPARAMS params{args, nullptr, 2, 0};
    EXPECT_EQ(m_call->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // With one argument left the call is refused before the command runs, so the FUNC log below
    // still has a single entry.
    params.cArgs = 1;
    EXPECT_EQ(m_call->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    VariantClear(&args[0]);
    EXPECT_EQ(m_callback->Calls(L"FUNC").size(), 1u);
}

TEST_F(CaiCall, CommandWordsAndFileTypes) {
    m_callback->macros[L"#(Appl:Profile)"] = L"CV2024";
    m_callback->macros[L"#(Appl:Template0)"] = L"Norm.dwt";
    m_callback->macros[L"#(Appl:TemplatePath)"] = L"C:\\vorlagen";
    caitest::FakeApplication& host = Host();

    // A lower-case word is taken; a file type "tvx" is no Tarvix drawing.
    m_callback->macros[L"#(FILE_TYPE)"] = L"tvx";
    // The command word is compared without regard to case, but the file type is not: only the
    // exact text TVX marks a Tarvix record.
    EXPECT_EQ(Call(L"aimdnew", L"C:\\ws\\neu.dwg"), S_OK);
    EXPECT_TRUE(host.log.Has(L"Add C:\\vorlagen\\Norm.dwt"));
    EXPECT_TRUE(host.log.Has(L"SaveAs C:\\ws\\neu.dwg"));

    // A Tarvix record gets no new drawing.
    host.log.calls.clear();
    m_callback->macros[L"#(FILE_TYPE)"] = L"TVX";
    // The command still reports S_OK; the user learns from the warning box that no drawing was
    // made.
    EXPECT_EQ(Call(L"AIMDNEW", L"C:\\ws\\neu.dwg"), S_OK);
    EXPECT_EQ(Boxes(), (Strings{L"<CRVN001>: <CRVN006>"}));
    EXPECT_EQ(ui::MessageBoxLog()[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(host.log.calls.empty());

    // The file type is asked only for the four commands that depend on it.
    m_callback->log.clear();
    EXPECT_EQ(Call(L"AimdCheckApplication", L""), S_OK);
    EXPECT_EQ(Call(L"NOSUCHWORD", L""), E_FAIL);
    // One entry for two calls: the check sets the profile, while the unknown word fails without
    // doing so.
    EXPECT_EQ(m_callback->Calls(L"FUNC"), (Strings{L"___Environment RETACADProfile=CV2024"}));
    for (const auto& e : m_callback->Calls(L"EVAL"))
        EXPECT_NE(e, L"#(FILE_TYPE)");
}

// A new drawing: announced, made from the template, prepared for the PDM
// (callback, seven symbols, the PDM's ARX applications) and saved.
TEST_F(CaiCall, NewDrawingIsPreparedForThePdm) {
    // The keys must match the expressions the module sends letter for letter, blanks and quotes
    // included, or the callback has no such answer.
    m_callback->macros[L"#(Appl:Template0)"] = L"Norm.dwt";
    m_callback->macros[L"#(Appl:TemplatePath)"] = L"C:\\vorlagen";
    m_callback->macros[L"#(Appl:TitleTemplatePath)"] = L"C:\\titel";
    m_callback->macros[L"#(DTY:CONTAINERKEY)"] = L"K-17";
    m_callback->macros[L"#(DTY:CreateLocalDrawing)"] = L"1";
    m_callback->macros[L"#(FindFile \"amdtitle.ini\" \"#(Appl:SearchPath)\")"] = L"C:\\pdm\\amdtitle.ini";
    m_callback->macros[L"#(FindFile \"AIMDBom.ini\" \"#(Appl:SearchPath)\")"] = L"C:\\pdm\\AIMDBom.ini";
    m_callback->macros[L"$(WSPATH:/+)"] = L"C:\\ws\\";
    // Blanks around the comma are dropped, so the search path is asked for "a" and "b", the two
    // FindFile keys below.
    m_callback->macros[L"#(Appl:ARXApplications)"] = L"a , b";
    m_callback->macros[L"#(FindFile \"a\" \"#(Appl:SearchPath)\" :/)"] = L"C:\\pdm\\a.arx";
    m_callback->macros[L"#(FindFile \"b\" \"#(Appl:SearchPath)\" :/)"] = L"C:\\pdm\\b.arx";
    caitest::FakeApplication& host = Host();
    EXPECT_EQ(Call(L"AIMDNEW", L"C:\\ws\\neu.dwg"), S_OK);
    // The whole log is compared because the order counts: the opening is announced before Add, the
    // callback and symbols need the new drawing, and SaveAs comes last so that the prepared
    // drawing is what gets saved.
    EXPECT_EQ(host.log.calls,
              (Strings{L"GetInterfaceObject CRVNCmp.CRVNApplication17.1", L"SetOpenDocFromCAI",
                       L"Add C:\\vorlagen\\Norm.dwt", L"GetInterfaceObject CRVNCmp.CRVNApplication17.1",
                       L"SetCAICallback", L"SetSymbol AIMKEY=K-17", L"SetSymbol EXTMEHR=A",
                       L"SetSymbol CreateLocalDrawing=1", L"SetSymbol TitleIniFile=C:\\pdm\\amdtitle.ini",
                       L"SetSymbol BOMIniFile=C:\\pdm\\AIMDBom.ini", L"SetSymbol WSPATH=C:\\ws\\",
                       L"SetSymbol ApplTemplatePath=C:\\titel", L"LoadArx C:\\pdm\\a.arx",
                       L"LoadArx C:\\pdm\\b.arx", L"SaveAs C:\\ws\\neu.dwg"}));

    // A host without the link's plug-in still loads the ARX applications.
    host.log.calls.clear();
    host.hasLink = false;
    // The empty argument gives no name to save under, so no SaveAs is expected this time.
    EXPECT_EQ(Call(L"AIMDNEW", L""), S_OK);
    EXPECT_EQ(Work(),
              (Strings{L"Add C:\\vorlagen\\Norm.dwt", L"LoadArx C:\\pdm\\a.arx", L"LoadArx C:\\pdm\\b.arx"}));
}

// A template name "!" (or none) lets the user choose the template in the
// template folder; cancelling makes no drawing.
TEST_F(CaiCall, TemplateDialog) {
    m_callback->macros[L"#(Appl:Template0)"] = L"!";
    m_callback->macros[L"#(Appl:TemplatePath)"] = L"C:\\vorlagen";
    // The test's drive C: lies below m_root, so this is the folder the module sees as C:\vorlagen.
    const std::filesystem::path folder = m_root / "drives" / "c" / "vorlagen";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Blech.dwt") << "x";
    caitest::FakeApplication& host = Host();
    // Queues the answer for the template dialog; it has to be there before the command opens the
    // dialog.
    m_input.push(L"C:\\vorlagen\\Blech.dwt");
    EXPECT_EQ(Call(L"AIMDNEW", L""), S_OK);
    EXPECT_TRUE(host.log.Has(L"Add C:\\vorlagen\\Blech.dwt"));

    host.log.calls.clear();
    // Without the macro the template name is empty, which leads to the same dialog as "!".
    m_callback->macros.erase(L"#(Appl:Template0)");
    m_input.cancel();
    EXPECT_EQ(Call(L"AIMDNEW", L""), E_FAIL);
    // Work() is used since requests for the plug-in's object may be logged; what matters is that
    // no Add follows the cancelled dialog.
    EXPECT_TRUE(Work().empty());
}

TEST_F(CaiCall, OpenDrawingCases) {
    struct Row {
        const char* what;
        const wchar_t* word;
        bool open;         // the drawing is open in the host
        bool hostReadOnly; // the host opens it read-only
        Strings work;
    };
    const std::wstring name = L"C:\\ws\\teil.dwg";
    // Title blocks are updated only in a drawing that this call opened and that is writable. One
    // already open is just activated and gets the callback, and even the update-and-close command
    // neither updates nor closes it.
    const Row rows[] = {
        {"open",
         L"AIMDOPEN",
         false,
         false,
         {L"SetOpenDocFromCAI", L"Open " + name, L"SetCAICallback",
          L"SendCommand " + name + L" [AIMDUPDATEALLTITLEBLOCKS ]"}},
        {"open read-only",
         L"AIMDOPENREADONLY",
         false,
         false,
         {L"SetOpenDocFromCAI", L"Open " + name + L" read-only", L"SetCAICallback"}},
        {"opened read-only by the host",
         L"AIMDOPEN",
         false,
         true,
         {L"SetOpenDocFromCAI", L"Open " + name, L"SetCAICallback"}},
        {"already open", L"AIMDOPEN", true, false, {L"Activate " + name, L"SetCAICallback"}},
        {"update and close",
         L"AIMDUPDATETITLEBLOCKS",
         false,
         false,
         {L"SetOpenDocFromCAI", L"Open " + name, L"SetCAICallback",
          L"SendCommand " + name + L" [AIMDUPDATEALLTITLEBLOCKS ]", L"Close " + name + L" 1"}},
        {"update an open drawing",
         L"AIMDUPDATETITLEBLOCKS",
         true,
         false,
         {L"Activate " + name, L"SetCAICallback"}},
    };
    for (const Row& r : rows) {
        // Each row starts with a new host, so documents and log entries of the row before cannot
        // leak in. On the first row there is none to remove.
        if (m_app) {
            Unregister();
            m_app->Release();
            m_app = nullptr;
        }
        caitest::FakeApplication& host = Host();
        // A second open drawing makes sure that the host's documents are searched by name, not
        // merely counted.
        host.documents->Make(L"C:\\ws\\anderes.dwg", false);
        if (r.open) host.documents->Make(name, false);
        host.documents->openReadOnly = r.hostReadOnly;
        EXPECT_EQ(Call(r.word, name.c_str()), S_OK) << r.what;
        EXPECT_EQ(Work(), r.work) << r.what;
    }
}

// A Tarvix drawing is converted into a new drawing; opened for editing, it
// is saved beside as a dwg drawing and the PDM's record says so.
TEST_F(CaiCall, ForeignDrawings) {
    m_callback->macros[L"#(FILE_TYPE)"] = L"TVX";
    m_callback->macros[L"#(Appl:Template0)"] = L"Norm.dwt";
    m_callback->macros[L"#(Appl:TemplatePath)"] = L"C:\\v";
    caitest::FakeApplication& host = Host();
    host.active = host.documents->Make(L"C:\\ws\\aktiv.dwg", false);
    // The extension is taken in either case: .TVX here, .tvx in the next step. The dwg file gets
    // the same folder and base name, teil.dwg.
    EXPECT_EQ(Call(L"AIMDOPEN", L"C:\\ws\\teil.TVX"), S_OK);
    // aktiv.dwg is the first document, so the one made from the template is Drawing2.dwg, and the
    // next step's is Drawing3.dwg. The request carries 3 for converting, where inserting below
    // carries 1.
    EXPECT_EQ(Work(), (Strings{L"SetOpenDocFromCAI", L"Add C:\\v\\Norm.dwt",
                               L"SendCommand Drawing2.dwg [cv 1001 3 \"C:\\ws\\teil.TVX\"\n]",
                               L"SetCAICallback", L"SaveAs C:\\ws\\teil.dwg"}));
    // Both fields are set in the record buffer first; the update that follows passes them on
    // together.
    EXPECT_EQ(m_callback->Calls(L"FUNC"), (Strings{L"___RecordBuffer set __CURRENT__ FILE_TYPE=A",
                                                   L"___RecordBuffer set __CURRENT__ FILE_EXT=dwg",
                                                   L"___RecordBuffer update __CURRENT__"}));

    // Read-only: converted, not saved, the record untouched.
    host.log.calls.clear();
    m_callback->log.clear();
    EXPECT_EQ(Call(L"AIMDOPENREADONLY", L"C:\\ws\\teil.tvx"), S_OK);
    EXPECT_EQ(Work(),
              (Strings{L"SetOpenDocFromCAI", L"Add C:\\v\\Norm.dwt",
                       L"SendCommand Drawing3.dwg [cv 1001 3 \"C:\\ws\\teil.tvx\"\n]", L"SetCAICallback"}));
    EXPECT_TRUE(m_callback->Calls(L"FUNC").empty());

    // A Tarvix record whose file is no .tvx file: nothing happens.
    host.log.calls.clear();
    EXPECT_EQ(Call(L"AIMDOPEN", L"C:\\ws\\teil.dwg"), S_OK);
    // The raw log is checked instead of Work(), so not even the plug-in's object was asked for.
    EXPECT_TRUE(host.log.calls.empty());

    // Inserted as a symbol into the active drawing.
    EXPECT_EQ(Call(L"AIMDINSERT", L"C:\\ws\\teil.tvx"), S_OK);
    EXPECT_EQ(Work(), (Strings{L"SendCommand C:\\ws\\aktiv.dwg [cv 1001 1 \"C:\\ws\\teil.tvx\"\n]"}));
}

// A file name that would end the request's quotes, break its line or be cut
// by the engine is refused before anything reaches the host.
TEST_F(CaiCall, FileNamesThatCannotStandInARequest) {
    m_callback->macros[L"#(FILE_TYPE)"] = L"TVX";
    m_callback->macros[L"#(Appl:Template0)"] = L"Norm.dwt";
    caitest::FakeApplication& host = Host();
    host.active = host.documents->Make(L"C:\\ws\\aktiv.dwg", false);
    // 3 characters for the drive and backslash, 124 for the name and 4 for the extension make 131,
    // the longest argument a request takes.
    const std::wstring longest = L"C:\\" + std::wstring(124, L'x') + L".tvx"; // 131 characters
    struct Row {
        const char* what;
        std::wstring file;
        HRESULT expected;
    };
    // A quote would close the quoted name early and a line feed would end the request, leaving the
    // rest to be read as commands. The fourth row has 3 + 125 + 4 = 132 characters, one too many.
    const Row rows[] = {
        {"quote", L"C:\\a\" _erase all .tvx", E_INVALIDARG},
        {"line feed", L"C:\\a\n_quit\n.tvx", E_INVALIDARG},
        {"escape", L"C:\\a\x1b.tvx", E_INVALIDARG},
        {"132 characters", L"C:\\" + std::wstring(125, L'x') + L".tvx", E_INVALIDARG},
        {"131 characters", longest, S_OK},
    };
    for (const Row& r : rows) {
        // These three commands put the file name into a request to the host, so each has to refuse
        // it.
        for (const wchar_t* word : {L"AIMDOPEN", L"AIMDOPENREADONLY", L"AIMDINSERT"}) {
            host.log.calls.clear();
            EXPECT_EQ(Call(word, r.file.c_str()), r.expected) << r.what;
            if (r.expected == E_INVALIDARG) {
                EXPECT_TRUE(host.log.calls.empty()) << r.what;
            }
        }
    }
    // The last command run was AIMDINSERT with the longest name; it must arrive whole, with its
    // closing quote and line feed.
    EXPECT_EQ(Work().back(), L"SendCommand C:\\ws\\aktiv.dwg [cv 1001 1 \"" + longest + L"\"\n]");
}

TEST_F(CaiCall, InsertCommandAndQuit) {
    caitest::FakeApplication& host = Host();
    host.active = host.documents->Make(L"C:\\ws\\aktiv.dwg", false);
    // A dwg file goes to the plug-in's InsertDrawing and not through a quoted request, so the
    // blank in its name does no harm.
    EXPECT_EQ(Call(L"AIMDINSERT", L"C:\\ws\\norm teil.dwg"), S_OK);
    EXPECT_EQ(Call(L"COMMAND", L"_zoom _e "), S_OK);
    // A host with an open drawing keeps running.
    EXPECT_EQ(Call(L"AIMDQUIT", L""), S_OK);
    // The command text arrives unchanged, with its trailing blank, and AIMDQUIT leaves no entry
    // while a drawing is active.
    EXPECT_EQ(Work(), (Strings{L"InsertDrawing C:\\ws\\norm teil.dwg",
                               L"SendCommand C:\\ws\\aktiv.dwg [_zoom _e ]"}));

    host.log.calls.clear();
    host.active = nullptr;
    EXPECT_EQ(Call(L"COMMAND", L"_zoom _e "), S_OK);
    EXPECT_EQ(Call(L"AIMDQUIT", L""), S_OK);
    // When the host cannot even say which drawing is active, quitting treats it as having none.
    host.activeFails = true;
    EXPECT_EQ(Call(L"AIMDQUIT", L""), S_OK);
    // One Quit for each of the two AIMDQUIT calls; COMMAND without an active drawing succeeds but
    // sends nothing.
    EXPECT_EQ(Work(), (Strings{L"Quit", L"Quit"}));
    host.activeFails = false;

    // A failing automation call ends the command with E_FAIL.
    host.active = host.documents->Make(L"C:\\ws\\zwei.dwg", false);
    // The host's own error code is not passed on: E_ACCESSDENIED comes back to the PDM as E_FAIL.
    host.active->sendResult = E_ACCESSDENIED;
    EXPECT_EQ(Call(L"COMMAND", L"_line"), E_FAIL);
}

// Without a running host these commands start nothing: the warning, once.
TEST_F(CaiCall, CommandsThatDoNotStartTheHost) {
    Pdm();
    for (const wchar_t* word : {L"AIMDINSERT", L"COMMAND", L"AIMDQUIT"}) {
        // Cleared for each word, so that the comparison below proves exactly one box per command.
        ui::ClearMessageBoxLog();
        EXPECT_EQ(Call(word, L"C:\\ws\\teil.dwg"), S_OK) << word;
        EXPECT_EQ(Boxes(), (Strings{L"<CRVN001>: <CRVN007>"})) << word;
    }
    // No function of the PDM was called, so neither the profile was set nor anything started that
    // way.
    EXPECT_TRUE(m_callback->Calls(L"FUNC").empty());
}

} // namespace

namespace {

// The PDM creates the class by its ProgID once the server is registered.
TEST_F(CaiCall, RegisteredUnderItsProgId) {
    // The module is expected beside the test program. It is loaded directly first, because COM can
    // find it only after DllRegisterServer has run.
    HMODULE module = LoadLibraryW((win::ExecutableFolder() / "CrvnCAI18.so").wstring().c_str());
    ASSERT_NE(module, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
    auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(reg, nullptr);
    ASSERT_NE(canUnload, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // The name without a version and the versioned one must both lead to the same class.
    for (const wchar_t* progId : {L"CrvnCAI18.CAI_Call", L"CrvnCAI18.CAI_Call.1"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
        EXPECT_EQ(clsid, CLSID_CAI_Call);
    }
    HKEY key = nullptr;
    // Registry keys ignore case, so the upper-case CLSID finds the key the script writes in lower
    // case. Programmable has no value; that it exists is all there is to check.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{A32E3DF1-257F-4D88-B50B-62A093C8FC18}\\Programmable",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ICAI_Call* call = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CAI_Call, nullptr, CLSCTX_INPROC_SERVER, IID_ICAI_Call,
                               reinterpret_cast<void**>(&call)),
              S_OK);
    // The object just created is alive, so the module must refuse to be unloaded.
    EXPECT_EQ(canUnload(), S_FALSE);
    VARIANT v = Array({L"AIMDCHECKAPPLICATION", L""});
    EXPECT_EQ(call->Call(m_callback, v), S_OK);
    VariantClear(&v);
    // The object's code lies in the module, so it has to be released before FreeLibrary.
    call->Release();
    FreeLibrary(module);
}

} // namespace
